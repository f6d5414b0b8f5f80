// Batches as make -k runs them: every output and plot name unique (a second "vocal" is numbered,
// never written over the first), inputs that cannot be rendered reported and skipped while the
// others render, folders taken as their audio files, and -o for several inputs a folder.
#include "RenderToolRun.h"

using namespace render_test;

namespace
{
constexpr int wav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24, flac24 = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;

void write (const juce::File& file, int format, int seed, int channels = 2)
{
    file.getParentDirectory().createDirectory();
    writeAudio (file, swell (channels, 4800, 0.5f, seed), 48000.0, format);
}
} // namespace

TEST (RenderBatch, NamesThatWouldCollideAreNumbered)
{
    Folder folder;
    write (folder["vocal.wav"], wav24, 1);
    write (folder["vocal.flac"], flac24, 2);
    write (folder["a/x.wav"], wav24, 3);
    write (folder["b/x.wav"], wav24, 4);

    const auto r = run (folder.dir, { "quelvox", "vocal.wav", "vocal.flac", "a/x.wav", "b/x.wav", "-o", "out/", "--plot", "plots/" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.err.contains ("b/x.wav: written as " + folder["out/x-2.wav"].getFullPathName())) << r.err;
    EXPECT_TRUE (r.err.contains ("vocal.flac: its plot is written as " + folder["plots/vocal-2.png"].getFullPathName())) << r.err;

    struct Expected { const char* output; const char* input; const char* plot; };
    for (const auto& e : { Expected { "out/vocal.wav", "vocal.wav", "plots/vocal.png" }, Expected { "out/vocal.flac", "vocal.flac", "plots/vocal-2.png" },
                           Expected { "out/x.wav", "a/x.wav", "plots/x.png" }, Expected { "out/x-2.wav", "b/x.wav", "plots/x-2.png" } })
    {
        SCOPED_TRACE (e.output);
        ASSERT_EQ (run (folder.dir, { "quelvox", e.input, "-o", "single.wav", "--bits", "24", "-q" }).exitCode, 0);
        expectBitIdentical (readAudio (folder[e.output]).samples, readAudio (folder["single.wav"]).samples);
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder[e.plot]).isValid());
    }
}

// One input that cannot be read or rendered does not stop the others: each is named on stderr
// with its reason, the rest are written, and the exit status says that something failed. With no
// input to render at all, nothing is written or made.
TEST (RenderBatch, InputsThatCannotBeRenderedAreSkipped)
{
    Folder folder;
    write (folder["good1.wav"], wav24, 1);
    write (folder["good2.flac"], flac24, 2);
    write (folder["mono.wav"], wav24, 3, 1);
    folder["song.mp3"].replaceWithText ("ID3 this is no MP3 at all");

    const auto r = run (folder.dir, { "varimo", "good1.wav", "song.mp3", "missing.wav", "mono.wav", "good2.flac", "-o", "out/" });
    EXPECT_EQ (r.exitCode, 1) << r.err;
    EXPECT_TRUE (r.err.contains ("song.mp3: not audio that can be read")) << r.err;
    EXPECT_TRUE (r.err.contains ("missing.wav: no such file; skipped")) << r.err;
    EXPECT_TRUE (r.err.contains ("mono.wav: 1 channel; ++varimo takes stereo files only; skipped")) << r.err;
    EXPECT_TRUE (r.err.contains ("3 of 5 inputs failed; written: " + folder["out/good1.wav"].getFullPathName() + ", "
                                 + folder["out/good2.flac"].getFullPathName())) << r.err;
    EXPECT_EQ (readAudio (folder["out/good1.wav"]).frames(), 4800);
    EXPECT_EQ (readAudio (folder["out/good2.flac"]).frames(), 4800);
    EXPECT_EQ (folder.dir.getChildFile ("out").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    const auto none = run (folder.dir, { "varimo", "song.mp3", "mono.wav", "-o", "new/" });
    EXPECT_EQ (none.exitCode, 2) << none.err;
    EXPECT_TRUE (none.err.contains ("nothing to render; nothing was written")) << none.err;
    EXPECT_FALSE (folder["new"].exists());
}

// A folder stands for its audio files (hidden files and other files left out), its subfolders
// with -r (kept under the output folder); --type picks the format written; -o for several inputs
// is an existing folder or a name ending in /, made with its parents.
TEST (RenderBatch, FoldersAsInputsAndOutputs)
{
    Folder folder;
    write (folder["album/a.wav"], wav24, 1);
    write (folder["album/b.flac"], flac24, 2);
    write (folder["album/.hidden.wav"], wav24, 3);
    write (folder["album/sub/c.wav"], wav24, 4);
    write (folder["sun/a.au"], SF_FORMAT_AU | SF_FORMAT_PCM_24, 5);
    write (folder["sun/b.snd"], SF_FORMAT_AU | SF_FORMAT_PCM_16, 6);
    folder["album/notes.txt"].replaceWithText ("liner notes");
    folder["empty"].createDirectory();
    folder["existing"].createDirectory();

    struct Case { juce::StringArray args; juce::StringArray written; };
    const Case cases[] = {
        { { "quelvox", "album", "-o", "existing" }, { "existing/a.wav", "existing/b.flac" } },
        { { "quelvox", "album", "-r", "-o", "deep/er/" }, { "deep/er/a.wav", "deep/er/b.flac", "deep/er/sub/c.wav" } },
        { { "quelvox", "album", "-o", "flacs/", "-t", "flac" }, { "flacs/a.flac", "flacs/b.flac" } },
        { { "quelvox", "album/a.wav", "-o", "one/" }, { "one/a.wav" } },
        { { "quelvox", "sun", "-o", "suns/" }, { "suns/a.au", "suns/b.snd" } },   // each as it came, no -t needed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto before = folder.names (true);
        const auto r = run (folder.dir, c.args);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        juce::StringArray added;
        for (const auto& name : folder.names (true))
            if (! before.contains (name) && folder.dir.getChildFile (name).existsAsFile())
                added.add (name);
        EXPECT_EQ (added, c.written);
    }
    EXPECT_EQ (readAudio (folder["flacs/a.flac"]).format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_EQ (readAudio (folder["suns/a.au"]).format, SF_FORMAT_AU | SF_FORMAT_PCM_24);
    EXPECT_EQ (readAudio (folder["suns/b.snd"]).format, SF_FORMAT_AU | SF_FORMAT_PCM_16);

    // A type is an extension and nothing else: no name of it leads out of the output folder.
    const auto before = folder.names (true);
    const auto escape = run (folder.dir, { "quelvox", "album", "-o", "existing/", "-t", "wav/../../x.wav" });
    EXPECT_EQ (escape.exitCode, 2) << escape.err;
    EXPECT_TRUE (escape.err.contains ("an extension such as wav or flac")) << escape.err;
    EXPECT_EQ (folder.names (true), before);
    EXPECT_FALSE (folder.dir.getParentDirectory().getChildFile ("x.wav").exists());

    const auto r = run (folder.dir, { "quelvox", "empty", "-o", "out/" });
    EXPECT_EQ (r.exitCode, 2);
    EXPECT_TRUE (r.err.contains ("empty: no audio files in this folder (-r takes its subfolders)")) << r.err;
}
