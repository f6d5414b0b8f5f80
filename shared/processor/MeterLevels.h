#pragma once

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <initializer_list>

// The four peak levels a processor keeps for its editor's meters: linear magnitudes (1.0 is full
// scale) after the input gain and at the output. The audio thread raises them per sample and
// decays them once per block; the editor's timer reads them on the message thread. Each is one
// relaxed atomic float: a reading may fall between two updates, which only changes one frame of
// the meter.
// How far a reduction reaches on the scales hosts are given (the LV2 gainreduction port, the
// VST2/VST3 meter parameter): deeper reductions read as this.
constexpr float highestReportedReductionDb = 96.0f;

struct MeterLevels
{
    std::atomic<float> inLevel1 { 0.0f };
    std::atomic<float> inLevel2 { 0.0f };
    std::atomic<float> outLevel1 { 0.0f };
    std::atomic<float> outLevel2 { 0.0f };
    // For a compressor's gain-reduction meter: the lowest gain it applied (linear, 1 while nothing
    // is turned down), lowered to what the engine applies at the end of each of its calls and
    // rising back by the levels' factor, so that the reduction in dB falls back as the levels do.
    // Linear on the audio thread; the reader takes the logarithm.
    std::atomic<float> lowestGain { 1.0f };
    // For a stereo tool's correlation meter: the engine's smoothed sums of left times right and of
    // each one's square, where the plug-in handles left and right. The reader takes the
    // correlation from them (correlation()), so that the audio thread never divides or takes a
    // root for a meter nobody may be looking at.
    std::atomic<float> productLR { 0.0f };
    std::atomic<float> energyL { 0.0f };
    std::atomic<float> energyR { 0.0f };

    // Once per block, after its samples: each level is multiplied by the float nearest 0.9, so a
    // meter falls by block count, not by time. An infinite peak (an infinite input sample) would
    // stay infinite; it falls from the largest float instead, like any other peak. The lowest gain
    // is divided by the same factor, up to 1.
    void decayMeters() noexcept
    {
        for (auto* level : { &inLevel1, &inLevel2, &outLevel1, &outLevel2 })
            level->store (std::min (level->load (std::memory_order_relaxed), FLT_MAX) * 0.9f, std::memory_order_relaxed);
        lowestGain.store (std::min (lowestGain.load (std::memory_order_relaxed) * (1.0f / 0.9f), 1.0f), std::memory_order_relaxed);
    }

    // Lowers the lowest gain to a gain applied now (NaN lowers nothing).
    void lowerGain (float gain) noexcept
    {
        if (gain < lowestGain.load (std::memory_order_relaxed))
            lowestGain.store (gain, std::memory_order_relaxed);
    }

    // The correlation of left and right, -1 (opposed) .. +1 (the same), 0 in silence. The three
    // sums are read one after the other: a reading between two blocks' stores is off by one block's
    // change of the smoothing, which the meter never shows.
    float correlation() const noexcept
    {
        const double lr = productLR.load (std::memory_order_relaxed);
        const double power = (double) energyL.load (std::memory_order_relaxed) * (double) energyR.load (std::memory_order_relaxed);
        if (! (power > 1.0e-30))
            return 0.0f;
        return (float) std::clamp (lr / std::sqrt (power), -1.0, 1.0);
    }

    // The reduction the lowest gain means, in dB (0 for none; a gain of 0 reads as the largest float).
    float reductionDb() const noexcept
    {
        const float gain = lowestGain.load (std::memory_order_relaxed);
        return gain < 1.0f ? (gain > 0.0f ? -20.0f * std::log10 (gain) : FLT_MAX) : 0.0f;
    }
};

// The four levels as plain floats for a block's sample loop: loaded once before it, stored once
// after it.
struct MeterPeaks
{
    float in1, in2, out1, out2;

    explicit MeterPeaks (const MeterLevels& m) noexcept
        : in1 (m.inLevel1.load (std::memory_order_relaxed)),
          in2 (m.inLevel2.load (std::memory_order_relaxed)),
          out1 (m.outLevel1.load (std::memory_order_relaxed)),
          out2 (m.outLevel2.load (std::memory_order_relaxed))
    {
    }

    void storeTo (MeterLevels& m) const noexcept
    {
        m.inLevel1.store (in1, std::memory_order_relaxed);
        m.inLevel2.store (in2, std::memory_order_relaxed);
        m.outLevel1.store (out1, std::memory_order_relaxed);
        m.outLevel2.store (out2, std::memory_order_relaxed);
    }
};

// The largest magnitude among n values, or `floor` if none is larger: a meter raised by a block at
// once. A NaN value raises nothing, as in the per-sample rule (x above the level, or -x above it).
float largestMagnitude (const float* values, int n, float floor) noexcept;
