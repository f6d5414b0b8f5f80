// Files are never lost: a target that is an input (by any spelling, link or hard link) is refused;
// an existing target stays byte for byte as it was whenever a render fails or is stopped, and keeps
// its permissions when replaced; temporary files are the run's own, and those a killed run left
// are never read and later removed; signals stop every stage, and the exit status and the message
// say truthfully what was written.
#include "RenderToolRun.h"

#include <sys/file.h>
#include <sys/time.h>

using namespace render_test;

namespace
{
juce::StringArray temporaries (const Folder& folder)
{
    juce::StringArray found;
    for (const auto& name : folder.names (true))
        if (name.contains (".vk-render-"))
            found.add (name);
    return found;
}

void makeOld (const juce::File& file)
{
    const timeval old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    utimes (file.getFullPathName().toRawUTF8(), old);
}
} // namespace

TEST (RenderFiles, ATargetThatIsAnInputIsRefused)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    folder["sub"].createDirectory();
    writeSignal (folder["sub/b.wav"], 2, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    folder["in.wav"].copyFileTo (folder["audio.png"]);   // audio under a plot's name: read by its content
    ASSERT_EQ (symlink (".", folder["here"].getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("in.wav", folder["sym.wav"].getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (link (folder["in.wav"].getFullPathName().toRawUTF8(), folder["hard.wav"].getFullPathName().toRawUTF8()), 0);
    const auto parent = "../" + folder.dir.getFileName() + "/in.wav";
    const auto before = folder.names (true);
    const auto input = bytesOf (folder["in.wav"]);

    const juce::StringArray cases[] = {
        { "quelvox", "in.wav", "-o", "in.wav" },
        { "quelvox", "in.wav", "-o", "./in.wav" },
        { "quelvox", "in.wav", "-o", parent },
        { "quelvox", "in.wav", "-o", "here/in.wav" },
        { "quelvox", "in.wav", "-o", "/proc/self/cwd/in.wav" },
        { "quelvox", "in.wav", "-o", "hard.wav" },
        { "quelvox", "in.wav", "-o", "sym.wav" },
        { "quelvox", "here/in.wav", "-o", "sym.wav" },
        { "quelvox", "in.wav", "-o", "out.wav", "--save-state", "here/in.wav" },
        { "quelvox", "audio.png", "-o", "out.wav", "--plot", "audio.png" },
        { "quelvox", "sub", "-o", "sub/" },                                   // a batch into its own folder
    };
    for (const auto& args : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto r = run (folder.dir, args);
        EXPECT_EQ (r.exitCode, 2) << r.err;
        EXPECT_TRUE (r.err.contains ("would replace the input")) << r.err;
        EXPECT_TRUE (bytesOf (folder["in.wav"]) == input);
        EXPECT_EQ (folder.names (true), before);
    }
}

// An existing target keeps its permissions when replaced; a new one gets the umask's; a
// write-protected one is refused (as rm asks first), root or not.
TEST (RenderFiles, PermissionsAreRespected)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    struct stat s;

    writeSignal (folder["kept.wav"], 2, 48000.0, 10, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    chmod (folder["kept.wav"].getFullPathName().toRawUTF8(), 0640);
    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "kept.wav", "-q" }).exitCode, 0);
    ASSERT_EQ (stat (folder["kept.wav"].getFullPathName().toRawUTF8(), &s), 0);
    EXPECT_EQ (s.st_mode & 07777, 0640u);
    EXPECT_EQ (readAudio (folder["kept.wav"]).frames(), 4000);

    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "new.wav", "-q" }).exitCode, 0);
    ASSERT_EQ (stat (folder["new.wav"].getFullPathName().toRawUTF8(), &s), 0);
    const auto mask = umask (0);
    umask (mask);
    EXPECT_EQ (s.st_mode & 07777, 0666u & ~mask);

    writeSignal (folder["locked.wav"], 2, 48000.0, 10, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    chmod (folder["locked.wav"].getFullPathName().toRawUTF8(), 0444);
    const auto locked = bytesOf (folder["locked.wav"]);
    const auto r = run (folder.dir, { "quelvox", "in.wav", "-o", "locked.wav" });
    EXPECT_EQ (r.exitCode, 2);
    EXPECT_TRUE (r.err.contains ("locked.wav: write-protected; it is left as it is")) << r.err;
    EXPECT_TRUE (bytesOf (folder["locked.wav"]) == locked);
    EXPECT_TRUE (temporaries (folder).isEmpty());
}

