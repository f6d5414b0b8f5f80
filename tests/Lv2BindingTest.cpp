// The project's LV2 binding through the built bundles, in a raw host (Lv2Host.h): every variant
// with its ports, the output against the processor in-process bit for bit for any block length and
// any sharing of buffers, the state as JUCE's LV2 wrapper kept it (sessions of those builds load),
// hostile state texts, and the rule between a restored state and the host's controls.
#include "BothPlugins.h"
#include "Lv2Host.h"
#include "QuelvoxParameters.h"
#include "TestSupport.h"
#include "lv2/Lv2Layout.h"
#include "lv2/Lv2StateText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using test_support::bitsOf;
using test_support::PluginUnderTest;

constexpr double rate = 48000.0;
constexpr int maximumFrames = 8192;

// One instance of a variant, every port connected to buffers of its own: controls at the values a
// host starts them at (the TTL's defaults), audio in 0 and 1, out 2 and 3.
struct Rig
{
    Rig (const PluginUnderTest& plugin, const lv2_binding::Variant& v, bool offerMap = true)
        : host (plugin.bundles.lv2, v.uri, rate, offerMap),
          description (plugin.entry.description),
          ports (lv2_binding::portsOf (description, v)),
          channels (v.channels),
          audio (4, std::vector<float> (maximumFrames)),
          values (ports.size(), 0.0f)
    {
        if (! host.loaded())
            return;
        int in = 0, out = 2;
        for (size_t i = 0; i < ports.size(); ++i)
        {
            const auto& p = ports[i];
            if (p.kind == lv2_binding::PortKind::audioIn)
                host.connect ((uint32_t) i, audio[(size_t) in++].data());
            else if (p.kind == lv2_binding::PortKind::audioOut)
                host.connect ((uint32_t) i, audio[(size_t) out++].data());
            else if (p.kind == lv2_binding::PortKind::keyIn)
                continue;   // optional: left unconnected unless a test connects it
            else
            {
                if (p.kind == lv2_binding::PortKind::control)
                    values[i] = lv2_binding::portRangeOf (description.parameters[p.item]).defaultValue;
                host.connect ((uint32_t) i, &values[i]);
            }
        }
        host.activate();
    }

    float& control (int parameter)
    {
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].kind == lv2_binding::PortKind::control && ports[i].item == parameter)
                return values[i];
        return values[0];
    }

    lv2_host::Plugin host;
    const ProcessorDescription& description;
    std::vector<lv2_binding::Port> ports;
    int channels;
    std::vector<std::vector<float>> audio;
    std::vector<float> values;
};

// A display value as the parameter's control port holds it (the ratio as N in "N:1").
float portValueAtDisplay (const ParameterDescriptor& d, float display)
{
    return lv2_binding::portValueOf (d, d.normalisedOf (display));
}

// The processor the rig should be: its controls taken through the ports' inverse mappings.
std::unique_ptr<PluginProcessor> referenceFor (const PluginUnderTest& plugin, Rig& rig)
{
    auto p = plugin.createWith (rig.channels, rate, 512);
    for (int i = 0; i < rig.description.numParameters; ++i)
        p->setParameter (i, lv2_binding::normalisedOfPortValue (rig.description.parameters[i], rig.control (i)));
    return p;
}

// New control values a host may send: anywhere in range (toggles on or off), now and then outside.
void moveControls (Rig& rig, juce::Random& random)
{
    for (int i = 0; i < rig.description.numParameters; ++i)
    {
        if (random.nextInt (3) != 0)
            continue;
        const auto& d = rig.description.parameters[i];
        const auto range = lv2_binding::portRangeOf (d);
        rig.control (i) = d.isToggle() ? (float) random.nextInt (2)
                                       : range.minimum + (range.maximum - range.minimum) * (random.nextFloat() * 1.2f - 0.1f);
    }
}

void fillNoise (std::vector<float>& v, int n, juce::Random& random)
{
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = random.nextFloat() * 1.6f - 0.8f;
}

// One block of noise through the rig and through the reference processor: the same samples.
void expectSameBlock (Rig& rig, PluginProcessor& reference, juce::Random& random, int block, int n = 512)
{
    juce::AudioBuffer<float> expected (rig.channels, n);
    for (int c = 0; c < rig.channels; ++c)
    {
        fillNoise (rig.audio[(size_t) c], n, random);
        expected.copyFrom (c, 0, rig.audio[(size_t) c].data(), n);
    }
    rig.host.run ((uint32_t) n);
    juce::MidiBuffer midi;
    reference.processBlock (expected, midi);
    for (int c = 0; c < rig.channels; ++c)
        for (int k = 0; k < n; ++k)
            ASSERT_EQ (bitsOf (rig.audio[(size_t) (2 + c)][(size_t) k]), bitsOf (expected.getSample (c, k)))
                << "block " << block << " channel " << c << " sample " << k;
}

