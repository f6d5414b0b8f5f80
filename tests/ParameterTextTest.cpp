// Parameters as people read and type them in hosts and tooltips: each unit's number and label, the
// ratio in its two spellings, the switches in words; typed text read back with or without its
// unit, and text that means no value refused.
#include "QuelvoxParameters.h"
#include "VarimoParameters.h"
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Returns the row by index from the static description, so a Case can hold it by reference for the
// whole test.
const ParameterDescriptor& quelvoxRow (int index) { return quelvox::description.parameters[index]; }
const ParameterDescriptor& varimoRow (int index) { return varimo::description.parameters[index]; }
} // namespace

TEST (ParameterText, EachUnitReadsAsPeopleReadIt)
{
    struct Case
    {
        const ParameterDescriptor& d;
        // A value in display units, as the engine's display mapping gives it: attack 5.0 shows as
        // "50 µs", and ratio 0.25 as "4.0:1" while 4.0 shows as "1:4.0".
        float display;
        // Escaped UTF-8 bytes, turned into a string by fromUTF8 below so each escaped pair
        // compares as one character.
        const char* withUnit;
    };
    const Case cases[] = {
        { quelvoxRow (quelvox::threshold), -30.0f, "-30.0 dB" },
        { quelvoxRow (quelvox::threshold), -0.01f, "0.0 dB" },   // never "-0.0"
        { quelvoxRow (quelvox::release), 0.6f, "0.60 s" },
        { quelvoxRow (quelvox::detect), 1024.0f, "1024 samples" },
        { quelvoxRow (quelvox::attack), 5.0f, "50 \xc2\xb5s" },
        { quelvoxRow (quelvox::ratio), 0.25f, "4.0:1" },
        { quelvoxRow (quelvox::ratio), 0.5f, "2.0:1" },
        { quelvoxRow (quelvox::ratio), 1.0f, "1:1.0" },
        { quelvoxRow (quelvox::ratio), 4.0f, "1:4.0" },
        { quelvoxRow (quelvox::softKnee), 0.25f, "0.25" },
        { quelvoxRow (quelvox::rmsOrPeak), 1.0f, "rms detect" },
        { quelvoxRow (quelvox::stereoLinked), 0.5f, "not linked" },   // on strictly above one half
        { varimoRow (varimo::direction), 1.0f, "MS > LR" },
        { varimoRow (varimo::midGain), std::numeric_limits<float>::quiet_NaN(), "- dB" },
        { quelvoxRow (quelvox::mix), 40.0f, "40 %" },
        { quelvoxRow (quelvox::range), 80.0f, "80.0 dB" },
        { quelvoxRow (quelvox::range), 80.5f, "no limit" },   // the top of the range in words, no unit
        { quelvoxRow (quelvox::stereoMode), 1.0f, "mid/side" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.d.key);
        // valueWithUnit decides both the number's precision and its label; the NaN row expects a
        // dash in place of the number.
        EXPECT_EQ (parameter_text::valueWithUnit (c.d, c.display), juce::String::fromUTF8 (c.withUnit));
    }
    // nameAndValue joins the readable name, a colon and the same text valueWithUnit gives.
    EXPECT_EQ (parameter_text::nameAndValue (quelvoxRow (quelvox::makeupGain), 10.0f), "Makeup gain: 10.0 dB");
    // The ratio carries its meaning in its colon form, so it has no separate unit label.
    EXPECT_EQ (parameter_text::unitLabel (quelvoxRow (quelvox::ratio)), "");
}

TEST (ParameterText, TypedTextIsReadBackOrRefused)
{
    struct Case
    {
        const ParameterDescriptor& d;
        const char* text;
        // nullopt marks text that holds no value and must be refused; otherwise the display value
        // the text should give, in the unit shown. A bare "300" for attack gives 30, the same
        // scale as "50 us" giving 5.
        std::optional<float> display;
    };
    // Ratio text follows the same two spellings it is shown in: "4:1" gives 0.25 and "1:4" gives
    // 4.0, while a zero side, a negative ratio or a bare zero is refused.
    const Case cases[] = {
        { quelvoxRow (quelvox::threshold), "-30 dB", -30.0f },
        { quelvoxRow (quelvox::threshold), "-30dB", -30.0f },
        { quelvoxRow (quelvox::threshold), " -12.5 ", -12.5f },
        { quelvoxRow (quelvox::threshold), "loud", std::nullopt },
        { quelvoxRow (quelvox::threshold), "-30 s", std::nullopt },
        { quelvoxRow (quelvox::threshold), "1e999", std::nullopt },
        { quelvoxRow (quelvox::release), "600 ms", 0.6f },
        { quelvoxRow (quelvox::release), "1.5 s", 1.5f },
        { quelvoxRow (quelvox::attack), "50 us", 5.0f },
        { quelvoxRow (quelvox::attack), "50 \xc2\xb5s", 5.0f },
        { quelvoxRow (quelvox::attack), "0.2 ms", 20.0f },
        { quelvoxRow (quelvox::attack), "300", 30.0f },   // a bare number is in the unit shown
        { quelvoxRow (quelvox::ratio), "4:1", 0.25f },
        { quelvoxRow (quelvox::ratio), "1:4", 4.0f },
        { quelvoxRow (quelvox::ratio), "4.0:1", 0.25f },
        { quelvoxRow (quelvox::ratio), "8", 0.125f },      // as its text shows it: N is N:1
        { quelvoxRow (quelvox::ratio), "4:0", std::nullopt },
        { quelvoxRow (quelvox::ratio), "-2:1", std::nullopt },
        { quelvoxRow (quelvox::ratio), "0", std::nullopt },
        { quelvoxRow (quelvox::rmsOrPeak), "RMS", 1.0f },
        { quelvoxRow (quelvox::rmsOrPeak), "peak detect", 0.0f },
        { quelvoxRow (quelvox::rmsOrPeak), "on", 1.0f },
        { quelvoxRow (quelvox::rmsOrPeak), "0.7", 1.0f },
        { quelvoxRow (quelvox::rmsOrPeak), "sometimes", std::nullopt },
        { varimoRow (varimo::direction), "lr2ms", 0.0f },
        { varimoRow (varimo::direction), "ms > lr", 1.0f },
        { quelvoxRow (quelvox::detect), "256 samples", 256.0f },
        { quelvoxRow (quelvox::mix), "40 %", 40.0f },
        { quelvoxRow (quelvox::mix), "40%", 40.0f },
        { quelvoxRow (quelvox::range), "12 dB", 12.0f },
        { quelvoxRow (quelvox::range), "No Limit", 81.0f },
        { quelvoxRow (quelvox::range), "none", 81.0f },
        { quelvoxRow (quelvox::stereoMode), "ms", 1.0f },
        { quelvoxRow (quelvox::stereoMode), "left/right", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.d.key) + " \"" + c.text + "\"");
        const auto got = parameter_text::parseValue (c.d, juce::String::fromUTF8 (c.text));
        // An assertion, so a mismatch ends the test before the optional is dereferenced below.
        ASSERT_EQ (got.has_value(), c.display.has_value());
        if (got)
        {
            // The tolerance scales with the expected value, so for 0.0 (peak detect, lr2ms,
            // left/right) only an exact result passes.
            EXPECT_NEAR (*got, *c.display, 1.0e-6f * std::abs (*c.display));
        }
    }
}
