#pragma once

#include "PluginIdentity.h"
#include "processor/PluginProcessor.h"

#include <memory>
#include <string_view>
#include <vector>

// The product's plug-ins, in one list: what each is (its description and identity) and how to make
// one. The tests, the renderer and the stress test iterate it; a new plug-in is one entry here
// (and, for the renderer, what it measures and draws of it).
namespace product
{
struct Plugin
{
    const ProcessorDescription& description;   // its name, root tag (its key), parameters, programs, layouts
    const PluginIdentity& identity;
    std::unique_ptr<PluginProcessor> (*create)();

    const char* key() const noexcept { return description.rootTag; }
    const char* name() const noexcept { return description.name; }
    // The channel counts it takes, in = out, fewest first.
    std::vector<int> layouts() const;
};

const std::vector<Plugin>& plugins();

// The plug-in with this key ("varimo"), or null.
const Plugin* pluginWithKey (std::string_view key);
}
