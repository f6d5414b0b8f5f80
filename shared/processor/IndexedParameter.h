#pragma once

#include "ParameterDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The object a host sees for one parameter index: its descriptor and its slot in the processor's
// normalised store, which it reads and writes directly, so hosts, the editor and the state all use
// the one store. Its ID is the parameter key (LV2 builds each parameter's URI from it).
//
// It is a ranged parameter so that hosts which work in display units (JUCE's LV2 wrapper: the
// TTL's minimum, maximum and default, and every value sent or received) get the plug-in's own
// display range and mapping. The normalised value that VST2 and VST3 hosts automate and store,
// the texts (the display value with two decimals) and the empty label are the processor's.
class IndexedParameter final : public juce::RangedAudioParameter
{
public:
    IndexedParameter (const ParameterDescriptor& descriptor, std::atomic<float>& slot);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    const ParameterDescriptor& descriptor;
    std::atomic<float>& slot;
    const juce::NormalisableRange<float> range;
};
