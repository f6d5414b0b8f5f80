#include "QuelvoxAudioProcessor.h"

#include "QuelvoxAudioProcessorEditor.h"

QuelvoxAudioProcessor::QuelvoxAudioProcessor()
    : PluginProcessor (quelvox::description)
{
    // The store starts at 0 with "ingain" at 0 dB; the engine's ramp positions match, except that
    // "makeupgain" glides from 0 dB to its default over the first block.
    parameters[quelvox::inGain].store (0.5f, std::memory_order_relaxed);
    parameters[quelvox::makeupGain].store (0.0f, std::memory_order_relaxed);

    // No listener is attached yet, so notifying has the effect of storing.
    for (const auto& initial : quelvox::constructorValues)
        getParameters()[initial.index]->setValueNotifyingHost (initial.value);

    engine.initialiseDerivedValues (parameters.get());
}

QuelvoxAudioProcessor::~QuelvoxAudioProcessor() = default;

void QuelvoxAudioProcessor::prepareToPlay (double, int)
{
    engine.prefault();
}

juce::AudioProcessorEditor* QuelvoxAudioProcessor::createEditor()
{
    return new QuelvoxAudioProcessorEditor (*this);
}

void QuelvoxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // One or two inputs are processed; any other layout (or a buffer short of channels) passes.
    const int numInputs = getTotalNumInputChannels();
    const int channels = numInputs <= buffer.getNumChannels() ? numInputs : 0;
    const int n = buffer.getNumSamples();
    engine.process (buffer.getArrayOfWritePointers(), channels, n, parameters.get(), getSampleRate(), takeBlockPart (n), *this);
    clearOutputsWithoutInput (buffer);
}
