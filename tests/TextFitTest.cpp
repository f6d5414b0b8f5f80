// Every readout and caption is drawn whole inside its control, at every value the control can
// show: narrower first, smaller only beyond that, and only as far as the text needs.
#include "lookandfeel/Fonts.h"
#include "lookandfeel/Readout.h"
#include "lookandfeel/vk01LAF.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour dark (0xff000080), light (0xffffff00), text (0xffff00ff), mid (0xff00ffff), accent (0xffff8000);

bool near (juce::Colour c, juce::Colour target)
{
    return std::abs (c.getRed() - target.getRed()) < 40 && std::abs (c.getGreen() - target.getGreen()) < 40
        && std::abs (c.getBlue() - target.getBlue()) < 40;
}

// The box around every pixel of `colour` (empty when there is none).
juce::Rectangle<int> extentOf (const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), colour))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }
    return box;
}

struct TextFit : ::testing::Test
{
    vk01LAF laf;

    TextFit()
    {
        laf.setColour (vk01LAF::darkColourId, dark);
        laf.setColour (vk01LAF::lightColourId, light);
        laf.setColour (vk01LAF::textColourId, text);
        laf.setColour (vk01LAF::midColourId, mid);
        laf.setColour (vk01LAF::accentColourId, accent);
    }

    juce::Image knob (const juce::String& name, int w, double value)
    {
        juce::Slider slider;
        slider.setName (name);
        slider.setRange (-1.0e6, 1.0e6);
        slider.setValue (value, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, w, w, true);
        juce::Graphics g (image);
        laf.drawRotarySlider (g, 0, 0, w, w, 0.5f, 0.0f, 0.0f, slider);
        return image;
    }

    juce::Image toggle (const juce::String& caption, int w, int h, bool on)
    {
        juce::ToggleButton button;
        button.setName (caption);
        button.setSize (w, h);
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        laf.drawToggleButton (g, button, false, false);
        return image;
    }
};
} // namespace

TEST (Fonts, FittingShrinksOnlyAsFarAsTheTextNeeds)
{
    const auto usual = vk_fonts::font (16.0f);
    // Fits: the face as it is.
    EXPECT_EQ (vk_fonts::fitting ("rms", 16.0f, 66.0f), usual);

    // A little too wide: narrower only, filling the width.
    const juce::String caption ("peak detect");
    const float natural = usual.getStringWidthFloat (caption);
    const float width = 0.85f * natural;
    const auto narrower = vk_fonts::fitting (caption, 16.0f, width);
    EXPECT_EQ (narrower.getHeight(), 16.0f);
    EXPECT_LT (narrower.getHorizontalScale(), 0.8f);
    EXPECT_LE (narrower.getStringWidthFloat (caption), width);
    EXPECT_GE (narrower.getStringWidthFloat (caption), 0.99f * width);

    // Far too wide: 60 % width, then smaller, still filling the width.
    const auto smaller = vk_fonts::fitting (caption, 16.0f, 0.5f * natural);
    EXPECT_EQ (smaller.getHorizontalScale(), 0.6f);
    EXPECT_LT (smaller.getHeight(), 16.0f);
    EXPECT_LE (smaller.getStringWidthFloat (caption), 0.5f * natural);
    EXPECT_GE (smaller.getStringWidthFloat (caption), 0.99f * 0.5f * natural);
}

