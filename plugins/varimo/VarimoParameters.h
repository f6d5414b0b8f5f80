#pragma once

#include "processor/ParameterDescriptor.h"

// ++varimo's parameter indexes, in host order.
namespace varimo
{
enum ParameterIndex
{
    midGain = 0,   // "midgain", dB -12..12
    sideGain,      // "sidegain", dB -12..12
    direction,     // "direction": above 0.5 decodes MS > LR, otherwise encodes LR > MS
    color,         // "color": editor colour only
    inGain,        // "ingain", dB -20..20
    outGain,       // "outgain", dB -20..20
    numParameters
};

extern const ProcessorDescription description;
}
