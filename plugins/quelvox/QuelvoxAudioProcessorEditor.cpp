#include "QuelvoxAudioProcessorEditor.h"

#include "lookandfeel/Fonts.h"

#include <limits>

using namespace quelvox;

namespace
{
const PanelEditor::Look panelLook { 474, 186, juce::Colour (200, 107, 168), "velderkin   ++quelvox", 260, 254, 162 };

// Knob labels under the row of large knobs, by x position.
const std::pair<int, const char*> knobLabels[] = {
    { 6, "ratio" }, { 84, "threshold" }, { 162, "attack" }, { 240, "release" }, { 318, "softknee" }, { 396, "response" },
};
} // namespace

QuelvoxAudioProcessorEditor::QuelvoxAudioProcessorEditor (QuelvoxAudioProcessor& p)
    : PanelEditor (p, panelLook),
      ratioSlider (addKnob ("ratioslider", { 6, 48, 72, 72 }, ratio, 0.4)),
      thresholdSlider (addKnob ("threshold slider", { 84, 48, 72, 72 }, threshold)),
      attackSlider (addKnob ("attack slider", { 162, 48, 72, 72 }, attack)),
      releaseSlider (addKnob ("release slider", { 240, 48, 72, 72 }, release)),
      kneeSlider (addKnob ("knee slider", { 318, 48, 72, 72 }, softKnee)),
      responseSlider (addKnob ("responseslider", { 396, 48, 72, 72 }, detect, 0.3)),
      colourSlider (addKnob ("color slider", { 6, 162, 18, 18 }, color)),
      outLevelSlider (addKnob ("outlevelslider", { 432, 6, 36, 36 }, makeupGain)),
      inLevelSlider (addKnob ("inlevelslider", { 390, 6, 36, 36 }, inGain)),
      // The look-and-feel draws the component names, which the refresh rewrites to show the states.
      rmsButton (addToggle ("rmstogglebutton", juce::translate ("rms level"), { 6, 138, 84, 18 }, rmsOrPeak)),
      linkedButton (addToggle ("linkedtogglebutton", juce::translate ("linked"), { 108, 138, 84, 18 }, stereoLinked))
{
    lastValues.fill (std::numeric_limits<float>::quiet_NaN());
    openPanel (plugin.getParameter (color));
}

// Every knob is rotary; two have a skew, set after the rest.
juce::Slider& QuelvoxAudioProcessorEditor::addKnob (const char* name, juce::Rectangle<int> bounds, int parameter, double skew)
{
    auto& knob = addSlider (name, juce::Slider::RotaryHorizontalVerticalDrag, bounds, parameter);
    if (skew != 1.0)
        knob.setSkewFactor (skew);
    return knob;
}

void QuelvoxAudioProcessorEditor::paintContent (juce::Graphics& g)
{
    g.setColour (findColour (vk01LAF::textColourId));
    g.setFont (vk_fonts::font (18.0f));
    for (const auto& [x, label] : knobLabels)
        g.drawText (juce::translate (label), x, 120, 72, 15, juce::Justification::centred, true);
}

void QuelvoxAudioProcessorEditor::controlEdited (int parameter)
{
    lastValues[(size_t) parameter] = std::numeric_limits<float>::quiet_NaN();
}

bool QuelvoxAudioProcessorEditor::changedSinceShown (int index, float& value)
{
    value = plugin.getParameterScaled (index);
    if (value == lastValues[(size_t) index])
        return false;
    lastValues[(size_t) index] = value;
    return true;
}

void QuelvoxAudioProcessorEditor::refresh()
{
    showMeterLevels();

    for (auto* knob : { &ratioSlider, &thresholdSlider, &attackSlider, &releaseSlider, &kneeSlider, &responseSlider })
        if (float v; changedSinceShown (parameterOf (knob), v))
            showValue (*knob, v);

    // The panel is repainted only when the colour changed.
    if (float colour; changedSinceShown (color, colour))
        showColour (colourSlider, colour);

    refreshLevelKnob (inLevelSlider);
    refreshLevelKnob (outLevelSlider);
    refreshToggle (rmsButton);
    refreshToggle (linkedButton);
}
