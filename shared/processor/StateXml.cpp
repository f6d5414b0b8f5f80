/*
 * Stores the plug-in's state as a blob and reads it back. A blob is a little-endian header (a
 * fixed magic word, then the text length), single-line XML text, and a closing zero byte.
 * writeBlob builds the text through JUCE. readBlob checks the header, bounds the text by the
 * length field and its first zero byte, requires strict UTF-8, and passes the text to
 * ElementReader. ElementReader accepts one root element with attributes and no children, and keeps
 * only the attributes named in its keep list. formatNumber and readNumber convert doubles to and
 * from text without depending on the locale.
 */
#include "StateXml.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace state_xml
{
namespace
{
// Written first in every blob and compared first when reading; bytes that begin with any other
// word are not a state.
constexpr juce::uint32 magicXmlNumber = 0x21324356;

// XML's whitespace between tokens; unlike isNumberSpace it excludes vertical tab and form feed.
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// JUCE's number reader skips the C whitespace set.
bool isNumberSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// word must be lower case: OR-ing 0x20 folds ASCII capitals onto it. Callers either hold a
// zero-terminated p, whose zero byte stops the match, or have checked that enough bytes remain.
bool startsWithIgnoringCase (const char* p, const char* word) noexcept
{
    for (; *word != 0; ++p, ++word)
        if ((*p | 0x20) != *word)
            return false;
    return true;
}

// Whether a decimal number that std::from_chars found out of range is too large (rather than too
// small) for a double: the decimal exponent of its leading non-zero digit decides. The exponent
// field saturates, so any run of digits is handled.
bool isTooLarge (const char* p, const char* end) noexcept
{
    // lead ends as the decimal exponent of the first non-zero digit. For "0.001e-400" two fraction
    // zeros give lead -3, and -3 + (-400) < 0 reads as too small. For "123e306", 2 + 306 >= 0
    // reads as too large.
    long long lead = 0;
    bool seenDigit = false, inFraction = false;
    long long leadingFractionZeros = 0;

    for (; p < end; ++p)
    {
        if (*p == '.')
        {
            inFraction = true;
        }
        else if (*p >= '0' && *p <= '9')
        {
            if (! seenDigit && *p == '0')
            {
                if (inFraction)
                    ++leadingFractionZeros;
                continue;
            }
            if (! seenDigit)
                lead = inFraction ? -(leadingFractionZeros + 1) : 0;
            else if (! inFraction)
                ++lead;
            seenDigit = true;
        }
        else
        {
            break;
        }
    }

    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min (exponent * 10 + (*p - '0'), 1000000000LL);
        if (negative)
            exponent = -exponent;
    }

    return lead + exponent >= 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8 (const unsigned char* p, size_t n) noexcept
{
    // Lead bytes C0, C1 and F5 upward are refused outright (always overlong or beyond U+10FFFF).
    // The smallest table catches the remaining overlong forms: E0 80 80 decodes to 0, below 0x800.
    for (size_t i = 0; i < n;)
    {
        const auto c = p[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t length;
        juce::uint32 codePoint;
        if (c >= 0xc2 && c <= 0xdf)      { length = 2; codePoint = c & 0x1fu; }
        else if (c >= 0xe0 && c <= 0xef) { length = 3; codePoint = c & 0x0fu; }
        else if (c >= 0xf0 && c <= 0xf4) { length = 4; codePoint = c & 0x07u; }
        else                             return false;

        // A sequence cut short by the end of the text fails.
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (p[i + k] & 0x3fu);
        }

        // Indexed by sequence length; entries 0 and 1 are never read.
        const juce::uint32 smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (codePoint < smallest[length] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// readEntity has already limited c to a scalar value. For example, U+00E9 becomes C3 A9.
void appendUtf8 (std::string& out, juce::uint32 c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

// A single pass over the element's text. Every method moves forward only, so the whole read is
// linear in the text; any deviation from the one shape a state has fails the read.
class ElementReader
{
public:
    ElementReader (const char* text, size_t size) : p (text), end (text + size) {}

    std::unique_ptr<juce::XmlElement> read (const char* rootTag, const juce::StringArray& keep)
    {
        skipSpace();
        if (! skipDeclaration())
            return nullptr;
        skipSpace();

        if (! consume ('<'))
            return nullptr;
        std::string tag;
        // The opening tag matches the root tag in any letter case, and the element keeps the tag
        // as it was written.
        if (! readName (tag) || ! utf8 (tag).equalsIgnoreCase (rootTag))
            return nullptr;

        auto element = std::make_unique<juce::XmlElement> (utf8 (tag));
        std::string name, value;

        for (;;)
        {
            skipSpace();

            if (consume ('/'))
            {
                if (! consume ('>'))
                    return nullptr;
                break;
            }

            if (consume ('>'))
            {
                // An empty element written with a closing tag; nothing may stand between.
                skipSpace();
                std::string closing;
                // Unlike the opening tag, the closing tag must repeat it byte for byte.
                if (! consume ('<') || ! consume ('/') || ! readName (closing) || closing != tag)
                    return nullptr;
                skipSpace();
                if (! consume ('>'))
                    return nullptr;
                break;
            }

            if (! readName (name))
                return nullptr;
            skipSpace();
            if (! consume ('='))
                return nullptr;
            skipSpace();
            if (! readQuoted (value))
                return nullptr;

            const auto key = utf8 (name);
            // Attributes off the keep list are still parsed, so bad syntax anywhere fails the
            // read, and are then dropped. Where a name repeats, its first value wins.
            if (keep.contains (key) && ! element->hasAttribute (key))
                element->setAttribute (key, utf8 (value));
        }

        skipSpace();
        // Anything but whitespace after the element fails the read: no second element, comment or
        // child.
        return p == end ? std::move (element) : nullptr;
    }

private:
    static juce::String utf8 (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

    void skipSpace() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    bool consume (char c) noexcept
    {
        if (p < end && *p == c)
        {
            ++p;
            return true;
        }
        return false;
    }

    bool lookingAt (const char* word) const noexcept
    {
        const auto length = std::strlen (word);
        return (size_t) (end - p) >= length && std::memcmp (p, word, length) == 0;
    }

    // "<?xml ...?>" may open the text; any other "<?" or "<!" is not part of a state.
    bool skipDeclaration() noexcept
    {
        // Text that does not open with "<?xml" followed by space or '?' is left for the tag
        // parser, which rejects a leading "<?".
        if (! lookingAt ("<?xml") || (end - p > 5 && ! isSpace (p[5]) && p[5] != '?'))
            return true;

        // The declaration's content is not interpreted; an unterminated one fails the read.
        for (p += 5; end - p >= 2; ++p)
        {
            if (p[0] == '?' && p[1] == '>')
            {
                p += 2;
                return true;
            }
        }
        return false;
    }

    static bool isNameStart (unsigned char c) noexcept
    {
        // Every byte from 0x80 up counts as a name character, so multi-byte UTF-8 names pass;
        // readBlob has already checked their validity.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
    }

    static bool isNameChar (unsigned char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    bool readName (std::string& name)
    {
        if (p == end || ! isNameStart ((unsigned char) *p))
            return false;
        const auto* start = p;
        while (p < end && isNameChar ((unsigned char) *p))
            ++p;
        name.assign (start, p);
        return true;
    }

    // Either quote mark may delimit a value, and the other one stands inside it literally. A value
    // with no closing quote fails.
    bool readQuoted (std::string& value)
    {
        if (p == end || (*p != '"' && *p != '\''))
            return false;
        const char quote = *p++;
        value.clear();

        while (p < end && *p != quote)
        {
            if (*p == '&')
            {
                if (! readEntity (value))
                    return false;
            }
            else
            {
                value += *p++;
            }
        }
        return consume (quote);
    }

    // The five named entities (any letter case, as JUCE reads them) and character references of
    // at most 8 hex or 12 decimal digits naming a Unicode scalar value other than 0.
    bool readEntity (std::string& value)
    {
        // Steps past '&'. Named entities are tried before character references, and "&AMP;" counts
        // as '&'.
        ++p;
        struct Named { const char* name; char c; };
        for (auto [entityName, c] : { Named { "amp;", '&' }, Named { "quot;", '"' }, Named { "apos;", '\'' },
                                      Named { "lt;", '<' }, Named { "gt;", '>' } })
        {
            const auto length = std::strlen (entityName);
            if ((size_t) (end - p) >= length && startsWithIgnoringCase (p, entityName))
            {
                p += length;
                value += c;
                return true;
            }
        }

        if (! consume ('#'))
            return false;

        const bool hex = consume ('x') || consume ('X');
        // The digit caps keep code within 16^8 or 10^12, far inside int64. The range check below
        // then rejects anything above U+10FFFF.
        const int maxDigits = hex ? 8 : 12;
        juce::int64 code = 0;
        int digits = 0;
        for (; p < end && *p != ';'; ++p, ++digits)
        {
            const int d = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                              : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
            if (d < 0 || digits >= maxDigits)
                return false;
            code = code * (hex ? 16 : 10) + d;
        }

        // "&#;" has no digits and fails, and code 0 is refused, so no zero byte can enter a value.
        if (digits == 0 || ! consume (';') || code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        appendUtf8 (value, (juce::uint32) code);
        return true;
    }

    const char* p;
    const char* const end;
};
} // namespace

juce::String formatNumber (double value)
{
    // "%.20g" without the C locale: std::to_chars never uses a decimal comma.
    char text[64];
    // Twenty significant digits exceed the 17 a double needs, so readNumber recovers exactly the
    // written value.
    const auto result = std::to_chars (std::begin (text), std::end (text), value, std::chars_format::general, 20);
    return juce::String (text, (size_t) (result.ptr - text));
}

double readNumber (juce::StringRef text)
{
    // text must be zero-terminated. The parser skips leading whitespace and takes one sign, then
    // "nan" or "inf" in any case or a decimal number. Trailing text is ignored (" -1.5abc" reads
    // -1.5), and text that is not a number reads 0.
    const char* p = text.text.getAddress();
    const char* const end = p + std::strlen (p);

    while (p < end && isNumberSpace (*p))
        ++p;

    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';

    if (startsWithIgnoringCase (p, "nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (startsWithIgnoringCase (p, "inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (p < end && *p == '-')
        return 0.0;   // a second sign: not a number

    // std::from_chars is correctly rounded and locale-free; it takes no sign of its own here.
    double value = 0.0;
    const auto result = std::from_chars (p, end, value, std::chars_format::general);

    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    // Where from_chars reports the number out of range, isTooLarge picks infinity or 0 from the
    // consumed digits, so "-1e400" reads as minus infinity.
    if (result.ec == std::errc::result_out_of_range)
        value = isTooLarge (p, result.ptr) ? std::numeric_limits<double>::infinity() : 0.0;

    return negative ? -value : value;
}

void writeBlob (const juce::XmlElement& element, juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream xmlText;
    // JUCE's stream writes both integers little-endian, matching readBlob. The length counts the
    // text without the closing zero byte.
    element.writeTo (xmlText, juce::XmlElement::TextFormat().singleLine().withoutHeader());

    // The block is emptied first so the blob starts at its first byte, with nothing left from
    // before.
    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    out.writeInt ((int) magicXmlNumber);
    out.writeInt ((int) xmlText.getDataSize());
    out.write (xmlText.getData(), xmlText.getDataSize());
    out.writeByte (0);
}

std::unique_ptr<juce::XmlElement> readBlob (const void* data, int sizeInBytes, const char* rootTag,
                                            const juce::StringArray& keep)
{
    // A blob no longer than its eight-byte header carries no text. maximumBlobSize bounds the work
    // done on any input.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maximumBlobSize)
        return nullptr;

    const auto* bytes = static_cast<const unsigned char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magicXmlNumber)
        return nullptr;

    // The text is L bytes long, or as many as there are, and ends at its first zero byte.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    // A length word of 2^31 or more turns negative through the cast and is refused, like zero.
    if (length <= 0)
        return nullptr;
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    // The scan never goes past the bytes given: with 20 bytes and a length of 100, at most 12
    // bytes are read.
    const auto size = ::strnlen (text, (size_t) std::min (sizeInBytes - 8, (int) length));

    // Validating first means every fromUTF8 conversion in ElementReader sees well-formed text.
    if (! isValidUtf8 (bytes + 8, size))
        return nullptr;

    return ElementReader (text, size).read (rootTag, keep);
}
}
