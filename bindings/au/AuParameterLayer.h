#pragma once

#include "processor/ExtendedAudioProcessor.h"

#include <functional>
#include <optional>

// What the AU binding is to add to JUCE's AU wrapper, kept free of Apple's SDK so it builds and is
// tested everywhere: AU hosts see parameters in display units through the processor's
// display-unit layer, a factory preset per program, and the state blob in the class-info
// dictionary. Today only the tests call these (AuLayerTest). Still to be wired, on macOS: glue in
// front of JUCE's AU wrapper that calls them from AUBase's overrides and falls back to AUBase
// where a call returns "not handled"; until then an AU build (VK_BUILD_AU) is JUCE's wrapper
// alone, with its normalised parameters.
namespace au_layer
{
// The AudioUnit values these rules use (Apple's published numbers).
constexpr int globalScope = 0;                       // kAudioUnitScope_Global
constexpr int noError = 0;                           // noErr
constexpr int invalidParameterError = -10878;        // kAudioUnitErr_InvalidParameter
constexpr int genericUnit = 0;                       // kAudioUnitParameterUnit_Generic

enum ParameterFlags : std::uint32_t
{
    meterReadOnly   = 1u << 15,
    isGlobalMeta    = 1u << 18,
    nonRealTime     = 1u << 24,
    hasCFNameString = 1u << 27,
    isReadable      = 1u << 30,
    isWritable      = 1u << 31
};

struct ParameterInfo
{
    juce::String name;
    float minValue = 0.0f, maxValue = 0.0f, defaultValue = 0.0f;
    int unit = genericUnit;
    std::uint32_t flags = 0;
};

// The key of the class-info dictionary entry that holds the processor's state blob, and the
// standard entry that must not reach AUBase's restore (it would restore parameter values itself).
extern const char* const stateKey;   // "jucePluginState"
extern const char* const dataKey;    // "data"

class ParameterAccess
{
public:
    explicit ParameterAccess (ExtendedAudioProcessor& processorToUse) : processor (processorToUse) {}

    // Describes parameter `index` of `scope`: display minimum, maximum and default, generic unit,
    // readable/writable/string-named. Other scopes and unknown indexes: invalidParameterError.
    int getParameterInfo (int scope, int index, ParameterInfo& info) const;

    // Global-scope reads and writes in display units; anything else is not handled here.
    std::optional<float> getParameter (int scope, int index) const;
    bool setParameter (int scope, int index, float displayValue);

    // One factory preset per program, named as the program ("Untitled" where it has no name).
    juce::StringArray getFactoryPresetNames() const;
    bool chooseFactoryPreset (int index);

    // The class-info dictionary: saving adds the state blob to the standard entries; restoring
    // removes "data", lets AUBase restore the rest, then hands the blob (if any) to the processor.
    void saveClassInfo (juce::NamedValueSet& dictionary) const;
    void restoreClassInfo (juce::NamedValueSet dictionary,
                           const std::function<void (const juce::NamedValueSet&)>& baseRestore);

private:
    bool isGlobalParameter (int scope, int index) const;

    ExtendedAudioProcessor& processor;
};
}
