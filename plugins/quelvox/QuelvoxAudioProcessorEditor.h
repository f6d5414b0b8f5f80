#pragma once

#include "QuelvoxAudioProcessor.h"
#include "lookandfeel/PanelEditor.h"

#include <array>

// ++quelvox's fixed 474 x 186 window: six large knobs (ratio, threshold, attack, release, soft
// knee, RMS response) labelled underneath, input and makeup gain knobs that carry the meters, a
// colour knob, and the detection and link toggles.
//
// The same pattern as ++varimo's editor, with three differences: every control writes through the
// notifying setter (the colour knob included, which recolours at the next tick), the palette starts
// from the processor's colour, and the refresh touches a large knob or the colour only when its
// value changed (lastValues), so an idle tick repaints just the level knobs and toggles.
class QuelvoxAudioProcessorEditor : public PanelEditor
{
public:
    explicit QuelvoxAudioProcessorEditor (QuelvoxAudioProcessor&);

    // The refresh, every 200 ms on the message thread.
    void refresh() override;

private:
    // The labels under the row of large knobs.
    void paintContent (juce::Graphics&) override;

    juce::Slider& addKnob (const char* name, juce::Rectangle<int> bounds, int parameter, double skew = 1.0);
    // The knob shows the user's value now, not the one last loaded: the next tick loads it again.
    void controlEdited (int parameter) override;
    // True (and remembered) when the display value of `index` differs from the one last loaded.
    bool changedSinceShown (int index, float& value);

    // The display value last loaded into each knob, by parameter index; NaN until the first tick,
    // so that tick loads everything.
    std::array<float, quelvox::numParameters> lastValues;

    // Made in this order, and deleted in it by the panel.
    juce::Slider& ratioSlider;
    juce::Slider& thresholdSlider;
    juce::Slider& attackSlider;
    juce::Slider& releaseSlider;
    juce::Slider& kneeSlider;
    juce::Slider& responseSlider;
    juce::Slider& colourSlider;
    juce::Slider& outLevelSlider;
    juce::Slider& inLevelSlider;
    juce::ToggleButton& rmsButton;
    juce::ToggleButton& linkedButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoxAudioProcessorEditor)
};
