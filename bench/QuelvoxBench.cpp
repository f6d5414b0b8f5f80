// ++quelvox's processBlock cost per frame, in process: mono and stereo, peak and RMS, linked and
// unlinked, at block sizes 32, 256 and 1024; steady, with ratio and threshold automated every
// block (the curve changes, entries are computed as the envelope reads them), and with the input
// and makeup gains automated every block (both ramps glide).
//
//   build/release/bench/quelvox_bench
#include "BenchSupport.h"
#include "QuelvoxAudioProcessor.h"

namespace
{
using bench_support::reportPerFrame;

enum Automation { steady, curve, gains };

// Arguments: channels, RMS (0/1), linked (0/1), block size, automation.
void BM_Quelvox (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    const bool rms = state.range (1) != 0;
    const bool linked = state.range (2) != 0;
    const int n = (int) state.range (3);
    const auto automation = (Automation) state.range (4);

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
        up = ! up;
        if (automation == curve)
        {
            p.setParameter (quelvox::ratio, up ? 0.3f : 0.35f);
            p.setParameter (quelvox::threshold, up ? 0.6f : 0.65f);
        }
        else if (automation == gains)
        {
            p.setParameter (quelvox::inGain, up ? 0.45f : 0.55f);
            p.setParameter (quelvox::makeupGain, up ? 0.05f : 0.1f);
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
    b->ArgNames ({ "ch", "rms", "linked", "block", "automation" });
    for (int automation : { steady, curve, gains })
        for (int channels : { 1, 2 })
            for (int rms : { 0, 1 })
                for (int linked : { 0, 1 })
                    for (int block : { 32, 256, 1024 })
                        if (channels == 2 || linked == 0)   // linking means nothing in mono
                            b->Args ({ channels, rms, linked, block, automation });
}
} // namespace

BENCHMARK (BM_Quelvox)->Apply (arguments);

BENCHMARK_MAIN();
