// velderkin-render as a user runs it: the built program on real files written and read back
// through JUCE's formats. Its output against the processors run in-process, its formats, its
// errors (code 2, nothing written), the static curve against hand-worked values, and the plots.
#include "Renderer.h"

#include "QuelvoxAudioProcessor.h"
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using test_support::bitsOf;

namespace
{
// Result of one run of the tool: the exit code and everything it printed, standard output and
// standard error mixed in one string, so a test can only check that a message appears, not which
// stream carried it.
struct Run
{
    // Stays -1 when the child process could not be started; a test asserting 0 or 2 then fails
    // instead of reading an empty run as a success.
    int exitCode = -1;
    juce::String output;
};

// The program with `args`, in `folder`; its stdout and stderr together.
Run run (const juce::File& folder, const juce::StringArray& args)
{
    // The child inherits the working directory, and the tool resolves relative names such as
    // "in.wav" or "out" against it; the current one is saved so it can be put back once the child
    // has finished.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    juce::StringArray command { VK_RENDER_TOOL };
    command.addArray (args);
    juce::ChildProcess process;
    Run result;
    // If starting fails, nothing is read and the result keeps exit code -1 and empty output.
    if (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // readAllProcessOutput returns only once the child's output is closed, so the wait that
        // follows mostly collects the exit status; its bound is 60000 milliseconds.
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        result.exitCode = (int) process.getExitCode();
    }
    // Restored on both paths, whether or not the child started, so later tests resolve paths as
    // before.
    previous.setAsCurrentWorkingDirectory();
    return result;
}

// A fresh directory per test, named after a temporary file, so each test sees only the files it
// made itself.
struct Folder
{
    juce::TemporaryFile temporary { "vk-render" };
    // Initialised from `temporary`, which it relies on being declared first: members are built in
    // declaration order.
    juce::File dir = temporary.getFile();

    Folder() { dir.createDirectory(); }
    // The destructor body removes the directory and its contents before the members, including
    // `temporary`, are destroyed.
    ~Folder() { dir.deleteRecursively(); }

    // Only a path; nothing is created until a test writes to it.
    juce::File operator[] (const char* name) const { return dir.getChildFile (name); }

    // Top-level names only, sorted with case counting; the mistakes test compares this listing
    // before and after each run to prove nothing was written.
    juce::StringArray names() const
    {
        juce::StringArray all;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            all.add (f.getFileName());
        all.sort (false);
        return all;
    }
};

// Noise with a slow level swell, written as `bits` (32 with `asFloat` for float).
void writeSignal (const juce::File& file, int channels, double rate, int frames, int bits, bool asFloat = false)
{
    // The fixed seed 7 makes every call with the same channels and frames produce the same
    // samples. The envelope sin(3k/frames) starts at 0, peaks near k = 0.52 x frames, and ends at
    // sin(3), about 0.14, so levels sweep across the curve.
    juce::AudioBuffer<float> buffer (channels, frames);
    juce::Random random (7);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < frames; ++k)
            buffer.setSample (c, k, (float) (0.8 * std::sin (3.0 * k / frames) * (random.nextFloat() * 2.0f - 1.0f)));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The format comes from the extension; an unrecognised one fails the assertion, which returns
    // from this void function.
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);
    // FileOutputStream keeps an existing file's bytes, so the old file is removed first; the loops
    // reuse names such as in.wav.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned) channels, bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFileName() << " " << bits;
    // Ownership passes to the writer only once it exists. If creation failed, the assertion above
    // returns with the stream still held by the unique_ptr, which frees it.
    stream.release();
    // The header is finished when `writer` is destroyed at the end of the function, before the
    // tool reads the file.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, frames));
    // Confirms the format chose what the caller meant: for WAV, 32 bits gives float data, so
    // `asFloat` must be true then.
    ASSERT_EQ (writer->isFloatingPoint(), asFloat);
}

