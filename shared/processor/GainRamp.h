#pragma once

#include <cmath>
#include <limits>

// A gain that glides across each block in equal steps of a normalised parameter: the gain of
// frame k is 10^e(p_k), where p_0 is where the glide starts, p_(k+1) = p_k + step in float
// arithmetic (exactly the positions a per-sample loop would step through), and e is the law's
// exponent, fl(fl(scale * p) + offset). The gains come out a chunk at a time, so that a sample
// loop reads them from an array. They are within 2^-22 (relative) of std::pow (10.0f, e(p_k)) for
// every position, without a power per frame: the positions run in stretches of a constant float
// increment, along which the gain is a geometric sequence; the rounding of each exponent is put
// back in frame by frame. A ramp that stands still gives one gain, exactly the library's, which is
// kept from block to block until its position moves.
class GainRamp
{
public:
    struct Law
    {
        float scale, offset;
        // Positions whose float exponent is exactly scale * p + offset (none unless given).
        float exactFrom = 1.0f, exactTo = 0.0f;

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

    // The next n gains (n at most chunkCapacity) in the ramp's own buffer, valid until the next
    // call. A ramp that stands still fills it once, not block after block.
    static constexpr int chunkCapacity = 256;
    const float* chunk (int n) noexcept;

    // Where the ramp is: the position of the next frame.
    float position() const noexcept { return current; }

private:
    // Positions p, p + d, ..., p + (length - 1) d that the float steps reproduce exactly, and the
    // position after them.
    struct Run
    {
        int length;
        float increment, next;
    };
    static Run runFrom (float p, float step, int limit) noexcept;
    void fillRun (float* gains, float p, float d, int length) const noexcept;
    template <bool exactExponents>
    void fillGeometric (float* gains, float p, float d, int length) const noexcept;

    const Law law;
    float current = 0.0f, perFrame = 0.0f;
    float flatPosition = std::numeric_limits<float>::quiet_NaN(), flatValue = 1.0f;
    float buffer[chunkCapacity];
    bool bufferIsFlat = false;   // every entry of buffer is flatValue
};

namespace gain_laws
{
// -20..+20 dB over 0..1, linear in dB: 10^(2p - 1). ++varimo's input and output gains and
// ++quelvox's input gain. 2p is exact, and so is 2p - 1 from p = 1/4 (-10 dB) up to 2: below 1,
// 2p lies within a factor of two of 1 (Sterbenz); above, both lie on 2p's grid.
inline constexpr GainRamp::Law plusMinus20dB { 2.0f, -1.0f, 0.25f, 2.0f };
}
