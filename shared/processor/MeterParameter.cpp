#include "MeterParameter.h"

namespace
{
const char* keyOf (MeterParameter::Kind kind)
{
    return kind == MeterParameter::Kind::gainReduction ? "gainreduction" : "correlation";
}
} // namespace

MeterParameter::MeterParameter (Kind k, const MeterLevels& l)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (keyOf (k), 1), k == Kind::gainReduction ? "Gain reduction" : "Correlation"),
      meterKind (k),
      levels (l)
{
}

// reductionDb() is the largest float for a gain of 0: the top of the scale, like any reduction
// beyond it.
float MeterParameter::getValue() const
{
    if (meterKind == Kind::gainReduction)
        return std::min (levels.reductionDb(), highestReductionDb) / highestReductionDb;
    return juce::jlimit (0.0f, 1.0f, (levels.correlation() + 1.0f) * 0.5f);
}

float MeterParameter::getDefaultValue() const
{
    return meterKind == Kind::gainReduction ? 0.0f : 0.5f;
}

juce::String MeterParameter::getText (float normalisedValue, int maximumStringLength) const
{
    const float v = juce::jlimit (0.0f, 1.0f, normalisedValue);
    const auto text = meterKind == Kind::gainReduction ? juce::String (v * highestReductionDb, 1) + " dB"
                                                       : juce::String (v * 2.0f - 1.0f, 2);
    return text.substring (0, maximumStringLength);
}

// Hosts that offer text entry for every parameter may send one; it reads like the text above
// (the number before the unit).
float MeterParameter::getValueForText (const juce::String& text) const
{
    const auto number = text.trim().getFloatValue();
    if (! std::isfinite (number))
        return getDefaultValue();
    return juce::jlimit (0.0f, 1.0f, meterKind == Kind::gainReduction ? number / highestReductionDb : (number + 1.0f) * 0.5f);
}

juce::AudioProcessorParameter::Category MeterParameter::getCategory() const
{
    return meterKind == Kind::gainReduction ? compressorLimiterGainReductionMeter : analysisMeter;
}