class Lv2Binding : public ::testing::TestWithParam<PluginUnderTest>
{
protected:
    std::vector<lv2_binding::Variant> variants() const
    {
        return lv2_binding::variantsOf (GetParam().identity, GetParam().entry.description);
    }
};
} // namespace

// Each variant, with the host's controls moving between blocks of any length, puts out exactly
// what the processor in-process does with the same values.
TEST_P (Lv2Binding, MatchesTheProcessorInProcessInEveryVariant)
{
    const auto& plugin = GetParam();
    for (const auto& v : variants())
    {
        SCOPED_TRACE (v.uri);
        Rig rig (plugin, v);
        ASSERT_TRUE (rig.host.loaded());
        juce::Random random (3);
        moveControls (rig, random);
        auto reference = referenceFor (plugin, rig);
        juce::MidiBuffer midi;

        for (int block = 0; block < 40; ++block)
        {
            if (block % 3 == 2)
            {
                moveControls (rig, random);
                for (int i = 0; i < rig.description.numParameters; ++i)
                    reference->setParameter (i, lv2_binding::normalisedOfPortValue (rig.description.parameters[i], rig.control (i)));
            }
            const int n = std::vector<int> { 1, 64, 256, 600, 5000, 0, 31 }[(size_t) block % 7];
            juce::AudioBuffer<float> expected (rig.channels, n);
            for (int c = 0; c < rig.channels; ++c)
            {
                fillNoise (rig.audio[(size_t) c], n, random);
                expected.copyFrom (c, 0, rig.audio[(size_t) c].data(), n);
            }
            rig.host.run ((uint32_t) n);
            reference->processBlock (expected, midi);
            for (int c = 0; c < rig.channels; ++c)
                for (int k = 0; k < n; ++k)
                    ASSERT_EQ (bitsOf (rig.audio[(size_t) (2 + c)][(size_t) k]), bitsOf (expected.getSample (c, k)))
                        << "block " << block << " channel " << c << " sample " << k;
        }
    }
}

// The output control ports: after every block the four meters hold the processor's peak levels in
// dB (20 log10, from -120 to +24), and ++quelvox's gain-reduction port how far its curve turns the
// level down (0 to 96 dB), ++varimo's correlation port the correlation of its left and right.
TEST_P (Lv2Binding, MetersAndGainReductionReachTheirPorts)
{
    const auto& plugin = GetParam();
    for (const auto& v : variants())
    {
        SCOPED_TRACE (v.uri);
        Rig rig (plugin, v);
        ASSERT_TRUE (rig.host.loaded());
        rig.control (0) = portValueAtDisplay (rig.description.parameters[0], rig.description.parameters[0].displayMin);   // ++quelvox: the strongest compression
        auto reference = referenceFor (plugin, rig);
        juce::MidiBuffer midi;
        juce::Random random (5);
        // To a ten-thousandth of a dB (the ports' own logarithm).
        const auto expectedDb = [] (double level, double lowest, double highest)
        {
            return std::clamp (level > 0.0 ? 20.0 * std::log10 (level) : lowest, lowest, highest);
        };
        int reductionsSeen = 0, correlationsSeen = 0;
        for (int block = 0; block < 8; ++block)
        {
            const int n = 300 + 97 * block;
            juce::AudioBuffer<float> expected (rig.channels, n);
            for (int c = 0; c < rig.channels; ++c)
            {
                fillNoise (rig.audio[(size_t) c], n, random);
                for (int k = 0; k < n; ++k)
                    rig.audio[(size_t) c][(size_t) k] *= block % 2 == 0 ? 1.0f : 0.01f;
                expected.copyFrom (c, 0, rig.audio[(size_t) c].data(), n);
            }
            rig.host.run ((uint32_t) n);
            reference->processBlock (expected, midi);

            const float levels[] = { reference->inLevel1.load(), reference->inLevel2.load(), reference->outLevel1.load(),
                                     reference->outLevel2.load() };
            for (size_t i = 0; i < rig.ports.size(); ++i)
            {
                const auto& port = rig.ports[i];
                if (port.kind == lv2_binding::PortKind::level)
                {
                    EXPECT_NEAR (rig.values[i], expectedDb (levels[port.item], -120.0, 24.0), 1.0e-4) << "block " << block << " meter " << port.item;
                }
                if (port.kind == lv2_binding::PortKind::gainReduction)
                {
                    EXPECT_NEAR (rig.values[i], -expectedDb (reference->appliedGain(), -96.0, 0.0), 1.0e-4) << "block " << block;
                    reductionsSeen += rig.values[i] > 1.0f ? 1 : 0;
                }
                if (port.kind == lv2_binding::PortKind::correlation)
                {
                    EXPECT_EQ (rig.values[i], reference->correlation()) << "block " << block;
                    ++correlationsSeen;
                }
            }
        }
        EXPECT_EQ (correlationsSeen > 0, plugin.entry.description.reportsCorrelation);
        if (plugin.entry.description.reportsGainReduction)
        {
            EXPECT_GT (reductionsSeen, 0);
        }
    }
}

