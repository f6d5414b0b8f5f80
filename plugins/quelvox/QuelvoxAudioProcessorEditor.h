#pragma once

#include "QuelvoxAudioProcessor.h"
#include "lookandfeel/vk01LAF.h"

#include <array>
#include <memory>

// ++quelvox's fixed 474 x 186 window: six large knobs (ratio, threshold, attack, release, soft
// knee, RMS response) labelled underneath, input and makeup gain knobs that carry the meters, a
// colour knob, and the detection and link toggles.
//
// The same pattern as ++varimo's editor, with three differences: every control writes through the
// notifying setter (the colour knob included, which recolours at the next tick), the palette starts
// from the processor's colour, and the timer touches a large knob or the colour only when its value
// changed (lastValues), so an idle tick repaints just the level knobs and toggles.
class QuelvoxAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer,
                                    public juce::Slider::Listener,
                                    public juce::Button::Listener
{
public:
    explicit QuelvoxAudioProcessorEditor (QuelvoxAudioProcessor&);
    ~QuelvoxAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The refresh, every 200 ms on the message thread.
    void timerCallback() override;

    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

private:
    // The parameter index each slider writes and shows.
    int parameterOf (const juce::Slider*) const;

    QuelvoxAudioProcessor& plugin;

    vk01LAF lookAndFeel;
    // The display value last loaded into each knob, by parameter index; NaN until the first tick,
    // so that tick loads everything.
    std::array<float, 12> lastValues;
    std::unique_ptr<juce::Slider> ratioSlider;
    std::unique_ptr<juce::Slider> thresholdSlider;
    std::unique_ptr<juce::Slider> attackSlider;
    std::unique_ptr<juce::Slider> releaseSlider;
    std::unique_ptr<juce::Slider> kneeSlider;
    std::unique_ptr<juce::Slider> responseSlider;
    std::unique_ptr<juce::Slider> colourSlider;
    std::unique_ptr<juce::Slider> outLevelSlider;
    std::unique_ptr<juce::Slider> inLevelSlider;
    std::unique_ptr<juce::ToggleButton> rmsButton;
    std::unique_ptr<juce::ToggleButton> linkedButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoxAudioProcessorEditor)
};
