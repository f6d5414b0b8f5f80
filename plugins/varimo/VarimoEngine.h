#pragma once

#include "processor/BlockPart.h"
#include "processor/GainRamp.h"
#include "processor/MeterLevels.h"

#include <atomic>
#include <limits>

// ++varimo's signal path: input gain, the mid/side matrix with its mid and side gains, output
// gain, and the four peak levels. The input and output gains glide linearly in dB across each
// block, from where the previous block ended to the block's targets; the mid and side gains, the
// mode and the switches change at block boundaries.
//
// The matrix encodes (LR > MS), decodes (MS > LR), or in width mode encodes, applies the mid and
// side gains and decodes, so that the side gain widens or narrows. The switches (polarity of each
// channel, swap, mono) act where the plug-in handles left and right: on the input after its gain
// when encoding or widening, on the output when decoding, in that order (polarity, swap, mono =
// both channels the mid, half their sum). The correlation of that left and right is measured for
// the meter, smoothed over about 300 ms.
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
    void process (const std::atomic<float>* parameters, float* ch1, float* ch2, int n, BlockPart part, MeterLevels& meters,
                  double sampleRate = 0.0);

    enum class Matrix { encode, decode, width };

    // What the switches amount to within a block's frames, fixed for the block and chosen outside
    // the loop, so that every kind is straight arithmetic the compiler turns into SIMD. A mono fold
    // makes a swap before it change nothing (the half sum adds the same two values).
    enum class SwitchKind { none, polarity, swap, mono };

private:
    void startBlock (const std::atomic<float>* parameters, int hostLength);
    void endBlock (const std::atomic<float>* parameters, MeterLevels&, double sampleRate, int hostLength);
    template <Matrix matrix, bool ramping, SwitchKind kind>
    void processFrames (float* ch1, float* ch2, int n, const float* __restrict inGains, const float* __restrict outGains, MeterPeaks&);
    void measureCorrelation (const float* left, const float* right, int n) noexcept;
    void measurePart (const float* left, const float* right, int length) noexcept;
    void foldCorrelation (MeterLevels&, double sampleRate) noexcept;
    template <Matrix matrix, bool ramping>
    void pickSwitches (float* ch1, float* ch2, int n, const float* inGains, const float* outGains, MeterPeaks&);
    template <Matrix matrix, bool ramping>
    void processSwitchedFrames (float* ch1, float* ch2, int n, const float* inGains, const float* outGains, MeterPeaks&);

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
    Matrix matrix = Matrix::encode;
    // The switches for the host block in hand: each channel's sign and what they amount to.
    float leftSign = 1.0f, rightSign = 1.0f;
    SwitchKind switchKind = SwitchKind::none;

    // The correlation's sums since they were last folded into the smoothed ones (products of left
    // and right, squares of each; a lane per frame of a group, so that a group is a few vector
    // operations), the frames the host handed over since then, and the smoothed sums.
    static constexpr int measuredLanes = 8, measuredSpacing = 128;
    float pendingLR[measuredLanes] {}, pendingLL[measuredLanes] {}, pendingRR[measuredLanes] {};
    int pendingFrames = 0;
    double smoothLR = 0.0, smoothLL = 0.0, smoothRR = 0.0;
    // What the smoothed sums keep of themselves over a fold, for the span and rate it was taken for.
    double keep = 1.0, keepRate = -1.0;
    int keepFrames = -1;
    // Frames until the next group the correlation reads (from the start of the next call), and the
    // state of the generator that spaces the groups.
    int untilMeasured = 0;
    unsigned int spacing = 0x9e3779b9u;
};
