// The look-and-feel's drawing, checked on pixels at points its geometry fixes, and its texts
// fitted inside their controls. The palette is set to five distinct colours so that every probe
// tells which part of a control it hit.
#include "lookandfeel/Fonts.h"
#include "lookandfeel/Readout.h"
#include "lookandfeel/vk01LAF.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::Colour dark (0xff000080), light (0xffffff00), text (0xffff00ff), mid (0xff00ffff), accent (0xffff8000);
const juce::Colour clear (0x00000000);

juce::Colour valueColour (float p) { return juce::Colour (0.6f * p + 0.05f, 0.3f, 0.8f, 1.0f); }

struct Drawing : ::testing::Test
{
    vk01LAF laf;

    Drawing()
    {
        laf.setColour (vk01LAF::darkColourId, dark);
        laf.setColour (vk01LAF::lightColourId, light);
        laf.setColour (vk01LAF::textColourId, text);
        laf.setColour (vk01LAF::midColourId, mid);
        laf.setColour (vk01LAF::accentColourId, accent);
    }

    juce::Image knob (const juce::String& name, int w, float p, double value = 0.0)
    {
        juce::Slider slider;
        slider.setName (name);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (-1.0e6, 1.0e6);
        slider.setValue (value, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, w, w, true);
        juce::Graphics g (image);
        laf.drawRotarySlider (g, 0, 0, w, w, p, 1.0f, 2.0f, slider);
        return image;
    }

    juce::Image toggle (const juce::String& name, int w, int h, bool on, bool hover = false, bool down = false)
    {
        juce::ToggleButton button ("button text is never drawn");
        button.setName (name);
        button.setSize (w, h);
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        laf.drawToggleButton (g, button, hover, down);
        return image;
    }

    juce::Image linear (const juce::String& name, double value, float sliderPos)
    {
        juce::Slider slider;
        slider.setName (name);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (-100.0, 100.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setSize (200, 18);
        juce::Image image (juce::Image::ARGB, 200, 18, true);
        juce::Graphics g (image);
        // The track area the base class gives an 18-pixel slider: indented 9 at each end.
        laf.drawLinearSliderThumb (g, 9, 0, 182, 18, sliderPos, 9.0f, 191.0f, juce::Slider::LinearHorizontal, slider);
        return image;
    }
};

// The pixel at angle a (radians clockwise from 12 o'clock) and radius r from the centre of a
// w-sized square.
juce::Colour at (const juce::Image& image, float a, float r)
{
    const float c = (float) image.getWidth() / 2.0f;
    return image.getPixelAt ((int) std::floor (c + r * std::sin (a)), (int) std::floor (c - r * std::cos (a)));
}

::testing::AssertionResult is (juce::Colour actual, juce::Colour expected)
{
    if (actual.getARGB() == expected.getARGB())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true) << ", expected " << expected.toDisplayString (true);
}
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

} // namespace

TEST_F (Drawing, KnobFormFollowsWidthAndName)
{
    // Small below 30, meter from 30 to 47, large from 48, mix by name from 30 up. The centre
    // tells them apart: value colour (small), dark hub (meter), mid disc (large).
    struct Case { const char* name; int width; juce::Colour centre; };
    for (const auto& c : { Case { "pitchslider", 29, valueColour (0.5f) }, Case { "pitchslider", 30, dark },
                           Case { "pitchslider", 47, dark }, Case { "pitchslider", 48, mid },
                           Case { "mixslider", 20, valueColour (0.5f) } })
    {
        const auto image = knob (c.name, c.width, 0.5f);
        EXPECT_TRUE (is (image.getPixelAt (c.width / 2, c.width / 2), c.centre)) << c.name << " at " << c.width;
    }

    // The mix knob: the value colour below the level, the light colour above it.
    const auto mixHalf = knob ("MIXSLIDER", 72, 0.5f, 1.0);
    EXPECT_TRUE (is (mixHalf.getPixelAt (36 - 14, 36 + 8), valueColour (0.5f)));
    EXPECT_TRUE (is (mixHalf.getPixelAt (36 - 14, 36 - 8), light));
    const auto mixEmpty = knob ("mixslider", 72, 0.0f, 1.0);
    EXPECT_TRUE (is (mixEmpty.getPixelAt (36 - 14, 36 + 8), light));
    EXPECT_TRUE (is (mixEmpty.getPixelAt (2, 36), dark));
}

