#include "VarimoEngine.h"

#include "VarimoParameters.h"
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

// The linear gain for a stored mid or side value, taken again only when the value changed; a NaN
// keeps the gain it had.
void updateMidSideGain (float stored, float& source, float& linear) noexcept
{
    if (stored == stored && ! (stored == source))
    {
        source = stored;
        linear = varimo::midSideGain (parameter_reading::limited (stored));
    }
}
} // namespace

void VarimoEngine::startFrom (const std::atomic<float>* parameters)
{
    const auto param = [parameters] (int index) { return parameters[index].load (std::memory_order_relaxed); };
    inGainTarget = parameter_reading::limitedOr (param (varimo::inGain), inGainTarget);
    outGainTarget = parameter_reading::limitedOr (param (varimo::outGain), outGainTarget);
    updateMidSideGain (param (varimo::midGain), midGainSource, midGainLinear);
    updateMidSideGain (param (varimo::sideGain), sideGainSource, sideGainLinear);
}

void VarimoEngine::settle (const std::atomic<float>* parameters)
{
    using parameter_reading::limitedOr;
    inGainCurrent = inGainTarget = limitedOr (parameters[varimo::inGain].load (std::memory_order_relaxed), inGainTarget);
    outGainCurrent = outGainTarget = limitedOr (parameters[varimo::outGain].load (std::memory_order_relaxed), outGainTarget);
}

void VarimoEngine::process (const std::atomic<float>* parameters, float* ch1, float* ch2, int n, BlockPart part,
                            MeterLevels& meters)
{
    if (part.startsBlock())
        startBlock (parameters, part.hostLength);

    if (ch1 != nullptr && ch2 != nullptr && n > 0)
    {
        MeterPeaks peaks (meters);

        if (inRamp.isFlat() && outRamp.isFlat())
        {
            const float gIn = inRamp.flatGain(), gOut = outRamp.flatGain();
            decoding ? processFrames<true, false> (ch1, ch2, n, &gIn, &gOut, peaks)
                     : processFrames<false, false> (ch1, ch2, n, &gIn, &gOut, peaks);
        }
        else
        {
            // The gain of frame k is the ramp before its k-th step, so frame 0 still uses the
            // previous block's target.
            constexpr int chunk = GainRamp::chunkCapacity;
            float inGains[chunk], outGains[chunk];
            for (int start = 0; start < n; start += chunk)
            {
                const int length = std::min (chunk, n - start);
                inRamp.fill (inGains, length);
                outRamp.fill (outGains, length);
                decoding ? processFrames<true, true> (ch1 + start, ch2 + start, length, inGains, outGains, peaks)
                         : processFrames<false, true> (ch1 + start, ch2 + start, length, inGains, outGains, peaks);
            }
        }

        peaks.storeTo (meters);
    }

    if (part.endsBlock (n))
        endBlock (parameters, meters);
}

// Where the host's block starts: the ramps run from where the last block ended to this block's
// targets in equal steps of the normalised value over the host's whole block, i.e. equal dB steps
// (an empty block takes no steps, a zero step keeps 1/0 out; a NaN target holds the ramp); the
// mid and side gains and the direction hold for the block.
void VarimoEngine::startBlock (const std::atomic<float>* parameters, int hostLength)
{
    using parameter_reading::limitedOr;
    const auto param = [parameters] (int index) { return parameters[index].load (std::memory_order_relaxed); };

    const float r = hostLength > 0 ? 1.0f / (float) hostLength : 0.0f;
    inGainTarget = limitedOr (param (varimo::inGain), inGainTarget);
    outGainTarget = limitedOr (param (varimo::outGain), outGainTarget);
    inRamp.start (inGainCurrent, (inGainTarget - inGainCurrent) * r);
    outRamp.start (outGainCurrent, (outGainTarget - outGainCurrent) * r);

    updateMidSideGain (param (varimo::midGain), midGainSource, midGainLinear);
    updateMidSideGain (param (varimo::sideGain), sideGainSource, sideGainLinear);

    // Above 0.5 decodes mid/side to left/right; exactly 0.5 still encodes.
    decoding = parameter_reading::switchedOn (param (varimo::direction));
}

// Where the host's block ends: the ramps land exactly on their targets (read again now), so that
// float drift across the steps never accumulates and the next block ramps from there; the meters
// decay.
void VarimoEngine::endBlock (const std::atomic<float>* parameters, MeterLevels& meters)
{
    using parameter_reading::limitedOr;
    inGainCurrent = inGainTarget = limitedOr (parameters[varimo::inGain].load (std::memory_order_relaxed), inGainTarget);
    outGainCurrent = outGainTarget = limitedOr (parameters[varimo::outGain].load (std::memory_order_relaxed), outGainTarget);
    meters.decayMeters();
}

// Frames are independent but for the peaks, so they run eight at a time with a peak per lane,
// which the compiler turns into SIMD (a maximum does not depend on the order it is taken in).
// The gains are the same for every frame (one value each), or one per frame when ramping.
template <bool decode, bool ramping>
void VarimoEngine::processFrames (float* ch1, float* ch2, int n, const float* inGains, const float* outGains, MeterPeaks& peaks)
{
    const float mid = midGainLinear, side = sideGainLinear;
    const auto gainAt = [] (const float* gains, int k) { return ramping ? gains[k] : gains[0]; };

    constexpr int lanes = 8;
    float in1[lanes], in2[lanes], out1[lanes], out2[lanes];
    std::fill (in1, in1 + lanes, peaks.in1);
    std::fill (in2, in2 + lanes, peaks.in2);
    std::fill (out1, out1 + lanes, peaks.out1);
    std::fill (out2, out2 + lanes, peaks.out2);

    int k = 0;
    for (; k + lanes <= n; k += lanes)
        for (int j = 0; j < lanes; ++j)
            matrixFrame<decode> (ch1[k + j], ch2[k + j], gainAt (inGains, k + j), gainAt (outGains, k + j), mid, side,
                                 in1[j], in2[j], out1[j], out2[j]);

    for (int j = 0; j < lanes; ++j)
    {
        peaks.in1 = std::max (peaks.in1, in1[j]);
        peaks.in2 = std::max (peaks.in2, in2[j]);
        peaks.out1 = std::max (peaks.out1, out1[j]);
        peaks.out2 = std::max (peaks.out2, out2[j]);
    }

    for (; k < n; ++k)
        matrixFrame<decode> (ch1[k], ch2[k], gainAt (inGains, k), gainAt (outGains, k), mid, side,
                             peaks.in1, peaks.in2, peaks.out1, peaks.out2);
}
