/*
 * Derives a WordLength's scale and integer limits from its bit count. Also clips float samples to
 * full scale for formats written without a word.
 */
#include "WordLength.h"

#include <algorithm>
#include <cmath>

namespace render
{
// For 16 bits this gives scale 32768, limits 32767 and -32768, and shift 16. A zero seed is
// replaced because a xorshift state of 0 stays 0.
WordLength::WordLength (int bits, bool dither, std::uint32_t seed) noexcept
    : scale (std::ldexp (1.0, bits - 1)),
      highest ((std::int64_t (1) << (bits - 1)) - 1),
      lowest (-(std::int64_t (1) << (bits - 1))),
      shift (32 - bits),
      dithered (dither),
      noise (seed != 0 ? seed : 0x9e3779b9u)
{
}

float clipToFullScale (float x, ClipReport& report) noexcept
{
    if (x != x)
        return 0.0f;
    const float magnitude = std::abs (x);
    report.peak = std::max (report.peak, magnitude);
    if (magnitude <= 1.0f)
        return x;
    ++report.clipped;
    return x > 0.0f ? 1.0f : -1.0f;
}
}