TEST_F (Drawing, LargeKnobGapAndPointerFollowThePosition)
{
    const float pi = juce::MathConstants<float>::pi;
    const int w = 96;
    const float dotRadius = 5.0f * (float) w / 12.0f;

    for (float p : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (p);
        const auto image = knob ("pitchslider", w, p);   // empty readout: nothing drawn over
        const float theta = (1.5f * p - 0.75f) * pi;

        EXPECT_TRUE (is (at (image, theta, dotRadius), valueColour (p)));          // pointer highlight
        EXPECT_TRUE (is (at (image, theta + 0.1f * pi, dotRadius), clear));        // the gap, beside it
        EXPECT_TRUE (is (at (image, theta - 0.1f * pi, dotRadius), clear));
        EXPECT_TRUE (is (at (image, theta + 0.2f * pi, dotRadius), dark));         // the cap dots
        EXPECT_TRUE (is (at (image, theta + pi, dotRadius), dark));                // the ring opposite
        EXPECT_TRUE (is (at (image, theta + pi, 28.0f), light));                   // the face
        EXPECT_TRUE (is (at (image, theta, 12.0f), mid));                          // the centre
    }
}

TEST_F (Drawing, LargeKnobReadoutIsDrawnFromTheEmbeddedFace)
{
    int textPixels = 0;
    const auto image = knob ("threshold slider", 96, 0.5f, -20.0);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            textPixels += image.getPixelAt (x, y) == text ? 1 : 0;
    EXPECT_GT (textPixels, 40);
}

TEST_F (Drawing, MeterHalvesFillFromTheBottom)
{
    const float pi = juce::MathConstants<float>::pi;
    const float lowerLeft = -0.75f * pi, upperLeft = -0.25f * pi, lowerRight = 0.75f * pi, upperRight = 0.25f * pi;
    const float r = 12.0f;   // between the hub (6.7) and the meter's edge (16.7) of a 40-pixel knob
    const auto green = juce::Colours::green, red = juce::Colours::red;

    struct Case { const char* name; float in1, in2, out1, out2; juce::Colour ll, ul, lr, ur; };
    const Case cases[] = {
        { "inlevelslider",  0.0f, 0.0f, 1.0f, 1.0f, dark,  dark, dark,  dark },
        { "inlevelslider",  0.5f, 0.5f, 0.0f, 0.0f, green, dark, green, dark },
        { "inlevelslider",  1.0f, 1.01f, 0.0f, 0.0f, green, green, red, red },
        { "InLevelSlider",  -0.5f, 2.0f, 0.0f, 0.0f, dark, dark, red, red },
        { "outlevelslider", 1.0f, 1.0f, 0.5f, 0.0f, green, dark, dark, dark },
        { "gainslider",     1.0f, 1.0f, 1.0f, 1.0f, dark, dark, dark, dark },   // no levels of its own
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << " " << c.in1 << " " << c.in2 << " " << c.out1 << " " << c.out2);
        laf.setVuLevels (c.in1, c.in2, c.out1, c.out2);
        const auto image = knob (c.name, 40, 0.5f);
        EXPECT_TRUE (is (at (image, lowerLeft, r), c.ll));
        EXPECT_TRUE (is (at (image, upperLeft, r), c.ul));
        EXPECT_TRUE (is (at (image, lowerRight, r), c.lr));
        EXPECT_TRUE (is (at (image, upperRight, r), c.ur));
        EXPECT_TRUE (is (image.getPixelAt (20, 20), dark));   // the hub
    }
}

TEST_F (Drawing, LevelsAreStoredAsGiven)
{
    laf.setVuLevels (2.0f, 0.5f, 0.0f, -1.0f);
    EXPECT_EQ (laf.getVuLevels(), (std::array<float, 4> { 2.0f, 0.5f, 0.0f, -1.0f }));
}

