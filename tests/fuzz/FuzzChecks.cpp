#include "FuzzChecks.h"

#include "HostileStates.h"
#include "HostileVst3States.h"
#include "ProjectVersion.h"
#include "Vst3Host.h"

#include <fcntl.h>
#include <csignal>
#include <thread>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace fuzz_checks
{
namespace
{
// Reads the fuzzer's bytes front to back; past the end everything reads 0.
class ByteReader
{
public:
    ByteReader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool empty() const noexcept { return position >= size; }
    std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }
    int u16() noexcept { return byte() | (byte() << 8); }

    float float32() noexcept
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= (std::uint32_t) byte() << (8 * i);
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

private:
    const std::uint8_t* data;
    std::size_t size, position = 0;
};

const float specialValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 0.0f, -0.0f, 0.5f, 1.0f, -1.0f, 2.0f,
                                FLT_MAX, -FLT_MAX, FLT_MIN, 1.0e-45f, 1.0e30f, 0.49999997f, 0.50000006f };

const double sampleRates[] = { 48000.0, 44100.0, 8000.0, 384000.0, 0.0, -48000.0, 1.0,
                               std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e12 };

std::string firstNonFinite (const juce::AudioBuffer<float>& buffer, int channels, int n)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int k = 0; k < n; ++k)
            if (! std::isfinite (buffer.getSample (ch, k)))
                return "non-finite output at channel " + std::to_string (ch) + " sample " + std::to_string (k)
                     + " of a " + std::to_string (n) + "-sample block";
    return {};
}

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The built VST3 component of a plug-in, loaded once for the whole run, and the state it started
// with. Kept to the end of the process: unloading a bundle is nothing the checks are about.
struct LoadedVst3
{
    explicit LoadedVst3 (const juce::File& bundle) : plugin (vst3_host::binaryOf (bundle)) {}

    vst3_host::Vst3Plugin plugin;
    juce::MemoryBlock firstState;
};

LoadedVst3& loadedVst3 (const test_support::PluginUnderTest& plugin)
{
    static auto* loaded = new std::map<std::string, std::unique_ptr<LoadedVst3>>();
    auto& entry = (*loaded)[plugin.name];
    if (entry == nullptr)
    {
        entry = std::make_unique<LoadedVst3> (juce::File (plugin.bundles.vst3));
        if (! entry->plugin.loaded())
            std::abort();
        entry->firstState = entry->plugin.getState();
    }
    return *entry;
}
} // namespace

const test_support::PluginUnderTest& pluginNamed (const std::string& key)
{
    for (const auto& plugin : test_support::plugins())
        if (key == plugin.key)
            return plugin;
    std::abort();
}

std::string restoreState (const test_support::PluginUnderTest& plugin, const std::uint8_t* data, std::size_t size)
{
    auto p = plugin.create();
    p->setStateInformation (data, (int) std::min<std::size_t> (size, (std::size_t) std::numeric_limits<int>::max()));

    // A fresh instance, so that a saved state it could not read shows as its defaults.
    const auto first = stateOf (*p);
    const auto q = plugin.create();
    q->setStateInformation (first.getData(), (int) first.getSize());
    const auto second = stateOf (*q);
    if (first != second)
        return "a fresh instance restored a saved state and saved something else:\n" + first.toString().toStdString()
             + "\n" + second.toString().toStdString();

    juce::MidiBuffer midi;
    for (int channels : plugin.layouts)
    {
        p->setPlayConfigDetails (channels, channels, 48000.0, 64);
        juce::AudioBuffer<float> buffer (channels, 64);
        juce::Random random (1);
        for (int ch = 0; ch < channels; ++ch)
            for (int k = 0; k < 64; ++k)
                buffer.setSample (ch, k, random.nextFloat() * 2.0f - 1.0f);
        p->processBlock (buffer, midi);
        if (auto problem = firstNonFinite (buffer, channels, 64); ! problem.empty())
            return problem;
    }
    return {};
}

