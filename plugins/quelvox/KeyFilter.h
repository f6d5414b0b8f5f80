#pragma once

#include <cmath>

// The high-pass filter on what ++quelvox's detector listens to: second order, Butterworth
// (12 dB per octave, -3 dB at its frequency), one channel.
//
// Transposed direct form II in double. The detector filter goes down to 20 Hz at rates up to
// 768 kHz, where its poles lie within 2e-4 of z = 1: in float the coefficients would round the
// poles onto the unit circle (a2 + 1 and |a1| differ by about w^2, 3e-8, below float's step), in
// double they keep nine digits there. The numerator is 1, -2, 1 times b0, so DC is cancelled
// exactly. Two multiply-adds per sample on the loop-carried path.
//
// Audio thread only; no allocation.
class KeyFilter
{
public:
    // The response for `hertz` at `sampleRate`; the state is kept (a filter that moves continues
    // from where it is). The frequency is held between 1 Hz and 45 % of the rate, so that any
    // stored parameter value gives a filter that exists and is stable.
    void setFrequency (double hertz, double sampleRate) noexcept
    {
        const double highest = 0.45 * sampleRate;
        const double f = hertz >= 1.0 ? (hertz <= highest ? hertz : highest) : 1.0;
        // Bilinear transform with the frequency prewarped: K = tan (pi f / fs).
        const double K = std::tan (3.14159265358979323846 * f / sampleRate);
        const double K2 = K * K;
        const double norm = 1.0 / (1.0 + 1.4142135623730951 * K + K2);
        b0 = norm;
        a1 = 2.0 * (K2 - 1.0) * norm;
        a2 = (1.0 - 1.4142135623730951 * K + K2) * norm;
    }

    // n samples in place. A sample beyond +-16 (24 dB over full scale, where the detector reads
    // full scale anyway) goes in as that limit, so that a huge or infinite one leaves the filter
    // ringing for a few of its time constants rather than for as long as it takes a number near
    // the float limit to decay (half a second at 20 Hz).
    void process (float* x, int n) noexcept
    {
        double z1 = s1, z2 = s2;
        const double b = b0, c1 = a1, c2 = a2;
        for (int i = 0; i < n; ++i)
        {
            const float v = x[i];
            const double in = v > limit ? limit : (v < -limit ? -limit : v);
            const double y = b * in + z1;
            z1 = -2.0 * b * in - c1 * y + z2;
            z2 = b * in - c2 * y;
            x[i] = (float) y;
        }
        s1 = z1;
        s2 = z2;
        settle();
    }

    // After each run: a state that is not finite (a NaN in the key) starts over from silence, so
    // that the detector recovers
    // once the bad samples have passed; a state that has decayed to nothing becomes exactly zero,
    // so that a filter left in silence never computes with denormals, whatever the CPU's mode.
    void settle() noexcept
    {
        const double tiny = 1.0e-30;
        if (! (std::abs (s1) < 1.0e300 && std::abs (s2) < 1.0e300))
            s1 = s2 = 0.0;
        if (std::abs (s1) < tiny && std::abs (s2) < tiny)
            s1 = s2 = 0.0;
    }

    void reset() noexcept { s1 = s2 = 0.0; }

    // For tests: the two state values.
    double state1() const noexcept { return s1; }
    double state2() const noexcept { return s2; }

private:
    static constexpr float limit = 16.0f;
    double b0 = 1.0, a1 = 0.0, a2 = 0.0;   // meaningless until setFrequency
    double s1 = 0.0, s2 = 0.0;
};
