#pragma once

#include "QuelvoxEngine.h"
#include "processor/MeterLevels.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>

// ++quelvox's picture in a host's mixer strip (LV2 inline display): the static curve from -60 to
// 0 dB at the present settings (the range included), the threshold, the level now as a dot on the
// curve, and the gain reduction as a bar down the right edge.
//
// The host's drawing thread only. It reads the parameter store and the meters, which the audio
// thread publishes; the curve comes from an engine of its own, never from the one that plays.
class QuelvoxInlineDisplay
{
public:
    void paint (juce::Graphics&, int width, int height, const std::atomic<float>* parameters, const MeterLevels&);

private:
    QuelvoxEngine curve;
};