// What readAudio returns: the samples, rate, depth and whether the file held float data.
struct Audio
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Audio a;
    // An unreadable file gives rate 0 and an empty buffer, so the following comparisons fail
    // instead of crashing.
    if (reader == nullptr)
        return a;
    a.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Reads every frame from the file's start into the buffer's start; the two `true` flags fill
    // both the left and right channel slots.
    reader->read (&a.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    a.rate = reader->sampleRate;
    a.bits = (int) reader->bitsPerSample;
    a.isFloat = reader->usesFloatingPointData;
    return a;
}

// The processor in-process over the same audio in the same blocks: settings as normalised values,
// automation as the program documents it (each block takes the line's display value at its first
// frame, t = start / (length - 1)).
juce::AudioBuffer<float> processInProcess (PluginProcessor& p, juce::AudioBuffer<float> audio, double rate, int block,
                                           int automatedIndex = -1, float from = 0.0f, float to = 0.0f)
{
    // `audio` arrives by value, so the caller's buffer is untouched and the copy is processed in
    // place and returned.
    const int channels = audio.getNumChannels(), length = audio.getNumSamples();
    // The channel layout is set before prepareToPlay, so the processor prepares for the same
    // channel count the tool uses.
    p.setPlayConfigDetails (channels, channels, rate, block);
    p.prepareToPlay (rate, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);
        // An index of -1 means no automation, and the settings applied by the caller stay fixed.
        if (automatedIndex >= 0)
        {
            // For example, with 20000 frames in blocks of 100 from 0 to 24 dB, the block at 10000
            // gets t = 10000 / 19999 and 12.0006 dB, and the last block, at 19900, gets 23.88 dB,
            // so the line's end value is never applied.
            const double t = length > 1 ? (double) start / (double) (length - 1) : 0.0;
            p.setParameter (automatedIndex, p.toNormalised (automatedIndex, (float) (from + (to - from) * t)));
        }
        // A view over this block's frames in `audio`, so processBlock writes straight into the
        // buffer that is returned.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
        // The MIDI buffer stays empty throughout; only audio is compared.
        p.processBlock (view, midi);
    }
    return audio;
}

// Compares bit patterns, not float values, so a NaN equals the same NaN while -0 and +0 differ;
// the first mismatch stops the check and names its channel and frame.
void expectBitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int k = 0; k < a.getNumSamples(); ++k)
            ASSERT_EQ (bitsOf (a.getSample (c, k)), bitsOf (b.getSample (c, k))) << "channel " << c << " frame " << k;
}
} // namespace

// The built tool and the processor run in-process get the same input and block size and must agree
// bit for bit.
TEST (RenderTool, FloatWavOutputIsTheProcessorsOutputBitForBit)
{
    Folder folder;
    // `args` is what the tool is given; `settings` applies the same values to an in-process
    // processor; `automated`, `from` and `to` describe one automation line, with -1 meaning none.
    struct Case
    {
        const char* plugin;
        int channels, block;
        juce::StringArray args;
        std::function<void (PluginProcessor&)> settings;
        int automated;
        float from, to;
    };
    const Case cases[] = {
        { "quelvox", 2, 512, { "--set", "threshold=-30", "--set", "ratio=4:1", "--set", "rmsorpeak=rms" },
          [] (PluginProcessor& p) { p.setParameter (quelvox::threshold, quelvox::thresholdFromDb (-30.0f));
                                    // The ratio's display value is the second number over the
                                    // first: "4:1" is 0.25 here and "1:2" is 2.0 in the next case.
                                    p.setParameter (quelvox::ratio, quelvox::ratioFromDisplay (0.25f));
                                    p.setParameter (quelvox::rmsOrPeak, 1.0f); }, -1, 0.0f, 0.0f },
        { "quelvox", 1, 100, { "--set", "ratio=1:2", "--automate", "makeupgain=0:24" },
          [] (PluginProcessor& p) { p.setParameter (quelvox::ratio, quelvox::ratioFromDisplay (2.0f)); }, quelvox::makeupGain, 0.0f, 24.0f },
        { "varimo", 2, 333, { "--set", "direction=ms2lr", "--automate", "sidegain=-12:12" },
          [] (PluginProcessor& p) { p.setParameter (varimo::direction, 1.0f); }, varimo::sideGain, -12.0f, 12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.plugin + juce::String (" ") + c.args.joinIntoString (" "));
        // Overwritten for each case, as 32-bit float WAV, so the tool's float output can match the
        // processor exactly.
        writeSignal (folder["in.wav"], c.channels, 44100.0, 20000, 32, true);
        // 20000 frames fill blocks of 100 exactly but leave a last short block of 32 frames with
        // 512 and of 20 frames with 333.
        juce::StringArray args { c.plugin, "in.wav", "-o", "out.wav", "--block", juce::String (c.block) };
        args.addArray (c.args);
        const auto r = run (folder.dir, args);
        ASSERT_EQ (r.exitCode, 0) << r.output;

        const auto input = readAudio (folder["in.wav"]), output = readAudio (folder["out.wav"]);
        EXPECT_EQ (output.rate, 44100.0);
        EXPECT_TRUE (output.isFloat);
        // A new processor for each case, so no settings or state carry over from the one before.
        auto processor = render::pluginNamed (c.plugin).create();
        c.settings (*processor);
        expectBitIdentical (output.samples, processInProcess (*processor, input.samples, input.rate, c.block, c.automated, c.from, c.to));
    }
}

