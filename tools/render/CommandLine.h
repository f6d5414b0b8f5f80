#pragma once

#include <juce_core/juce_core.h>

// velderkin-render's command line, as written: what to do, with which stages, on which inputs,
// into which outputs. Only the form is checked here (options, numbers); what the words mean (keys,
// values, files) is checked where they are used.
namespace render
{
struct Options
{
    enum class Command { render, curve, signal, keys, presets, help, version };
    Command command = Command::render;

    juce::StringArray stages;        // "varimo:direction=lr2ms", "quelvox", "widen:6"; for keys and presets, the plug-in
    juce::StringArray inputs;        // files, folders or "-"; for signal, the file to write
    juce::String output, plot, stateFile, saveState, type, preset, keyFile;
    juce::StringArray sets, automations;
    int block = 512, bits = 0, jobs = 0;
    bool quiet = false, dither = true, clipIsError = false, recursive = false;
    double from = -60.0, to = 0.0, step = 1.0, seconds = 8.0;
};

// Throws UsageError.
Options parseCommandLine (int argc, const char* const* argv);

extern const char* const usageText;
}
