#pragma once

#include "ParameterDescriptor.h"

#include <juce_core/juce_core.h>

#include <optional>

// A parameter's value as people read and type it in hosts and tooltips, from its descriptor: the
// number in the parameter's unit with the precision that unit needs, the unit apart (hosts show
// it as the parameter's label), the ratio as "4.0:1" (compresses) or "1:4.0" (expands), and the
// switches in the editors' words. Typed text goes back the same way, with or without its unit.
namespace parameter_text
{
// The unit hosts show beside the number: "dB", "s", "samples", "µs"; none for the ratio, the
// plain amounts and the switches.
juce::String unitLabel (const ParameterDescriptor&);

// The number (or words) for a display value, without the unit: "-30.0", "0.60", "64", "50" (the
// attack in µs: the display value counts tens of them), "4.0:1", "1:4.0", "rms detect".
juce::String valueText (const ParameterDescriptor&, float displayValue);

// The same with its unit: "-30.0 dB", "50 µs", "4.0:1", "rms detect".
juce::String valueWithUnit (const ParameterDescriptor&, float displayValue);

// "Threshold: -30.0 dB", for a tooltip.
juce::String nameAndValue (const ParameterDescriptor&, float displayValue);

// The display value a typed text means, or nothing when it means none. Numbers may carry their
// unit ("-30 dB", "600 ms", "50 us"; a bare number is in the unit shown); a ratio is "4:1", "1:4"
// or a bare N meaning N:1 (as its text shows it); a switch takes its words, "on"/"off" or a
// number. Not limited to the range: the caller decides.
std::optional<float> parseValue (const ParameterDescriptor&, const juce::String& text);
}