// The output keeps the input's rate, channels and depth in every format, unless --bits says.
TEST (RenderTool, FormatsAndDepthsAreKept)
{
    Folder folder;
    struct Case { const char* in; int bits; bool isFloat; const char* out; const char* bitsOption; int outBits; bool outFloat; };
    // Three cases keep the input's depth; three change it with --bits, such as 32-bit float WAV
    // into 24-bit integer FLAC.
    for (const auto& c : { Case { "a.wav", 16, false, "a-out.wav", nullptr, 16, false },
                           Case { "b.wav", 24, false, "b-out.flac", nullptr, 24, false },
                           Case { "c.flac", 16, false, "c-out.aiff", nullptr, 16, false },
                           Case { "d.aiff", 24, false, "d-out.wav", "16", 16, false },
                           Case { "e.wav", 32, true, "e-out.flac", "24", 24, false },
                           Case { "f.flac", 24, false, "f-out.wav", "32", 32, true } })
    {
        SCOPED_TRACE (c.in + juce::String (" -> ") + c.out);
        writeSignal (folder[c.in], 1, 96000.0, 5000, c.bits, c.isFloat);
        juce::StringArray args { "quelvox", c.in, "-o", c.out };
        if (c.bitsOption != nullptr)
            args.addArray ({ "--bits", c.bitsOption });
        const auto r = run (folder.dir, args);
        ASSERT_EQ (r.exitCode, 0) << r.output;
        const auto out = readAudio (folder[c.out]);
        EXPECT_EQ (out.rate, 96000.0);
        EXPECT_EQ (out.samples.getNumChannels(), 1);
        // Rate, channel count and frame count must all come through a change of format unchanged.
        EXPECT_EQ (out.samples.getNumSamples(), 5000);
        EXPECT_EQ (out.bits, c.outBits);
        EXPECT_EQ (out.isFloat, c.outFloat);
    }
}

