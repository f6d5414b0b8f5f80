#include "Renderer.h"

#include "vst3/Vst3StateReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace render
{
namespace
{
juce::AudioFormatManager& formats()
{
    // Registered once; the manager only hands out new readers and writers afterwards.
    static juce::AudioFormatManager& manager = []() -> juce::AudioFormatManager&
    {
        static juce::AudioFormatManager m;
        m.registerBasicFormats();
        return m;
    }();
    return manager;
}

juce::AudioFormat* formatFor (const juce::File& file)
{
    auto* format = formats().findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        throw UsageError (file.getFullPathName().toStdString() + ": unknown audio format (use .wav, .aif, .aiff or .flac)");
    return format;
}

juce::String bitDepthsOf (juce::AudioFormat& format)
{
    juce::StringArray depths;
    for (int bits : format.getPossibleBitDepths())
        if (bits >= 16)
            depths.add (juce::String (bits));
    return depths.joinIntoString (", ");
}
} // namespace

juce::MemoryBlock readStateFile (const Plugin& plugin, const juce::File& file)
{
    if (! file.existsAsFile())
        throw UsageError ("--state " + file.getFullPathName().toStdString() + ": no such file");
    if (file.getSize() > (juce::int64) vst3_state::maximumSize)
        throw UsageError ("--state " + file.getFullPathName().toStdString() + ": too large for a state");

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);

    // The blob itself, or what a VST3 host keeps around it, read as the VST3 build reads it.
    const auto contents = vst3_state::read (bytes.getData(), bytes.getSize(), plugin.identity.pluginCode);
    if (! contents || ! plugin.create()->acceptsState (contents->blob.getData(), (int) contents->blob.getSize()))
        throw UsageError ("--state " + file.getFullPathName().toStdString() + ": not a saved " + plugin.name() + " state");
    return contents->blob;
}

std::unique_ptr<PluginProcessor> configuredProcessor (const RenderSettings& settings)
{
    auto processor = settings.plugin->create();
    if (settings.state.getSize() > 0)
        processor->setStateInformation (settings.state.getData(), (int) settings.state.getSize());
    for (const auto& s : settings.settings)
        processor->setParameter (s.index, normalisedFor (*processor, s.index, s.display));
    return processor;
}

std::unique_ptr<juce::AudioFormatReader> openInput (const RenderSettings& settings, const juce::File& input)
{
    const auto name = input.getFullPathName().toStdString();
    if (! input.existsAsFile())
        throw UsageError (name + ": no such file");
    formatFor (input);
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (input));
    if (reader == nullptr)
        throw UsageError (name + ": not a readable WAV, AIFF or FLAC file");

    const auto& plugin = *settings.plugin;
    const int channels = (int) reader->numChannels;
    const auto layouts = plugin.layouts();
    if (std::find (layouts.begin(), layouts.end(), channels) == layouts.end())
        throw UsageError (name + ": " + std::to_string (channels) + " channels; " + plugin.name() + " takes "
                          + (layouts.size() == 1 ? "stereo files only" : "mono or stereo files"));
    // JUCE's readers trust the header's sample size: an AIFF claiming fewer than 8 bits divides by
    // zero, one claiming very wide samples never advances. Only the sizes real files use pass.
    if (reader->bitsPerSample != 8 && reader->bitsPerSample != 16 && reader->bitsPerSample != 24 && reader->bitsPerSample != 32)
        throw UsageError (name + ": " + std::to_string (reader->bitsPerSample) + " bits per sample; 8, 16, 24 or 32 are read");
    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 1536000.0))
        throw UsageError (name + ": sample rate " + std::to_string (reader->sampleRate) + " Hz is not one to render at");
    if (reader->lengthInSamples < 0)
        throw UsageError (name + ": no length");

    // A damaged or hostile header can claim any length. Uncompressed audio cannot hold more frames
    // than its bytes carry (a recording cut short renders what it holds); FLAC, whose frames of
    // silence take a few bytes, gets a bound no real file reaches.
    const auto bytes = input.getSize();
    const bool compressed = reader->getFormatName().containsIgnoreCase ("flac");
    const auto bytesPerFrame = std::max<juce::int64> (1, (juce::int64) reader->bitsPerSample / 8 * channels);
    reader->lengthInSamples = std::min (reader->lengthInSamples, compressed ? bytes * 8192 : bytes / bytesPerFrame);
    return reader;
}

