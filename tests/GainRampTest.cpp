// The gain ramps both engines glide their gains on: the positions are exactly the per-frame float
// steps, and every gain lies within 2^-22 of the library power a per-frame loop would take.
#include "QuelvoxParameters.h"
#include "TestSupport.h"
#include "processor/GainRamp.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

using test_support::bitsOf;

namespace
{
constexpr double tolerance = 0x1p-22;

struct NamedLaw
{
    const char* name;
    GainRamp::Law law;
};
const NamedLaw laws[] = { { "plus/minus 20 dB", gain_laws::plusMinus20dB }, { "makeup", quelvox::makeupGainLaw } };

double relativeError (float got, float expected)
{
    if (got == expected)
        return 0.0;
    return std::abs ((double) got - (double) expected) / std::abs ((double) expected);
}

// What a per-frame loop gives: the positions by float steps, a power per frame.
struct Serial
{
    std::vector<float> gains;
    float end;
};
Serial serialRamp (const GainRamp::Law& law, float start, float step, int n)
{
    Serial s { std::vector<float> ((size_t) n), start };
    for (auto& g : s.gains)
    {
        g = law.gain (s.end);
        s.end += step;
    }
    return s;
}

// Checks one glide of n frames filled in chunks of `chunk`: the gains within tolerance, the
// position after it bit-identical. Returns the largest relative error.
double checkGlide (const GainRamp::Law& law, float start, float step, int n, int chunk)
{
    const auto expected = serialRamp (law, start, step, n);
    GainRamp ramp (law);
    ramp.start (start, step);
    std::vector<float> gains ((size_t) n);
    for (int k = 0; k < n; k += chunk)
        ramp.fill (gains.data() + k, std::min (chunk, n - k));

    double worst = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const double e = relativeError (gains[(size_t) k], expected.gains[(size_t) k]);
        worst = std::max (worst, e);
        if (! (e <= tolerance))
        {
            ADD_FAILURE() << "start " << start << " step " << step << " frame " << k << ": " << gains[(size_t) k]
                          << " against " << expected.gains[(size_t) k];
            return worst;
        }
    }
    EXPECT_EQ (bitsOf (ramp.position()), bitsOf (expected.end)) << "start " << start << " step " << step << " n " << n;
    return worst;
}

float nextUp (float x) { return std::nextafter (x, FLT_MAX); }
} // namespace

// A long glide checked as it goes (no copy of it in memory): the gains within tolerance, the
// position after it bit-identical. Chunks alternate between an engine's and an odd length.
double checkLongGlide (const GainRamp::Law& law, float start, float step, int n)
{
    GainRamp ramp (law);
    ramp.start (start, step);
    float serial = start;
    double worst = 0.0;
    std::vector<float> gains (4096);
    for (int k = 0, chunk = 256; k < n; k += chunk, chunk = chunk == 256 ? 4093 : 256)
    {
        const int length = std::min (chunk, n - k);
        ramp.fill (gains.data(), length);
        for (int j = 0; j < length; ++j, serial += step)
        {
            const float expected = law.gain (serial);
            const double e = relativeError (gains[(size_t) j], expected);
            worst = std::max (worst, e);
            if (! (e <= tolerance))
            {
                ADD_FAILURE() << "position " << serial << " (glide from " << start << " by " << step << "): "
                              << gains[(size_t) j] << " against " << expected;
                return worst;
            }
        }
    }
    EXPECT_EQ (bitsOf (ramp.position()), bitsOf (serial));
    return worst;
}

// Every float position from 1/8 up to 2 and down to -1, a one-ulp step at a time (the densest
// glide there is); below 1/8 down to 2^-24, every 61st.
TEST (GainRamp, EveryPositionFromAnEighthToTwoAndDownToMinusOne)
{
    for (const auto& [name, law] : laws)
    {
        SCOPED_TRACE (name);
        double worst = 0.0;
        for (float binade = 0x1p-24f; binade < 2.0f; binade *= 2.0f)
            for (const float sign : { 1.0f, -1.0f })
            {
                if (sign < 0.0f && binade >= 1.0f)
                    continue;
                const float ulp = nextUp (binade) - binade;
                const int stride = binade < 0.125f ? 61 : 1;
                worst = std::max (worst, checkLongGlide (law, sign * binade, sign * ulp * (float) stride, (1 << 23) / stride));
            }
        std::printf ("[ ramp ] %s: worst relative error %.3g (2^%.2f)\n", name, worst, std::log2 (std::max (worst, 1e-300)));
    }
}

