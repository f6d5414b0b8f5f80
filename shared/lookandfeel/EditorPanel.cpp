/*
 * Holds the drawing and control helpers the editors share, each a free function with no state of
 * its own. A colour value becomes three HSB colours through paletteFor, and updatePalette writes
 * them into the editor and its look-and-feel before repainting. The two pill painters then read
 * those colours back from the editor. The control makers hand ownership to the caller, and
 * showValue and showToggle load state into controls without notifying listeners.
 */
#include "EditorPanel.h"

#include "Fonts.h"
#include "processor/ParameterReading.h"

namespace editor_panel
{
namespace
{
// Wraps a hue built from thirds back into 0..1, by strict tests in this order.
float wrapHue (float h)
{
    // Each test subtracts at most once, yet every hue paletteFor builds ends at most 1: x = 1
    // gives 3.333 and 3.666, which come back as 0.333 and 0.666.
    if (h > 3.0f) h -= 3.0f;
    if (h > 2.0f) h -= 2.0f;
    if (h > 1.0f) h -= 1.0f;
    return h;
}
} // namespace

Palette paletteFor (float x)
{
    // NaN fails x == x and reads as 0, giving the grey, white and black palette.
    x = x == x ? parameter_reading::limited (x) : 0.0f;
    const float half = x * 0.5f;
    const float t = x * 3.0f;
    // The float Colour constructor takes hue, saturation, brightness and alpha. At x = 0.5 the mid
    // colour has hue 0.5, saturation 0.25 and brightness 0.5; light has hue 0.833, saturation 0.25
    // and brightness 1; dark has hue 0.166, full saturation and brightness 0.25.
    return { juce::Colour (x, half, 0.5f, 1.0f),
             juce::Colour (wrapHue (t + 0.333f), half, 1.0f, 1.0f),
             juce::Colour (wrapHue (t + 0.666f), 1.0f, half, 1.0f) };
}

void setPaletteColour (juce::Component& editor, vk01LAF& lookAndFeel, int colourId, juce::Colour colour)
{
    editor.setColour (colourId, colour);
    lookAndFeel.setColour (colourId, colour);
}

void updatePalette (juce::Component& editor, vk01LAF& lookAndFeel, float x)
{
    if (x != x)
        return;
    const auto palette = paletteFor (x);
    setPaletteColour (editor, lookAndFeel, vk01LAF::midColourId, palette.mid);
    setPaletteColour (editor, lookAndFeel, vk01LAF::lightColourId, palette.light);
    setPaletteColour (editor, lookAndFeel, vk01LAF::darkColourId, palette.dark);
    editor.repaint();
}

// Fills are layered in this order, each over the last; the rectangles start at x = 24, the centre
// of the 36-pixel left cap at 6. The accent pill spans x 12 to 144, with caps at 12 and 120 and a
// bar from 24 to 132.
void drawTitleBar (juce::Graphics& g, const juce::Component& editor, int rightX, int barWidth, const juce::String& title)
{
    const auto colour = [&editor] (int id) { return editor.findColour (id); };

    g.setColour (colour (vk01LAF::darkColourId));
    g.fillEllipse (6.0f, 6.0f, 36.0f, 36.0f);
    g.fillEllipse ((float) rightX, 6.0f, 36.0f, 36.0f);
    g.fillRect (24, 6, barWidth, 36);

    g.setColour (colour (vk01LAF::lightColourId));
    g.fillEllipse (9.0f, 9.0f, 30.0f, 30.0f);
    g.fillEllipse ((float) (rightX + 3), 9.0f, 30.0f, 30.0f);
    g.fillRect (24, 9, barWidth, 30);

    g.setColour (colour (vk01LAF::darkColourId));
    g.fillEllipse ((float) (rightX + 6), 12.0f, 24.0f, 24.0f);
    g.fillRect (24, 12, barWidth, 24);

    g.setColour (colour (vk01LAF::accentColourId));
    g.fillEllipse (12.0f, 12.0f, 24.0f, 24.0f);
    g.fillEllipse (120.0f, 12.0f, 24.0f, 24.0f);
    g.fillRect (24, 12, 108, 24);

    g.setFont (vk_fonts::font (30.0f));
    g.setColour (colour (vk01LAF::lightColourId));
    g.drawText (title, 22, 9, 386, 30, juce::Justification::centredLeft, true);
    g.setColour (colour (vk01LAF::textColourId));
    g.drawText (juce::translate ("velderkin"), 24, 10, 186, 30, juce::Justification::centredLeft, true);
}

std::unique_ptr<juce::Slider> addSlider (juce::Component& parent, juce::Slider::Listener& listener, const char* name,
                                         juce::Slider::SliderStyle style, double minimum, double maximum, double step)
{
    auto slider = std::make_unique<juce::Slider> (name);
    parent.addAndMakeVisible (*slider);
    slider->setRange (minimum, maximum, step);
    slider->setSliderStyle (style);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider->addListener (&listener);
    return slider;
}

std::unique_ptr<juce::ToggleButton> addToggle (juce::Component& parent, juce::Button::Listener& listener,
                                               const char* name, const juce::String& buttonText)
{
    auto button = std::make_unique<juce::ToggleButton>();
    button->setName (name);
    parent.addAndMakeVisible (*button);
    button->setButtonText (buttonText);
    button->addListener (&listener);
    return button;
}

void passMeterLevels (vk01LAF& lookAndFeel, const MeterLevels& levels)
{
    // Each level is loaded atomically on its own; nothing ties the four together, so they may come
    // from different audio blocks.
    lookAndFeel.setVuLevels (levels.inLevel1.load (std::memory_order_relaxed),
                             levels.inLevel2.load (std::memory_order_relaxed),
                             levels.outLevel1.load (std::memory_order_relaxed),
                             levels.outLevel2.load (std::memory_order_relaxed));
}

void showValue (juce::Slider& slider, float value)
{
    // dontSendNotification keeps the slider's listener from writing the shown value back as an
    // edit.
    if (value == value)
        slider.setValue (value, juce::dontSendNotification);
}

void showToggle (juce::ToggleButton& button, bool on, const char* onName, const char* offName)
{
    button.setName (on ? onName : offName);
    button.setToggleState (on, juce::dontSendNotification);
    button.repaint();
}

void drawCreditPill (juce::Graphics& g, const juce::Component& editor, int y)
{
    // The mid pill spans x 180 to 468, with caps at 180 and 450 and a bar from 189 to 459; the
    // dark layer sits 3 pixels inside it.
    g.setColour (editor.findColour (vk01LAF::midColourId));
    g.fillEllipse (180.0f, (float) y, 18.0f, 18.0f);
    g.fillEllipse (450.0f, (float) y, 18.0f, 18.0f);
    g.fillRect (189, y, 270, 18);

    g.setColour (editor.findColour (vk01LAF::darkColourId));
    g.fillEllipse (183.0f, (float) (y + 3), 12.0f, 12.0f);
    g.fillEllipse (453.0f, (float) (y + 3), 12.0f, 12.0f);
    g.fillRect (189, y + 3, 270, 12);
}
}
