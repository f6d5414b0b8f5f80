// ++varimo's processBlock cost per stereo frame, steady and with both gains ramping, next to a
// plain in-place multiply of both channels run the same way (each iteration copies the input into
// the work buffer first, for all three): the least a stereo plug-in can cost.
//
//   build/release/bench/varimo_bench
#include "BenchSupport.h"
#include "VarimoAudioProcessor.h"

namespace
{
using bench_support::noise;
using bench_support::reportPerFrame;

// Each iteration copies the input into the work buffer and processes it in place, so every
// block sees the same signal (processing its own output would drift towards silence).
void processBlock (benchmark::State& state, bool ramping)
{
    const int n = (int) state.range (0);
    const auto input = noise (2, n);
    juce::AudioBuffer<float> work (2, n);
    juce::MidiBuffer midi;

    VarimoAudioProcessor p;
    p.setParameter (varimo::midGain, 0.6f);
    p.setParameter (varimo::sideGain, 0.4f);
    work.makeCopyOf (input);
    p.processBlock (work, midi);

    bool up = false;
    for (auto _ : state)
    {
        if (ramping)
        {
            // New targets every block: both ramps move across the whole block.
            up = ! up;
            p.setParameter (varimo::inGain, up ? 0.6f : 0.4f);
            p.setParameter (varimo::outGain, up ? 0.45f : 0.55f);
        }
        work.makeCopyOf (input, true);
        p.processBlock (work, midi);
        benchmark::DoNotOptimize (work.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportPerFrame (state, n);
}

void BM_ProcessBlockSteady (benchmark::State& state)  { processBlock (state, false); }
void BM_ProcessBlockRamping (benchmark::State& state) { processBlock (state, true); }

// The reference: the same copy, then both channels multiplied in place.
void BM_MultiplyInPlace (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const auto input = noise (2, n);
    juce::AudioBuffer<float> work (2, n);
    float gain = 0.5f;

    for (auto _ : state)
    {
        work.makeCopyOf (input, true);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = work.getWritePointer (ch);
            for (int k = 0; k < n; ++k)
                x[k] *= gain;
        }
        benchmark::DoNotOptimize (work.getReadPointer (0));
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize (gain);
    }
    reportPerFrame (state, n);
}
} // namespace

BENCHMARK (BM_ProcessBlockSteady)->Arg (32)->Arg (256)->Arg (1024)->Arg (4096);
BENCHMARK (BM_ProcessBlockRamping)->Arg (32)->Arg (256)->Arg (1024)->Arg (4096);
BENCHMARK (BM_MultiplyInPlace)->Arg (32)->Arg (256)->Arg (1024)->Arg (4096);

BENCHMARK_MAIN();
