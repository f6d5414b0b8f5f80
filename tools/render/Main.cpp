// velderkin-render: audio files through ++varimo, ++quelvox or a chain of them without a DAW,
// with plots of what each stage did.
//
//   velderkin-render quelvox in.wav -o out.wav --set threshold=-30 --set ratio=4:1 --plot out.png
//   velderkin-render varimo:direction=lr2ms quelvox:ratio=4:1 varimo:direction=ms2lr mix.wav -o out.wav
//   velderkin-render widen:6 mixes/ -o wider/
//   sox in.flac -t wav - | velderkin-render quelvox - -o - | aplay
//   velderkin-render curve quelvox --set ratio=4:1 --set threshold=-30
//   velderkin-render signal demo.wav
#include "Batch.h"
#include "Interruption.h"

#include "ProjectVersion.h"
#include "processor/FactoryPresets.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace render;

namespace
{
// Names for the three signals interruption installs handlers for; any other number reads as "a
// signal".
const char* signalName (int number)
{
    switch (number)
    {
        case SIGINT:  return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP:  return "SIGHUP";
        default:      return "a signal";
    }
}

void say (const juce::String& message)
{
    // Every message goes to standard error behind the program's name, leaving standard output for
    // data: curve points, tables, or audio with "-o -".
    std::fprintf (stderr, "velderkin-render: %s\n", message.toRawUTF8());
}

int runCurve (const Options& o)
{
    // The curve comes from the settings alone; the settings must give exactly one stage whose
    // plug-in has a staticCurve, or the error lists the keys of the plug-ins that have one.
    if (! o.inputs.isEmpty())
        throw UsageError ("curve takes no files: velderkin-render curve quelvox [--set ...]");
    const auto settings = renderSettingsFor (o);
    if (settings.stages.size() != 1 || settings.stages.front().plugin->staticCurve == nullptr)
    {
        juce::StringArray withCurves;
        for (const auto& plugin : plugins())
            if (plugin.staticCurve != nullptr)
                withCurves.add (plugin.key());
        throw UsageError ("curve: only " + withCurves.joinIntoString (", ").toStdString() + " has a static curve");
    }
    const auto& stage = settings.stages.front();
    // One line per point, input and output in dB, tab-separated, with two and three decimals, so
    // that other programs can read the output.
    for (const auto& p : stage.plugin->staticCurve (stage, o.from, o.to, o.step).points)
        std::printf ("%.2f\t%.3f\n", p.inputDb, p.outputDb);
    return 0;
}

// A plug-in's parameters as --set takes them: key, readable name, values and the default.
int runKeys (const Options& o)
{
    // For keys the first stage word is the plug-in's name; a processor is made only to read its
    // parameter descriptors and value texts.
    const auto& plugin = pluginNamed (o.stages[0]);
    auto processor = plugin.create();
    std::printf ("%s: --set KEY=VALUE (or KEY=VALUE after a colon in a stage), in these units\n\n", plugin.name());
    std::printf ("  %-13s %-13s %-60s %s\n", "key", "name", "values", "default");
    for (int i = 0; i < processor->getDescription().numParameters; ++i)
    {
        const auto& d = processor->descriptorOf (i);
        // Defaults are printed as --set would take them; a soundless parameter is marked as colour
        // only.
        std::printf ("  %-13s %-13s %-60s %s%s\n", d.key, d.name, describeValues (*processor, i).toRawUTF8(),
                     typedValue (d, d.startDisplayValue()).toRawUTF8(), d.soundless ? "  (the editor's colour only)" : "");
    }
    return 0;
}

// Each preset's name, then the settings it makes, as --set takes them (those that shape the sound).
int runPresets (const Options& o)
{
    const auto& plugin = pluginNamed (o.stages[0]);
    const auto& description = plugin.description;
    std::printf ("%s: --preset NAME, or %s:preset=NAME in a chain\n\n", plugin.name(), plugin.key());
    for (int i = 0; i < description.numPresets; ++i)
    {
        // A stage that holds only the plug-in and the preset's state, the other members left
        // empty, is enough for settingsLine to describe the preset.
        Stage stage { &plugin, presetState (plugin, description.presets[i].name), {}, {}, {} };
        std::printf ("  %-26s %s\n", description.presets[i].name, settingsLine (stage).toRawUTF8());
    }
    return 0;
}

int runSignal (const Options& o)
{
    // The one "input" is the file to write; its path and folder are checked before any audio is
    // made, so a bad path fails at once.
    if (o.inputs.size() != 1)
        throw UsageError ("signal needs one output file");
    // At most 600 s gives 28,800,000 frames at 48 kHz, which fits the int below.
    if (! (o.seconds > 0.0 && o.seconds <= 600.0))
        throw UsageError ("--seconds: from above 0 to 600");
    const auto target = Target::check (o.inputs[0]);
    if (! target.file.hasFileExtension ("wav"))
        throw UsageError (target.file.getFullPathName().toStdString() + ": the demo signal is a .wav file");

    // Three scenes: a quiet wide pad, loud hits over a bass line (the compressor's work), then a
    // middle level with the pad again; the right channel lags the left so that there is side
    // content and the correlation moves.
    const double rate = 48000.0, pi = juce::MathConstants<double>::pi;
    // The default 8 s gives 384,000 frames.
    const int frames = (int) (o.seconds * rate);
    juce::AudioBuffer<float> buffer (2, frames);
    // A fixed seed makes the noise of the hits, and so the whole file, identical on every run with
    // the same --seconds.
    juce::Random random (1);
    for (int k = 0; k < frames; ++k)
    {
        // scene runs from 0 to 1 over the file; hits and bass sound from a quarter to three
        // quarters of it, 2 s to 6 s of 8.
        const double t = k / rate, scene = t / o.seconds;
        const double pad = 0.01 * (std::sin (2.0 * pi * 220.0 * t) + std::sin (2.0 * pi * 277.2 * t));
        const double beat = std::fmod (t, 0.25);
        // A hit every 0.25 s, decaying as exp(-28 times the time since the beat); by the next beat
        // it has fallen to exp(-7), about 0.0009 of its start.
        const double hit = (scene > 0.25 && scene < 0.75) ? 0.45 * std::exp (-beat * 28.0) * (random.nextDouble() * 2.0 - 1.0) : 0.0;
        const double bass = (scene > 0.25 && scene < 0.75) ? 0.1 * std::sin (2.0 * pi * 55.0 * t) : 0.0;
        // 3 times the pad is about +9.5 dB.
        const double level = scene < 0.75 ? 1.0 : 3.0;   // the pad, louder in the last scene
        // The right channel lags by 0.2 ms to 1.4 ms, swinging at 0.3 Hz.
        const double lag = 0.0008 + 0.0006 * std::sin (2.0 * pi * 0.3 * t);
        const double padRight = 0.01 * (std::sin (2.0 * pi * 220.0 * (t - lag)) + std::sin (2.0 * pi * 277.2 * (t - lag)));
        buffer.setSample (0, k, (float) (level * pad + hit + bass));
        buffer.setSample (1, k, (float) (level * padRight + 0.8 * hit + bass));
    }

    AudioInfo info;
    info.sampleRate = rate;
    info.channels = 2;
    info.bits = 24;
    TargetFile file (target.file);
    // 24-bit WAV at 48 kHz, stereo, written into the temporary file's descriptor.
    AudioWriter writer (file.descriptor(), false, outputSpecFor ("wav", info, 24, false, {}), rate, 2);
    writer.write (buffer, frames);
    writer.finish();
    // commit comes after finish, so the target is replaced only by a complete file; there are no
    // inputs to guard against.
    file.commit ({});
    return 0;
}

void showProgress (double fraction, int filesDone, int files, double audioSecondsDone, double elapsed)
{
    // 30 cells: at fraction 0.5, 15 are '#' and 15 are '.', shown as 50%.
    const int width = 30, filled = (int) std::lround (fraction * width);
    // "\r" starts the same terminal line again, so each call overwrites the last.
    std::fprintf (stderr, "\r[%s%s] %3d%%  %d/%d files  %.1fx real time ", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (width - filled), '.').c_str(), (int) std::lround (fraction * 100.0), filesDone, files,
                  elapsed > 0.0 ? audioSecondsDone / elapsed : 0.0);
    std::fflush (stderr);
}

