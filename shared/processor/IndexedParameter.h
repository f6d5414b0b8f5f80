#pragma once

#include "PluginProcessor.h"

// The object a host sees for one parameter index. It holds no value of its own: every call
// forwards to the processor's indexed operations, so hosts, the editor and the state all read
// and write the one store. Its ID is the parameter key (LV2 builds each parameter's URI from it).
//
// It is a ranged parameter so that hosts which work in display units (JUCE's LV2 wrapper: the
// TTL's minimum, maximum and default, and every value sent or received) get the plug-in's own
// display range and mapping. The normalised value that VST2 and VST3 hosts automate and store,
// the texts and the empty label are those of the processor, unchanged.
class IndexedParameter final : public juce::RangedAudioParameter
{
public:
    IndexedParameter (PluginProcessor& owner, int index, const ParameterDescriptor& descriptor);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    PluginProcessor& processor;
    const int index;
    const juce::NormalisableRange<float> range;
};
