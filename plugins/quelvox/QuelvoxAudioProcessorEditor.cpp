#include "QuelvoxAudioProcessorEditor.h"

#include "lookandfeel/EditorPanel.h"
#include "lookandfeel/Fonts.h"

#include <limits>

namespace
{
// The editor's knobs are all rotary; two have a skew.
std::unique_ptr<juce::Slider> makeKnob (juce::Component& parent, juce::Slider::Listener& listener, const char* name,
                                        double min, double max, double step, double skew = 1.0)
{
    auto slider = editor_panel::addSlider (parent, listener, name, juce::Slider::RotaryHorizontalVerticalDrag, min, max, step);
    if (skew != 1.0)
        slider->setSkewFactor (skew);
    return slider;
}

// Knob labels under the row of large knobs, by x position.
const std::pair<int, const char*> knobLabels[] = {
    { 6, "ratio" }, { 84, "threshold" }, { 162, "attack" }, { 240, "release" }, { 318, "softknee" }, { 396, "response" },
};
} // namespace

QuelvoxAudioProcessorEditor::QuelvoxAudioProcessorEditor (QuelvoxAudioProcessor& p)
    : AudioProcessorEditor (p), plugin (p)
{
    lastValues.fill (std::numeric_limits<float>::quiet_NaN());

    ratioSlider = makeKnob (*this, *this, "ratioslider", 0.025, 4.0, 0.0, 0.4);
    thresholdSlider = makeKnob (*this, *this, "threshold slider", -60.0, 0.0, 0.0);
    attackSlider = makeKnob (*this, *this, "attack slider", 1.0, 100.0, 1.0);
    releaseSlider = makeKnob (*this, *this, "release slider", 0.1, 2.0, 0.0);
    kneeSlider = makeKnob (*this, *this, "knee slider", 0.0, 1.0, 0.0);
    responseSlider = makeKnob (*this, *this, "responseslider", 64.0, 4096.0, 1.0, 0.3);
    colourSlider = makeKnob (*this, *this, "color slider", 0.0, 1.0, 0.0);
    outLevelSlider = makeKnob (*this, *this, "outlevelslider", 0.0, 60.0, 1.0);
    inLevelSlider = makeKnob (*this, *this, "inlevelslider", -20.0, 20.0, 1.0);

    // The look-and-feel draws the component names, which the timer rewrites to show the states.
    rmsButton = editor_panel::addToggle (*this, *this, "rmstogglebutton", juce::translate ("rms level"));
    linkedButton = editor_panel::addToggle (*this, *this, "linkedtogglebutton", juce::translate ("linked"));

    setSize (474, 186);
    setLookAndFeel (&lookAndFeel);

    editor_panel::setPaletteColour (*this, lookAndFeel, vk01LAF::accentColourId, juce::Colour (200, 107, 168));
    editor_panel::updatePalette (*this, lookAndFeel, plugin.getParameter (quelvox::color));
    editor_panel::setPaletteColour (*this, lookAndFeel, vk01LAF::textColourId, juce::Colours::black);

    startTimer (200);
}

QuelvoxAudioProcessorEditor::~QuelvoxAudioProcessorEditor()
{
    stopTimer();
    // Controls go first, in the order they were made, while the look-and-feel they use still
    // exists; then nothing may point at it when it goes.
    for (auto* control : { &ratioSlider, &thresholdSlider, &attackSlider, &releaseSlider, &kneeSlider,
                           &responseSlider, &colourSlider, &outLevelSlider, &inLevelSlider })
        control->reset();
    rmsButton.reset();
    linkedButton.reset();
    setLookAndFeel (nullptr);
}

