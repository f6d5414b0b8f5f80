#pragma once

// Sessions as users' hosts keep them, saved by a released build through its own bundles: the VST2
// bank chunk, the VST3 component state, and the LV2 state with the host's control port values.
// tests/data/sessions holds one of each per plug-in with what the build that saved it played after
// restoring it (SessionFixturesTest); write_session_fixtures writes a build's own set, for the day
// a release is made (never over a set that is kept).
#include "Lv2Host.h"
#include "Plugins.h"
#include "ProjectVersion.h"
#include "TestSupport.h"
#include "Vst2Host.h"
#include "Vst3Host.h"
#include "lv2/Lv2Layout.h"

#include <cmath>
#include <string>
#include <vector>

namespace session_fixtures
{
using test_support::PluginUnderTest;

constexpr double rate = 48000.0;
constexpr int blockLength = 512, numBlocks = 3, channels = 2;

// Every parameter away from where a new instance starts, the switches flipped, so that a session
// that restored one wrongly plays differently.
inline std::vector<float> settingsOf (const PluginUnderTest& plugin)
{
    const auto& d = plugin.entry.description;
    std::vector<float> values;
    for (int i = 0; i < d.numParameters; ++i)
    {
        const auto& p = d.parameters[i];
        values.push_back (p.isToggle() ? 1.0f - p.startValue : std::fmod (p.startValue + 0.21f + 0.13f * (float) i, 1.0f));
    }
    return values;
}

// What a restored session plays: stereo noise in blocks of blockLength, the output of every block
// (left, then right) one after another.
inline test_support::Stereo inputSignal() { return test_support::Stereo::noise (blockLength * numBlocks, 2026); }

template <typename ProcessBlock>
std::vector<float> play (ProcessBlock&& processBlock)
{
    const auto input = inputSignal();
    std::vector<float> played;
    std::vector<float> left ((size_t) blockLength), right ((size_t) blockLength);
    for (int b = 0; b < numBlocks; ++b)
    {
        std::copy_n (input.left.begin() + b * blockLength, blockLength, left.begin());
        std::copy_n (input.right.begin() + b * blockLength, blockLength, right.begin());
        float* io[] = { left.data(), right.data() };
        processBlock (io);
        played.insert (played.end(), left.begin(), left.end());
        played.insert (played.end(), right.begin(), right.end());
    }
    return played;
}

//==============================================================================
// VST2: the bank chunk (effGetChunk, index 0) after the host set every parameter.
inline juce::MemoryBlock saveVst2 (const PluginUnderTest& plugin)
{
    vst2_host::Vst2Plugin loaded (plugin.bundles.vst2);
    const auto values = settingsOf (plugin);
    for (int i = 0; i < (int) values.size(); ++i)
        loaded.effect->setParameter (loaded.effect, i, values[(size_t) i]);
    return loaded.chunk (false);
}

inline std::vector<float> playVst2 (const PluginUnderTest& plugin, const juce::MemoryBlock& chunk)
{
    vst2_host::Vst2Plugin loaded (plugin.bundles.vst2);
    if (loaded.effect == nullptr)
        return {};
    loaded.setChunk (chunk, false);
    loaded.start (rate, blockLength);
    auto played = play ([&] (float** io) { loaded.effect->processReplacing (loaded.effect, io, io, blockLength); });
    loaded.dispatch (vst2::effMainsChanged, 0, 0);
    return played;
}

//==============================================================================
// VST3: the component's state after the host handed it a session of the VST2 build (as a host
// that moved the session over saves it).
inline juce::MemoryBlock saveVst3 (const PluginUnderTest& plugin)
{
    const auto chunk = saveVst2 (plugin);
    vst3_host::Vst3Plugin loaded (vst3_host::binaryOf (juce::File (plugin.bundles.vst3)));
    if (! loaded.loaded() || loaded.setState (vst3_host::vstW (vst3_host::bank (plugin.identity.pluginCode, project_version::code, chunk)))
                                 != Steinberg::kResultTrue)
        return {};
    return loaded.getState();
}

inline std::vector<float> playVst3 (const PluginUnderTest& plugin, const juce::MemoryBlock& state)
{
    vst3_host::Vst3Plugin loaded (vst3_host::binaryOf (juce::File (plugin.bundles.vst3)));
    if (! loaded.loaded())
        return {};
    loaded.setState (state);
    vst3_host::ByteStream forController (state);
    loaded.controller->setComponentState (&forController);
    loaded.start (rate, blockLength);
    return play ([&] (float** io) { loaded.process (io, channels, blockLength); });
}

//==============================================================================
// LV2: the state the plug-in saved (every key, as its type and bytes) and the value of each
// control port the host kept, by port index and symbol.
struct Lv2Session
{
    struct Key
    {
        std::string uri, type, bytes;
    };
    struct Control
    {
        int index;
        std::string symbol;
        float value;
    };
    std::vector<Key> state;
    std::vector<Control> controls;