// A host may run a block in place, or with an output shared or crossed with another channel's
// input: every way gives the samples of separate buffers, glides over the whole block included.
TEST_P (Lv2Binding, AnySharingOfBuffersGivesTheSameSamples)
{
    const auto& plugin = GetParam();
    enum Sharing { inPlace, crossed, outputsShared };
    for (const auto& v : variants())
        for (auto sharing : { inPlace, crossed, outputsShared })
        {
            if (v.channels < 2 && sharing != inPlace)
                continue;
            SCOPED_TRACE (testing::Message() << v.uri << " sharing " << (int) sharing);
            Rig separate (plugin, v), shared (plugin, v);
            ASSERT_TRUE (separate.host.loaded() && shared.host.loaded());

            // Ports of the shared rig onto its own buffers, as the sharing says.
            auto& a = shared.audio;
            if (sharing == inPlace)
                for (int c = 0; c < v.channels; ++c)
                    shared.host.connect ((uint32_t) (v.channels + c), a[(size_t) c].data());
            else if (sharing == crossed)
            {
                shared.host.connect (2, a[1].data());
                shared.host.connect (3, a[0].data());
            }
            else
                shared.host.connect (3, a[2].data());

            juce::Random random (8);
            for (int block = 0; block < 12; ++block)
            {
                if (block % 2 == 1)
                {
                    moveControls (separate, random);
                    shared.values = separate.values;
                }
                const int n = std::vector<int> { 600, 5000, 1, 1537 }[(size_t) block % 4];
                for (int c = 0; c < v.channels; ++c)
                {
                    fillNoise (separate.audio[(size_t) c], n, random);
                    a[(size_t) c] = separate.audio[(size_t) c];
                }
                separate.host.run ((uint32_t) n);
                shared.host.run ((uint32_t) n);

                // Where each output ended up; a shared output holds the later channel's.
                for (int c = 0; c < v.channels; ++c)
                {
                    const auto& got = sharing == inPlace ? a[(size_t) c]
                                    : sharing == crossed ? a[(size_t) (1 - c)]
                                                         : a[2];
                    const auto& want = separate.audio[(size_t) (sharing == outputsShared ? 3 : 2 + c)];
                    for (int k = 0; k < n; ++k)
                        ASSERT_EQ (bitsOf (got[(size_t) k]), bitsOf (want[(size_t) k])) << "block " << block << " channel " << c << " sample " << k;
                }
            }
        }
}