std::string restoreVst3State (const test_support::PluginUnderTest& plugin, const std::uint8_t* data, std::size_t size)
{
    auto& vst3 = loadedVst3 (plugin);
    if (vst3.plugin.setState (vst3.firstState) != Steinberg::kResultTrue)
        return "the component refused the state it started with";

    const juce::MemoryBlock bytes (data, size);
    const bool loaded = vst3.plugin.setState (bytes) == Steinberg::kResultTrue;
    const auto saved = vst3.plugin.getState();
    if (! loaded && saved != vst3.firstState)
        return "a state reported as not loaded changed the component";
    if (loaded && vst3.plugin.setState (saved) != Steinberg::kResultTrue)
        return "the component refused a state it saved";
    if (loaded && vst3.plugin.getState() != saved)
        return "the component restored a state it saved and saved something else";

    vst3_host::ByteStream stream (bytes);
    vst3.plugin.controller->setComponentState (&stream);
    stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
    vst3.plugin.controller->setState (&stream);
    if (vst3.plugin.getState() != saved)
        return "the edit controller's state calls changed the component";
    return {};
}

std::string automate (const test_support::PluginUnderTest& plugin, const std::uint8_t* data, std::size_t size)
{
    constexpr int maximumBlock = 4096;
    ByteReader in (data, size);

    int channels = plugin.layouts.back();
    double rate = 48000.0;
    auto p = plugin.createWith (channels, rate, 512);
    const int numParameters = p->getDescription().numParameters;
    juce::AudioBuffer<float> buffer (2, maximumBlock);
    juce::MidiBuffer midi;
    juce::MemoryBlock savedEarlier = stateOf (*p);

    for (int op = 0; op < 512 && ! in.empty(); ++op)
    {
        switch (in.byte() % 9)
        {
            case 0: p->setParameter (in.byte() % (numParameters + 1), in.float32()); break;
            case 1: p->setParameter (in.byte() % numParameters, specialValues[in.byte() % std::size (specialValues)]); break;
            case 2: p->setParameterScaled (in.byte() % (numParameters + 1), in.float32()); break;

            case 3:
            case 4:
            {
                // A block of finite audio up to +12 dBFS: noise at a chosen level, or the input's
                // own bytes as samples.
                const int n = in.u16() % (maximumBlock + 1);
                buffer.setSize (channels, n, false, false, true);
                const auto source = in.byte();
                const float levels[] = { 0.0f, 1.0e-30f, 1.0e-3f, 1.0f, 4.0f };
                juce::Random random (source);
                for (int ch = 0; ch < channels; ++ch)
                    for (int k = 0; k < n; ++k)
                        buffer.setSample (ch, k, (source & 1) != 0 ? (float) (std::int16_t) in.u16() / 8192.0f
                                                                   : levels[source % 5] * (random.nextFloat() * 2.0f - 1.0f));
                p->processBlock (buffer, midi);
                if (auto problem = firstNonFinite (buffer, channels, n); ! problem.empty())
                    return problem;
                break;
            }

            case 5:
            {
                // A burst of NaN and infinities among the samples: anything may come out of it.
                const int n = in.u16() % (maximumBlock + 1);
                buffer.setSize (channels, n, false, false, true);
                const auto pattern = in.byte();
                for (int ch = 0; ch < channels; ++ch)
                    for (int k = 0; k < n; ++k)
                        buffer.setSample (ch, k, (k + pattern) % 7 < 3 ? specialValues[(k + pattern) % 3] : 0.25f);
                p->processBlock (buffer, midi);
                break;
            }

            case 6:
                rate = sampleRates[in.byte() % std::size (sampleRates)];
                p->setRateAndBufferSizeDetails (rate, 512);
                break;

            case 7:
                channels = plugin.layouts[(size_t) (in.byte() % plugin.layouts.size())];
                p->setPlayConfigDetails (channels, channels, rate, 512);
                break;

            case 8:
            {
                // Save and restore, now or an earlier state: the session reloads mid-stream.
                const auto now = stateOf (*p);
                const auto& state = in.byte() % 2 == 0 ? now : savedEarlier;
                p->setStateInformation (state.getData(), (int) state.getSize());
                savedEarlier = now;
                break;
            }

        }
    }
    return {};
}

