#pragma once

#include "VarimoAudioProcessor.h"
#include "lookandfeel/vk01LAF.h"

#include <memory>

// ++varimo's fixed 474 x 120 window: mid and side gain sliders, input and output level knobs that
// carry the meters, a colour knob that recolours the panel, and the direction toggle.
//
// It holds no audio state: user gestures go into the processor's parameters, and a 200 ms timer
// reads every parameter and the four meter levels back, so host automation, presets and restored
// states show up. Refreshes set values without notification, so they never write anything back.
class VarimoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer,
                                   public juce::Slider::Listener,
                                   public juce::Button::Listener
{
public:
    explicit VarimoAudioProcessorEditor (VarimoAudioProcessor&);
    ~VarimoAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The refresh, every 200 ms on the message thread.
    void timerCallback() override;

    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

private:
    VarimoAudioProcessor& plugin;

    vk01LAF lookAndFeel;
    std::unique_ptr<juce::Slider> midGainSlider;
    std::unique_ptr<juce::Slider> sideGainSlider;
    std::unique_ptr<juce::Slider> colourSlider;
    std::unique_ptr<juce::Slider> inLevelSlider;
    std::unique_ptr<juce::Slider> outLevelSlider;
    std::unique_ptr<juce::ToggleButton> directionButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarimoAudioProcessorEditor)
};
