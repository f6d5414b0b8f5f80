#include "AudioFile.h"

#include "Interruption.h"
#include "UsageError.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace render
{
namespace
{
// No real stream decodes to more than this many frames per byte it takes (FLAC's constant frames
// reach about 5,500, Opus about 2,900); a decoder beyond it is going round in a damaged stream.
constexpr juce::int64 framesPerByteLimit = 16384, frameSlack = 1 << 20;

// The data a WAV or AIFF file can count, less room for its header.
constexpr juce::int64 sizeLimit32 = 0xffff0000ll;

struct Subtype
{
    int subtype, bits;
    bool isFloat, lossy;
    const char* name;
};

// libsndfile's encodings by the word they carry; lossy codecs have none.
constexpr Subtype subtypes[] = {
    { SF_FORMAT_PCM_S8, 8, false, false, "8-bit" },        { SF_FORMAT_PCM_U8, 8, false, false, "8-bit" },
    { SF_FORMAT_PCM_16, 16, false, false, "16-bit" },      { SF_FORMAT_PCM_24, 24, false, false, "24-bit" },
    { SF_FORMAT_PCM_32, 32, false, false, "32-bit" },      { SF_FORMAT_FLOAT, 32, true, false, "32-bit float" },
    { SF_FORMAT_DOUBLE, 64, true, false, "64-bit float" }, { SF_FORMAT_ALAC_16, 16, false, false, "ALAC 16-bit" },
    { SF_FORMAT_ALAC_20, 20, false, false, "ALAC 20-bit" }, { SF_FORMAT_ALAC_24, 24, false, false, "ALAC 24-bit" },
    { SF_FORMAT_ALAC_32, 32, false, false, "ALAC 32-bit" }, { SF_FORMAT_VORBIS, 0, false, true, "Vorbis" },
    { SF_FORMAT_OPUS, 0, false, true, "Opus" },            { SF_FORMAT_MPEG_LAYER_I, 0, false, true, "MPEG Layer I" },
    { SF_FORMAT_MPEG_LAYER_II, 0, false, true, "MPEG Layer II" }, { SF_FORMAT_MPEG_LAYER_III, 0, false, true, "MP3" },
};

juce::String majorName (int format)
{
    SF_FORMAT_INFO info {};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr)
        return juce::String (info.name).upToFirstOccurrenceOf (" (", false, false);
    return "audio";
}

AudioInfo infoFrom (const SF_INFO& sf)
{
    AudioInfo info;
    info.sampleRate = sf.samplerate;
    info.channels = sf.channels;
    info.claimedFrames = sf.frames;
    info.bits = 16;   // companded and ADPCM encodings decode to about 16 bits
    juce::String encoding = "compressed";
    for (const auto& s : subtypes)
        if ((sf.format & SF_FORMAT_SUBMASK) == s.subtype)
        {
            info.bits = s.bits;
            info.isFloat = s.isFloat;
            info.lossy = s.lossy;
            encoding = s.name;
        }
    info.format = majorName (sf.format) + " " + encoding;
    return info;
}

std::string libraryError (SNDFILE* file)
{
    return sf_strerror (file);
}

// WAV (RIFF, RIFX, RF64 and BW64 around WAVE), AIFF and AIFF-C, and AU (either byte order).
bool isStreamFormat (const std::string& head)
{
    const auto at = [&head] (size_t offset, const char* tag) { return head.size() >= offset + 4 && head.compare (offset, 4, tag) == 0; };
    const bool wav = (at (0, "RIFF") || at (0, "RIFX") || at (0, "RF64") || at (0, "BW64")) && at (8, "WAVE");
    const bool aiff = at (0, "FORM") && (at (8, "AIFF") || at (8, "AIFC"));
    const bool au = at (0, ".snd") || at (0, "dns.");
    return wav || aiff || au;
}

// The frames of `data` (interleaved) into the buffer's channels.
void deinterleave (const float* data, juce::AudioBuffer<float>& into, int channels, int frames)
{
    for (int c = 0; c < channels; ++c)
    {
        auto* out = into.getWritePointer (c);
        for (int k = 0; k < frames; ++k)
            out[k] = data[k * channels + c];
    }
}
} // namespace

