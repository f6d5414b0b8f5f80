// What velderkin-render writes: the processors' output bit for bit, in every format it writes,
// with the input's rate, channels and length (counted from the data), in parallel as alone, from a
// saved state, and finite whatever the input holds.
#include "RenderToolRun.h"

#include "QuelvoxParameters.h"

using namespace render_test;

TEST (RenderOutput, FloatWavIsTheProcessorsOutputBitForBit)
{
    Folder folder;
    struct Case
    {
        int channels, block;
        juce::StringArray words;   // the stages and their options, as typed
    };
    const Case cases[] = {
        { 2, 512, { "quelvox", "--set", "threshold=-30", "--set", "ratio=4:1", "--set", "rmsorpeak=rms" } },
        { 1, 100, { "quelvox", "--set", "ratio=1:2", "--automate", "makeupgain=0:24" } },
        { 2, 333, { "varimo", "--set", "direction=ms2lr", "--automate", "sidegain=-12:12" } },
        { 2, 512, { "quelvox", "--automate", "ratio=4:1:1:4", "--automate", "threshold=-50:-10" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.words.joinIntoString (" "));
        writeSignal (folder["in.wav"], c.channels, 44100.0, 20000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        juce::StringArray args (c.words);
        args.addArray ({ "in.wav", "-o", "out.wav", "--block", juce::String (c.block) });
        const auto r = run (folder.dir, args);
        ASSERT_EQ (r.exitCode, 0) << r.err;

        const auto input = readAudio (folder["in.wav"]), output = readAudio (folder["out.wav"]);
        EXPECT_EQ (output.rate, 44100.0);
        EXPECT_EQ (output.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
        expectBitIdentical (output.samples, processInProcess (stagesOf (c.words), input.samples, input.rate, c.block));
    }
}

// Every format the program writes, from every depth it reads: rate, channels and length kept; the
// depth the input's unless --bits says; lossy formats within their codec's error.
TEST (RenderOutput, FormatsAndDepthsAreKept)
{
    Folder folder;
    struct Case
    {
        const char* in;
        int inFormat;
        const char* out;
        const char* bits;
        int outFormat;       // major | subtype expected
        double rate;
    };
    const Case cases[] = {
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "a-out.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 96000.0 },
        { "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "b-out.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000.0 },
        { "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "c-out.aiff", nullptr, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100.0 },
        { "d.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "d-out.wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000.0 },
        { "e.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "e-out.flac", "24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000.0 },
        { "f.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "f-out.wav", "32", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000.0 },
        { "g.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, "g-out.caf", nullptr, SF_FORMAT_CAF | SF_FORMAT_PCM_24, 48000.0 },
        { "h.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, "h-out.rf64", nullptr, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 48000.0 },
        { "i.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, "i-out.w64", nullptr, SF_FORMAT_W64 | SF_FORMAT_PCM_16, 48000.0 },
        { "j.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "j-out.ogg", nullptr, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100.0 },
        { "k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "k-out.opus", nullptr, SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000.0 },
        { "l.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "l-out.mp3", nullptr, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100.0 },
        { "m.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "m-out.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100.0 },
        { "n.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "n-out.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in + juce::String (" -> ") + c.out);
        writeSignal (folder[c.in], 1, c.rate, 5000, c.inFormat);
        const auto input = readAudio (folder[c.in]);   // a lossy input decodes to its own length
        juce::StringArray args { "quelvox", c.in, "-o", c.out, "--set", "makeupgain=0" };
        if (c.bits != nullptr)
            args.addArray ({ "--bits", c.bits });
        const auto r = run (folder.dir, args);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        const auto out = readAudio (folder[c.out]);
        EXPECT_EQ (out.rate, c.rate);
        EXPECT_EQ (out.channels(), 1);
        EXPECT_EQ (out.format, c.outFormat) << std::hex << out.format;
        const int subtype = c.outFormat & SF_FORMAT_SUBMASK;
        const bool lossy = subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS || subtype == SF_FORMAT_MPEG_LAYER_III;
        if (lossy)
            EXPECT_NEAR (out.frames(), input.frames(), 2400);   // encoders pad and trim a little
        else
            EXPECT_EQ (out.frames(), input.frames());
    }
}

// Several inputs into a folder, on several threads: each output is the one a single render gives;
// no progress bar when stderr is not a terminal, one summary on stderr with every stage.
TEST (RenderOutput, SeveralFilesInParallelEqualSingleRenders)
{
    Folder folder;
    for (const auto* name : { "one.wav", "two.wav", "three.flac" })
        writeSignal (folder[name], 2, 48000.0, 30000, juce::String (name).endsWith ("flac") ? SF_FORMAT_FLAC | SF_FORMAT_PCM_24
                                                                                            : SF_FORMAT_WAV | SF_FORMAT_PCM_24);

    const auto r = run (folder.dir, { "varimo", "one.wav", "two.wav", "three.flac", "-o", "out/", "--jobs", "3", "--set", "sidegain=6",
                                      "--plot", "plots/" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.empty());
    EXPECT_FALSE (r.err.containsChar ('\r'));
    EXPECT_TRUE (r.err.contains ("\n3 files, 1.9 s of audio in ")) << r.err;
    EXPECT_TRUE (r.err.contains ("real time (3 threads)\n  1. ++varimo  midgain=0  sidegain=6  direction=lr2ms")) << r.err;

    for (const auto* name : { "one.wav", "two.wav", "three.flac" })
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (run (folder.dir, { "varimo", name, "-o", juce::String ("single-") + name, "--set", "sidegain=6", "-q" }).exitCode, 0);
        expectBitIdentical (readAudio (folder.dir.getChildFile ("out").getChildFile (name)).samples,
                            readAudio (folder.dir.getChildFile (juce::String ("single-") + name)).samples);
        EXPECT_TRUE (folder.dir.getChildFile ("plots").getChildFile (juce::File (name).getFileNameWithoutExtension() + ".png").existsAsFile());
    }
}

// A saved state starts a render as the settings it holds; --set goes on top of it.
TEST (RenderOutput, SavedStatesRoundTrip)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 10000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "a.wav", "--set", "threshold=-40", "--set", "ratio=1:1.5",
                                  "--save-state", "saved.bin", "-q" }).exitCode, 0);

    auto fromFile = render::pluginNamed ("quelvox").create();
    juce::MemoryBlock blob;
    folder["saved.bin"].loadFileAsData (blob);
    fromFile->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_NEAR (fromFile->getParameterScaled (quelvox::threshold), -40.0f, 1.0e-4f);
    EXPECT_NEAR (fromFile->getParameterScaled (quelvox::ratio), 1.5f, 1.0e-4f);

    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "b.wav", "--state", "saved.bin", "-q" }).exitCode, 0);
    expectBitIdentical (readAudio (folder["a.wav"]).samples, readAudio (folder["b.wav"]).samples);

    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "c.wav", "--state", "saved.bin", "--set", "makeupgain=0", "-q" }).exitCode, 0);
    EXPECT_NE (readAudio (folder["c.wav"]).samples.getSample (0, 5000), readAudio (folder["b.wav"]).samples.getSample (0, 5000));
}

// A float file can hold NaN, infinities and absurd levels: they are read as silence or +-2^20
// (+120 dB over full scale), said on stderr, and the output stays finite at the loudest settings.
TEST (RenderOutput, NonFiniteAndHugeSamplesAreLimitedAndSaid)
{
    Folder folder;
    juce::AudioBuffer<float> wild (2, 4000);
    for (int k = 0; k < 4000; ++k)
    {
        const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0e38f, 1.0e30f, 0.5f };
        wild.setSample (0, k, values[k % 5]);
        wild.setSample (1, k, -values[(k + 2) % 5]);
    }
    writeAudio (folder["wild.wav"], wild, 48000.0, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    for (const auto* plugin : { "quelvox", "varimo" })
    {
        SCOPED_TRACE (plugin);
        const auto gain = juce::String (plugin) == "quelvox" ? juce::StringArray { "--set", "makeupgain=60", "--set", "ingain=20" }
                                                             : juce::StringArray { "--set", "ingain=20", "--set", "outgain=20", "--set", "midgain=12" };
        juce::StringArray args { plugin, "wild.wav", "-o", "out.wav" };
        args.addArray (gain);
        const auto r = run (folder.dir, args);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.err.contains ("6400 samples were NaN or beyond +-1048576")) << r.err;
        const auto out = readAudio (folder["out.wav"]);
        ASSERT_EQ (out.frames(), 4000);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < out.frames(); ++k)
                ASSERT_TRUE (std::isfinite (out.samples.getSample (c, k))) << c << " " << k;
    }
}
