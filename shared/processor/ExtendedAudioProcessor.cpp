#include "ExtendedAudioProcessor.h"

// The indexed accessors are the processors' own (see PluginProcessor); JUCE marks its
// declarations of them deprecated.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

float ExtendedAudioProcessor::getScaledParameter (int index)             { return getParameter (index); }
void ExtendedAudioProcessor::setScaledParameter (int index, float value) { setParameter (index, value); }
float ExtendedAudioProcessor::getParameterMin (int)                      { return 0.0f; }
float ExtendedAudioProcessor::getParameterMax (int)                      { return 1.0f; }
float ExtendedAudioProcessor::getParameterDefault (int)                  { return 1.0f; }

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
