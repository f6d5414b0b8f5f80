/*
 * Fills the AAX descriptions from the plug-in identity and processor: one effect description per
 * channel configuration and one parameter per processor parameter. The master bypass's name and
 * value texts are chosen by the length the host allows. The state chunk is passed straight to and
 * from the processor.
 */
#include "AaxLayer.h"

namespace aax_layer
{
const char* const masterBypassIdentifier = "MasterBypassID";

Collection describe (const PluginIdentity& identity, const ProcessorDescription& processor)
{
    Collection c;
    c.manufacturerName = identity.manufacturer;
    c.packageNames = { identity.name, identity.name };
    c.packageVersion = identity.versionCode;
    c.effectIdentifier = identity.bundleId;
    c.effectName = c.effectDescription = identity.name;
    c.category = identity.aaxCategory;

    // Any channel count other than one is declared stereo, including counts above two.
    const auto stem = [] (int channels) { return channels == 1 ? StemFormat::mono : StemFormat::stereo; };

    for (int i = 0; i < processor.numChannelConfigurations; ++i)
    {
        const auto& config = processor.channelConfigurations[i];
        // The i-th configuration adds i to both four-character codes, so each pair stays distinct:
        // the second uses 'jcaa' + 1 and 'jyaa' + 1.
        c.configurations.push_back ({ identity.manufacturerCode, identity.pluginCode,
                                      fourCharCode ("jcaa") + (std::uint32_t) i, fourCharCode ("jyaa") + (std::uint32_t) i,
                                      stem (config.inputs), stem (config.outputs), true, true });
    }
    return c;
}

std::vector<Parameter> describeParameters (PluginProcessor& processor, int maximumNameLength)
{
    std::vector<Parameter> parameters;
    // The identifier is the index as text, so reordering parameters changes every later
    // identifier.
    for (int i = 0; i < processor.getDescription().numParameters; ++i)
        parameters.push_back ({ juce::String (i),
                                processor.getParameterName (i).substring (0, maximumNameLength),
                                processor.getParameterDefaultValue (i) });
    return parameters;
}

juce::String masterBypassName (int maximumLength)
{
    // Each name fits its threshold: 13 characters above 12, 8 from 8 and 6 from 6; below 6, "MByp"
    // is returned even if it exceeds the limit.
    if (maximumLength > 12) return "Master Bypass";
    if (maximumLength >= 8) return "Mast Byp";
    if (maximumLength >= 6) return "MstByp";
    return "MByp";
}

juce::String masterBypassValueText (bool bypassed)
{
    return bypassed ? "bypass" : "on";
}

juce::String masterBypassValueText (float value, int maximumLength)
{
    // Only exactly zero reads as off; any other value counts as bypassed.
    if (value == 0.0f)
        return "Off";
    // "Bypassed" needs eight characters; anything shorter gets the abbreviation.
    return maximumLength > 7 ? "Bypassed" : "Byp";
}

juce::MemoryBlock getChunk (juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void setChunk (juce::AudioProcessor& processor, const void* data, int size)
{
    processor.setStateInformation (data, size);
}
}
