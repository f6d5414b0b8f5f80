// ++quelvox's detector, envelope, gain smoothing, linking, meters and the block rules.
#include "QuelvoxAudioProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 44100.0;

struct Dynamics : ::testing::Test
{
    QuelvoxAudioProcessor p;
    juce::MidiBuffer midi;

    void configure (int channels) { p.setPlayConfigDetails (channels, channels, rate, 512); }

    // Processes `samples` (per channel) as one block and returns the output.
    std::vector<std::vector<float>> run (std::vector<std::vector<float>> samples)
    {
        const int n = (int) samples[0].size();
        juce::AudioBuffer<float> buffer ((int) samples.size(), n);
        for (int ch = 0; ch < (int) samples.size(); ++ch)
            buffer.copyFrom (ch, 0, samples[(size_t) ch].data(), n);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < (int) samples.size(); ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, samples[(size_t) ch].begin());
        return samples;
    }

    float runMono (float x) { return run ({ { x } })[0][0]; }
    void runConstant (int channels, int n, float x) { run (std::vector<std::vector<float>> ((size_t) channels, std::vector<float> ((size_t) n, x))); }

    const QuelvoxEngine& engine() const { return p.getEngine(); }
};

std::vector<float> sine (int n, float amplitude, int period)
{
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / period);
    return s;
}
} // namespace

TEST_F (Dynamics, FullScaleEnvelopeUsesTheLastEntryUnsmoothed)
{
    configure (1);
    p.setParameter (quelvox::makeupGain, 0.0f);
    runConstant (1, 64, 1.0f);
    runConstant (1, 64, 1.0f);

    // At full scale the gain is the curve's last entry as it is, not averaged with the last gain.
    const float last = engine().gainTableEntry (QuelvoxEngine::gainTableLast);
    EXPECT_EQ (runMono (1.0f), last);
    EXPECT_NE (runMono (0.5f), 0.5f * last);
}

