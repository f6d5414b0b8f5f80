#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// The high-pass filter on what ++quelvox's detector listens to: second order, Butterworth
// (12 dB per octave, -3 dB at its frequency), for one or two channels alike.
//
// Direct form I in double. The filter goes down to 20 Hz at rates up to 768 kHz, where its poles
// lie within 2e-4 of z = 1: in float the coefficients would round the poles onto the unit circle
// (a2 + 1 and |a1| differ by about w^2, 3e-8, below float's step), in double they keep nine digits
// there. The numerator is 1, -2, 1 times b0, so DC is cancelled exactly. Direct form I because its
// loop-carried path is one multiply and one subtraction per sample (the feed-forward part and the
// older output's term are worked out beside it); the engine runs both channels in one loop, so
// that their two paths run side by side.
//
// Audio thread only; no allocation.
class KeyFilter
{
public:
    static constexpr int maximumChannels = 2;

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

    // The filter's memory of a channel: its last two inputs and outputs.
    struct State
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    // What a loop needs to run the filter on its own locals: the coefficients, and one sample's
    // step. A sample beyond +-16 (24 dB over full scale, where the detector reads full scale
    // anyway) goes in as that limit, so that a huge or infinite one leaves the filter ringing for
    // a few of its time constants rather than for as long as a number near the float limit takes
    // to decay.
    struct Coefficients
    {
        double b0, a1, a2;

        forcedinline float step (State& s, float v) const noexcept
        {
            // Branch-free limits (minss/maxss). A NaN passes them; the memory it leaves starts over
            // after the run (settled).
            const double x = std::min (std::max (v, -limit), limit);
            const double older = b0 * ((x - 2.0 * s.x1) + s.x2) - a2 * s.y2;
            const double y = older - a1 * s.y1;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            return (float) y;
        }
    };
    Coefficients coefficients() const noexcept { return { b0, a1, a2 }; }

    // A channel's memory, and taking it back after a loop ran on a copy (settled, below).
    const State& stateOf (int channel) const noexcept { return state[channel]; }
    void keep (int channel, const State& s) noexcept { state[channel] = settled (s); }

    // One channel in place (tests; the engine runs the steps of both channels in one loop).
    void process (float* x, int n) noexcept
    {
        const auto c = coefficients();
        auto s = state[0];
        for (int i = 0; i < n; ++i)
            x[i] = c.step (s, x[i]);
        keep (0, s);
    }

    void reset() noexcept
    {
        for (auto& s : state)
            s = {};
    }

private:
    // After each run: a memory that is not finite (a NaN in the key) starts over from silence, so
    // that the detector recovers once the bad samples have passed; outputs that have decayed to
    // nothing become exactly zero, so that a filter left in silence never computes with
    // denormals, whatever the CPU's mode.
    static State settled (State s) noexcept
    {
        if (! (std::abs (s.y1) < 1.0e300 && std::abs (s.y2) < 1.0e300 && s.x1 == s.x1 && s.x2 == s.x2))
            return {};
        constexpr double tiny = 1.0e-30;
        if (std::abs (s.y1) < tiny && std::abs (s.y2) < tiny)
            s.y1 = s.y2 = 0.0;
        if (std::abs (s.x1) < tiny && std::abs (s.x2) < tiny)
            s.x1 = s.x2 = 0.0;
        return s;
    }

    static constexpr float limit = 16.0f;
    double b0 = 1.0, a1 = 0.0, a2 = 0.0;   // meaningless until setFrequency
    State state[maximumChannels];
};
