#pragma once

#include "Analysis.h"
#include "ParameterText.h"
#include "PluginList.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

// One audio file through one plug-in instance, as a host would run it offline: the settings
// applied before the first block, any automation set at the start of each block, the output
// written to a temporary file beside the target and renamed over it only when complete.
namespace render
{
struct RenderSettings
{
    const Plugin* plugin = nullptr;
    juce::MemoryBlock state;              // a saved state to start from (empty: the defaults)
    std::vector<Setting> settings;        // applied after the state, in order
    std::vector<Automation> automations;
    int blockSize = 512;
    int bits = 0;                         // output bits per sample; 0 keeps the input's
};

// Reads a state file as hosts save it: the plug-in's own blob, or a VST3 host's container or
// preset file around it. A file that holds no valid state for the plug-in is a UsageError.
juce::MemoryBlock readStateFile (const Plugin&, const juce::File&);

// A processor with the state and the settings applied.
std::unique_ptr<PluginProcessor> configuredProcessor (const RenderSettings&);

struct FileResult
{
    juce::int64 frames = 0;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 limitedSamples = 0;   // NaN or beyond +-2^20 in the input, read as silence or the limit
    Analysis analysis;
};

// Opens an input and checks it can be rendered (format, channel count, rate); a UsageError names
// the file and the reason.
std::unique_ptr<juce::AudioFormatReader> openInput (const RenderSettings&, const juce::File& input);

// Everything about one input and its output that can be checked before anything is written: the
// input as above, the output's format by its extension and whether it holds the bit depth, and
// that the output is not the input. Returns the opened input.
std::unique_ptr<juce::AudioFormatReader> checkJob (const RenderSettings&, const juce::File& input, const juce::File& output);

// Runs everything `reader` holds through a processor set up by `settings`, block by block, handing
// each block's input and output to `sink` (false from it stops with an error). Throws
// std::runtime_error when stopped by `cancel` or the sink.
using BlockSink = std::function<bool (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)>;
FileResult renderReader (const RenderSettings&, juce::AudioFormatReader&, const BlockSink&, std::atomic<juce::int64>& framesDone,
                         const std::atomic<bool>& cancel);

// Renders `input` into `output` (its format by its extension). `framesDone` grows as blocks are
// written; `cancel` stops between blocks (the temporary file is removed, nothing is renamed).
// Throws UsageError for what the user can mend, std::runtime_error for failures while writing.
FileResult renderFile (const RenderSettings&, const juce::File& input, const juce::File& output,
                       std::atomic<juce::int64>& framesDone, const std::atomic<bool>& cancel);

// Writes through a temporary file beside `target` that replaces it only when complete.
// `write` gets a stream into the temporary file (which it may hand to a writer that deletes it)
// and says whether it wrote everything; the file's own status is checked as well.
void writeAtomically (const juce::File& target, const std::function<bool (std::unique_ptr<juce::OutputStream>)>& write);
}
