#include "IndexedParameter.h"

namespace
{
// The display range with the descriptor's own mapping both ways. A null mapping is the identity,
// and then the range is 0..1, so the plain linear range gives the same values exactly. Results
// are held to 0..1: JUCE's range checks them, and the mappings' float rounding at the ends can
// stray by an ulp.
juce::NormalisableRange<float> rangeOf (const ParameterDescriptor& d)
{
    if (d.toDisplay == nullptr || d.toNormalised == nullptr)
        return { d.displayMin, d.displayMax };

    const auto toDisplay = d.toDisplay;
    const auto toNormalised = d.toNormalised;
    return { d.displayMin, d.displayMax,
             [toDisplay] (float, float, float normalised) { return toDisplay (normalised); },
             [toNormalised] (float, float, float display) { return juce::jlimit (0.0f, 1.0f, toNormalised (display)); } };
}
} // namespace

// Version hint 1: AU hosts need a non-zero hint to keep automation stable across releases.
IndexedParameter::IndexedParameter (PluginProcessor& owner, int indexInProcessor, const ParameterDescriptor& descriptor)
    : juce::RangedAudioParameter (juce::ParameterID (descriptor.key, 1), descriptor.key),
      processor (owner),
      index (indexInProcessor),
      range (rangeOf (descriptor))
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
