// ++quelvox's static curve: the gain table's hand-worked entries, and the curve as a user measures
// it, level in against level out.
#include "QuelvoxAudioProcessor.h"
#include "processor/ParameterReading.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
double dB (float gain) { return 20.0 * std::log10 ((double) gain); }

// A processor at 44.1 kHz whose derived values follow the given parameters (one empty block
// applies them).
struct Curve
{
    QuelvoxAudioProcessor p;

    explicit Curve (std::initializer_list<std::pair<int, float>> displayValues = {})
    {
        p.setPlayConfigDetails (2, 2, 44100.0, 512);
        for (auto [index, value] : displayValues)
            p.setParameterScaled (index, value);
        apply();
    }

    void apply()
    {
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        p.processBlock (empty, midi);
    }

    float entry (int i) const { return p.getEngine().gainTableEntry (i); }
};
} // namespace

TEST (QuelvoxGainTable, DefaultsCompressTwoToOneAboveMinusTwentyDb)
{
    // Valid before any block: the constructor builds the curve from the defaults.
    QuelvoxAudioProcessor fresh;
    EXPECT_NEAR (fresh.getEngine().gainTableEntry (QuelvoxEngine::gainTableLast), std::pow (10.0, -0.5), 1.0e-6);

    Curve c;
    for (int i = 0; i <= 818; ++i)
        ASSERT_EQ (c.entry (i), 1.0f) << i;
    EXPECT_LT (c.entry (819), 1.0f);
    EXPECT_GT (c.entry (819), 0.999f);
    // Level 0.5 (-6.02 dB) is 13.98 dB over the threshold; at 2:1 the gain is half that.
    EXPECT_NEAR (dB (c.entry (4095)), -6.99, 0.005);
    EXPECT_NEAR (c.entry (8191), std::pow (10.0, -0.5), 1.0e-6);
}

TEST (QuelvoxGainTable, RatioTwoExpandsBelowTheThreshold)
{
    Curve c ({ { quelvox::ratio, 2.0f } });
    EXPECT_NEAR (dB (c.entry (0)), -58.27, 0.01);
    EXPECT_GT (c.entry (409), 0.5f);
    EXPECT_NEAR (dB (c.entry (409)), -6.01, 0.01);
    EXPECT_LT (c.entry (818), 1.0f);
    for (int i = 819; i < 8192; ++i)
        ASSERT_EQ (c.entry (i), 1.0f) << i;
}

TEST (QuelvoxGainTable, RatioOfOneIsUnityEverywhere)
{
    // The normalised value whose ratio is exactly 1.0f in single precision, searched from the
    // one the display value 1 stores (which lands two float steps above 1).
    QuelvoxAudioProcessor probe;
    float p = 1.60206f * 0.45369583f;
    for (int step = 0; step < 64 && probe.toDisplay (quelvox::ratio, p) != 1.0f; ++step)
        p = std::nextafter (p, 0.0f);
    ASSERT_EQ (probe.toDisplay (quelvox::ratio, p), 1.0f);

    Curve exact;
    exact.p.setParameter (quelvox::ratio, p);
    exact.apply();
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (exact.entry (i), 1.0f) << i;

    // Just above 1 takes the expansion branch with a negligible slope.
    Curve nearOne ({ { quelvox::ratio, 1.0f } });
    for (int i = 0; i < 8192; ++i)
        ASSERT_NEAR (nearOne.entry (i), 1.0f, 1.0e-5f) << i;
}

TEST (QuelvoxGainTable, SoftKneeSpansTwelveDbAroundTheThreshold)
{
    Curve hard;
    Curve soft ({ { quelvox::softKnee, 1.0f } });

    // The knee's edges, -26 and -14 dB: unity up to the first, the hard-knee curve from the second,
    // and between them neither (entry i is the level (i + 1) / 8192).
    EXPECT_EQ (soft.entry (409), 1.0f);                   // -26.03 dB
    EXPECT_GT (soft.entry (411), 1.0f);                   // -25.99 dB
    EXPECT_NE (soft.entry (1633), hard.entry (1633));     // -14.01 dB
    EXPECT_EQ (soft.entry (1635), hard.entry (1635));     // -13.99 dB
    for (int i = 0; i < QuelvoxEngine::gainTableSize; ++i)
        ASSERT_EQ (hard.entry (i) == 1.0f, i <= 818) << i;

    // Just below the threshold the knee lifts the gain a little above unity ...
    EXPECT_GT (soft.entry (818), 1.0f);
    EXPECT_LT (dB (soft.entry (818)), 0.75 * 0.5);
    // ... and just above the knee top the curve is the hard-knee one.
    EXPECT_NEAR (dB (soft.entry (1637)), -3.0, 0.02);
    EXPECT_EQ (soft.entry (1637), hard.entry (1637));
    // Below the knee nothing happens.
    EXPECT_EQ (soft.entry (400), 1.0f);
}