// What a finished job has to say: a failure, a new name, clipping, samples that were limited.
void report (const Job& job)
{
    // Notes are said first, even for a job that failed.
    const auto& input = job.shownInput;
    for (const auto& note : job.notes)
        say (input + ": " + note);
    if (! job.error.empty())
    {
        say (job.error);
        return;
    }
    if (job.result.limitedSamples > 0)
        say (input + ": " + juce::String (job.result.limitedSamples)
             + " samples were NaN or beyond +-1048576 and were read as silence or that limit");
    // The floor of 1e-12 keeps log10 finite; a peak of 1.5 shows as +3.5 dBFS.
    if (job.clipping.clipped > 0)
        say ((job.output ? job.output->file.getFullPathName() : juce::String ("standard output")) + ": "
             + juce::String (job.clipping.clipped) + " samples clipped at full scale (peak "
             + juce::String::formatted ("%+.1f", 20.0 * std::log10 (std::max (1.0e-12f, job.clipping.peak))) + " dBFS); --bits 32 keeps them in a float file");
}

// The jobs on `threads` workers, with a progress bar on a terminal (in seconds of audio, each file
// at its own rate) and each job reported as it finishes. Returns the wall-clock seconds taken.
double renderAll (RenderRun& run, const std::vector<Job*>& jobs, int threads, bool quiet)
{
    // Nothing sets it here, so workers take every job; a stop reaches the jobs through
    // interruption instead.
    const std::atomic<bool> cancel { false };
    std::atomic<size_t> next { 0 };
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&]
        {
            // next++ is atomic, so each index goes to exactly one worker, and a worker ends when
            // the indices run out.
            for (size_t j; (j = next++) < jobs.size();)
                run.run (*jobs[j], cancel);
        });

    double totalSeconds = 0.0;
    for (const auto* job : jobs)
        totalSeconds += (double) job->estimatedFrames / job->info.sampleRate;
    // The bar is drawn only on a terminal and without --quiet; reports are printed either way.
    const bool progress = ! quiet && isatty (STDERR_FILENO);
    const auto elapsed = [&] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(); };
    std::vector<bool> reported (jobs.size(), false);
    for (bool done = false; ! done;)
    {
        // Read before the pass, so the pass that first sees every job finished still reports them
        // all before the loop ends.
        done = std::all_of (jobs.begin(), jobs.end(), [] (const Job* j) { return j->finished.load(); });
        int finished = 0;
        double secondsDone = 0.0;
        for (size_t j = 0; j < jobs.size(); ++j)
        {
            secondsDone += (double) jobs[j]->framesDone.load() / jobs[j]->info.sampleRate;
            if (! jobs[j]->finished.load())
                continue;
            ++finished;
            if (! reported[j])
            {
                if (progress)
                    std::fprintf (stderr, "\r%80s\r", "");
                report (*jobs[j]);
                reported[j] = true;
            }
        }
        // Capped at 1 because the estimated frames can fall short of the frames actually done.
        if (progress && ! done)
            showProgress (totalSeconds > 0.0 ? std::min (1.0, secondsDone / totalSeconds) : 0.0, finished, (int) jobs.size(), secondsDone, elapsed());
        if (! done)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    // Every job has finished, so the joins return without waiting on rendering.
    for (auto& w : workers)
        w.join();
    if (progress)
        std::fprintf (stderr, "\r%80s\r", "");
    return elapsed();
}

