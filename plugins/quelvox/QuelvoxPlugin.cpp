#include "QuelvoxAudioProcessor.h"

// The entry every format wrapper calls, once per plug-in instance; the wrapper owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuelvoxAudioProcessor();
}
