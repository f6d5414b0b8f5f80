// velderkin-render's command line: every mistake named (the key, the range or the reason), exit 2
// and nothing written or made; the ratio never taken from a bare number; --help and --version; the
// static curve as a table against values worked by hand.
#include "RenderToolRun.h"

#include "ProjectVersion.h"
#include "QuelvoxParameters.h"

#include <map>

using namespace render_test;

TEST (RenderCommandLine, MistakesExitWithTwoAndWriteNothing)
{
    Folder folder;
    writeSignal (folder["stereo.wav"], 2, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    writeSignal (folder["mono.wav"], 1, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    writeSignal (folder["float.wav"], 2, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeSignal (folder["lowrate.wav"], 2, 44100.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeSignal (folder["rate768k.wav"], 2, 768000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    folder["notaudio.wav"].replaceWithText ("not audio at all");
    folder["bad.state"].replaceWithText ("<quelvox ratio=\"0.5\"/>");
    const auto before = folder.names();

    struct Case { juce::StringArray args; const char* says; };
    const Case cases[] = {
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "loudness=3" }, "unknown parameter 'loudness'" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "threshold=10" }, "threshold takes -60 .. 0 dB" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "ratio=3:2" }, "ratio takes a ratio from 40:1 (compresses) through 1:1 to 1:4" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "ratio=50:1" }, "out of range" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "release=fast" }, "release takes 0.1 .. 2 s" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "attack=nan" }, "not a value" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "rmsorpeak=loud" }, "rmsorpeak takes peak or rms" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "threshold" }, "key=value" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--automate", "threshold=-70:0" }, "not two values FROM:TO" },
        { { "quelvox:ratio=4:1,loud=2", "stereo.wav", "-o", "out.wav" }, "unknown parameter 'loud'" },
        { { "quelvox:", "stereo.wav", "-o", "out.wav" }, "no settings after the colon" },
        { { "widen", "stereo.wav", "-o", "out.wav" }, "widen:DB: give the side's change in dB" },
        { { "widen:20", "stereo.wav", "-o", "out.wav" }, "sidegain takes -12 .. 12 dB" },
        { { "varimo", "quelvox", "stereo.wav", "-o", "out.wav", "--set", "ratio=4:1" }, "take one plug-in; in a chain" },
        { { "varimo", "mono.wav", "-o", "out.wav" }, "stereo files only" },
        { { "compressor", "stereo.wav", "-o", "out.wav" }, "unknown plug-in 'compressor': use varimo, quelvox or widen:DB" },
        { { "quelvox", "missing.wav", "-o", "out.wav" }, "missing.wav: no such file" },
        { { "quelvox", "notaudio.wav", "-o", "out.wav" }, "not audio that can be read" },
        { { "quelvox", "stereo.wav", "-o", "out.xyz" }, "unknown audio format .xyz" },
        { { "quelvox", "float.wav", "-o", "out.flac" }, "FLAC holds 16, 24 bits, not 32 (the input's)" },
        { { "quelvox", "stereo.wav", "-o", "out.aiff", "--bits", "32" }, "not 32" },
        { { "quelvox", "stereo.wav", "-o", "out.ogg", "--bits", "16" }, "lossy and has no bits per sample" },
        { { "quelvox", "lowrate.wav", "-o", "out.opus" }, "Opus cannot hold 2 channels at 44100 Hz" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--bits", "20" }, "use 16, 24 or 32" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--block", "0" }, "--block 0: a whole number from 1 to 65536" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--state", "bad.state" }, "not a saved ++quelvox state" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--frobnicate" }, "unknown option --frobnicate" },
        { { "quelvox", "stereo.wav", "mono.wav", "-o", "stereo.wav" }, "several inputs need an output folder" },
        { { "quelvox", "stereo.wav", "mono.wav", "-o", "two.wav" }, "several inputs need an output folder" },
        { { "quelvox", "stereo.wav", "mono.wav", "-o", "new/", "--plot", "p.png" }, "need a folder for their plots" },
        { { "quelvox", "stereo.wav", "-o", "stereo.wav" }, "would replace the input stereo.wav" },
        { { "quelvox", "stereo.wav", "-o", "nowhere/out.wav" }, "no such folder" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--plot", "plot.jpg" }, "plots are .png files" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--save-state", "out.wav" }, "is already written by this render" },
        { { "quelvox", "stereo.wav", "mono.wav", "-o", "made/", "--save-state", "s.bin", "--set", "ratio=9" }, "ratio=9: a bare number" },
        { { "quelvox", "stereo.wav", "-o", "newdir/", "--set", "ratio=9" }, "ratio=9: a bare number" },
        { { "quelvox", "-", "-o", "out.wav", "--automate", "threshold=-40:-10" }, "a pipe's length is known only at its end" },
        { { "quelvox", "stereo.wav", "mono.wav", "-o", "-" }, "standard output takes the render of one input" },
        { { "quelvox", "stereo.wav", "-o", "-", "-t", "flac" }, "--type names the format of files written into a folder" },
        { { "curve", "varimo" }, "only quelvox has a static curve" },
        { { "quelvox:threshold=-30,threshold=-40", "stereo.wav", "-o", "out.wav" }, "threshold is given twice" },
        { { "quelvox:threshold=-30", "stereo.wav", "-o", "out.wav", "--set", "threshold=-40" }, "threshold is given twice" },
        { { "quelvox", "stereo.wav", "-o", "out.wav", "--set", "ratio=4:1", "--automate", "ratio=2:1:8:1" }, "ratio is given twice" },
        { { "quelvox", "stereo.wav", "mono.wav", "-o", "folder/", "-t", "wav/../../x.wav" }, "an extension such as wav or flac" },
        { { "quelvox", "rate768k.wav", "-o", "out.ogg" }, "Ogg Vorbis cannot hold 2 channels at 768000 Hz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        RunOptions options;
        options.input = "RIFF";   // for "-": a stream that is not read
        const auto r = run (folder.dir, c.args, options);
        EXPECT_EQ (r.exitCode, 2) << r.err;
        EXPECT_TRUE (r.err.contains (c.says)) << r.err;
        EXPECT_TRUE (r.out.empty());
        EXPECT_EQ (folder.names(), before);
    }
}

