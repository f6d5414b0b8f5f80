// velderkin-render's real-time factor: seconds of audio rendered per second of wall time, for one
// stereo file (48 kHz, 24-bit WAV, 30 s) per plug-in, and for as many such files at once as there
// are threads (one processor per file, as the program runs them), reading and writing real files.
//
//   build/release/bench/render_bench
#include "Batch.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace
{
constexpr double seconds = 30.0, rate = 48000.0;

const juce::File& folder()
{
    static const juce::File dir = []
    {
        auto d = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vk-render-bench");
        d.createDirectory();
        return d;
    }();
    return dir;
}

// The input, written once: a stereo mix of noise bursts and tones at changing levels.
const juce::File& input()
{
    static const juce::File file = []
    {
        const auto f = folder().getChildFile ("in.wav");
        const int frames = (int) (seconds * rate);
        juce::AudioBuffer<float> buffer (2, frames);
        juce::Random random (3);
        for (int k = 0; k < frames; ++k)
        {
            const double t = k / rate;
            const double burst = std::exp (-std::fmod (t, 0.25) * 20.0) * (random.nextDouble() * 2.0 - 1.0);
            buffer.setSample (0, k, (float) (0.4 * burst + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)));
            buffer.setSample (1, k, (float) (0.3 * burst + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 165.0 * t)));
        }
        render::AudioInfo info;
        info.sampleRate = rate;
        info.channels = 2;
        info.bits = 24;
        render::TargetFile target (f);
        render::AudioWriter writer (target.descriptor(), false, render::outputSpecFor ("wav", info, 24, true, {}), rate, 2);
        writer.write (buffer, frames);
        writer.finish();
        target.commit ({});
        return f;
    }();
    return file;
}

void BM_RenderRealTimeFactor (benchmark::State& state, const char* plugin)
{
    const int files = (int) state.range (0);

    // The program's own path: a plan per file (the input checked, the output named), then the
    // render into a temporary file that replaces the output.
    std::vector<render::Plan> plans;
    for (int i = 0; i < files; ++i)
    {
        render::Options options;
        options.stages.add (plugin);
        options.inputs.add (input().getFullPathName());
        options.output = folder().getChildFile ("out" + juce::String (i) + ".wav").getFullPathName();
        plans.push_back (render::planRender (options));
    }

    for (auto _ : state)
    {
        const std::atomic<bool> cancel { false };
        std::vector<std::thread> threads;
        for (int i = 0; i < files; ++i)
            threads.emplace_back ([&, i]
            {
                auto& plan = plans[(size_t) i];
                render::RenderRun run (plan);
                auto& job = *plan.jobs.front();
                job.written.clear();
                run.run (job, cancel);
                if (! job.error.empty())
                    state.SkipWithError (job.error.c_str());
            });
        for (auto& t : threads)
            t.join();
    }
    state.counters["files"] = files;
    state.counters["realtime_factor"] = benchmark::Counter (seconds * files * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void threadCounts (benchmark::internal::Benchmark* b)
{
    for (int n = 1; n <= (int) std::max (1u, std::thread::hardware_concurrency()); n *= 2)
        b->Arg (n);
}
} // namespace

BENCHMARK_CAPTURE (BM_RenderRealTimeFactor, varimo, "varimo")->Apply (threadCounts)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_RenderRealTimeFactor, quelvox, "quelvox")->Apply (threadCounts)->UseRealTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    folder().deleteRecursively();
    return 0;
}
