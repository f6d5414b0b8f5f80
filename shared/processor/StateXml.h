#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace state_xml
{
// A number as the state writes it: up to 20 significant digits with trailing zeros dropped
// (9 -> "9", 0.5 -> "0.5"), enough for every float to read back bit for bit. Independent of the
// host's C locale.
juce::String formatNumber (double value);

// A number as the state reads it, in the syntax JUCE's getDoubleValue accepts (leading
// whitespace, a sign, "nan"/"inf" in any case, digits with a point and an exponent, anything
// after the number ignored), correctly rounded, in time linear in the text, for any length of
// digits or exponent. Text that does not start with a number reads 0.
double readNumber (juce::StringRef text);

// The state blob: the magic number 0x21324356 and the text length L (both little-endian 32-bit),
// the element as single-line UTF-8 XML without a declaration, and a zero byte.
void writeBlob (const juce::XmlElement& element, juce::MemoryBlock& destData);

// The largest blob readBlob looks at. A real state is a few hundred bytes; only a preset name
// restored from an earlier state can make it longer.
constexpr int maximumBlobSize = 65536;

// Reads a state blob back, accepting exactly what the state can be: after the magic number and
// the length, optionally an XML declaration, then one element whose tag is `rootTag` in any
// letter case, with attributes and no content (no child elements, text, comments, processing
// instructions or DOCTYPE), in valid UTF-8, at most maximumBlobSize bytes. Anything else gives
// nullptr, so the caller ignores the state as a whole.
//
// The element returned carries only the attributes named in `keep`, each from its first
// occurrence, so that reading costs time linear in the blob's size however many attributes it
// holds. Entities are decoded as JUCE's parser decodes them. Message thread or any other: no
// shared state.
std::unique_ptr<juce::XmlElement> readBlob (const void* data, int sizeInBytes, const char* rootTag,
                                            const juce::StringArray& keep);
}
