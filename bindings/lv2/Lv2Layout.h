#pragma once

#include "PluginIdentity.h"
#include "processor/MeterLevels.h"
#include "processor/ParameterDescriptor.h"

#include <string>
#include <vector>

// What the project's LV2 binding presents of a plug-in, worked out from its parameter table and
// identity alone: the TTL generator writes it into the bundle at build time, and the binary reads
// it at run time, so the two cannot disagree.
namespace lv2_binding
{
// One LV2 plug-in per channel configuration: the widest under the identity's URI (the URI saved
// sessions know), the others under it with "#mono" (or "#<n>ch"). A plug-in that takes a key has,
// after those, the same again with key inputs as wide as their main ones ("#sidechain",
// "#mono-sidechain"): hosts that cannot give a plug-in more inputs than outputs (Qtractor) keep
// the plain ones, and sessions keep the URIs they saved.
struct Variant
{
    std::string uri;
    std::string name;      // "++quelvox", "++quelvox (mono)", "++quelvox (sidechain)"
    int channels;          // in = out
    int keyChannels = 0;   // key inputs (lv2:isSideChain)
};

std::vector<Variant> variantsOf (const PluginIdentity&, const ProcessorDescription&);

enum class PortKind
{
    audioIn,
    audioOut,
    keyIn,          // a key input (lv2:isSideChain, optional)
    control,        // a parameter, in its display units
    level,          // a meter level, dBFS (output)
    gainReduction,  // how far the curve turns the level down, dB (output)
    correlation     // the correlation of left and right, -1 .. +1 (output)
};

struct Port
{
    PortKind kind;
    std::string symbol;
    std::string name;
    int item = -1;           // control: the parameter index; level: the meter (0..3: in 1, in 2, out 1, out 2)
    bool optional = false;   // a host may leave it unconnected (lv2:connectionOptional)
};

// The ports in index order: audio in, audio out, one control per parameter of the first release,
// the meters (and the gain reduction where the plug-in has one), then one control per parameter
// added since, in the table's order. A released port's index never moves (hosts and ecasound
// users address ports by index), so later controls come after every released port, and are
// optional: a host that knows only the released ports leaves them unconnected, and the parameter
// keeps the value its state gave it. Key inputs, where the variant has them, come last of all.
std::vector<Port> portsOf (const ProcessorDescription&, int channels, int keyChannels = 0);
std::vector<Port> portsOf (const ProcessorDescription&, const Variant&);

// The version of the ports' meaning, for the TTL. Minor version 2 is the released ports with the
// ratio as N in "N:1"; each product version that adds parameters adds 2, so that hosts tell the
// released ports from the new ones (an even minor version is a release in LV2's scheme). A change
// of a released port's meaning raises releasedMinorVersion.
constexpr int releasedMinorVersion = 2, microVersion = 0;
int minorVersionOf (const ProcessorDescription&);

// A parameter's control port reads its display value, but for the ratio: users read "ratio 4" as
// 4:1 compression, so the port holds N in "N:1" (4 compresses 4:1, 0.25 expands 1:4), the
// inverse of the plug-in's slope. Builds before minor version 2 held the slope itself.
float portValueOf (const ParameterDescriptor&, float normalised);
float normalisedOfPortValue (const ParameterDescriptor&, float portValue);
float previousPortValueOf (const ParameterDescriptor&, float normalised);

// The port's range and its default (the value the processor starts with), in port values.
struct PortRange
{
    float minimum, maximum, defaultValue;
};
PortRange portRangeOf (const ParameterDescriptor&);

// Whether a port value shows the setting `normalised` means: equal within a hundred-thousandth of
// the port's range (of its ratio, on a logarithmic scale), since the round trip through display
// units is not exact in float and hosts keep port values to fewer digits.
bool showsTheSameSetting (const ParameterDescriptor&, float portValue, float normalised);
bool samePortValue (const ParameterDescriptor&, float a, float b);

// Meter ports read levels in this range, in dB.
constexpr float lowestLevelDb = -120.0f, highestLevelDb = 24.0f;
constexpr float highestReductionDb = highestReportedReductionDb;

// The UI's URI, shared by every variant of the bundle.
std::string uiUriOf (const PluginIdentity&);
}
