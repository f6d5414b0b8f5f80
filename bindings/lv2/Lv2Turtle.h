#pragma once

#include "Lv2Layout.h"

#include <string>

// The bundle's TTL files, written from the parameter table and the identity (by the build's
// vk_lv2_turtle step): manifest.ttl names the plug-ins, their binary and the UI; dsp.ttl describes
// each variant and its ports; ui.ttl the editor.
namespace lv2_binding
{
struct BundleText
{
    std::string manifest, dsp, ui;
};

BundleText turtleFor (const PluginIdentity&, const ProcessorDescription&, const std::string& binaryFileName);

// A float as Turtle writes it: the shortest text that reads back as the same float.
std::string numberText (float);
}
