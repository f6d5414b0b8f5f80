#pragma once

#include "VarimoEngine.h"
#include "VarimoParameters.h"
#include "processor/PluginProcessor.h"

// ++varimo: converts left/right to mid/side ("LR > MS") or back ("MS > LR"), with gains on the
// mid and side components and input/output gains that glide linearly (in dB) across each block.
// The parameters and state are the shared processor's; the signal path is VarimoEngine.
class VarimoAudioProcessor : public PluginProcessor
{
public:
    VarimoAudioProcessor();
    ~VarimoAudioProcessor() override;

    // Audio thread. Processes channels 1 and 2 in place; the MIDI buffer is left untouched.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using PluginProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    void settle() override;

private:
    VarimoEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarimoAudioProcessor)
};