// Every mistake is named (the key, the range or the reason), exits with 2 and writes nothing: no
// output, no state, no plot, no temporary file.
TEST (RenderTool, MistakesExitWithTwoAndWriteNothing)
{
    Folder folder;
    writeSignal (folder["stereo.wav"], 2, 48000.0, 4000, 24);
    writeSignal (folder["mono.wav"], 1, 48000.0, 4000, 24);
    writeSignal (folder["float.wav"], 2, 48000.0, 4000, 32, true);
    // Carries a .wav name but holds text, for the unreadable-input case.
    folder["notaudio.wav"].replaceWithText ("not audio at all");
    folder["bad.state"].replaceWithText ("<quelvox ratio=\"0.5\"/>");
    // Taken after the fixtures exist; every case must leave exactly this listing, so a stray
    // output, state, plot or temporary file fails it.
    const auto before = folder.names();

    struct Case { juce::StringArray args; const char* says; };
    // Each `says` is a fragment the output must contain. The save-state case has two inputs and a
    // file output but expects the ratio message, and its state file must not appear.
    const Case cases[] = {
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "loudness=3" }, "unknown parameter 'loudness'" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "threshold=10" }, "threshold takes -60 .. 0 dB" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "ratio=3:2" }, "ratio takes 0.025 .. 4, or a ratio" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "ratio=50:1" }, "out of range" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "release=fast" }, "release takes 0.1 .. 2 s" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "attack=nan" }, "not a value" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "rmsorpeak=loud" }, "rmsorpeak takes peak or rms" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "threshold" }, "key=value" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--automate", "threshold=-70:0" }, "not two values FROM:TO" },
        { { "varimo", "mono.wav", "-o", "out.wav" }, "stereo files only" },
        { { "compressor", "stereo.wav", "-o", "out.wav" }, "unknown plug-in" },
        { { "quelvox", "missing.wav", "-o", "out.wav" }, "no such file" },
        { { "quelvox", "notaudio.wav", "-o", "out.wav" }, "not a readable" },
        { { "quelvox", "stereo.wav", "-o", "out.mp3" }, "unknown audio format" },
        { { "quelvox", "float.wav", "-o", "out.flac" }, "FLAC file holds 16, 24 bits, not 32" },
        { { "quelvox", "stereo.wav", "-o", "out.aiff", "--bits", "32" }, "not 32" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--bits", "20" }, "use 16, 24 or 32" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--block", "0" }, "--block 0: a whole number from 1 to 65536" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--state", "bad.state" }, "not a saved ++quelvox state" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--frobnicate" }, "unknown option --frobnicate" },
        { { "quelvox", "stereo.wav", "mono.wav", "-o", "stereo.wav" }, "need an output folder" },
        { { "quelvox", "stereo.wav", "-o", "stereo.wav" }, "would replace its input" },
        { { "quelvox", "stereo.wav", "-o", "nowhere/out.wav" }, "no such folder" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--plot", "plot.jpg" }, "plots are .png files" },
        { { "quelvox", "stereo.wav", "mono.wav", "-o", "out.wav", "--save-state", "s.bin", "--set", "ratio=9" }, "ratio takes" },
        { { "curve", "varimo" }, "only quelvox has a static curve" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto r = run (folder.dir, c.args);
        // Each mistake must end with exit code 2.
        EXPECT_EQ (r.exitCode, 2) << r.output;
        EXPECT_TRUE (r.output.contains (c.says)) << r.output;
        EXPECT_EQ (folder.names(), before);
    }
}

