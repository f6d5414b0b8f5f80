#pragma once

#include "processor/ParameterDescriptor.h"

#include <cmath>

// ++varimo's parameters: their indexes in host order, the display mappings and the mid/side gain
// law, in single precision with the constants applied in the order written.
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
    // From 9.2.0, the one-instance stereo tool:
    widthMode,     // "widthmode": above 0.5 encodes, applies the mid and side gains and decodes
    mono,          // "mono": above 0.5 left and right both carry the mid
    swap,          // "swap": above 0.5 left and right change places
    invertLeft,    // "invertleft": above 0.5 the left channel's polarity is flipped
    invertRight,   // "invertright": above 0.5 the right channel's polarity is flipped
    numParameters
};

// The product version that added the width mode and the switches.
inline constexpr std::uint32_t stereoToolVersion = 0x090200;

// Multiply then add the negative minimum; the inverse adds, then divides.
inline float midSideGainToDb (float p)     { return p * 24.0f + (-12.0f); }
inline float midSideGainFromDb (float v)   { return (v + 12.0f) / 24.0f; }
inline float inOutGainToDb (float p)       { return p * 40.0f + (-20.0f); }
inline float inOutGainFromDb (float v)     { return (v + 20.0f) / 40.0f; }

// The mid and side gains: 10^(dB / 20) for -12..+12 dB over 0..1.
inline float midSideGain (float p)         { return std::pow (10.0f, ((p + (-0.5f)) * 24.0f) * 0.05f); }

extern const ProcessorDescription description;
}
