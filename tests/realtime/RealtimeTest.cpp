// processBlock neither allocates, nor locks, nor calls into the system: both plug-ins through
// every mode, layout, block length and parameter value a host can bring, from the first block on,
// under the watch (RealtimeWatch.h).
#include "QuelvoxAudioProcessor.h"
#include "RealtimeWatch.h"
#include "VarimoAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace
{
using namespace realtime_watch;

// Every block a host can send: lengths from empty to past the engines' chunk, each parameter at a
// new value (in range, at and past its ends, not a number) or left alone, every layout.
void runEverything (PluginProcessor& p, int numParameters)
{
    juce::Random random (5);
    juce::MidiBuffer midi;
    const float specials[] = { 0.0f, 1.0f, 0.5f, -1.0e6f, 3.0f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity() };
    for (const int channels : { 2, 1, 3 })
    {
        p.setPlayConfigDetails (channels, channels, 48000.0, 4096);
        p.prepareToPlay (48000.0, 4096);
        std::vector<juce::AudioBuffer<float>> buffers;
        for (const int n : { 0, 1, 31, 32, 256, 257, 1000, 4096 })
            buffers.emplace_back (channels, n);

        for (int block = 0; block < 300; ++block)
        {
            for (int i = 0; i < numParameters; ++i)
                if (random.nextInt (3) == 0)
                    p.setParameter (i, random.nextInt (4) == 0 ? specials[random.nextInt (7)] : random.nextFloat());

            auto& buffer = buffers[(size_t) random.nextInt ((int) buffers.size())];
            for (int ch = 0; ch < channels; ++ch)
                for (int k = 0; k < buffer.getNumSamples(); ++k)
                    buffer.setSample (ch, k, block % 50 == 7 && k == 3 ? std::numeric_limits<float>::quiet_NaN()
                                                                      : (random.nextFloat() * 2.0f - 1.0f) * 2.0f);
            inside ([&] { p.processBlock (buffer, midi); });
        }
    }
}
} // namespace

// The counting itself works: an allocation, a lock and a write inside are seen, outside are not.
TEST_F (Watch, SeesAllocationsLocksAndSystemCallsMadeInside)
{
    std::vector<int> outside (100);
    std::mutex m;
    inside ([&] {
        std::vector<int> v (100);
        const std::lock_guard<std::mutex> lock (m);
        if (::write (-1, "", 0) != -1)
            calls += 100;
    });
    EXPECT_GE (calls.load(), 3);
}

TEST_F (Watch, VarimoProcessBlockCallsNothing)
{
    VarimoAudioProcessor p;
    runEverything (p, varimo::numParameters);
    expectNothingCalled();
}

TEST_F (Watch, QuelvoxProcessBlockCallsNothing)
{
    QuelvoxAudioProcessor p;
    runEverything (p, quelvox::numParameters);
    expectNothingCalled();
}

// The very first block, before a host has called prepareToPlay (some do), and a change of sample
// rate between blocks.
TEST_F (Watch, FirstBlockAndRateChangesCallNothing)
{
    QuelvoxAudioProcessor q;
    VarimoAudioProcessor v;
    juce::MidiBuffer midi;
    for (PluginProcessor* p : { (PluginProcessor*) &q, (PluginProcessor*) &v })
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        p->setPlayConfigDetails (2, 2, 44100.0, 512);
        inside ([&] { p->processBlock (buffer, midi); });
        p->setPlayConfigDetails (2, 2, 96000.0, 512);
        inside ([&] { p->processBlock (buffer, midi); });
    }
    expectNothingCalled();
}
