// ++quelvox's processBlock cost per frame: mono and stereo, peak and RMS, linked and unlinked, at
// block sizes 64, 512 and 4096; steady, and with ratio and threshold automated every block (two
// gain-table rebuilds per block).
//
//   build/release/bench/quelvox_bench
#include "BenchSupport.h"
#include "QuelvoxAudioProcessor.h"

namespace
{
using bench_support::reportPerFrame;

// Arguments: channels, RMS (0/1), linked (0/1), block size, automated (0/1).
void BM_Quelvox (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    const bool rms = state.range (1) != 0;
    const bool linked = state.range (2) != 0;
    const int n = (int) state.range (3);
    const bool automated = state.range (4) != 0;

    const auto input = bench_support::noise (channels, n, 0.7f);
    juce::AudioBuffer<float> work (channels, n);
    juce::MidiBuffer midi;

    QuelvoxAudioProcessor p;
    p.setPlayConfigDetails (channels, channels, 48000.0, n);
    p.setParameter (quelvox::rmsOrPeak, rms ? 1.0f : 0.0f);
    p.setParameter (quelvox::stereoLinked, linked ? 1.0f : 0.0f);
    work.makeCopyOf (input);
    p.processBlock (work, midi);

    bool up = false;
    for (auto _ : state)
    {
        if (automated)
        {
            up = ! up;
            p.setParameter (quelvox::ratio, up ? 0.3f : 0.35f);
            p.setParameter (quelvox::threshold, up ? 0.6f : 0.65f);
        }
        work.makeCopyOf (input, true);
        p.processBlock (work, midi);
        benchmark::DoNotOptimize (work.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportPerFrame (state, n);
}

void arguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "ch", "rms", "linked", "block", "automated" });
    for (int automated : { 0, 1 })
        for (int channels : { 1, 2 })
            for (int rms : { 0, 1 })
                for (int linked : { 0, 1 })
                    for (int block : { 64, 512, 4096 })
                        if (channels == 2 || linked == 0)   // linking means nothing in mono
                            b->Args ({ channels, rms, linked, block, automated });
}
} // namespace

BENCHMARK (BM_Quelvox)->Apply (arguments);

BENCHMARK_MAIN();
