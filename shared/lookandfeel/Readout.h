#pragma once

#include <juce_core/juce_core.h>

// The texts the look-and-feel shows for a control's value, as pure functions of its component
// name (compared ignoring case) and value, so they can be checked without drawing.
namespace readout
{
// The readout inside a large knob. `pitchText` is what a knob named "pitchslider" shows.
juce::String knobText (const juce::String& name, double value, const juce::String& pitchText = {});

// The value a linear slider shows: for "averaging", the largest power of two not above it (0 for
// values of 0 or below, which have no power of two); otherwise the value itself.
float linearSliderValue (const juce::String& name, float value);

// The text at a linear slider's right: "mix" in whole percent ("40 %"), "range" in whole dB or
// "no limit" above 80; any other the value above with two decimals.
juce::String linearSliderText (const juce::String& name, float value);

// The number a gain-reduction meter shows for a reduction in dB: one decimal, "0.0" for none
// (NaN and below 0 included).
juce::String reductionText (float reductionDb);
}
