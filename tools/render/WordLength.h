#pragma once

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
    std::int32_t toWord (float x) noexcept;

    const ClipReport& report() const noexcept { return clip; }

private:
    double triangular() noexcept;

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