// Attack and release as a user measures them: after a step in a steady level, the time until the
// gain settles within 0.5 dB of where it ends. The envelope moves 20 dB per attack or release
// time, whatever the sample rate. 2:1 above -20 dB: from -40 to 0 dBFS the envelope crosses the
// threshold after one attack time and arrives after two, so the gain reaches -9.5 of its final
// -10 dB after 1.95 attack times; back down to -40 dBFS it is within 0.5 dB of unity once the
// envelope has fallen 19 dB, after 0.95 release times.
TEST (QuelvoxTiming, AttackAndReleaseTimesFollowTheKnobsAtAnyRate)
{
    struct Case { double rate; float attackDisplay, releaseSeconds; };
    for (const auto& c : { Case { 44100.0, 100.0f, 0.1f }, Case { 96000.0, 100.0f, 0.1f },
                           Case { 48000.0, 50.0f, 0.5f }, Case { 192000.0, 20.0f, 2.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, attack " << c.attackDisplay << ", release " << c.releaseSeconds);
        QuelvoxAudioProcessor p;
        p.setPlayConfigDetails (1, 1, c.rate, 64);
        p.setParameterScaled (quelvox::makeupGain, 0.0f);
        p.setParameterScaled (quelvox::attack, c.attackDisplay);
        p.setParameterScaled (quelvox::release, c.releaseSeconds);

        // Runs `seconds` of DC at `level`; returns how long the gain (out / in) took to come
        // within 0.5 dB of `finalDb`, in seconds.
        juce::MidiBuffer midi;
        const auto settleTime = [&] (float level, double seconds, double finalDb)
        {
            const int n = (int) (seconds * c.rate);
            juce::AudioBuffer<float> buffer (1, n);
            for (int k = 0; k < n; ++k)
                buffer.setSample (0, k, level);
            p.processBlock (buffer, midi);
            int last = -1;
            for (int k = 0; k < n; ++k)
                if (std::abs (20.0 * std::log10 (buffer.getSample (0, k) / level) - finalDb) > 0.5)
                    last = k;
            return (last + 1) / c.rate;
        };

        const double attackTime = c.attackDisplay * 10.0e-6;
        settleTime (0.01f, 3.0 * c.releaseSeconds + 0.01, 0.0);
        EXPECT_NEAR (settleTime (1.0f, 50.0 * attackTime, -10.0), 1.95 * attackTime, attackTime * 0.05 + 2.0 / c.rate);
        EXPECT_NEAR (settleTime (0.01f, 2.0 * c.releaseSeconds, 0.0), 0.95 * c.releaseSeconds, c.releaseSeconds * 0.01);
    }
}

// After a step in its target the makeup gain glides across the next block in equal dB steps, from
// where the last block ended; the block after starts at the target.
TEST (QuelvoxGlide, MakeupAndInputGainsGlideInEqualDbStepsAfterAStep)
{
    struct Case { int index; float fromDisplay, toDisplay; };
    for (const auto& c : { Case { quelvox::makeupGain, 0.0f, 60.0f }, Case { quelvox::makeupGain, 30.0f, 6.0f },
                           Case { quelvox::inGain, -20.0f, 20.0f } })
    {
        SCOPED_TRACE (c.index);
        QuelvoxAudioProcessor p;
        p.setPlayConfigDetails (1, 1, 48000.0, 100);
        p.setParameterScaled (quelvox::threshold, 0.0f);    // nothing below full scale is compressed
        p.setParameterScaled (quelvox::makeupGain, 0.0f);
        p.setParameterScaled (c.index, c.fromDisplay);

        juce::AudioBuffer<float> buffer (1, 100);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);   // the first block glides from the constructor's 0 dB

        const float level = 1.0e-4f;
        for (int block = 0; block < 3; ++block)
        {
            if (block == 1)
                p.setParameterScaled (c.index, c.toDisplay);
            for (int k = 0; k < 100; ++k)
                buffer.setSample (0, k, level);
            p.processBlock (buffer, midi);

            for (int k = 0; k < 100; ++k)
            {
                const double expected = block == 0 ? c.fromDisplay
                                      : block == 1 ? c.fromDisplay + (c.toDisplay - c.fromDisplay) * k / 100.0
                                                   : c.toDisplay;
                ASSERT_NEAR (20.0 * std::log10 (buffer.getSample (0, k) / level), expected, 1.0e-3) << "block " << block << " sample " << k;
            }
        }
    }
}

TEST_F (Dynamics, RmsDetectorReadsTheSquareRootTable)
{
    configure (1);
    p.setParameter (quelvox::rmsOrPeak, 1.0f);
    runConstant (1, 1, 0.0f);   // takes the window of 64 samples

    QuelvoxEngine& detector = const_cast<QuelvoxEngine&> (engine());

    // A settled full-scale sine: mean square 0.5 reads sqrt(32767) / 256, just under 1/sqrt(2).
    float reading = 0.0f;
    for (float x : sine (64 * 8, 1.0f, 16))
        reading = detector.CompRMSDetect (x);
    EXPECT_EQ (reading, (float) (std::sqrt (32767.0) / 256.0));
    EXPECT_LT (reading, 1.0f / std::sqrt (2.0f));

    // Below about -48.2 dBFS RMS the reading is 0; just above it, not.
    for (float x : sine (64 * 8, 0.005f, 16))
        reading = detector.CompRMSDetect (x);
    EXPECT_EQ (reading, 0.0f);
    for (float x : sine (64 * 8, 0.008f, 16))
        reading = detector.CompRMSDetect (x);
    EXPECT_GT (reading, 0.0f);
}

// The window's length as the detector shows it: from silence, a steady level reads its final
// value first after as many pushes as the window is long (the mean grows by 1/length per push).
int windowLengthSeen (QuelvoxEngine& detector)
{
    const float settled = (float) (std::sqrt ((double) (int) (0.25 * QuelvoxEngine::sqrtTableLast)) / 256.0);
    for (int pushes = 1; pushes <= QuelvoxEngine::rmsCapacity; ++pushes)
        if (detector.CompRMSDetect (0.5f) == settled)
            return pushes;
    return -1;
}

TEST_F (Dynamics, ChangingTheWindowStartsItFromSilence)
{
    configure (1);
    p.setParameter (quelvox::rmsOrPeak, 1.0f);
    p.setParameter (quelvox::detect, 1.0f);   // 4096 samples
    run ({ sine (4096, 1.0f, 16) });

    // Shortened to 64: none of the 4096 squares may linger, so silence reads 0 at once, and the
    // window is 64 long.
    QuelvoxEngine& detector = const_cast<QuelvoxEngine&> (engine());
    p.setParameter (quelvox::detect, 0.0f);
    runConstant (1, 0, 0.0f);
    EXPECT_EQ (detector.CompRMSDetect (0.0f), 0.0f);
    p.setParameter (quelvox::detect, 1.0f);
    runConstant (1, 0, 0.0f);
    p.setParameter (quelvox::detect, 0.0f);
    runConstant (1, 0, 0.0f);
    EXPECT_EQ (windowLengthSeen (detector), 64);

    // Window lengths stay within 1..4096 whatever the stored value (each change starts from silence).
    for (auto [value, window] : { std::pair { -5.0f, 1 }, std::pair { 0.5f, 512 }, std::pair { 9.0f, 4096 } })
    {
        p.setParameter (quelvox::detect, value);
        runConstant (1, 0, 0.0f);
        EXPECT_EQ (windowLengthSeen (detector), window) << value;
    }
}

TEST_F (Dynamics, LinkedChannelsShareTheLouderChannelsGain)
{
    for (bool linked : { true, false })
    {
        QuelvoxAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, rate, 512);
        processor.setParameter (quelvox::stereoLinked, linked ? 1.0f : 0.0f);
        processor.setParameter (quelvox::makeupGain, 0.0f);

        // Left loud (compressed), right very quiet (below the threshold).
        juce::AudioBuffer<float> buffer (2, 2048);
        juce::MidiBuffer none;
        for (int block = 0; block < 4; ++block)
        {
            for (int k = 0; k < buffer.getNumSamples(); ++k)
            {
                buffer.setSample (0, k, 0.9f);
                buffer.setSample (1, k, 0.001f);
            }
            processor.processBlock (buffer, none);
        }

        const float leftGain = buffer.getSample (0, 2047) / 0.9f;
        const float rightGain = buffer.getSample (1, 2047) / 0.001f;
        EXPECT_LT (leftGain, 0.8f);
        EXPECT_NEAR (rightGain, linked ? leftGain : 1.0f, 1.0e-5f);
    }
}

