#pragma once

#include "PluginIdentity.h"
#include "processor/ParameterDescriptor.h"

#include <string>
#include <vector>

// What the project's LV2 binding presents of a plug-in, worked out from its parameter table and
// identity alone: the TTL generator writes it into the bundle at build time, and the binary reads
// it at run time, so the two cannot disagree.
namespace lv2_binding
{
// One LV2 plug-in per channel configuration: the widest under the identity's URI (the URI saved
// sessions know), the others under it with "#mono" (or "#<n>ch").
struct Variant
{
    std::string uri;
    std::string name;   // "++quelvox", "++quelvox (mono)"
    int channels;       // in = out
};

std::vector<Variant> variantsOf (const PluginIdentity&, const ProcessorDescription&);

enum class PortKind
{
    audioIn,
    audioOut,
    control,        // a parameter, in its display units
    level,          // a meter level, dBFS (output)
    gainReduction   // how far the curve turns the level down, dB (output)
};

struct Port
{
    PortKind kind;
    std::string symbol;
    std::string name;
    int item = -1;   // control: the parameter index; level: the meter (0..3: in 1, in 2, out 1, out 2)
};

// The ports in index order: audio in, audio out, one control per parameter, then the meters (and
// the gain reduction where the plug-in has one).
std::vector<Port> portsOf (const ProcessorDescription&, int channels);

// Meter ports read levels in this range, in dB.
constexpr float lowestLevelDb = -120.0f, highestLevelDb = 24.0f;
constexpr float highestReductionDb = 96.0f;

// The UI's URI, shared by every variant of the bundle.
std::string uiUriOf (const PluginIdentity&);
}
