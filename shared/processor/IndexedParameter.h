#pragma once

#include "ParameterDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The object a host sees for one parameter index: its descriptor and its slot in the processor's
// normalised store, which it reads and writes directly, so hosts, the editor and the state all use
// the one store. Its ID is the parameter key, which VST3 derives its parameter ID from: hosts
// store values by that ID or by index, never by name or text.
//
// What VST2 and VST3 hosts show of it is for people (parameter_text): the readable name, the unit
// as its label, the value in that unit ("-30.0" dB, "4.0:1"), the switches in words and as two
// steps; a host's text entry ("-30 dB", "4:1", "rms") is read back. The normalised value hosts
// automate and store is the processor's, unchanged. It is a ranged parameter so that hosts that
// work in display units see the plug-in's own display range and mapping.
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
    bool isDiscrete() const override;
    bool isBoolean() const override;
    int getNumSteps() const override;
    juce::StringArray getAllValueStrings() const override;

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    const ParameterDescriptor& descriptor;
    std::atomic<float>& slot;
    const juce::NormalisableRange<float> range;
};