TEST_F (Dynamics, MonoFeedsBothMetersOfAKind)
{
    configure (1);
    runConstant (1, 64, 0.0f);
    run ({ { 0.1f, -0.5f, 0.2f } });
    EXPECT_EQ (p.inLevel1.load(), 0.5f * 0.9f);
    EXPECT_EQ (p.inLevel2.load(), p.inLevel1.load());
    EXPECT_GT (p.outLevel1.load(), 0.0f);
    EXPECT_EQ (p.outLevel2.load(), p.outLevel1.load());
}

TEST_F (Dynamics, ZeroLengthBlockSnapsTheRampsAndDecaysTheMeters)
{
    configure (2);
    runConstant (2, 64, 0.5f);
    const float level = p.inLevel1.load();
    ASSERT_GT (level, 0.0f);

    p.setParameter (quelvox::makeupGain, 0.5f);
    runConstant (2, 0, 0.0f);
    EXPECT_EQ (p.inLevel1.load(), level * 0.9f);

    // The makeup landed on 30 dB: the next block is the one of a processor that was there all along.
    QuelvoxAudioProcessor there;
    there.setPlayConfigDetails (2, 2, rate, 512);
    there.setParameter (quelvox::makeupGain, 0.5f);
    const auto constant = [] (int n, float x)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < n; ++k)
                b.setSample (ch, k, x);
        return b;
    };
    for (auto [n, x] : { std::pair { 64, 0.5f }, std::pair { 0, 0.0f } })
    {
        auto b = constant (n, x);
        there.processBlock (b, midi);
    }
    auto expected = constant (32, 0.25f);
    there.processBlock (expected, midi);
    const auto next = run ({ std::vector<float> (32, 0.25f), std::vector<float> (32, 0.25f) });
    for (int k = 0; k < 32; ++k)
        ASSERT_EQ (test_support::bitsOf (next[0][(size_t) k]), test_support::bitsOf (expected.getSample (0, k))) << k;
}

TEST (QuelvoxEngineLayouts, ThreeOrMoreChannelsPassUntouched)
{
    QuelvoxEngine engine;
    std::atomic<float> parameters[quelvox::numParameters];
    for (auto& parameter : parameters)
        parameter.store (0.0f);
    parameters[quelvox::makeupGain].store (1.0f);
    parameters[quelvox::threshold].store (0.5f);
    engine.initialiseDerivedValues (parameters);

    MeterLevels meters;
    meters.inLevel1 = 0.5f;
    juce::AudioBuffer<float> buffer (3, 32);
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 32; ++k)
            buffer.setSample (ch, k, 0.25f * (float) (ch + 1));

    engine.process (buffer.getArrayOfWritePointers(), 3, 32, parameters, rate, BlockPart::whole (32), meters);

    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 32; ++k)
            ASSERT_EQ (buffer.getSample (ch, k), 0.25f * (float) (ch + 1));
    EXPECT_EQ (meters.inLevel1.load(), 0.5f);

    // Nor did its ramps move: a stereo block glides the makeup from where a fresh engine starts.
    QuelvoxEngine fresh;
    fresh.initialiseDerivedValues (parameters);
    juce::AudioBuffer<float> a (2, 32), b (2, 32);
    for (auto* stereo : { &a, &b })
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 32; ++k)
                stereo->setSample (ch, k, 0.125f);
    engine.process (a.getArrayOfWritePointers(), 2, 32, parameters, rate, BlockPart::whole (32), meters);
    fresh.process (b.getArrayOfWritePointers(), 2, 32, parameters, rate, BlockPart::whole (32), meters);
    for (int k = 0; k < 32; ++k)
        ASSERT_EQ (test_support::bitsOf (a.getSample (0, k)), test_support::bitsOf (b.getSample (0, k))) << k;
}

