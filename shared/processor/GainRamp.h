#pragma once

#include <cmath>
#include <limits>

// A gain that glides across each block in equal steps of a normalised parameter: the gain of
// frame k is 10^e(p_k), where p_0 is where the glide starts, p_(k+1) = p_k + step in float
// arithmetic (exactly the positions a per-sample loop would step through), and e is the law's
// exponent, fl(fl(scale * p) + offset). The gains come out a chunk at a time, so that a sample
// loop reads them from an array instead of taking a power per sample. A ramp that stands still
// gives one gain, which is kept from block to block until its position moves.
class GainRamp
{
public:
    struct Law
    {
        float scale, offset;

        float exponent (float p) const noexcept { return scale * p + offset; }
        float gain (float p) const noexcept     { return std::pow (10.0f, exponent (p)); }
    };

    explicit GainRamp (Law gainLaw) noexcept : law (gainLaw) {}

    // A block's glide: from `position`, `step` per frame.
    void start (float position, float step) noexcept
    {
        current = position;
        perFrame = step;
    }

    bool isFlat() const noexcept { return perFrame == 0.0f; }

    // The gain of a ramp that stands still.
    float flatGain() noexcept
    {
        if (! (current == flatPosition))
        {
            flatPosition = current;
            flatValue = law.gain (current);
        }
        return flatValue;
    }

    // The next n gains; the position moves on by n steps.
    void fill (float* gains, int n) noexcept;

private:
    const Law law;
    float current = 0.0f, perFrame = 0.0f;
    float flatPosition = std::numeric_limits<float>::quiet_NaN(), flatValue = 1.0f;
};

namespace gain_laws
{
// -20..+20 dB over 0..1, linear in dB: 10^(2p - 1). ++varimo's input and output gains and
// ++quelvox's input gain. (2p is exactly p + p.)
inline constexpr GainRamp::Law plusMinus20dB { 2.0f, -1.0f };
}
