#include "PluginList.h"

#include "Curve.h"
#include "ParameterText.h"
#include "Plot.h"
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxIdentity.h"
#include "VarimoAudioProcessor.h"
#include "VarimoIdentity.h"

#include <algorithm>

namespace render
{
std::vector<int> Plugin::layouts() const
{
    std::vector<int> counts;
    for (int i = 0; i < description.numChannelConfigurations; ++i)
        counts.push_back (description.channelConfigurations[i].inputs);
    std::sort (counts.begin(), counts.end());
    return counts;
}

const std::vector<Plugin>& plugins()
{
    static const std::vector<Plugin> all {
        { varimo::description, varimo::identity,
          [] () -> std::unique_ptr<PluginProcessor> { return std::make_unique<VarimoAudioProcessor>(); },
          midSideAnalyser, plotMidSide, nullptr },
        { quelvox::description, quelvox::identity,
          [] () -> std::unique_ptr<PluginProcessor> { return std::make_unique<QuelvoxAudioProcessor>(); },
          dynamicsAnalyser, plotDynamics, quelvoxStaticCurve },
    };
    return all;
}

const Plugin& pluginNamed (const juce::String& key)
{
    juce::StringArray keys;
    for (const auto& plugin : plugins())
    {
        if (key == plugin.key())
            return plugin;
        keys.add (plugin.key());
    }
    throw UsageError ("unknown plug-in '" + key.toStdString() + "': use " + keys.joinIntoString (" or ").toStdString());
}
}
