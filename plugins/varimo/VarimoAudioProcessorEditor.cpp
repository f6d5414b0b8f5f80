#include "VarimoAudioProcessorEditor.h"

namespace
{
using Style = juce::Slider::SliderStyle;
constexpr auto knob = juce::Slider::RotaryHorizontalVerticalDrag;

const PanelEditor::Look panelLook { 474, 120, juce::Colour (150, 79, 76), "velderkin   ++varimo", 234, 230, 96 };
} // namespace

VarimoAudioProcessorEditor::VarimoAudioProcessorEditor (VarimoAudioProcessor& p)
    : PanelEditor (p, panelLook),
      midGainSlider (addSlider ("mid gain", Style::LinearHorizontal, { 6, 48, 462, 18 }, varimo::midGain)),
      sideGainSlider (addSlider ("side gain", Style::LinearHorizontal, { 6, 72, 462, 18 }, varimo::sideGain)),
      colourSlider (addSlider ("color slider", knob, { 6, 96, 18, 18 }, varimo::color)),
      inLevelSlider (addSlider ("inlevelslider", knob, { 390, 6, 36, 36 }, varimo::inGain)),
      outLevelSlider (addSlider ("outlevelslider", knob, { 432, 6, 36, 36 }, varimo::outGain)),
      // The look-and-feel draws a toggle's component name, which the refresh rewrites to show
      // the direction; the button text is never shown.
      directionButton (addToggle ("directionbutton", juce::translate ("direction"), { 30, 96, 84, 18 }, varimo::direction))
{
    openPanel (0.0f);
}

void VarimoAudioProcessorEditor::refresh()
{
    showMeterLevels();
    showValue (midGainSlider, plugin.getParameterScaled (varimo::midGain));
    showValue (sideGainSlider, plugin.getParameterScaled (varimo::sideGain));
    showColour (colourSlider, plugin.getParameterScaled (varimo::color));   // repaints the panel every tick
    refreshLevelKnob (inLevelSlider);
    refreshLevelKnob (outLevelSlider);
    refreshToggle (directionButton);
}

bool VarimoAudioProcessorEditor::reportsToHost (int parameter) const
{
    return parameter != varimo::color;
}

void VarimoAudioProcessorEditor::writeFromControl (int parameter, float displayValue)
{
    // The colour is the editor's own business: stored for the session, recoloured at once, and
    // not reported to the host.
    if (parameter == varimo::color)
    {
        plugin.setParameter (varimo::color, displayValue);
        applyPalette (displayValue);
    }
    else
    {
        PanelEditor::writeFromControl (parameter, displayValue);
    }
}
