// ++quelvox's processBlock cost per frame, in process: mono and stereo, peak and RMS, linked and
// unlinked, at block sizes 32, 256 and 1024; steady, with ratio and threshold automated every
// block (the curve changes, entries are computed as the envelope reads them), and with the input
// and makeup gains automated every block (both ramps glide). BM_QuelvoxKey: what the key costs,
// stereo with a stereo key bus: the detector on the input or the key, without and with the filter.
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
enum KeyMode { input, key, inputFiltered, keyFiltered };

// Arguments: RMS (0/1), block size, key mode. Every mode has the key bus on and a key in the
// buffer, so that the modes differ by what the detector hears alone.
void BM_QuelvoxKey (benchmark::State& state)
{
    const bool rms = state.range (0) != 0;
    const int n = (int) state.range (1);
    const auto mode = (KeyMode) state.range (2);

    auto input = bench_support::noise (4, n, 0.7f);
    juce::AudioBuffer<float> work (4, n);
    juce::MidiBuffer midi;

    QuelvoxAudioProcessor p;
    p.setPlayConfigDetails (2, 2, 48000.0, n);
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    p.setBusesLayout (layout);
    p.setParameter (quelvox::rmsOrPeak, rms ? 1.0f : 0.0f);
    p.setParameter (quelvox::keySource, mode == key || mode == keyFiltered ? 1.0f : 0.0f);
    p.setParameter (quelvox::keyFilter, mode == inputFiltered || mode == keyFiltered ? 1.0f : 0.0f);
    work.makeCopyOf (input);
    p.processBlock (work, midi);

    for (auto _ : state)
    {
        work.makeCopyOf (input, true);
        p.processBlock (work, midi);
        benchmark::DoNotOptimize (work.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportPerFrame (state, n);
}

void keyArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rms", "block", "mode" });
    for (int rms : { 0, 1 })
        for (int block : { 32, 256, 1024 })
            for (int mode : { input, key, inputFiltered, keyFiltered })
                b->Args ({ rms, block, mode });
}
} // namespace

BENCHMARK (BM_Quelvox)->Apply (arguments);
BENCHMARK (BM_QuelvoxKey)->Apply (keyArguments);

BENCHMARK_MAIN();
