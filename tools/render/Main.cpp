// velderkin-render: audio files through ++varimo or ++quelvox without a DAW, with plots.
//
//   velderkin-render quelvox in.wav -o out.wav --set threshold=-30 --set ratio=4:1 --plot out.png
//   velderkin-render varimo *.wav -o rendered/ --automate sidegain=-12:12
//   velderkin-render curve quelvox --set ratio=4:1 --set threshold=-30
//   velderkin-render signal demo.wav
//
// Exit codes: 0 done, 2 a mistake in the command line or an input (nothing is written), 1 a
// failure while writing, 130 interrupted (no partial file is left under an output name).
#include "Curve.h"
#include "Plot.h"
#include "Renderer.h"

#include "ProjectVersion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace render;

namespace
{
const char* const usage = R"(usage:
  velderkin-render PLUGIN INPUT... -o OUTPUT [options]     render files (PLUGIN: varimo or quelvox)
  velderkin-render curve quelvox [--set ...] [--state FILE] [--from DB] [--to DB] [--step DB]
                                                           print the static curve (input dB, output dB)
  velderkin-render signal OUTPUT [--seconds S]             write a demo signal (stereo, 48 kHz, 24 bit)

options:
  -o, --output PATH        the output file, or a folder (made if missing) for several inputs;
                           WAV, AIFF or FLAC by its extension
  --set KEY=VALUE          a parameter as the plug-in shows it: dB, seconds, the attack in units of
                           10 us, the ratio as 0.025..4 or as 4:1 (compresses) / 1:4 (expands),
                           rms|peak, linked|unlinked, lr2ms|ms2lr (repeatable; after --state)
  --state FILE             start from a saved state (as hosts save it)
  --save-state FILE        write the state the render starts from
  --automate KEY=FROM:TO   a straight line from the first frame to the last (repeatable)
  --block N                frames per block, 1..65536 (default 512)
  --bits 16|24|32          output bits per sample (default: the input's; 32 is float, WAV only)
  --plot PATH              a PNG of what the plug-in did (a folder for several inputs)
  --jobs N                 files rendered at once (default: one per core)
  -q, --quiet              no progress bar and no summary
)";

std::atomic<bool> interrupted { false };

extern "C" void onSignal (int)
{
    interrupted.store (true);
}

struct Options
{
    juce::String command;   // a plug-in key, "curve" or "signal"
    juce::StringArray inputs;
    juce::String output, plot, stateFile, saveState;
    juce::StringArray sets, automations;
    int block = 512, bits = 0, jobs = 0;
    bool quiet = false;
    double from = -60.0, to = 0.0, step = 1.0, seconds = 8.0;
};

int parseInt (const juce::String& option, const juce::String& text, int lowest, int highest)
{
    if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 9
        || text.getIntValue() < lowest || text.getIntValue() > highest)
        throw UsageError (option.toStdString() + " " + text.toStdString() + ": a whole number from " + std::to_string (lowest)
                          + " to " + std::to_string (highest));
    return text.getIntValue();
}

double parseDouble (const juce::String& option, const juce::String& text)
{
    const auto s = text.toStdString();
    char* end = nullptr;
    const double v = std::strtod (s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || ! std::isfinite (v))
        throw UsageError (option.toStdString() + " " + s + ": not a number");
    return v;
}

Options parse (int argc, char** argv)
{
    Options o;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (args.isEmpty())
        throw UsageError ("no plug-in given");

    auto value = [&] (int& i) -> juce::String
    {
        if (i + 1 >= args.size())
            throw UsageError (args[i].toStdString() + " needs a value");
        return args[++i];
    };

    int i = 0;
    o.command = args[i];
    if (o.command == "curve")
    {
        if (args.size() < 2)
            throw UsageError ("curve needs a plug-in: velderkin-render curve quelvox ...");
        o.inputs.add (args[++i]);   // the plug-in
    }

    for (++i; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (a == "-o" || a == "--output")            o.output = value (i);
        else if (a == "--set")                       o.sets.add (value (i));
        else if (a == "--automate")                  o.automations.add (value (i));
        else if (a == "--state")                     o.stateFile = value (i);
        else if (a == "--save-state")                o.saveState = value (i);
        else if (a == "--plot")                      o.plot = value (i);
        else if (a == "--block")                     o.block = parseInt (a, value (i), 1, 65536);
        else if (a == "--bits")                      o.bits = parseInt (a, value (i), 16, 32);
        else if (a == "--jobs")                      o.jobs = parseInt (a, value (i), 1, 1024);
        else if (a == "--from")                      o.from = parseDouble (a, value (i));
        else if (a == "--to")                        o.to = parseDouble (a, value (i));
        else if (a == "--step")                      o.step = parseDouble (a, value (i));
        else if (a == "--seconds")                   o.seconds = parseDouble (a, value (i));
        else if (a == "-q" || a == "--quiet")        o.quiet = true;
        else if (a.startsWith ("-") && a.length() > 1) throw UsageError ("unknown option " + a.toStdString());
        else                                         o.inputs.add (a);
    }
    if (o.bits != 0 && o.bits != 16 && o.bits != 24 && o.bits != 32)
        throw UsageError ("--bits " + std::to_string (o.bits) + ": use 16, 24 or 32");
    return o;
}