// A key variant's key ports in every way a host may connect them: on buffers of their own, one of
// two (heard by both channels), none (the detector hears the input), on the outputs' buffers (the
// key read before the output is written over it) or on the inputs'. Whatever the block's length,
// the output is the processor's in-process with that key on its key bus.
TEST_P (Lv2Binding, KeyPortsConnectedInAnyWayAreHeardAsTheyHold)
{
    const auto& plugin = GetParam();
    enum class Keys { own, right, none, onOutputs, onInputs };
    for (const auto& v : variants())
    {
        if (v.keyChannels == 0)
            continue;
        SCOPED_TRACE (v.uri);
        Rig rig (plugin, v);
        ASSERT_TRUE (rig.host.loaded());
        rig.control (quelvox::keySource) = 1.0f;
        rig.control (quelvox::threshold) = -40.0f;
        rig.control (quelvox::keyFilter) = 1.0f;
        auto reference = plugin.createWith (v.channels, rate, 512, v.keyChannels);
        for (int i = 0; i < rig.description.numParameters; ++i)
            reference->setParameter (i, lv2_binding::normalisedOfPortValue (rig.description.parameters[i], rig.control (i)));

        std::vector<std::vector<float>> keys (2, std::vector<float> (maximumFrames));
        std::vector<uint32_t> keyPorts;
        for (size_t i = 0; i < rig.ports.size(); ++i)
            if (rig.ports[i].kind == lv2_binding::PortKind::keyIn)
                keyPorts.push_back ((uint32_t) i);
        ASSERT_EQ ((int) keyPorts.size(), v.keyChannels);

        juce::Random random (17);
        int block = 0;
        for (auto arrangement : { Keys::own, Keys::right, Keys::none, Keys::onOutputs, Keys::onInputs, Keys::own })
            for (int n : { 512, 1, 1537, 5000 })
            {
                SCOPED_TRACE (testing::Message() << "arrangement " << (int) arrangement << ", " << n << " frames");
                for (int c = 0; c < v.channels; ++c)
                    fillNoise (rig.audio[(size_t) c], n, random);
                for (auto& key : keys)
                    fillNoise (key, n, random);

                // Where each key port reads, and what the processor's key bus gets for it.
                std::vector<const float*> heard;
                for (int c = 0; c < v.keyChannels; ++c)
                {
                    float* buffer = nullptr;
                    switch (arrangement)
                    {
                        case Keys::own:       buffer = keys[(size_t) c].data(); break;
                        case Keys::right:     buffer = c == v.keyChannels - 1 ? keys[(size_t) c].data() : nullptr; break;
                        case Keys::none:      break;
                        case Keys::onOutputs: buffer = rig.audio[(size_t) (2 + c)].data(); std::copy (keys[(size_t) c].begin(), keys[(size_t) c].begin() + n, buffer); break;
                        case Keys::onInputs:  buffer = rig.audio[(size_t) c].data(); break;
                    }
                    rig.host.connect (keyPorts[(size_t) c], buffer);
                    if (buffer != nullptr)
                        heard.push_back (buffer);
                }
                const int keyChannels = heard.empty() ? 0 : v.keyChannels;
                juce::AudioBuffer<float> expected (v.channels + keyChannels, n);
                for (int c = 0; c < v.channels; ++c)
                    expected.copyFrom (c, 0, rig.audio[(size_t) c].data(), n);
                for (int c = 0; c < keyChannels; ++c)
                    expected.copyFrom (v.channels + c, 0, heard[std::min ((size_t) c, heard.size() - 1)], n);

                rig.host.run ((uint32_t) n);
                juce::MidiBuffer midi;
                reference->processBlock (expected, midi);
                for (int c = 0; c < v.channels; ++c)
                    for (int k = 0; k < n; ++k)
                        ASSERT_EQ (bitsOf (rig.audio[(size_t) (2 + c)][(size_t) k]), bitsOf (expected.getSample (c, k)))
                            << "block " << block << " channel " << c << " sample " << k;
                ++block;
            }
    }
}

// The state a host saves is the plug-in's blob in JUCE's text form, under the key JUCE's wrapper
// used; it restores into a fresh instance exactly. A host without a URID map can neither save nor
// restore, but the plug-in runs.
TEST_P (Lv2Binding, StateIsTheBlobInJucesTextUnderItsKey)
{
    const auto& plugin = GetParam();
    const auto v = variants().front();
    Rig source (plugin, v);
    juce::Random random (4);
    moveControls (source, random);
    source.host.run (64);

    lv2_host::Plugin::State state;
    ASSERT_EQ (source.host.save (state), LV2_STATE_SUCCESS);
    ASSERT_EQ (state.size(), 2u);
    const auto stateKey = source.host.urids.id (v.uri + ":StateString"), controlsKey = source.host.urids.id (v.uri + ":Controls");
    ASSERT_EQ (state.count (stateKey), 1u);
    const auto text = state[stateKey].bytes;
    juce::MemoryBlock blob;
    referenceFor (plugin, source)->getStateInformation (blob);
    EXPECT_EQ (text, lv2_binding::stateTextOf (blob) + std::string (1, '\0'));

    // Beside it, the value each control port held, exactly.
    ASSERT_EQ (state.count (controlsKey), 1u);
    const juce::StringArray controls = juce::StringArray::fromTokens (juce::String (state[controlsKey].bytes.c_str()), " ", "");
    ASSERT_EQ (controls.size(), source.description.numParameters);
    for (int i = 0; i < source.description.numParameters; ++i)
    {
        EXPECT_EQ (controls[i].upToFirstOccurrenceOf ("=", false, false), source.description.parameters[i].key);
        EXPECT_EQ (bitsOf (std::strtof (controls[i].fromFirstOccurrenceOf ("=", false, false).toRawUTF8(), nullptr)), bitsOf (source.control (i)));
    }

    Rig target (plugin, v);
    ASSERT_EQ (target.host.restore (source.host.stateWithText (v.uri, text.c_str())), LV2_STATE_SUCCESS);
    lv2_host::Plugin::State again;
    target.host.save (again);
    EXPECT_EQ (again[stateKey].bytes, text);

    Rig bare (plugin, v, false);
    ASSERT_TRUE (bare.host.loaded());
    bare.host.run (64);
    lv2_host::Plugin::State none;
    EXPECT_EQ (bare.host.save (none), LV2_STATE_ERR_NO_FEATURE);
}