// Where libsndfile's bytes come from. A regular file is read at offsets of its own (so that a
// second reader of the same file never moves the first); a pipe is handed on by a thread into a
// pipe of our own, which libsndfile reads in its pipe mode (no seeking back), and which the thread
// closes when a stop is asked, so that libsndfile sees the end instead of waiting.
struct AudioReader::Source
{
    InputFile file;
    juce::int64 position = 0;
    std::atomic<juce::int64> consumed { 0 };

    int pipeRead = -1;
    int stopFeeder[2] = { -1, -1 };   // a byte in it tells the feeder that the reader has gone
    std::thread feeder;

    explicit Source (InputFile f) : file (std::move (f)) {}

    ~Source()
    {
        if (stopFeeder[1] >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto ignored = ::write (stopFeeder[1], &byte, 1);
        }
        if (pipeRead >= 0)
            ::close (pipeRead);   // a feeder blocked on a full pipe gets EPIPE and ends
        if (feeder.joinable())
            feeder.join();
        for (int fd : stopFeeder)
            if (fd >= 0)
                ::close (fd);
    }

    std::string error() const
    {
        const std::lock_guard<std::mutex> lock (errorLock);
        return problem;
    }

    void fail (const std::string& why)
    {
        const std::lock_guard<std::mutex> lock (errorLock);
        if (problem.empty())
            problem = why;
    }

    // The first bytes of a pipe, read before libsndfile sees any of it.
    std::string readHead (size_t count)
    {
        std::string head (count, '\0');
        size_t got = 0;
        while (got < count)
        {
            const auto n = readInput (file, head.data() + got, (juce::int64) (count - got), 0);
            if (n == 0)
                break;
            got += (size_t) n;
        }
        head.resize (got);
        return head;
    }

    // Hands `head` and then the rest of the pipe on to libsndfile's end of a pipe of our own.
    void startFeeder (std::string head)
    {
        int fds[2];
        if (! makePipe (stopFeeder) || ! makePipe (fds, false, true))
            throw std::runtime_error (file.name().toStdString() + ": " + std::strerror (errno));
        pipeRead = fds[0];
        feeder = std::thread ([this, writeEnd = fds[1], head = std::move (head)]
        {
            // A write into the pipe after the reader has gone fails with EPIPE here instead of
            // raising SIGPIPE, whatever the process does with that signal.
            sigset_t pipeSignal;
            sigemptyset (&pipeSignal);
            sigaddset (&pipeSignal, SIGPIPE);
            pthread_sigmask (SIG_BLOCK, &pipeSignal, nullptr);

            const auto hand = [&] (const char* bytes, juce::int64 count)
            {
                for (juce::int64 done = 0; done < count;)
                {
                    pollfd wait[3] = { { writeEnd, POLLOUT, 0 }, { interruption::wakeDescriptor(), POLLIN, 0 }, { stopFeeder[0], POLLIN, 0 } };
                    poll (wait, 3, -1);
                    if (interruption::requested())
                        throw std::runtime_error ("stopped");
                    if ((wait[2].revents & POLLIN) != 0)
                        throw std::runtime_error ("");   // the reader has gone
                    const auto put = ::write (writeEnd, bytes + done, (size_t) (count - done));
                    if (put < 0 && (errno == EAGAIN || errno == EINTR))
                        continue;
                    if (put < 0)
                        throw std::runtime_error ("");
                    done += put;
                    consumed += put;
                }
            };

            std::vector<char> block (65536);
            try
            {
                hand (head.data(), (juce::int64) head.size());
                while (const auto got = readInput (file, block.data(), (juce::int64) block.size(), 0, stopFeeder[0]))
                    hand (block.data(), got);
            }
            catch (const std::exception& e)
            {
                fail (e.what());
            }
            ::close (writeEnd);
        });
    }

