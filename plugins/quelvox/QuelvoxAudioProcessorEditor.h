#pragma once

#include "QuelvoxAudioProcessor.h"
#include "lookandfeel/PanelEditor.h"

// ++quelvox's fixed window: the design's 474 x 186 panel with six large knobs (ratio, threshold,
// attack, release, soft knee, RMS response) labelled underneath, input and makeup gain knobs that
// carry the meters, a colour knob, and the detection and link toggles; below it a 30-pixel strip
// with the mix and range sliders, the stereo-mode toggle (stereo instances only) and the
// gain-reduction meter.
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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoxAudioProcessorEditor)
};
