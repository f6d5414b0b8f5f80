#include "IndexedParameter.h"

// Version hint 1: AU hosts need a non-zero hint to keep automation stable across releases.
IndexedParameter::IndexedParameter (PluginProcessor& owner, int indexInProcessor, const char* key)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (key, 1), key),
      processor (owner),
      index (indexInProcessor)
{
}

float IndexedParameter::getValue() const             { return processor.getParameter (index); }
void IndexedParameter::setValue (float newValue)     { processor.setParameter (index, newValue); }
float IndexedParameter::getDefaultValue() const      { return processor.getParameterDefaultValue (index); }
juce::String IndexedParameter::getLabel() const      { return {}; }

juce::String IndexedParameter::getName (int maximumStringLength) const
{
    return processor.getParameterName (index).substring (0, maximumStringLength);
}

juce::String IndexedParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return juce::String (processor.toDisplay (index, normalisedValue), 2).substring (0, maximumStringLength);
}

float IndexedParameter::getValueForText (const juce::String& text) const
{
    return processor.toNormalised (index, text.getFloatValue());
}
