#include "VarimoEngine.h"

#include "VarimoParameters.h"
#include "processor/ParameterReading.h"

#include <algorithm>
#include <cmath>

namespace
{
using Matrix = VarimoEngine::Matrix;

using SwitchKind = VarimoEngine::SwitchKind;

// The switches on one left/right pair, as the kind says, with the block's signs.
template <SwitchKind kind>
inline void switchPair (float& l, float& r, float leftSign, float rightSign) noexcept
{
    if constexpr (kind != SwitchKind::none)
    {
        const float a = l * leftSign, b = r * rightSign;
        if constexpr (kind == SwitchKind::swap)
        {
            l = b;
            r = a;
        }
        else if constexpr (kind == SwitchKind::mono)
        {
            l = r = (a + b) * 0.5f;
        }
        else
        {
            l = a;
            r = b;
        }
    }
}

// The same, for a kind known only when the call runs (the correlation's few frames).
inline void switchPairAs (SwitchKind kind, float& l, float& r, float leftSign, float rightSign) noexcept
{
    switch (kind)
    {
        case SwitchKind::none:     break;
        case SwitchKind::polarity: switchPair<SwitchKind::polarity> (l, r, leftSign, rightSign); break;
        case SwitchKind::swap:     switchPair<SwitchKind::swap> (l, r, leftSign, rightSign); break;
        case SwitchKind::mono:     switchPair<SwitchKind::mono> (l, r, leftSign, rightSign); break;
    }
}

// Adds a left/right pair to the correlation's sums (of one lane).
inline void addToSums (float l, float r, float& lr, float& ll, float& rr) noexcept
{
    lr += l * r;
    ll += l * l;
    rr += r * r;
}

// A whole group of frames to the correlation's lanes (nothing shared: vector operations).
inline void addGroup (const float* __restrict left, const float* __restrict right, float* __restrict lr, float* __restrict ll,
                      float* __restrict rr) noexcept
{
    for (int j = 0; j < 8; ++j)
        addToSums (left[j], right[j], lr[j], ll[j], rr[j]);
}

// One frame through the matrix at input gain gIn and output gain gOut, raising the four peaks.
// Both inputs are read before either output is written; a peak ignores NaN samples (the
// comparison fails).
template <Matrix matrix, SwitchKind kind>
inline void matrixFrame (float& s1, float& s2, float gIn, float gOut, float mid, float side, float leftSign, float rightSign,
                         float& in1, float& in2, float& out1Peak, float& out2Peak) noexcept
{
    float a = s1 * gIn;
    float b = gIn * s2;
    in1 = std::max (in1, std::abs (a));
    in2 = std::max (in2, std::abs (b));

    float out1, out2;
    if constexpr (matrix == Matrix::decode)
    {
        // a is mid, b is side; no 0.5 here, so that encoding then decoding at unity is the identity.
        out1 = ((a * mid) + (b * side)) * gOut;
        out2 = ((a * mid) - (b * side)) * gOut;
        switchPair<kind> (out1, out2, leftSign, rightSign);
    }
    else
    {
        switchPair<kind> (a, b, leftSign, rightSign);
        if constexpr (matrix == Matrix::encode)
        {
            // Mid is half the sum, side half the difference.
            out1 = ((a + b) * mid) * 0.5f * gOut;
            out2 = ((a - b) * side) * 0.5f * gOut;
        }
        else
        {
            // Encoding and decoding in one, as an encoding and a decoding instance at unity gains
            // would (their multiplications by 1 change nothing).
            const float m = ((a + b) * mid) * 0.5f;
            const float sd = ((a - b) * side) * 0.5f;
            out1 = (m + sd) * gOut;
            out2 = (m - sd) * gOut;
        }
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
                            MeterLevels& meters, double sampleRate)
{
    if (part.startsBlock())
        startBlock (parameters, part.hostLength);

    if (ch1 != nullptr && ch2 != nullptr && n > 0)
    {
        // Encoding reads left and right where they come in, before the frames overwrite them;
        // decoding and widening hand them out. Most calls of a small block read no group.
        const bool measures = untilMeasured < n;
        if (measures && matrix == Matrix::encode)
            measureCorrelation (ch1, ch2, n);

        MeterPeaks peaks (meters);

        if (inRamp.isFlat() && outRamp.isFlat())
        {
            const float gIn = inRamp.flatGain(), gOut = outRamp.flatGain();
            switch (matrix)
            {
                case Matrix::encode: pickSwitches<Matrix::encode, false> (ch1, ch2, n, &gIn, &gOut, peaks); break;
                case Matrix::decode: pickSwitches<Matrix::decode, false> (ch1, ch2, n, &gIn, &gOut, peaks); break;
                case Matrix::width:  pickSwitches<Matrix::width, false> (ch1, ch2, n, &gIn, &gOut, peaks); break;
            }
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
                float* c1 = ch1 + start;
                float* c2 = ch2 + start;
                switch (matrix)
                {
                    case Matrix::encode: pickSwitches<Matrix::encode, true> (c1, c2, length, inGains, outGains, peaks); break;
                    case Matrix::decode: pickSwitches<Matrix::decode, true> (c1, c2, length, inGains, outGains, peaks); break;
                    case Matrix::width:  pickSwitches<Matrix::width, true> (c1, c2, length, inGains, outGains, peaks); break;
                }
            }
        }

        peaks.storeTo (meters);

        if (! measures)
            untilMeasured -= n;
        else if (matrix != Matrix::encode)
            measureCorrelation (ch1, ch2, n);
    }

    if (part.endsBlock (n))
        endBlock (parameters, meters, sampleRate, part.hostLength);
}

// Without a switch on, the frames take the path they took before the switches existed, inlined
// where the block is handled; switched frames are a call of their own.
template <VarimoEngine::Matrix m, bool ramping>
__attribute__ ((always_inline)) inline void VarimoEngine::pickSwitches (float* ch1, float* ch2, int n, const float* inGains,
                                                                         const float* outGains, MeterPeaks& peaks)
{
    if (switchKind != SwitchKind::none)
        processSwitchedFrames<m, ramping> (ch1, ch2, n, inGains, outGains, peaks);
    else
        processFrames<m, ramping, SwitchKind::none> (ch1, ch2, n, inGains, outGains, peaks);
}

template <VarimoEngine::Matrix m, bool ramping>
__attribute__ ((noinline)) void VarimoEngine::processSwitchedFrames (float* ch1, float* ch2, int n, const float* inGains,
                                                                      const float* outGains, MeterPeaks& peaks)
{
    if (switchKind == SwitchKind::mono)
        processFrames<m, ramping, SwitchKind::mono> (ch1, ch2, n, inGains, outGains, peaks);
    else if (switchKind == SwitchKind::swap)
        processFrames<m, ramping, SwitchKind::swap> (ch1, ch2, n, inGains, outGains, peaks);
    else
        processFrames<m, ramping, SwitchKind::polarity> (ch1, ch2, n, inGains, outGains, peaks);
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

    // Above 0.5 decodes mid/side to left/right; exactly 0.5 still encodes. The width mode, where
    // on, does both whatever the direction.
    using parameter_reading::switchedOn;
    matrix = switchedOn (param (varimo::widthMode)) ? Matrix::width
                                                    : (switchedOn (param (varimo::direction)) ? Matrix::decode : Matrix::encode);
    leftSign = switchedOn (param (varimo::invertLeft)) ? -1.0f : 1.0f;
    rightSign = switchedOn (param (varimo::invertRight)) ? -1.0f : 1.0f;
    // Mono wins over swap (see SwitchKind); polarity alone is the signs.
    switchKind = switchedOn (param (varimo::mono)) ? SwitchKind::mono
               : switchedOn (param (varimo::swap)) ? SwitchKind::swap
               : (leftSign != 1.0f || rightSign != 1.0f) ? SwitchKind::polarity
                                                        : SwitchKind::none;
}

// Where the host's block ends: the ramps land exactly on their targets (read again now), so that
// float drift across the steps never accumulates and the next block ramps from there; the meters
// decay; the correlation's sums join the smoothed ones every few milliseconds.
void VarimoEngine::endBlock (const std::atomic<float>* parameters, MeterLevels& meters, double sampleRate, int hostLength)
{
    using parameter_reading::limitedOr;
    inGainCurrent = inGainTarget = limitedOr (parameters[varimo::inGain].load (std::memory_order_relaxed), inGainTarget);
    outGainCurrent = outGainTarget = limitedOr (parameters[varimo::outGain].load (std::memory_order_relaxed), outGainTarget);
    meters.decayMeters();

    // Small blocks are folded in together: a meter drawn some 30 times a second needs no more, and
    // the fold (three double multiply-adds, three stores) would otherwise be a visible part of a
    // 32-frame block's cost.
    constexpr int foldFrames = 512;
    pendingFrames += std::max (hostLength, 0);
    if (pendingFrames >= foldFrames)
        foldCorrelation (meters, sampleRate);
}

// The sums gathered since the last fold join the smoothed ones, which fall by e^(-t / 0.3 s) over
// the t they span, and the meters get them. Sums that are not finite (an infinite or NaN sample)
// start the smoothing afresh, so that one bad sample never sticks.
void VarimoEngine::foldCorrelation (MeterLevels& meters, double sampleRate) noexcept
{
    // The factor changes only with the span or the rate (with a host's steady block length the
    // span is the same every time): taken again only then.
    if (pendingFrames != keepFrames || sampleRate != keepRate)
    {
        constexpr double smoothingSeconds = 0.3;
        const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        keep = std::exp (-(double) pendingFrames / (smoothingSeconds * rate));
        keepFrames = pendingFrames;
        keepRate = sampleRate;
    }
    float lr = 0.0f, ll = 0.0f, rr = 0.0f;
    for (int j = 0; j < measuredLanes; ++j)
    {
        lr += pendingLR[j];
        ll += pendingLL[j];
        rr += pendingRR[j];
        pendingLR[j] = pendingLL[j] = pendingRR[j] = 0.0f;
    }
    // An infinity or a NaN in any of the sums makes their sum one too.
    if (std::isfinite (lr + ll + rr))
    {
        smoothLR = smoothLR * keep + lr;
        smoothLL = smoothLL * keep + ll;
        smoothRR = smoothRR * keep + rr;
    }
    else
    {
        smoothLR = smoothLL = smoothRR = 0.0;
    }
    pendingFrames = 0;
    meters.productLR.store ((float) smoothLR, std::memory_order_relaxed);
    meters.energyL.store ((float) smoothLL, std::memory_order_relaxed);
    meters.energyR.store ((float) smoothRR, std::memory_order_relaxed);
}

// Frames are independent but for the peaks, so they run eight at a time with a peak per lane,
// which the compiler turns into SIMD (a maximum does not depend on the order it is taken in). The
// gains are the same for every frame (one value each), or one per frame when ramping.
template <VarimoEngine::Matrix m, bool ramping, SwitchKind kind>
__attribute__ ((always_inline)) inline void VarimoEngine::processFrames (float* ch1, float* ch2, int n, const float* __restrict inGains, const float* __restrict outGains,
                                  MeterPeaks& peaks)
{
    const float mid = midGainLinear, side = sideGainLinear;
    const float signL = leftSign, signR = rightSign;
    // The gains never share memory with the audio (restrict, and the flat ones in locals): the
    // loop needs no overlap checks and loads a flat gain once.
    const float flatIn = inGains[0], flatOut = outGains[0];
    const auto gainAt = [flatIn, flatOut, inGains, outGains] (bool input, int k)
    {
        if constexpr (ramping)
            return input ? inGains[k] : outGains[k];
        else
            return input ? flatIn : flatOut;
    };

    constexpr int lanes = 8;
    float in1[lanes], in2[lanes], out1[lanes], out2[lanes];
    std::fill (in1, in1 + lanes, peaks.in1);
    std::fill (in2, in2 + lanes, peaks.in2);
    std::fill (out1, out1 + lanes, peaks.out1);
    std::fill (out2, out2 + lanes, peaks.out2);

    int k = 0;
    for (; k + lanes <= n; k += lanes)
        for (int j = 0; j < lanes; ++j)
            matrixFrame<m, kind> (ch1[k + j], ch2[k + j], gainAt (true, k + j), gainAt (false, k + j), mid, side, signL, signR,
                                      in1[j], in2[j], out1[j], out2[j]);

    for (int j = 0; j < lanes; ++j)
    {
        peaks.in1 = std::max (peaks.in1, in1[j]);
        peaks.in2 = std::max (peaks.in2, in2[j]);
        peaks.out1 = std::max (peaks.out1, out1[j]);
        peaks.out2 = std::max (peaks.out2, out2[j]);
    }

    for (; k < n; ++k)
        matrixFrame<m, kind> (ch1[k], ch2[k], gainAt (true, k), gainAt (false, k), mid, side, signL, signR,
                                  peaks.in1, peaks.in2, peaks.out1, peaks.out2);
}

// The correlation's sums read groups of eight frames, one group in some 128 frames: the meter
// needs an estimate (over its 300 ms it still reads some 900 frames at 48 kHz, and the smoothing
// steadies it), and full sums would cost a quarter of the whole path, which is that fast. The
// gaps between groups are drawn at random (120 to 135 frames, a xorshift generator), so that no
// periodic signal is read at one phase only, and they carry on across calls. Where the pair is
// the input (encoding), the switches are applied to it here; the input gain, common to both
// channels, changes no correlation and is left out. Called only where a group starts within the
// n frames.
__attribute__ ((noinline)) void VarimoEngine::measureCorrelation (const float* left, const float* right, int n) noexcept
{
    const bool switched = matrix == Matrix::encode && switchKind != SwitchKind::none;
    int k = untilMeasured;
    unsigned int x = spacing;
    while (k < n)
    {
        if (k + measuredLanes <= n && ! switched)
            addGroup (left + k, right + k, pendingLR, pendingLL, pendingRR);
        else
            measurePart (left + k, right + k, std::min (measuredLanes, n - k));
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        k += measuredSpacing - 8 + (int) (x & 15u);
    }
    spacing = x;
    untilMeasured = k - n;
}

// A group cut short by the end of a call, or one the switches apply to.
void VarimoEngine::measurePart (const float* left, const float* right, int length) noexcept
{
    const auto kind = matrix == Matrix::encode ? switchKind : SwitchKind::none;
    for (int j = 0; j < length; ++j)
    {
        float l = left[j], r = right[j];
        switchPairAs (kind, l, r, leftSign, rightSign);
        addToSums (l, r, pendingLR[j], pendingLL[j], pendingRR[j]);
    }
}
