#pragma once

#include "UsageError.h"
#include "processor/PluginProcessor.h"

// Parameters as a user writes them on the command line: by key, in the units the plug-in displays
// (dB, seconds, the attack's units of 10 us, the ratio as "4:1" or "1:4") or in the
// words of a switch ("rms", "linked", "ms2lr"), turned into the plug-in's normalised values through
// its own inverse mappings. Every fact comes from the parameter's descriptor.
namespace render
{
// The index of a parameter key, or a UsageError listing the keys there are.
int indexOfKey (PluginProcessor&, const juce::String& key);

// What a key accepts, for messages: "-60 .. 0 dB", "a ratio from 40:1 (compresses) through 1:1 to 1:4 (expands)".
juce::String describeValues (PluginProcessor&, int index);

// A display value from text, checked against the display range; a UsageError names the key and
// what it takes.
float parseDisplayValue (PluginProcessor&, int index, const juce::String& text);

// The normalised value the plug-in stores for a display value.
float normalisedFor (PluginProcessor&, int index, float displayValue);

// A display value as --set takes it back: "4:1", "rms", "-30".
juce::String typedValue (const ParameterDescriptor&, float displayValue);

struct Setting
{
    int index;
    float display;
};

// "key=value".
Setting parseSetting (PluginProcessor&, const juce::String& keyEqualsValue);

// "key=FROM:TO": a straight line in display units from the first frame to the last. Where the
// values themselves hold colons (ratios such as 4:1:1:4), the first split that gives two valid
// values is taken.
struct Automation
{
    int index;
    float from, to;
};
Automation parseAutomation (PluginProcessor&, const juce::String& keyEqualsFromTo);
}