// Glides as the engines make them: any start and target in the parameters' range, any block
// length, the step (target - start) / n.
TEST (GainRamp, RandomGlidesMatchTheFrameByFrameSteps)
{
    std::mt19937 random (17);
    std::uniform_real_distribution<float> position (-1.0f, 2.0f), unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> length (1, 4096);
    for (const auto& [name, law] : laws)
    {
        SCOPED_TRACE (name);
        for (int i = 0; i < 3000; ++i)
        {
            // Mostly the knobs' range, sometimes a glide into silence or out of it, or a small move.
            float from = i % 4 == 0 ? position (random) : unit (random);
            float to = i % 5 == 0 ? position (random) : unit (random);
            if (i % 7 == 0)
                to = 0.0f;
            if (i % 11 == 0)
                from = 0.0f;
            if (i % 13 == 0)
                to = from + unit (random) * 1.0e-4f;
            const int n = length (random);
            const float step = (to - from) * (1.0f / (float) n);
            if (step == 0.0f)
                continue;
            checkGlide (law, from, step, n, 256);
            if (HasFailure())
                return;
        }
    }
}

// The glides whose float steps do not add a constant increment: steps exactly half an ulp (which
// round to even, alternately), steps too small to move the position, glides through zero and
// through subnormal positions, steps that leave a binade every frame, and the position at every
// prefix of a glide.
TEST (GainRamp, GlidesWithIrregularFloatSteps)
{
    struct Case { const char* what; float start, step; int n; };
    const float ulpAtHalf = nextUp (0.5f) - 0.5f;
    const Case cases[] = {
        { "half-ulp steps up", 0.5f, ulpAtHalf * 0.5f, 600 },
        { "half-ulp steps from an odd position", nextUp (0.5f), ulpAtHalf * 0.5f, 600 },
        { "half-ulp steps down", 0.75f, -ulpAtHalf * 0.5f, 600 },
        { "steps below half an ulp", 0.7f, ulpAtHalf * 0.3f, 600 },
        { "steps below half an ulp at a binade's floor", 0.5f, -ulpAtHalf * 0.2f, 600 },
        { "through zero", -0.01f, 0.02f / 300.0f, 600 },
        { "down through zero", 0.003f, -1.0e-5f, 700 },
        { "from zero", 0.0f, 1.0f / 256.0f, 256 },
        { "subnormal start", 1.0e-40f, 1.0e-41f, 300 },
        { "into silence", 1.0f, -1.0f / 4096.0f, 4096 },
        { "binade per frame", 1.0e-6f, 0.3f, 7 },
        { "three-halves ulp", 0.25f, 1.5f * (nextUp (0.25f) - 0.25f), 1000 },
        { "whole range in one frame", -1.0f, 3.0f, 2 },
    };
    for (const auto& [name, law] : laws)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (name) + ", " + c.what);
            checkGlide (law, c.start, c.step, c.n, 256);
            checkGlide (law, c.start, c.step, c.n, 7);

            float position = c.start;
            std::vector<float> gains ((size_t) c.n);
            for (int m = 1; m <= std::min (c.n, 300); ++m)
            {
                position += c.step;
                GainRamp ramp (law);
                ramp.start (c.start, c.step);
                ramp.fill (gains.data(), m);
                ASSERT_EQ (bitsOf (ramp.position()), bitsOf (position)) << "after " << m << " frames";
            }
        }
}

// A ramp that stands still costs one power and gives exactly the library's value, block after
// block.
TEST (GainRamp, FlatRampsGiveTheLibrarysGainExactly)
{
    for (const auto& [name, law] : laws)
        for (const float p : { 0.0f, 0.1f, 0.3333f, 0.5f, 0.9999f, 1.0f, -0.25f, 1.7f })
        {
            SCOPED_TRACE (std::string (name) + " at " + std::to_string (p));
            GainRamp ramp (law);
            float gains[300];
            for (int block = 0; block < 2; ++block)
            {
                ramp.start (p, 0.0f);
                ASSERT_TRUE (ramp.isFlat());
                ramp.fill (gains, 300);
                for (float g : gains)
                    ASSERT_EQ (bitsOf (g), bitsOf (law.gain (p)));
                EXPECT_EQ (bitsOf (ramp.flatGain()), bitsOf (law.gain (p)));
                EXPECT_EQ (bitsOf (ramp.position()), bitsOf (p));
            }
        }
}
