// What the signal paths make of stored values no knob can give: NaN, infinities and values far
// outside 0..1, from a host, a saved state or the display-unit setter. The store keeps them as
// given; the engines read them within -1..2 and hold their last value for a NaN, so the output
// stays finite and a valid value brings back exact behaviour.
#include "Plugins.h"
#include "QuelvoxAudioProcessor.h"
#include "VarimoAudioProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using test_support::bitsOf;
using test_support::plugins;

namespace
{
const float nanValue = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();
const float hostile[] = { nanValue, inf, -inf, 1.0e30f, -1.0e30f, FLT_MAX, -FLT_MAX, 3.0f, -2.0f, 1.0e-45f, -0.0f };

// Processes `blocks` blocks of noise in place, each `n` long; returns every output sample.
std::vector<float> run (juce::AudioProcessor& p, int channels, int blocks, int n = 256, int seed = 3)
{
    std::vector<float> out;
    juce::MidiBuffer midi;
    juce::Random random (seed);
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            for (int k = 0; k < n; ++k)
                buffer.setSample (ch, k, random.nextFloat() * 2.0f - 1.0f);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
    }
    return out;
}

bool allFinite (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

TEST (ParameterLimits, NoStoredValueMakesTheOutputNonFinite)
{
    for (const auto& plugin : plugins())
        for (int channels : plugin.layouts)
            for (int index = 0; index < plugin.create()->getDescription().numParameters; ++index)
                for (float value : hostile)
                {
                    SCOPED_TRACE (testing::Message() << plugin.name << ", " << channels << " channel(s), index " << index << " = " << value);
                    auto p = plugin.createWith (channels);
                    run (*p, channels, 2);
                    p->setParameter (index, value);
                    ASSERT_TRUE (allFinite (run (*p, channels, 4)));
                }

    // Everything at once, in every combination of two hostile values.
    for (const auto& plugin : plugins())
        for (float a : hostile)
            for (float b : hostile)
            {
                auto p = plugin.createWith (plugin.layouts.back());
                for (int index = 0; index < p->getDescription().numParameters; ++index)
                    p->setParameter (index, index % 2 == 0 ? a : b);
                ASSERT_TRUE (allFinite (run (*p, plugin.layouts.back(), 3))) << plugin.name << " " << a << " " << b;
            }
}

TEST (ParameterLimits, TheStoreKeepsWhatItWasGiven)
{
    for (const auto& plugin : plugins())
    {
        auto p = plugin.create();
        for (int index = 0; index < p->getDescription().numParameters; ++index)
            for (float value : hostile)
            {
                p->setParameter (index, value);
                EXPECT_EQ (bitsOf (p->getParameter (index)), bitsOf (value));

                // The editor's path stores the inverse mapping of whatever it is given, unclamped.
                p->setParameterScaled (index, value);
                EXPECT_EQ (bitsOf (p->getParameter (index)), bitsOf (p->toNormalised (index, value))) << index;
            }
    }
}

// A value a little outside 0..1 keeps its meaning; beyond -1..2, infinities included, it reads as
// the limit.
TEST (ParameterLimits, GainsBeyondTheRangeHoldTheirMeaningUpToTheLimits)
{
    struct Case { const char* plugin; int index; float value, readsAs; };
    const Case cases[] = {
        { "++varimo", varimo::inGain, 5.0f, 2.0f }, { "++varimo", varimo::inGain, inf, 2.0f },
        { "++varimo", varimo::outGain, -inf, -1.0f }, { "++varimo", varimo::midGain, 1.0e30f, 2.0f },
        { "++varimo", varimo::sideGain, -FLT_MAX, -1.0f },
        { "++quelvox", quelvox::makeupGain, inf, 2.0f }, { "++quelvox", quelvox::inGain, -inf, -1.0f },
        { "++quelvox", quelvox::softKnee, inf, 2.0f }, { "++quelvox", quelvox::threshold, -1.0e30f, -1.0f },
        { "++quelvox", quelvox::ratio, 7.0f, 2.0f },
    };

    for (const auto& c : cases)
        for (const auto& plugin : plugins())
        {
            if (juce::String (plugin.name) != c.plugin)
                continue;
            SCOPED_TRACE (testing::Message() << c.plugin << " index " << c.index << " = " << c.value);
            const int channels = plugin.layouts.back();
            auto limited = plugin.createWith (channels), atLimit = plugin.createWith (channels);
            limited->setParameter (c.index, c.value);
            atLimit->setParameter (c.index, c.readsAs);
            EXPECT_TRUE (sameBits (run (*limited, channels, 4), run (*atLimit, channels, 4)));
        }

    // Within the limits the formulas hold: +40 dB of input gain is a factor of 100.
    VarimoAudioProcessor p;
    p.setParameter (varimo::inGain, 1.5f);
    test_support::processConstant (p, 64, 0.0f, 0.0f);
    const auto out = test_support::processConstant (p, 64, 0.001f, 0.001f);
    EXPECT_FLOAT_EQ (out.left[10], 0.1f);
}

// A NaN leaves what the engine used last: the output is the one it would be had the value stayed.
TEST (ParameterLimits, NaNKeepsTheValueLastUsed)
{
    for (const auto& plugin : plugins())
        for (int index = 0; index < plugin.create()->getDescription().numParameters; ++index)
        {
            SCOPED_TRACE (testing::Message() << plugin.name << " index " << index);
            const int channels = plugin.layouts.back();
            auto withNaN = plugin.createWith (channels), steady = plugin.createWith (channels);
            for (auto* p : { withNaN.get(), steady.get() })
            {
                p->setParameter (index, 0.3f);
                run (*p, channels, 2);
            }
            withNaN->setParameter (index, nanValue);

            // Switches read NaN as off; everything else holds 0.3.
            const bool isSwitch = plugin.create()->descriptorOf (index).isToggle();
            if (isSwitch)
                steady->setParameter (index, 0.0f);
            EXPECT_TRUE (sameBits (run (*withNaN, channels, 3, 256, 8), run (*steady, channels, 3, 256, 8)));
        }
}

// Before any value was used, a NaN (from a state loaded into a fresh instance, say) reads as the
// value the processor starts with: the output is a fresh instance's. The gains still fade in from
// where their glides start.
TEST (ParameterLimits, NaNInAFreshInstanceReadsAsTheStartValue)
{
    for (const auto& plugin : plugins())
        for (int index = 0; index < plugin.create()->getDescription().numParameters; ++index)
        {
            SCOPED_TRACE (testing::Message() << plugin.name << " index " << index);
            const int channels = plugin.layouts.back();
            auto withNaN = plugin.createWith (channels), fresh = plugin.createWith (channels);
            withNaN->setParameter (index, nanValue);

            const bool isSwitch = plugin.create()->descriptorOf (index).isToggle();
            if (isSwitch)
                fresh->setParameter (index, 0.0f);
            EXPECT_TRUE (sameBits (run (*withNaN, channels, 3), run (*fresh, channels, 3)));
        }
}

// After any hostile value, a valid one gives exact behaviour again: ++varimo's output matches a
// processor that never saw the hostile value from the second block on (the first ramps from where
// the hostile value left the gain); ++quelvox rebuilds exactly the derived values and stays finite,
// where it once kept putting out NaN after a valid state was restored.
TEST (ParameterLimits, AValidValueRestoresExactBehaviour)
{
    for (int index : { varimo::midGain, varimo::sideGain, varimo::inGain, varimo::outGain })
        for (float value : hostile)
        {
            SCOPED_TRACE (testing::Message() << "++varimo index " << index << " = " << value);
            VarimoAudioProcessor p, reference;
            run (p, 2, 2);
            run (reference, 2, 2);
            p.setParameter (index, value);
            run (p, 2, 3);
            p.setParameter (index, 0.5f);
            EXPECT_TRUE (allFinite (run (p, 2, 1)));
            run (reference, 2, 1);
            EXPECT_TRUE (sameBits (run (p, 2, 3, 256, 4), run (reference, 2, 3, 256, 4)));
        }

    for (int index : { quelvox::ratio, quelvox::threshold, quelvox::softKnee, quelvox::attack, quelvox::release,
                       quelvox::detect, quelvox::inGain, quelvox::makeupGain })
        for (float value : hostile)
        {
            SCOPED_TRACE (testing::Message() << "++quelvox index " << index << " = " << value);
            QuelvoxAudioProcessor p, reference;
            for (auto* q : { &p, &reference })
                q->setPlayConfigDetails (2, 2, 48000.0, 256);

            juce::MemoryBlock validState;
            reference.getStateInformation (validState);

            p.setParameter (index, value);
            run (p, 2, 3);
            p.setStateInformation (validState.getData(), (int) validState.getSize());
            ASSERT_TRUE (allFinite (run (p, 2, 50)));
            run (reference, 2, 1);

            for (int i = 0; i < QuelvoxEngine::gainTableSize; ++i)
                ASSERT_EQ (bitsOf (p.getEngine().gainTableEntry (i)), bitsOf (reference.getEngine().gainTableEntry (i))) << "entry " << i;

            // Driven by the same two seconds of audio, the envelopes, the RMS window and the gains
            // forget their different pasts: what is left to differ is what the engines derived.
            run (p, 2, 375, 256, 6);
            run (reference, 2, 375, 256, 6);
            const auto a = run (p, 2, 1, 256, 7), b = run (reference, 2, 1, 256, 7);
            for (size_t k = 0; k < a.size(); ++k)
                ASSERT_NEAR (a[k], b[k], 1.0e-4f * std::max (1.0f, std::abs (b[k]))) << "sample " << k;
        }
}

// The curve is finite for every threshold, ratio and knee the engine can read, knees thinner than
// float resolution included; no entry lifts a level by more than 24 dB.
TEST (ParameterLimits, GainTableIsFiniteForEveryCurve)
{
    const float ceiling = std::pow (10.0f, 24.0f / 20.0f);
    juce::Random random (11);
    for (int trial = 0; trial < 300; ++trial)
    {
        QuelvoxAudioProcessor p;
        const float knees[] = { 1.0e-45f, 1.0e-38f, 1.0e-30f, 1.0e-7f, 2.0f, -1.0f, 1.0f };
        p.setParameter (quelvox::ratio, trial % 3 == 0 ? 2.0f : random.nextFloat() * 3.0f - 1.0f);
        p.setParameter (quelvox::threshold, random.nextFloat() * 3.0f - 1.0f);
        p.setParameter (quelvox::softKnee, knees[trial % 7]);
        juce::AudioBuffer<float> buffer (2, 1);
        juce::MidiBuffer midi;
        buffer.clear();
        p.processBlock (buffer, midi);

        for (int i = 0; i < QuelvoxEngine::gainTableSize; ++i)
        {
            const float g = p.getEngine().gainTableEntry (i);
            ASSERT_TRUE (g >= 0.0f && g <= ceiling) << "trial " << trial << " entry " << i << " = " << g;
        }
    }
}

// An infinite input sample pins a peak at infinity; the meter falls from the largest float like
// any other peak instead of staying full for good.
TEST (ParameterLimits, InfinitePeakFallsAgain)
{
    for (const auto& plugin : plugins())
    {
        auto p = plugin.createWith (2);
        juce::AudioBuffer<float> buffer (2, 16);
        juce::MidiBuffer midi;
        buffer.clear();
        buffer.setSample (0, 3, inf);
        p->processBlock (buffer, midi);
        EXPECT_EQ (p->inLevel1.load(), FLT_MAX * 0.9f) << plugin.name;

        for (int block = 0; block < 900; ++block)
        {
            buffer.clear();
            p->processBlock (buffer, midi);
        }
        EXPECT_LT (p->inLevel1.load(), 1.0f) << plugin.name;
        EXPECT_LT (p->outLevel1.load(), 1.0f) << plugin.name;
    }
}
