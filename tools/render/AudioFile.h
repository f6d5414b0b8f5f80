#pragma once

#include "Files.h"
#include "WordLength.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <memory>

struct sf_private_tag;   // libsndfile's SNDFILE

// Audio files through libsndfile, the one reader and writer the renderer trusts. Inputs are read
// whatever their extension says, by their content: WAV, RF64, W64, AIFF, FLAC, CAF, Ogg Vorbis,
// Opus, MP3 and the rest libsndfile knows, from files, and WAV, AIFF or AU streams from pipes.
// The number of frames is what the data holds, read to its end, never what a header claims.
// Outputs take their format from the target's extension; integer words are made here (rounding,
// dither, clipping counted), so that every format gets the same samples.
namespace render
{
struct AudioInfo
{
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;                 // the stored word (32 for float, 64 for double); 0 for a lossy codec
    bool isFloat = false, lossy = false;
    juce::String format;          // "WAV 24-bit", "FLAC 16-bit", "Ogg Vorbis"
    juce::int64 claimedFrames = 0;   // what the header says: for the progress bar, nothing else
};

class AudioReader
{
public:
    // Reads the header; a file libsndfile cannot read is a UsageError naming it and the reason.
    explicit AudioReader (InputFile);
    ~AudioReader();
    AudioReader (const AudioReader&) = delete;
    AudioReader& operator= (const AudioReader&) = delete;

    const AudioInfo& info() const noexcept { return details; }
    const InputFile& file() const noexcept;

    // Up to `frames` frames (at most the buffer's length) into the buffer's first channels; 0 at
    // the end of the data. Throws std::runtime_error when reading fails or is stopped, and when
    // a decoder makes far more audio than its bytes can carry (a damaged stream that never ends).
    int read (juce::AudioBuffer<float>& into, int frames);

    // The frames a file holds, read to its end through a second reader of its own (the first is
    // left where it is). Only for a seekable input; stops like read().
    static juce::int64 countFrames (const InputFile&);

    struct Source;   // where the bytes come from (AudioFile.cpp)

private:
    std::unique_ptr<Source> source;
    ::sf_private_tag* handle = nullptr;
    AudioInfo details;
    std::vector<float> interleaved;
    juce::int64 framesRead = 0;
};

// What an output is written as.
struct OutputSpec
{
    int format = 0;               // libsndfile's major format and subtype
    int bits = 0;                 // 16 or 24 (integer), 32 (float); 0 for a lossy codec
    bool lossy = false;
    bool dither = true;           // TPDF dither ahead of rounding to fewer than 24 bits
    juce::String name;            // "WAV 24-bit"
};

// The extensions outputs can have, for messages.
juce::String writableExtensions();

// The output for a target's extension ("wav", "flac", ...), with `bitsAsked` (0: the input's
// where the format holds it) and whether to dither. UsageError for an unknown extension or a
// depth the format does not hold; `shownTarget` starts the message.
OutputSpec outputSpecFor (const juce::String& extension, const AudioInfo& input, int bitsAsked, bool dither,
                          const std::string& shownTarget);

// The standard stream's output: WAV, the input's depth unless asked.
OutputSpec streamSpecFor (const AudioInfo& input, int bitsAsked, bool dither);

// Whether libsndfile writes this format at this rate and channel count (Opus takes only some
// rates, MP3 at most 48 kHz), tried into memory: a UsageError with libsndfile's reason if not.
void checkWritable (const OutputSpec&, double sampleRate, int channels, const std::string& shownTarget);

// Writing the output failed (a full disk, a file too large, a reader gone): the target is what
// the message is about, not the input.
struct WriteError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class AudioWriter
{
public:
    // Into a file open for writing (a regular file, seekable), or as a WAV stream into a pipe,
    // whose sizes, unknown while it streams, carry sox's mark for "unknown". Throws
    // std::runtime_error if the format cannot be opened.
    AudioWriter (int descriptor, bool stream, const OutputSpec&, double sampleRate, int channels);
    ~AudioWriter();
    AudioWriter (const AudioWriter&) = delete;
    AudioWriter& operator= (const AudioWriter&) = delete;

    // The first `frames` frames of the buffer. Throws WriteError when writing fails.
    void write (const juce::AudioBuffer<float>&, int frames);

    // Completes the file (its header, the codec's last frames). Throws WriteError.
    void finish();

    const ClipReport& clipping() const noexcept { return clip; }

    // Whether any byte has gone out (to a stream, where nothing can be taken back).
    bool started() const noexcept { return anythingWritten; }

private:
    void writeStream (const void* bytes, size_t size);

    OutputSpec spec;
    int channels, fd;
    bool streaming;
    ::sf_private_tag* handle = nullptr;
    std::vector<std::unique_ptr<WordLength>> words;   // one per channel, each with its own noise
    std::vector<std::int32_t> integerFrames;
    std::vector<float> floatFrames;
    std::vector<unsigned char> streamBytes;
    juce::int64 framesWritten = 0, dataLimit = std::numeric_limits<juce::int64>::max();
    ClipReport clip;
    bool anythingWritten = false;
};
}
