#pragma once

// velderkin-render as a user runs it: the built program in a folder of its own, with standard
// input fed from bytes or a file, its standard output and error kept apart, and a time limit
// (a program that hangs fails the test instead of stopping the suite). Audio files are written
// and read back through libsndfile, as the program reads them.
#include "Batch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace render_test
{
struct Run
{
    int exitCode = -1;            // 128 + n when a signal ended it; -1 when it had to be killed
    std::string out;              // standard output, as bytes
    juce::String err;             // standard error
    double seconds = 0.0;
};

struct RunOptions
{
    std::string input;                     // bytes for standard input
    juce::String inputFile;                // or a file as standard input
    juce::String outputFile;               // standard output into this file instead of a pipe
    bool inputClosed = false;              // standard input closed (<&-), as a caller may leave it
    double timeLimit = 60.0;
    std::function<void (pid_t)> whileRunning;   // called once, soon after the start
};

// Any program (its path first), in `folder`.
inline Run runProgram (const juce::File& folder, std::vector<std::string> strings, const RunOptions& options = {})
{
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    int in[2], out[2], err[2];
    if (! render::makePipe (in) || ! render::makePipe (out) || ! render::makePipe (err))
        return {};
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir (folder.getFullPathName().toRawUTF8()) != 0)
            _exit (126);
        if (options.inputClosed)
            close (0);
        else if (options.inputFile.isNotEmpty())
            dup2 (open (options.inputFile.toRawUTF8(), O_RDONLY), 0);
        else
            dup2 (in[0], 0);
        if (options.outputFile.isNotEmpty())
            dup2 (open (options.outputFile.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        else
            dup2 (out[1], 1);
        dup2 (err[1], 2);
        execvp (argv[0], argv.data());
        _exit (127);
    }
    close (in[0]);
    close (out[1]);
    close (err[1]);

    // Standard input is fed while the outputs are drained, so that neither side blocks the other.
    Run result;
    size_t fed = 0;
    int inFd = in[1];
    fcntl (inFd, F_SETFL, O_NONBLOCK);
    if (options.input.empty())
    {
        close (inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true, called = false;
    while (outOpen || errOpen)
    {
        const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        if (elapsed > options.timeLimit)
        {
            kill (pid, SIGKILL);
            break;
        }
        if (! called && options.whileRunning && elapsed > 0.05)
        {
            called = true;
            options.whileRunning (pid);
        }
        pollfd fds[3] = { { outOpen ? out[0] : -1, POLLIN, 0 }, { errOpen ? err[0] : -1, POLLIN, 0 }, { inFd, POLLOUT, 0 } };
        poll (fds, 3, 20);
        char buffer[65536];
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP)) != 0)
        {
            const auto n = read (out[0], buffer, sizeof buffer);
            if (n > 0)
                result.out.append (buffer, (size_t) n);
            else
                outOpen = false;
        }
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP)) != 0)
        {
            const auto n = read (err[0], buffer, sizeof buffer);
            if (n > 0)
                result.err += juce::String::fromUTF8 (buffer, (int) n);
            else
                errOpen = false;
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0)
        {
            const auto n = write (inFd, options.input.data() + fed, options.input.size() - fed);
            if (n > 0)
                fed += (size_t) n;
            if (n < 0 || fed == options.input.size())
            {
                close (inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0)
        close (inFd);
    close (out[0]);
    close (err[0]);
    int status = 0;
    waitpid (pid, &status, 0);
    result.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        result.exitCode = WTERMSIG (status) == SIGKILL ? -1 : 128 + WTERMSIG (status);
    return result;
}

// velderkin-render with `args`, in `folder`.
inline Run run (const juce::File& folder, const juce::StringArray& args, const RunOptions& options = {})
{
    std::vector<std::string> strings { VK_RENDER_TOOL };
    for (const auto& a : args)
        strings.push_back (a.toStdString());
    return runProgram (folder, strings, options);
}

// A folder of its own, removed with everything in it.
struct Folder
{
    juce::TemporaryFile temporary { "vk-render" };
    juce::File dir = temporary.getFile();

    Folder() { dir.createDirectory(); }
    ~Folder()
    {
        // Permissions some tests took away are given back first.
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            chmod (f.getFullPathName().toRawUTF8(), 0755);
        dir.deleteRecursively();
    }

    juce::File operator[] (const char* name) const { return dir.getChildFile (name); }

    // Every file and folder in it, hidden ones too, sorted.
    juce::StringArray names (bool recursive = false) const
    {
        juce::StringArray all;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, recursive, "*", juce::File::FollowSymlinks::no))
            all.add (f.getRelativePathFrom (dir));
        all.sort (false);
        return all;
    }
};

