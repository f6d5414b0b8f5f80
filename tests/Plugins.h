#pragma once

// Both plug-ins as the tests meet them in-process: how to make one and which channel layouts it
// takes, so that a behaviour both share is tested once over the two.
#include "QuelvoxAudioProcessor.h"
#include "VarimoAudioProcessor.h"

#include <functional>
#include <memory>
#include <vector>

namespace test_support
{
struct PluginUnderTest
{
    const char* name;
    std::function<std::unique_ptr<PluginProcessor>()> create;
    std::vector<int> layouts;   // channel counts, in = out

    std::unique_ptr<PluginProcessor> createWith (int channels, double rate = 48000.0, int block = 256) const
    {
        auto p = create();
        p->setPlayConfigDetails (channels, channels, rate, block);
        return p;
    }
};

inline const std::vector<PluginUnderTest>& plugins()
{
    static const std::vector<PluginUnderTest> all {
        { "++varimo", [] { return std::unique_ptr<PluginProcessor> (new VarimoAudioProcessor()); }, { 2 } },
        { "++quelvox", [] { return std::unique_ptr<PluginProcessor> (new QuelvoxAudioProcessor()); }, { 1, 2 } },
    };
    return all;
}
}