    static sf_count_t length (void* user)
    {
        return static_cast<Source*> (user)->file.size();
    }

    // A damaged header's claims reach here as offsets: one that lands before the start, or beyond
    // what a 64-bit position holds, is refused.
    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& s = *static_cast<Source*> (user);
        const sf_count_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? s.position : s.file.size());
        sf_count_t target = 0;
        if (__builtin_add_overflow (base, offset, &target) || target < 0)
            return -1;
        s.position = target;
        return target;
    }

    static sf_count_t read (void* into, sf_count_t count, void* user)
    {
        // No exception may cross libsndfile's C frames: the error is kept and the read ends.
        auto& s = *static_cast<Source*> (user);
        sf_count_t total = 0;
        try
        {
            while (total < count)
            {
                const auto got = readInput (s.file, static_cast<char*> (into) + total, count - total, s.position);
                if (got == 0)
                    break;
                total += got;
                s.position += got;
                s.consumed += got;
            }
        }
        catch (const std::exception& e)
        {
            s.fail (e.what());
        }
        return total;
    }

    static sf_count_t tell (void* user)
    {
        return static_cast<Source*> (user)->position;
    }

private:
    mutable std::mutex errorLock;
    std::string problem;
};

namespace
{
// The rest of a stream's header after its first 12 bytes, up to where the audio starts, read chunk
// by chunk. Through a pipe libsndfile reads a header by skipping or holding what each chunk claims,
// and a damaged chunk that claims gigabytes keeps it busy (or allocating) without end, beyond the
// reach of any signal. So it is handed only headers whose every chunk is here in full: a chunk
// before the audio that claims more than a header can need is refused here.
std::string headerUpToAudio (AudioReader::Source& source, std::string head, const std::string& name)
{
    constexpr size_t limit = 1 << 20;
    const auto more = [&] (size_t count)
    {
        auto bytes = source.readHead (count);
        if (interruption::requested())
            throw std::runtime_error (name + ": stopped");
        if (bytes.size() < count)
            throw UsageError (name + ": the stream ends inside its header");
        head += bytes;
    };
    const auto word = [&head] (size_t at, bool bigEndian)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (std::uint32_t) (unsigned char) head[at + (size_t) i] << (bigEndian ? 8 * (3 - i) : 8 * i);
        return v;
    };

    // AU: a fixed header that says where its audio starts.
    if (head.compare (0, 4, ".snd") == 0 || head.compare (0, 4, "dns.") == 0)
    {
        const auto offset = word (4, head[0] == '.');
        if (offset < 24 || offset > limit)
            throw UsageError (name + ": an AU header that says its audio starts at byte " + std::to_string (offset));
        more (offset - head.size());
        return head;
    }

    // WAV's and AIFF's chunks, each an ID and a size, until the audio's.
    const bool aiff = head.compare (0, 4, "FORM") == 0;
    const bool bigEndian = aiff || head.compare (0, 4, "RIFX") == 0;
    const char* audio = aiff ? "SSND" : "data";
    for (;;)
    {
        more (8);
        const auto at = head.size() - 8;
        if (head.compare (at, 4, audio) == 0)
            return head;
        const auto size = (size_t) word (at + 4, bigEndian);
        const auto padded = size + (size & 1);   // chunks start on even bytes
        if (padded > limit - head.size())
            throw UsageError (name + ": a chunk of " + std::to_string (size) + " bytes before the audio; a stream's header "
                              + "is read up to 1 MB");
        more (padded);
    }
}
} // namespace

