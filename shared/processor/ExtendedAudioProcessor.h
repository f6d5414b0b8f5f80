#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// JUCE's AudioProcessor with the display-unit layer that the AU binding calls: it reads, writes
// and describes parameters in the units a user sees (dB, seconds, ratio) instead of 0..1.
// The defaults below are what a processor that does not override them presents.
class ExtendedAudioProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    // Base defaults: the normalised value itself, stored without notifying the host.
    virtual float getScaledParameter (int index);
    virtual void setScaledParameter (int index, float value);

    // Base defaults: a 0..1 range with default 1.
    virtual float getParameterMin (int index);
    virtual float getParameterMax (int index);
    virtual float getParameterDefault (int index);
};