// The static curve as a table, against values worked by hand from the curve's definition (to the
// table's resolution: 8192 steps of level, coarse in dB at low levels).
TEST (RenderTool, CurveTableFollowsTheHandWorkedCurve)
{
    Folder folder;
    struct Case { juce::StringArray sets; std::vector<std::pair<double, double>> points; };
    const Case cases[] = {
        // 4:1 above -20 dB: 10 dB over comes out 2.5 dB over.
        { { "ratio=4:1", "threshold=-20", "makeupgain=0" }, { { -60, -60 }, { -30, -30 }, { -10, -17.5 }, { 0, -15 } } },
        // 1:2 below -30 dB: 10 dB under goes 20 dB under.
        { { "ratio=1:2", "threshold=-30", "makeupgain=0" }, { { -50, -70 }, { -40, -50 }, { -20, -20 }, { 0, 0 } } },
        // 2:1 with the full knee (+-6 dB): none at the knee's foot and at the threshold,
        // (T - L)(1 - R)(L - T + 6) / 12 inside, the full slope from its top.
        { { "ratio=2:1", "threshold=-20", "makeupgain=0", "softknee=1" },
          { { -26, -26 }, { -20, -20 }, { -17, -18.125 }, { -14, -17 }, { -4, -12 } } },
        // The input gain moves the curve left, the makeup gain moves it up.
        { { "ratio=2:1", "threshold=-20", "makeupgain=12", "ingain=6" }, { { -40, -22 }, { -26, -8 }, { -16, -3 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sets.joinIntoString (" "));
        // From -60 to 0 dB in steps of 1 the table has 61 rows.
        juce::StringArray args { "curve", "quelvox", "--from", "-60", "--to", "0", "--step", "1" };
        for (const auto& s : c.sets)
            args.addArray ({ "--set", s });
        const auto r = run (folder.dir, args);
        ASSERT_EQ (r.exitCode, 0) << r.output;

        std::map<int, double> table;
        // Each row is "input<TAB>output"; the input is rounded to the nearest integer, so a
        // printed -17.0000 is filed under -17.
        for (const auto& line : juce::StringArray::fromLines (r.output.trim()))
            table[juce::roundToInt (line.upToFirstOccurrenceOf ("\t", false, false).getDoubleValue())]
                = line.fromFirstOccurrenceOf ("\t", false, false).getDoubleValue();
        // Checks the 61 distinct rows; rows whose inputs rounded to the same key would collapse
        // and lower the count.
        EXPECT_EQ (table.size(), 61u);
        for (const auto& [in, out] : c.points)
        {
            // One table step is 1/8192 of full scale: at a low level that is a sizeable fraction of a
            // dB, which a steep curve passes on.
            const double level = std::pow (10.0, in / 20.0);
            // At -60 dB the level is 0.001 and one step is about 1.0 dB, giving a tolerance near
            // 1.51 dB; at 0 dB a step is about 0.001 dB, so the tolerance is close to 0.01.
            const double resolution = 20.0 * std::log10 (1.0 + 1.0 / (8191.0 * level));
            // A missing key reads as 0 through operator[], which fails every point except an
            // expected output of 0.
            EXPECT_NEAR (table[(int) in], out, 0.01 + 1.5 * resolution) << "input " << in << " dB";
        }
    }
}

// The plots decode at 1200 x 600 and draw inside their plot areas.
TEST (RenderTool, PlotsDecodeAndShowTheirData)
{
    Folder folder;
    // One second of stereo, enough for both panels to draw.
    writeSignal (folder["in.wav"], 2, 48000.0, 48000, 24);
    for (const auto* plugin : { "quelvox", "varimo" })
    {
        SCOPED_TRACE (plugin);
        const auto r = run (folder.dir, { plugin, "in.wav", "-o", "out.wav", "--plot", "plot.png" });
        ASSERT_EQ (r.exitCode, 0) << r.output;
        const auto image = juce::ImageFileFormat::loadFrom (folder["plot.png"]);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 1200);
        EXPECT_EQ (image.getHeight(), 600);

        // Plot areas: the curve and the time panel side by side, or the two time panels stacked.
        const auto areas = juce::String (plugin) == "quelvox"
                               ? std::vector<juce::Rectangle<int>> { { 95, 75, 410, 440 }, { 645, 75, 520, 440 } }
                               : std::vector<juce::Rectangle<int>> { { 95, 75, 1070, 240 }, { 95, 375, 1070, 140 } };
        // The bottom-right corner lies outside every plot area listed above and is taken as the
        // background colour.
        const auto background = image.getPixelAt (1190, 590);
        for (const auto& area : areas)
        {
            int coloured = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    // Only pixels that differ from the background and have saturation over 0.3
                    // count, so grey grid lines and text are not counted.
                    coloured += p != background && p.getSaturation() > 0.3f ? 1 : 0;
                }
            EXPECT_GT (coloured, 500) << area.toString();
        }
        // Removed so the next plug-in's check cannot pass on the previous plot.
        folder["plot.png"].deleteFile();
    }
}

