// The LV2 meter ports' decibels: 20 log10 to a ten-thousandth of a dB over every level the ports
// show, and their ends (silence, NaN and infinities, levels beyond the range) where they belong.
#include "lv2/Lv2Meters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (Lv2Meters, DecibelsFollowTheLogarithmEverywhereTheyShow)
{
    // Every level from -120 to +24 dB in steps of a thousandth of a dB, and the float neighbours
    // of powers of two, where the exponent changes.
    double worst = 0.0;
    for (double db = -120.0; db <= 24.0; db += 0.001)
    {
        const float level = (float) std::pow (10.0, db / 20.0);
        worst = std::max (worst, std::abs (lv2_binding::levelDb (level) - 20.0 * std::log10 ((double) level)));
    }
    for (int octave = -19; octave <= 3; ++octave)
        for (const float level : { std::ldexp (1.0f, octave), std::nextafter (std::ldexp (1.0f, octave), 0.0f) })
            worst = std::max (worst, std::abs (lv2_binding::levelDb (level) - 20.0 * std::log10 ((double) level)));
    EXPECT_LT (worst, 1.0e-4);

    for (double db = 0.0; db <= 96.0; db += 0.01)
    {
        const float gain = (float) std::pow (10.0, -db / 20.0);
        ASSERT_NEAR (lv2_binding::reductionDb (gain), -20.0 * std::log10 ((double) gain), 1.0e-4) << db;
    }
}

TEST (Lv2Meters, TheEndsOfTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { float level, db; };
    for (const auto& c : { Case { 0.0f, -120.0f }, Case { -0.5f, -120.0f }, Case { nan, -120.0f }, Case { 1.0e-30f, -120.0f },
                           Case { 1.0e-45f, -120.0f }, Case { 1.0f, 0.0f }, Case { 100.0f, 24.0f }, Case { inf, 24.0f } })
        EXPECT_EQ (lv2_binding::levelDb (c.level), c.db) << c.level;
    for (const auto& c : { Case { 1.0f, 0.0f }, Case { 2.0f, 0.0f }, Case { nan, 0.0f }, Case { inf, 0.0f }, Case { 0.0f, 96.0f },
                           Case { -1.0f, 96.0f }, Case { 1.0e-20f, 96.0f } })
        EXPECT_EQ (lv2_binding::reductionDb (c.level), c.db) << c.level;
}
