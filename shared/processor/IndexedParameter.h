#pragma once

#include "PluginProcessor.h"

// The object a host sees for one parameter index. It holds no value of its own: every call
// forwards to the processor's indexed operations, so hosts, the editor and the state all read
// and write the one store. Its ID is the parameter key (LV2 builds each parameter's URI from it).
class IndexedParameter final : public juce::AudioProcessorParameterWithID
{
public:
    IndexedParameter (PluginProcessor& owner, int index, const char* key);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    PluginProcessor& processor;
    const int index;
};
