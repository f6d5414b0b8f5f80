// Pipes as sox users chain them: "-" reads a WAV stream from standard input, "-o -" writes one to
// standard output (and only the audio: messages go to stderr), a FIFO is read as a pipe. Each
// gives the samples the same render into a file gives.
#include "RenderToolRun.h"

#include <thread>

using namespace render_test;

TEST (RenderPipe, StandardInputAndOutputCarryTheSameRender)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 44100.0, 30000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const auto wav = bytesOf (folder["in.wav"]);

    for (const auto* bits : { "16", "24", "32" })
    {
        SCOPED_TRACE (bits);
        ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "file.wav", "--bits", bits, "-q" }).exitCode, 0);
        const auto expected = readAudio (folder["file.wav"]);

        RunOptions fed;
        fed.input = wav;
        auto r = run (folder.dir, { "quelvox", "-", "-o", "from-stdin.wav", "--bits", bits }, fed);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        expectBitIdentical (readAudio (folder["from-stdin.wav"]).samples, expected.samples);

        r = run (folder.dir, { "quelvox", "in.wav", "-o", "-", "--bits", bits });
        ASSERT_EQ (r.exitCode, 0) << r.err;
        ASSERT_EQ (r.out.substr (0, 4), "RIFF");
        EXPECT_TRUE (r.err.contains ("1 file, 0.7 s of audio")) << r.err;   // the summary, on stderr only
        const auto streamed = readAudioBytes (r.out);
        EXPECT_EQ (streamed.format & SF_FORMAT_SUBMASK, expected.format & SF_FORMAT_SUBMASK);
        expectBitIdentical (streamed.samples, expected.samples);

        r = run (folder.dir, { "quelvox", "-", "-o", "-", "--bits", bits, "-q" }, fed);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.err.isEmpty()) << r.err;
        expectBitIdentical (readAudioBytes (r.out).samples, expected.samples);

        // Standard output redirected into a file: a complete header, sizes and all.
        RunOptions redirected;
        redirected.outputFile = folder["redirected.wav"].getFullPathName();
        ASSERT_EQ (run (folder.dir, { "quelvox", "in.wav", "-o", "-", "--bits", bits, "-q" }, redirected).exitCode, 0);
        SF_INFO info {};
        SNDFILE* f = sf_open (redirected.outputFile.toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (f, nullptr);
        EXPECT_EQ (info.frames, 30000);
        sf_close (f);
    }
}

// A caller may close standard input or output (`<&-`, `>&-`): "-" then says so at once, and
// nothing of the program's own takes their place (a pipe of its own on descriptor 0 would be read
// as the input and waited on for ever).
TEST (RenderPipe, ClosedStandardStreamsAreSaidAtOnce)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 4000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    RunOptions closed;
    closed.inputClosed = true;
    closed.timeLimit = 10.0;
    auto r = run (folder.dir, { "quelvox", "-", "-o", "out.wav" }, closed);
    EXPECT_EQ (r.exitCode, 2) << r.err;
    EXPECT_TRUE (r.err.contains ("-: standard input is closed")) << r.err;
    EXPECT_FALSE (folder["out.wav"].exists());

    // A file as the input renders as ever.
    r = run (folder.dir, { "quelvox", "in.wav", "-o", "out.wav", "-q" }, closed);
    EXPECT_EQ (r.exitCode, 0) << r.err;

    r = runProgram (folder.dir, { "/bin/sh", "-c", std::string ("exec '") + VK_RENDER_TOOL + "' quelvox in.wav -o - >&-" });
    EXPECT_EQ (r.exitCode, 2) << r.err;
    EXPECT_TRUE (r.err.contains ("-o -: standard output is closed")) << r.err;
}

TEST (RenderPipe, AFifoIsReadAsItIsWritten)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 100000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ (mkfifo (folder["fifo"].getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (run (folder.dir, { "varimo", "in.wav", "-o", "file.wav", "-q" }).exitCode, 0);

    // The writer comes late and writes in small pieces.
    std::thread writer ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        const auto bytes = bytesOf (folder["in.wav"]);
        const int fd = open (folder["fifo"].getFullPathName().toRawUTF8(), O_WRONLY);
        for (size_t done = 0; done < bytes.size();)
        {
            const auto n = write (fd, bytes.data() + done, std::min<size_t> (1000, bytes.size() - done));
            if (n <= 0)
                break;
            done += (size_t) n;
        }
        close (fd);
    });
    const auto r = run (folder.dir, { "varimo", "fifo", "-o", "out.wav", "-q" });
    writer.join();
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (bytesOf (folder["out.wav"]) == bytesOf (folder["file.wav"]));
}

// Through a pipe libsndfile reads without seeking back, which its stream formats stand and some of
// its decoders do not: WAV, AIFF and AU are read, anything else is refused before libsndfile sees it.
TEST (RenderPipe, OnlyStreamFormatsAreReadFromAPipe)
{
    Folder folder;
    struct Case { const char* name; int format; bool read; };
    for (const auto& c : { Case { "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true }, Case { "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, true },
                           Case { "in.au", SF_FORMAT_AU | SF_FORMAT_FLOAT, true }, Case { "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false },
                           Case { "in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false }, Case { "in.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, false } })
    {
        SCOPED_TRACE (c.name);
        writeSignal (folder[c.name], 2, 48000.0, 9600, c.format);
        RunOptions fed;
        fed.input = bytesOf (folder[c.name]);
        const auto r = run (folder.dir, { "varimo", "-", "-o", "out.wav", "-q" }, fed);
        if (c.read)
        {
            ASSERT_EQ (r.exitCode, 0) << r.err;
            EXPECT_EQ (readAudio (folder["out.wav"]).frames(), 9600);
        }
        else
        {
            EXPECT_EQ (r.exitCode, 2);
            EXPECT_TRUE (r.err.contains ("stdin: a pipe carries WAV, AIFF or AU; write other formats into a file first")) << r.err;
        }
        folder["out.wav"].deleteFile();
    }
}
