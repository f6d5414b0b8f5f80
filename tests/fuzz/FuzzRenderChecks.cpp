// The renderer's part of the fuzz checks (FuzzChecks.h): audio files through velderkin-render's
// reader and chain. Built where the renderer is.
#include "FuzzChecks.h"

#include "PluginList.h"
#include "Renderer.h"

#include <fcntl.h>
#include <csignal>
#include <thread>
#include <unistd.h>

#include <atomic>
#include <cmath>

namespace fuzz_checks
{
namespace
{
// A file that no folder shows, holding `size` bytes, open for reading and writing.
int anonymousFile (const std::uint8_t* data, std::size_t size)
{
    auto path = (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName() + "/vk-fuzz-XXXXXX").toStdString();
    const int fd = mkstemp (path.data());
    if (fd < 0)
        return -1;
    unlink (path.c_str());
    if (size > 0 && write (fd, data, size) != (ssize_t) size)
    {
        close (fd);
        return -1;
    }
    return fd;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int k = 0; k < buffer.getNumSamples(); ++k)
            if (! std::isfinite (buffer.getSample (c, k)))
                return false;
    return true;
}
} // namespace

std::string renderAudioFile (const test_support::PluginUnderTest& plugin, const std::uint8_t* data, std::size_t size)
{
    render::RenderSettings settings;
    settings.stages.push_back ({ &render::pluginNamed (plugin.key), {}, {}, {}, {} });
    settings.blockSize = 256;
    settings.analyse = true;

    // The same bytes as a file (read at offsets, the header's claims checked against its size)
    // and as a pipe (libsndfile's pipe mode, no seeking back).
    for (const bool asPipe : { false, true })
    {
        int fd = -1;
        std::thread feeder;
        if (asPipe)
        {
            int fds[2];
            if (! render::makePipe (fds))
                return "no pipe";
            fd = fds[0];
            feeder = std::thread ([fds, data, size]
            {
                sigset_t pipeSignal;   // EPIPE, not SIGPIPE, once the reader has gone
                sigemptyset (&pipeSignal);
                sigaddset (&pipeSignal, SIGPIPE);
                pthread_sigmask (SIG_BLOCK, &pipeSignal, nullptr);
                for (std::size_t done = 0; done < size;)
                {
                    const auto n = write (fds[1], data + done, size - done);
                    if (n <= 0)
                        break;
                    done += (std::size_t) n;
                }
                close (fds[1]);
            });
        }
        else
        {
            fd = anonymousFile (data, size);
            if (fd < 0)
                return "no temporary file";
        }
        // The reader goes first (its end of the pipe closes, so that the feeder ends), then the
        // feeder, then the descriptor.
        struct Closer
        {
            int fd;
            std::thread& feeder;
            ~Closer()
            {
                close (fd);
                if (feeder.joinable())
                    feeder.join();
            }
        } closer { fd, feeder };

        std::unique_ptr<render::AudioReader> reader;
        try
        {
            reader = std::make_unique<render::AudioReader> (render::InputFile::open ("/dev/fd/" + juce::String (fd)));
            render::checkInput (settings, reader->info(), "fuzz");
        }
        catch (const render::UsageError&)
        {
            continue;
        }

        // At most 65536 frames: the sink stops the render there.
        struct Enough {};
        std::string problem;
        std::atomic<juce::int64> done { 0 };
        const std::atomic<bool> cancel { false };
        try
        {
            render::renderReader (settings, *reader, 0, [&problem, &done] (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
            {
                if (problem.empty() && ! allFinite (in))
                    problem = "the renderer handed on a non-finite sample";
                if (problem.empty() && ! allFinite (out))
                    problem = "the output is not finite";
                if (done.load() >= 65536)
                    throw Enough {};
            }, done, cancel);
        }
        catch (const Enough&)
        {
        }
        catch (const std::runtime_error&)
        {
            // A damaged stream stops with a reason.
        }
        if (! problem.empty())
            return std::string (asPipe ? "as a pipe: " : "as a file: ") + problem;
    }
    return {};
}

std::vector<std::vector<std::uint8_t>> audioFileSeeds()
{
    // Short files of every format the renderer writes, written by the renderer's own writer.
    std::vector<std::vector<std::uint8_t>> seeds;
    struct Seed { const char* extension; int channels, bits; double rate; };
    for (const auto& s : { Seed { "wav", 2, 16, 44100.0 }, Seed { "wav", 1, 24, 44100.0 }, Seed { "wav", 2, 32, 44100.0 },
                           Seed { "aiff", 2, 24, 44100.0 }, Seed { "flac", 2, 16, 44100.0 }, Seed { "flac", 1, 24, 96000.0 },
                           Seed { "w64", 2, 24, 48000.0 }, Seed { "caf", 2, 32, 48000.0 }, Seed { "ogg", 2, 0, 44100.0 },
                           Seed { "opus", 2, 0, 48000.0 }, Seed { "mp3", 1, 0, 44100.0 } })
    {
        juce::AudioBuffer<float> buffer (s.channels, 3000);
        juce::Random random (s.channels * 100 + s.bits);
        for (int c = 0; c < s.channels; ++c)
            for (int k = 0; k < 3000; ++k)
                buffer.setSample (c, k, random.nextFloat() - 0.5f);
        render::AudioInfo info;
        info.sampleRate = s.rate;
        info.channels = s.channels;
        info.bits = s.bits;
        const int fd = anonymousFile (nullptr, 0);
        {
            render::AudioWriter writer (fd, false, render::outputSpecFor (s.extension, info, s.bits, true, "seed"), s.rate, s.channels);
            writer.write (buffer, 3000);
            writer.finish();
        }
        const auto length = lseek (fd, 0, SEEK_END);
        std::vector<std::uint8_t> bytes ((size_t) length);
        pread (fd, bytes.data(), bytes.size(), 0);
        close (fd);
        seeds.push_back (std::move (bytes));
    }
    return seeds;
}
}
