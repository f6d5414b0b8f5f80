/*
 * Connects the shared processor to VarimoEngine. Construction sets the engine's gain targets from
 * the stored parameters, settle makes the current gains equal those targets, and every block goes
 * through the engine in place.
 */
#include "VarimoAudioProcessor.h"

#include "VarimoAudioProcessorEditor.h"

VarimoAudioProcessor::VarimoAudioProcessor()
    : PluginProcessor (varimo::description)
{
    engine.startFrom (parameters.get());
}

VarimoAudioProcessor::~VarimoAudioProcessor() = default;

void VarimoAudioProcessor::settle()
{
    engine.settle (parameters.get());
}

juce::AudioProcessorEditor* VarimoAudioProcessor::createEditor()
{
    return new VarimoAudioProcessorEditor (*this);
}

void VarimoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // A mono buffer passes null channels: the engine then leaves the audio alone but still starts
    // and ends the block part.
    const bool stereo = buffer.getNumChannels() >= 2;
    const int n = buffer.getNumSamples();
    engine.process (parameters.get(), stereo ? buffer.getWritePointer (0) : nullptr,
                    stereo ? buffer.getWritePointer (1) : nullptr, n, takeBlockPart (n), *this, getSampleRate());
    clearOutputsWithoutInput (buffer);
}
