#pragma once

#include <cstdint>

// Everything the product knows about one parameter, written once in each plug-in's table
// (<Plugin>Parameters.cpp) and read by the processor, the engines, the editors, the renderer, the
// LV2 metadata and the tests.

// The unit a parameter's display value is in.
enum class DisplayUnit
{
    none,
    decibels,
    seconds,
    samples,
    tensOfMicroseconds,
    ratio,   // a slope: below 1 shown as N:1, above 1 as 1:N
    percent,
    hertz
};

// The unit's symbol after a number ("-20 dB"); empty for none and for the ratio, which is written
// in its own form.
constexpr const char* unitSymbol (DisplayUnit unit)
{
    switch (unit)
    {
        case DisplayUnit::decibels:           return "dB";
        case DisplayUnit::seconds:            return "s";
        case DisplayUnit::samples:            return "samples";
        case DisplayUnit::tensOfMicroseconds: return "x 10 us";
        case DisplayUnit::percent:            return "%";
        case DisplayUnit::hertz:              return "Hz";
        case DisplayUnit::none:
        case DisplayUnit::ratio:              break;
    }
    return "";
}

// How a display value spreads over its range.
enum class DisplayScale
{
    linear,        // equal steps of the value
    logarithmic,   // equal ratios of the value (the ratio, the RMS window)
    toggle         // two states: on strictly above one half of 0..1 (parameter_reading::switchedOn)
};

// A toggle's two states in words, off first.
struct SwitchWords
{
    const char* off = nullptr;
    const char* on = nullptr;
};

// The top of a range that means something else than a number: display values strictly above
// `from` read as a word ("no limit"), and the word (or `typed`, on a command line) means the
// range's maximum.
struct TopWord
{
    float from = 0.0f;
    const char* shown = nullptr;
    const char* typed = nullptr;
};

// The product version that first had the parameters of the first release, packed as
// project_version::code packs a version (0x00MMmmrr): 9.0.2.
constexpr std::uint32_t firstReleaseVersion = 0x090002;

// Mappings are evaluated in 32-bit float in the order each plug-in's table writes them; a null
// mapping means identity (toggles, 0..1 values).
struct ParameterDescriptor
{
    using Mapping = float (*) (float);

    const char* key;          // host-visible name and XML attribute name
    const char* name;         // for people: "Makeup gain"
    DisplayUnit unit;
    float displayMin;
    float displayMax;
    float displayDefault;     // what getParameterDefault reports (display units)
    float normalisedDefault;  // what getParameterDefaultValue reports
    Mapping toDisplay = nullptr;     // forward: normalised -> display
    Mapping toNormalised = nullptr;  // inverse: display -> normalised
    float startValue = normalisedDefault;   // the normalised value a new processor holds
    DisplayScale scale = DisplayScale::linear;
    float step = 0.0f;          // what the editors' controls move in, display units (0: continuously)
    double editorSkew = 1.0;    // how the editors' knobs spread a logarithmic range (JUCE's skew: below 1
                                // gives the low end more of the knob's travel)
    bool wholeNumbers = false;  // only whole display values mean something (the RMS window)
    bool soundless = false;     // read by the editor alone (the colour): no effect on the audio
    bool stereoOnly = false;    // means something with two channels only: mono layouts do not offer it
    SwitchWords shownWords {};  // toggles: as the editors label them
    SwitchWords typedWords {};  // toggles: as the renderer's command line takes them
    TopWord topWord {};         // the top of the range in words (shown == nullptr: none)

    // Its history. A parameter is only ever appended to its plug-in's table, in the order of the
    // versions that added it, and its key is never given to another. Users' sessions from before
    // it existed hold no value for it: a state without its key restores `absentValue`, the
    // normalised value under which the plug-in sounds as it did then (for a new "mix", fully
    // wet). The parameters of the first release keep 0.0, which states without them always
    // restored.
    std::uint32_t since = firstReleaseVersion;   // the product version that added it
    float absentValue = 0.0f;

    // Modifiers for the tables, each returning the changed copy.
    constexpr ParameterDescriptor logarithmic (double skew) const noexcept
    {
        auto d = *this;
        d.scale = DisplayScale::logarithmic;
        d.editorSkew = skew;
        return d;
    }
    constexpr ParameterDescriptor steppedBy (float s) const noexcept  { auto d = *this; d.step = s; return d; }
    constexpr ParameterDescriptor whole() const noexcept              { auto d = *this; d.wholeNumbers = true; return d; }
    constexpr ParameterDescriptor startingAt (float v) const noexcept { auto d = *this; d.startValue = v; return d; }
    constexpr ParameterDescriptor editorOnly() const noexcept         { auto d = *this; d.soundless = true; return d; }
    constexpr ParameterDescriptor forStereoOnly() const noexcept      { auto d = *this; d.stereoOnly = true; return d; }
    constexpr ParameterDescriptor wordAbove (float from, const char* shown, const char* typed) const noexcept
    {
        auto d = *this;
        d.topWord = { from, shown, typed };
        return d;
    }
    constexpr ParameterDescriptor addedIn (std::uint32_t version, float valueWhenAbsent) const noexcept
    {
        auto d = *this;
        d.since = version;
        d.absentValue = valueWhenAbsent;
        return d;
    }

