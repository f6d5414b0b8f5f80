#include "IndexedParameter.h"

#include "ParameterText.h"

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
IndexedParameter::IndexedParameter (const ParameterDescriptor& d, std::atomic<float>& s)
    : juce::RangedAudioParameter (juce::ParameterID (d.key, 1), d.key),
      descriptor (d),
      slot (s),
      range (rangeOf (d))
{
}

float IndexedParameter::getValue() const             { return slot.load (std::memory_order_relaxed); }
void IndexedParameter::setValue (float newValue)     { slot.store (newValue, std::memory_order_relaxed); }
float IndexedParameter::getDefaultValue() const      { return descriptor.normalisedDefault; }
juce::String IndexedParameter::getLabel() const      { return parameter_text::unitLabel (descriptor); }

juce::String IndexedParameter::getName (int maximumStringLength) const
{
    return juce::String (descriptor.name).substring (0, maximumStringLength);
}

juce::String IndexedParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return parameter_text::valueText (descriptor, descriptor.displayOf (normalisedValue)).substring (0, maximumStringLength);
}

// A text that means no value leaves the parameter where it is.
float IndexedParameter::getValueForText (const juce::String& text) const
{
    const auto display = parameter_text::parseValue (descriptor, text);
    return display ? descriptor.normalisedOf (*display) : getValue();
}

bool IndexedParameter::isDiscrete() const  { return descriptor.isToggle(); }
bool IndexedParameter::isBoolean() const   { return descriptor.isToggle(); }
int IndexedParameter::getNumSteps() const  { return descriptor.isToggle() ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps(); }

juce::StringArray IndexedParameter::getAllValueStrings() const
{
    return descriptor.isToggle() ? juce::StringArray (descriptor.shownWords.off, descriptor.shownWords.on) : juce::StringArray();
}
