#include "ReductionMeterParameter.h"

ReductionMeterParameter::ReductionMeterParameter (const MeterLevels& l)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (key, 1), "Gain reduction"),
      levels (l)
{
}

// reductionDb() is the largest float for a gain of 0: the top of the scale, like any reduction
// beyond it.
float ReductionMeterParameter::getValue() const
{
    return std::min (levels.reductionDb(), highestDb) / highestDb;
}

juce::String ReductionMeterParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return (juce::String (juce::jlimit (0.0f, 1.0f, normalisedValue) * highestDb, 1) + " dB").substring (0, maximumStringLength);
}

// Hosts that offer text entry for every parameter may send one; it reads like the text above
// (the number before the unit).
float ReductionMeterParameter::getValueForText (const juce::String& text) const
{
    const auto db = text.trim().getFloatValue();
    return std::isfinite (db) ? juce::jlimit (0.0f, 1.0f, db / highestDb) : 0.0f;
}