    bool isToggle() const noexcept { return scale == DisplayScale::toggle; }

    // Whether a display value reads as the top word.
    bool showsTopWord (float displayValue) const noexcept { return topWord.shown != nullptr && displayValue > topWord.from; }

    // The value a new processor starts with, as a display value: the reported display default
    // where that maps to it, so that a host shows 0.5 rather than a float next to it.
    float startDisplayValue() const
    {
        return normalisedOf (displayDefault) == startValue ? displayDefault : displayOf (startValue);
    }

    // A stored value as the display shows it, and back (identity where there is no mapping).
    float displayOf (float normalised) const { return toDisplay != nullptr ? toDisplay (normalised) : normalised; }
    float normalisedOf (float displayValue) const { return toNormalised != nullptr ? toNormalised (displayValue) : displayValue; }
};

// A value shown in `unit` between `min` and `max` through the two mappings.
constexpr ParameterDescriptor numberParameter (const char* key, const char* name, DisplayUnit unit, float min, float max,
                                               float displayDefault, float normalisedDefault,
                                               ParameterDescriptor::Mapping toDisplay, ParameterDescriptor::Mapping toNormalised)
{
    return { key, name, unit, min, max, displayDefault, normalisedDefault, toDisplay, toNormalised };
}

// A plain amount from 0 to 1, shown as it is stored.
constexpr ParameterDescriptor amountParameter (const char* key, const char* name, float defaultValue)
{
    return { key, name, DisplayUnit::none, 0.0f, 1.0f, defaultValue, defaultValue };
}

// A switch, stored as 0 (off) or 1 (on).
constexpr ParameterDescriptor toggleParameter (const char* key, const char* name, float defaultValue, SwitchWords shown,
                                               SwitchWords typed)
{
    ParameterDescriptor d { key, name, DisplayUnit::none, 0.0f, 1.0f, defaultValue, defaultValue };
    d.scale = DisplayScale::toggle;
    d.shownWords = shown;
    d.typedWords = typed;
    return d;
}

// Main-bus channel counts a plug-in accepts, as (inputs, outputs).
struct ChannelConfiguration
{
    int inputs;
    int outputs;
};

struct FactoryPreset;

// The per-plug-in facts the shared processor plugs in.
struct ProcessorDescription
{
    const char* name;                         // getName()
    const char* rootTag;                      // XML state element tag
    const ParameterDescriptor* parameters;
    int numParameters;
    int numPrograms;
    const ChannelConfiguration* channelConfigurations;
    int numChannelConfigurations;
    bool reportsGainReduction = false;        // appliedGain() means something (meters, LV2)
    bool drawsInlineDisplay = false;          // paintInlineDisplay draws a picture for hosts' mixer strips (LV2)
    bool reportsCorrelation = false;          // MeterLevels::correlation means something (meters, LV2)
    const FactoryPreset* presets = nullptr;   // the factory presets (FactoryPresets.h), never the programs
    int numPresets = 0;
    bool takesKey = false;                    // a key input ("Sidechain") beside the main input, mono or stereo
    // The product version that added the read-only meters VST2 and VST3 hosts see. Hosts see the
    // parameters in the order they were added: those up to this version, the meters, then the
    // later ones, so that no host-visible index ever moves (PluginProcessor).
    std::uint32_t metersSince = firstReleaseVersion;
};

// Store indexes are the parameters' (table order), then the meters'. Hosts see the parameters up
// to the version that added the meters, the meters, then the later parameters (appended in
// version order, so the first ones are a leading run of the table): a store index's place there.
constexpr int numMetersOf (const ProcessorDescription& d)
{
    return (d.reportsGainReduction ? 1 : 0) + (d.reportsCorrelation ? 1 : 0);
}

constexpr int hostIndexOf (const ProcessorDescription& d, int storeIndex)
{
    int beforeMeters = 0;
    while (beforeMeters < d.numParameters && d.parameters[beforeMeters].since <= d.metersSince)
        ++beforeMeters;
    if (storeIndex < beforeMeters)
        return storeIndex;
    if (storeIndex < d.numParameters)
        return storeIndex + numMetersOf (d);
    return beforeMeters + storeIndex - d.numParameters;
}
