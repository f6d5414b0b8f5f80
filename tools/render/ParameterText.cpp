#include "ParameterText.h"

#include "QuelvoxAudioProcessor.h"
#include "VarimoAudioProcessor.h"

#include <cmath>
#include <cstdlib>

namespace render
{
namespace
{
// A switch's two words, for the value 0 and the value 1.
struct SwitchWords
{
    const char* key;
    const char* off;
    const char* on;
};
constexpr SwitchWords switchWords[] = {
    { "rmsorpeak", "peak", "rms" },
    { "stereolinked", "unlinked", "linked" },
    { "direction", "lr2ms", "ms2lr" },
};

const SwitchWords* wordsFor (const juce::String& key)
{
    for (const auto& w : switchWords)
        if (key == w.key)
            return &w;
    return nullptr;
}

// A plain decimal number, the whole text of it, finite.
bool parseNumber (const juce::String& text, double& value)
{
    const auto s = text.trim().toStdString();
    if (s.empty() || s.size() > 64)
        return false;
    char* end = nullptr;
    value = std::strtod (s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite (value)
        && s.find_first_not_of ("0123456789+-.eE") == std::string::npos;
}

// "A:1" compresses (R = 1/A), "1:B" expands (R = B); "1:1" is unity.
bool parseRatio (const juce::String& text, double& value)
{
    const auto t = text.trim();
    if (t.indexOfChar (':') < 0 || t.indexOfChar (':') != t.lastIndexOfChar (':'))
        return false;
    double a = 0.0, b = 0.0;
    if (! parseNumber (t.upToFirstOccurrenceOf (":", false, false), a) || ! parseNumber (t.fromFirstOccurrenceOf (":", false, false), b))
        return false;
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
    return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String unitOf (const juce::String& key)
{
    if (key == "threshold" || key == "makeupgain" || key == "ingain" || key == "outgain" || key == "midgain" || key == "sidegain")
        return " dB";
    if (key == "release")
        return " s";
    if (key == "attack")
        return " (units of 10 us)";
    if (key == "detect")
        return " samples";
    return {};
}
} // namespace

const std::vector<PluginKind>& pluginKinds()
{
    static const std::vector<PluginKind> kinds {
        { "varimo", "++varimo", [] { return std::unique_ptr<PluginProcessor> (new VarimoAudioProcessor()); }, 2, 2 },
        { "quelvox", "++quelvox", [] { return std::unique_ptr<PluginProcessor> (new QuelvoxAudioProcessor()); }, 1, 2 },
    };
    return kinds;
}

const PluginKind& pluginNamed (const juce::String& key)
{
    for (const auto& kind : pluginKinds())
        if (key == kind.key)
            return kind;
    throw UsageError ("unknown plug-in '" + key.toStdString() + "': use varimo or quelvox");
}

int indexOfKey (PluginProcessor& processor, const juce::String& key)
{
    juce::StringArray keys;
    for (int i = 0; i < processor.getNumParameters(); ++i)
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
    const auto key = processor.getParameterName (index);
    const auto range = number (processor.getParameterMin (index)) + " .. " + number (processor.getParameterMax (index));
    if (const auto* words = wordsFor (key))
        return juce::String (words->off) + " or " + words->on + " (or " + range + ")";
    if (key == "ratio")
        return range + ", or a ratio from 40:1 (compresses) through 1:1 to 1:4 (expands)";
    return range + unitOf (key);
}

float parseDisplayValue (PluginProcessor& processor, int index, const juce::String& text)
{
    const auto key = processor.getParameterName (index);
    const auto fail = [&] (const juce::String& why) -> float
    {
        throw UsageError (key.toStdString() + "=" + text.toStdString() + ": " + why.toStdString() + "; " + key.toStdString()
                          + " takes " + describeValues (processor, index).toStdString());
    };

    double value = 0.0;
    const auto* words = wordsFor (key);
    if (words != nullptr && text.trim().equalsIgnoreCase (words->off))
        value = 0.0;
    else if (words != nullptr && text.trim().equalsIgnoreCase (words->on))
        value = 1.0;
    else if (! parseNumber (text, value) && ! (key == "ratio" && parseRatio (text, value)))
        return fail ("not a value");

    const double lowest = processor.getParameterMin (index), highest = processor.getParameterMax (index);
    const double slack = 1.0e-6 * std::max (1.0, std::abs (highest));
    if (value < lowest - slack || value > highest + slack)
        return fail ("out of range");
    return (float) juce::jlimit (lowest, highest, value);
}

float normalisedFor (PluginProcessor& processor, int index, float displayValue)
{
    return processor.toNormalised (index, displayValue);
}

Setting parseSetting (PluginProcessor& processor, const juce::String& keyEqualsValue)
{
    if (! keyEqualsValue.containsChar ('='))
        throw UsageError ("--set " + keyEqualsValue.toStdString() + ": write it as key=value");
    const auto index = indexOfKey (processor, keyEqualsValue.upToFirstOccurrenceOf ("=", false, false).trim());
    return { index, parseDisplayValue (processor, index, keyEqualsValue.fromFirstOccurrenceOf ("=", false, false)) };
}

Automation parseAutomation (PluginProcessor& processor, const juce::String& keyEqualsFromTo)
{
    if (! keyEqualsFromTo.containsChar ('='))
        throw UsageError ("--automate " + keyEqualsFromTo.toStdString() + ": write it as key=FROM:TO");
    const auto index = indexOfKey (processor, keyEqualsFromTo.upToFirstOccurrenceOf ("=", false, false).trim());
    const auto values = keyEqualsFromTo.fromFirstOccurrenceOf ("=", false, false);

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

    const auto key = processor.getParameterName (index).toStdString();
    throw UsageError ("--automate " + keyEqualsFromTo.toStdString() + ": not two values FROM:TO; " + key + " takes "
                      + describeValues (processor, index).toStdString());
}
}
