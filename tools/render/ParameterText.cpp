/*
 * Turns command-line parameter text into display values and back, using each parameter's
 * descriptor for its range, unit, switch words and top word. parseSetting and parseAutomation find
 * the key among the processor's parameter names and pass the value text to parseDisplayValue. That
 * function tries switch words, the top word, ratios and plain numbers in that order, then checks
 * the result against the display range. Every failure is a UsageError that repeats what the key
 * accepts, as worded by describeValues. typedValue writes a display value in a form that
 * parseDisplayValue reads back.
 */
#include "ParameterText.h"

#include "processor/ParameterReading.h"

#include <cmath>
#include <cstdlib>

namespace render
{
namespace
{
// A plain decimal number, the whole text of it, finite.
bool parseNumber (const juce::String& text, double& value)
{
    const auto s = text.trim().toStdString();
    if (s.empty() || s.size() > 64)
        return false;
    char* end = nullptr;
    value = std::strtod (s.c_str(), &end);
    // strtod alone accepts "inf", "nan", hexadecimal and the leading part of text such as "3dB";
    // requiring the end pointer at the last character and only decimal characters refuses all of
    // these.
    return end == s.c_str() + s.size() && std::isfinite (value)
        && s.find_first_not_of ("0123456789+-.eE") == std::string::npos;
}

// "A:1" compresses (R = 1/A), "1:B" expands (R = B); "1:1" is unity.
bool parseRatio (const juce::String& text, double& value)
{
    const auto t = text.trim();
    // Exactly one colon is required, so text such as "4:1:1" fails here instead of being split.
    if (t.indexOfChar (':') < 0 || t.indexOfChar (':') != t.lastIndexOfChar (':'))
        return false;
    double a = 0.0, b = 0.0;
    if (! parseNumber (t.upToFirstOccurrenceOf (":", false, false), a) || ! parseNumber (t.fromFirstOccurrenceOf (":", false, false), b))
        return false;
    // Worked: "4:1" gives a = 4, b = 1 and 0.25; "1:4" gives 4; "1:1" takes the first branch and
    // gives 1; "2:3", "0:1" and "1:-2" are refused.
    if (b == 1.0 && a > 0.0)
        value = 1.0 / a;
    else if (a == 1.0 && b > 0.0)
        value = b;
    else
        return false;
    return true;
}

juce::String number (float v)
{
    // Three decimals with trailing zeros and a bare point trimmed: 2.5 prints "2.5", 4 prints "4",
    // and 0.0004 rounds to "0.000" and prints "0".
    return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String unitText (DisplayUnit unit)
{
    return unit == DisplayUnit::tensOfMicroseconds ? juce::String (" (units of 10 us)")
         : (*unitSymbol (unit) != 0 ? " " + juce::String (unitSymbol (unit)) : juce::String());
}
} // namespace

int indexOfKey (PluginProcessor& processor, const juce::String& key)
{
    juce::StringArray keys;
    // Names are collected only so that a miss can list every key in the error.
    for (int i = 0; i < processor.getDescription().numParameters; ++i)
    {
        if (processor.getParameterName (i) == key)
            return i;
        keys.add (processor.getParameterName (i));
    }
    throw UsageError ("unknown parameter '" + key.toStdString() + "' for " + processor.getName().toStdString()
                      + ": the keys are " + keys.joinIntoString (", ").toStdString());
}

juce::String describeValues (PluginProcessor& processor, int index)
{
    const auto& d = processor.descriptorOf (index);
    const auto range = number (d.displayMin) + " .. " + number (d.displayMax);
    // A toggle also takes the numbers of its display range, since parseDisplayValue falls through
    // to a plain number, so the range is shown in brackets.
    if (d.isToggle())
        return juce::String (d.typedWords.off) + " or " + d.typedWords.on + " (or " + range + ")";
    if (d.topWord.shown != nullptr)
        return number (d.displayMin) + " .. " + number (d.topWord.from) + unitText (d.unit) + ", or " + d.topWord.typed + " ("
             + d.topWord.shown + ")";
    if (d.unit == DisplayUnit::ratio)
        return "a ratio from " + number (1.0f / d.displayMin) + ":1 (compresses) through 1:1 to 1:" + number (d.displayMax) + " (expands)";
    return range + unitText (d.unit);
}

float parseDisplayValue (PluginProcessor& processor, int index, const juce::String& text)
{
    const auto& d = processor.descriptorOf (index);
    // Declared to return float only so that "return fail (...)" compiles; it always throws, adding
    // what the key accepts.
    const auto fail = [&] (const juce::String& why) -> float
    {
        throw UsageError (std::string (d.key) + "=" + text.toStdString() + ": " + why.toStdString() + "; " + d.key
                          + " takes " + describeValues (processor, index).toStdString());
    };

    double value = 0.0;
    // Words are matched case-insensitively after trimming; the top word, typed or shown, selects
    // displayMax.
    if (d.isToggle() && text.trim().equalsIgnoreCase (d.typedWords.off))
        value = 0.0;
    else if (d.isToggle() && text.trim().equalsIgnoreCase (d.typedWords.on))
        value = 1.0;
    else if (d.topWord.shown != nullptr && (text.trim().equalsIgnoreCase (d.topWord.typed) || text.trim().equalsIgnoreCase (d.topWord.shown)))
        value = d.displayMax;
    else if (d.unit == DisplayUnit::ratio)
    {
        // "ratio 4" means 4:1 compression to most users and 1:4 expansion to the plug-in's own
        // number: a bare number is refused with both spellings.
        if (parseNumber (text, value) && value > 0.0)
        {
            // Worked: "0.25" and "4" both give n = "4", so the message offers "4:1" and "1:4". A
            // bare number of zero or below goes on to parseRatio and fails as "not a ratio".
            const auto n = number ((float) (value < 1.0 ? 1.0 / value : value));
            throw UsageError (std::string (d.key) + "=" + text.toStdString() + ": a bare number is ambiguous; write " + n.toStdString()
                              + ":1 to compress or 1:" + n.toStdString() + " to expand");
        }
        if (! parseRatio (text, value))
            return fail ("not a ratio");
    }
    else if (! parseNumber (text, value))
        return fail ("not a value");

    const double lowest = d.displayMin, highest = d.displayMax;
    // A slack of one millionth of the top's magnitude, at least 1e-6, lets a value that is just
    // past a bound in its decimal spelling pass, and jlimit then moves it onto the bound. With
    // displayMax 0, "0.0000005" passes and becomes 0.
    const double slack = 1.0e-6 * std::max (1.0, std::abs (highest));
    if (value < lowest - slack || value > highest + slack)
        return fail ("out of range");
    return (float) juce::jlimit (lowest, highest, value);
}

float normalisedFor (PluginProcessor& processor, int index, float displayValue)
{
    return processor.toNormalised (index, displayValue);
}

juce::String typedValue (const ParameterDescriptor& d, float displayValue)
{
    // Each branch writes text that parseDisplayValue maps back to the same case; for a ratio, 0.25
    // prints "4:1" and 4 prints "1:4".
    if (d.isToggle())
        return parameter_reading::switchedOn (displayValue) ? d.typedWords.on : d.typedWords.off;
    if (d.showsTopWord (displayValue))
        return d.topWord.typed;
    if (d.unit == DisplayUnit::ratio)
        return displayValue < 1.0f ? number (1.0f / displayValue) + ":1" : "1:" + number (displayValue);
    return number (displayValue);
}

Setting parseSetting (PluginProcessor& processor, const juce::String& keyEqualsValue)
{
    if (! keyEqualsValue.containsChar ('='))
        throw UsageError ("--set " + keyEqualsValue.toStdString() + ": write it as key=value");
    // The split is at the first '='. The key is trimmed here, and the value is trimmed inside
    // parseDisplayValue.
    const auto index = indexOfKey (processor, keyEqualsValue.upToFirstOccurrenceOf ("=", false, false).trim());
    return { index, parseDisplayValue (processor, index, keyEqualsValue.fromFirstOccurrenceOf ("=", false, false)) };
}

Automation parseAutomation (PluginProcessor& processor, const juce::String& keyEqualsFromTo)
{
    if (! keyEqualsFromTo.containsChar ('='))
        throw UsageError ("--automate " + keyEqualsFromTo.toStdString() + ": write it as key=FROM:TO");
    const auto index = indexOfKey (processor, keyEqualsFromTo.upToFirstOccurrenceOf ("=", false, false).trim());
    const auto values = keyEqualsFromTo.fromFirstOccurrenceOf ("=", false, false);

    // Each colon is tried as the split point from left to right. A UsageError from either half is
    // caught and the next colon is tried. With "4:1:1:4", the first split gives "4", which is
    // refused as a bare ratio; the second gives "4:1" and "1:4", that is 0.25 and 4.
    for (int colon = values.indexOfChar (':'); colon >= 0; colon = values.indexOfChar (colon + 1, ':'))
    {
        try
        {
            return { index, parseDisplayValue (processor, index, values.substring (0, colon)),
                     parseDisplayValue (processor, index, values.substring (colon + 1)) };
        }
        catch (const UsageError&)
        {
        }
    }

    // Reached only when no split gives two valid values.
    const auto key = processor.getParameterName (index).toStdString();
    throw UsageError ("--automate " + keyEqualsFromTo.toStdString() + ": not two values FROM:TO; " + key + " takes "
                      + describeValues (processor, index).toStdString());
}
}