// Temporary files are created fresh and locked by their run. One that a killed run left (no lock,
// older than a few seconds) is removed by the next run of the same target and never read; one that
// a live run holds is left alone.
TEST (RenderFiles, TemporariesOfKilledRunsAreNeverReadAndAreRemoved)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "plain.wav", "-q" }).exitCode, 0);

    const auto stale = folder[".out.wav.vk-render-killedrun01"];
    stale.replaceWithText (juce::String::repeatedString ("garbage ", 100000));
    makeOld (stale);
    const auto held = folder[".out.wav.vk-render-liverun0001"];
    held.replaceWithText ("a live run's");
    makeOld (held);
    const int holder = open (held.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_EQ (flock (holder, LOCK_EX), 0);

    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "out.wav", "-q" }).exitCode, 0);
    EXPECT_TRUE (bytesOf (folder["out.wav"]) == bytesOf (folder["plain.wav"]));
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (held.exists());
    close (holder);
    EXPECT_EQ (temporaries (folder), juce::StringArray { ".out.wav.vk-render-liverun0001" });
}

// The reproduction from the field: a render killed with SIGKILL as PID 1 of a container, then
// another render as PID 1 into the same target, must give the plain render of its own input.
TEST (RenderFiles, ARenderAfterAKilledOneWithTheSamePidIsWhole)
{
    Folder folder;
    if (runProgram (folder.dir, { "unshare", "--pid", "--fork", "--kill-child=SIGKILL", "--mount-proc", "true" }).exitCode != 0)
        GTEST_SKIP() << "no PID namespaces here (unshare needs privileges)";

    ASSERT_EQ (run (folder.dir, { "signal", "long.wav", "--seconds", "600" }).exitCode, 0);
    ASSERT_EQ (run (folder.dir, { "signal", "in.wav", "--seconds", "4" }).exitCode, 0);
    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "plain.wav", "-q" }).exitCode, 0);

    RunOptions killSoon;
    killSoon.whileRunning = [] (pid_t pid)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        kill (pid, SIGKILL);
    };
    const std::vector<std::string> inContainer { "unshare", "--pid", "--fork", "--kill-child=SIGKILL", "--mount-proc", VK_RENDER_TOOL, "quelvox" };
    auto killed = inContainer;
    killed.insert (killed.end(), { "long.wav", "-o", "out.wav", "-q" });
    EXPECT_EQ (runProgram (folder.dir, killed, killSoon).exitCode, -1);
    EXPECT_FALSE (folder["out.wav"].exists());
    EXPECT_EQ (temporaries (folder).size(), 1);   // the killed run's, left behind

    auto second = inContainer;
    second.insert (second.end(), { "in.wav", "-o", "out.wav", "-q" });
    ASSERT_EQ (runProgram (folder.dir, second).exitCode, 0);
    EXPECT_TRUE (bytesOf (folder["out.wav"]) == bytesOf (folder["plain.wav"]));

    // Once it is a few seconds old, the next run of that target removes it.
    for (const auto& name : temporaries (folder))
        makeOld (folder.dir.getChildFile (name));
    ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "out.wav", "-q" }).exitCode, 0);
    EXPECT_TRUE (temporaries (folder).isEmpty());
}

