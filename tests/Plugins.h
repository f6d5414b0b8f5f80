#pragma once

// The product's plug-ins as the tests meet them: the one list (product::plugins()) with what the
// tests add, the channel layouts and where the build put each one's bundles, so that a behaviour
// every plug-in shares is tested once over all of them (BothPlugins.h).
#include "BuiltBundles.h"
#include "Catalogue.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace test_support
{
struct PluginUnderTest
{
    const product::Plugin& entry;
    const char* name;                // "++varimo"
    const char* key;                 // "varimo": its state's root tag and the renderer's key
    const PluginIdentity& identity;
    std::function<std::unique_ptr<PluginProcessor>()> create;
    std::vector<int> layouts;        // channel counts, in = out
    int numPrograms;
    BuiltBundle bundles;

    // With `keyChannels` (a plug-in that takes a key), its key bus on, that wide: the block's
    // channels after the main ones are the key's.
    std::unique_ptr<PluginProcessor> createWith (int channels, double rate = 48000.0, int block = 256, int keyChannels = 0) const
    {
        auto p = create();
        p->setPlayConfigDetails (channels, channels, rate, block);
        if (keyChannels > 0)
        {
            auto layout = p->getBusesLayout();
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::canonicalChannelSet (keyChannels);
            p->setBusesLayout (layout);
        }
        return p;
    }

    friend std::ostream& operator<< (std::ostream& out, const PluginUnderTest& p) { return out << p.name; }
};

inline const std::vector<PluginUnderTest>& plugins()
{
    static const std::vector<PluginUnderTest> all = []
    {
        std::vector<PluginUnderTest> list;
        for (const auto& entry : product::plugins())
            list.push_back ({ entry, entry.name(), entry.key(), entry.identity, entry.create, entry.layouts(),
                              entry.description.numPrograms, builtBundlesOf (entry.name()) });
        return list;
    }();
    return all;
}
}