// What was written, truthfully, whatever stopped the rest; the summary when everything was. The
// exit status: 0 all written, 1 something failed or was skipped, 128 + n stopped by signal n.
int conclude (const Plan& plan, const std::vector<Job*>& jobs, int skipped, double wall, int threads, bool quiet)
{
    juce::StringArray written;
    // Skipped inputs count as failures, so a run that skipped any file cannot exit 0.
    int failed = skipped;
    double audioSeconds = 0.0;
    for (const auto* job : jobs)
    {
        written.addArray (job->written);
        failed += job->error.empty() ? 0 : 1;
        // The floor of 1 Hz keeps a job that read no rate from dividing by zero.
        audioSeconds += (double) job->result.frames / std::max (1.0, job->result.sampleRate);
    }
    // A stop that caused no failure falls through to the normal ending; with failures, SIGINT (2)
    // exits 130.
    if (interruption::requested() && failed > 0)
    {
        say (juce::String ("stopped by ") + signalName (interruption::signalNumber()) + "; "
             + (written.isEmpty() ? "nothing was replaced" : "written before the stop: " + written.joinIntoString (", ") + "; nothing else was replaced"));
        return 128 + interruption::signalNumber();
    }
    if (failed > 0)
    {
        // For example "1 of 3 inputs failed; written: a.wav, b.wav".
        say (juce::String (failed) + " of " + juce::String ((int) plan.jobs.size()) + " input" + (plan.jobs.size() == 1 ? "" : "s") + " failed; "
             + (written.isEmpty() ? "nothing was replaced" : "written: " + written.joinIntoString (", ")));
        return 1;
    }
    if (! quiet)
    {
        std::fprintf (stderr, "%d file%s, %.1f s of audio in %.2f s: %.1fx real time (%d thread%s)\n", (int) jobs.size(),
                      jobs.size() == 1 ? "" : "s", audioSeconds, wall, wall > 0.0 ? audioSeconds / wall : 0.0, threads, threads == 1 ? "" : "s");
        // The summary ends with each stage, numbered from 1, and the settings it ran with.
        for (size_t k = 0; k < plan.settings.stages.size(); ++k)
        {
            const auto& stage = plan.settings.stages[k];
            std::fprintf (stderr, "  %d. %s  %s\n", (int) k + 1, stage.plugin->name(), settingsLine (stage).toRawUTF8());
        }
    }
    return 0;
}

