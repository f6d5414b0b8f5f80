#pragma once

// What a VST3 host can hand a component's setState, from a damaged session or preset file, each
// with what restoring it must do: the real layouts (read as they mean) and damaged ones (ignored
// whole). The VST3 state tests restore them through the built bundles, and the VST3 state fuzz
// targets start from them.
#include "HostileStates.h"
#include "Vst3Host.h"

namespace hostile_vst3_states
{
struct Case
{
    std::string name;
    juce::MemoryBlock bytes;
    // The first parameter's value after restoring, or nothing when the state must be ignored.
    std::optional<float> firstParameter;
};

inline juce::MemoryBlock bytesOf (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); }

inline juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;
    for (const auto& p : parts)
        all.append (p.getData(), p.getSize());
    return all;
}

inline juce::MemoryBlock cut (const juce::MemoryBlock& block, size_t length)
{
    return juce::MemoryBlock (block.getData(), std::min (length, block.getSize()));
}

// JUCE's private data as JUCE writes it: its bypass flag in a ValueTree.
inline juce::MemoryBlock privateData (bool bypassed)
{
    juce::MemoryOutputStream out;
    out << "JUCEPrivateData";
    out.writeByte (0);
    out.writeCompressedInt (1);
    out << "Bypass";
    out.writeByte (0);
    out.writeCompressedInt (1);
    out.writeByte (bypassed ? 2 : 3);   // JUCE's stream markers for true and false
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock withTrailer (const juce::MemoryBlock& blob, const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    out << blob;
    vst3_host::trailer (out, data);
    return out.getMemoryBlock();
}

// `tag` and `key` as for hostile_states::all; `id` is the plug-in's VST2 unique ID.
inline std::vector<Case> all (const std::string& tag, const std::string& key, juce::uint32 id)
{
    using namespace vst3_host;
    const auto blob = hostile_states::blobFor ("<" + tag + " presetName=\"x\" " + key + "=\"0.25\"/>");
    const auto chunk = withTrailer (blob, privateData (false));
    const auto container = vstW (bank (id, 0x90002, chunk));

    // A trailer's private data that JUCE would read as a 2 GB binary value.
    auto greedy = bytesOf (std::string ("JUCEPrivateData\0\x01\x01" "Bypass\0\x04\xff\xff\xff\x7f\x08", 30));
    // A trailer that claims more private data than the chunk holds.
    juce::MemoryOutputStream overlong;
    overlong << blob;
    overlong.writeInt64 ((juce::int64) 0x7fffffffffffff00);
    overlong << "JUCEPrivateData";

    const auto other = hostile_states::blobFor ("<other" + tag + " " + key + "=\"0.25\"/>");

    return {
        // Read as they mean.
        { "the container JUCE writes", container, 0.25f },
        { "the container with the bypass on", vstW (bank (id, 0x90002, withTrailer (blob, privateData (true)))), 0.25f },
        { "the container without JUCE's trailer (a VST2 build's chunk)", vstW (bank (id, 0x90002, blob)), 0.25f },
        { "a bank alone", bank (id, 0x90002, chunk), 0.25f },
        { "a longer header", vstW (joined ({ bytesOf (std::string (4, '\0')), bank (id, 0x90002, chunk) }), 12), 0.25f },
        { "a chunk shorter than its size field", bank (id, 0x90002, chunk, (juce::uint32) chunk.getSize() + 100), 0.25f },
        { "a chunk ending in a cut UTF-8 sequence", vstW (bank (id, 0x90002, joined ({ blob, bytesOf ("\xf0") }))), 0.25f },
        { "a preset file", presetFile ({ { "Comp", container }, { "Cont", {} }, { "Info", bytesOf ("<MetaInfo/>") } }), 0.25f },
        { "the blob alone", blob, 0.25f },

        // Ignored whole. The first six once crashed the host.
        { "VstW alone", bytesOf ("VstW"), {} },
        { "a header length of 0x7FFFFFF0", vstW (bank (id, 0x90002, chunk), 0x7ffffff0), {} },
        { "a preset header with its list at 0x7FFFFF00", cut (presetFile ({}, 0x7fffff00), 48), {} },
        { "a preset header with its list at 0x80000000", cut (presetFile ({}, 0x80000000), 48), {} },
        { "VstW cut at 64 bytes", cut (container, 64), {} },
        { "CcnK alone", bytesOf ("CcnK"), {} },
        { "CcnK cut at 64 bytes", cut (bank (id, 0x90002, chunk), 64), {} },
        { "nothing", {}, {} },
        { "a header length below 8", vstW (bank (id, 0x90002, chunk), 4), {} },
        { "a negative chunk size", bank (id, 0x90002, chunk, 0xfffffff0u), {} },
        { "another plug-in's bank", bank (id ^ 1, 0x90002, chunk), {} },
        { "a bank of programs", bank (id, 0x90002, chunk, std::nullopt, "FxBk"), {} },
        { "a trailer shorter than itself", vstW (bank (id, 0x90002, joined ({ bytesOf (std::string (8, '\0')), bytesOf ("JUCEPrivateData") }))), {} },
        { "a trailer longer than its chunk", vstW (bank (id, 0x90002, overlong.getMemoryBlock())), {} },
        { "a trailer asking for 2 GB", vstW (bank (id, 0x90002, withTrailer (blob, greedy))), {} },
        { "a trailer of unknown private data", vstW (bank (id, 0x90002, withTrailer (blob, bytesOf ("JUCEPrivateData")))), {} },
        { "an empty chunk", vstW (bank (id, 0x90002, {})), {} },
        { "a blob of another root tag", vstW (bank (id, 0x90002, withTrailer (other, privateData (false)))), {} },
        { "a damaged blob", vstW (bank (id, 0x90002, withTrailer (cut (blob, 20), privateData (false)))), {} },
        { "a preset file whose chunk lies outside it", [&] {
              auto file = presetFile ({ { "Comp", container } });
              const auto huge = juce::ByteOrder::swapIfBigEndian ((juce::uint64) 0xffffffffffffff00);
              file.copyFrom (&huge, (int) file.getSize() - 16, 8);
              return file; }(), {} },
        { "a preset file whose chunk is no container", presetFile ({ { "Comp", chunk } }), {} },
        { "a preset file without a component chunk", presetFile ({ { "Cont", container } }), {} },
        { "a preset file with more entries than it holds", [&] {
              auto file = presetFile ({ { "Comp", container } });
              const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 1000);
              file.copyFrom (&count, (int) file.getSize() - 24, 4);
              return file; }(), {} },
    };
}
}
