#include "Vst3StateReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace vst3_state
{
namespace
{
constexpr const char* trailerName = "JUCEPrivateData";
constexpr std::size_t trailerNameLength = 15;

// A stretch of the host's bytes; every read is checked against its end first.
struct Bytes
{
    const unsigned char* data;
    std::size_t size;

    bool holds (juce::uint64 offset, juce::uint64 length) const noexcept
    {
        return offset <= size && length <= size - offset;
    }
    Bytes part (std::size_t offset, std::size_t length) const noexcept { return { data + offset, length }; }
    bool startsWith (std::size_t offset, const char* text) const noexcept
    {
        const auto n = std::strlen (text);
        return holds (offset, n) && std::memcmp (data + offset, text, n) == 0;
    }
    juce::uint32 bigEndian32 (std::size_t offset) const noexcept    { return juce::ByteOrder::bigEndianInt (data + offset); }
    juce::uint32 littleEndian32 (std::size_t offset) const noexcept { return juce::ByteOrder::littleEndianInt (data + offset); }
    juce::uint64 littleEndian64 (std::size_t offset) const noexcept { return juce::ByteOrder::littleEndianInt64 (data + offset); }
};

// JUCE's private data: a ValueTree holding the bypass flag. JUCE's own writer makes the bytes.
juce::MemoryBlock privateData (bool bypassed)
{
    juce::MemoryOutputStream out;
    juce::ValueTree tree (trailerName);
    tree.setProperty ("Bypass", juce::var (bypassed), nullptr);
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

bool equals (Bytes bytes, const juce::MemoryBlock& block) noexcept
{
    return bytes.size == block.getSize() && std::memcmp (bytes.data, block.getData(), bytes.size) == 0;
}

std::optional<Contents> readChunk (Bytes chunk)
{
    Contents contents;
    std::size_t blobLength = chunk.size;

    // JUCE takes a chunk for one with its trailer when it ends with the trailer's name; one too
    // short to hold the whole trailer is damaged.
    constexpr std::size_t lengthField = 8, leadingField = 8, trailerLength = trailerNameLength + lengthField + leadingField;
    if (chunk.size >= trailerNameLength + lengthField && chunk.startsWith (chunk.size - trailerNameLength, trailerName))
    {
        if (chunk.size < trailerLength)
            return std::nullopt;
        const auto privateLength = chunk.littleEndian64 (chunk.size - trailerNameLength - lengthField);
        if (privateLength > chunk.size - trailerLength)
            return std::nullopt;

        blobLength = chunk.size - trailerLength - (std::size_t) privateLength;
        const auto data = chunk.part (blobLength + leadingField, (std::size_t) privateLength);

        if (equals (data, privateData (true)))
            contents.bypassed = true;
        else if (equals (data, privateData (false)))
            contents.bypassed = false;
        else if (data.size != 0)
            return std::nullopt;
    }

    if (blobLength == 0)
        return std::nullopt;

    contents.blob.replaceAll (chunk.data, blobLength);
    return contents;
}

constexpr juce::uint32 fourCharacters (const char (&c)[5]) noexcept
{
    return ((juce::uint32) (unsigned char) c[0] << 24) | ((juce::uint32) (unsigned char) c[1] << 16)
         | ((juce::uint32) (unsigned char) c[2] << 8) | (juce::uint32) (unsigned char) c[3];
}

// A VST2 bank (fxBank): "CcnK", its byte size, "FBCh", format version, unique ID, plug-in
// version, program count, current program, 124 reserved bytes, then the chunk's size and the
// chunk at offset 160.
std::optional<Contents> readBank (Bytes bank, juce::uint32 vst2UniqueId)
{
    constexpr std::size_t chunkOffset = 160;
    if (! bank.holds (0, chunkOffset) || bank.bigEndian32 (0) != fourCharacters ("CcnK")
        || bank.bigEndian32 (8) != fourCharacters ("FBCh") || bank.bigEndian32 (16) != vst2UniqueId)
        return std::nullopt;

    const auto version = bank.bigEndian32 (12);
    const auto declared = (juce::int32) bank.bigEndian32 (chunkOffset - 4);
    if ((version != 1 && version != 2) || declared < 0)
        return std::nullopt;

    return readChunk (bank.part (chunkOffset, std::min (bank.size - chunkOffset, (std::size_t) declared)));
}

// "VstW", the header's length (from the field after it), version 1, the bypass flag, then the bank.
std::optional<Contents> readVstW (Bytes block, juce::uint32 vst2UniqueId)
{
    if (! block.holds (0, 16) || block.bigEndian32 (0) != fourCharacters ("VstW") || block.bigEndian32 (8) != 1)
        return std::nullopt;

    const auto headerLength = block.bigEndian32 (4);
    if (headerLength < 8 || ! block.holds (8, headerLength))
        return std::nullopt;

    const std::size_t bankOffset = 8 + (std::size_t) headerLength;
    return readBank (block.part (bankOffset, block.size - bankOffset), vst2UniqueId);
}

// A VST3 preset file: a 48-byte header whose last field (offset 40, 64-bit little-endian) is the
// offset of the chunk list: "List", an entry count, then 20-byte entries of an ID, the chunk's
// offset and its size (64-bit little-endian each).
std::optional<Contents> readPresetFile (Bytes file, juce::uint32 vst2UniqueId)
{
    if (! file.holds (0, 48))
        return std::nullopt;

    const auto list = file.littleEndian64 (40);
    if (! file.holds (list, 8) || ! file.startsWith ((std::size_t) list, "List"))
        return std::nullopt;

    constexpr std::size_t entryLength = 20;
    const auto listOffset = (std::size_t) list;
    const auto count = file.littleEndian32 (listOffset + 4);
    std::optional<Contents> last;

    // Entries past the end end the loop at once, so it runs at most size / 20 times.
    for (juce::uint64 i = 0; i < count; ++i)
    {
        const auto entry = listOffset + 8 + i * entryLength;
        if (! file.holds (entry, entryLength))
            return std::nullopt;
        if (! file.startsWith ((std::size_t) entry, "Comp"))
            continue;

        const auto offset = file.littleEndian64 ((std::size_t) entry + 4);
        const auto length = file.littleEndian64 ((std::size_t) entry + 12);
        if (! file.holds (offset, length))
            return std::nullopt;

        last = readVstW (file.part ((std::size_t) offset, (std::size_t) length), vst2UniqueId);
        if (! last)
            return std::nullopt;
    }

    return last;
}
} // namespace

std::optional<Contents> read (const void* data, std::size_t size, juce::uint32 vst2UniqueId)
{
    if (data == nullptr || size > maximumSize)
        return std::nullopt;

    const Bytes bytes { static_cast<const unsigned char*> (data), size };
    if (bytes.startsWith (0, "VstW"))
        return readVstW (bytes, vst2UniqueId);
    if (bytes.startsWith (0, "CcnK"))
        return readBank (bytes, vst2UniqueId);
    if (bytes.startsWith (0, "VST3"))
        return readPresetFile (bytes, vst2UniqueId);
    return readChunk (bytes);
}

juce::MemoryBlock chunkFor (const juce::MemoryBlock& blob, bool bypassed)
{
    const auto data = privateData (bypassed);
    juce::MemoryOutputStream out;
    out.write (blob.getData(), blob.getSize());
    out.writeInt64 (0);
    out.write (data.getData(), data.getSize());
    out.writeInt64 ((juce::int64) data.getSize());
    out << trailerName;
    return out.getMemoryBlock();
}
}