juce::File fileFor (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

RenderSettings settingsFor (const Options& o, const juce::String& pluginKey)
{
    RenderSettings s;
    s.plugin = &pluginNamed (pluginKey);
    s.blockSize = o.block;
    s.bits = o.bits;
    auto probe = s.plugin->create();
    if (o.stateFile.isNotEmpty())
        s.state = readStateFile (*s.plugin, fileFor (o.stateFile));
    for (const auto& set : o.sets)
        s.settings.push_back (parseSetting (*probe, set));
    for (const auto& automation : o.automations)
        s.automations.push_back (parseAutomation (*probe, automation));
    return s;
}

// "ratio=4.0:1 threshold=-30 ...": the values the render starts from, as --set takes them.
juce::String settingsLine (PluginProcessor& p)
{
    juce::StringArray parts;
    for (int i = 0; i < p.getNumParameters(); ++i)
        if (const auto& d = p.descriptorOf (i); ! d.soundless)
            parts.add (juce::String (d.key) + "=" + typedValue (d, p.getParameterScaled (i)));
    return parts.joinIntoString ("  ");
}

int runCurve (const Options& o)
{
    const auto settings = settingsFor (o, o.inputs[0]);
    if (settings.plugin->staticCurve == nullptr)
    {
        juce::StringArray withCurves;
        for (const auto& plugin : plugins())
            if (plugin.staticCurve != nullptr)
                withCurves.add (plugin.key());
        throw UsageError ("curve: only " + withCurves.joinIntoString (", ").toStdString() + " has a static curve");
    }
    for (const auto& p : settings.plugin->staticCurve (settings, o.from, o.to, o.step).points)
        std::printf ("%.2f\t%.3f\n", p.inputDb, p.outputDb);
    return 0;
}

int runSignal (const Options& o)
{
    if (o.inputs.size() != 1)
        throw UsageError ("signal needs one output file");
    if (! (o.seconds > 0.0 && o.seconds <= 600.0))
        throw UsageError ("--seconds: from above 0 to 600");
    const auto target = fileFor (o.inputs[0]);
    if (! target.hasFileExtension ("wav"))
        throw UsageError (target.getFullPathName().toStdString() + ": the demo signal is a .wav file");

    // Three scenes: a quiet wide pad, loud hits over a bass line (the compressor's work), then a
    // middle level with the pad again; the right channel lags the left so that there is side
    // content and the correlation moves.
    const double rate = 48000.0;
    const int frames = (int) (o.seconds * rate);
    juce::AudioBuffer<float> buffer (2, frames);
    juce::Random random (1);
    for (int k = 0; k < frames; ++k)
    {
        const double t = k / rate, scene = t / o.seconds;
        const double pad = 0.01 * (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + std::sin (2.0 * juce::MathConstants<double>::pi * 277.2 * t));
        const double beat = std::fmod (t, 0.25);
        const double hit = (scene > 0.25 && scene < 0.75) ? 0.45 * std::exp (-beat * 28.0) * (random.nextDouble() * 2.0 - 1.0) : 0.0;
        const double bass = (scene > 0.25 && scene < 0.75) ? 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) : 0.0;
        const double level = scene < 0.75 ? 1.0 : 3.0;   // the pad, louder in the last scene
        const double lag = 0.0008 + 0.0006 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.3 * t);
        const double padRight = 0.01 * (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (t - lag))
                                        + std::sin (2.0 * juce::MathConstants<double>::pi * 277.2 * (t - lag)));
        buffer.setSample (0, k, (float) (level * pad + hit + bass));
        buffer.setSample (1, k, (float) (level * padRight + 0.8 * hit + bass));
    }

    writeAtomically (target, [&] (std::unique_ptr<juce::OutputStream> stream)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    });
    return 0;
}

