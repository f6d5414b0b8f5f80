// ++quelvox's static curve (the gain table and knee) and its attack and release factors.
#include "QuelvoxAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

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
    const QuelvoxEngine& engine() const { return p.getEngine(); }
};
} // namespace

TEST (QuelvoxGainTable, DefaultsCompressTwoToOneAboveMinusTwentyDb)
{
    // Valid before any block: the constructor builds the curve from the defaults.
    QuelvoxAudioProcessor fresh;
    EXPECT_NEAR (fresh.getEngine().getThresholdLin(), 0.1f, 1.0e-7f);
    EXPECT_NEAR (fresh.getEngine().gainTableEntry (8191), std::pow (10.0, -0.5), 1.0e-6);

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

    EXPECT_NEAR (soft.engine().getKneeTop(), std::pow (10.0, -14.0 / 20.0), 1.0e-6);
    EXPECT_NEAR (soft.engine().getKneeBottom(), std::pow (10.0, -26.0 / 20.0), 1.0e-6);
    EXPECT_NEAR (soft.engine().getKneeBottomDb(), -26.0f, 1.0e-4f);
    EXPECT_EQ (hard.engine().getKneeTop(), hard.engine().getThresholdLin());
    EXPECT_EQ (hard.engine().getKneeBottom(), hard.engine().getThresholdLin());

    // Just below the threshold the knee lifts the gain a little above unity ...
    EXPECT_GT (soft.entry (818), 1.0f);
    EXPECT_LT (dB (soft.entry (818)), 0.75 * 0.5);
    // ... and just above the knee top the curve is the hard-knee one.
    EXPECT_NEAR (dB (soft.entry (1637)), -3.0, 0.02);
    EXPECT_EQ (soft.entry (1637), hard.entry (1637));
    // Below the knee nothing happens.
    EXPECT_EQ (soft.entry (400), 1.0f);
}

TEST (QuelvoxGainTable, AttackAndReleaseFactorsAt44k1)
{
    struct Case { float attackDisplay, releaseDisplay; double attackCoef, releaseCoef; };
    const Case cases[] = {
        { 5.0f,   0.6f, 2.84, std::pow (0.1, 1.0 / (0.6 * 44100.0)) },
        { 100.0f, 0.1f, 1.05, std::pow (0.1, 1.0 / (0.1 * 44100.0)) },
    };

    for (const auto& c : cases)
    {
        Curve curve ({ { quelvox::attack, c.attackDisplay }, { quelvox::release, c.releaseDisplay } });
        EXPECT_NEAR (curve.engine().getAttackCoef(), c.attackCoef, 0.005) << c.attackDisplay;
        EXPECT_NEAR (curve.engine().getReleaseCoef(), c.releaseCoef, 2.0e-7) << c.releaseDisplay;

        // Exactly the Part's formula, in double from the stored normalised value.
        const double Ta = 0.00099 * (double) curve.p.getParameter (quelvox::attack) + 0.00001;
        EXPECT_EQ (curve.engine().getAttackCoef(), (float) std::pow (10.0, 1.0 / (Ta * 44100.0)));
        const double Tr = 1.9 * (double) curve.p.getParameter (quelvox::release) + 0.1;
        EXPECT_EQ (curve.engine().getReleaseCoef(), (float) std::pow (0.1, 1.0 / (Tr * 44100.0)));
    }
}

TEST (QuelvoxGainTable, FactorsFollowTheSampleRate)
{
    Curve c;
    const float at44 = c.engine().getAttackCoef();

    c.p.setPlayConfigDetails (2, 2, 96000.0, 512);
    c.apply();
    const double Ta = 0.00099 * (double) c.p.getParameter (quelvox::attack) + 0.00001;
    EXPECT_EQ (c.engine().getAttackCoef(), (float) std::pow (10.0, 1.0 / (Ta * 96000.0)));
    EXPECT_LT (c.engine().getAttackCoef(), at44);
    const double Tr = 1.9 * (double) c.p.getParameter (quelvox::release) + 0.1;
    EXPECT_EQ (c.engine().getReleaseCoef(), (float) std::pow (0.1, 1.0 / (Tr * 96000.0)));
}

TEST (QuelvoxGainTable, FactorsWaitForAKnownRate)
{
    QuelvoxAudioProcessor p;   // never prepared: the rate is 0
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getEngine().getAttackCoef(), 1.0f);
    EXPECT_EQ (p.getEngine().getReleaseCoef(), 1.0f);
}
