#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A VST3 plug-in's component state through JUCE's VST3 host, which keeps the component's bytes
// base64 inside an XML of its own: read out and handed in as a VST3 host stores them.
namespace vst3_hosted
{
// The component's own state bytes, as a VST3 host stores them (JUCE's host keeps them base64
// inside its own XML).
inline juce::MemoryBlock componentState (juce::AudioPluginInstance& hosted)
{
    juce::MemoryBlock wrapped;
    hosted.getStateInformation (wrapped);
    auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize());
    juce::MemoryBlock bytes;
    if (xml != nullptr)
        if (auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());
    return bytes;
}

inline void setComponentState (juce::AudioPluginInstance& hosted, const juce::MemoryBlock& bytes)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    hosted.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}
}
