#include "WordLength.h"

#include <algorithm>
#include <cmath>

namespace render
{
WordLength::WordLength (int bits, bool dither, std::uint32_t seed) noexcept
    : scale (std::ldexp (1.0, bits - 1)),
      highest ((std::int64_t (1) << (bits - 1)) - 1),
      lowest (-(std::int64_t (1) << (bits - 1))),
      shift (32 - bits),
      dithered (dither),
      noise (seed != 0 ? seed : 0x9e3779b9u)
{
}

double WordLength::triangular() noexcept
{
    const auto next = [this]
    {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return (double) noise * (1.0 / 4294967296.0);
    };
    const double a = next();
    return a - next();
}

std::int32_t WordLength::toWord (float x) noexcept
{
    const float magnitude = std::abs (x);
    clip.peak = std::max (clip.peak, magnitude == magnitude ? magnitude : 0.0f);

    const double y = (double) x * scale + (dithered ? triangular() : 0.0);
    std::int64_t q;
    if (y != y)
        q = 0;
    else if (y >= (double) highest + 0.5)
    {
        q = highest;
        ++clip.clipped;
    }
    else if (y < (double) lowest - 0.5)
    {
        q = lowest;
        ++clip.clipped;
    }
    else
        q = std::llrint (y);   // to the nearest step, ties to even: no bias either way
    return (std::int32_t) ((std::uint32_t) q << shift);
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