// CompInit again starts the detector over in the memory the engine has (it once allocated anew and
// lost the old block): afterwards a peak detector plays like a fresh engine's. (Gains held still,
// so that only the detector tells them apart.)
TEST (QuelvoxEngineLayouts, InitialisingAgainStartsOver)
{
    std::atomic<float> parameters[quelvox::numParameters];
    for (int i = 0; i < quelvox::numParameters; ++i)
        parameters[i].store (quelvox::description.parameters[i].startValue);
    parameters[quelvox::makeupGain].store (0.0f);

    QuelvoxEngine used, fresh;
    MeterLevels meters;
    const auto block = [&] (QuelvoxEngine& e, float level)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 256; ++k)
                buffer.setSample (ch, k, level * (float) ((k % 7) - 3) / 3.0f);
        e.process (buffer.getArrayOfWritePointers(), 2, 256, parameters, rate, BlockPart::whole (256), meters);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    };

    for (auto* e : { &used, &fresh })
        e->initialiseDerivedValues (parameters);
    block (used, 0.9f);
    used.CompInit();
    EXPECT_EQ (block (used, 0.5f), block (fresh, 0.5f));
}

// A burst of NaN and infinite samples: the output is finite again from the first finite sample
// after it, in every detector mode and layout.
TEST (QuelvoxRobustness, NonFiniteBurstLeavesNoTrace)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (int channels : { 1, 2 })
        for (float mode : { 0.0f, 1.0f })
            for (float linked : { 0.0f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << channels << " channels, rms " << mode << ", linked " << linked);
                QuelvoxAudioProcessor p;
                p.setPlayConfigDetails (channels, channels, rate, 256);
                p.setParameter (quelvox::rmsOrPeak, mode);
                p.setParameter (quelvox::stereoLinked, linked);

                const auto before = test_support::Stereo::noise (256, 5, 0.5f);
                juce::AudioBuffer<float> buffer (channels, 256);
                juce::MidiBuffer midi;
                for (int ch = 0; ch < channels; ++ch)
                    buffer.copyFrom (ch, 0, (ch == 0 ? before.left : before.right).data(), 256);
                p.processBlock (buffer, midi);

                for (int ch = 0; ch < channels; ++ch)
                    for (int k = 0; k < 256; ++k)
                        buffer.setSample (ch, k, k < 100 ? before.left[(size_t) k] : (k % 3 == 0 ? nan : (k % 3 == 1 ? inf : -inf)));
                p.processBlock (buffer, midi);

                for (int block = 0; block < 4; ++block)
                {
                    for (int ch = 0; ch < channels; ++ch)
                        buffer.copyFrom (ch, 0, before.right.data(), 256);
                    p.processBlock (buffer, midi);
                    for (int ch = 0; ch < channels; ++ch)
                        for (int k = 0; k < 256; ++k)
                            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, k))) << "block " << block << " sample " << k;
                }

            }
}

// Stored values far outside 0..1 reach the engine from hosts and saved states; none may push a
// lookup out of its table or an envelope past full scale.
TEST (QuelvoxRobustness, OutOfRangeParametersKeepTheEngineInBounds)
{
    struct Case { int index; float value; };
    const Case cases[] = {
        { quelvox::release, -1.0f }, { quelvox::release, -0.0526316f }, { quelvox::attack, -1.0f },
        { quelvox::attack, 50.0f }, { quelvox::ratio, 5.0f }, { quelvox::ratio, -5.0f },
        { quelvox::threshold, 3.0f }, { quelvox::softKnee, -2.0f }, { quelvox::detect, -3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index << " value " << c.value);
        QuelvoxAudioProcessor p;
        p.setPlayConfigDetails (2, 2, rate, 256);
        p.setParameter (quelvox::rmsOrPeak, c.index == quelvox::detect ? 1.0f : 0.0f);
        p.setParameter (c.index, c.value);

        // No sample comes out louder than the largest lift the curve may give (24 dB) and the
        // makeup (10 dB) allow.
        const auto input = test_support::Stereo::noise (256 * 8, 9, 1.0f);
        auto signal = input;
        test_support::process (p, signal, 256);
        const float ceiling = std::pow (10.0f, (24.0f + 10.0f) / 20.0f) * 1.0001f;
        for (int k = 0; k < signal.size(); ++k)
        {
            ASSERT_TRUE (std::isfinite (signal.left[(size_t) k]) && std::isfinite (signal.right[(size_t) k])) << k;
            ASSERT_LE (std::abs (signal.left[(size_t) k]), ceiling * std::abs (input.left[(size_t) k])) << k;
            ASSERT_LE (std::abs (signal.right[(size_t) k]), ceiling * std::abs (input.right[(size_t) k])) << k;
        }
    }
}
