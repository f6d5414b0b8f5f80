#pragma once

#include <cmath>

// Gain laws as functions of a normalised parameter value, in single precision.
namespace gain_laws
{
// -20..+20 dB over 0..1, linear in dB: 10^(2p - 1). ++varimo's input and output gains and
// ++quelvox's input gain.
inline float plusMinus20dB (float p) noexcept
{
    return std::pow (10.0f, (p + p) + (-1.0f));
}
}
