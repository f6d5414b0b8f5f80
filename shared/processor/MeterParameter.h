#pragma once

#include "MeterLevels.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A meter as a parameter hosts read and never write: one of JUCE's meter categories, which the
// VST3 wrapper declares read-only, and not automatable, which VST2 hosts are told through
// canBeAutomated. Meters come after the plug-in's own parameters and have no slot in the
// normalised store, so they are never in a state; a value a host writes to one is dropped.
//
// - The gain reduction reads the meters' lowest gain (MeterLevels), the level the editor's
//   gain-reduction meter shows: the deepest reduction since the host last looked, falling back as
//   the level meters do, so that a host polling it a few times a second still sees the peaks of a
//   fast compressor. 0 is no reduction, 1 is highestReductionDb or more, linear in dB between (the
//   span of the LV2 binding's gainreduction port).
// - The correlation reads the stereo tool's correlation, -1 .. +1 over 0 .. 1.
//
// No label: hosts that print a read-only parameter themselves (Ardour's generic controls) print
// its normalised value followed by the label, which "dB" would make a false reading. The text
// says the unit instead. Name and (empty) label are JUCE's, from the constructor.
//
// Threads: any. getValue reads one relaxed atomic.
class MeterParameter final : public juce::AudioProcessorParameterWithID
{
public:
    enum class Kind
    {
        gainReduction,   // key "gainreduction"
        correlation      // key "correlation"
    };

    static constexpr float highestReductionDb = highestReportedReductionDb;

    MeterParameter (Kind, const MeterLevels& levels);

    Kind kind() const noexcept { return meterKind; }

    float getValue() const override;
    void setValue (float) override {}
    float getDefaultValue() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return false; }
    Category getCategory() const override;

private:
    const Kind meterKind;
    const MeterLevels& levels;
};
