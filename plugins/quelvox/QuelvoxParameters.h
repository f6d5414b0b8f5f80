#pragma once

#include "processor/ParameterDescriptor.h"

// ++quelvox's parameter indexes, in host order.
namespace quelvox
{
enum ParameterIndex
{
    ratio = 0,      // "ratio": slope on the processed side, 0.025..4 (below 1 compresses, above 1 expands)
    threshold,      // "threshold", dB -60..0
    attack,         // "attack", units of 10 us, 1..100
    release,        // "release", seconds 0.1..2
    detect,         // "detect": RMS window in samples, 64..4096
    makeupGain,     // "makeupgain", dB 0..60
    softKnee,       // "softknee": knee spans +-6k dB around the threshold
    rmsOrPeak,      // "rmsorpeak": above 0.5 RMS, otherwise peak
    stereoLinked,   // "stereolinked": above 0.5 both channels share one gain
    color,          // "color": editor colour only
    inGain,         // "ingain", dB -20..20
    numParameters
};

extern const ProcessorDescription description;

// What the constructor sets through the notifying setter, in this order. "release" starts at
// 0.6 s although its reported normalised default is the value of 0.5 s; "detect" and "color"
// keep the 0 the store starts with.
struct InitialValue
{
    ParameterIndex index;
    float value;
};
extern const InitialValue constructorValues[9];
}