TEST_F (Drawing, NarrowTogglesSwapColoursAtHeight24)
{
    for (int h : { 23, 24, 25 })
    {
        SCOPED_TRACE (h);
        const auto fill = h == 24 ? accent : dark;
        const auto on = toggle ("linked", 12, h, true);
        EXPECT_TRUE (is (on.getPixelAt (2, h / 2), fill));     // left bar
        EXPECT_TRUE (is (on.getPixelAt (6, h / 2), clear));    // open middle third
        EXPECT_TRUE (is (on.getPixelAt (9, h / 2), fill));     // right bar
        const auto off = toggle ("linked", 12, h, false);
        EXPECT_TRUE (is (off.getPixelAt (6, h / 2), fill));
    }
}

TEST_F (Drawing, TransportTogglesFromWidth18)
{
    struct Case { const char* name; int width; bool on; juce::Colour disc; };
    for (const auto& c : { Case { "play", 18, false, juce::Colours::darkgreen }, Case { "PLAY", 18, true, juce::Colours::darkgreen },
                           Case { "Record", 18, false, juce::Colours::darkred }, Case { "RECORD", 30, true, juce::Colours::darkred },
                           Case { "play", 17, false, dark }, Case { "record", 17, false, dark } })
        EXPECT_TRUE (is (toggle (c.name, c.width, 18, c.on).getPixelAt (9, 2), c.disc)) << c.name << " at " << c.width;
}

TEST_F (Drawing, PillTogglesShowTheirStateNotHoverOrPress)
{
    const auto off = toggle ("rms detect", 80, 24, false);
    const auto on = toggle ("rms detect", 80, 24, true);
    EXPECT_TRUE (is (off.getPixelAt (1, 12), dark));
    EXPECT_TRUE (is (off.getPixelAt (6, 12), light));
    EXPECT_TRUE (is (on.getPixelAt (6, 12), mid));
    EXPECT_TRUE (is (on.getPixelAt (78, 12), dark));

    for (auto [hover, down] : { std::pair { true, false }, std::pair { false, true }, std::pair { true, true } })
    {
        const auto touched = toggle ("rms detect", 80, 24, true, hover, down);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ (touched.getPixelAt (x, y).getARGB(), on.getPixelAt (x, y).getARGB()) << x << "," << y;
    }
}

TEST_F (Drawing, LinearThumbSitsAtTheSliderPositionOverItsTrack)
{
    // Positions clear of the two texts (the name at the left, the value at the right).
    for (float q : { 0.25f, 0.5f, 0.75f })
    {
        SCOPED_TRACE (q);
        const float t = q * 182.0f;
        const auto image = linear ("a", 0.0, 9.0f + t);
        const int centre = (int) t + 9;
        EXPECT_TRUE (is (image.getPixelAt (centre, 9), valueColour (t / 182.0f)));   // highlight
        EXPECT_TRUE (is (image.getPixelAt ((int) t + 1, 1), light));                // square corner
        EXPECT_TRUE (is (image.getPixelAt ((int) t + 9, 1), dark));                 // disc top
    }

    // The track: the lowest sixth of the height, across the slider.
    const auto image = linear ("a", 0.0, 191.0f);
    EXPECT_TRUE (is (image.getPixelAt (60, 16), dark));
    EXPECT_TRUE (is (image.getPixelAt (60, 14), clear));
}

TEST (Fonts, TextRendersWithNoSystemFontInstalled)
{
    // The test run hides every system font from JUCE (see the test main).
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().isEmpty());

    const auto font = vk_fonts::font (24.0f);
    EXPECT_EQ (font.getTypefaceName(), "League Spartan");
    EXPECT_EQ (font.getHeight(), 24.0f);

    juce::Image image (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText ("++varimo", 0, 0, 120, 30, juce::Justification::centred, false);
    }
    int inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    EXPECT_GT (inked, 150);
}

//==============================================================================
// Every readout and caption is drawn whole inside its control, at every value the control can
// show: narrower first, smaller only beyond that, and only as far as the text needs.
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
TEST_F (Drawing, LargeKnobReadoutsStayOnTheFace)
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
                const auto extent = extentOf (knob (name, w, 0.5f, v), text);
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
TEST_F (Drawing, ToggleCaptionsAreWholeInsideTheBar)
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