// Texts no build wrote are refused whole: the instance keeps its state.
TEST_P (Lv2Binding, HostileStateTextsAreRefusedWhole)
{
    const auto& plugin = GetParam();
    const auto v = variants().front();
    juce::MemoryBlock valid;
    plugin.create()->getStateInformation (valid);
    const auto good = lv2_binding::stateTextOf (valid);
    juce::MemoryBlock other;
    other.append ("not a state", 11);

    const std::pair<const char*, std::string> cases[] = {
        { "a size of 2 GB", "2000000000." + good.substr (good.find ('.') + 1) },
        { "a negative size", "-5." + good.substr (good.find ('.') + 1) },
        { "no size", good.substr (good.find ('.')) },
        { "no dot", "12345" },
        { "one character short", good.substr (0, good.size() - 1) },
        { "one character long", good + "A" },
        { "a character outside JUCE's alphabet", good.substr (0, good.size() - 1) + "/" },
        { "bytes that are no state", lv2_binding::stateTextOf (other) },
        { "nothing", "" },
    };
    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        Rig rig (plugin, v);
        rig.host.run (16);
        lv2_host::Plugin::State before;
        rig.host.save (before);
        EXPECT_NE (rig.host.restore (rig.host.stateWithText (v.uri, text)), LV2_STATE_SUCCESS);
        lv2_host::Plugin::State after;
        rig.host.save (after);
        EXPECT_EQ (after.begin()->second.bytes, before.begin()->second.bytes);
    }
}

// Sessions saved with the builds on JUCE's LV2 wrapper (tests/data/lv2) load: their hosts restore
// no control ports (those builds had none), so the restored values play until the host moves a
// control, and then that control's value does.
TEST_P (Lv2Binding, SessionsOfTheJuceWrappedBuildRestore)
{
    const auto& plugin = GetParam();
    const auto v = variants().front();
    const auto text = juce::File (VK_LV2_SESSIONS).getChildFile (juce::String (plugin.key) + "-juce-lv2-state.txt").loadFileAsString().trim();
    ASSERT_TRUE (text.isNotEmpty());

    Rig rig (plugin, v);
    ASSERT_EQ (rig.host.restore (rig.host.stateWithText (v.uri, text.toStdString())), LV2_STATE_SUCCESS);

    juce::MemoryBlock blob;
    ASSERT_TRUE (blob.fromBase64Encoding (text));
    auto reference = plugin.createWith (rig.channels, rate, 512);
    reference->setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_NE (reference->getParameter (0), plugin.create()->getParameter (0));

    juce::Random random (6);
    for (int block = 0; block < 4; ++block)
        expectSameBlock (rig, *reference, random, block);

    // Saved again by this build, with the host's controls still at their defaults, and restored by
    // a host that writes those defaults back after the state: the state still plays (its record of
    // what the host's controls held tells the defaults from a move).
    {
        lv2_host::Plugin::State saved;
        ASSERT_EQ (rig.host.save (saved), LV2_STATE_SUCCESS);
        Rig again (plugin, v);
        auto fresh = plugin.createWith (again.channels, rate, 512);
        fresh->setStateInformation (blob.getData(), (int) blob.getSize());
        for (auto& value : again.values)
            value = -12345.0f;   // whatever the host held before
        ASSERT_EQ (again.host.restore (saved), LV2_STATE_SUCCESS);
        again.values = rig.values;
        juce::Random same (6);
        for (int block = 0; block < 4; ++block)
            expectSameBlock (again, *fresh, same, block);
    }

    // The host moves the first control: from then on it counts.
    const auto& first = rig.description.parameters[0];
    rig.control (0) = portValueAtDisplay (first, first.displayMin);
    reference->setParameter (0, first.normalisedOf (first.displayMin));
    for (int block = 4; block < 8; ++block)
        expectSameBlock (rig, *reference, random, block);
}

