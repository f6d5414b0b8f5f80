#pragma once

#include "PluginIdentity.h"
#include "processor/PluginProcessor.h"

#include <vector>

// What the AAX binding is to present, kept free of Avid's SDK so it builds and is tested
// everywhere: the effect description per channel configuration, the collection, the parameters
// (ours plus the master bypass) and the state chunk. Today only the tests call these
// (AaxLayerTest). Still to be wired, with an AAX SDK: glue that turns them into the SDK's
// descriptor calls; until then an AAX build (VK_AAX_SDK_PATH) is JUCE's wrapper alone.
namespace aax_layer
{
enum class StemFormat { mono, stereo };

// One native/AudioSuite pair per channel configuration, in the order of the channel table.
struct EffectDescription
{
    std::uint32_t manufacturerId;
    std::uint32_t productId;
    std::uint32_t nativeId;        // 'jcaa' + i
    std::uint32_t audioSuiteId;    // 'jyaa' + i
    StemFormat input, output;
    bool canBypass;
    bool multiMonoAllowed;
};

struct Collection
{
    juce::String manufacturerName;
    juce::StringArray packageNames;
    std::uint32_t packageVersion;
    juce::String effectIdentifier;     // reverse domain
    juce::String effectName, effectDescription;
    std::uint32_t category;
    std::vector<EffectDescription> configurations;
};

Collection describe (const PluginIdentity& identity, const ProcessorDescription& processor);

// One AAX parameter per processor parameter, identified by its index as decimal text, normalised,
// with the normalised default and the key cut to the length the host asks for.
struct Parameter
{
    juce::String identifier;
    juce::String name;
    float defaultValue;
};

std::vector<Parameter> describeParameters (PluginProcessor& processor, int maximumNameLength);

// The master bypass parameter: the AAX library's default identifier, two steps.
extern const char* const masterBypassIdentifier;   // "MasterBypassID"
constexpr int masterBypassSteps = 2;
juce::String masterBypassName (int maximumLength);
juce::String masterBypassValueText (bool bypassed);                      // "bypass" / "on"
juce::String masterBypassValueText (float value, int maximumLength);      // by string length

// The plug-in's own chunk: ID 'juce', the state blob.
constexpr std::uint32_t chunkId = fourCharCode ("juce");
juce::MemoryBlock getChunk (juce::AudioProcessor& processor);
void setChunk (juce::AudioProcessor& processor, const void* data, int size);
}