struct Job
{
    juce::File input, output, plot;
    double sampleRate = 0.0, seconds = 0.0;
    FileResult result;
    std::string error;
};

// Every input checked and every output named before anything is written; the folders for several
// outputs or plots are made here.
std::vector<Job> planJobs (const Options& o, const RenderSettings& settings)
{
    if (o.inputs.isEmpty())
        throw UsageError ("no input files");
    if (o.output.isEmpty())
        throw UsageError ("no output: give -o FILE (one input) or -o FOLDER");

    const auto output = fileFor (o.output);
    const bool toFolder = o.inputs.size() > 1 || output.isDirectory() || o.output.endsWithChar ('/');
    const auto plot = o.plot.isNotEmpty() ? fileFor (o.plot) : juce::File();
    const bool plotsToFolder = plot != juce::File() && (o.inputs.size() > 1 || plot.isDirectory() || o.plot.endsWithChar ('/'));
    if (toFolder && output.existsAsFile())
        throw UsageError (output.getFullPathName().toStdString() + ": several inputs need an output folder");

    std::vector<Job> jobs;
    for (const auto& path : o.inputs)
    {
        Job job;
        job.input = fileFor (path);
        job.output = toFolder ? output.getChildFile (job.input.getFileName()) : output;
        if (plot != juce::File())
            job.plot = plotsToFolder ? plot.getChildFile (job.input.getFileNameWithoutExtension() + ".png") : plot;
        if (plot != juce::File() && ! job.plot.hasFileExtension ("png"))
            throw UsageError (job.plot.getFullPathName().toStdString() + ": plots are .png files");
        for (const auto& earlier : jobs)
            if (earlier.output == job.output)
                throw UsageError (job.output.getFullPathName().toStdString() + ": two inputs would write the same output");
        if (toFolder)
            output.createDirectory();
        if (plotsToFolder)
            plot.createDirectory();
        const auto reader = checkJob (settings, job.input, job.output);
        job.sampleRate = reader->sampleRate;
        job.seconds = (double) reader->lengthInSamples / reader->sampleRate;
        jobs.push_back (std::move (job));
    }
    return jobs;
}

void saveState (const RenderSettings& settings, const juce::File& target)
{
    juce::MemoryBlock state;
    configuredProcessor (settings)->getStateInformation (state);
    writeAtomically (target, [&state] (std::unique_ptr<juce::OutputStream> stream)
    {
        return stream->write (state.getData(), state.getSize());
    });
}

void showProgress (double fraction, int filesDone, int files, double audioSecondsDone, double elapsed)
{
    const int width = 30, filled = (int) std::lround (fraction * width);
    std::fprintf (stderr, "\r[%s%s] %3d%%  %d/%d files  %.1fx real time ", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (width - filled), '.').c_str(), (int) std::lround (fraction * 100.0), filesDone, files,
                  elapsed > 0.0 ? audioSecondsDone / elapsed : 0.0);
    std::fflush (stderr);
}

