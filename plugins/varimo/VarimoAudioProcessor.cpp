#include "VarimoAudioProcessor.h"

#include "VarimoAudioProcessorEditor.h"
#include "processor/ParameterReading.h"

#include <algorithm>
#include <cmath>

namespace
{
// 10^(2c - 1): -20 dB at c = 0, +20 dB at c = 1, linear in dB between.
inline float rampGain (float c) { return std::pow (10.0f, (c + c) + (-1.0f)); }
} // namespace

VarimoAudioProcessor::VarimoAudioProcessor()
    : FrameAudioProcessor (varimo::description)
{
    for (int i = 0; i < varimo::numParameters; ++i)
        parameters[(size_t) i].store (description.parameters[i].normalisedDefault, std::memory_order_relaxed);
}

VarimoAudioProcessor::~VarimoAudioProcessor() = default;

juce::AudioProcessorEditor* VarimoAudioProcessor::createEditor()
{
    return new VarimoAudioProcessorEditor (*this);
}

void VarimoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    using parameter_reading::limited;
    using parameter_reading::limitedOr;

    const int n = buffer.getNumSamples();
    const auto param = [this] (int index) { return parameters[(size_t) index].load (std::memory_order_relaxed); };

    // 1. Gain ramps: from where the last block ended to this block's targets, in n equal steps of
    //    the normalised value (equal dB steps). An empty block has no steps to take; a zero step
    //    keeps 1/0 out of the members. A NaN target holds the ramp where it is.
    const float r = n > 0 ? 1.0f / (float) n : 0.0f;
    const float inTarget = limitedOr (param (varimo::inGain), inGainCurrent);
    const float outTarget = limitedOr (param (varimo::outGain), outGainCurrent);
    inGainStep = (inTarget - inGainCurrent) * r;
    outGainStep = (outTarget - outGainCurrent) * r;

    // 2. Mid and side gains, once per block: 10^(dB / 20) for -12..+12 dB. A NaN keeps the
    //    previous block's gain.
    const auto midSideGain = [] (float p) { return std::pow (10.0f, ((limited (p) + (-0.5f)) * 24.0f) * 0.05f); };
    if (const float mid = param (varimo::midGain); mid == mid)
        midGainLinear = midSideGain (mid);
    if (const float side = param (varimo::sideGain); side == side)
        sideGainLinear = midSideGain (side);

    // 3. Direction, once per block: above 0.5 decodes mid/side to left/right.
    const bool decode = param (varimo::direction) > 0.5f;

    // 4. Samples. Hot state lives in locals for the loop and is written back once.
    if (buffer.getNumChannels() >= 2 && n > 0)
    {
        float* ch1 = buffer.getWritePointer (0);
        float* ch2 = buffer.getWritePointer (1);

        float inCurrent = inGainCurrent, outCurrent = outGainCurrent;
        const float inStep = inGainStep, outStep = outGainStep;
        const float mid = midGainLinear, side = sideGainLinear;
        MeterPeaks peaks (*this);

        // One frame at gains gIn and gOut, raising the four peaks given. Both inputs are read
        // before either output is written. A peak ignores NaN samples (the comparison fails).
        const auto frame = [&] (int k, float gIn, float gOut, float& in1, float& in2, float& out1Peak, float& out2Peak)
        {
            const float a = ch1[k] * gIn;
            const float b = gIn * ch2[k];

            in1 = std::max (in1, std::abs (a));
            in2 = std::max (in2, std::abs (b));

            float out1, out2;
            if (decode)
            {
                // a is mid, b is side; no 0.5 here, so encode-then-decode at unity is the identity.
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

            ch1[k] = out1;
            ch2[k] = out2;
        };

        int k = 0;

        if (inStep == 0.0f && outStep == 0.0f)
        {
            // Both ramps stand still: every frame gets the same two gains, computed once, and the
            // ramp positions need no advancing (step 5 sets them). Frames are then independent
            // but for the peaks, so they run eight at a time with a peak per lane, which the
            // compiler turns into SIMD; a maximum does not depend on the order it is taken in.
            const float gIn = rampGain (inCurrent);
            const float gOut = rampGain (outCurrent);

            constexpr int lanes = 8;
            float in1[lanes], in2[lanes], out1[lanes], out2[lanes];
            for (int j = 0; j < lanes; ++j)
            {
                in1[j] = peaks.in1;
                in2[j] = peaks.in2;
                out1[j] = peaks.out1;
                out2[j] = peaks.out2;
            }

            for (; k + lanes <= n; k += lanes)
                for (int j = 0; j < lanes; ++j)
                    frame (k + j, gIn, gOut, in1[j], in2[j], out1[j], out2[j]);

            for (int j = 0; j < lanes; ++j)
            {
                peaks.in1 = std::max (peaks.in1, in1[j]);
                peaks.in2 = std::max (peaks.in2, in2[j]);
                peaks.out1 = std::max (peaks.out1, out1[j]);
                peaks.out2 = std::max (peaks.out2, out2[j]);
            }

            for (; k < n; ++k)
                frame (k, gIn, gOut, peaks.in1, peaks.in2, peaks.out1, peaks.out2);
        }
        else
        {
            // The gain of sample k is the ramp before its k-th increment, so sample 0 still uses
            // the previous block's target.
            for (; k < n; ++k)
            {
                frame (k, rampGain (inCurrent), rampGain (outCurrent), peaks.in1, peaks.in2, peaks.out1, peaks.out2);
                inCurrent += inStep;
                outCurrent += outStep;
            }
        }

        peaks.storeTo (*this);
    }

    // 5. Land exactly on the targets (read again now), so the next block ramps from there and
    //    float drift across the steps never accumulates.
    inGainCurrent = limitedOr (param (varimo::inGain), inTarget);
    outGainCurrent = limitedOr (param (varimo::outGain), outTarget);

    // 6. Meter decay, once per block whatever its length.
    decayMeters();

    // 7. Outputs without a matching input are silent.
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, n);
}