AudioReader::AudioReader (InputFile input)
    : source (std::make_unique<Source> (std::move (input)))
{
    const auto name = source->file.name().toStdString();
    SF_INFO sf {};
    if (source->file.isSeekable())
    {
        SF_VIRTUAL_IO io { Source::length, Source::seek, Source::read, nullptr, Source::tell };
        handle = sf_open_virtual (&io, SFM_READ, &sf, source.get());
    }
    else
    {
        // Through a pipe libsndfile reads without seeking back, and some of its decoders do not
        // stand that (its MP3 reader reads before its buffer). Only the stream formats a pipe
        // carries reach it, known by their first bytes: WAV (RIFF, RIFX, RF64), AIFF and AU.
        auto head = source->readHead (12);
        if (interruption::requested())
            throw std::runtime_error (name + ": stopped");
        if (! isStreamFormat (head))
            throw UsageError (name + ": a pipe carries WAV, AIFF or AU; write other formats into a file first");
        source->startFeeder (headerUpToAudio (*source, std::move (head), name));
        handle = sf_open_fd (source->pipeRead, SFM_READ, &sf, SF_FALSE);
    }
    if (interruption::requested())
        throw std::runtime_error (name + ": stopped");
    if (handle == nullptr)
        throw UsageError (name + ": not audio that can be read (" + libraryError (nullptr) + ")");
    details = infoFrom (sf);
}

AudioReader::~AudioReader()
{
    if (handle != nullptr)
        sf_close (handle);
}

const InputFile& AudioReader::file() const noexcept
{
    return source->file;
}

int AudioReader::read (juce::AudioBuffer<float>& into, int frames)
{
    const int channels = details.channels;
    frames = std::min (frames, into.getNumSamples());
    jassert (into.getNumChannels() >= channels);
    interleaved.resize ((size_t) frames * (size_t) channels);

    const auto got = (int) sf_readf_float (handle, interleaved.data(), frames);
    const auto name = source->file.name().toStdString();
    if (interruption::requested())
        throw std::runtime_error (name + ": stopped");
    if (const auto problem = source->error(); ! problem.empty())
        throw std::runtime_error (name + ": " + problem);
    framesRead += got;
    if (framesRead > frameSlack + framesPerByteLimit * source->consumed.load())
        throw std::runtime_error (name + ": decodes to far more audio than its bytes can carry; damaged");
    deinterleave (interleaved.data(), into, channels, got);
    return got;
}

juce::int64 AudioReader::countFrames (const InputFile& input)
{
    jassert (input.isSeekable());
    AudioReader reader (input.sharing());
    juce::AudioBuffer<float> scratch (reader.details.channels, 8192);
    juce::int64 frames = 0;
    while (const int got = reader.read (scratch, 8192))
        frames += got;
    return frames;
}

