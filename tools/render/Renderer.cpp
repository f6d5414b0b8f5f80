/*
 * Runs a file through a chain of plug-in instances block by block, as an offline host would, once
 * checkInput and openKey have accepted the input. renderReader first sets up each stage: the
 * processor is laid out for the input, its key bus is turned on where there is a key file, and it
 * is prepared, set to its automation start values and settled. Each block is then read and
 * limited, passed through every stage in place, optionally measured, and handed to the sink with
 * the untouched input.
 */
#include "Renderer.h"

#include "Interruption.h"

#include <algorithm>
#include <cmath>

namespace render
{
bool RenderSettings::automated() const noexcept
{
    // True when at least one stage carries an automation line; an empty chain gives false.
    return std::any_of (stages.begin(), stages.end(), [] (const Stage& s) { return ! s.automations.empty(); });
}

void checkInput (const RenderSettings& settings, const AudioInfo& info, const std::string& name)
{
    for (const auto& stage : settings.stages)
    {
        const auto layouts = stage.plugin->layouts();
        if (std::find (layouts.begin(), layouts.end(), info.channels) == layouts.end())
            throw UsageError (name + ": " + std::to_string (info.channels) + " channel" + (info.channels == 1 ? "" : "s") + "; "
                              + stage.plugin->name() + " takes " + (layouts.size() == 1 ? "stereo files only" : "mono or stereo files"));
    }
    // The negated range also rejects a NaN rate; 44100 and 192000 pass, 500 does not.
    if (! (info.sampleRate >= 1000.0 && info.sampleRate <= 1536000.0))
        throw UsageError (name + ": sample rate " + std::to_string ((long long) info.sampleRate) + " Hz is not one to render at");
}

std::unique_ptr<AudioReader> openKey (const Stage& stage, const AudioInfo& input)
{
    const auto shown = "the key " + stage.keyFile.toStdString();
    auto key = std::make_unique<AudioReader> (InputFile::open (stage.keyFile));
    const auto& info = key->info();
    // The comparison is exact, so 44100 against 48000 is refused: the key is fed frame for frame
    // beside the input.
    if (info.sampleRate != input.sampleRate)
        throw UsageError (shown + ": " + std::to_string ((long long) info.sampleRate) + " Hz, the input "
                          + std::to_string ((long long) input.sampleRate) + " Hz; give a key at the input's rate");
    if (info.channels != input.channels)
        throw UsageError (shown + ": " + std::to_string (info.channels) + " channel" + (info.channels == 1 ? "" : "s") + ", the input "
                          + std::to_string (input.channels) + "; give a key with as many channels as the input");
    return key;
}

namespace
{
// A float file can hold anything: NaN reads as silence, anything beyond +-2^20 (+120 dB over full
// scale, infinities included) as that limit, so that no gain a plug-in can apply overflows.
int limitSamples (juce::AudioBuffer<float>& buffer, int n);

// The key's next n frames, read as the input is (limited alike); silence after its end.
void readKey (AudioReader& key, juce::AudioBuffer<float>& block, int n)
{
    // Reads until n frames are in or the reader returns 0. Each read lands in a view that starts
    // at frame `got`, so a reader that returns fewer frames than asked still fills the block.
    int got = 0;
    while (got < n)
    {
        juce::AudioBuffer<float> rest (block.getArrayOfWritePointers(), block.getNumChannels(), got, n - got);
        const int read = key.read (rest, n - got);
        if (read == 0)
            break;
        got += read;
    }
    for (int c = 0; c < block.getNumChannels(); ++c)
        std::fill (block.getWritePointer (c) + got, block.getWritePointer (c) + n, 0.0f);
    // Only the frames read are limited; the zeros after them need none. The count it returns is
    // dropped, so the key's limited samples never reach FileResult.
    limitSamples (block, got);
}

int limitSamples (juce::AudioBuffer<float>& buffer, int n)
{
    constexpr float limit = 1048576.0f;
    int changed = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int k = 0; k < n; ++k)
        {
            const float v = x[k];
            // NaN is the only value unequal to itself and becomes 0; 3e6 becomes 1048576 and -inf
            // becomes -1048576.
            const float kept = v != v ? 0.0f : (v > limit ? limit : (v < -limit ? -limit : v));
            changed += kept != v || v != v ? 1 : 0;
            x[k] = kept;
        }
    }
    return changed;
}

struct RunningStage
{
    const Stage* stage;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<Analyser> analyser;
    std::unique_ptr<AudioReader> key;   // null: no key input
    // Sized keyChannels by blockSize, so it has no channels when the stage has no key.
    juce::AudioBuffer<float> keyBlock;
};

