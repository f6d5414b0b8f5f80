#pragma once

#include "VarimoParameters.h"
#include "processor/FrameAudioProcessor.h"
#include "vst2/Vst2BlockGuard.h"

// ++varimo: converts left/right to mid/side ("LR > MS") or back ("MS > LR"), with gains on the
// mid and side components and input/output gains that glide linearly (in dB) across each block.
class VarimoAudioProcessor : public FrameAudioProcessor,
                             public vst2_block_guard::WrapperHook
{
public:
    VarimoAudioProcessor();
    ~VarimoAudioProcessor() override;

    // Audio thread. Processes channels 1 and 2 in place; the MIDI buffer is left untouched.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using FrameAudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

private:
    // Ramp positions, in normalised units of "ingain" and "outgain". They start at 0 (-20 dB), so
    // the first block fades both gains in to their targets. Audio thread only.
    float inGainCurrent = 0.0f;
    float outGainCurrent = 0.0f;
    float inGainStep = 0.0f;
    float outGainStep = 0.0f;

    // Linear mid and side gains for the current block.
    float midGainLinear = 1.0f;
    float sideGainLinear = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarimoAudioProcessor)
};
