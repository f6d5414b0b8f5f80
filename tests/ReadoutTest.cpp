// The readouts the look-and-feel shows, by component name (ignoring case) and value.
#include "lookandfeel/Readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// knobText picks its format from the component name, ignoring case; each case pins one branch or
// boundary.
TEST (Readout, KnobTextByName)
{
    struct Case { const char* name; double value; const char* text; };
    // Time values from 1000 on print as seconds, and 999.96 prints "1000.0" because it falls below
    // that bound before rounding; ratio values below 1 print as N:1 with N = 1 / value (0.25 gives
    // 4.0:1), those from 1 on as 1:value; each shape-slider name has its own list of words, and
    // past the end (17 on the six-shape one) stays on the last.
    const Case cases[] = {
        { "timeslider", 250.0, "250.0" },
        { "timeslider", 999.96, "1000.0" },      // rounds up but stays below the threshold
        { "timeslider", 1000.0, "1.0s" },
        { "TimeSlider", 1500.0, "1.5s" },
        { "freqslider", 440.0, "440.0" },
        { "filterhifreqslider", 2500.0, "2.5k" },
        { "FILTERLOFREQSLIDER", 999.0, "999.0" },
        { "ratioslider", 0.25, "4.0:1" },
        { "ratioslider", 0.5, "2.0:1" },
        { "ratioslider", 1.0, "1:1.0" },
        { "ratioslider", 2.0, "1:2.0" },
        { "lfoshapeslider", 0.999, "ramp" },
        { "lfoshapeslider", 1.0, "sine" },
        { "lfoshapeslider", 2.0, "tri" },
        { "lfoshapeslider", 3.5, "square" },
        { "lfoshapeslider", 4.0, "rand" },
        { "lfoshapeslider3", 0.0, "sine" },
        { "lfoshapeslider3", 1.0, "tri" },
        { "lfoshapeslider3", 2.0, "rand" },
        { "lfoshapeslider6", 2.0, "square" },
        { "lfoshapeslider6", 3.0, "ramp+" },
        { "lfoshapeslider6", 4.0, "ramp-" },
        { "lfoshapeslider6", 5.0, "rand" },
        { "lfoshapeslider6", 17.0, "rand" },
        { "bandsslider", 12.0, "8" },
        { "bandsslider", 16.0, "16" },
        { "bandsslider", 0.75, "1" },
        { "bandsslider", 0.0, "0" },             // no power of two: a defined text
        { "bandsslider", -4.0, "0" },
        { "responseslider", 3.0, "3" },
        { "voicesslider", 2.5, "2.5" },
        { "rateslider", 0.5, "0.50" },
        { "pitchslider", 12.0, "" },
        { "threshold slider", 3.14159, "3.14" },
        { "attack slider", 9.999, "10.00" },     // the two-decimal branch
        { "release slider", -10.0, "-10.0" },    // the bound is exclusive
        { "knee slider", 10.0, "10.0" },
        { "anything", -24.0, "-24.0" },
        { "", 0.0, "0.00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readout::knobText (c.name, c.value), c.text) << c.name << " at " << c.value;

    // With the third argument the pitch slider shows that text; without it, as in the table, it
    // shows nothing.
    EXPECT_EQ (readout::knobText ("PitchSlider", 3.0, "C#4"), "C#4");
}

// For "averaging" the cases pin the shown value (3 shows 2, 0.3 shows 0.5, 1024.5 shows 1024) and
// zero, negative and NaN all show 0; other names pass the value through unchanged.
TEST (Readout, LinearSliderValue)
{
    struct Case { const char* name; float value; float shown; };
    const Case cases[] = {
        { "averaging", 3.0f, 2.0f }, { "averaging", 1.0f, 1.0f }, { "Averaging", 0.75f, 1.0f },
        { "averaging", 0.3f, 0.5f }, { "averaging", 1024.5f, 1024.0f },
        { "averaging", 0.0f, 0.0f }, { "averaging", -2.0f, 0.0f },
        { "mid gain", -3.5f, -3.5f }, { "side gain", 0.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readout::linearSliderValue (c.name, c.value), c.shown) << c.name << " at " << c.value;

    EXPECT_EQ (readout::linearSliderValue ("averaging", std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// The text at a slider's right: the mix in whole percent, the range in whole dB or in words above
// 80, any other the value with two decimals; the reduction meter's number with one.
TEST (Readout, LinearSliderTextAndReduction)
{
    // The mix rounds to whole percent (39.6 shows 40) and NaN shows 0; 80 dB of range is still a
    // number and 81 shows "no limit".
    struct Case { const char* name; float value; const char* shown; };
    const Case cases[] = {
        { "mix", 100.0f, "100 %" }, { "Mix", 39.6f, "40 %" }, { "mix", std::numeric_limits<float>::quiet_NaN(), "0 %" },
        { "range", 12.0f, "12 dB" }, { "range", 80.0f, "80 dB" }, { "range", 81.0f, "no limit" },
        { "mid gain", -3.5f, "-3.50" }, { "averaging", 3.0f, "2.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readout::linearSliderText (c.name, c.value), c.shown) << c.name << " at " << c.value;

    // One decimal, rounded (6.26 gives 6.3); negative and NaN show 0.0, and huge values are capped
    // at 999.9.
    EXPECT_EQ (readout::reductionText (6.26f), "6.3");
    EXPECT_EQ (readout::reductionText (0.0f), "0.0");
    EXPECT_EQ (readout::reductionText (-1.0f), "0.0");
    EXPECT_EQ (readout::reductionText (std::numeric_limits<float>::quiet_NaN()), "0.0");
    EXPECT_EQ (readout::reductionText (1.0e30f), "999.9");
}
