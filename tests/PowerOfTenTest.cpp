// The fast powers of ten and decibels give exactly what the plain library expressions give:
// random arguments over the ranges the engine uses, and arguments picked to land next to a float
// rounding boundary, where an approximation is most likely to round the other way.
#include "TestSupport.h"
#include "processor/PowerOfTen.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using test_support::bitsOf;

namespace
{
float libraryPower (double x)           { return (float) std::pow (10.0, x); }
float libraryDecibels (double v)        { return (float) (20.0 * std::log10 (v)); }
float libraryShift (double v, double s) { return (float) std::pow (10.0, (20.0 * std::log10 (v) - s) * 0.05); }

// Halfway between a float and the next one up, as a double: 10^x there is a rounding boundary.
double midpointAbove (float f) { return 0.5 * ((double) f + (double) std::nextafter (f, FLT_MAX)); }
} // namespace

TEST (PowerOfTen, RandomArgumentsMatchTheLibrary)
{
    std::mt19937_64 random (3);
    std::uniform_real_distribution<double> exponent (-13.0, 13.0), level (1.0e-7, 2.0), shift (0.0, 12.0);
    for (int i = 0; i < 1000000; ++i)
    {
        const double x = exponent (random), v = level (random), s = shift (random);
        ASSERT_EQ (bitsOf (power_of_ten::asFloat (x)), bitsOf (libraryPower (x))) << "10^" << x;
        ASSERT_EQ (bitsOf (power_of_ten::decibelsAsFloat (v)), bitsOf (libraryDecibels (v))) << "dB of " << v;
        ASSERT_EQ (bitsOf (power_of_ten::shiftedByDecibels (v, s)), bitsOf (libraryShift (v, s))) << v << " less " << s << " dB";
    }
}

// The gain table asks for 10^(g * 0.05) with g a float gain in dB, at most 24 dB: every 997th
// float from -240 dB up.
TEST (PowerOfTen, FloatDecibelsOfTheGainTable)
{
    int checked = 0;
    for (float g = -240.0f; g <= 24.0f; ++checked)
    {
        const double x = (double) g * 0.05;
        ASSERT_EQ (bitsOf (power_of_ten::asFloat (x)), bitsOf (libraryPower (x))) << "10^" << x;
        auto bits = bitsOf (g);
        bits = g < 0.0f ? (bits > 997u + 0x80000000u ? bits - 997u : 0u) : bits + 997u;
        std::memcpy (&g, &bits, sizeof g);
    }
    EXPECT_GT (checked, 2000000);
}

// Arguments whose exact result lies within a few double ulps of a float midpoint: the cases the
// fast path must hand to the library. log10 of the midpoint gives such an exponent; the neighbours
// of that double straddle the boundary.
TEST (PowerOfTen, ArgumentsNextToARoundingBoundary)
{
    std::mt19937 random (9);
    std::uniform_real_distribution<float> gain (1.0e-6f, 16.0f), level (1.0e-6f, 1.0f);
    int checked = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const double boundary = midpointAbove (gain (random));
        double x = std::log10 (boundary);
        for (int step = 0; step < 3; ++step, x = std::nextafter (x, 1.0e9), ++checked)
            ASSERT_EQ (bitsOf (power_of_ten::asFloat (x)), bitsOf (libraryPower (x))) << "10^" << x;

        // A level whose decibels sit on a float boundary, and one whose shifted level does.
        const double db = midpointAbove (-std::abs (gain (random)) * 5.0f);
        double v = std::pow (10.0, db / 20.0);
        for (int step = 0; step < 3; ++step, v = std::nextafter (v, 1.0e9))
        {
            ASSERT_EQ (bitsOf (power_of_ten::decibelsAsFloat (v)), bitsOf (libraryDecibels (v))) << "dB of " << v;
            ASSERT_EQ (bitsOf (power_of_ten::shiftedByDecibels (v, 6.0)), bitsOf (libraryShift (v, 6.0))) << v;
        }

        const double shifted = midpointAbove (level (random));
        double w = shifted * std::pow (10.0, 12.0 / 20.0);
        for (int step = 0; step < 3; ++step, w = std::nextafter (w, 1.0e9))
            ASSERT_EQ (bitsOf (power_of_ten::shiftedByDecibels (w, 12.0)), bitsOf (libraryShift (w, 12.0))) << w;
    }
    EXPECT_GT (checked, 500000);
}

// Outside the fast path's ranges (and for values that are not numbers) the library decides.
TEST (PowerOfTen, EdgeArgumentsFallBackToTheLibrary)
{
    for (const double x : { -400.0, -45.0, -12.5, 12.5, 38.5, 39.0, 400.0, 0.0, -0.0 })
        EXPECT_EQ (bitsOf (power_of_ten::asFloat (x)), bitsOf (libraryPower (x))) << x;
    EXPECT_TRUE (std::isnan (power_of_ten::asFloat (std::nan (""))));

    for (const double v : { 0.0, -1.0, 1.0e-320, 1.0e300, 1.0, std::numeric_limits<double>::infinity() })
    {
        EXPECT_EQ (bitsOf (power_of_ten::decibelsAsFloat (v)), bitsOf (libraryDecibels (v))) << v;
        EXPECT_EQ (bitsOf (power_of_ten::shiftedByDecibels (v, 3.0)), bitsOf (libraryShift (v, 3.0))) << v;
    }
    EXPECT_TRUE (std::isnan (power_of_ten::decibelsAsFloat (std::nan (""))));
    EXPECT_EQ (bitsOf (power_of_ten::shiftedByDecibels (0.5, 1.0e6)), bitsOf (libraryShift (0.5, 1.0e6)));
}