namespace
{
struct WritableFormat
{
    const char* extensions;   // space-separated
    int major;
    bool holds16, holds24, holdsFloat;
    int lossySubtype;         // 0 for formats that store words
    const char* name;
};

// WAV and AIFF count their sizes in 32 bits. A .wav render that would pass 4 GB is written as RF64
// (WAV with 64-bit sizes, which turns itself into plain WAV should it end smaller after all).
constexpr WritableFormat writable[] = {
    { "wav", SF_FORMAT_WAV, true, true, true, 0, "WAV" },
    { "rf64", SF_FORMAT_RF64, true, true, true, 0, "RF64" },
    { "w64", SF_FORMAT_W64, true, true, true, 0, "W64" },
    { "aif aiff", SF_FORMAT_AIFF, true, true, false, 0, "AIFF" },
    { "flac", SF_FORMAT_FLAC, true, true, false, 0, "FLAC" },
    { "caf", SF_FORMAT_CAF, true, true, true, 0, "CAF" },
    { "ogg oga", SF_FORMAT_OGG, false, false, false, SF_FORMAT_VORBIS, "Ogg Vorbis" },
    { "opus", SF_FORMAT_OGG, false, false, false, SF_FORMAT_OPUS, "Opus" },
    { "mp3", SF_FORMAT_MPEG, false, false, false, SF_FORMAT_MPEG_LAYER_III, "MP3" },
    { "au snd", SF_FORMAT_AU, true, true, true, 0, "AU" },
};

// The input's depth where a format can hold it: lossy and narrow inputs go to 24 and 16 bits,
// float and 32-bit words to float.
int defaultBits (const AudioInfo& input)
{
    if (input.lossy)
        return 24;
    if (input.isFloat || input.bits >= 32)
        return 32;
    return input.bits <= 16 ? 16 : 24;
}

juce::String depthsOf (const WritableFormat& f)
{
    juce::StringArray depths;
    if (f.holds16) depths.add ("16");
    if (f.holds24) depths.add ("24");
    if (f.holdsFloat) depths.add ("32 (float)");
    return depths.joinIntoString (", ");
}

OutputSpec specFor (const WritableFormat& f, const AudioInfo& input, int bitsAsked, bool dither, const std::string& shownTarget)
{
    OutputSpec spec;
    spec.dither = dither;
    if (f.lossySubtype != 0)
    {
        if (bitsAsked != 0)
            throw UsageError (shownTarget + ": " + f.name + " is lossy and has no bits per sample; leave out --bits");
        spec.format = f.major | f.lossySubtype;
        spec.lossy = true;
        spec.name = f.name;
        return spec;
    }
    const int bits = bitsAsked != 0 ? bitsAsked : defaultBits (input);
    const bool holds = (bits == 16 && f.holds16) || (bits == 24 && f.holds24) || (bits == 32 && f.holdsFloat);
    if (! holds)
        throw UsageError (shownTarget + ": " + f.name + " holds " + depthsOf (f).toStdString() + " bits, not " + std::to_string (bits)
                          + (bitsAsked != 0 ? "" : " (the input's)") + "; choose with --bits");
    spec.bits = bits;
    const auto dataBytes = (double) std::max<juce::int64> (0, input.claimedFrames) * input.channels * (bits / 8);
    const bool large = dataBytes > (double) sizeLimit32;
    if (f.major == SF_FORMAT_AIFF && large)
        throw UsageError (shownTarget + ": too long for AIFF (4 GB at most); write .w64, .rf64, .caf or .wav");
    spec.format = (f.major == SF_FORMAT_WAV && large ? SF_FORMAT_RF64 : f.major)
                | (bits == 16 ? SF_FORMAT_PCM_16 : (bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT));
    spec.name = juce::String (f.name) + " " + (bits == 32 ? "32-bit float" : juce::String (bits) + "-bit");
    return spec;
}
} // namespace

juce::String writableExtensions()
{
    juce::StringArray all;
    for (const auto& f : writable)
        all.addTokens (f.extensions, " ", "");
    return "." + all.joinIntoString (", .");
}

OutputSpec outputSpecFor (const juce::String& extension, const AudioInfo& input, int bitsAsked, bool dither, const std::string& shownTarget)
{
    const auto wanted = extension.trimCharactersAtStart (".").toLowerCase();
    for (const auto& f : writable)
        if (juce::StringArray::fromTokens (f.extensions, " ", "").contains (wanted))
            return specFor (f, input, bitsAsked, dither, shownTarget);
    throw UsageError (shownTarget + ": unknown audio format" + (wanted.isEmpty() ? "" : " ." + wanted.toStdString()) + " (use "
                      + writableExtensions().toStdString() + ")");
}

OutputSpec streamSpecFor (const AudioInfo& input, int bitsAsked, bool dither)
{
    auto spec = specFor (writable[0], input, bitsAsked, dither, "-o -");
    spec.format = SF_FORMAT_WAV | (spec.format & SF_FORMAT_SUBMASK);
    return spec;
}

namespace
{
// A sink that takes every byte and keeps only the count: libsndfile's writer tried into nothing.
struct Nowhere
{
    sf_count_t size = 0, position = 0;

