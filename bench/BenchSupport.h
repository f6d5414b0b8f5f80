#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace bench_support
{
// Uniform noise in -amplitude..amplitude, the same every run.
inline juce::AudioBuffer<float> noise (int channels, int n, float amplitude = 0.9f)
{
    juce::AudioBuffer<float> buffer (channels, n);
    juce::Random random (1);
    for (int ch = 0; ch < channels; ++ch)
        for (int k = 0; k < n; ++k)
            buffer.setSample (ch, k, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
    return buffer;
}

// "ns_per_frame": nanoseconds per (mono or stereo) frame. The library prints inverted rates with
// an "s" unit; the number is nanoseconds.
inline void reportPerFrame (benchmark::State& state, int frames)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * frames);
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * frames * 1.0e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}