// A restored state plays until the host moves a control, and a move is counted from the moment the
// state arrived, whenever the host writes it: before the first block (JUCE's LV2 host restores in
// prepareToPlay and then sets its values) or later. A value the host wrote before the restore is
// what the state replaces; the same value written again, or the state's own setting written back
// (lilv writes a session's port values right after the state), is not a move.
TEST_P (Lv2Binding, AControlWrittenAfterARestoreIsAMove)
{
    const auto& plugin = GetParam();
    const auto v = variants().front();
    const auto& first = plugin.entry.description.parameters[0];

    // The state: every control moved, the first one away from both ends.
    Rig source (plugin, v);
    juce::Random settings (12);
    moveControls (source, settings);
    source.control (0) = portValueAtDisplay (first, first.displayMin + 0.3f * (first.displayMax - first.displayMin));
    source.host.run (64);
    lv2_host::Plugin::State state;
    ASSERT_EQ (source.host.save (state), LV2_STATE_SUCCESS);
    juce::MemoryBlock blob;
    referenceFor (plugin, source)->getStateInformation (blob);

    enum Step { restore, write, writeSame, writeStateSetting, runOne };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool writeCounts;   // the written value plays from the first block after the steps
    };
    const Case cases[] = {
        { "restore, then write", { restore, write }, true },
        { "write, then restore", { write, restore }, false },
        { "restore, no write", { restore }, false },
        { "restore, then the same value written again", { restore, writeSame }, false },
        { "restore, then the state's own setting written", { restore, writeStateSetting }, false },
        { "restore, run a block, then write", { restore, runOne, write }, true },
        { "write, restore, the same value written again", { write, restore, write }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (plugin, v);
        auto reference = plugin.createWith (rig.channels, rate, 512);
        juce::Random random (7);
        int block = 0;
        for (auto step : c.steps)
        {
            switch (step)
            {
                case restore:
                    ASSERT_EQ (rig.host.restore (state), LV2_STATE_SUCCESS);
                    reference->setStateInformation (blob.getData(), (int) blob.getSize());
                    break;
                case write:             rig.control (0) = portValueAtDisplay (first, first.displayMin); break;
                case writeSame:         rig.control (0) = rig.control (0); break;
                case writeStateSetting: rig.control (0) = lv2_binding::portValueOf (first, reference->getParameter (0)); break;
                case runOne:            expectSameBlock (rig, *reference, random, block++); break;
            }
        }
        if (c.writeCounts)
            reference->setParameter (0, first.normalisedOf (first.displayMin));
        for (int n = 0; n < 3; ++n)
            expectSameBlock (rig, *reference, random, block++);
    }
}

// The host's log hears of a restored state only where the host's controls, as it set them up for
// the first block, show other settings than the state: not after an untouched save and restore
// (whose float round trip display -> normalised -> display is not exact), nor where the host
// writes the state's settings to its controls; and then it names the controls that differ.
TEST_P (Lv2Binding, TheLogNamesTheControlsThatDisagreeWithARestoredState)
{
    const auto& plugin = GetParam();
    const auto v = variants().front();
    const auto& description = plugin.entry.description;

    // Every control away from its start value.
    Rig rig (plugin, v);
    for (int i = 0; i < description.numParameters; ++i)
    {
        const auto& d = description.parameters[i];
        rig.control (i) = d.isToggle() ? 1.0f - d.startDisplayValue() : portValueAtDisplay (d, d.displayMin + 0.37f * (d.displayMax - d.displayMin));
    }
    rig.host.run (64);
    lv2_host::Plugin::State state;
    ASSERT_EQ (rig.host.save (state), LV2_STATE_SUCCESS);

    // Saved and at once restored, nothing touched.
    ASSERT_EQ (rig.host.restore (state), LV2_STATE_SUCCESS);
    rig.host.run (64);
    rig.host.doScheduledWork();
    EXPECT_EQ (rig.host.warnings, std::vector<std::string> {});

    // Into a fresh instance whose host writes the state's settings to its controls after the
    // state, as lilv does.
    Rig lilvLike (plugin, v);
    ASSERT_EQ (lilvLike.host.restore (state), LV2_STATE_SUCCESS);
    lilvLike.values = rig.values;
    lilvLike.host.run (64);
    lilvLike.host.doScheduledWork();
    EXPECT_EQ (lilvLike.host.warnings, std::vector<std::string> {});

    // Into a fresh instance whose controls stay at their start values: every control that shows
    // another setting is named, once.
    Rig fresh (plugin, v);
    ASSERT_EQ (fresh.host.restore (state), LV2_STATE_SUCCESS);
    fresh.host.run (64);
    fresh.host.run (64);
    fresh.host.doScheduledWork();
    juce::StringArray differing;
    for (int i = 0; i < description.numParameters; ++i)
        differing.add (description.parameters[i].key);
    ASSERT_EQ (fresh.host.warnings.size(), 1u);
    EXPECT_NE (fresh.host.warnings[0].find ("(" + differing.joinIntoString (", ").toStdString() + ")"), std::string::npos)
        << fresh.host.warnings[0];
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, Lv2Binding, test_support::bothPlugins(), test_support::pluginName);