// Until a host gives a sample rate the envelopes can take no times: they follow a rising level at
// once and never fall, so the gain a loud block left holds through a quiet one. With a rate, the
// quiet block releases.
TEST (QuelvoxGainTable, EnvelopesHoldUntilTheRateIsKnown)
{
    for (double rate : { 0.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        QuelvoxAudioProcessor p;
        p.setPlayConfigDetails (1, 1, rate, 256);
        p.setParameter (quelvox::makeupGain, 0.0f);   // no makeup glide in the way
        const auto gainAfter = [&p] (float level)
        {
            juce::AudioBuffer<float> buffer (1, 256);
            for (int k = 0; k < 256; ++k)
                buffer.setSample (0, k, level);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            return buffer.getSample (0, 255) / level;
        };
        const float loud = gainAfter (0.9f), quiet = gainAfter (0.01f);
        if (rate == 0.0)
            EXPECT_NEAR (quiet, loud, 1.0e-6f * loud);
        else
            EXPECT_GT (quiet, loud * 1.01f);
    }
}

namespace
{
// Steady DC at `inDb` through ++quelvox with this curve (peak detection, makeup 0 dB, fastest
// attack), long enough for the envelope and the gain smoothing to settle; the level out in dB.
double settledOutputDb (float ratio, float thresholdDb, float knee, double inDb)
{
    QuelvoxAudioProcessor p;
    p.setPlayConfigDetails (1, 1, 48000.0, 1024);
    for (auto [index, display] : { std::pair { (int) quelvox::ratio, ratio }, std::pair { (int) quelvox::threshold, thresholdDb },
                                   std::pair { (int) quelvox::softKnee, knee }, std::pair { (int) quelvox::makeupGain, 0.0f },
                                   std::pair { (int) quelvox::attack, 1.0f } })
        p.setParameterScaled (index, display);

    const float level = (float) std::pow (10.0, inDb / 20.0);
    juce::AudioBuffer<float> buffer (1, 1024);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        for (int k = 0; k < 1024; ++k)
            buffer.setSample (0, k, level);
        p.processBlock (buffer, midi);
    }
    return dB (buffer.getSample (0, 1023));
}
} // namespace

// Hand-worked points of the static curve: above the threshold T an input L leaves at
// T + (L - T) * R when compressing (R below 1), below it at T + (L - T) * R when expanding (R
// above 1); inside a soft knee the hard-knee gain is weighted from 0 at the knee's near edge to 1
// at its far edge.
TEST (QuelvoxCurve, SettledLevelsFollowTheStaticCurve)
{
    struct Point { float ratio, thresholdDb, knee; double inDb, outDb; };
    const Point points[] = {
        // 2:1 above -20 dB
        { 0.5f, -20.0f, 0.0f, -40.0, -40.0 }, { 0.5f, -20.0f, 0.0f, -20.0, -20.0 },
        { 0.5f, -20.0f, 0.0f, -10.0, -15.0 }, { 0.5f, -20.0f, 0.0f, 0.0, -10.0 },
        // 4:1 above -20 dB, 40:1 above -30 dB
        { 0.25f, -20.0f, 0.0f, -10.0, -17.5 }, { 0.25f, -20.0f, 0.0f, 0.0, -15.0 },
        { 0.025f, -30.0f, 0.0f, 0.0, -29.25 },
        // 1:2 downward expansion below -20 dB
        { 2.0f, -20.0f, 0.0f, -30.0, -40.0 }, { 2.0f, -20.0f, 0.0f, -25.0, -30.0 }, { 2.0f, -20.0f, 0.0f, -10.0, -10.0 },
        // 2:1 with the knee at its widest, -26 to -14 dB: untouched at its foot, unchanged at the
        // threshold, (-3)(0.5)(9/12) = -1.125 dB at -17 dB, the hard-knee curve from its top on
        { 0.5f, -20.0f, 1.0f, -26.0, -26.0 }, { 0.5f, -20.0f, 1.0f, -20.0, -20.0 },
        { 0.5f, -20.0f, 1.0f, -17.0, -18.125 }, { 0.5f, -20.0f, 1.0f, -14.0, -17.0 }, { 0.5f, -20.0f, 1.0f, -8.0, -14.0 },
    };

    for (const auto& pt : points)
        EXPECT_NEAR (settledOutputDb (pt.ratio, pt.thresholdDb, pt.knee, pt.inDb), pt.outDb, 0.05)
            << "ratio " << pt.ratio << ", threshold " << pt.thresholdDb << ", knee " << pt.knee << ", in " << pt.inDb << " dB";
}

