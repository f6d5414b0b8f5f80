#pragma once

#include "ParameterText.h"
#include "PluginList.h"

#include <vector>

// What a render runs: one plug-in, or several one after another in one pass, each with settings
// of its own. On the command line a stage is a plug-in's key with its settings after a colon:
//
//   varimo:direction=lr2ms  quelvox:ratio=4:1,stereolinked=unlinked  varimo:direction=ms2lr
//
// and "widen:DB" is ++varimo's width in one go: left/right to mid/side and back with the side
// turned up (or down) by DB.
namespace render
{
struct Stage
{
    const Plugin* plugin = nullptr;
    juce::MemoryBlock state;               // a saved state to start from (empty: the defaults)
    std::vector<Setting> settings;         // applied after the state, in order
    std::vector<Automation> automations;   // straight lines from the first frame to the last
    juce::String keyFile;                  // the key input's audio (empty: none)
};

// Whether the text is meant as a stage: its name (before any colon) is a plug-in's key or "widen".
bool namesStage (const juce::String& text);

// The stages a stage's text makes; a UsageError names what is wrong. "preset=NAME" among a
// stage's settings starts it from that factory preset (presetState); "keyfile=FILE" feeds its key
// input from a file (giveKey).
std::vector<Stage> parseStage (const juce::String& text);

// Feeds the stage's key input from `path` and makes it listen to it ("key=external"), unless its
// settings say where it listens. A UsageError where the plug-in has no key input, or the stage
// has a key file already.
void giveKey (Stage&, const juce::String& path, const std::string& where);

// A UsageError, starting with `where`, when the stage sets or automates one parameter twice.
void refuseRepeatedKeys (const Stage&, const std::string& where);

// A processor with the stage's state and settings applied (automation not yet).
std::unique_ptr<PluginProcessor> configuredProcessor (const Stage&);

// The stage with its automated parameters set to the lines' values at `t` (0 the first frame,
// 1 the last) as plain settings.
Stage stageAt (const Stage&, double t);

// Every parameter that shapes the sound as --set takes it: "threshold=-30  ratio=4:1 ...".
juce::String settingsLine (const Stage&);

// The state a factory preset of the plug-in makes, found by its name as factory_presets::find
// reads it; an unknown name is a UsageError that lists the plug-in's presets.
juce::MemoryBlock presetState (const Plugin&, const juce::String& name);

// Reads a state file as hosts save it: the plug-in's own blob, or a VST3 host's container or
// preset file around it. A file that holds no valid state for the plug-in is a UsageError.
juce::MemoryBlock readStateFile (const Plugin&, const juce::String& path);
}
