// The LV2 bundles in real hosts from Debian's packages, as a user runs them: lv2file and ecasound
// render a file with settings other than the defaults, and the output is the in-process
// processor's bit for bit at the same block size; jalv takes every parameter by its symbol. Each
// test is skipped where its host is not installed (scripts/setup.sh installs them).
#include "BothPlugins.h"
#include "TestSupport.h"
#include "lv2/Lv2Layout.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using test_support::bitsOf;
using test_support::PluginUnderTest;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

bool installed (const char* program)
{
    juce::ChildProcess which;
    return which.start (juce::StringArray { "which", program }) && which.waitForProcessToFinish (5000) && which.getExitCode() == 0;
}

struct Folder
{
    juce::TemporaryFile dir { "vk-lv2-hosts" };
    Folder() { dir.getFile().createDirectory(); }
    ~Folder() { dir.getFile().deleteRecursively(); }
    juce::File operator[] (const char* name) const { return dir.getFile().getChildFile (name); }
};

// Loud then quiet, at `peak` at most.
juce::AudioBuffer<float> noise (int channels, int frames, float peak = 0.8f)
{
    juce::AudioBuffer<float> b (channels, frames);
    juce::Random random (9);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < frames; ++k)
            b.setSample (c, k, (random.nextFloat() * 2.0f - 1.0f) * (k < frames / 2 ? peak : peak / 16.0f));
    return b;
}

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                          (unsigned) audio.getNumChannels(), 32, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

// Settings other than the defaults for every parameter, as the control ports take them.
std::vector<float> settingsOf (const PluginUnderTest& plugin)
{
    std::vector<float> values;
    juce::Random random (12);
    for (int i = 0; i < plugin.entry.description.numParameters; ++i)
    {
        const auto& d = plugin.entry.description.parameters[i];
        const auto range = lv2_binding::portRangeOf (d);
        values.push_back (d.isToggle() ? (float) (1 - (int) d.startValue)
                                       : std::round ((range.minimum + (range.maximum - range.minimum) * (0.2f + 0.6f * random.nextFloat())) * 4.0f) / 4.0f);
    }
    return values;
}

// The processor in-process, blocks of `blockSize`, with those settings through the ports' inverse
// mappings; the last `keyChannels` of the audio are the key's, the output the main channels.
juce::AudioBuffer<float> inProcess (const PluginUnderTest& plugin, const std::vector<float>& settings, juce::AudioBuffer<float> audio,
                                    int keyChannels = 0)
{
    auto p = plugin.createWith (audio.getNumChannels() - keyChannels, rate, blockSize, keyChannels);
    for (int i = 0; i < (int) settings.size(); ++i)
        p->setParameter (i, lv2_binding::normalisedOfPortValue (plugin.entry.description.parameters[i], settings[(size_t) i]));
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                        std::min (blockSize, audio.getNumSamples() - start));
        p->processBlock (block, midi);
    }
    audio.setSize (audio.getNumChannels() - keyChannels, audio.getNumSamples(), true);
    return audio;
}

int run (const juce::StringArray& command, juce::String& output, const juce::String& lv2Path)
{
    setenv ("LV2_PATH", lv2Path.toRawUTF8(), 1);
    juce::ChildProcess process;
    if (! process.start (command))
        return -1;
    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return (int) process.getExitCode();
}

void expectBitIdentical (const juce::AudioBuffer<float>& got, const juce::AudioBuffer<float>& want)
{
    ASSERT_EQ (got.getNumChannels(), want.getNumChannels());
    ASSERT_EQ (got.getNumSamples(), want.getNumSamples());
    for (int c = 0; c < want.getNumChannels(); ++c)
        for (int k = 0; k < want.getNumSamples(); ++k)
            ASSERT_EQ (bitsOf (got.getSample (c, k)), bitsOf (want.getSample (c, k))) << "channel " << c << " sample " << k;
}

class RealLv2Hosts : public ::testing::TestWithParam<PluginUnderTest> {};
} // namespace

TEST_P (RealLv2Hosts, Lv2fileRendersWhatTheProcessorDoes)
{
    if (! installed ("lv2file"))
        GTEST_SKIP() << "lv2file is not installed";
    const auto& plugin = GetParam();
    for (const auto& v : lv2_binding::variantsOf (plugin.identity, plugin.entry.description))
    {
        SCOPED_TRACE (v.uri);
        Folder folder;
        // A key variant's key ports take the file's channels after the main ones: a key louder
        // than the input at its start and silent at its end, which the output must follow.
        auto input = noise (v.channels + v.keyChannels, 48000 + 77);
        for (int c = v.channels; c < input.getNumChannels(); ++c)
            input.applyGainRamp (c, 0, input.getNumSamples(), 1.0f, 0.0f);
        writeFloatWav (folder["in.wav"], input);
        const auto settings = settingsOf (plugin);

        juce::StringArray command { "lv2file", "-b", juce::String (blockSize), "--ignore-clipping", "-i", folder["in.wav"].getFullPathName(),
                                    "-o", folder["out.wav"].getFullPathName() };
        // Every control the variant has (a mono build has none for what needs two channels).
        for (const auto& port : lv2_binding::portsOf (plugin.entry.description, v))
            if (port.kind == lv2_binding::PortKind::control)
                command.addArray ({ "-p", juce::String (port.symbol) + ":" + juce::String (settings[(size_t) port.item], 9) });
        command.add (v.uri);
        juce::String output;
        ASSERT_EQ (run (command, output, juce::File (plugin.bundles.lv2).getParentDirectory().getFullPathName()), 0) << output;
        const auto out = readWav (folder["out.wav"]);
        expectBitIdentical (out, inProcess (plugin, settings, input, v.keyChannels));
        if (v.keyChannels > 0)
        {
            // The key was heard: without it (the detector on the input) the output differs.
            juce::AudioBuffer<float> mainOnly (v.channels, input.getNumSamples());
            for (int c = 0; c < v.channels; ++c)
                mainOnly.copyFrom (c, 0, input, c, 0, input.getNumSamples());
            const auto unkeyed = inProcess (plugin, settings, mainOnly);
            bool differs = false;
            for (int k = 0; k < out.getNumSamples() && ! differs; ++k)
                differs = bitsOf (out.getSample (0, k)) != bitsOf (unkeyed.getSample (0, k));
            EXPECT_TRUE (differs);
        }
    }
}

