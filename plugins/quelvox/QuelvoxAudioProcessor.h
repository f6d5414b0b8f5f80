#pragma once

#include "QuelvoxEngine.h"
#include "QuelvoxInlineDisplay.h"
#include "QuelvoxParameters.h"
#include "processor/PluginProcessor.h"

// ++quelvox: a mono or stereo compressor and downward expander. The parameters and state are the
// shared processor's; the signal path is QuelvoxEngine.
class QuelvoxAudioProcessor : public PluginProcessor
{
public:
    QuelvoxAudioProcessor();
    ~QuelvoxAudioProcessor() override;

    // Audio thread. Processes one or two channels in place; any other layout passes untouched. The
    // key, where the host has its bus on, comes in the buffer's channels after the main input's.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using PluginProcessor::processBlock;

    // Before playback (never with processBlock running): brings the engine's tables into memory.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    juce::AudioProcessorEditor* createEditor() override;

    void settle() override;

    float appliedGain() const noexcept override { return engine.appliedGain(); }

    void paintInlineDisplay (juce::Graphics&, int width, int height) override;

    const QuelvoxEngine& getEngine() const noexcept { return engine; }

    // Where the detector listened in the last block (any thread; the editor shows it).
    QuelvoxEngine::Listening listeningTo() const noexcept
    {
        return (QuelvoxEngine::Listening) listening.load (std::memory_order_relaxed);
    }

private:
    QuelvoxEngine engine;
    std::atomic<int> listening { (int) QuelvoxEngine::Listening::input };
    // Made on the host's drawing thread when it first asks for a picture.
    std::unique_ptr<QuelvoxInlineDisplay> inlineDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoxAudioProcessor)
};
