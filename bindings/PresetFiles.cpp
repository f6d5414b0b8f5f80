/*
 * Turns the factory presets into each format's preset files. stateOf sets a new processor to a
 * preset and takes the state it saves. fxpFile wraps that state as a VST2 program. For VST3,
 * vst3ComponentState first puts the state in the big-endian VstW header and CcnK bank, and
 * vst3PresetFile then frames the result with a little-endian header and a one-entry chunk list.
 */
#include "PresetFiles.h"

#include "vst3/Vst3StateReader.h"

#include <cstdio>

namespace preset_files
{
namespace
{
void writeBigEndian32 (juce::MemoryOutputStream& out, juce::uint32 value) { out.writeIntBigEndian ((int) value); }
void writeFourCharacters (juce::MemoryOutputStream& out, const char* text) { out.write (text, 4); }
} // namespace

juce::MemoryBlock stateOf (PluginProcessor& fresh, const FactoryPreset& preset)
{
    const auto values = factory_presets::normalisedValues (fresh.getDescription(), preset);
    // Every value is set, by index in the order normalisedValues gives, before the state is read,
    // so the processor passed in is left holding the preset.
    for (size_t i = 0; i < values.size(); ++i)
        fresh.setParameter ((int) i, values[i]);
    juce::MemoryBlock state;
    fresh.getStateInformation (state);
    return state;
}

std::string vst3ClassIdText (const PluginIdentity& identity)
{
    char text[40] = {};
    // Fourteen hex digits: six for the three packed letters, then eight for the plug-in code.
    std::snprintf (text, sizeof text, "%06X%08X", ('V' << 16) | ('S' << 8) | 'T', (unsigned int) identity.pluginCode);
    const auto length = std::strlen (identity.name);
    // Then the name's first nine bytes follow, lowercased, padded with zeros and two digits each,
    // for 32 digits in all: "Ab" gives 6162 followed by seven 00 pairs.
    for (size_t i = 0; i < 9; ++i)
    {
        auto c = (unsigned char) (i < length ? identity.name[i] : 0);
        if (c >= 'A' && c <= 'Z')
            c = (unsigned char) (c + 'a' - 'A');
        std::snprintf (text + 14 + 2 * i, 3, "%02X", c);
    }
    return std::string (text, 32);
}

juce::MemoryBlock vst3ComponentState (const PluginIdentity& identity, juce::uint32 versionCode, const juce::MemoryBlock& state)
{
    const auto chunk = vst3_state::chunkFor (state, false);
    juce::MemoryOutputStream out;
    // "VstW": its header's length (8), version 1, bypass off.
    writeFourCharacters (out, "VstW");
    writeBigEndian32 (out, 8);
    writeBigEndian32 (out, 1);
    writeBigEndian32 (out, 0);
    // The bank: 160 bytes of header (the size counts from after the size field), "FBCh" version
    // 2, no programs, 128 reserved bytes, the chunk's size, the chunk.
    writeFourCharacters (out, "CcnK");
    // After the size field come 5 × 4 bytes of fields, 128 reserved bytes and 4 for the chunk
    // size: 152 bytes, that is 160 − 8.
    writeBigEndian32 (out, (juce::uint32) (160 - 8 + chunk.getSize()));
    writeFourCharacters (out, "FBCh");
    writeBigEndian32 (out, 2);
    writeBigEndian32 (out, identity.pluginCode);
    writeBigEndian32 (out, versionCode);
    writeBigEndian32 (out, 0);
    out.writeRepeatedByte (0, 128);
    writeBigEndian32 (out, (juce::uint32) chunk.getSize());
    out.write (chunk.getData(), chunk.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock vst3PresetFile (const PluginIdentity& identity, const juce::MemoryBlock& componentState)
{
    // "VST3", the version, the 32-digit class ID and the eight-byte list offset take 48 bytes, so
    // the component state starts at 48 and the list right after it.
    constexpr juce::int64 headerSize = 48;
    const auto classId = vst3ClassIdText (identity);
    juce::MemoryOutputStream out;
    writeFourCharacters (out, "VST3");
    out.writeInt (1);
    out.write (classId.data(), 32);
    out.writeInt64 (headerSize + (juce::int64) componentState.getSize());
    out.write (componentState.getData(), componentState.getSize());
    writeFourCharacters (out, "List");
    out.writeInt (1);
    writeFourCharacters (out, "Comp");
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock fxpFile (const PluginIdentity& identity, juce::uint32 versionCode, int numParameters, const char* name,
                           const juce::MemoryBlock& state)
{
    constexpr int headerAfterSize = 4 * 5 + 28 + 4;   // from "FPCh" to the chunk's size, inclusive
    juce::MemoryOutputStream out;
    writeFourCharacters (out, "CcnK");
    // The header is 52 bytes (4 * 5 + 28 + 4) plus the state, counted from FPCh onward.
    writeBigEndian32 (out, (juce::uint32) (headerAfterSize + state.getSize()));
    writeFourCharacters (out, "FPCh");
    writeBigEndian32 (out, 1);
    writeBigEndian32 (out, identity.pluginCode);
    writeBigEndian32 (out, versionCode);
    writeBigEndian32 (out, (juce::uint32) numParameters);
    char programName[28] = {};
    // At most 27 characters are copied, so the name stays zero-terminated and longer names are
    // cut.
    std::strncpy (programName, name, sizeof programName - 1);
    out.write (programName, sizeof programName);
    writeBigEndian32 (out, (juce::uint32) state.getSize());
    out.write (state.getData(), state.getSize());
    return out.getMemoryBlock();
}

juce::String fileNameOf (const char* presetName)
{
    return juce::File::createLegalFileName (juce::String::fromUTF8 (presetName));
}
}
