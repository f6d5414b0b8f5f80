#pragma once

#include "processor/BlockPart.h"
#include "processor/GainRamp.h"
#include "processor/MeterLevels.h"

#include <atomic>
#include <limits>

// ++varimo's signal path: input gain, the mid/side matrix with its mid and side gains, output
// gain, and the four peak levels. The input and output gains glide linearly in dB across each
// block, from where the previous block ended to the block's targets; the mid and side gains and
// the direction change at block boundaries.
//
// Audio thread only. The engine reads the processor's normalised store once per host block (and
// the two gain targets again at its end) through the parameter reading rules.
class VarimoEngine
{
public:
    // Takes the values the processor starts with as the ones last used: a NaN stored before any
    // block reads as them. Called once the store holds them.
    void startFrom (const std::atomic<float>* parameters);

    // The glides at their targets, as after a block at the present settings (an offline render's
    // start: no fade-in).
    void settle (const std::atomic<float>* parameters);

    // n frames in place, the part `part` of the host's block: ch1 and ch2 are left and right, or
    // mid and side when decoding. Without two channels (either pointer null) no frame is
    // processed, but the ramps still land on their targets and the meters decay.
    void process (const std::atomic<float>* parameters, float* ch1, float* ch2, int n, BlockPart part, MeterLevels& meters);

private:
    void startBlock (const std::atomic<float>* parameters, int hostLength);
    void endBlock (const std::atomic<float>* parameters, MeterLevels&);
    template <bool decode, bool ramping>
    void processFrames (float* ch1, float* ch2, int n, const float* inGains, const float* outGains, MeterPeaks&);

    // Ramp positions between blocks, in normalised units of "ingain" and "outgain". They start at
    // 0 (-20 dB), so the first block fades both gains in to their targets.
    float inGainCurrent = 0.0f;
    float outGainCurrent = 0.0f;
    // The targets of the host block in hand; a NaN target reads as the one used before.
    float inGainTarget = 0.0f;
    float outGainTarget = 0.0f;
    GainRamp inRamp { gain_laws::plusMinus20dB }, outRamp { gain_laws::plusMinus20dB };

    // Linear mid and side gains for the host block in hand, and the stored values they were taken
    // from (a NaN keeps the previous block's gain; an unchanged value costs no power).
    float midGainLinear = 1.0f;
    float sideGainLinear = 1.0f;
    float midGainSource = std::numeric_limits<float>::quiet_NaN();
    float sideGainSource = std::numeric_limits<float>::quiet_NaN();
    bool decoding = false;
};
