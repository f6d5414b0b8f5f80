#pragma once

#include "PluginIdentity.h"
#include "processor/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include <juce_core/juce_core.h>

// The factory presets as the formats' own preset files, each holding the state the plug-in would
// save after its parameters were set to the preset's values by hand: byte for byte what the
// format's host gets from it then.
//
//   VST3  a .vstpreset file: "VST3", version 1, the component's class ID (32 hex digits), the
//         offset of the chunk list; the component state as "Comp" (what IComponent::getState
//         writes: JUCE's VST2-compatible "VstW" header and "CcnK" bank around the state and
//         JUCE's private trailer, bypass off); the list ("List", a count, then ID, offset and
//         size of each chunk). Integers little-endian.
//   VST2  an .fxp program file: "CcnK", its size, "FPCh" (a program as one opaque chunk), format
//         version 1, the unique ID, the version, the parameter count, the name (28 bytes), the
//         chunk's size and the chunk (what effGetChunk returns for the program: the state).
//         Integers big-endian.
//
// Pure functions but for the processor they set and read; any thread but the audio thread.
namespace preset_files
{
// The state a new processor saves after the preset's values are set.
juce::MemoryBlock stateOf (PluginProcessor& fresh, const FactoryPreset&);

// The VST3 component's class ID as a preset file names it (JUCE's, from the VST2 unique ID and
// the name, for a build that replaces the VST2 version).
std::string vst3ClassIdText (const PluginIdentity&);

juce::MemoryBlock vst3ComponentState (const PluginIdentity&, juce::uint32 versionCode, const juce::MemoryBlock& state);
juce::MemoryBlock vst3PresetFile (const PluginIdentity&, const juce::MemoryBlock& componentState);
juce::MemoryBlock fxpFile (const PluginIdentity&, juce::uint32 versionCode, int numParameters, const char* name,
                           const juce::MemoryBlock& state);

// A preset name as a file name: the name itself, with characters file systems refuse replaced.
juce::String fileNameOf (const char* presetName);
}