std::string automateVst3 (const test_support::PluginUnderTest& plugin, const std::uint8_t* data, std::size_t size)
{
    ByteReader in (data, size);
    auto& vst3 = loadedVst3 (plugin).plugin;
    vst3.setState (loadedVst3 (plugin).firstState);
    vst3.start (48000.0, 1024);

    static std::vector<float> audio (2 * 65536);
    const Steinberg::int32 announcedMaxima[] = { 0, -1, 1, 64, 512, 4096, std::numeric_limits<Steinberg::int32>::max(),
                                                 std::numeric_limits<Steinberg::int32>::min() };
    const double rates[] = { 48000.0, 44100.0, 8000.0, 768000.0 };
    const int numParameters = plugin.entry.description.numParameters;

    // The key a host hands over beside the blocks (where the plug-in has a key bus).
    static std::vector<float> keyAudio (2 * 65536);
    int keyGiven = 0;
    bool keyOnMain = false;
    const bool takesKey = plugin.entry.description.takesKey;

    for (int op = 0; op < 256 && ! in.empty(); ++op)
    {
        switch (in.byte() % 6)
        {
            case 0:
            {
                // Set up again for a maximum a host announces (any, 0 and below included).
                const auto choice = in.byte();
                const auto maximum = choice < 128 ? announcedMaxima[choice % std::size (announcedMaxima)] : (Steinberg::int32) in.u16();
                vst3.start (rates[in.byte() % std::size (rates)], maximum);
                break;
            }

            case 1:
            {
                // A block of any length up to 65535 frames, whatever was announced.
                const int n = in.u16();
                const auto level = (float) in.byte() / 64.0f;
                juce::Random random (n);
                for (int k = 0; k < 2 * n; ++k)
                    audio[(size_t) k] = level * (random.nextFloat() * 2.0f - 1.0f);
                float* channels[] = { audio.data(), audio.data() + n };
                // The key: its own buffers (loud, or NaN and infinities now and then), or the main
                // channels themselves.
                const auto keyLevel = (float) (level * 4.0f);
                for (int k = 0; k < 2 * n && keyGiven > 0 && ! keyOnMain; ++k)
                    keyAudio[(size_t) k] = k % 997 == 5 ? specialValues[(size_t) (k / 997) % std::size (specialValues)]
                                                        : keyLevel * (random.nextFloat() * 2.0f - 1.0f);
                float* key[] = { keyOnMain ? channels[1] : keyAudio.data(), keyOnMain ? channels[0] : keyAudio.data() + n };
                if (vst3.process (channels, 2, n, nullptr, nullptr, keyGiven > 0 ? key : nullptr, keyGiven) != Steinberg::kResultTrue)
                    return "the VST3 component refused a block of " + std::to_string (n) + " frames";
                for (int k = 0; k < 2 * n; ++k)
                    if (! std::isfinite (audio[(size_t) k]))
                        return "non-finite VST3 output in a block of " + std::to_string (n) + " frames";
                break;
            }

            case 2:
            {
                // New settings through a state, so that the next block glides to them.
                auto p = plugin.create();
                for (int i = 0; i < numParameters; ++i)
                    p->setParameter (i, (float) in.byte() / 255.0f);
                juce::MemoryBlock blob;
                p->getStateInformation (blob);
                vst3.setState (vst3_host::vstW (vst3_host::bank (plugin.identity.pluginCode, project_version::code, blob)));
                break;
            }

            case 3:
                // A block of no frames: the host flushing parameters.
                vst3.process (nullptr, 0, 0);
                break;

            case 4:
            {
                // The key bus arranged off, mono, stereo or (refused) three wide, the component
                // set up again; the key switch on or off through a state.
                const auto choice = in.byte();
                if (takesKey)
                    vst3.arrangeKey (2, choice % 4);
                break;
            }

            case 5:
            {
                // What the host hands over as the key from now on: nothing, one or two channels
                // (whatever it arranged), on buffers of their own or on the main channels.
                const auto choice = in.byte();
                keyGiven = choice % 3;
                keyOnMain = (choice & 4) != 0;
                break;
            }
        }
    }
    return {};
}

