#pragma once

#include "CommandLine.h"
#include "Plot.h"
#include "Renderer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

// A render as the command line asks for it: every input checked and every output named before
// anything is written, then each file rendered into temporary files beside its targets, which
// replace the targets together only when everything for that file is complete.
namespace render
{
// The stages with --state, --set and --automate applied (those take exactly one stage).
RenderSettings renderSettingsFor (const Options&);

struct Job
{
    juce::String input;                         // as given; "-" is standard input
    juce::String shownInput;
    FileIdentity inputIdentity;
    std::unique_ptr<AudioReader> keptReader;    // standard input's: its header can be read only once
    AudioInfo info;
    juce::int64 estimatedFrames = 0;            // for the progress bar only
    bool toStandardOutput = false;
    std::optional<Target> output, plot;
    OutputSpec spec;
    juce::StringArray notes;                    // said when the job is reported
    std::string skipped;                        // why it is not rendered (a batch goes on without it)

    // What happened.
    std::atomic<juce::int64> framesDone { 0 };
    std::atomic<bool> finished { false };
    FileResult result;
    ClipReport clipping;
    std::string error;
    juce::StringArray written;                  // the targets replaced, in order
};

struct Plan
{
    RenderSettings settings;
    bool clipIsError = false;
    std::vector<std::unique_ptr<Job>> jobs;
    std::optional<Target> saveState;
    std::vector<juce::File> foldersToMake;
    std::vector<FileIdentity> inputs;           // no target may be one of them
};

// Throws UsageError for anything that would make the render go wrong or write in the wrong place:
// nothing has been written or made then. In a batch, an input that cannot be rendered is marked
// skipped and the others go on.
Plan planRender (const Options&);

// Makes the folders the plan writes into. Throws std::runtime_error.
void makeFolders (const Plan&);

// What the jobs of one render share: the saved state (replaced with the first output), the plots'
// settings lines and static curves (worked out once), and the order of renames.
class RenderRun
{
public:
    explicit RenderRun (Plan&);   // writes the state to save into its temporary file

    // One job, start to end; the outcome is recorded in the job (nothing is thrown).
    void run (Job&, const std::atomic<bool>& cancel);

private:
    juce::Image plotFor (const Job&);
    void commit (Job&, TargetFile* audio, TargetFile* plot, const std::atomic<bool>& cancel);

    Plan& plan;
    std::mutex commitLock, plotLock;
    std::unique_ptr<TargetFile> stateFile;
    std::vector<PlotInfo> plotInfos;   // per stage, without the title
    bool plotInfosReady = false;
};
}
