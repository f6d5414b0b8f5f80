#include "VarimoEngine.h"

#include "VarimoParameters.h"
#include "processor/GainLaws.h"
#include "processor/ParameterReading.h"

#include <algorithm>
#include <cmath>

namespace
{
// One frame through the matrix at input gain gIn and output gain gOut, raising the four peaks.
// Both inputs are read before either output is written; a peak ignores NaN samples (the
// comparison fails).
template <bool decode>
inline void matrixFrame (float& s1, float& s2, float gIn, float gOut, float mid, float side,
                         float& in1, float& in2, float& out1Peak, float& out2Peak) noexcept
{
    const float a = s1 * gIn;
    const float b = gIn * s2;
    in1 = std::max (in1, std::abs (a));
    in2 = std::max (in2, std::abs (b));

    float out1, out2;
    if constexpr (decode)
    {
        // a is mid, b is side; no 0.5 here, so that encoding then decoding at unity is the identity.
        out1 = ((a * mid) + (b * side)) * gOut;
        out2 = ((a * mid) - (b * side)) * gOut;
    }
    else
    {
        // Mid is half the sum, side half the difference.
        out1 = ((a + b) * mid) * 0.5f * gOut;
        out2 = ((a - b) * side) * 0.5f * gOut;
    }

    out1Peak = std::max (out1Peak, std::abs (out1));
    out2Peak = std::max (out2Peak, std::abs (out2));
    s1 = out1;
    s2 = out2;
}
} // namespace

void VarimoEngine::process (const std::atomic<float>* parameters, float* ch1, float* ch2, int n, MeterLevels& meters)
{
    using parameter_reading::limited;
    using parameter_reading::limitedOr;
    const auto param = [parameters] (int index) { return parameters[index].load (std::memory_order_relaxed); };

    // The ramps run from where the last block ended to this block's targets in n equal steps of
    // the normalised value, i.e. equal dB steps. An empty block takes no steps (a zero step keeps
    // 1/0 out of the members); a NaN target holds the ramp.
    const float r = n > 0 ? 1.0f / (float) n : 0.0f;
    const float inTarget = limitedOr (param (varimo::inGain), inGainCurrent);
    const float outTarget = limitedOr (param (varimo::outGain), outGainCurrent);
    inGainStep = (inTarget - inGainCurrent) * r;
    outGainStep = (outTarget - outGainCurrent) * r;

    if (const float mid = param (varimo::midGain); mid == mid)
        midGainLinear = varimo::midSideGain (limited (mid));
    if (const float side = param (varimo::sideGain); side == side)
        sideGainLinear = varimo::midSideGain (limited (side));

    // Above 0.5 decodes mid/side to left/right; exactly 0.5 still encodes.
    const bool decode = param (varimo::direction) > 0.5f;

    if (ch1 != nullptr && ch2 != nullptr && n > 0)
    {
        MeterPeaks peaks (meters);
        const bool steady = inGainStep == 0.0f && outGainStep == 0.0f;
        if (decode)
            steady ? processSteady<true> (ch1, ch2, n, peaks) : processRamping<true> (ch1, ch2, n, peaks);
        else
            steady ? processSteady<false> (ch1, ch2, n, peaks) : processRamping<false> (ch1, ch2, n, peaks);
        peaks.storeTo (meters);
    }

    // Land exactly on the targets (read again now), so that float drift across the steps never
    // accumulates and the next block ramps from there.
    inGainCurrent = limitedOr (param (varimo::inGain), inTarget);
    outGainCurrent = limitedOr (param (varimo::outGain), outTarget);

    meters.decayMeters();
}

// Both ramps stand still: every frame gets the same two gains, computed once. Frames are then
// independent but for the peaks, so they run eight at a time with a peak per lane, which the
// compiler turns into SIMD; a maximum does not depend on the order it is taken in.
template <bool decode>
void VarimoEngine::processSteady (float* ch1, float* ch2, int n, MeterPeaks& peaks) const
{
    const float gIn = gain_laws::plusMinus20dB (inGainCurrent);
    const float gOut = gain_laws::plusMinus20dB (outGainCurrent);
    const float mid = midGainLinear, side = sideGainLinear;

    constexpr int lanes = 8;
    float in1[lanes], in2[lanes], out1[lanes], out2[lanes];
    std::fill (in1, in1 + lanes, peaks.in1);
    std::fill (in2, in2 + lanes, peaks.in2);
    std::fill (out1, out1 + lanes, peaks.out1);
    std::fill (out2, out2 + lanes, peaks.out2);

    int k = 0;
    for (; k + lanes <= n; k += lanes)
        for (int j = 0; j < lanes; ++j)
            matrixFrame<decode> (ch1[k + j], ch2[k + j], gIn, gOut, mid, side, in1[j], in2[j], out1[j], out2[j]);

    for (int j = 0; j < lanes; ++j)
    {
        peaks.in1 = std::max (peaks.in1, in1[j]);
        peaks.in2 = std::max (peaks.in2, in2[j]);
        peaks.out1 = std::max (peaks.out1, out1[j]);
        peaks.out2 = std::max (peaks.out2, out2[j]);
    }

    for (; k < n; ++k)
        matrixFrame<decode> (ch1[k], ch2[k], gIn, gOut, mid, side, peaks.in1, peaks.in2, peaks.out1, peaks.out2);
}

// The gain of frame k is the ramp before its k-th increment, so frame 0 still uses the previous
// block's target.
template <bool decode>
void VarimoEngine::processRamping (float* ch1, float* ch2, int n, MeterPeaks& peaks) const
{
    float inCurrent = inGainCurrent, outCurrent = outGainCurrent;
    const float inStep = inGainStep, outStep = outGainStep;

    for (int k = 0; k < n; ++k)
    {
        matrixFrame<decode> (ch1[k], ch2[k], gain_laws::plusMinus20dB (inCurrent), gain_laws::plusMinus20dB (outCurrent),
                             midGainLinear, sideGainLinear, peaks.in1, peaks.in2, peaks.out1, peaks.out2);
        inCurrent += inStep;
        outCurrent += outStep;
    }
}
