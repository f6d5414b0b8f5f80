#pragma once

// Both plug-ins as the tests meet them in-process: how to make one, which channel layouts it
// takes and what it is called, so that a behaviour both share is tested once over the two
// (BothPlugins.h).
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxIdentity.h"
#include "VarimoAudioProcessor.h"
#include "VarimoIdentity.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace test_support
{
struct PluginUnderTest
{
    const char* name;
    const PluginIdentity& identity;
    std::function<std::unique_ptr<PluginProcessor>()> create;
    std::vector<int> layouts;   // channel counts, in = out
    int numPrograms;

    std::unique_ptr<PluginProcessor> createWith (int channels, double rate = 48000.0, int block = 256) const
    {
        auto p = create();
        p->setPlayConfigDetails (channels, channels, rate, block);
        return p;
    }

    friend std::ostream& operator<< (std::ostream& out, const PluginUnderTest& p) { return out << p.name; }
};

inline const std::vector<PluginUnderTest>& plugins()
{
    static const std::vector<PluginUnderTest> all {
        { "++varimo", varimo::identity, [] { return std::unique_ptr<PluginProcessor> (new VarimoAudioProcessor()); }, { 2 }, 10 },
        { "++quelvox", quelvox::identity, [] { return std::unique_ptr<PluginProcessor> (new QuelvoxAudioProcessor()); }, { 1, 2 }, 1 },
    };
    return all;
}
}
