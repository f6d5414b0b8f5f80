#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Float samples into integer words the way sox writes them: each sample rounded to the nearest step
// of the word, with TPDF dither (two uniform values of one step each, their difference, so that the
// error is independent of the signal) added before the rounding when asked; what lies beyond the
// word is clipped and counted, and the peak level is kept for the report.
namespace render
{
struct ClipReport
{
    std::int64_t clipped = 0;   // samples beyond full scale, set to it
    float peak = 0.0f;          // the largest magnitude before clipping (1 is full scale)
};

class WordLength
{
public:
    // `bits`: 8 to 32. The seed makes a render repeatable: the same input gives the same file.
    WordLength (int bits, bool dither, std::uint32_t seed) noexcept;

    // The word, scaled to the full 32 bits (libsndfile's integer path keeps the top `bits`).
    // Inline: it runs once per sample written.
    std::int32_t toWord (float x) noexcept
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

    const ClipReport& report() const noexcept { return clip; }

private:
    double triangular() noexcept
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

    double scale;               // full scale in steps: 2^(bits - 1)
    std::int64_t highest, lowest;
    int shift;
    bool dithered;
    std::uint32_t noise;        // xorshift32 state
    ClipReport clip;
};

// A sample for a format without a word (a lossy encoder takes floats): clipped to full scale and
// counted alike, so that every format reports clipping the same way.
float clipToFullScale (float x, ClipReport&) noexcept;
}
