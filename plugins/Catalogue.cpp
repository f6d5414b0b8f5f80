/*
 * Holds the product's single list of plug-ins, each pairing a processor's description and identity
 * with a function that makes that processor, and finds an entry by its key.
 */
#include "Catalogue.h"

#include "QuelvoxAudioProcessor.h"
#include "QuelvoxIdentity.h"
#include "VarimoAudioProcessor.h"
#include "VarimoIdentity.h"

#include <algorithm>

namespace product
{
std::vector<int> Plugin::layouts() const
{
    std::vector<int> counts;
    // Only each configuration's input count is read, and duplicate counts are kept.
    for (int i = 0; i < description.numChannelConfigurations; ++i)
        counts.push_back (description.channelConfigurations[i].inputs);
    std::sort (counts.begin(), counts.end());
    return counts;
}

const std::vector<Plugin>& plugins()
{
    // Built once, on the first call, and then shared by every caller.
    static const std::vector<Plugin> all {
        { varimo::description, varimo::identity, [] () -> std::unique_ptr<PluginProcessor> { return std::make_unique<VarimoAudioProcessor>(); } },
        { quelvox::description, quelvox::identity, [] () -> std::unique_ptr<PluginProcessor> { return std::make_unique<QuelvoxAudioProcessor>(); } },
    };
    return all;
}

const Plugin* pluginWithKey (std::string_view key)
{
    // A linear search in list order: the first plug-in whose key matches wins, and null comes back
    // when none does.
    for (const auto& plugin : plugins())
        if (key == plugin.key())
            return &plugin;
    return nullptr;
}
}