    juce::String toText() const
    {
        juce::String text;
        for (const auto& k : state)
            text << "state " << k.uri << " " << k.type << " " << juce::Base64::toBase64 (k.bytes.data(), k.bytes.size()) << "\n";
        for (const auto& c : controls)
            text << "port " << c.index << " " << c.symbol << " " << juce::String::toHexString (test_support::bitsOf (c.value)) << "\n";
        return text;
    }

    static Lv2Session fromText (const juce::String& text)
    {
        Lv2Session session;
        for (const auto& line : juce::StringArray::fromLines (text))
        {
            auto words = juce::StringArray::fromTokens (line, " ", "");
            if (words.size() == 4 && words[0] == "state")
            {
                juce::MemoryOutputStream bytes;
                juce::Base64::convertFromBase64 (bytes, words[3]);
                session.state.push_back ({ words[1].toStdString(), words[2].toStdString(),
                                           std::string (static_cast<const char*> (bytes.getData()), bytes.getDataSize()) });
            }
            else if (words.size() == 4 && words[0] == "port")
            {
                const auto bits = (std::uint32_t) words[3].getHexValue64();
                float value;
                std::memcpy (&value, &bits, sizeof value);
                session.controls.push_back ({ words[1].getIntValue(), words[2].toStdString(), value });
            }
        }
        return session;
    }
};

// One instance of the plug-in's stereo LV2 plug-in: audio and output ports connected as the
// present build lays them out, control ports as `controls` gives them (by index), others left
// unconnected.
struct Lv2Rig
{
    Lv2Rig (const PluginUnderTest& plugin, const std::vector<Lv2Session::Control>& controls)
        : host (plugin.bundles.lv2, plugin.identity.lv2Uri, rate),
          ports (lv2_binding::portsOf (plugin.entry.description, channels)),
          audio (4, std::vector<float> ((size_t) blockLength)),
          values (ports.size() + controls.size(), 0.0f)
    {
        if (! host.loaded())
            return;
        int in = 0, out = 2;
        for (size_t i = 0; i < ports.size(); ++i)
        {
            const auto kind = ports[i].kind;
            if (kind == lv2_binding::PortKind::audioIn)
                host.connect ((uint32_t) i, audio[(size_t) in++].data());
            else if (kind == lv2_binding::PortKind::audioOut)
                host.connect ((uint32_t) i, audio[(size_t) out++].data());
            else if (kind != lv2_binding::PortKind::control)
                host.connect ((uint32_t) i, &values[i]);
        }
        for (size_t c = 0; c < controls.size(); ++c)
        {
            auto& slot = values[ports.size() + c];
            slot = controls[c].value;
            host.connect ((uint32_t) controls[c].index, &slot);
        }
        host.activate();
    }

    std::vector<float> play()
    {
        return session_fixtures::play ([&] (float** io)
        {
            for (int ch = 0; ch < channels; ++ch)
                std::copy_n (io[ch], blockLength, audio[(size_t) ch].begin());
            host.run ((uint32_t) blockLength);
            for (int ch = 0; ch < channels; ++ch)
                std::copy_n (audio[(size_t) (2 + ch)].begin(), blockLength, io[ch]);
        });
    }

    lv2_host::Plugin host;
    std::vector<lv2_binding::Port> ports;
    std::vector<std::vector<float>> audio;
    std::vector<float> values;
};

// The host set every control, played a block, and saved.
inline Lv2Session saveLv2 (const PluginUnderTest& plugin)
{
    const auto& d = plugin.entry.description;
    const auto ports = lv2_binding::portsOf (d, channels);
    const auto values = settingsOf (plugin);
    Lv2Session session;
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].kind == lv2_binding::PortKind::control)
            session.controls.push_back ({ (int) i, ports[i].symbol,
                                          lv2_binding::portValueOf (d.parameters[ports[i].item], values[(size_t) ports[i].item]) });

    Lv2Rig rig (plugin, session.controls);
    rig.play();
    lv2_host::Plugin::State state;
    if (rig.host.save (state) != LV2_STATE_SUCCESS)
        return {};
    for (const auto& [key, value] : state)
        session.state.push_back ({ rig.host.urids.uriOf (key), rig.host.urids.uriOf (value.type), value.bytes });
    return session;
}

// Restored as lilv restores a session: the controls at the TTL's defaults, the state, then the
// host's control values written, then blocks.
inline std::vector<float> playLv2 (const PluginUnderTest& plugin, const Lv2Session& session)
{
    const auto& d = plugin.entry.description;
    auto atDefaults = session.controls;
    for (auto& c : atDefaults)
        for (int i = 0; i < d.numParameters; ++i)
            if (c.symbol == d.parameters[i].key)
                c.value = lv2_binding::portRangeOf (d.parameters[i]).defaultValue;

    Lv2Rig rig (plugin, atDefaults);
    if (! rig.host.loaded())
        return {};
    lv2_host::Plugin::State state;
    for (const auto& k : session.state)
        state[rig.host.urids.id (k.uri)] = { rig.host.urids.id (k.type), k.bytes };
    if (rig.host.restore (state) != LV2_STATE_SUCCESS)
        return {};
    for (size_t c = 0; c < session.controls.size(); ++c)
        rig.values[rig.ports.size() + c] = session.controls[c].value;
    return rig.play();
}
}
