#include "PanelEditor.h"

#include "processor/EditorDisplay.h"
#include "processor/ParameterText.h"

#include "Fonts.h"
#include "processor/ParameterReading.h"

#include <utility>

namespace
{
// Wraps a hue built from thirds back into 0..1, by strict tests in this order.
float wrapHue (float h)
{
    if (h > 3.0f) h -= 3.0f;
    if (h > 2.0f) h -= 2.0f;
    if (h > 1.0f) h -= 1.0f;
    return h;
}
} // namespace

Palette Palette::forColourValue (float x)
{
    x = x == x ? parameter_reading::limited (x) : 0.0f;
    const float half = x * 0.5f;
    const float t = x * 3.0f;
    return { juce::Colour (x, half, 0.5f, 1.0f),
             juce::Colour (wrapHue (t + 0.333f), half, 1.0f, 1.0f),
             juce::Colour (wrapHue (t + 0.666f), 1.0f, half, 1.0f) };
}

//==============================================================================
PanelEditor::PanelEditor (PluginProcessor& p, const Look& l) : AudioProcessorEditor (p), plugin (p), look (l)
{
    // The display connection is the editor's to make, and its errors ours to take.
    editor_display::take();
}

void PanelEditor::timerCallback()
{
    // Once the display has gone, nothing is drawn any more.
    if (editor_display::lost())
    {
        stopTimer();
        return;
    }
    if (wheelGestureOpen && juce::Time::getMillisecondCounter() - wheelTurnedAt >= wheelRestMilliseconds)
        endGesture();
    refresh();
    showTooltips();
}

void PanelEditor::showTooltips()
{
    for (const auto& control : controls)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (control.component.get()); client != nullptr && control.parameter >= 0)
        {
            const auto text = parameter_text::nameAndValue (plugin.descriptorOf (control.parameter), plugin.getParameterScaled (control.parameter));
            if (client->getTooltip() != text)
                client->setTooltip (text);
        }
}

juce::String PanelEditor::HoverTooltips::getTipFor (juce::Component& c)
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();
    return {};
}

PanelEditor::~PanelEditor()
{
    endGesture();
    stopTimer();
    tooltips.reset();
    for (auto& control : controls)
        control.component.reset();
    setLookAndFeel (nullptr);
}

void PanelEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (vk01LAF::lightColourId));
    drawTitleBar (g);
    paintContent (g);
    drawCreditPill (g);
}

void PanelEditor::resized()
{
    for (auto& control : controls)
        control.component->setBounds (control.bounds);
}

int PanelEditor::parameterOf (const juce::Component* component) const
{
    for (const auto& control : controls)
        if (control.component.get() == component)
            return control.parameter;
    return -1;
}

void PanelEditor::sliderValueChanged (juce::Slider* slider)
{
    if (const int index = parameterOf (slider); index >= 0)
    {
        writeFromControl (index, (float) slider->getValue());
        controlEdited (index);
    }
}

// A turn of the wheel on the control whose wheel gesture is still open carries on that gesture;
// anything else ends it and begins its own.
void PanelEditor::sliderDragStarted (juce::Slider* slider)
{
    const auto* knob = dynamic_cast<const Knob*> (slider);
    const bool byWheel = knob != nullptr && knob->turnedByWheel();
    if (byWheel && wheelGestureOpen && openGesture != nullptr && openGesture == hostParameterOf (slider))
        return;
    beginGesture (slider);
}

void PanelEditor::sliderDragEnded (juce::Slider* slider)
{
    const auto* knob = dynamic_cast<const Knob*> (slider);
    if (knob != nullptr && knob->turnedByWheel() && openGesture != nullptr)
    {
        wheelGestureOpen = true;
        wheelTurnedAt = juce::Time::getMillisecondCounter();
        return;
    }
    endGesture();
}

void PanelEditor::buttonClicked (juce::Button* button)
{
    if (const int index = parameterOf (button); index >= 0)
    {
        beginGesture (button);
        plugin.setParameterScaled (index, button->getToggleState() ? 1.0f : 0.0f);
        endGesture();
        controlEdited (index);
    }
}

juce::AudioProcessorParameter* PanelEditor::hostParameterOf (const juce::Component* component) const
{
    const int index = parameterOf (component);
    return index >= 0 && reportsToHost (index) ? plugin.getParameters()[index] : nullptr;
}

void PanelEditor::beginGesture (const juce::Component* component)
{
    endGesture();
    openGesture = hostParameterOf (component);
    if (openGesture != nullptr)
        openGesture->beginChangeGesture();
}

void PanelEditor::endGesture()
{
    wheelGestureOpen = false;
    if (openGesture != nullptr)
        std::exchange (openGesture, nullptr)->endChangeGesture();
}

void PanelEditor::writeFromControl (int parameter, float displayValue)
{
    plugin.setParameterScaled (parameter, displayValue);
}

juce::Slider& PanelEditor::addSlider (const char* name, juce::Slider::SliderStyle style, juce::Rectangle<int> bounds, int parameter)
{
    const auto& d = plugin.descriptorOf (parameter);
    auto slider = std::make_unique<Knob> (name);
    addAndMakeVisible (*slider);
    slider->setRange (d.displayMin, d.displayMax, d.step);
    slider->setSliderStyle (style);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider->addListener (this);
    auto& s = *slider;
    controls.push_back ({ std::move (slider), bounds, parameter });
    return s;
}