namespace
{
// The straightforward full rebuild of the table, with the library's powers and logarithms: the
// oracle for the entries the engine computes as the envelope reads them.
std::vector<float> fullRebuild (float r, float t, float k)
{
    using namespace quelvox;
    const float thresholdLin = (float) std::pow (10.0, (double) (3.0f * t - 3.0f));
    float kneeTop = thresholdLin, kneeBottom = thresholdLin;
    if (k != 0.0f)
    {
        kneeTop = (float) std::pow (10.0, (double) ((thresholdToDb (t) + 6.0f * k) * 0.05f));
        kneeBottom = (float) std::pow (10.0, (20.0 * std::log10 ((double) kneeTop) - 12.0 * (double) k) * 0.05);
    }
    const float kneeBottomDb = (float) (20.0 * std::log10 ((double) kneeBottom));
    const float R = ratioToDisplay (r), T = thresholdToDb (t), w = 12.0f * k;

    std::vector<float> table (QuelvoxEngine::gainTableSize);
    for (int i = 0; i < QuelvoxEngine::gainTableSize; ++i)
    {
        const float x = (float) (i + 1) / 8192.0f;
        const float LdB = (float) (20.0 * std::log10 ((double) x));
        float g;
        if (R > 1.0f)
        {
            if (x > kneeTop)
            {
                table[(size_t) i] = 1.0f;
                continue;
            }
            g = (LdB - T) * (R - 1.0f);
            if (x > kneeBottom)
                g *= (T + 6.0f * k - LdB) / w;
        }
        else
        {
            if (x <= kneeBottom)
            {
                table[(size_t) i] = 1.0f;
                continue;
            }
            g = x > kneeTop ? (T - LdB) * (1.0f - R) : (T - LdB) * (1.0f - R) * (LdB - kneeBottomDb) / w;
        }
        table[(size_t) i] = (float) std::pow (10.0, (double) std::fmin (g, 24.0f) * 0.05);
    }
    return table;
}
} // namespace

// Ratio, threshold and knee moved before most blocks (several in one block, sometimes none, now
// and then far outside the knobs' ranges or a knee of exactly 0), blocks of any length, noise
// through it so the envelope reads entries all over the table: after every block each entry is
// bit-identical to a full rebuild for the curve the engine took. Over 256 changes, so the stamps'
// generation wraps too.
TEST (QuelvoxGainTable, EntriesEqualAFullRebuildUnderRandomAutomation)
{
    QuelvoxAudioProcessor p;
    p.setPlayConfigDetails (2, 2, 48000.0, 600);
    juce::Random random (23);
    juce::MidiBuffer midi;
    const auto value = [&random] (int block)
    {
        if (block % 17 == 0)
            return random.nextFloat() * 3.0f - 1.0f;   // outside the range: the engine limits it
        return random.nextFloat();
    };

    for (int block = 0; block < 400; ++block)
    {
        if (block % 9 != 0)
            p.setParameter (quelvox::threshold, value (block));
        if (block % 3 == 0)
            p.setParameter (quelvox::ratio, value (block));
        if (block % 4 == 1)
            p.setParameter (quelvox::softKnee, block % 8 == 1 ? 0.0f : value (block));

        juce::AudioBuffer<float> buffer (2, random.nextInt (600));
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < buffer.getNumSamples(); ++k)
                buffer.setSample (ch, k, (random.nextFloat() * 2.0f - 1.0f) * random.nextFloat());
        p.processBlock (buffer, midi);

        // The engine takes each stored value limited to -1..2 (none here is NaN).
        const auto& e = p.getEngine();
        const auto taken = [&p] (int index) { return parameter_reading::limited (p.getParameter (index)); };
        const auto expected = fullRebuild (taken (quelvox::ratio), taken (quelvox::threshold), taken (quelvox::softKnee));
        for (int i = 0; i < QuelvoxEngine::gainTableSize; ++i)
            ASSERT_EQ (test_support::bitsOf (e.gainTableEntry (i)), test_support::bitsOf (expected[(size_t) i])) << "block " << block << ", entry " << i;
    }
}
