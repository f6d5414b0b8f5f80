#pragma once

#include "Lv2Layout.h"

#include <string>

// The bundle's TTL files, written from the parameter table and the identity (by the build's
// vk_lv2_turtle step): manifest.ttl names the plug-ins, their binary, the UI and the factory
// presets; dsp.ttl describes each variant and its ports; ui.ttl the editor; presets.ttl each
// preset of each variant as the value of every one of its control ports, by symbol (a whole
// state: loading one sets every control).
namespace lv2_binding
{
struct BundleText
{
    std::string manifest, dsp, ui, presets;
};

// The value a preset gives a control port: the one whose reading (normalisedOfPortValue) is the
// preset's normalised setting exactly, where a float near the mapped value is.
float presetPortValue (const ParameterDescriptor&, float normalised);

// A factory preset's URI for a variant of the bundle.
std::string presetUriOf (const PluginIdentity&, const Variant&, const char* presetName);

BundleText turtleFor (const PluginIdentity&, const ProcessorDescription&, const std::string& binaryFileName);

// A float as Turtle writes it: the shortest text that reads back as the same float.
std::string numberText (float);
}