    static sf_count_t length (void* u) { return static_cast<Nowhere*> (u)->size; }
    static sf_count_t seek (sf_count_t offset, int whence, void* u)
    {
        auto& n = *static_cast<Nowhere*> (u);
        n.position = whence == SEEK_SET ? offset : (whence == SEEK_CUR ? n.position + offset : n.size + offset);
        return n.position;
    }
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }
    static sf_count_t write (const void*, sf_count_t count, void* u)
    {
        auto& n = *static_cast<Nowhere*> (u);
        n.position += count;
        n.size = std::max (n.size, n.position);
        return count;
    }
    static sf_count_t tell (void* u) { return static_cast<Nowhere*> (u)->position; }
};
} // namespace

void checkWritable (const OutputSpec& spec, double sampleRate, int channels, const std::string& shownTarget)
{
    SF_INFO sf {};
    sf.samplerate = (int) sampleRate;
    sf.channels = channels;
    sf.format = spec.format;
    Nowhere nowhere;
    SF_VIRTUAL_IO io { Nowhere::length, Nowhere::seek, Nowhere::read, Nowhere::write, Nowhere::tell };
    const auto refuse = [&] (const std::string& why)
    {
        throw UsageError (shownTarget + ": " + spec.name.toStdString() + " cannot hold " + std::to_string (channels) + " channel"
                          + (channels == 1 ? "" : "s") + " at " + std::to_string ((int) sampleRate) + " Hz (" + why + ")");
    };
    SNDFILE* file = sf_format_check (&sf) ? sf_open_virtual (&io, SFM_WRITE, &sf, &nowhere) : nullptr;
    if (file == nullptr)
        refuse (libraryError (nullptr));

    // Some encoders (Vorbis at rates it has no settings for) refuse only their first frames: a
    // short silence is written into nothing as well.
    constexpr int frames = 4096;
    const std::vector<float> silence ((size_t) (frames * channels), 0.0f);
    const bool wrote = sf_writef_float (file, silence.data(), frames) == frames && sf_error (file) == SF_ERR_NO_ERROR;
    const auto problem = wrote ? std::string() : libraryError (file);
    const bool closed = sf_close (file) == 0;
    if (! wrote || ! closed)
        refuse (wrote ? std::string ("its encoder failed") : problem);
}

