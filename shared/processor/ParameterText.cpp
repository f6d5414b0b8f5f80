/*
 * Turns a parameter's display value into the text that hosts and tooltips show, and typed text
 * back into a display value, driven by the descriptor's unit, its switch words and its optional
 * top word. valueText picks the precision for each unit and writes ratios as compression or
 * expansion; valueWithUnit and nameAndValue build on it. parseValue reverses this: plainNumber
 * accepts only a whole, finite decimal, and numberWithUnit strips a typed unit and scales the
 * number into display units.
 */
#include "ParameterText.h"

#include "ParameterReading.h"

#include <cmath>
#include <cstdlib>

namespace parameter_text
{
namespace
{
const juce::String micro = juce::String::fromUTF8 ("\xc2\xb5");

// A plain decimal number, the whole text of it, finite.
std::optional<double> plainNumber (const juce::String& text)
{
    const auto s = text.trim().toStdString();
    // Filtering characters before strtod keeps out other forms strtod would take, such as "inf",
    // "nan" and hex. The end check then refuses partial reads like "1.2.3", which stops after
    // "1.2", and the finiteness check refuses an overflow like "1e999".
    if (s.empty() || s.size() > 64 || s.find_first_not_of ("0123456789+-.eE") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod (s.c_str(), &end);
    if (end != s.c_str() + s.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// The text without a trailing unit word, and the factor that unit carries relative to `shown`.
struct Unit
{
    const char* word;
    double factor;   // display units per typed unit
};

// Units are tried in order, and a bare number takes the first unit's factor. For seconds, "600 ms"
// first ends with "s", which leaves "600 m", not a number, so the loop goes on to "ms" and returns
// 600 × 0.001 = 0.6. plainNumber's trim removes the space before the unit.
std::optional<double> numberWithUnit (const juce::String& text, std::initializer_list<Unit> units)
{
    const auto t = text.trim();
    for (const auto& u : units)
    {
        const juce::String word = juce::String::fromUTF8 (u.word);
        if (word.isNotEmpty() && t.endsWithIgnoreCase (word))
            if (const auto n = plainNumber (t.dropLastCharacters (word.length())))
                return *n * u.factor;
    }
    if (const auto n = plainNumber (t))
        return *n * units.begin()->factor;
    return std::nullopt;
}

juce::String fixed (double value, int decimals)
{
    // No "-0.0".
    const auto text = juce::String (value, decimals);
    // For -0.04 at one decimal the text is "-0.0", which this returns as "0.0"; any text with a
    // nonzero digit keeps its sign.
    return text.startsWithChar ('-') && text.substring (1).containsOnly ("0.") ? text.substring (1) : text;
}
} // namespace

juce::String unitLabel (const ParameterDescriptor& d)
{
    switch (d.unit)
    {
        case DisplayUnit::decibels:           return "dB";
        case DisplayUnit::seconds:            return "s";
        case DisplayUnit::samples:            return "samples";
        case DisplayUnit::tensOfMicroseconds: return micro + "s";
        case DisplayUnit::percent:            return "%";
        case DisplayUnit::hertz:              return "Hz";
        case DisplayUnit::none:
        case DisplayUnit::ratio:              break;
    }
    return {};
}

juce::String valueText (const ParameterDescriptor& d, float displayValue)
{
    // Switches are handled before the NaN check, so a NaN switch shows its off word rather than
    // "-".
    if (d.isToggle())
        return parameter_reading::switchedOn (displayValue) ? d.shownWords.on : d.shownWords.off;
    if (std::isnan (displayValue))
        return "-";
    if (d.showsTopWord (displayValue))
        return d.topWord.shown;
    switch (d.unit)
    {
        case DisplayUnit::decibels:           return fixed (displayValue, 1);
        case DisplayUnit::seconds:            return fixed (displayValue, 2);
        case DisplayUnit::samples:            return fixed (displayValue, 0);
        // The display value counts tens of microseconds, so 5 shows as "50".
        case DisplayUnit::tensOfMicroseconds: return fixed (10.0 * displayValue, 0);
        case DisplayUnit::percent:            return fixed (displayValue, 0);
        case DisplayUnit::hertz:              return fixed (displayValue, 0);
        case DisplayUnit::ratio:
            // Zero and negative ratios have no colon form and show as plain numbers; 0.25 shows as
            // "4.0:1" and 4 as "1:4.0".
            if (! (displayValue > 0.0f))
                return fixed (displayValue, 2);
            return displayValue < 1.0f ? fixed (1.0 / displayValue, 1) + ":1" : "1:" + fixed (displayValue, 1);
        case DisplayUnit::none:               break;
    }
    return fixed (displayValue, 2);
}

juce::String valueWithUnit (const ParameterDescriptor& d, float displayValue)
{
    const auto unit = d.showsTopWord (displayValue) ? juce::String() : unitLabel (d);
    return valueText (d, displayValue) + (unit.isEmpty() ? juce::String() : " " + unit);
}

juce::String nameAndValue (const ParameterDescriptor& d, float displayValue)
{
    return juce::String (d.name) + ": " + valueWithUnit (d, displayValue);
}

std::optional<float> parseValue (const ParameterDescriptor& d, const juce::String& typed)
{
    const auto text = typed.trim();
    std::optional<double> value;
    if (d.isToggle())
    {
        if (text.equalsIgnoreCase (d.shownWords.on) || text.equalsIgnoreCase (d.typedWords.on) || text.equalsIgnoreCase ("on"))
            return 1.0f;
        if (text.equalsIgnoreCase (d.shownWords.off) || text.equalsIgnoreCase (d.typedWords.off) || text.equalsIgnoreCase ("off"))
            return 0.0f;
        // Numbers follow switchedOn: "0.5" gives off and "0.6" gives on.
        if (const auto n = plainNumber (text))
            return parameter_reading::switchedOn ((float) *n) ? 1.0f : 0.0f;
        return std::nullopt;
    }

    if (d.topWord.shown != nullptr && (text.equalsIgnoreCase (d.topWord.shown) || text.equalsIgnoreCase (d.topWord.typed)))
        return d.displayMax;

    switch (d.unit)
    {
        case DisplayUnit::decibels:           value = numberWithUnit (text, { { "dB", 1.0 } }); break;
        case DisplayUnit::seconds:            value = numberWithUnit (text, { { "s", 1.0 }, { "ms", 0.001 } }); break;
        case DisplayUnit::samples:            value = numberWithUnit (text, { { "samples", 1.0 } }); break;
        case DisplayUnit::percent:            value = numberWithUnit (text, { { "%", 1.0 } }); break;
        case DisplayUnit::hertz:              value = numberWithUnit (text, { { "Hz", 1.0 }, { "kHz", 1000.0 } }); break;
        case DisplayUnit::tensOfMicroseconds:
            // A bare number is taken in the unit shown, so "50" gives 5 and "0.5 ms" gives 50.
            value = numberWithUnit (text, { { "\xc2\xb5s", 0.1 }, { "us", 0.1 }, { "ms", 100.0 } });
            break;
        case DisplayUnit::ratio:
        {
            // "A:1" compresses (a slope of 1/A), "1:B" expands (a slope of B), a bare N is N:1.
            const auto colon = text.indexOfChar (':');
            // A bare 4 means 4:1, a slope of 0.25, and "1:4" gives 4. A zero or negative part
            // leaves the value empty, so the text is refused.
            if (colon < 0)
            {
                if (const auto n = plainNumber (text); n && *n > 0.0)
                    value = 1.0 / *n;
                break;
            }
            const auto a = plainNumber (text.substring (0, colon)), b = plainNumber (text.substring (colon + 1));
            if (a && b && *a > 0.0 && *b > 0.0)
                value = *b / *a;
            break;
        }
        case DisplayUnit::none:               value = plainNumber (text); break;
    }
    // Each part can be finite while the result is not, as in "1e300 kHz" or the ratio
    // "1e-300:1e300", so finiteness is checked again here.
    if (! value || ! std::isfinite (*value))
        return std::nullopt;
    return (float) *value;
}
}
