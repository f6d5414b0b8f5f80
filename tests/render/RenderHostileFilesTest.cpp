// Hostile and damaged files, from files and from a pipe: each is rendered as far as its data goes
// or refused with a reason, at once. The frame count is what the data holds, never a header's
// claim; no metadata chunk can make the reader hang or allocate gigabytes.
#include "RenderToolRun.h"

using namespace render_test;

namespace
{
void put32 (std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += (char) (v >> (8 * i));
}

void put16 (std::string& s, std::uint16_t v)
{
    s += (char) v;
    s += (char) (v >> 8);
}

void put64 (std::string& s, std::uint64_t v)
{
    put32 (s, (std::uint32_t) v);
    put32 (s, (std::uint32_t) (v >> 32));
}

std::string fmtChunk (std::uint16_t tag = 1)
{
    std::string s = "fmt ";
    put32 (s, 16);
    put16 (s, tag);
    put16 (s, 2);
    put32 (s, 48000);
    put32 (s, 48000 * 4);
    put16 (s, 4);
    put16 (s, 16);
    return s;
}

std::string pcmFrames (int frames)
{
    std::string s;
    for (int k = 0; k < frames; ++k)
    {
        put16 (s, (std::uint16_t) (k * 37));
        put16 (s, (std::uint16_t) (-k * 41));
    }
    return s;
}

std::string riff (const std::string& body, const char* kind = "RIFF")
{
    std::string s = kind;
    put32 (s, (std::uint32_t) (4 + body.size()));
    return s + "WAVE" + body;
}

// An 80-byte WAV whose smpl chunk claims 256 MB and 2^31 - 1 loops.
std::string samplerChunkBomb()
{
    std::string smpl = "smpl";
    put32 (smpl, 0x10000000);
    for (int i = 0; i < 7; ++i)
        put32 (smpl, 0);
    put32 (smpl, 0x7fffffff);   // loops
    put32 (smpl, 0);
    std::string data = "data";
    put32 (data, 8);
    return riff (fmtChunk() + smpl + data + pcmFrames (2));
}

// RF64 whose ds64 claims sizes near 2^63 for a file of 1000 frames.
std::string rf64Claims()
{
    std::string ds64 = "ds64";
    put32 (ds64, 28);
    put64 (ds64, 0x7fffffffffffff00ull);
    put64 (ds64, 0x7fffffffffffff00ull);
    put64 (ds64, 0x7fffffffffffff00ull);
    put32 (ds64, 0);
    std::string data = "data";
    put32 (data, 0xffffffff);
    std::string s = "RF64";
    put32 (s, 0xffffffff);
    return s + "WAVE" + ds64 + fmtChunk() + data + pcmFrames (1000);
}

// WAVE_FORMAT_EXTENSIBLE with a channel mask and sub-format that mean nothing.
std::string nonsenseExtensible()
{
    std::string fmt = "fmt ";
    put32 (fmt, 40);
    put16 (fmt, 0xfffe);
    put16 (fmt, 2);
    put32 (fmt, 48000);
    put32 (fmt, 48000 * 4);
    put16 (fmt, 4);
    put16 (fmt, 16);
    put16 (fmt, 22);
    put16 (fmt, 16);
    put32 (fmt, 0xffffffff);
    fmt += std::string ("\x77\x77\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    std::string data = "data";
    put32 (data, 4000);
    return riff (fmt + data + pcmFrames (1000));
}

// A chunk before the audio that claims 4 GB (the fuzzer's find: through a pipe libsndfile tried to
// skip it, allocating, for minutes and beyond the reach of SIGTERM).
std::string hugeChunkBeforeTheAudio()
{
    std::string fact = "fact";
    put32 (fact, 0xfffffff8u);
    put32 (fact, 1000);
    std::string data = "data";
    put32 (data, 4000);
    return riff (fmtChunk() + fact + data + pcmFrames (1000));
}

// A recording cut short: the data chunk claims 2 GB.
std::string cutShort()
{
    std::string data = "data";
    put32 (data, 0x7ffffff0);
    return riff (fmtChunk() + data + pcmFrames (1000));
}

// A FLAC file of 3,000 frames whose STREAMINFO claims 2^36 - 1.
std::string flacClaims (const juce::File& scratch)
{
    writeAudio (scratch, swell (2, 3000), 44100.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    auto bytes = bytesOf (scratch);
    // "fLaC", the block header, then 10 bytes of block and frame sizes; the 36-bit total is the
    // low bits of the next 8 bytes.
    bytes[21] = (char) (bytes[21] | 0x0f);
    for (int i = 22; i < 26; ++i)
        bytes[(size_t) i] = (char) 0xff;
    return bytes;
}

// An AIFF whose COMM chunk claims 0 bits per sample.
std::string aiffWithoutBits (const juce::File& scratch)
{
    writeAudio (scratch, swell (2, 1000), 44100.0, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    auto bytes = bytesOf (scratch);
    const auto comm = bytes.find ("COMM");
    bytes[comm + 14] = 0;
    bytes[comm + 15] = 0;
    return bytes;
}
} // namespace

TEST (RenderHostileFiles, RenderWhatTheDataHoldsOrRefuseAtOnce)
{
    Folder folder;
    struct Case
    {
        const char* name;
        std::string bytes;
        int frames;   // what a render must hold; -1: may be refused (exit 2) or rendered
    };
    const Case cases[] = {
        { "smpl-bomb.wav", samplerChunkBomb(), -1 },
        { "rf64-claims.wav", rf64Claims(), 1000 },
        { "extensible.wav", nonsenseExtensible(), -1 },
        { "cut-short.wav", cutShort(), 1000 },
        { "huge-chunk.wav", hugeChunkBeforeTheAudio(), -1 },
        { "flac-claims.flac", flacClaims (folder["scratch.flac"]), 3000 },
        { "no-bits.aiff", aiffWithoutBits (folder["scratch.aiff"]), -1 },
        { "empty.wav", std::string(), -1 },
        { "header-only.wav", riff (fmtChunk()), -1 },
    };
    for (const auto& c : cases)
    {
        folder[c.name].replaceWithData (c.bytes.data(), c.bytes.size());
        for (const bool fromPipe : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (fromPipe ? " through a pipe" : ""));
            folder["out.wav"].deleteFile();
            RunOptions options;
            options.timeLimit = 20.0;
            if (fromPipe)
                options.input = c.bytes;
            const auto r = run (folder.dir, { "quelvox", fromPipe ? "-" : c.name, "-o", "out.wav", "-q" }, options);
            EXPECT_LT (r.seconds, 10.0);
            if (c.frames >= 0 && ! fromPipe)
            {
                ASSERT_EQ (r.exitCode, 0) << r.err;
                EXPECT_EQ (readAudio (folder["out.wav"]).frames(), c.frames);
            }
            else
            {
                // Through a pipe libsndfile reads WAV-like streams only, and never more than they hold.
                EXPECT_TRUE (r.exitCode == 0 || r.exitCode == 2) << r.exitCode << " " << r.err;
                if (r.exitCode == 2)
                {
                    EXPECT_FALSE (folder["out.wav"].exists());
                }
                else if (c.frames >= 0)
                {
                    EXPECT_LE (readAudio (folder["out.wav"]).frames(), c.frames);
                }
            }
        }
    }
}
