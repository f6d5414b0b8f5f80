#include "GainRamp.h"

#include "PowerOfTen.h"
#include "TwoToThe.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

void GainRamp::fill (float* gains, int n) noexcept
{
    if (isFlat())
    {
        const float g = flatGain();
        std::fill (gains, gains + n, g);
        return;
    }

    for (int k = 0; k < n;)
    {
        const auto run = runFrom (current, perFrame, n - k);
        if (run.length == 1)
            gains[k] = law.gain (current);
        else
            fillRun (gains + k, current, run.increment, run.length);
        k += run.length;
        current = run.next;
    }
}

const float* GainRamp::chunk (int n) noexcept
{
    if (isFlat())
    {
        const float g = flatGain();
        if (! bufferIsFlat || ! (buffer[0] == g))
            std::fill (buffer, buffer + chunkCapacity, g);
        bufferIsFlat = true;
        return buffer;
    }

    bufferIsFlat = false;
    fill (buffer, std::min (n, chunkCapacity));
    return buffer;
}

// A float position |p| = A u, with u its ulp and A an integer in [2^23, 2^24). While both |p| and
// the exact sum |p| + t (t the step towards larger magnitudes) lie in p's binade, the sum rounds
// onto the grid of u, and since A is a whole number, to A + D with D the step rounded to whole
// units: every such step adds the same increment d = D u. The run lasts while the next exact sum
// stays in the binade. A step of a whole number and a half ties, and a tie rounds to the even
// neighbour: from an even A that is A + D with D the even one of the two (what rounding T to
// nearest-even gives), so the increment is constant again; from an odd A one step is taken on its
// own (it lands on an even A). Zero, subnormal or non-finite values go one step at a time.
GainRamp::Run GainRamp::runFrom (float p, float step, int limit) noexcept
{
    const Run single { 1, 0.0f, p + step };
    const float a = std::abs (p);
    if (limit < 2 || ! (a >= FLT_MIN && a <= FLT_MAX) || ! (std::abs (step) <= FLT_MAX))
        return single;

    std::uint32_t bits;
    std::memcpy (&bits, &a, sizeof bits);
    const int biasedExponent = (int) (bits >> 23);
    const auto A = (std::int64_t) ((bits & 0x7fffffu) | 0x800000u);
    const double T = (double) (p < 0.0f ? -step : step) * twoToThe (150 - biasedExponent);   // exact
    if (std::abs (T) >= 0x1p23)
        return single;

    // Adding and taking away 1.5 * 2^52 rounds |T| < 2^51 to a whole number (ties to even).
    const double D = (T + 0x1.8p52) - 0x1.8p52;
    const double f = T - D;   // exact, in [-0.5, 0.5]
    if (std::abs (f) == 0.5 && (A & 1) != 0)
        return single;

    // Steps j = 0 .. valid - 1 keep their exact sums in the binade: A + (j + 1) D + f in
    // [2^23, 2^24), a bound on j |D| for the whole numbers j |D|. The division is only needed
    // when the run ends before the limit.
    const auto whole = (std::int64_t) D;
    const std::int64_t room = T >= 0.0 ? (std::int64_t (1) << 24) - A - whole : A + whole - (std::int64_t (1) << 23);
    const std::int64_t bound = (T >= 0.0 ? f < 0.0 : f >= 0.0) ? room : room - 1;
    const std::int64_t magnitude = whole < 0 ? -whole : whole;
    std::int64_t valid = limit;
    if (bound < 0)
        valid = 0;
    else if (magnitude * (limit - 1) > bound)
        valid = bound / magnitude + 1;

    const int length = (int) std::min<std::int64_t> (limit, valid + 1);
    if (length < 2)
        return single;

    // D u and m D u are exact floats: |m D| stays within the binade's 2^23 units.
    const float d = (p < 0.0f ? -(float) whole : (float) whole) * (float) twoToThe (biasedExponent - 150);
    const float next = length <= valid ? p + (float) length * d : (p + (float) (length - 1) * d) + step;
    return { length, d, next };
}

// Along a run the exact exponents x_j = scale (p + j d) + offset form an arithmetic sequence, so
// 10^x_j is a geometric one, kept as eight interleaved sequences that each step by r^8 (eight
// named values, which the compiler keeps in vector registers). The law's float exponent e_j is x_j
// rounded; 10^e_j = 10^x_j (1 + ln(10) (e_j - x_j)) to within 2^-45, as |e_j - x_j| is at most
// half an ulp of e_j; where the law's exponents are exact, that factor is 1. The sequences drift
// by a few 2^-47 per step, far below a float's resolution.
void GainRamp::fillRun (float* gains, float p, float d, int length) const noexcept
{
    const float last = p + (float) (length - 1) * d;
    if (std::min (p, last) >= law.exactFrom && std::max (p, last) <= law.exactTo)
        fillGeometric<true> (gains, p, d, length);
    else
        fillGeometric<false> (gains, p, d, length);
}

template <bool exactExponents>
void GainRamp::fillGeometric (float* gains, float p, float d, int length) const noexcept
{
    constexpr double ln10 = 2.30258509299404568402;
    const double scale = law.scale, offset = law.offset;

    const double r = power_of_ten::approximately (scale * d);
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    double g0 = power_of_ten::approximately (scale * p + offset);
    double g1 = g0 * r, g2 = g0 * r2, g3 = g1 * r2, g4 = g0 * r4, g5 = g1 * r4, g6 = g2 * r4, g7 = g3 * r4;

    // Eight frames from frame j on into out; the sequences step on.
    const auto eight = [&] (int j, float* out)
    {
        double c[8];
        const auto corrected = [&c] (double g, int i)
        {
            if constexpr (exactExponents)
                return (float) g;
            else
                return (float) (g + g * c[i]);
        };
        if constexpr (! exactExponents)
            for (int i = 0; i < 8; ++i)
            {
                const float position = p + (float) (j + i) * d;
                c[i] = ln10 * ((double) law.exponent (position) - (scale * (double) position + offset));
            }
        out[0] = corrected (g0, 0);  out[1] = corrected (g1, 1);  out[2] = corrected (g2, 2);  out[3] = corrected (g3, 3);
        out[4] = corrected (g4, 4);  out[5] = corrected (g5, 5);  out[6] = corrected (g6, 6);  out[7] = corrected (g7, 7);
        g0 *= r8; g1 *= r8; g2 *= r8; g3 *= r8; g4 *= r8; g5 *= r8; g6 *= r8; g7 *= r8;
    };

    int j = 0;
    for (; j + 8 <= length; j += 8)
        eight (j, gains + j);
    if (j < length)
    {
        float tail[8];
        eight (j, tail);
        std::copy (tail, tail + (length - j), gains + j);
    }
}