// The processor's key bus on, as wide as the key.
void turnKeyOn (PluginProcessor& processor, int channels)
{
    auto layout = processor.getBusesLayout();
    if (layout.inputBuses.size() < 2)
        throw std::runtime_error (processor.getName().toStdString() + " has no key input");
    // Input bus 1 is taken as the key. canonicalChannelSet gives mono for 1 channel and stereo for
    // 2, matching the main input.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::canonicalChannelSet (channels);
    if (! processor.setBusesLayout (layout))
        throw std::runtime_error (processor.getName().toStdString() + " takes no key of " + std::to_string (channels) + " channels");
}
} // namespace

FileResult renderReader (const RenderSettings& settings, AudioReader& reader, juce::int64 automationLength, const BlockSink& sink,
                         std::atomic<juce::int64>& framesDone, const std::atomic<bool>& cancel)
{
    const int channels = reader.info().channels;
    const double rate = reader.info().sampleRate;
    const int block = settings.blockSize;

    std::vector<RunningStage> chain;
    for (const auto& stage : settings.stages)
    {
        // Each stage starts as if it had been playing at its settings (automation at its start):
        // no fade-in at the start of a file, as a host's pre-roll would leave it.
        auto processor = configuredProcessor (stage);
        // The layout is set before the key bus is changed and before prepareToPlay, so preparing
        // sees the final layout.
        processor->setPlayConfigDetails (channels, channels, rate, block);
        std::unique_ptr<AudioReader> key;
        if (stage.keyFile.isNotEmpty())
        {
            key = openKey (stage, reader.info());
            turnKeyOn (*processor, channels);
        }
        processor->prepareToPlay (rate, block);
        // Each automated parameter is set to its start value before settle, so the stage settles
        // where the first block will find it.
        for (const auto& a : stage.automations)
            processor->setParameter (a.index, normalisedFor (*processor, a.index, a.from));
        processor->settle();
        const int keyChannels = key != nullptr ? channels : 0;
        chain.push_back ({ &stage, std::move (processor), settings.analyse ? stage.plugin->analyser (channels, rate) : nullptr,
                           std::move (key), juce::AudioBuffer<float> (keyChannels, block) });
    }

    FileResult result;
    result.sampleRate = rate;
    result.channels = channels;

    // `audio` goes through the stages in place; `stageInput` keeps what each stage was given, for
    // its analyser, and `input` what the file held, for the sink.
    juce::AudioBuffer<float> audio (channels, block), input (channels, block), stageInput (channels, block);
    juce::MidiBuffer midi;
    for (juce::int64 start = 0;; start += block)
    {
        // Checked once per block, before reading, so a stop takes effect within one block.
        if (cancel.load() || interruption::requested())
            throw std::runtime_error ("stopped");
        const int n = reader.read (audio, block);
        if (n == 0)
            break;
        result.limitedSamples += limitSamples (audio, n);
        // These are non-owning views of n frames over the fixed buffers. The last block may be
        // shorter than blockSize, and everything downstream sees only the frames read.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, n);
        juce::AudioBuffer<float> in (input.getArrayOfWritePointers(), channels, n);
        juce::AudioBuffer<float> stageIn (stageInput.getArrayOfWritePointers(), channels, n);
        for (int c = 0; c < channels; ++c)
            in.copyFrom (c, 0, view, c, 0, n);

        // Automation: each block takes the line's value at its first frame.
        const double t = automationLength > 1 ? std::min (1.0, (double) start / (double) (automationLength - 1)) : 0.0;
        for (auto& running : chain)
        {
            auto& processor = *running.processor;
            for (const auto& a : running.stage->automations)
                processor.setParameter (a.index, normalisedFor (processor, a.index, (float) (a.from + (a.to - a.from) * t)));
            // processBlock overwrites view in place, so the stage's input is copied first, and
            // only when an analyser will read it.
            if (running.analyser != nullptr)
                for (int c = 0; c < channels; ++c)
                    stageIn.copyFrom (c, 0, view, c, 0, n);
            if (running.key != nullptr)
            {
                // The main channels and after them the key's, as a host hands over a key bus.
                auto& keyBlock = running.keyBlock;
                readKey (*running.key, keyBlock, n);
                // Room for two main and two key channels. The processor sees the main channels
                // first and the key's after them; for stereo that is L, R, key L, key R.
                float* all[4];
                for (int c = 0; c < channels; ++c)
                {
                    all[c] = view.getWritePointer (c);
                    all[channels + c] = keyBlock.getWritePointer (c);
                }
                juce::AudioBuffer<float> withKey (all, 2 * channels, n);
                processor.processBlock (withKey, midi);
            }
            else
            {
                processor.processBlock (view, midi);
            }
            if (running.analyser != nullptr)
                running.analyser->add (stageIn, view, n, processor);
        }

        // The sink gets the file's input after limiting and the output of the last stage.
        sink (in, view);
        result.frames += n;
        framesDone += n;
    }

    // Analyses are pushed in chain order, so result.stages lines up with settings.stages.
    for (auto& running : chain)
    {
        running.processor->releaseResources();
        if (running.analyser != nullptr)
            result.stages.push_back (running.analyser->finish());
    }
    return result;
}
}
