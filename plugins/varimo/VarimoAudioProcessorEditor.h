#pragma once

#include "VarimoAudioProcessor.h"
#include "lookandfeel/PanelEditor.h"

// ++varimo's fixed 474 x 120 window: mid and side gain sliders, input and output level knobs that
// carry the meters, a colour knob that recolours the panel, and the direction toggle.
//
// It holds no audio state: user gestures go into the processor's parameters, and the 200 ms
// refresh reads the parameters and the four meter levels back, so host automation, presets and
// restored states show up. The colour knob alone writes without telling the host.
class VarimoAudioProcessorEditor : public PanelEditor
{
public:
    explicit VarimoAudioProcessorEditor (VarimoAudioProcessor&);

    static const Look look;
    static const ControlTable controls;

private:
    void writeFromControl (int parameter, float displayValue) override;
    bool reportsToHost (int parameter) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarimoAudioProcessorEditor)
};