// Hosts end their feature lists in more than one way: a null entry, or (lv2file) an entry whose
// URI is null. Either ends the list; what comes before it is used.
TEST (Lv2Features, AListEndedByAnEntryWithoutAUriIsReadUpToIt)
{
    for (const auto& plugin : test_support::plugins())
    {
        const auto v = lv2_binding::variantsOf (plugin.identity, plugin.entry.description).front();
        lv2_host::Plugin loaded (plugin.bundles.lv2, v.uri, rate);
        ASSERT_TRUE (loaded.loaded());
        lv2_host::UridMap urids;
        const LV2_Feature map { LV2_URID__map, &urids.map }, end { nullptr, nullptr };
        const LV2_Feature* features[] = { &map, &end, nullptr };
        auto* handle = loaded.descriptor->instantiate (loaded.descriptor, rate, plugin.bundles.lv2, features);
        ASSERT_NE (handle, nullptr) << plugin.name;
        loaded.descriptor->cleanup (handle);
    }
}

namespace
{
// A session of the LV2 build whose ports held display values (the ratio as its slope): the state
// text and each control port's value by symbol.
struct OldSession
{
    std::string state;
    std::map<std::string, float> ports;
};

OldSession oldSessionOf (const PluginUnderTest& plugin)
{
    OldSession session;
    const auto lines = juce::StringArray::fromLines (juce::File (VK_LV2_SESSIONS).getChildFile (juce::String (plugin.key) + "-lv2-minor0-session.txt")
                                                         .loadFileAsString());
    for (const auto& line : lines)
    {
        const auto word = line.upToFirstOccurrenceOf (" ", false, false), rest = line.fromFirstOccurrenceOf (" ", false, false);
        if (word == "state")
            session.state = rest.toStdString();
        else if (word.isNotEmpty())
            session.ports[word.toStdString()] = rest.getFloatValue();
    }
    return session;
}

void writePorts (Rig& rig, const std::map<std::string, float>& ports)
{
    for (int i = 0; i < rig.description.numParameters; ++i)
        if (const auto found = ports.find (rig.description.parameters[i].key); found != ports.end())
            rig.control (i) = found->second;
}
} // namespace

// Sessions saved while the control ports held display values (the ratio's port then held the
// slope: 0.25 for 4:1) play as they were saved, whichever way the host restores them: the port
// values after the state (lilv), before it, or none; and again once this build has saved them
// (its state then records the host's stale port values). Then a real move counts, in the port's
// present meaning (4 is 4:1). The host's log names the controls that now show another setting.
TEST_P (Lv2Binding, SessionsOfTheMinorVersion0BuildPlayAsSaved)
{
    const auto& plugin = GetParam();
    const auto v = variants().front();
    const auto session = oldSessionOf (plugin);
    ASSERT_FALSE (session.state.empty());
    int released = 0;
    for (int i = 0; i < plugin.entry.description.numParameters; ++i)
        released += plugin.entry.description.parameters[i].since == firstReleaseVersion ? 1 : 0;
    ASSERT_EQ ((int) session.ports.size(), released);

    juce::MemoryBlock blob;
    ASSERT_TRUE (blob.fromBase64Encoding (session.state));
    const auto expectedWarning = plugin.entry.description.reportsGainReduction ? std::string ("(ratio)") : std::string();

    enum class Ports { afterTheState, beforeTheState, none };
    for (const auto order : { Ports::afterTheState, Ports::beforeTheState, Ports::none })
    {
        SCOPED_TRACE ((int) order);
        Rig rig (plugin, v);
        auto reference = plugin.createWith (rig.channels, rate, 512);
        reference->setStateInformation (blob.getData(), (int) blob.getSize());
        if (order == Ports::beforeTheState)
            writePorts (rig, session.ports);
        ASSERT_EQ (rig.host.restore (rig.host.stateWithText (v.uri, session.state)), LV2_STATE_SUCCESS);
        if (order == Ports::afterTheState)
            writePorts (rig, session.ports);

        juce::Random random (15);
        for (int block = 0; block < 3; ++block)
            expectSameBlock (rig, *reference, random, block);
        rig.host.doScheduledWork();
        if (order == Ports::afterTheState && ! expectedWarning.empty())
        {
            ASSERT_EQ (rig.host.warnings.size(), 1u);
            EXPECT_NE (rig.host.warnings[0].find (expectedWarning), std::string::npos) << rig.host.warnings[0];
        }

        // Saved by this build and restored by a host that writes back the values it kept.
        lv2_host::Plugin::State saved;
        ASSERT_EQ (rig.host.save (saved), LV2_STATE_SUCCESS);
        Rig again (plugin, v);
        auto fresh = plugin.createWith (again.channels, rate, 512);
        fresh->setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_EQ (again.host.restore (saved), LV2_STATE_SUCCESS);
        again.values = rig.values;
        for (int block = 3; block < 6; ++block)
            expectSameBlock (again, *fresh, random, block);

        // A move, as the port reads now.
        const auto& first = plugin.entry.description.parameters[0];
        const float moved = lv2_binding::portRangeOf (first).maximum;
        again.control (0) = moved;
        fresh->setParameter (0, lv2_binding::normalisedOfPortValue (first, moved));
        for (int block = 6; block < 8; ++block)
            expectSameBlock (again, *fresh, random, block);
    }
}

