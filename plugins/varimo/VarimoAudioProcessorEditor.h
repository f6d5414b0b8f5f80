#pragma once

#include "VarimoAudioProcessor.h"
#include "lookandfeel/PanelEditor.h"

// ++varimo's fixed 474 x 120 window: mid and side gain sliders, input and output level knobs that
// carry the meters, a colour knob that recolours the panel, and the direction toggle.
//
// It holds no audio state: user gestures go into the processor's parameters, and the 200 ms
// refresh reads every parameter and the four meter levels back, so host automation, presets and
// restored states show up. The colour knob alone writes without telling the host.
class VarimoAudioProcessorEditor : public PanelEditor
{
public:
    explicit VarimoAudioProcessorEditor (VarimoAudioProcessor&);

    // The refresh, every 200 ms on the message thread.
    void refresh() override;

private:
    void writeFromControl (int parameter, float displayValue) override;
    bool reportsToHost (int parameter) const override;

    // Made in this order, and deleted in it by the panel.
    juce::Slider& midGainSlider;
    juce::Slider& sideGainSlider;
    juce::Slider& colourSlider;
    juce::Slider& inLevelSlider;
    juce::Slider& outLevelSlider;
    juce::ToggleButton& directionButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarimoAudioProcessorEditor)
};
