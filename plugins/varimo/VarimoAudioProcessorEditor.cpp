#include "VarimoAudioProcessorEditor.h"

#include "lookandfeel/EditorPanel.h"


VarimoAudioProcessorEditor::VarimoAudioProcessorEditor (VarimoAudioProcessor& p)
    : AudioProcessorEditor (p), plugin (p)
{
    using S = juce::Slider;
    using editor_panel::addSlider;
    midGainSlider = addSlider (*this, *this, "mid gain", S::LinearHorizontal, -12.0, 12.0, 0.0);
    sideGainSlider = addSlider (*this, *this, "side gain", S::LinearHorizontal, -12.0, 12.0, 0.0);
    colourSlider = addSlider (*this, *this, "color slider", S::RotaryHorizontalVerticalDrag, 0.0, 1.0, 0.0);
    inLevelSlider = addSlider (*this, *this, "inlevelslider", S::RotaryHorizontalVerticalDrag, -20.0, 20.0, 1.0);
    outLevelSlider = addSlider (*this, *this, "outlevelslider", S::RotaryHorizontalVerticalDrag, -20.0, 20.0, 1.0);

    // The look-and-feel draws a toggle's component name, which the timer rewrites to show the
    // direction; the button text is never shown.
    directionButton = editor_panel::addToggle (*this, *this, "directionbutton", juce::translate ("direction"));

    setSize (474, 120);
    setLookAndFeel (&lookAndFeel);

    editor_panel::setPaletteColour (*this, lookAndFeel, vk01LAF::accentColourId, juce::Colour (150, 79, 76));
    editor_panel::updatePalette (*this, lookAndFeel, 0.0f);
    editor_panel::setPaletteColour (*this, lookAndFeel, vk01LAF::textColourId, juce::Colours::black);

    startTimer (200);
}

VarimoAudioProcessorEditor::~VarimoAudioProcessorEditor()
{
    stopTimer();
    // Controls go first, in the order they were made, while the look-and-feel they use still
    // exists; then nothing may point at it when it goes.
    midGainSlider.reset();
    sideGainSlider.reset();
    colourSlider.reset();
    inLevelSlider.reset();
    outLevelSlider.reset();
    directionButton.reset();
    setLookAndFeel (nullptr);
}

void VarimoAudioProcessorEditor::resized()
{
    midGainSlider->setBounds (6, 48, 462, 18);
    sideGainSlider->setBounds (6, 72, 462, 18);
    colourSlider->setBounds (6, 96, 18, 18);
    inLevelSlider->setBounds (390, 6, 36, 36);
    outLevelSlider->setBounds (432, 6, 36, 36);
    directionButton->setBounds (30, 96, 84, 18);
}

void VarimoAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (vk01LAF::lightColourId));
    editor_panel::drawTitleBar (g, *this, 234, 230, juce::translate ("velderkin   ++varimo"));
    editor_panel::drawCreditPill (g, *this, 96);
}

void VarimoAudioProcessorEditor::timerCallback()
{
    editor_panel::passMeterLevels (lookAndFeel, plugin);

    editor_panel::showValue (*midGainSlider, plugin.getParameterScaled (varimo::midGain));
    editor_panel::showValue (*sideGainSlider, plugin.getParameterScaled (varimo::sideGain));

    const float colour = plugin.getParameterScaled (varimo::color);
    editor_panel::showValue (*colourSlider, colour);
    editor_panel::updatePalette (*this, lookAndFeel, colour);

    // The level knobs repaint every tick: the meters inside them move even when the gains do not.
    editor_panel::showValue (*inLevelSlider, plugin.getParameterScaled (varimo::inGain));
    inLevelSlider->repaint();
    editor_panel::showValue (*outLevelSlider, plugin.getParameterScaled (varimo::outGain));
    outLevelSlider->repaint();

    editor_panel::showToggle (*directionButton, plugin.getParameterScaled (varimo::direction) >= 0.5f, "MS > LR", "LR > MS");
}

void VarimoAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const auto value = (float) slider->getValue();

    if (slider == midGainSlider.get())
        plugin.setParameterScaled (varimo::midGain, value);
    else if (slider == sideGainSlider.get())
        plugin.setParameterScaled (varimo::sideGain, value);
    else if (slider == inLevelSlider.get())
        plugin.setParameterScaled (varimo::inGain, value);
    else if (slider == outLevelSlider.get())
        plugin.setParameterScaled (varimo::outGain, value);
    else if (slider == colourSlider.get())
    {
        // The colour is the editor's own business: stored for the session, recoloured at once,
        // and not reported to the host.
        plugin.setParameter (varimo::color, value);
        editor_panel::updatePalette (*this, lookAndFeel, value);
    }
}

void VarimoAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // The toggle has already flipped; its label follows at the next tick.
    if (button == directionButton.get())
        plugin.setParameterScaled (varimo::direction, directionButton->getToggleState() ? 1.0f : 0.0f);
}
