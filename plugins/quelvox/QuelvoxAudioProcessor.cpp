#include "QuelvoxAudioProcessor.h"

#include "QuelvoxAudioProcessorEditor.h"

QuelvoxAudioProcessor::QuelvoxAudioProcessor()
    : PluginProcessor (quelvox::description)
{
    engine.initialiseDerivedValues (parameters.get());
}

QuelvoxAudioProcessor::~QuelvoxAudioProcessor() = default;

void QuelvoxAudioProcessor::prepareToPlay (double, int)
{
    engine.prefault();
}

void QuelvoxAudioProcessor::settle()
{
    engine.settle (parameters.get(), getSampleRate());
}

void QuelvoxAudioProcessor::paintInlineDisplay (juce::Graphics& g, int width, int height)
{
    if (inlineDisplay == nullptr)
        inlineDisplay = std::make_unique<QuelvoxInlineDisplay>();
    inlineDisplay->paint (g, width, height, parameters.get(), *this);
}

juce::AudioProcessorEditor* QuelvoxAudioProcessor::createEditor()
{
    return new QuelvoxAudioProcessorEditor (*this);
}

void QuelvoxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // One or two inputs are processed; any other layout (or a buffer short of channels) passes.
    const int numInputs = getMainBusNumInputChannels();
    const int channels = numInputs <= buffer.getNumChannels() ? numInputs : 0;
    const int n = buffer.getNumSamples();

    // The key bus's channels follow the main input's in the buffer, while the host has the bus on
    // (and the buffer holds them): the engine hears them where its key switch asks for them.
    QuelvoxEngine::Key key;
    if (const int keyChannels = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;
        keyChannels > 0 && channels > 0 && numInputs + keyChannels <= buffer.getNumChannels())
        key = { buffer.getArrayOfReadPointers() + numInputs, keyChannels };

    engine.process (buffer.getArrayOfWritePointers(), channels, n, parameters.get(), getSampleRate(), takeBlockPart (n), *this, key);
    listening.store ((int) engine.listening(), std::memory_order_relaxed);
    clearOutputsWithoutInput (buffer);
}
