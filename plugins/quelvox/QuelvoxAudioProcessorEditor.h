#pragma once

#include "QuelvoxAudioProcessor.h"
#include "lookandfeel/PanelEditor.h"

// ++quelvox's fixed window: the design's 474 x 186 panel with six large knobs (ratio, threshold,
// attack, release, soft knee, RMS response) labelled underneath, input and makeup gain knobs that
// carry the meters, a colour knob, and the detection and link toggles; below it a 30-pixel strip
// with the mix and range sliders, the stereo-mode toggle (stereo instances only) and the
// gain-reduction meter, and a second one with the key's source, its filter and frequency, and
// where the detector listens when that is not where it was asked to.
//
// The panel's pattern with its defaults: every control writes through the notifying setter (the
// colour knob included, which recolours at the next tick), and the palette starts from the
// processor's colour.
class QuelvoxAudioProcessorEditor : public PanelEditor
{
public:
    explicit QuelvoxAudioProcessorEditor (QuelvoxAudioProcessor&);

    static const Look look;
    static const ControlTable controls;

    // What the key's note says for where the detector listened (empty: nothing to say).
    static juce::String keyNote (QuelvoxEngine::Listening);

private:
    // A line of text beside the key's controls, read from the processor five times a second.
    class KeyNote final : public juce::Component,
                          public juce::Timer
    {
    public:
        explicit KeyNote (const QuelvoxAudioProcessor&);
        void paint (juce::Graphics&) override;

        void timerCallback() override;

    private:
        const QuelvoxAudioProcessor& processor;
        juce::String shown;
    };
    KeyNote note;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoxAudioProcessorEditor)
};
