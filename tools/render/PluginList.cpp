/*
 * Pairs each plug-in in the product's catalogue with what the renderer measures and draws for it,
 * matched by key against the fixed table below. plugins() builds the list once, on its first call,
 * and a catalogue plug-in that the table lacks stops it with a logic_error; pluginNamed then looks
 * up a user's key in that list.
 */
#include "PluginList.h"

#include "Curve.h"
#include "Plot.h"
#include "QuelvoxParameters.h"
#include "UsageError.h"
#include "processor/ParameterReading.h"

#include <cstring>
#include <stdexcept>

namespace render
{
namespace
{
// What the renderer measures and draws, by the plug-in's key.
struct Drawing
{
    const char* key;
    std::unique_ptr<Analyser> (*analyser) (int channels, double sampleRate);
    juce::Image (*plot) (const Analysis&, const PlotInfo&);
    StaticCurve (*staticCurve) (const Stage&, double fromDb, double toDb, double stepDb);
    bool (*settingIgnored) (PluginProcessor&, int index);
};

// ++quelvox in mid/side detects mid and side each on its own: the link plays no part.
bool quelvoxIgnores (PluginProcessor& p, int index)
{
    return index == quelvox::stereoLinked && parameter_reading::switchedOn (p.getParameter (quelvox::stereoMode));
}

// Keys must equal the catalogue's root tags exactly. varimo leaves staticCurve and settingIgnored
// null, which Plugin reads as no curve and no ignored setting.
const Drawing drawings[] = {
    { "varimo", midSideAnalyser, plotMidSide, nullptr, nullptr },
    { "quelvox", dynamicsAnalyser, plotDynamics, quelvoxStaticCurve, quelvoxIgnores },
};
} // namespace

std::vector<int> Plugin::layouts() const
{
    return product::pluginWithKey (key())->layouts();
}

const std::vector<Plugin>& plugins()
{
    // If the lambda throws, the static stays uninitialised and the next call tries again. When two
    // table entries share a key, the later one wins.
    static const std::vector<Plugin> all = []
    {
        std::vector<Plugin> list;
        for (const auto& p : product::plugins())
        {
            const Drawing* drawing = nullptr;
            for (const auto& d : drawings)
                if (std::strcmp (d.key, p.key()) == 0)
                    drawing = &d;
            if (drawing == nullptr)
                throw std::logic_error (std::string ("the renderer draws nothing of ") + p.name());
            list.push_back ({ p.description, p.identity, p.create, drawing->analyser, drawing->plot, drawing->staticCurve, drawing->settingIgnored });
        }
        return list;
    }();
    return all;
}
const Plugin& pluginNamed (const juce::String& key)
{
    juce::StringArray keys;
    for (const auto& plugin : plugins())
    {
        // The comparison is case-sensitive. The error lists every key, joined with " or ", in
        // catalogue order.
        if (key == plugin.key())
            return plugin;
        keys.add (plugin.key());
    }
    throw UsageError ("unknown plug-in '" + key.toStdString() + "': use " + keys.joinIntoString (" or ").toStdString());
}
}