// Several inputs into a folder, on several threads: each output is the one a single render gives;
// no progress bar when stderr is not a terminal, one summary line.
TEST (RenderTool, SeveralFilesInParallelEqualSingleRenders)
{
    Folder folder;
    for (const auto* name : { "one.wav", "two.wav", "three.flac" })
        writeSignal (folder[name], 2, 48000.0, 30000, 24);

    // Here -o and --plot name folders; each input gets its own output and plot inside them.
    const auto r = run (folder.dir, { "varimo", "one.wav", "two.wav", "three.flac", "-o", "out", "--jobs", "3", "--set", "sidegain=6",
                                      "--plot", "plots" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    // A progress bar redraws its line with carriage returns; the tool's stderr is a pipe here, so
    // none may appear.
    EXPECT_FALSE (r.output.containsChar ('\r'));
    // Three files of 30000 frames at 48000 Hz total 1.875 s, printed as 1.9.
    EXPECT_TRUE (r.output.startsWith ("3 files, 1.9 s of audio in ")) << r.output;
    EXPECT_TRUE (r.output.contains ("real time (3 threads)"));

    for (const auto* name : { "one.wav", "two.wav", "three.flac" })
    {
        SCOPED_TRACE (name);
        // The same settings applied to a single file; the parallel output must match it bit for
        // bit.
        ASSERT_EQ (run (folder.dir, { "varimo", name, "-o", juce::String ("single-") + name, "--set", "sidegain=6", "-q" }).exitCode, 0);
        expectBitIdentical (readAudio (folder.dir.getChildFile ("out").getChildFile (name)).samples,
                            readAudio (folder.dir.getChildFile (juce::String ("single-") + name)).samples);
        // A plot takes its input's name without the extension, so three.flac gives
        // plots/three.png.
        EXPECT_TRUE (folder.dir.getChildFile ("plots").getChildFile (juce::File (name).getFileNameWithoutExtension() + ".png").existsAsFile());
    }
}

// A saved state starts a render as the settings it holds; --set goes on top of it.
TEST (RenderTool, SavedStatesRoundTrip)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 10000, 32, true);
    // Per the display rule above, "1:1.5" is stored as 1.5, which the check on the loaded state
    // expects.
    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "a.wav", "--set", "threshold=-40", "--set", "ratio=1:1.5",
                                  "--save-state", "saved.bin", "-q" }).exitCode, 0);

    QuelvoxAudioProcessor fromFile;
    juce::MemoryBlock blob;
    folder["saved.bin"].loadFileAsData (blob);
    // The saved bytes are loaded into a processor directly, which shows the file is that
    // processor's own state format.
    fromFile.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_NEAR (fromFile.getParameterScaled (quelvox::threshold), -40.0f, 1.0e-4f);
    EXPECT_NEAR (fromFile.getParameterScaled (quelvox::ratio), 1.5f, 1.0e-4f);

    // The state alone must reproduce the render made from the --set options.
    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "b.wav", "--state", "saved.bin", "-q" }).exitCode, 0);
    expectBitIdentical (readAudio (folder["a.wav"]).samples, readAudio (folder["b.wav"]).samples);

    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "c.wav", "--state", "saved.bin", "--set", "makeupgain=0", "-q" }).exitCode, 0);
    // The sample must differ, which holds only if the state's makeup gain is not already 0.
    EXPECT_NE (readAudio (folder["c.wav"]).samples.getSample (0, 5000), readAudio (folder["b.wav"]).samples.getSample (0, 5000));
}

// A render stopped between blocks leaves neither the output nor its temporary file.
TEST (RenderTool, StoppedRenderLeavesNoFile)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 10000, 24);
    render::RenderSettings settings;
    settings.plugin = &render::pluginNamed ("quelvox");
    std::atomic<juce::int64> done { 0 };
    // Already set, so the render is stopped before writing its output and must throw.
    const std::atomic<bool> stop { true };
    EXPECT_THROW (render::renderFile (settings, folder["in.wav"], folder["out.wav"], done, stop), std::runtime_error);
    // Only the input remains: no output and no temporary file.
    EXPECT_EQ (folder.names(), juce::StringArray { "in.wav" });
}