TEST_P (RealLv2Hosts, EcasoundRendersWhatTheProcessorDoes)
{
    if (! installed ("ecasound"))
        GTEST_SKIP() << "ecasound is not installed";
    const auto& plugin = GetParam();
    const auto v = lv2_binding::variantsOf (plugin.identity, plugin.entry.description).front();
    // ecasound clips its float output to full scale: a quiet input keeps every sample inside it.
    Folder folder;
    const auto input = noise (v.channels, 48000 + 77, 0.002f);
    writeFloatWav (folder["in.wav"], input);
    const auto settings = settingsOf (plugin);
    const auto expected = inProcess (plugin, settings, input);
    ASSERT_LT (expected.getMagnitude (0, expected.getNumSamples()), 1.0f);

    // ecasound takes its values by the position of every control port, outputs included (a value
    // for an output is ignored): the meters come between the first release's controls and any
    // added since.
    juce::String effect = "-elv2:" + juce::String (v.uri);
    for (const auto& port : lv2_binding::portsOf (plugin.entry.description, v.channels))
        if (port.kind == lv2_binding::PortKind::control)
            effect << "," << juce::String (settings[(size_t) port.item], 9);
        else if (port.kind != lv2_binding::PortKind::audioIn && port.kind != lv2_binding::PortKind::audioOut)
            effect << ",0";
    juce::String output;
    ASSERT_EQ (run ({ "ecasound", "-q", "-z:nodb", "-b:" + juce::String (blockSize), "-f:f32_le,2,48000", "-i", folder["in.wav"].getFullPathName(),
                      "-f:f32_le,2,48000", "-o", folder["out.wav"].getFullPathName(), effect },
                    output, juce::File (plugin.bundles.lv2).getParentDirectory().getFullPathName()),
               0)
        << output;
    expectBitIdentical (readWav (folder["out.wav"]), expected);
}

// jalv (console) on a JACK server of its own: every parameter set by its symbol shows as set.
TEST_P (RealLv2Hosts, JalvSetsEveryParameterBySymbol)
{
    if (! installed ("jalv") || ! installed ("jackd"))
        GTEST_SKIP() << "jalv or jackd is not installed";
    const auto& plugin = GetParam();
    const auto settings = settingsOf (plugin);

    // A JACK server of its own for the run, stopped as a user stops it (a killed one leaves its
    // registration behind, and JACK takes only a few).
    juce::String jalv = "jalv";
    for (int i = 0; i < (int) settings.size(); ++i)
        jalv << " -c " << plugin.entry.description.parameters[i].key << "=" << juce::String (settings[(size_t) i], 6);
    jalv << " '" << plugin.identity.lv2Uri << "'";
    const juce::String script = "export JACK_DEFAULT_SERVER=vk-jalv-$$; "
                                "jackd -n $JACK_DEFAULT_SERVER --no-realtime -d dummy -r 48000 -p 256 > /dev/null 2>&1 & server=$!; "
                                "sleep 1.5; (sleep 2; echo controls; sleep 1) | timeout 15 " + jalv + "; "
                                "kill -TERM $server; wait $server";
    juce::String output;
    run ({ "sh", "-c", script }, output, juce::File (plugin.bundles.lv2).getParentDirectory().getFullPathName());

    // The "controls" command's answer, after the first prompt.
    const auto listed = output.fromFirstOccurrenceOf ("> ", false, false);
    for (int i = 0; i < (int) settings.size(); ++i)
    {
        const juce::String key = plugin.entry.description.parameters[i].key;
        const auto line = listed.fromFirstOccurrenceOf (key + " = ", false, false).upToFirstOccurrenceOf ("\n", false, false);
        ASSERT_TRUE (line.isNotEmpty()) << key << " in\n" << output;
        EXPECT_NEAR (line.getFloatValue(), settings[(size_t) i], 1.0e-4f * std::max (1.0f, std::abs (settings[(size_t) i]))) << key;
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, RealLv2Hosts, test_support::bothPlugins(), test_support::pluginName);
