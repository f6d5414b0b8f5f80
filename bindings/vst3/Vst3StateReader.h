#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// What a VST3 host hands IComponent::setState, read before JUCE's VST3 component sees any of it.
//
// JUCE's component (built to replace the VST2 version) reads the VST2-compatible container it
// writes, and the contents of a VST3 preset file, trusting every length and offset in them: four
// bytes of "VstW" made it read past the end of the data. This reader takes the same layouts with
// every field checked and returns what they carry; the VST3 client (Vst3Client.cpp) then hands
// JUCE's component that meaning again in the bytes JUCE itself writes, so that JUCE only ever
// parses its own output. Pure functions of the bytes; any thread.
namespace vst3_state
{
// More than any state of ours can take up: a blob is at most 64 KB, and a preset file adds a few
// small chunks around the container. Anything longer is not read at all.
constexpr std::size_t maximumSize = 1 << 20;

struct Contents
{
    juce::MemoryBlock blob;          // for the processor's setStateInformation
    std::optional<bool> bypassed;    // from JUCE's private trailer, when the chunk had one
};

// The layouts JUCE's component tells apart by their first four bytes, with what it asserts of
// them made a rule:
//   "VstW"  the header JUCE writes (its length, at least the 8 bytes of version 1 and the bypass
//           flag), then a "CcnK" bank;
//   "CcnK"  a VST2 bank stored as one opaque chunk ("FBCh", format version 1 or 2) of this
//           plug-in's VST2 unique ID; a chunk shorter than its size field says is taken as far as
//           it goes, as JUCE takes it;
//   "VST3"  a VST3 preset file: its chunk list must lie inside the file, and every "Comp" entry in
//           it must be a "VstW" container; the last one is read (JUCE loads them in turn);
//   anything else is the chunk itself.
// A chunk may end with JUCE's private trailer: eight bytes, JUCE's private data, that data's
// length (64-bit little-endian) and "JUCEPrivateData". The private data must be what JUCE writes
// (nothing, or its bypass flag). nullopt when the bytes are none of these, or hold no blob: the
// whole state is then to be ignored.
std::optional<Contents> read (const void* data, std::size_t size, juce::uint32 vst2UniqueId);

// The chunk JUCE's component writes for this blob and bypass flag, and reads back exactly: the
// blob, eight zero bytes, the private data as JUCE writes it, its length and "JUCEPrivateData".
juce::MemoryBlock chunkFor (const juce::MemoryBlock& blob, bool bypassed);
}