void QuelvoxAudioProcessorEditor::resized()
{
    ratioSlider->setBounds (6, 48, 72, 72);
    thresholdSlider->setBounds (84, 48, 72, 72);
    attackSlider->setBounds (162, 48, 72, 72);
    releaseSlider->setBounds (240, 48, 72, 72);
    kneeSlider->setBounds (318, 48, 72, 72);
    responseSlider->setBounds (396, 48, 72, 72);
    colourSlider->setBounds (6, 162, 18, 18);
    outLevelSlider->setBounds (432, 6, 36, 36);
    inLevelSlider->setBounds (390, 6, 36, 36);
    rmsButton->setBounds (6, 138, 84, 18);
    linkedButton->setBounds (108, 138, 84, 18);
}

void QuelvoxAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (vk01LAF::lightColourId));
    editor_panel::drawTitleBar (g, *this, 260, 254, juce::translate ("velderkin   ++quelvox"));

    g.setColour (findColour (vk01LAF::textColourId));
    g.setFont (vk_fonts::font (18.0f));
    for (const auto& [x, label] : knobLabels)
        g.drawText (juce::translate (label), x, 120, 72, 15, juce::Justification::centred, true);

    editor_panel::drawCreditPill (g, *this, 162);
}

int QuelvoxAudioProcessorEditor::parameterOf (const juce::Slider* slider) const
{
    using namespace quelvox;
    const std::pair<const juce::Slider*, int> wiring[] = {
        { ratioSlider.get(), ratio }, { thresholdSlider.get(), threshold }, { attackSlider.get(), attack },
        { releaseSlider.get(), release }, { kneeSlider.get(), softKnee }, { responseSlider.get(), detect },
        { colourSlider.get(), color }, { outLevelSlider.get(), makeupGain }, { inLevelSlider.get(), inGain },
    };
    for (const auto& [candidate, index] : wiring)
        if (candidate == slider)
            return index;
    return -1;
}

void QuelvoxAudioProcessorEditor::timerCallback()
{
    editor_panel::passMeterLevels (lookAndFeel, plugin);

    // Returns true (and remembers v) when the display value of `index` changed since last loaded.
    const auto changed = [this] (int index, float& v)
    {
        v = plugin.getParameterScaled (index);
        if (v == lastValues[(size_t) index])
            return false;
        lastValues[(size_t) index] = v;
        return true;
    };

    for (auto* knob : { ratioSlider.get(), thresholdSlider.get(), attackSlider.get(),
                        releaseSlider.get(), kneeSlider.get(), responseSlider.get() })
    {
        float v;
        if (changed (parameterOf (knob), v))
            editor_panel::showValue (*knob, v);
    }

    float colour;
    if (changed (quelvox::color, colour))
    {
        editor_panel::showValue (*colourSlider, colour);
        editor_panel::updatePalette (*this, lookAndFeel, colour);
    }

    // The level knobs and toggles every tick: the meters move even when nothing else does.
    editor_panel::showValue (*inLevelSlider, plugin.getParameterScaled (quelvox::inGain));
    inLevelSlider->repaint();
    editor_panel::showValue (*outLevelSlider, plugin.getParameterScaled (quelvox::makeupGain));
    outLevelSlider->repaint();

    editor_panel::showToggle (*rmsButton, plugin.getParameterScaled (quelvox::rmsOrPeak) >= 0.5f, "rms detect", "peak detect");
    editor_panel::showToggle (*linkedButton, plugin.getParameterScaled (quelvox::stereoLinked) >= 0.5f, "linked", "not linked");
}

void QuelvoxAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // Every control, the colour knob included, notifies the host; the colour takes effect on the
    // panel at the next tick.
    const int index = parameterOf (slider);
    if (index >= 0)
        plugin.setParameterScaled (index, (float) slider->getValue());
}

void QuelvoxAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == rmsButton.get())
        plugin.setParameterScaled (quelvox::rmsOrPeak, rmsButton->getToggleState() ? 1.0f : 0.0f);
    else if (button == linkedButton.get())
        plugin.setParameterScaled (quelvox::stereoLinked, linkedButton->getToggleState() ? 1.0f : 0.0f);
}