std::vector<std::vector<std::uint8_t>> stateSeeds (const test_support::PluginUnderTest& plugin)
{
    std::vector<std::vector<std::uint8_t>> seeds;
    const auto add = [&seeds] (const juce::MemoryBlock& b)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (b.getData());
        seeds.emplace_back (bytes, bytes + b.getSize());
    };

    auto p = plugin.create();
    add (stateOf (*p));

    juce::Random random (7);
    for (int variant = 0; variant < 8; ++variant)
    {
        auto q = plugin.create();
        for (int i = 0; i < q->getDescription().numParameters; ++i)
            q->setParameter (i, variant < 6 ? random.nextFloat() : specialValues[(size_t) (variant + i) % std::size (specialValues)]);
        juce::XmlElement element (juce::String (plugin.key));
        q->saveStateToXML (element);
        element.setAttribute ("presetName", variant % 2 == 0 ? juce::String ("Drums & \"Bass\" <bus 2>")
                                                             : juce::String::fromUTF8 ("Gesang \xc3\xa9t\xc3\xa9 \xe2\x82\xac"));
        q->loadStateFromXML (&element);
        add (stateOf (*q));
    }

    // The hostile blobs, where they fit the fuzzers' input length.
    for (const auto& hostile : hostile_states::all (plugin.key, p->getParameterName (0).toStdString()))
        if (hostile.blob.getSize() <= 70000)
            add (hostile.blob);
    return seeds;
}

std::vector<std::vector<std::uint8_t>> vst3StateSeeds (const test_support::PluginUnderTest& plugin)
{
    using namespace vst3_host;
    std::vector<std::vector<std::uint8_t>> seeds;
    const auto add = [&seeds] (const juce::MemoryBlock& b)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (b.getData());
        seeds.emplace_back (bytes, bytes + b.getSize());
    };

    const auto id = plugin.identity.pluginCode;
    for (const auto& blob : stateSeeds (plugin))
    {
        if (blob.size() > 4096)
            continue;
        const juce::MemoryBlock b (blob.data(), blob.size());
        const auto container = vstW (bank (id, project_version::code, hostile_vst3_states::withTrailer (b, hostile_vst3_states::privateData (false))));
        add (container);
        add (vstW (bank (id, project_version::code, b)));
        add (presetFile ({ { "Comp", container } }));
    }

    for (const auto& c : hostile_vst3_states::all (plugin.key, plugin.create()->getParameterName (0).toStdString(), id))
        add (c.bytes);
    return seeds;
}

std::vector<std::vector<std::uint8_t>> vst3SessionSeeds()
{
    return {
        // Blocks longer than announced (512), new settings between them.
        { 0, 4, 0, 1, 0, 4, 64, 2, 10, 200, 30, 90, 250, 0, 128, 7, 70, 1, 1, 0, 16, 64, 1, 1, 2, 32 },
        // Maxima of 0 and -1, then ordinary and longer blocks; a flush.
        { 0, 0, 0, 1, 0, 2, 64, 0, 1, 1, 1, 0, 8, 64, 3, 1, 7, 0, 32 },
        // A maximum beyond reason, another rate, a block of one frame and one of 65535.
        { 0, 6, 3, 1, 1, 0, 64, 1, 255, 255, 16 },
        // Settings with the key on; the key bus stereo, a stereo key, blocks; the key on the main
        // channels; the bus mono with two channels handed over; off with one; three wide.
        { 2, 128, 20, 200, 10, 128, 50, 128, 128, 128, 60, 128, 128, 128, 255, 255, 200, 4, 2, 5, 2, 1, 0, 4, 40, 1, 0, 16, 64,
          5, 6, 1, 0, 2, 32, 4, 1, 5, 2, 1, 0, 3, 200, 4, 0, 5, 1, 1, 1, 0, 9, 4, 3, 1, 0, 64, 8 },
    };
}

std::vector<std::vector<std::uint8_t>> automationSeeds()
{
    return {
        // Process; automate a gain through NaN and infinity; process.
        { 3, 0, 2, 3, 1, 4, 0, 3, 0, 2, 3, 1, 4, 1, 3, 0, 2, 3 },
        // Every parameter to a special value, a burst, a rate change, a state round trip.
        { 1, 0, 1, 1, 1, 2, 1, 2, 3, 1, 3, 4, 1, 4, 5, 5, 0, 1, 9, 6, 4, 3, 0, 1, 3, 8, 0, 3, 0, 1, 3 },
        // Layout changes between blocks of changing length.
        { 7, 0, 3, 200, 0, 1, 7, 1, 3, 7, 0, 3, 8, 1, 0, 16, 3, 0, 16, 3 },
    };
}
}
