// ++varimo's signal path: the matrix, the gains and their ramps, the meters.
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using test_support::process;
using test_support::processConstant;
using test_support::Stereo;

namespace
{
constexpr float decodeDirection = 1.0f;

// A processor whose first block (the fade-in from -20 dB) is already behind it.
struct WarmVarimo : ::testing::Test
{
    VarimoAudioProcessor p;

    void SetUp() override
    {
        p.prepareToPlay (48000.0, 64);
        processConstant (p, 64, 0.0f, 0.0f);
    }

    // Sets parameters and runs one settling block so the ramps sit on their targets.
    void settle (std::initializer_list<std::pair<int, float>> values)
    {
        for (auto [index, value] : values)
            p.setParameter (index, value);
        processConstant (p, 64, 0.0f, 0.0f);
    }
};

double dB (float gain) { return 20.0 * std::log10 ((double) gain); }
} // namespace

TEST_F (WarmVarimo, MatrixAtUnityGains)
{
    struct Case { float direction, l, r, out1, out2; };
    const Case cases[] = {
        { 0.0f, 1.0f,  1.0f, 1.0f,  0.0f },   // encode: mid is half the sum
        { 0.0f, 1.0f, -1.0f, 0.0f,  1.0f },   //         side half the difference
        { 0.0f, 0.5f,  0.0f, 0.25f, 0.25f },
        { decodeDirection, 1.0f, 0.0f, 1.0f,  1.0f },  // decode: no 0.5
        { decodeDirection, 0.0f, 1.0f, 1.0f, -1.0f },
        { decodeDirection, 0.5f, 0.25f, 0.75f, 0.25f },
    };

    for (const auto& c : cases)
    {
        settle ({ { varimo::direction, c.direction } });
        const auto out = processConstant (p, 16, c.l, c.r);
        for (int k = 0; k < 16; ++k)
        {
            ASSERT_EQ (out.left[(size_t) k], c.out1) << "direction " << c.direction << " in " << c.l << "," << c.r;
            ASSERT_EQ (out.right[(size_t) k], c.out2) << "direction " << c.direction << " in " << c.l << "," << c.r;
        }
    }
}

TEST_F (WarmVarimo, DirectionDecodesOnlyAboveOneHalf)
{
    struct Case { float direction; bool decodes; };
    for (auto c : { Case { 0.5f, false }, Case { 0.51f, true }, Case { 0.0f, false }, Case { 7.0f, true } })
    {
        settle ({ { varimo::direction, c.direction } });
        const auto out = processConstant (p, 8, 1.0f, 0.0f);
        EXPECT_EQ (out.left[0], c.decodes ? 1.0f : 0.5f) << c.direction;
    }
}

TEST_F (WarmVarimo, EncodeThenDecodeAtUnityReturnsTheInput)
{
    VarimoAudioProcessor decoder;
    decoder.setParameter (varimo::direction, decodeDirection);
    processConstant (decoder, 64, 0.0f, 0.0f);

    const auto input = Stereo::noise (4096, 7);
    auto signal = input;
    process (p, signal, 256);
    process (decoder, signal, 256);

    for (int k = 0; k < input.size(); ++k)
    {
        ASSERT_NEAR (signal.left[(size_t) k], input.left[(size_t) k], 1.0e-6f);
        ASSERT_NEAR (signal.right[(size_t) k], input.right[(size_t) k], 1.0e-6f);
    }
}

TEST_F (WarmVarimo, GainsAtTheirExtremes)
{
    struct Case { int index; float value; float l, r; double expectedOut1, expectedOut2; };
    const Case cases[] = {
        { varimo::midGain, 0.0f, 1.0f, 1.0f, std::pow (10.0, -0.6), 0.0 },   // mid -12 dB
        { varimo::midGain, 1.0f, 1.0f, 1.0f, std::pow (10.0, 0.6), 0.0 },    // mid +12 dB
        { varimo::sideGain, 0.0f, 1.0f, -1.0f, 0.0, std::pow (10.0, -0.6) }, // side -12 dB
        { varimo::inGain, 1.0f, 0.5f, 0.5f, 5.0, 0.0 },                      // input x10
        { varimo::outGain, 0.0f, 1.0f, 1.0f, 0.1, 0.0 },                     // output x0.1
    };

    for (const auto& c : cases)
    {
        VarimoAudioProcessor fresh;
        fresh.setParameter (c.index, c.value);
        processConstant (fresh, 32, 0.0f, 0.0f);
        const auto out = processConstant (fresh, 32, c.l, c.r);
        EXPECT_NEAR (out.left[31], c.expectedOut1, 1.0e-5 * std::max (1.0, c.expectedOut1)) << "index " << c.index;
        EXPECT_NEAR (out.right[31], c.expectedOut2, 1.0e-5 * std::max (1.0, c.expectedOut2)) << "index " << c.index;
    }
}

TEST_F (WarmVarimo, InputLevelsSeeTheInputGainAndAreNeverNegative)
{
    settle ({ { varimo::inGain, 1.0f } });  // x10
    processConstant (p, 32, -0.08f, 0.02f);
    EXPECT_FLOAT_EQ (p.inLevel1.load(), 0.8f * 0.9f);
    EXPECT_FLOAT_EQ (p.inLevel2.load(), 0.2f * 0.9f);
    // Encoded: mid = 0.3, side = -0.5, both scaled by the input gain only.
    EXPECT_FLOAT_EQ (p.outLevel1.load(), 0.3f * 0.9f);
    EXPECT_FLOAT_EQ (p.outLevel2.load(), 0.5f * 0.9f);
}