// A signal stops reading (even a FIFO nobody writes), rendering and plotting; the exit status is
// 128 + the signal, and what the message says was written is exactly what changed.
TEST (RenderFiles, SignalsStopEveryStageAndTheStatusIsTruthful)
{
    Folder folder;
    ASSERT_EQ (mkfifo (folder["fifo.wav"].getFullPathName().toRawUTF8(), 0600), 0);
    writeSignal (folder["out.wav"], 2, 48000.0, 10, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const auto original = bytesOf (folder["out.wav"]);

    const auto stopAfter = [] (int milliseconds, int signal)
    {
        RunOptions o;
        o.whileRunning = [=] (pid_t pid)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
            kill (pid, signal);
        };
        o.timeLimit = 30.0;
        return o;
    };

    // Reading: a FIFO without a writer blocks until the signal.
    auto r = run (folder.dir, { "quelvox", "fifo.wav", "-o", "out.wav" }, stopAfter (300, SIGTERM));
    EXPECT_EQ (r.exitCode, 128 + SIGTERM) << r.err;
    EXPECT_TRUE (r.err.contains ("stopped by SIGTERM; nothing was replaced")) << r.err;
    EXPECT_LT (r.seconds, 5.0);
    EXPECT_TRUE (bytesOf (folder["out.wav"]) == original);

    // Rendering: a long file through a long chain, which takes seconds where the signal comes
    // after a fifth of one (the whole 240 s through three stages took 0.4 s on CI's machine).
    ASSERT_EQ (run (folder.dir, { "signal", "long.wav", "--seconds", "600" }).exitCode, 0);
    r = run (folder.dir, { "varimo:direction=lr2ms", "quelvox:rmsorpeak=rms,stereolinked=unlinked", "quelvox:rmsorpeak=rms", "quelvox:ratio=1:2",
                           "varimo:direction=ms2lr", "long.wav", "-o", "out.wav" }, stopAfter (200, SIGINT));
    EXPECT_EQ (r.exitCode, 128 + SIGINT) << r.err;
    EXPECT_TRUE (r.err.contains ("stopped by SIGINT; nothing was replaced")) << r.err;
    EXPECT_TRUE (bytesOf (folder["out.wav"]) == original);
    EXPECT_TRUE (temporaries (folder).isEmpty());

    // A batch with plots, stopped somewhere along the way: the files named as written are the
    // complete renders, the others are untouched, and no temporary file is left.
    ASSERT_EQ (run (folder.dir, { "signal", "in0.wav", "--seconds", "120" }).exitCode, 0);
    for (int i = 1; i < 8; ++i)
        ASSERT_TRUE (folder["in0.wav"].copyFileTo (folder.dir.getChildFile ("in" + juce::String (i) + ".wav")));
    juce::StringArray batch { "quelvox" };
    for (int i = 0; i < 8; ++i)
        batch.add ("in" + juce::String (i) + ".wav");
    batch.addArray ({ "-o", "out/", "--plot", "plots/", "--jobs", "2" });
    r = run (folder.dir, batch, stopAfter (1000, SIGINT));
    EXPECT_EQ (r.exitCode, 128 + SIGINT) << r.err;
    const auto said = r.err.fromFirstOccurrenceOf ("written before the stop: ", false, false).upToFirstOccurrenceOf ("; nothing else", false, false);
    for (int i = 0; i < 8; ++i)
    {
        const auto out = folder.dir.getChildFile ("out/in" + juce::String (i) + ".wav");
        const auto plot = folder.dir.getChildFile ("plots/in" + juce::String (i) + ".png");
        SCOPED_TRACE (out.getFullPathName());
        EXPECT_EQ (said.contains (out.getFullPathName()), out.exists()) << r.err;
        EXPECT_EQ (plot.exists(), out.exists());
        if (out.exists())
        {
            EXPECT_EQ (readAudio (out).frames(), 120 * 48000);
        }
    }
    EXPECT_TRUE (temporaries (folder).isEmpty());
}

// What is no regular file is refused at once, without waiting or reading it: a FIFO or a device
// as --state, a device as input.
TEST (RenderFiles, OnlyRegularFilesAndPipesAreRead)
{
    Folder folder;
    ASSERT_EQ (mkfifo (folder["fifo.state"].getFullPathName().toRawUTF8(), 0600), 0);
    writeSignal (folder["in.wav"], 2, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    folder["big.state"].replaceWithData (std::string (2 << 20, 'x').data(), 2 << 20);
    struct Case { juce::StringArray args; const char* says; };
    const Case cases[] = {
        { { "quelvox", "in.wav", "-o", "out.wav", "--state", "fifo.state" }, "--state fifo.state: not a regular file" },
        { { "quelvox", "in.wav", "-o", "out.wav", "--state", "/dev/zero" }, "--state /dev/zero: not a regular file" },
        { { "quelvox", "in.wav", "-o", "out.wav", "--state", "big.state" }, "--state big.state: too large" },
        { { "quelvox", "/dev/zero", "-o", "out.wav" }, "/dev/zero: not a file (a device or a socket)" },
        { { "quelvox", "/dev/urandom", "-o", "out.wav" }, "/dev/urandom: not a file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        RunOptions quick;
        quick.timeLimit = 10.0;
        const auto r = run (folder.dir, c.args, quick);
        EXPECT_EQ (r.exitCode, 2) << r.err;
        EXPECT_TRUE (r.err.contains (c.says)) << r.err;
        EXPECT_FALSE (folder["out.wav"].exists());
    }
}

// A write that fails (here a file-size limit, as a full disk fails it) is said under the name of
// the file being written, not the input's; the target stays as it was and nothing is left behind.
TEST (RenderFiles, AFailedWriteIsSaidUnderTheTargetsName)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 96000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeSignal (folder["out.wav"], 2, 48000.0, 10, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto before = bytesOf (folder["out.wav"]);
    const auto names = folder.names();

    // 64 KB at most per file written: the 1.5 MB render fails part way.
    const auto r = runProgram (folder.dir, { "/bin/sh", "-c", std::string ("ulimit -f 128; exec '") + VK_RENDER_TOOL
                                                                 + "' quelvox in.wav -o out.wav --bits 32 -q" });
    EXPECT_EQ (r.exitCode, 1) << r.err;
    EXPECT_TRUE (r.err.contains (folder["out.wav"].getFullPathName() + ": writing failed")) << r.err;
    EXPECT_FALSE (r.err.contains ("in.wav:")) << r.err;
    EXPECT_TRUE (bytesOf (folder["out.wav"]) == before);
    EXPECT_EQ (folder.names(), names);
}
