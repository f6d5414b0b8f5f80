#pragma once

#include "MeterLevels.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The gain reduction as a parameter hosts read and never write: JUCE's gain-reduction meter
// category, which the VST3 wrapper declares read-only, and not automatable, which VST2 hosts are
// told through canBeAutomated. It comes after the plug-in's own parameters and has no slot in the
// normalised store, so it is never in a state; a value a host writes to it is dropped.
//
// It reads the meters' lowest gain (MeterLevels), the level the editor's gain-reduction meter shows:
// the deepest reduction since the host last looked, falling back as the level meters do, so that a
// host polling it a few times a second still sees the peaks of a fast compressor. 0 is no
// reduction, 1 is highestDb or more, linear in dB between (the span of the LV2 binding's
// gainreduction port).
//
// No label: hosts that print a read-only parameter themselves (Ardour's generic controls) print
// its normalised value followed by the label, which "dB" would make a false reading. The text
// says the unit instead. Name and (empty) label are JUCE's, from the constructor.
//
// Threads: any. getValue reads one relaxed atomic.
class ReductionMeterParameter final : public juce::AudioProcessorParameterWithID
{
public:
    static constexpr float highestDb = highestReportedReductionDb;

    // The key hosts store it under (and VST3 derives its ID from): the LV2 port's symbol.
    static constexpr const char* key = "gainreduction";

    explicit ReductionMeterParameter (const MeterLevels& levels);

    float getValue() const override;
    void setValue (float) override {}
    float getDefaultValue() const override { return 0.0f; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return false; }
    Category getCategory() const override { return compressorLimiterGainReductionMeter; }

private:
    const MeterLevels& levels;
};