// A header that claims more than the file holds (a recording cut short, or a hostile file) renders
// what the bytes can carry, at once, instead of hours of silence.
TEST (RenderTool, DamagedHeadersRenderWhatTheFileHolds)
{
    Folder folder;
    // 1000 stereo 16-bit frames, 4 bytes each, so the data chunk holds 4000 bytes.
    writeSignal (folder["cut.wav"], 2, 48000.0, 1000, 16);
    juce::MemoryBlock bytes;
    folder["cut.wav"].loadFileAsData (bytes);
    auto* data = static_cast<char*> (bytes.getData());
    int dataChunk = -1;
    // The scan starts after the 12-byte RIFF header and stops at the first "data" tag; its size
    // field follows 4 bytes later.
    for (int i = 12; i + 8 <= (int) bytes.getSize() && dataChunk < 0; ++i)
        if (std::memcmp (data + i, "data", 4) == 0)
            dataChunk = i;
    ASSERT_GT (dataChunk, 0);
    // At 4 bytes per frame this claims about 537 million frames, over three hours at 48000 Hz.
    const juce::uint32 claimed = 0x7ffffff0u;
    std::memcpy (data + dataChunk + 4, &claimed, 4);
    folder["cut.wav"].replaceWithData (bytes.getData(), bytes.getSize());

    const auto r = run (folder.dir, { "quelvox", "cut.wav", "-o", "out.wav", "-q" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    const auto out = readAudio (folder["out.wav"]);
    EXPECT_GE (out.samples.getNumSamples(), 1000);
    // Up to one frame per 4 bytes of the whole file may be read past the real data, but no more.
    EXPECT_LE (out.samples.getNumSamples(), 1000 + (int) bytes.getSize() / 4);
}

// A float file can hold NaN, infinities and absurd levels: they are read as silence or +-2^20
// (+120 dB over full scale), said on stderr, and the output stays finite at the loudest settings.
TEST (RenderTool, NonFiniteAndHugeSamplesAreLimitedAndSaid)
{
    Folder folder;
    {
        juce::AudioBuffer<float> buffer (2, 4000);
        for (int k = 0; k < 4000; ++k)
        {
            // Channel 0 cycles through these five values; channel 1 takes them two places later,
            // negated. In each channel four of every five lie beyond the limit.
            const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0e38f, 1.0e30f, 0.5f };
            buffer.setSample (0, k, values[k % 5]);
            buffer.setSample (1, k, -values[(k + 2) % 5]);
        }
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (folder["wild.wav"]);
        // 32 bits in WAV gives float data, so NaN, infinities and huge values are stored as they
        // are.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 32, {}, 0));
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, 4000));
    }

    for (const auto* plugin : { "quelvox", "varimo" })
    {
        SCOPED_TRACE (plugin);
        // The largest gains each plug-in offers here, to push limited samples as hard as possible.
        const auto gain = juce::String (plugin) == "quelvox" ? juce::StringArray { "--set", "makeupgain=60", "--set", "ingain=20" }
                                                             : juce::StringArray { "--set", "ingain=20", "--set", "outgain=20", "--set", "midgain=12" };
        juce::StringArray args { plugin, "wild.wav", "-o", "out.wav" };
        args.addArray (gain);
        const auto r = run (folder.dir, args);
        ASSERT_EQ (r.exitCode, 0) << r.output;
        // 2 channels x 4000 frames x 4 out-of-range values in every 5 gives 6400.
        EXPECT_TRUE (r.output.contains ("6400 samples were NaN or beyond +-1048576")) << r.output;
        const auto out = readAudio (folder["out.wav"]);
        // Every output sample must be finite, on both channels, at these gains.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < out.samples.getNumSamples(); ++k)
                ASSERT_TRUE (std::isfinite (out.samples.getSample (c, k))) << c << " " << k;
    }
}