struct Audio
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    int format = 0;    // libsndfile's major format | subtype

    int frames() const { return samples.getNumSamples(); }
    int channels() const { return samples.getNumChannels(); }
};

// Noise with a slow level swell.
inline juce::AudioBuffer<float> swell (int channels, int frames, float peak = 0.8f, int seed = 7)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < frames; ++k)
            buffer.setSample (c, k, (float) (peak * std::sin (3.0 * k / frames) * (random.nextFloat() * 2.0f - 1.0f)));
    return buffer;
}

// Writes `buffer` as libsndfile's `format` (e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_24).
inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int format)
{
    SF_INFO info {};
    info.samplerate = (int) rate;
    info.channels = buffer.getNumChannels();
    info.format = format;
    SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (f, nullptr) << file.getFullPathName() << ": " << sf_strerror (nullptr);
    std::vector<float> interleaved ((size_t) buffer.getNumSamples() * (size_t) info.channels);
    for (int k = 0; k < buffer.getNumSamples(); ++k)
        for (int c = 0; c < info.channels; ++c)
            interleaved[(size_t) (k * info.channels + c)] = buffer.getSample (c, k);
    EXPECT_EQ (sf_writef_float (f, interleaved.data(), buffer.getNumSamples()), buffer.getNumSamples());
    sf_close (f);
}

inline void writeSignal (const juce::File& file, int channels, double rate, int frames, int format)
{
    writeAudio (file, swell (channels, frames), rate, format);
}

// Reads a whole file (to its end, as the program does); integer words as floats of full scale 1.
inline Audio readAudio (const juce::File& file)
{
    Audio a;
    SF_INFO info {};
    SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (f == nullptr)
        return a;
    std::vector<float> all, block (4096 * (size_t) info.channels);
    for (sf_count_t n; (n = sf_readf_float (f, block.data(), 4096)) > 0;)
        all.insert (all.end(), block.begin(), block.begin() + n * info.channels);
    sf_close (f);
    const int frames = (int) (all.size() / (size_t) info.channels);
    a.samples.setSize (info.channels, frames);
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < info.channels; ++c)
            a.samples.setSample (c, k, all[(size_t) (k * info.channels + c)]);
    a.rate = info.samplerate;
    a.format = info.format;
    return a;
}

inline Audio readAudioBytes (const std::string& bytes)
{
    juce::TemporaryFile file (".wav");
    file.getFile().replaceWithData (bytes.data(), bytes.size());
    return readAudio (file.getFile());
}

inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.getSize() == 0 ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// The processors in-process over the same audio in the same blocks, one after another: each
// stage's settings applied as the program applies them and the stage settled there (no fade-in),
// automation as the program documents it (each block takes the line's display value at its first
// frame, t = start / (length - 1)).
inline juce::AudioBuffer<float> processInProcess (const std::vector<render::Stage>& stages, juce::AudioBuffer<float> audio, double rate, int block)
{
    const int channels = audio.getNumChannels(), length = audio.getNumSamples();
    std::vector<std::unique_ptr<PluginProcessor>> processors;
    for (const auto& stage : stages)
    {
        processors.push_back (render::configuredProcessor (stage));
        auto& p = *processors.back();
        p.setPlayConfigDetails (channels, channels, rate, block);
        p.prepareToPlay (rate, block);
        for (const auto& a : stage.automations)
            p.setParameter (a.index, p.toNormalised (a.index, a.from));
        p.settle();
    }
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);
        const double t = length > 1 ? (double) start / (double) (length - 1) : 0.0;
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
        for (size_t s = 0; s < stages.size(); ++s)
        {
            auto& p = *processors[s];
            for (const auto& a : stages[s].automations)
                p.setParameter (a.index, p.toNormalised (a.index, (float) (a.from + (a.to - a.from) * t)));
            p.processBlock (view, midi);
        }
    }
    return audio;
}

// The stages a command line's words make, as the program makes them.
inline std::vector<render::Stage> stagesOf (const juce::StringArray& words)
{
    std::vector<const char*> argv { "velderkin-render" };
    std::vector<std::string> keep;
    for (const auto& w : words)
        keep.push_back (w.toStdString());
    for (const auto& k : keep)
        argv.push_back (k.c_str());
    return render::renderSettingsFor (render::parseCommandLine ((int) argv.size(), argv.data())).stages;
}

inline void expectBitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int k = 0; k < a.getNumSamples(); ++k)
            ASSERT_EQ (test_support::bitsOf (a.getSample (c, k)), test_support::bitsOf (b.getSample (c, k))) << "channel " << c << " frame " << k;
}
}
