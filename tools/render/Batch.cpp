/*
 * Turns the command line into a plan of render jobs and then carries each one out.
 * renderSettingsFor builds the plug-in chain. planRender expands folders into their audio files,
 * checks where outputs may go, and reads each input's header to check it against the chain. It
 * names each output and plot through one Names, so no two targets collide, and refuses any target
 * that is an input. makeFolders makes the planned folders before RenderRun::run renders each job
 * into a TargetFile. commit then replaces the targets in the order state, plot, audio. plotFor and
 * commit each hold their own lock, so jobs may run at the same time.
 */
#include "Batch.h"

#include "Interruption.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace render
{
// Each --stage text may expand into several stages. Options that configure a single plug-in are
// applied only when the chain ends up with exactly one stage.
RenderSettings renderSettingsFor (const Options& o)
{
    RenderSettings s;
    s.blockSize = o.block;
    for (const auto& text : o.stages)
        for (auto& stage : parseStage (text))
            s.stages.push_back (std::move (stage));

    const bool perRender = ! o.sets.isEmpty() || ! o.automations.isEmpty() || o.stateFile.isNotEmpty() || o.saveState.isNotEmpty()
                        || o.preset.isNotEmpty() || o.keyFile.isNotEmpty();
    // A chain with no stage also fails here, since the test is for exactly one.
    if (perRender && s.stages.size() != 1)
        throw UsageError ("--set, --automate, --state, --preset, --key and --save-state take one plug-in; in a chain, give each stage "
                          "its settings (quelvox:ratio=4:1,threshold=-30 or quelvox:preset=bus-glue or quelvox:keyfile=voice.wav)");
    if (s.stages.size() == 1)
    {
        auto& stage = s.stages.front();
        // A fresh instance, used only to turn the names and values of --set and --automate into
        // parameters.
        auto probe = stage.plugin->create();
        // This counts the sources of a starting state before any of them is applied. For example,
        // --state together with a stage's preset= counts 2 and is refused.
        if ((o.stateFile.isNotEmpty() ? 1 : 0) + (o.preset.isNotEmpty() ? 1 : 0) + (stage.state.getSize() > 0 ? 1 : 0) > 1)
            throw UsageError ("--state, --preset and a stage's preset= each give the state to start from: give one");
        if (o.stateFile.isNotEmpty())
            stage.state = readStateFile (*stage.plugin, o.stateFile);
        if (o.preset.isNotEmpty())
            stage.state = presetState (*stage.plugin, o.preset);
        for (const auto& set : o.sets)
            stage.settings.push_back (parseSetting (*probe, set));
        for (const auto& automation : o.automations)
            stage.automations.push_back (parseAutomation (*probe, automation));
        if (o.keyFile.isNotEmpty())
            giveKey (stage, o.keyFile, "--key " + o.keyFile.toStdString());
        // The message names the first stage's text, because the repeats may come from --set and
        // --automate as well as from the stage itself.
        refuseRepeatedKeys (stage, o.stages[0].toStdString() + " with --set and --automate");
    }
    return s;
}

namespace
{
// The extensions a folder's audio files have.
const juce::StringArray audioExtensions { "wav", "wave", "rf64", "w64", "bwf", "aif", "aiff", "aifc", "flac",
                                          "caf", "ogg", "oga", "opus", "mp3", "au", "snd" };

struct InputEntry
{
    juce::String path;
    juce::String subfolder;   // under the folder given, for the output's place ("" or "a/b/")
};

// The match ignores case, so "Take.WAV" counts as "wav". A file with no extension never matches
// and is left out.
bool isAudioName (const juce::File& f)
{
    return audioExtensions.contains (f.getFileExtension().trimCharactersAtStart (".").toLowerCase());
}

// Within each folder, files come before subfolders, and both are sorted by name, so the order of
// jobs is stable. Hidden entries are skipped, and symbolic links to folders are not followed. The
// subfolder path grows by one level per call, for example "" then "a/" then "a/b/".
void addFolder (const juce::File& folder, const juce::String& subfolder, bool recursive, std::vector<InputEntry>& entries)
{
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*", juce::File::FollowSymlinks::no);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    for (const auto& f : files)
        if (isAudioName (f))
            entries.push_back ({ f.getFullPathName(), subfolder });
    if (! recursive)
        return;
    auto folders = folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*",
                                          juce::File::FollowSymlinks::no);
    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    for (const auto& sub : folders)
        if (! sub.isSymbolicLink())
            addFolder (sub, subfolder + sub.getFileName() + "/", recursive, entries);
}

juce::File fileFor (const juce::String& path)
{
    // A relative path is resolved against the current working directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool namesFolder (const juce::String& path)
{
    // A trailing slash names a folder even if it does not exist yet, so "out/" can be made later.
    return path.endsWithChar ('/') || fileFor (path).isDirectory();
}

// The nearest folder that exists on the way to `folder`, which must be one this user may write in.
void checkCanMake (const juce::File& folder, const std::string& shown)
{
    // The loop climbs until it finds a path that exists, or reaches the root, whose parent is
    // itself.
    auto existing = folder;
    while (! existing.exists() && existing != existing.getParentDirectory())
        existing = existing.getParentDirectory();
    // This happens, for example, when part of the path is an existing regular file.
    if (! existing.isDirectory())
        throw UsageError (shown + ": " + existing.getFullPathName().toStdString() + " is not a folder");
    // Making an entry in a folder needs both write and search permission on it.
    if (access (existing.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        throw UsageError (shown + ": cannot make folders in " + existing.getFullPathName().toStdString());
}

// Names within one render: a second file that would take a name already taken is numbered
// ("vocal-2.png"), never written over the first.
class Names
{
public:
    // The method tries stem, then stem-2, stem-3 and so on, and returns the first name whose key
    // is not yet claimed. The loop has no bound other than finding a free name. For example,
    // inputs x/vocal.wav and y/vocal.wav that both go into out/ become vocal.wav and vocal-2.wav.
    Target claim (const juce::File& folder, const juce::String& stem, const juce::String& extension, bool folderToBeMade, juce::String& note)
    {
        for (int n = 1;; ++n)
        {
            const auto name = stem + (n == 1 ? juce::String() : "-" + juce::String (n)) + (extension.isEmpty() ? "" : "." + extension);
            auto target = Target::check (folder.getChildFile (name).getFullPathName(), folderToBeMade);
            // set::insert reports false for a key already present. Comparing keys rather than raw
            // paths keeps two spellings of one file from both being claimed.
            if (keys.insert (target.key).second)
            {
                if (n > 1)
                    note = "written as " + target.file.getFullPathName() + " (" + stem + "." + extension + " is another input's)";
                return target;
            }
        }
    }

    // A name given on the command line: taken twice, it is a mistake.
    void claimGiven (const Target& target, const std::string& what)
    {
        if (! keys.insert (target.key).second)
            throw UsageError (what + ": " + target.file.getFullPathName().toStdString() + " is already written by this render");
    }

private:
    // Outputs, plots and --save-state all share this set, so none of them can take another's name.
    std::set<juce::String> keys;
};

// For example, a header claiming 10^12 frames in a 2,000,000-byte file gives 2,000,000. A negative
// claim gives 0. A lossy or piped input has no such bound.
juce::int64 estimateOf (const AudioInfo& info, const InputFile& file)
{
    // A header may claim anything; the bar only needs a guess, and a regular file bounds it.
    const auto claimed = std::max<juce::int64> (0, info.claimedFrames);
    return file.isSeekable() && ! info.lossy ? std::min (claimed, file.size()) : claimed;
}
} // namespace

namespace
{
// The inputs the command line names, folders standing for their audio files.
struct Inputs
{
    std::vector<InputEntry> entries;
    bool several = false;   // more than one, or a folder: outputs go into folders
};

// "-" is never tested as a folder. A folder with no audio files is an error even in a batch,
// because it is thrown here, before any job exists that could be skipped.
Inputs expandInputs (const Options& o)
{
    Inputs inputs;
    bool folderGiven = false;
    for (const auto& path : o.inputs)
    {
        if (path != "-" && fileFor (path).isDirectory())
        {
            folderGiven = true;
            const auto before = inputs.entries.size();
            addFolder (fileFor (path), {}, o.recursive, inputs.entries);
            if (inputs.entries.size() == before)
                throw UsageError (path.toStdString() + ": no audio files in this folder" + (o.recursive ? "" : " (-r takes its subfolders)"));
        }
        else
            inputs.entries.push_back ({ path, {} });
    }
    // Standard input can be consumed only once, so a second "-" is refused.
    if (std::count_if (inputs.entries.begin(), inputs.entries.end(), [] (const InputEntry& e) { return e.path == "-"; }) > 1)
        throw UsageError ("-: standard input can be read once");
    // A folder counts as several inputs even when it holds just one file, so its output also has
    // to be a folder.
    inputs.several = inputs.entries.size() > 1 || folderGiven;
    return inputs;
}

// Where outputs and plots go: a file, standard output, or folders (made only once everything is
// checked; here only whether they can be).
struct Destinations
{
    bool toStdout = false;
    juce::File outputFolder, plotFolder;   // none: the file named, or no plot
    bool outputToFolder() const { return outputFolder != juce::File(); }
    bool plotsToFolder() const { return plotFolder != juce::File(); }
};

// The standard output checks come first. Everything here only inspects paths and makes nothing.
Destinations checkDestinations (const Options& o, bool several)
{
    Destinations d;
    d.toStdout = o.output == "-";
    if (d.toStdout && several)
        throw UsageError ("-o -: standard output takes the render of one input");
    if (d.toStdout && closedAtStart (STDOUT_FILENO))
        throw UsageError ("-o -: standard output is closed");
    if (d.toStdout && isatty (STDOUT_FILENO))
        throw UsageError ("-o -: standard output is a terminal; pipe it into a program or redirect it into a file");
    if (several && ! namesFolder (o.output))
        throw UsageError ("-o " + o.output.toStdString() + ": several inputs need an output folder (an existing one, or a name ending in /)");
    if (several && o.plot.isNotEmpty() && ! namesFolder (o.plot))
        throw UsageError ("--plot " + o.plot.toStdString() + ": several inputs need a folder for their plots (an existing one, or a name ending in /)");
    if (o.type.isNotEmpty() && ! (several || namesFolder (o.output)))
        throw UsageError ("--type names the format of files written into a folder; a file's own extension names its format");
    // A plot named as a file must end in .png. A plot path that names a folder is exempt.
    if (o.plot.isNotEmpty() && ! namesFolder (o.plot) && ! fileFor (o.plot).hasFileExtension ("png"))
        throw UsageError ("--plot " + o.plot.toStdString() + ": plots are .png files");

    if (! d.toStdout && namesFolder (o.output))
        d.outputFolder = fileFor (o.output);
    if (o.plot.isNotEmpty() && namesFolder (o.plot))
        d.plotFolder = fileFor (o.plot);
    // Only whether the folders could be made is checked here. foldersToMake and makeFolders make
    // them after every job is planned.
    if (d.outputToFolder() && ! d.outputFolder.isDirectory())
        checkCanMake (d.outputFolder, "-o " + o.output.toStdString());
    if (d.plotsToFolder() && ! d.plotFolder.isDirectory())
        checkCanMake (d.plotFolder, "--plot " + o.plot.toStdString());
    return d;
}

// One input read as far as its header, checked against the chain, and its output and plot named.
// A UsageError says why it cannot be rendered.
void planJob (Job& job, const InputEntry& entry, const Options& o, const Destinations& d, Plan& plan, Names& names)
{
    const auto shown = job.shownInput.toStdString();
    // The identity is kept so that run() can tell whether the file was swapped, and so that
    // targets can be compared with inputs.
    auto file = InputFile::open (entry.path);
    job.inputIdentity = file.identity();
    // plan.inputs also collects key files. It is what commit and the standard output check compare
    // targets against.
    plan.inputs.push_back (file.identity());
    const bool seekable = file.isSeekable();
    // Automation needs the input's length before rendering, and countFrames can read only a
    // seekable input.
    if (plan.settings.automated() && ! seekable)
        throw UsageError (shown + ": --automate runs over the whole input, and a pipe's length is known only at its end");
    auto reader = std::make_unique<AudioReader> (std::move (file));
    job.info = reader->info();
    job.estimatedFrames = estimateOf (job.info, reader->file());
    checkInput (plan.settings, job.info, shown);
    for (const auto& stage : plan.settings.stages)
        if (stage.keyFile.isNotEmpty())
        {
            // The key is opened here only to check it and to record its identity; the reader is
            // then dropped.
            auto key = openKey (stage, job.info);
            plan.inputs.push_back (key->file().identity());
        }
    // A pipe cannot be reopened, so the reader that has already consumed its header is kept for
    // run(). Seekable files are reopened there instead.
    if (! seekable)
        job.keptReader = std::move (reader);

    // Standard input takes the name stdin.wav, which gives the stem "stdin" and the extension
    // "wav" for outputs in a folder.
    const auto inputFile = entry.path == "-" ? juce::File ("/stdin.wav") : fileFor (entry.path);
    if (d.toStdout)
    {
        job.toStandardOutput = true;
        job.spec = streamSpecFor (job.info, o.bits, o.dither);
        struct stat out;
        // If standard output is redirected into a regular file that is also an input or key, it is
        // refused. A pipe skips this check.
        if (fstat (STDOUT_FILENO, &out) == 0 && S_ISREG (out.st_mode))
            for (const auto& input : plan.inputs)
                if (FileIdentity { out.st_dev, out.st_ino } == input)
                    throw UsageError ("-o -: standard output is the input " + shown);
    }
    else
    {
        juce::String note;
        if (d.outputToFolder())
        {
            const auto folder = d.outputFolder.getChildFile (entry.subfolder);
            // The format comes from --type, otherwise from the input's own extension without its
            // dot, otherwise wav. For example, "take.flac" gives "flac" and "take" gives "wav".
            const auto extension = o.type.isNotEmpty() ? o.type
                                 : (inputFile.getFileExtension().isEmpty() ? juce::String ("wav") : inputFile.getFileExtension().substring (1));
            job.output = names.claim (folder, inputFile.getFileNameWithoutExtension(), extension, ! folder.isDirectory(), note);
        }
        else
        {
            job.output = Target::check (o.output);
            names.claimGiven (*job.output, "-o");
        }
        if (note.isNotEmpty())
            job.notes.add (note);
        job.spec = outputSpecFor (job.output->file.getFileExtension(), job.info, o.bits, o.dither,
                                  job.output->file.getFullPathName().toStdString());
    }
    // Every job's format, rate and channel count are tried before anything is made or written.
    checkWritable (job.spec, job.info.sampleRate, job.info.channels, job.output ? job.output->file.getFullPathName().toStdString() : "-o -");

    if (o.plot.isEmpty())
        return;
    juce::String note;
    if (d.plotsToFolder())
    {
        const auto folder = d.plotFolder.getChildFile (entry.subfolder);
        // The plot shares its stem with the input and is claimed from the same Names, so it is
        // numbered on the same rule as outputs.
        job.plot = names.claim (folder, inputFile.getFileNameWithoutExtension(), "png", ! folder.isDirectory(), note);
    }
    else
    {
        job.plot = Target::check (o.plot);
        names.claimGiven (*job.plot, "--plot");
    }
    if (note.isNotEmpty())
        job.notes.add ("its plot is " + note);
}

// No target may be an input, however its path is spelled (links, "..", another mount point): files
// are compared by what they are.
void refuseTargetsThatAreInputs (const Plan& plan)
{
    // Only targets that already exist carry an identity to compare. Skipped jobs are ignored,
    // since their inputs are never read.
    const auto refuse = [&plan] (const std::optional<Target>& target, const std::string& what)
    {
        if (target && target->existing)
            for (const auto& job : plan.jobs)
                if (job->skipped.empty() && job->inputIdentity == *target->existing)
                    throw UsageError (what + " " + target->file.getFullPathName().toStdString() + ": would replace the input "
                                      + job->shownInput.toStdString());
    };
    for (const auto& job : plan.jobs)
    {
        refuse (job->output, "the output");
        refuse (job->plot, "the plot");
    }
    refuse (plan.saveState, "--save-state");
}

// The folders to make, each once, parents first.
std::vector<juce::File> foldersToMake (const Plan& plan)
{
    // A std::set removes duplicate folders and orders the paths, so a folder's path, being a
    // prefix, sorts before its subfolders'.
    std::set<juce::String> folders;
    for (const auto& job : plan.jobs)
        for (const auto* target : { &job->output, &job->plot })
            if (*target && ! (*target)->file.getParentDirectory().isDirectory())
                folders.insert ((*target)->file.getParentDirectory().getFullPathName());
    std::vector<juce::File> files;
    for (const auto& f : folders)
        files.push_back (juce::File (f));
    return files;
}
} // namespace

// Settings are built first, so an error in a stage is reported before a missing input or output.
Plan planRender (const Options& o)
{
    Plan plan;
    plan.settings = renderSettingsFor (o);
    // Analysis is done only when a plot is asked for.
    plan.settings.analyse = o.plot.isNotEmpty();
    plan.clipIsError = o.clipIsError;
    if (o.inputs.isEmpty())
        throw UsageError ("no input files");
    if (o.output.isEmpty())
        throw UsageError ("no output: give -o FILE (one input), -o FOLDER/ or -o - (standard output)");

    const auto inputs = expandInputs (o);
    const auto destinations = checkDestinations (o, inputs.several);
    Names names;
    for (const auto& entry : inputs.entries)
    {
        auto job = std::make_unique<Job>();
        job->input = entry.path;
        job->shownInput = entry.path == "-" ? juce::String ("stdin") : entry.path;
        try
        {
            planJob (*job, entry, o, destinations, plan, names);
        }
        catch (const UsageError& e)
        {
            // One input of a batch that cannot be rendered is skipped; alone, it refuses the command.
            if (! inputs.several)
                throw;
            job->skipped = e.what();
        }
        // Skipped jobs stay in the plan so their reasons can be reported.
        plan.jobs.push_back (std::move (job));
    }

    // --save-state is claimed after every job, so an existing claim on its name makes it an error
    // rather than a renumbered file.
    if (o.saveState.isNotEmpty())
    {
        plan.saveState = Target::check (o.saveState);
        names.claimGiven (*plan.saveState, "--save-state");
    }
    refuseTargetsThatAreInputs (plan);
    plan.foldersToMake = foldersToMake (plan);
    return plan;
}

// This stops at the first folder that cannot be made; folders made before it are left in place.
void makeFolders (const Plan& plan)
{
    for (const auto& folder : plan.foldersToMake)
        if (! folder.createDirectory())
            throw std::runtime_error (folder.getFullPathName().toStdString() + ": could not make this folder");
}

// The state is taken from the first stage, the only one, because --save-state is refused for
// chains. It is written into a TargetFile now, but replaces the target only with the first commit.
RenderRun::RenderRun (Plan& p)
    : plan (p)
{
    if (! plan.saveState)
        return;
    juce::MemoryBlock state;
    configuredProcessor (plan.settings.stages.front())->getStateInformation (state);
    stateFile = std::make_unique<TargetFile> (plan.saveState->file);
    stateFile->write (state.getData(), state.getSize());
}

// The per-stage settings and curves are worked out on the first call and cached. Later jobs reuse
// them and change only the title.
juce::Image RenderRun::plotFor (const Job& job)
{
    // JUCE's fonts and drawing are used from one thread at a time.
    const std::lock_guard<std::mutex> lock (plotLock);
    const auto& stages = plan.settings.stages;
    if (! plotInfosReady)
    {
        for (const auto& stage : stages)
        {
            // The settings and the curve as the render starts, automated values at their start.
            const auto start = stageAt (stage, 0.0);
            PlotInfo info;
            info.settings = settingsLine (start);
            auto processor = configuredProcessor (stage);
            for (const auto& a : stage.automations)
                info.settings << "   " << processor->getParameterName (a.index) << " automated " << juce::String (a.from, 2) << " to "
                              << juce::String (a.to, 2);
            if (stage.plugin->staticCurve != nullptr)
            {
                info.curve = stage.plugin->staticCurve (start, -80.0, 0.0, 0.25);
                // An automated stage also gets 17 curves, at positions 0, 1/16, ... up to 1 of its
                // automation.
                if (! stage.automations.empty())
                    for (int k = 0; k <= 16; ++k)
                        info.automatedCurves.push_back (stage.plugin->staticCurve (stageAt (stage, k / 16.0), -80.0, 0.0, 0.25));
            }
            plotInfos.push_back (std::move (info));
        }
        plotInfosReady = true;
    }

    std::vector<juce::Image> images;
    for (size_t k = 0; k < stages.size(); ++k)
    {
        // The check runs once per stage, so a stop request ends plotting between stages.
        if (interruption::requested())
            throw std::runtime_error ("stopped");
        // This is a copy, so setting one job's title leaves the cache untouched.
        auto info = plotInfos[k];
        // For example, the second of three stages gives "stage 2 of 3:  " followed by the
        // plug-in's name and the input's file name.
        info.title = (stages.size() > 1 ? "stage " + juce::String ((int) k + 1) + " of " + juce::String ((int) stages.size()) + ":  " : juce::String())
                     + stages[k].plugin->name() + "  " + juce::File (job.shownInput).getFileName();
        images.push_back (stages[k].plugin->plot (job.result.stages[k], info));
    }
    return images.size() == 1 ? images.front() : stackPlots (images);
}

// The lock serialises commits. The cancel check runs before any target is replaced, so a stopped
// job replaces nothing.
void RenderRun::commit (Job& job, TargetFile* audio, TargetFile* plot, const std::atomic<bool>& cancel)
{
    const std::lock_guard<std::mutex> lock (commitLock);
    if (cancel.load() || interruption::requested())
        throw std::runtime_error ("stopped");

    // The state with the first output; then the plot, and the audio last, so that a replaced
    // output always has its plot.
    for (auto* file : { stateFile.get(), plot, audio })
        if (file != nullptr)
        {
            file->commit (plan.inputs);
            job.written.add (file->target().getFullPathName());
        }
    // The state file goes with the first commit only; later jobs find it null and skip it.
    stateFile.reset();
}

void RenderRun::run (Job& job, const std::atomic<bool>& cancel)
{
    // The target's name is taken before the try block so that a WriteError can name it.
    const juce::String writtenTo = job.toStandardOutput ? juce::String ("standard output") : job.output->file.getFullPathName();
    std::unique_ptr<AudioWriter> writer;
    try
    {
        // A kept reader is a pipe's. Any other input is reopened and must still be the same file
        // that was planned.
        auto reader = std::move (job.keptReader);
        if (reader == nullptr)
        {
            auto file = InputFile::open (job.input);
            if (file.identity() != job.inputIdentity)
                throw std::runtime_error (job.shownInput.toStdString() + ": is another file than when the render started");
            reader = std::make_unique<AudioReader> (std::move (file));
        }
        // Counting opens a second reader, and is done only when some stage is automated.
        const auto automationLength = plan.settings.automated() ? AudioReader::countFrames (reader->file()) : juce::int64 (0);

        std::unique_ptr<TargetFile> audioFile;
        int descriptor = STDOUT_FILENO;
        bool stream = false;
        if (job.toStandardOutput)
        {
            struct stat out;
            // A regular file gets a seekable write whose header sizes can be completed. Anything
            // else is written as a stream.
            stream = fstat (STDOUT_FILENO, &out) != 0 || ! S_ISREG (out.st_mode);
        }
        else
        {
            audioFile = std::make_unique<TargetFile> (job.output->file);
            descriptor = audioFile->descriptor();
        }

        writer = std::make_unique<AudioWriter> (descriptor, stream, job.spec, job.info.sampleRate, job.info.channels);
        // Each processed block is written as it comes. The callback's first buffer, the block
        // before processing, is not used.
        job.result = renderReader (plan.settings, *reader, automationLength,
                                   [&writer] (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>& out)
                                   { writer->write (out, out.getNumSamples()); },
                                   job.framesDone, cancel);
        writer->finish();
        job.clipping = writer->clipping();
        if (job.toStandardOutput)
            job.written.add ("standard output");
        // For a file target the TargetFile is never committed, so its target is left as it was. A
        // stream has already sent everything.
        if (plan.clipIsError && job.clipping.clipped > 0)
            throw std::runtime_error (job.toStandardOutput ? "samples beyond full scale (--clip-error); the whole render had already gone to standard output"
                                                           : "samples beyond full scale (--clip-error); nothing was replaced");

        std::unique_ptr<TargetFile> plotFile;
        // The plot is drawn only after the audio has been written in full.
        if (job.plot)
        {
            const auto image = plotFor (job);
            plotFile = std::make_unique<TargetFile> (job.plot->file);
            writePng (image, *plotFile);
        }
        commit (job, audioFile.get(), plotFile.get(), cancel);
    }
    catch (const WriteError& e)
    {
        // A write failure concerns the target, so the message names the output rather than the
        // input.
        job.error = (writtenTo + ": " + e.what()).toStdString();
    }
    catch (const std::exception& e)
    {
        const juce::String error (e.what());
        // The input's name is added to the message unless the message already starts with it.
        job.error = (error.startsWith (job.shownInput) ? error : job.shownInput + ": " + error).toStdString();
    }
    // A stream cannot be taken back: what went out is said, whole or cut short.
    if (job.toStandardOutput && ! job.written.contains ("standard output") && writer != nullptr && writer->started())
        job.written.add ("standard output (cut short)");
    // This is set on every path, including errors, so the job counts as done either way.
    job.finished = true;
}
}
