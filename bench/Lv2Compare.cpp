// Times our LV2 builds against peer plug-ins from Debian, all loaded by URI through JUCE's LV2
// host and fed the same stereo signal in the same run:
//
//   ++quelvox  vs  Calf Compressor, x42 darc (stereo), LSP Compressor Stereo, ZamCompX2
//   ++varimo   vs  Calf Stereo Tools, x42 stereoroute
//
// Each plug-in runs at default settings, 48 kHz, 512-frame blocks. Rounds alternate between the
// plug-ins of a group so that drift in the machine's speed hits all of them alike; the median
// round is reported as nanoseconds per stereo frame, with its ratio to ours (below 1: the peer
// is faster). Peers that are not installed are listed as missing.
//
//   build/release/bench/lv2_compare [seconds per round]
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int rounds = 7;

struct Contender
{
    const char* label;
    const char* uri;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<double> nsPerFrame;
};

std::unique_ptr<juce::AudioPluginInstance> load (juce::LV2PluginFormat& format, const char* uri)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, uri);
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

// Runs `frames` frames of `signal` (looped) through the plug-in; returns ns per frame.
double timeRound (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& signal, int frames)
{
    juce::AudioBuffer<float> work (2, blockSize);
    juce::MidiBuffer midi;
    const int blocksInSignal = signal.getNumSamples() / blockSize;

    const auto start = std::chrono::steady_clock::now();
    for (int done = 0, block = 0; done < frames; done += blockSize, block = (block + 1) % blocksInSignal)
    {
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, signal, ch, block * blockSize, blockSize);
        plugin.processBlock (work, midi);
        midi.clear();
    }
    const auto elapsed = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
    return elapsed / frames;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

void runGroup (juce::LV2PluginFormat& format, std::vector<Contender>& group, const juce::AudioBuffer<float>& signal, int framesPerRound)
{
    for (auto& c : group)
        c.instance = load (format, c.uri);

    if (group.front().instance == nullptr)
    {
        std::printf ("could not load %s (%s): build it first\n", group.front().label, group.front().uri);
        return;
    }

    for (auto& c : group)   // warm-up
        if (c.instance != nullptr)
            timeRound (*c.instance, signal, framesPerRound / 4);

    for (int r = 0; r < rounds; ++r)
        for (auto& c : group)
            if (c.instance != nullptr)
                c.nsPerFrame.push_back (timeRound (*c.instance, signal, framesPerRound));

    const double ours = median (group.front().nsPerFrame);
    std::printf ("\n%-28s %14s %16s\n", "plug-in", "ns/frame", "ratio to ours");
    for (auto& c : group)
    {
        if (c.instance == nullptr)
            std::printf ("%-28s %14s %16s   (%s not installed)\n", c.label, "-", "-", c.uri);
        else
            std::printf ("%-28s %14.2f %16.2f\n", c.label, median (c.nsPerFrame), median (c.nsPerFrame) / ours);
        c.instance.reset();
    }
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 2.0;
    const int framesPerRound = std::max (blockSize, (int) (seconds * sampleRate));

    // JUCE's LV2 host always scans ~/.lv2, where an installed older build would share our URIs:
    // point HOME at an empty folder so the build under test is the only one.
    const auto home = juce::File::createTempFile ("lv2-compare-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::LV2PluginFormat format;
    juce::FileSearchPath paths;
    // The system folders are scanned already; only the build's own bundles need adding.
    for (const char* folder : { VK_VARIMO_LV2_DIR, VK_QUELVOX_LV2_DIR })
        paths.add (juce::File (folder));
    format.searchPathsForPlugins (paths, true, false);

    // -6 dBFS-ish noise: loud enough that every compressor is working.
    juce::AudioBuffer<float> signal (2, blockSize * 64);
    juce::Random random (11);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < signal.getNumSamples(); ++k)
            signal.setSample (ch, k, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

    std::printf ("%d rounds of %.1f s of stereo audio per plug-in, 48 kHz, %d-frame blocks, median round\n",
                 rounds, (double) framesPerRound / sampleRate, blockSize);

    std::vector<Contender> dynamics;
    dynamics.push_back ({ "++quelvox", "https://velderkin.com/plugins/quelvox", nullptr, {} });
    dynamics.push_back ({ "Calf Compressor", "http://calf.sourceforge.net/plugins/Compressor", nullptr, {} });
    dynamics.push_back ({ "x42 darc (stereo)", "http://gareus.org/oss/lv2/darc#stereo", nullptr, {} });
    dynamics.push_back ({ "LSP Compressor Stereo", "http://lsp-plug.in/plugins/lv2/compressor_stereo", nullptr, {} });
    dynamics.push_back ({ "ZamCompX2", "urn:zamaudio:ZamCompX2", nullptr, {} });
    runGroup (format, dynamics, signal, framesPerRound);

    std::vector<Contender> stereo;
    stereo.push_back ({ "++varimo", "https://velderkin.com/plugins/varimo", nullptr, {} });
    stereo.push_back ({ "Calf Stereo Tools", "http://calf.sourceforge.net/plugins/StereoTools", nullptr, {} });
    stereo.push_back ({ "x42 stereoroute", "http://gareus.org/oss/lv2/stereoroute", nullptr, {} });
    runGroup (format, stereo, signal, framesPerRound);

    home.deleteRecursively();
    return 0;
}