AudioWriter::AudioWriter (int descriptor, bool stream, const OutputSpec& s, double sampleRate, int numChannels)
    : spec (s), channels (numChannels), fd (descriptor), streaming (stream)
{
    for (int c = 0; c < channels; ++c)
        if (! spec.lossy && spec.bits < 32)
            words.push_back (std::make_unique<WordLength> (spec.bits, spec.dither && spec.bits < 24, 0x2545f491u * (std::uint32_t) (c + 1)));

    if (streaming)
    {
        // A WAV stream: its size is unknown while it streams. The sizes are sox's mark for that
        // (0x7ffff000 bytes of data), which sox, libsndfile and ffmpeg read to the end of the
        // stream; a stream longer than that is cut there by readers that take the size at its word.
        constexpr std::uint32_t unknownSize = 0x7ffff000;
        const bool isFloat = spec.bits == 32;
        const int bytesPerSample = spec.bits / 8, blockAlign = bytesPerSample * channels;
        const int fmtSize = isFloat ? 18 : 16;
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        header.writeInt ((int) (unknownSize + 4 + 8 + (std::uint32_t) fmtSize + 8));
        header.write ("WAVEfmt ", 8);
        header.writeInt (fmtSize);
        header.writeShort ((short) (isFloat ? 3 : 1));
        header.writeShort ((short) channels);
        header.writeInt ((int) sampleRate);
        header.writeInt ((int) sampleRate * blockAlign);
        header.writeShort ((short) blockAlign);
        header.writeShort ((short) spec.bits);
        if (isFloat)
            header.writeShort (0);
        header.write ("data", 4);
        header.writeInt ((int) unknownSize);
        writeStream (header.getData(), header.getDataSize());
        return;
    }

    SF_INFO sf {};
    sf.samplerate = (int) sampleRate;
    sf.channels = channels;
    sf.format = spec.format;
    handle = sf_open_fd (fd, SFM_WRITE, &sf, SF_FALSE);
    if (handle == nullptr)
        throw WriteError (std::string ("cannot write ") + spec.name.toStdString() + ": " + libraryError (nullptr));
    // No PEAK chunk: it carries the time of writing, and a render is the same file every time.
    sf_command (handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const int major = spec.format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_RF64 && spec.name.startsWith ("WAV"))
        sf_command (handle, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_AIFF)
        dataLimit = sizeLimit32 / (std::max (1, spec.bits / 8) * channels);
    if (spec.lossy)
    {
        // Lossy codecs at their best quality: the render is worth more than the bytes saved.
        double level = 0.1;
        sf_command (handle, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
}

AudioWriter::~AudioWriter()
{
    if (handle != nullptr)
        sf_close (handle);
}

void AudioWriter::writeStream (const void* bytes, size_t size)
{
    const auto* p = static_cast<const char*> (bytes);
    while (size > 0)
    {
        if (interruption::requested())
            throw std::runtime_error ("stopped");
        const auto put = ::write (fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw WriteError (errno == EPIPE ? std::string ("its reader has gone") : std::string ("writing failed: ") + std::strerror (errno));
        anythingWritten = true;
        p += put;
        size -= (size_t) put;
    }
}

void AudioWriter::write (const juce::AudioBuffer<float>& buffer, int frames)
{
    const auto n = (size_t) frames * (size_t) channels;
    if (spec.lossy || spec.bits == 32)
    {
        floatFrames.resize (n);
        for (int c = 0; c < channels; ++c)
        {
            const auto* x = buffer.getReadPointer (c);
            for (int k = 0; k < frames; ++k)
                floatFrames[(size_t) (k * channels + c)] = spec.lossy ? clipToFullScale (x[k], clip) : x[k];
        }
    }
    else
    {
        integerFrames.resize (n);
        for (int c = 0; c < channels; ++c)
        {
            auto& word = *words[(size_t) c];
            const auto* x = buffer.getReadPointer (c);
            for (int k = 0; k < frames; ++k)
                integerFrames[(size_t) (k * channels + c)] = word.toWord (x[k]);
        }
    }

    if (streaming)
    {
        // Little-endian words of the stream's width: the top bytes of each 32-bit word.
        const int bytesPerSample = spec.bits / 8;
        streamBytes.resize (n * (size_t) bytesPerSample);
        for (size_t i = 0; i < n; ++i)
        {
            std::uint32_t v;
            if (spec.bits == 32)
                std::memcpy (&v, &floatFrames[i], 4);
            else
                v = (std::uint32_t) integerFrames[i] >> (32 - spec.bits);
            for (int b = 0; b < bytesPerSample; ++b)
                streamBytes[i * (size_t) bytesPerSample + (size_t) b] = (unsigned char) (v >> (8 * b));
        }
        writeStream (streamBytes.data(), streamBytes.size());
        return;
    }

    // A header claimed less than the data holds: stop before the 32-bit sizes wrap.
    framesWritten += frames;
    if (framesWritten > dataLimit)
        throw WriteError ("longer than " + spec.name.upToFirstOccurrenceOf (" ", false, false).toStdString()
                          + " can hold (4 GB); write .rf64, .w64 or .caf");

    const auto written = spec.lossy || spec.bits == 32 ? sf_writef_float (handle, floatFrames.data(), frames)
                                                       : sf_writef_int (handle, integerFrames.data(), frames);
    anythingWritten = true;
    if (written != frames)
        throw WriteError ("writing failed: " + libraryError (handle));
}

void AudioWriter::finish()
{
    for (const auto& w : words)
    {
        clip.clipped += w->report().clipped;
        clip.peak = std::max (clip.peak, w->report().peak);
    }
    words.clear();
    if (handle == nullptr)
        return;
    const int failed = sf_error (handle);
    const int closed = sf_close (handle);
    handle = nullptr;
    if (failed != 0 || closed != 0)
        throw WriteError ("writing failed: " + std::string (sf_error_number (failed != 0 ? failed : closed)));
}
}
