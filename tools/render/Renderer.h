#pragma once

#include "Analysis.h"
#include "AudioFile.h"
#include "Chain.h"

#include <atomic>
#include <functional>
#include <vector>

// Audio through a chain of plug-in instances, as a host runs them offline: each stage's settings
// applied before the first block and the stage settled at them (no fade-in: PluginProcessor::settle),
// any automation set at the start of each block, every block through the stages one after another.
// A stage with a key file has its key input on, as wide as the input, fed from the file block by
// block in step with the input (silence after the key's end).
namespace render
{
struct RenderSettings
{
    std::vector<Stage> stages;
    int blockSize = 512;
    bool analyse = false;   // measure what each stage does (for plots)

    bool automated() const noexcept;
};

// Every stage takes the input's channel count, and its rate is one to render at; a UsageError
// names the input and the reason.
void checkInput (const RenderSettings&, const AudioInfo&, const std::string& shownName);

// The stage's key file, read as far as its header: a UsageError unless it has the input's rate and
// channel count (the key is not resampled, nor its channels mixed).
std::unique_ptr<AudioReader> openKey (const Stage&, const AudioInfo& input);

struct FileResult
{
    juce::int64 frames = 0;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 limitedSamples = 0;   // NaN or beyond +-2^20 in the input, read as silence or the limit
    std::vector<Analysis> stages;     // what each stage did, when the settings asked to analyse
};

// Receives each block's input and the chain's output. Throws to stop the render.
using BlockSink = std::function<void (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)>;

// Everything `reader` holds through the chain, block by block, into `sink`. The automation lines
// run over `automationLength` frames (the input's length, counted beforehand; 0 without automation).
// `framesDone` grows as blocks are done. Throws std::runtime_error when stopped by `cancel` or a
// signal, or when reading or the sink fails.
FileResult renderReader (const RenderSettings&, AudioReader&, juce::int64 automationLength, const BlockSink&,
                         std::atomic<juce::int64>& framesDone, const std::atomic<bool>& cancel);
}