int runRender (const Options& o)
{
    auto plan = planRender (o);
    std::vector<Job*> jobs;
    int skipped = 0;
    // Skipped jobs are said and counted here and never reach the workers.
    for (const auto& job : plan.jobs)
    {
        if (job->skipped.empty())
        {
            jobs.push_back (job.get());
            continue;
        }
        say (juce::String (job->skipped) + "; skipped");
        ++skipped;
    }
    if (jobs.empty())
    {
        say ("nothing to render; nothing was written");
        // Exit 2, as for a usage error: nothing at all was rendered.
        return 2;
    }

    // Folders are made only once at least one job is left to write into them.
    makeFolders (plan);
    RenderRun run (plan);
    // With 3 jobs on 8 cores, 3 threads; --jobs 0 means the hardware's count, and should that be 0
    // as well, max makes it 1.
    const int threads = std::max (1, std::min ((int) jobs.size(), o.jobs > 0 ? o.jobs : (int) std::thread::hardware_concurrency()));
    const double wall = renderAll (run, jobs, threads, o.quiet);
    return conclude (plan, jobs, skipped, wall, threads, o.quiet);
}
} // namespace

int main (int argc, char** argv)
{
    // First, before anything opens a descriptor; the signal handlers' pipe is made next and so
    // cannot take 0, 1 or 2.
    holdStandardDescriptors();
    interruption::install();
    // Read once now, while only this thread runs, so that later calls never change the umask.
    processUmask();

    // JUCE's graphics without a display or a message loop.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        const auto options = parseCommandLine (argc, argv);
        switch (options.command)
        {
            case Options::Command::help:
                std::printf ("velderkin-render %s: audio files through ++varimo and ++quelvox\n\n%s", project_version::text, usageText);
                return 0;
            case Options::Command::version:
                std::printf ("velderkin-render %s\n", project_version::text);
                return 0;
            case Options::Command::keys:    return runKeys (options);
            case Options::Command::presets: return runPresets (options);
            case Options::Command::curve:   return runCurve (options);
            case Options::Command::signal:  return runSignal (options);
            case Options::Command::render:  return runRender (options);
        }
    }
    catch (const UsageError& e)
    {
        // Usage errors exit 2, with a pointer to --help.
        say (juce::String (e.what()) + "\n(velderkin-render --help shows the usage)");
        return 2;
    }
    catch (const std::exception& e)
    {
        // Any other error after a stop request is reported as the stop and exits 128 + n.
        if (interruption::requested())
        {
            say (juce::String ("stopped by ") + signalName (interruption::signalNumber()) + "; nothing was replaced");
            return 128 + interruption::signalNumber();
        }
        say (e.what());
        return 1;
    }
    // Reached only by a command the switch does not list.
    return 1;
}