// A name is UTF-8 text or refused: a byte that is not would swallow the bytes after it, and
// "out\xff.wav" would be written as a file of some other format.
TEST (RenderCommandLine, NamesThatAreNotUtf8AreRefused)
{
    Folder folder;
    writeSignal (folder["stereo.wav"], 2, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const auto before = folder.names();
    for (const std::string name : { "out\xff.wav", "out\xc3(.wav", "\xe2\x82.flac" })
    {
        const auto r = runProgram (folder.dir, { VK_RENDER_TOOL, "quelvox", "stereo.wav", "-o", name });
        EXPECT_EQ (r.exitCode, 2) << r.err;
        EXPECT_TRUE (r.err.contains ("argument 4 is not UTF-8 text")) << r.err;
        EXPECT_EQ (folder.names(), before);
    }
}

// "ratio 4" is 4:1 compression to most users and 1:4 expansion to the plug-in's own number: a bare
// number is refused with both spellings; either spelling renders what it says.
TEST (RenderCommandLine, TheRatioIsWrittenAsARatio)
{
    Folder folder;
    struct Case { const char* value; int exitCode; const char* says; double display; };
    const Case cases[] = {
        { "4", 2, "ratio=4: a bare number is ambiguous; write 4:1 to compress or 1:4 to expand", 0.0 },
        { "0.25", 2, "ratio=0.25: a bare number is ambiguous; write 4:1 to compress or 1:4 to expand", 0.0 },
        { "2.5", 2, "write 2.5:1 to compress or 1:2.5 to expand", 0.0 },
        { "4:1", 0, "", 0.25 },
        { "1:4", 0, "", 4.0 },
        { "1:1", 0, "", 1.0 },
        { " 8 : 1 ", 0, "", 0.125 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto r = run (folder.dir, { "quelvox", "x.wav", "-o", "y.wav", "--save-state", "s.bin", "--set", juce::String ("ratio=") + c.value });
        if (c.exitCode == 2)
        {
            EXPECT_EQ (r.exitCode, 2);
            EXPECT_TRUE (r.err.contains (c.says)) << r.err;
            continue;
        }
        // Parsed as the program parses it; x.wav does not exist, so the render itself is refused.
        const auto stages = stagesOf ({ "quelvox", "--set", juce::String ("ratio=") + c.value });
        auto processor = render::configuredProcessor (stages.front());
        EXPECT_NEAR (processor->getParameterScaled (quelvox::ratio), c.display, 1.0e-5);
    }
}

TEST (RenderCommandLine, HelpAndVersion)
{
    Folder folder;
    for (const auto* flag : { "--version", "-V" })
    {
        const auto r = run (folder.dir, { flag });
        EXPECT_EQ (r.exitCode, 0);
        EXPECT_EQ (r.out, std::string ("velderkin-render ") + project_version::text + "\n");
    }
    for (const auto& args : { juce::StringArray { "--help" }, juce::StringArray { "quelvox", "in.wav", "-h" } })
    {
        const auto r = run (folder.dir, args);
        EXPECT_EQ (r.exitCode, 0);
        EXPECT_NE (r.out.find ("usage:"), std::string::npos);
        EXPECT_NE (r.out.find ("varimo:direction=lr2ms quelvox:ratio=4:1"), std::string::npos);
        EXPECT_TRUE (r.err.isEmpty());
    }

    // A plug-in's keys, as --set takes them: key, readable name, values and default, one line each.
    for (const auto& args : { juce::StringArray { "keys", "quelvox" }, juce::StringArray { "--help", "quelvox" } })
    {
        const auto r = run (folder.dir, args);
        EXPECT_EQ (r.exitCode, 0) << r.err;
        for (const auto* line : { "ratio         Ratio", "threshold     Threshold     -60 .. 0 dB", "detect        RMS window    64 .. 4096 samples",
                                  "rmsorpeak     Detection     peak or rms" })
            EXPECT_NE (r.out.find (line), std::string::npos) << line << "\n" << r.out;
        EXPECT_NE (r.out.find (" 2:1\n"), std::string::npos) << r.out;   // the ratio's default, as typed
    }
    const auto unknown = run (folder.dir, { "keys", "compressor" });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (folder.names().isEmpty());
}

// The static curve as a table, against values worked by hand from the curve's definition (to the
// table's resolution: 8192 steps of level, coarse in dB at low levels).
TEST (RenderCommandLine, CurveTableFollowsTheHandWorkedCurve)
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
        juce::StringArray args { "curve", "quelvox", "--from", "-60", "--to", "0", "--step", "1" };
        for (const auto& s : c.sets)
            args.addArray ({ "--set", s });
        const auto r = run (folder.dir, args);
        ASSERT_EQ (r.exitCode, 0) << r.err;

        std::map<int, double> table;
        for (const auto& line : juce::StringArray::fromLines (juce::String (r.out).trim()))
            table[juce::roundToInt (line.upToFirstOccurrenceOf ("\t", false, false).getDoubleValue())]
                = line.fromFirstOccurrenceOf ("\t", false, false).getDoubleValue();
        EXPECT_EQ (table.size(), 61u);
        for (const auto& [in, out] : c.points)
        {
            // One table step is 1/8192 of full scale: at a low level that is a sizeable fraction of a
            // dB, which a steep curve passes on.
            const double level = std::pow (10.0, in / 20.0);
            const double resolution = 20.0 * std::log10 (1.0 + 1.0 / (8191.0 * level));
            EXPECT_NEAR (table[(int) in], out, 0.01 + 1.5 * resolution) << "input " << in << " dB";
        }
    }
}
