// The key from a file: velderkin-render --key (or a stage's keyfile=) feeds ++quelvox's key input
// in step with the input, as a host feeds its key bus, and refuses a key it would have to bend.
#include "RenderToolRun.h"

using namespace render_test;

namespace
{
// The stage in-process with its key bus on, fed from `key` (silence after its end), in blocks.
juce::AudioBuffer<float> keyedInProcess (const render::Stage& stage, juce::AudioBuffer<float> audio, const juce::AudioBuffer<float>& key,
                                         double rate, int block)
{
    const int channels = audio.getNumChannels(), length = audio.getNumSamples();
    auto p = render::configuredProcessor (stage);
    p->setPlayConfigDetails (channels, channels, rate, block);
    auto layout = p->getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::canonicalChannelSet (channels);
    EXPECT_TRUE (p->setBusesLayout (layout));
    p->prepareToPlay (rate, block);
    p->settle();
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);
        juce::AudioBuffer<float> both (2 * channels, n);
        both.clear();
        for (int c = 0; c < channels; ++c)
        {
            both.copyFrom (c, 0, audio, c, start, n);
            if (start < key.getNumSamples())
                both.copyFrom (channels + c, 0, key, c, start, std::min (n, key.getNumSamples() - start));
        }
        p->processBlock (both, midi);
        for (int c = 0; c < channels; ++c)
            audio.copyFrom (c, start, both, c, 0, n);
    }
    return audio;
}
} // namespace

// The render is the processor keyed in-process, bit for bit, for a key shorter than the input
// (silence after its end) in mono and stereo; --key and keyfile= are the same; and the key is
// heard: the render differs from one without it.
TEST (RenderKey, TheKeyFileIsTheKeyBusBitForBit)
{
    Folder folder;
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channels");
        writeSignal (folder["in.wav"], channels, 44100.0, 30000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        writeAudio (folder["key.wav"], swell (channels, 20000, 0.9f, 3), 44100.0, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        const juce::StringArray options { "in.wav", "-o", "out.wav", "--block", "300", "-q" };

        auto withKey = juce::StringArray { "quelvox", "--set", "threshold=-30", "--key", "key.wav" };
        withKey.addArray (options);
        const auto r = run (folder.dir, withKey);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        const auto rendered = readAudio (folder["out.wav"]).samples;
        const auto stages = stagesOf ({ "quelvox", "--set", "threshold=-30", "--key", "key.wav" });
        ASSERT_EQ (stages.size(), 1u);
        EXPECT_EQ (stages[0].keyFile, "key.wav");
        expectBitIdentical (rendered, keyedInProcess (stages[0], readAudio (folder["in.wav"]).samples, readAudio (folder["key.wav"]).samples,
                                                      44100.0, 300));

        ASSERT_EQ (run (folder.dir, { "quelvox:threshold=-30,keyfile=key.wav", "in.wav", "-o", "stage.wav", "--block", "300", "-q" }).exitCode, 0);
        EXPECT_TRUE (bytesOf (folder["stage.wav"]) == bytesOf (folder["out.wav"]));

        ASSERT_EQ (run (folder.dir, { "quelvox", "--set", "threshold=-30", "in.wav", "-o", "plain.wav", "--block", "300", "-q" }).exitCode, 0);
        EXPECT_FALSE (bytesOf (folder["plain.wav"]) == bytesOf (folder["out.wav"]));

        // key=internal set by hand wins over --key's "external": the key is there, unheard.
        ASSERT_EQ (run (folder.dir, { "quelvox", "--set", "threshold=-30", "--set", "key=internal", "--key", "key.wav", "in.wav", "-o",
                                      "unheard.wav", "--block", "300", "-q" }).exitCode, 0);
        EXPECT_TRUE (bytesOf (folder["plain.wav"]) == bytesOf (folder["unheard.wav"]));
    }
}

// A key the renderer would have to resample or remix, a plug-in without a key input, a key from
// standard input or a file that is not there: refused (exit 2), nothing written.
TEST (RenderKey, KeysThatDoNotFitAreRefused)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 4800, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeSignal (folder["rate.wav"], 2, 44100.0, 4800, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeSignal (folder["mono.wav"], 1, 48000.0, 4800, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeSignal (folder["key.wav"], 2, 48000.0, 4800, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    struct Case
    {
        juce::StringArray args;
        const char* says;
    };
    const Case cases[] = {
        { { "quelvox", "--key", "rate.wav" }, "44100 Hz" },
        { { "quelvox", "--key", "mono.wav" }, "1 channel" },
        { { "quelvox:keyfile=mono.wav" }, "1 channel" },
        { { "varimo", "--key", "key.wav" }, "no key input" },
        { { "quelvox", "--key", "-" }, "standard input" },
        { { "quelvox", "--key", "missing.wav" }, "missing.wav" },
        { { "quelvox:keyfile=key.wav", "quelvox" , "--key", "key.wav" }, "one plug-in" },
        { { "quelvox:keyfile=key.wav,keyfile=key.wav" }, "one key file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        auto args = c.args;
        args.addArray ({ "in.wav", "-o", "out.wav", "-q" });
        const auto r = run (folder.dir, args);
        EXPECT_EQ (r.exitCode, 2) << r.err;
        EXPECT_TRUE (r.err.contains (c.says)) << r.err;
        EXPECT_FALSE (folder["out.wav"].exists());
    }
}
