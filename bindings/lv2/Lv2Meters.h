#pragma once

#include "Lv2Layout.h"

#include <cstdint>
#include <cstring>

// What the LV2 output ports read: the four peak meters in dB and ++quelvox's gain reduction in dB,
// once per port and block. To a ten-thousandth of a dB, without the library's logarithm (one per
// meter and block was a third of a 64-frame block's cost): the float's exponent gives the whole
// octaves, a polynomial the log2 of its mantissa (least squares over [1, 2), within 2.5e-6).
namespace lv2_binding
{
// 20 log10 x for a normal positive x.
inline float decibelsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const int octaves = (int) ((bits >> 23) & 0xffu) - 127;
    const std::uint32_t mantissaBits = (bits & 0x7fffffu) | 0x3f800000u;
    float mantissa;
    std::memcpy (&mantissa, &mantissaBits, sizeof mantissa);
    const float t = mantissa - 1.0f;
    const float log2OfMantissa = t * (1.4425348f + t * (-0.71803359f + t * (0.45715813f + t * (-0.27734166f
                                     + t * (0.12147296f + t * -0.025792348f)))));
    return 6.0205999f * ((float) octaves + log2OfMantissa);   // 20 log10 2 per octave
}

// A peak level in dB from -120 (silence, NaN, anything lower) to +24 (anything higher).
inline float levelDb (float level) noexcept
{
    if (! (level >= 1.0e-6f))
        return lowestLevelDb;
    if (! (level < 15.848932f))
        return highestLevelDb;
    const float db = decibelsOf (level);
    return db < lowestLevelDb ? lowestLevelDb : (db > highestLevelDb ? highestLevelDb : db);
}

// How far a gain turns the level down, in dB from 0 (a gain of 1 or more, or NaN) to 96.
inline float reductionDb (float gain) noexcept
{
    if (! (gain < 1.0f))
        return 0.0f;
    if (! (gain > 1.5848932e-5f))
        return highestReductionDb;
    const float db = -decibelsOf (gain);
    return db > highestReductionDb ? highestReductionDb : (db < 0.0f ? 0.0f : db);
}
}
