#pragma once

// Included by every source that reaches inside JUCE: its private members (the VST2 and VST3
// clients, through PrivateMember.h), the names its wrapper sources use internally
// (WindowSystemOnDemand.h) or its window system's own class (EditorDisplay.cpp). What they reach
// was read in JUCE 7.0.5 and nowhere else; another JUCE stops the build here, until each of them
// has been read again in it.
#include <juce_core/juce_core.h>

#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "This source reaches inside JUCE 7.0.5 (private members, internal names): read it again against this JUCE before building with it."
#endif
