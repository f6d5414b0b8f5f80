/*
 * Converts the state blob to and from the base64 text that JUCE's wrapper saved. The text's whole
 * form is checked before JUCE's decoder ever sees it.
 */
#include "Lv2StateText.h"

#include "processor/StateXml.h"

#include <cstring>

namespace lv2_binding
{
std::string stateTextOf (const juce::MemoryBlock& blob)
{
    return blob.toBase64Encoding().toStdString();
}

std::optional<juce::MemoryBlock> blobOfStateText (const char* text, size_t size)
{
    if (text == nullptr)
        return std::nullopt;
    const size_t length = ::strnlen (text, size);

    size_t digits = 0;
    size_t claimed = 0;
    // At most six digits are read. A seventh digit, a missing dot, or a size above the limit
    // rejects the text.
    while (digits < length && digits < 7 && text[digits] >= '0' && text[digits] <= '9')
        claimed = claimed * 10 + (size_t) (text[digits++] - '0');
    if (digits == 0 || digits == 7 || digits >= length || text[digits] != '.' || claimed > (size_t) state_xml::maximumBlobSize)
        return std::nullopt;

    // JUCE writes six bits a character from its own alphabet, as many characters as the bits need.
    const auto isEncoding = [] (char c)
    {
        return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    const size_t characters = length - digits - 1;
    // The character count must be exactly what the claimed bytes need at six bits each: 3 bytes
    // are 24 bits, and (24 + 5) / 6 = 4 characters.
    if (characters != ((claimed << 3) + 5) / 6)
        return std::nullopt;
    for (size_t i = digits + 1; i < length; ++i)
        if (! isEncoding (text[i]))
            return std::nullopt;

    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (juce::String (text, length)))
        return std::nullopt;
    return blob;
}
}