// The inline picture in Ardour's mixer strip: ++quelvox offers one (++varimo none); it asks the
// host to draw again when its level, its reduction or a control moves, at most 30 times a second,
// and not while nothing changes; the picture fits the size the host gives (square, down to 8
// pixels, up to 1024) and shows the curve in the panel's accent over an opaque background.
TEST_P (Lv2Binding, TheInlinePictureFollowsTheSound)
{
    const auto& plugin = GetParam();
    for (const auto& v : variants())
    {
        SCOPED_TRACE (v.uri);
        Rig rig (plugin, v);
        ASSERT_TRUE (rig.host.loaded());
        if (! plugin.entry.description.drawsInlineDisplay)
        {
            EXPECT_EQ (rig.host.renderInline (80, 80), nullptr);
            continue;
        }

        juce::Random random (9);
        const auto play = [&] (int blocks, float level)
        {
            for (int b = 0; b < blocks; ++b)
            {
                for (int c = 0; c < rig.channels; ++c)
                {
                    fillNoise (rig.audio[(size_t) c], 256, random);
                    for (int k = 0; k < 256; ++k)
                        rig.audio[(size_t) c][(size_t) k] *= level;
                }
                rig.host.run (256);
            }
        };
        play (375, 1.0f);   // two seconds of loud noise
        const int loud = rig.host.drawsQueued.load();
        EXPECT_GE (loud, 1);
        EXPECT_LE (loud, 61);
        play (375, 0.0f);   // the meters fall, the reduction goes
        play (375, 0.0f);
        const int settled = rig.host.drawsQueued.load();
        play (375, 0.0f);   // silence that stays silence: nothing to draw
        EXPECT_EQ (rig.host.drawsQueued.load(), settled);
        rig.control (1) = -40.0f;   // the threshold moves
        play (20, 0.0f);
        EXPECT_EQ (rig.host.drawsQueued.load(), settled + 1);

        auto* surface = rig.host.renderInline (80, 300);
        ASSERT_NE (surface, nullptr);
        EXPECT_EQ (surface->width, 80);
        EXPECT_EQ (surface->height, 80);
        ASSERT_GE (surface->stride, 80 * 4);
        int opaque = 0, accent = 0;
        const auto colour = juce::Colour (200, 107, 168);
        for (int y = 0; y < surface->height; ++y)
            for (int x = 0; x < surface->width; ++x)
            {
                std::uint32_t pixel;
                std::memcpy (&pixel, surface->data + y * surface->stride + x * 4, 4);
                opaque += (pixel >> 24) == 0xff ? 1 : 0;
                const auto r = (int) ((pixel >> 16) & 0xff), g = (int) ((pixel >> 8) & 0xff), b = (int) (pixel & 0xff);
                accent += std::abs (r - colour.getRed()) + std::abs (g - colour.getGreen()) + std::abs (b - colour.getBlue()) < 30 ? 1 : 0;
            }
        EXPECT_EQ (opaque, 80 * 80);
        EXPECT_GT (accent, 40);   // a line across the plot

        EXPECT_EQ (rig.host.renderInline (200, 50)->height, 50);
        EXPECT_EQ (rig.host.renderInline (100000, 100000)->width, 1024);
        EXPECT_EQ (rig.host.renderInline (7, 100), nullptr);
        EXPECT_EQ (rig.host.renderInline (100, 0), nullptr);
    }
}
