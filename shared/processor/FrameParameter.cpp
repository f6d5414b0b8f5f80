/*
 * Exposes one processor parameter index to hosts by forwarding the value, default, name and text
 * conversions to the owning processor, so this object keeps no value of its own.
 */
#include "FrameParameter.h"

// Version hint 1: AU hosts need a non-zero hint to keep automation stable across releases.
FrameParameter::FrameParameter (FrameAudioProcessor& owner, int indexInProcessor, const char* key)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (key, 1), key),
      processor (owner),
      index (indexInProcessor)
{
}

float FrameParameter::getValue() const             { return processor.getParameter (index); }
void FrameParameter::setValue (float newValue)     { processor.setParameter (index, newValue); }
float FrameParameter::getDefaultValue() const      { return processor.getParameterDefaultValue (index); }
juce::String FrameParameter::getLabel() const      { return {}; }

juce::String FrameParameter::getName (int maximumStringLength) const
{
    return processor.getParameterName (index).substring (0, maximumStringLength);
}

juce::String FrameParameter::getText (float normalisedValue, int maximumStringLength) const
{
    // The processor's display value is written with two decimals (3.14159 gives "3.14"), then cut
    // to the host's length limit.
    return juce::String (processor.toDisplay (index, normalisedValue), 2).substring (0, maximumStringLength);
}

float FrameParameter::getValueForText (const juce::String& text) const
{
    // The text's number is read as a display value, which the processor maps back to a normalised
    // value.
    return processor.toNormalised (index, text.getFloatValue());
}