juce::ToggleButton& PanelEditor::addToggle (const char* name, const juce::String& buttonText, juce::Rectangle<int> bounds,
                                            int parameter)
{
    auto button = std::make_unique<juce::ToggleButton>();
    button->setName (name);
    addAndMakeVisible (*button);
    button->setButtonText (buttonText);
    button->addListener (this);
    auto& b = *button;
    controls.push_back ({ std::move (button), bounds, parameter });
    return b;
}

void PanelEditor::openPanel (float colourValue)
{
    setSize (look.width, look.height);
    setLookAndFeel (&lookAndFeel);

    setPaletteColour (vk01LAF::accentColourId, look.accent);
    applyPalette (colourValue);
    setPaletteColour (vk01LAF::textColourId, juce::Colours::black);

    tooltips = std::make_unique<HoverTooltips> (this, 600);
    showTooltips();
    startTimer (200);
}

void PanelEditor::setPaletteColour (int colourId, juce::Colour colour)
{
    // The panel's own paint reads its colours from the editor, the controls' drawing from the
    // look-and-feel: both get every palette colour.
    setColour (colourId, colour);
    lookAndFeel.setColour (colourId, colour);
}

void PanelEditor::applyPalette (float x)
{
    if (x != x)
        return;
    const auto palette = Palette::forColourValue (x);
    setPaletteColour (vk01LAF::midColourId, palette.mid);
    setPaletteColour (vk01LAF::lightColourId, palette.light);
    setPaletteColour (vk01LAF::darkColourId, palette.dark);
    repaint();
}

void PanelEditor::showMeterLevels()
{
    lookAndFeel.setVuLevels (plugin.inLevel1.load (std::memory_order_relaxed),
                             plugin.inLevel2.load (std::memory_order_relaxed),
                             plugin.outLevel1.load (std::memory_order_relaxed),
                             plugin.outLevel2.load (std::memory_order_relaxed));
}

void PanelEditor::showValue (juce::Slider& slider, float value)
{
    if (value == value)
        slider.setValue (value, juce::dontSendNotification);
}

void PanelEditor::showColour (juce::Slider& colourKnob, float value)
{
    showValue (colourKnob, value);
    applyPalette (value);
}

void PanelEditor::refreshLevelKnob (juce::Slider& knob)
{
    showValue (knob, plugin.getParameterScaled (parameterOf (&knob)));
    knob.repaint();
}

void PanelEditor::refreshToggle (juce::ToggleButton& button)
{
    const int parameter = parameterOf (&button);
    const auto& words = plugin.descriptorOf (parameter).shownWords;
    const bool on = parameter_reading::switchedOn (plugin.getParameter (parameter));
    button.setName (on ? words.on : words.off);
    button.setToggleState (on, juce::dontSendNotification);
    button.repaint();
}

//==============================================================================
// A dark pill with a light three-pixel ring inside it, a dark band, the accent on its left, the
// title in light and the maker's word again in the text colour (two pixels right and one down, so
// it shows dark with a light edge).
void PanelEditor::drawTitleBar (juce::Graphics& g) const
{
    const int rightX = look.titleRightX, barWidth = look.titleBarWidth;
    g.setColour (findColour (vk01LAF::darkColourId));
    g.fillEllipse (6.0f, 6.0f, 36.0f, 36.0f);
    g.fillEllipse ((float) rightX, 6.0f, 36.0f, 36.0f);
    g.fillRect (24, 6, barWidth, 36);

    g.setColour (findColour (vk01LAF::lightColourId));
    g.fillEllipse (9.0f, 9.0f, 30.0f, 30.0f);
    g.fillEllipse ((float) (rightX + 3), 9.0f, 30.0f, 30.0f);
    g.fillRect (24, 9, barWidth, 30);

    g.setColour (findColour (vk01LAF::darkColourId));
    g.fillEllipse ((float) (rightX + 6), 12.0f, 24.0f, 24.0f);
    g.fillRect (24, 12, barWidth, 24);

    g.setColour (findColour (vk01LAF::accentColourId));
    g.fillEllipse (12.0f, 12.0f, 24.0f, 24.0f);
    g.fillEllipse (120.0f, 12.0f, 24.0f, 24.0f);
    g.fillRect (24, 12, 108, 24);

    g.setFont (vk_fonts::font (30.0f));
    g.setColour (findColour (vk01LAF::lightColourId));
    g.drawText (juce::translate (look.title), 22, 9, 386, 30, juce::Justification::centredLeft, true);
    g.setColour (findColour (vk01LAF::textColourId));
    g.drawText (juce::translate ("velderkin"), 24, 10, 186, 30, juce::Justification::centredLeft, true);
}

// Mid outside, dark inside, 18 pixels high.
void PanelEditor::drawCreditPill (juce::Graphics& g) const
{
    const int y = look.creditY;
    g.setColour (findColour (vk01LAF::midColourId));
    g.fillEllipse (180.0f, (float) y, 18.0f, 18.0f);
    g.fillEllipse (450.0f, (float) y, 18.0f, 18.0f);
    g.fillRect (189, y, 270, 18);

    g.setColour (findColour (vk01LAF::darkColourId));
    g.fillEllipse (183.0f, (float) (y + 3), 12.0f, 12.0f);
    g.fillEllipse (453.0f, (float) (y + 3), 12.0f, 12.0f);
    g.fillRect (189, y + 3, 270, 12);
}