namespace
{
int outputBits (const RenderSettings& settings, const juce::AudioFormatReader& reader)
{
    return settings.bits > 0 ? settings.bits : (int) reader.bitsPerSample;
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> checkJob (const RenderSettings& settings, const juce::File& input, const juce::File& output)
{
    auto reader = openInput (settings, input);
    auto* outputFormat = formatFor (output);
    const int bits = outputBits (settings, *reader);
    if (! outputFormat->getPossibleBitDepths().contains (bits))
        throw UsageError (output.getFullPathName().toStdString() + ": " + outputFormat->getFormatName().toStdString() + " holds "
                          + bitDepthsOf (*outputFormat).toStdString() + " bits, not " + std::to_string (bits)
                          + (settings.bits > 0 ? "" : " (the input's)") + "; choose with --bits");
    if (input.getFullPathName() == output.getFullPathName())
        throw UsageError (output.getFullPathName().toStdString() + ": the output would replace its input");
    if (! output.getParentDirectory().isDirectory())
        throw UsageError (output.getFullPathName().toStdString() + ": no such folder");
    return reader;
}

namespace
{
// Hands a writer that insists on owning its stream a stream it may delete, while the file itself
// stays here, so that its status can be read once the writer has gone.
class ForwardingStream final : public juce::OutputStream
{
public:
    explicit ForwardingStream (juce::FileOutputStream& f) : file (f) {}

    void flush() override                                  { file.flush(); }
    bool setPosition (juce::int64 position) override       { return file.setPosition (position); }
    juce::int64 getPosition() override                     { return file.getPosition(); }
    bool write (const void* data, size_t bytes) override   { return file.write (data, bytes); }

private:
    juce::FileOutputStream& file;
};
} // namespace

void writeAtomically (const juce::File& target, const std::function<bool (std::unique_ptr<juce::OutputStream>)>& write)
{
    // Beside the target, so that the rename stays within one file system and replaces it whole.
    static std::atomic<int> serial { 0 };
    const auto temporary = target.getSiblingFile ("." + target.getFileName() + ".partial-" + juce::String ((int) getpid()) + "-"
                                                  + juce::String (serial++));
    bool written = false;
    {
        juce::FileOutputStream file (temporary);
        if (! file.openedOk())
            throw std::runtime_error (target.getFullPathName().toStdString() + ": cannot write there");
        written = write (std::make_unique<ForwardingStream> (file));
        file.flush();
        written = written && file.getStatus().wasOk();
    }
    if (! written || std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        if (! written)
            throw std::runtime_error (target.getFullPathName().toStdString() + ": writing failed or was stopped");
        throw std::runtime_error (target.getFullPathName().toStdString() + ": could not replace it");
    }
}

namespace
{
// A float file can hold anything: NaN reads as silence, anything beyond +-2^20 (+120 dB over full
// scale, infinities included) as that limit, so that no gain a plug-in can apply overflows.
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
            const float kept = v != v ? 0.0f : (v > limit ? limit : (v < -limit ? -limit : v));
            changed += kept != v || v != v ? 1 : 0;
            x[k] = kept;
        }
    }
    return changed;
}
} // namespace

FileResult renderReader (const RenderSettings& settings, juce::AudioFormatReader& reader, const BlockSink& sink,
                         std::atomic<juce::int64>& framesDone, const std::atomic<bool>& cancel)
{
    const int channels = (int) reader.numChannels;
    const double rate = reader.sampleRate;
    const int block = settings.blockSize;
    auto processor = configuredProcessor (settings);
    processor->setPlayConfigDetails (channels, channels, rate, block);
    processor->prepareToPlay (rate, block);

    auto analyser = settings.plugin->analyser (channels, rate);
    FileResult result { reader.lengthInSamples, rate, channels, 0, {} };

    juce::AudioBuffer<float> buffer (channels, block), inputCopy (channels, block);
    juce::MidiBuffer midi;
    const auto length = reader.lengthInSamples;

    for (juce::int64 start = 0; start < length; start += block)
    {
        if (cancel.load())
            throw std::runtime_error ("stopped");
        const int n = (int) std::min<juce::int64> (block, length - start);
        reader.read (&buffer, 0, n, start, true, channels > 1);
        result.limitedSamples += limitSamples (buffer, n);

        // Automation: each block takes the line's value at its first frame.
        const double t = length > 1 ? (double) start / (double) (length - 1) : 0.0;
        for (const auto& a : settings.automations)
            processor->setParameter (a.index, normalisedFor (*processor, a.index, (float) (a.from + (a.to - a.from) * t)));

        juce::AudioBuffer<float> in (inputCopy.getArrayOfWritePointers(), channels, n);
        for (int c = 0; c < channels; ++c)
            in.copyFrom (c, 0, buffer, c, 0, n);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
        processor->processBlock (view, midi);

        analyser->add (in, view, n, *processor);

        if (! sink (in, view))
            throw std::runtime_error ("writing failed");
        framesDone += n;
    }

    processor->releaseResources();
    result.analysis = analyser->finish();
    return result;
}

FileResult renderFile (const RenderSettings& settings, const juce::File& input, const juce::File& output,
                       std::atomic<juce::int64>& framesDone, const std::atomic<bool>& cancel)
{
    auto reader = checkJob (settings, input, output);
    auto* outputFormat = formatFor (output);
    FileResult result;

    writeAtomically (output, [&] (std::unique_ptr<juce::OutputStream> stream)
    {
        // The writer owns the stream once it exists (and closes it when it goes).
        std::unique_ptr<juce::AudioFormatWriter> writer (outputFormat->createWriterFor (stream.get(), reader->sampleRate, reader->numChannels,
                                                                                        outputBits (settings, *reader), {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();

        try
        {
            result = renderReader (settings, *reader, [&writer] (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>& out)
            {
                return writer->writeFromAudioSampleBuffer (out, 0, out.getNumSamples());
            }, framesDone, cancel);
        }
        catch (const std::runtime_error&)
        {
            return false;
        }
        writer.reset();   // finishes the file (headers, the FLAC stream's end)
        return true;
    });
    return result;
}
}
