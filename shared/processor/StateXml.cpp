#include "StateXml.h"

#include <charconv>

namespace state_xml
{
juce::String formatNumber (double value)
{
    // "%.20g" without the C locale: std::to_chars never uses a decimal comma.
    char text[64];
    const auto result = std::to_chars (std::begin (text), std::end (text), value, std::chars_format::general, 20);
    return juce::String (text, (size_t) (result.ptr - text));
}

void writeBlob (const juce::XmlElement& element, juce::MemoryBlock& destData)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    juce::MemoryOutputStream xmlText;
    element.writeTo (xmlText, juce::XmlElement::TextFormat().singleLine().withoutHeader());

    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    out.writeInt ((int) magicXmlNumber);
    out.writeInt ((int) xmlText.getDataSize());
    out.write (xmlText.getData(), xmlText.getDataSize());
    out.writeByte (0);
}
}