TEST (VarimoMeters, PeakDecaysByPointNinePerBlockWhateverTheBlockSize)
{
    for (int blockSize : { 1, 17, 64, 2048 })
    {
        VarimoAudioProcessor p;
        processConstant (p, 64, 0.0f, 0.0f);
        // Full scale on the left for one block: encode gives out1 = out2 = 0.5.
        processConstant (p, blockSize, 1.0f, 0.0f);
        float expected = 0.9f;
        EXPECT_EQ (p.inLevel1.load(), expected) << blockSize;
        EXPECT_EQ (p.inLevel2.load(), 0.0f);

        for (int k = 1; k <= 5; ++k)
        {
            processConstant (p, blockSize, 0.0f, 0.0f);
            expected *= 0.9f;
            EXPECT_EQ (p.inLevel1.load(), expected) << "block size " << blockSize << " after " << k;
            EXPECT_EQ (p.outLevel1.load(), 0.5f * expected) << "block size " << blockSize << " after " << k;
        }
    }
}

TEST (VarimoRamps, FirstBlockFadesInFromMinusTwentyDbInEqualSteps)
{
    VarimoAudioProcessor p;
    const int n = 100;
    // Decode (a, 0) -> (a, a): the output is input x gIn x gOut, so its level in dB is the sum of
    // both ramps, each rising from -20 dB towards 0 dB.
    p.setParameter (varimo::direction, decodeDirection);
    const auto first = processConstant (p, n, 1.0f, 0.0f);

    EXPECT_NEAR (dB (first.left[0]), -40.0, 1.0e-4);
    const double step = dB (first.left[1]) - dB (first.left[0]);
    EXPECT_NEAR (step, 40.0 / n, 1.0e-3);
    for (int k = 1; k < n; ++k)
        ASSERT_NEAR (dB (first.left[(size_t) k]) - dB (first.left[(size_t) k - 1]), step, 2.0e-3) << k;
    EXPECT_LT (first.left[n - 1], 1.0f);

    // From the next block on, the targets hold.
    const auto second = processConstant (p, n, 1.0f, 0.0f);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ (second.left[(size_t) k], 1.0f);
}

TEST (VarimoRamps, InputGainJumpRisesInEqualDbStepsAcrossTheNextBlock)
{
    VarimoAudioProcessor p;
    p.setParameter (varimo::direction, decodeDirection);
    p.setParameter (varimo::inGain, 0.0f);   // -20 dB
    processConstant (p, 64, 0.0f, 0.0f);

    p.setParameterScaled (varimo::inGain, 20.0f);
    const int n = 256;
    const auto out = processConstant (p, n, 0.01f, 0.0f);
    for (int k = 0; k < n; ++k)
        ASSERT_NEAR (dB (out.left[(size_t) k] / 0.01f), -20.0 + 40.0 * k / n, 2.0e-3) << k;

    const auto after = processConstant (p, 8, 0.01f, 0.0f);
    EXPECT_FLOAT_EQ (after.left[0], 0.1f);
}

TEST (VarimoRamps, ZeroLengthBlockLandsOnTheTargetsAndDecaysTheMeters)
{
    VarimoAudioProcessor p;
    processConstant (p, 32, 0.0f, 0.0f);
    processConstant (p, 32, 1.0f, 1.0f);
    const float level = p.inLevel1.load();

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.setParameter (varimo::outGain, 1.0f);
    p.processBlock (empty, midi);
    EXPECT_EQ (p.inLevel1.load(), level * 0.9f);

    // The empty block put the output ramp on its target: the next block is +20 dB throughout.
    const auto out = processConstant (p, 16, 0.1f, 0.1f);
    for (int k = 0; k < 16; ++k)
    {
        ASSERT_TRUE (std::isfinite (out.left[(size_t) k]));
        ASSERT_NEAR (out.left[(size_t) k], 1.0f, 1.0e-5f) << k;
    }
}

TEST (VarimoProcessBlock, LeavesTheMidiBufferAlone)
{
    VarimoAudioProcessor p;
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    p.processBlock (buffer, midi);
    EXPECT_EQ (midi.getNumEvents(), 1);
}

TEST (VarimoMeters, PeaksAreTheLargestMagnitudesOfTheBlockAndIgnoreNaN)
{
    for (int n : { 7, 37, 64, 509 })
    {
        VarimoAudioProcessor p;
        processConstant (p, 16, 0.0f, 0.0f);   // past the fade-in: unity gains

        auto signal = Stereo::noise (n, n);
        signal.left[(size_t) n / 3] = std::numeric_limits<float>::quiet_NaN();
        signal.left[(size_t) n - 1] = -0.97f;    // loudest on the left, in the last frame
        signal.right[(size_t) n / 3] = 0.99f;    // loudest on the right, beside the NaN

        float in1 = 0, in2 = 0, out1 = 0, out2 = 0;
        for (int k = 0; k < n; ++k)
        {
            const float a = signal.left[(size_t) k], b = signal.right[(size_t) k];
            in2 = std::max (in2, std::abs (b));
            if (std::isnan (a))
                continue;   // its frame's outputs are NaN too
            in1 = std::max (in1, std::abs (a));
            out1 = std::max (out1, std::abs ((a + b) * 0.5f));
            out2 = std::max (out2, std::abs ((a - b) * 0.5f));
        }

        process (p, signal, n);
        EXPECT_EQ (p.inLevel1.load(), in1 * 0.9f) << n;
        EXPECT_EQ (p.inLevel2.load(), in2 * 0.9f) << n;
        EXPECT_EQ (p.outLevel1.load(), out1 * 0.9f) << n;
        EXPECT_EQ (p.outLevel2.load(), out2 * 0.9f) << n;
    }
}
