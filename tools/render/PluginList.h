#pragma once

#include "Analysis.h"
#include "Catalogue.h"
#include "processor/PluginProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

// The product's plug-ins (product::plugins()) as the renderer meets them: each with what the
// renderer measures of its work and draws, looked up by its key.
namespace render
{
struct Stage;
struct PlotInfo;
struct StaticCurve;

struct Plugin
{
    const ProcessorDescription& description;   // its name, root tag (the renderer's key), parameters, programs, layouts
    const PluginIdentity& identity;
    std::unique_ptr<PluginProcessor> (*create)();

    // The measurements a render takes over time, and the plot of them.
    std::unique_ptr<Analyser> (*analyser) (int channels, double sampleRate);
    juce::Image (*plot) (const Analysis&, const PlotInfo&);

    // The static curve for a stage's settings, from `fromDb` to `toDb` in steps of `stepDb`;
    // null for a plug-in without one.
    StaticCurve (*staticCurve) (const Stage&, double fromDb, double toDb, double stepDb);

    // Whether a setting plays no part at the others (a plot's header leaves it out); null where
    // every setting always plays.
    bool (*settingIgnored) (PluginProcessor&, int index);

    const char* key() const noexcept { return description.rootTag; }
    const char* name() const noexcept { return description.name; }
    // The channel counts it takes, in = out, fewest first.
    std::vector<int> layouts() const;
};

const std::vector<Plugin>& plugins();

// The plug-in with this key ("varimo"), or a UsageError naming the keys there are.
const Plugin& pluginNamed (const juce::String& key);
}