// Large knobs: the readout stays on the face (the light disc, two thirds of the width) at the
// extremes of every knob that shows one, at the editors' size and the smallest large size.
TEST_F (TextFit, LargeKnobReadoutsStayOnTheFace)
{
    const std::pair<const char*, std::vector<double>> rows[] = {
        { "ratioslider", { 0.025, 0.4, 4.0 } },           // "40.0:1", "2.5:1", "1:4.0"
        { "threshold slider", { -60.0, -9.99, 0.0 } },
        { "attack slider", { 1.0, 100.0 } },
        { "release slider", { 0.1, 2.0 } },
        { "knee slider", { 0.0, 1.0 } },
        { "responseslider", { 64.0, 4096.0 } },
        { "freqslider", { 20.0, 440.0, 999.9, 20000.0 } },
        { "timeslider", { 999.9, 60000.0 } },
        { "lfoshapeslider", { 0.0, 3.0 } },               // "ramp" .. "square"
        { "lfoshapeslider6", { 3.0, 4.0 } },              // "ramp+", "ramp-"
        { "voicesslider", { 8.0 } },
        { "rateslider", { 0.01, 99.99 } },
        { "anyslider", { -1000.0, 10000.0 } },
    };

    for (const int w : { 48, 72 })
        for (const auto& [name, values] : rows)
            for (const double v : values)
            {
                SCOPED_TRACE (testing::Message() << name << " = " << v << " (" << readout::knobText (name, v) << ") at " << w);
                const auto extent = extentOf (knob (name, w, v), text);
                ASSERT_FALSE (extent.isEmpty());
                EXPECT_GE (extent.getX(), w / 6);
                EXPECT_LE (extent.getRight(), w - w / 6);
                EXPECT_GE (extent.getY(), 0);
                EXPECT_LE (extent.getBottom(), w);
            }
}

// Pill toggles: every caption the editors show, on and off, between the bar's ends and whole (its
// first and last letters drawn: a caption cut short with an ellipsis looks the same whatever
// its end).
TEST_F (TextFit, ToggleCaptionsAreWholeInsideTheBar)
{
    for (const auto* caption : { "peak detect", "rms detect", "not linked", "linked", "LR > MS", "MS > LR", "directionbutton" })
        for (const bool on : { false, true })
        {
            SCOPED_TRACE (testing::Message() << caption << (on ? " on" : " off"));
            const int w = 84, h = 18;
            const auto image = toggle (caption, w, h, on);
            const auto extent = extentOf (image, on ? light : text);
            ASSERT_FALSE (extent.isEmpty());
            EXPECT_GE (extent.getX(), h / 6);
            EXPECT_LE (extent.getRight(), w - h / 6);
            EXPECT_GE (extent.getY(), 0);   // the face's ascenders and descenders may cross the bar's rim
            EXPECT_LE (extent.getBottom(), h);

            const juce::String c (caption);
            const auto lastChanged = toggle (c.dropLastCharacters (1) + (c.getLastCharacter() == 'x' ? "y" : "x"), w, h, on);
            const auto firstChanged = toggle ((c[0] == 'W' ? "M" : "W") + c.substring (1), w, h, on);
            bool lastDiffers = false, firstDiffers = false;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    lastDiffers = lastDiffers || (x > w / 2 && image.getPixelAt (x, y) != lastChanged.getPixelAt (x, y));
                    firstDiffers = firstDiffers || (x < w / 2 && image.getPixelAt (x, y) != firstChanged.getPixelAt (x, y));
                }
            EXPECT_TRUE (lastDiffers) << "the last letter is not drawn";
            EXPECT_TRUE (firstDiffers) << "the first letter is not drawn";
        }
}

// The integer readouts of the meter and mix knobs fit their boxes at every value they show.
TEST (Fonts, IntegerReadoutsFitTheirBoxes)
{
    for (const float w : { 30.0f, 36.0f, 47.0f })
        for (const auto* value : { "-20", "20", "60", "-100", "100" })
        {
            SCOPED_TRACE (testing::Message() << value << " at " << w);
            const float meterBox = std::floor (0.3334f * w), mixBox = std::floor (2.0f * w / 3.0f);
            EXPECT_LE (vk_fonts::fitting (value, 0.25f * w, meterBox).getStringWidthFloat (value), meterBox);
            EXPECT_LE (vk_fonts::fitting (value, 0.5f * w, mixBox).getStringWidthFloat (value), mixBox);
        }
}