// One processor per file, the files spread over `threads` workers, with a progress bar on a
// terminal. Returns the wall-clock seconds taken.
double renderJobs (const Options& o, const RenderSettings& settings, std::vector<Job>& jobs, int threads)
{
    std::atomic<int> next { 0 }, finished { 0 };
    std::vector<std::atomic<juce::int64>> framesDone (jobs.size());
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&]
        {
            for (int j; (j = next++) < (int) jobs.size();)
            {
                auto& job = jobs[(size_t) j];
                try
                {
                    job.result = renderFile (settings, job.input, job.output, framesDone[(size_t) j], interrupted);
                }
                catch (const std::exception& e)
                {
                    job.error = e.what();
                }
                ++finished;
            }
        });

    // Progress in seconds of audio, each file at its own rate.
    double totalSeconds = 0.0;
    for (const auto& job : jobs)
        totalSeconds += job.seconds;
    const bool progress = ! o.quiet && isatty (STDERR_FILENO);
    const auto elapsed = [&] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(); };
    while (finished.load() < (int) jobs.size())
    {
        if (progress)
        {
            double done = 0.0;
            for (size_t j = 0; j < jobs.size(); ++j)
                done += (double) framesDone[j].load() / jobs[j].sampleRate;
            showProgress (totalSeconds > 0.0 ? done / totalSeconds : 1.0, finished.load(), (int) jobs.size(), done, elapsed());
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    for (auto& w : workers)
        w.join();
    if (progress)
        std::fprintf (stderr, "\r%80s\r", "");
    return elapsed();
}

// Reports each file's problems and draws its plot, one after another on this thread. What the
// plots share (the settings line, the static curve) depends only on the settings, so it is worked
// out once. Returns the number of files that failed.
int reportAndPlot (const RenderSettings& settings, const std::vector<Job>& jobs)
{
    const auto& plugin = *settings.plugin;
    PlotInfo shared;
    if (std::any_of (jobs.begin(), jobs.end(), [] (const Job& job) { return job.plot != juce::File(); }))
    {
        auto processor = configuredProcessor (settings);
        shared.settings = settingsLine (*processor);
        for (const auto& a : settings.automations)
            shared.settings << "   " << processor->getParameterName (a.index) << " automated " << juce::String (a.from, 2) << " to "
                            << juce::String (a.to, 2);
        if (plugin.staticCurve != nullptr)
            shared.curve = plugin.staticCurve (settings, -80.0, 0.0, 0.25);
    }

    int failures = 0;
    for (const auto& job : jobs)
    {
        if (! job.error.empty())
        {
            std::fprintf (stderr, "velderkin-render: %s\n", job.error.c_str());
            ++failures;
            continue;
        }
        if (job.result.limitedSamples > 0)
            std::fprintf (stderr, "velderkin-render: %s: %lld samples were NaN or beyond +-1048576 and were read as silence or that limit\n",
                          job.input.getFullPathName().toRawUTF8(), (long long) job.result.limitedSamples);
        if (job.plot == juce::File())
            continue;
        auto info = shared;
        info.title = juce::String (plugin.name()) + "  " + job.input.getFileName();
        try
        {
            writePng (plugin.plot (job.result.analysis, info), job.plot);
        }
        catch (const std::exception& e)
        {
            std::fprintf (stderr, "velderkin-render: %s\n", e.what());
            ++failures;
        }
    }
    return failures;
}

int runRender (const Options& o)
{
    const auto settings = settingsFor (o, o.command);
    auto jobs = planJobs (o, settings);
    if (o.saveState.isNotEmpty())
        saveState (settings, fileFor (o.saveState));

    const int threads = std::max (1, std::min ((int) jobs.size(), o.jobs > 0 ? o.jobs : (int) std::thread::hardware_concurrency()));
    const double wall = renderJobs (o, settings, jobs, threads);
    if (interrupted.load())
    {
        std::fprintf (stderr, "velderkin-render: interrupted; no output was left half-written\n");
        return 130;
    }

    const int failures = reportAndPlot (settings, jobs);
    if (! o.quiet)
    {
        double totalSeconds = 0.0;
        for (const auto& job : jobs)
            totalSeconds += job.seconds;
        std::printf ("%d file%s, %.1f s of audio in %.2f s: %.1fx real time (%d thread%s)\n", (int) jobs.size(),
                     jobs.size() == 1 ? "" : "s", totalSeconds, wall, wall > 0.0 ? totalSeconds / wall : 0.0, threads, threads == 1 ? "" : "s");
    }
    return failures > 0 ? 1 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);

    // JUCE's graphics and formats without a display or a message loop.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        const auto options = parse (argc, argv);
        if (options.command == "-h" || options.command == "--help")
        {
            std::printf ("velderkin-render %s\n\n%s", project_version::text, usage);
            return 0;
        }
        if (options.command == "curve")
            return runCurve (options);
        if (options.command == "signal")
            return runSignal (options);
        return runRender (options);
    }
    catch (const UsageError& e)
    {
        std::fprintf (stderr, "velderkin-render: %s\n(velderkin-render --help shows the usage)\n", e.what());
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "velderkin-render: %s\n", e.what());
        return 1;
    }
}
