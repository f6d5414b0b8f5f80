#pragma once

#include <juce_core/juce_core.h>

namespace state_xml
{
// A number as the state writes it: up to 20 significant digits with trailing zeros dropped
// (9 -> "9", 0.5 -> "0.5"), enough for every float to read back bit for bit. Independent of the
// host's C locale.
juce::String formatNumber (double value);

// The state blob: the magic number 0x21324356 and the text length L (both little-endian 32-bit),
// the element as single-line UTF-8 XML without a declaration, and a zero byte. JUCE's
// AudioProcessor::getXmlFromBinary reads it back.
void writeBlob (const juce::XmlElement& element, juce::MemoryBlock& destData);
}
