// The built bundles, loaded through JUCE's own VST3 and LV2 hosts, against the processor run
// in-process: same identity, same parameters, and the same output sample for sample.
#include "BothPlugins.h"
#include "ProjectVersion.h"
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"
#include "lv2/Lv2Layout.h"
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

#include <functional>

using test_support::bitsOf;
using test_support::Stereo;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using test_support::PluginUnderTest;

// The settings applied to both sides, one stretch of audio each: a spread over every parameter's
// range with the switches off, set after prepareToPlay and before the first block (JUCE's LV2 host
// restores the plug-in's state in prepareToPlay: values set after it must count), the values a
// processor starts with, then another spread with the switches on (the gains ramping from one to
// the next).
std::vector<std::vector<float>> settingsOf (const PluginUnderTest& plugin)
{
    const auto& description = plugin.entry.description;
    std::vector<std::vector<float>> settings (3);
    juce::Random random (11);
    for (int i = 0; i < description.numParameters; ++i)
    {
        const auto& d = description.parameters[i];
        settings[0].push_back (d.isToggle() ? 0.0f : random.nextFloat());
        settings[1].push_back (d.startValue);
        settings[2].push_back (d.isToggle() ? 1.0f : random.nextFloat());
    }
    return settings;
}

struct Load
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
};

Load loadFirst (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);
    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return { std::move (instance), *types[0] };
}

Load loadLv2 (juce::LV2PluginFormat& format, const juce::String& bundlePath, const juce::String& uri)
{
    const juce::File bundle (bundlePath);
    EXPECT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
    return loadFirst (format, uri);
}

void expectIdentity (const PluginUnderTest& plugin, const juce::PluginDescription& d)
{
    EXPECT_EQ (d.name, plugin.name);
    EXPECT_EQ (d.manufacturerName, plugin.identity.manufacturer);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_FALSE (d.isInstrument);
}

// The hosted parameter for each of our indexes, found by key: an LV2 host by the control port's
// symbol, a VST3 host by the parameter's name. JUCE's VST3 wrapper adds its own parameters (a
// bypass switch, a program list) after ours; `extras` names them.
//
// A VST3 host asks the plug-in for values and defaults. An LV2 host starts each control at the
// bundle's default, the value the processor starts with in display units, and normalises linearly
// over the display range.
enum class ValuesFrom { plugin, ttl };

const ParameterDescriptor& descriptorOf (const PluginUnderTest& plugin, int index)
{
    return plugin.entry.description.parameters[index];
}

// How an LV2 host's linear normalisation over a control port's range sees a port value, and back.
float lv2HostValue (const ParameterDescriptor& d, float portValue)
{
    const auto range = lv2_binding::portRangeOf (d);
    return juce::NormalisableRange<float> (range.minimum, range.maximum).convertTo0to1 (portValue);
}
float lv2PortValue (const ParameterDescriptor& d, float hostValue)
{
    const auto range = lv2_binding::portRangeOf (d);
    return juce::NormalisableRange<float> (range.minimum, range.maximum).convertFrom0to1 (hostValue);
}

juce::String keyOf (juce::AudioProcessorParameter& param, ValuesFrom valuesFrom)
{
    if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (&param); hosted != nullptr && valuesFrom == ValuesFrom::ttl)
        return hosted->getParameterID().fromFirstOccurrenceOf ("sym:", false, false);   // JUCE's ID for a control port
    return param.getName (100);
}

std::vector<juce::AudioProcessorParameter*> matchParameters (const PluginUnderTest& plugin,
                                                             juce::AudioPluginInstance& hosted,
                                                             const juce::StringArray& extras,
                                                             ValuesFrom valuesFrom)
{
    const auto reference = plugin.create();
    std::vector<juce::AudioProcessorParameter*> matched ((size_t) reference->getDescription().numParameters, nullptr);
    juce::StringArray others;

    for (auto* param : hosted.getParameters())
    {
        bool found = false;
        for (int i = 0; i < reference->getDescription().numParameters; ++i)
        {
            const auto& d = descriptorOf (plugin, i);
            if (keyOf (*param, valuesFrom) == (valuesFrom == ValuesFrom::ttl ? d.key : d.name))
            {
                EXPECT_EQ (matched[(size_t) i], nullptr) << "duplicate " << reference->getParameterName (i);
                matched[(size_t) i] = param;
                found = true;
            }
        }
        if (! found)
            others.add (param->getName (100));
    }

    EXPECT_EQ (others, extras);
    for (int i = 0; i < reference->getDescription().numParameters; ++i)
    {
        if (matched[(size_t) i] == nullptr)
        {
            ADD_FAILURE() << "no hosted parameter named " << reference->getParameterName (i);
            continue;
        }
        const float defaultValue = reference->getParameterDefaultValue (i);
        if (valuesFrom == ValuesFrom::plugin)
        {
            EXPECT_EQ (matched[(size_t) i]->getValue(), reference->getParameter (i)) << i;
            EXPECT_EQ (matched[(size_t) i]->getDefaultValue(), defaultValue) << i;
        }
        else
        {
            const auto& d = descriptorOf (plugin, i);
            const float hostDefault = lv2HostValue (d, lv2_binding::portRangeOf (d).defaultValue);
            EXPECT_EQ (matched[(size_t) i]->getValue(), hostDefault) << i;
            EXPECT_EQ (matched[(size_t) i]->getDefaultValue(), hostDefault) << i;
        }
    }
    return matched;
}

// Runs the same noise through the hosted plug-in and the in-process processor, stretch by
// stretch with the plug-in's settings, and expects identical samples. Settings are normalised
// values; an LV2 host sends them as display values, which the plug-in maps back through its own
// range, so the reference gets the value that way round trip gives.
void expectSameOutput (const PluginUnderTest& plugin, juce::AudioPluginInstance& hosted,
                       const std::vector<juce::AudioProcessorParameter*>& params, ValuesFrom valuesFrom, int channels = 2)
{
    auto reference = plugin.create();
    reference->setPlayConfigDetails (channels, channels, sampleRate, blockSize);
    hosted.prepareToPlay (sampleRate, blockSize);

    const auto input = Stereo::noise (blockSize * 4, 3);
    juce::MidiBuffer midi;

    const auto settings = settingsOf (plugin);
    for (size_t s = 0; s < settings.size(); ++s)
    {
        for (int i = 0; i < (int) settings[s].size(); ++i)
        {
            float hostValue = settings[s][(size_t) i], value = hostValue;
            if (valuesFrom == ValuesFrom::ttl)
            {
                // The host sends the port value its normalisation gives; the plug-in maps it back.
                const auto& d = descriptorOf (plugin, i);
                hostValue = lv2HostValue (d, lv2_binding::portValueOf (d, value));
                value = lv2_binding::normalisedOfPortValue (d, lv2PortValue (d, hostValue));
                EXPECT_NEAR (value, settings[s][(size_t) i], 1.0e-5f) << "setting " << s << " parameter " << i;
            }
            if (params[(size_t) i] != nullptr)
                params[(size_t) i]->setValue (hostValue);
            reference->setParameter (i, value);
        }

        for (int start = 0; start < input.size(); start += blockSize)
        {
            juce::AudioBuffer<float> a (channels, blockSize), b (channels, blockSize);
            for (auto* buffer : { &a, &b })
            {
                buffer->copyFrom (0, 0, input.left.data() + start, blockSize);
                if (channels > 1)
                    buffer->copyFrom (1, 0, input.right.data() + start, blockSize);
            }
            hosted.processBlock (a, midi);
            reference->processBlock (b, midi);

            for (int ch = 0; ch < channels; ++ch)
                for (int k = 0; k < blockSize; ++k)
                    ASSERT_EQ (bitsOf (a.getSample (ch, k)), bitsOf (b.getSample (ch, k)))
                        << "setting " << s << " block at " << start << " channel " << ch << " sample " << k
                        << ": " << a.getSample (ch, k) << " vs " << b.getSample (ch, k);
        }
    }

    hosted.releaseResources();
}
} // namespace

class HostedVst3 : public ::testing::TestWithParam<PluginUnderTest> {};

TEST_P (HostedVst3, MatchesTheProcessorInProcessInEveryLayout)
{
    const auto& plugin = GetParam();
    juce::VST3PluginFormat format;
    auto load = loadFirst (format, plugin.bundles.vst3);
    ASSERT_NE (load.instance, nullptr) << "could not load " << plugin.bundles.vst3;

    EXPECT_EQ (load.description.pluginFormatName, "VST3");
    EXPECT_EQ (load.description.version, project_version::text);
    expectIdentity (plugin, load.description);

    // JUCE's VST3 wrapper adds its bypass, and a program list where there is more than one program.
    const auto reference = plugin.create();
    // JUCE's host lists the parameters in the plug-in's order: the meters after ours,
    // then the wrapper's bypass and program list.
    juce::StringArray extras;
    for (auto* meter : reference->meterParameters())
        extras.add (meter->getName (100));
    extras.add ("Bypass");
    if (reference->getNumPrograms() > 1)
        extras.add ("Program");
    const auto params = matchParameters (plugin, *load.instance, extras, ValuesFrom::plugin);
    for (int i = 0; i < reference->getDescription().numParameters; ++i)
    {
        // VST3 hosts see our order, the readable names, the values in words and numbers and the
        // units as labels.
        const auto& d = descriptorOf (plugin, i);
        auto* hosted = load.instance->getParameters()[hostIndexOf (plugin.entry.description, i)];
        EXPECT_EQ (hosted, params[(size_t) i]);
        EXPECT_EQ (hosted->getName (100), d.name);
        EXPECT_EQ (hosted->getCurrentValueAsText(), parameter_text::valueText (d, reference->getParameterScaled (i)));
        EXPECT_EQ (hosted->getLabel(), parameter_text::unitLabel (d));
    }

    // The layouts on offer, each in a fresh instance (the engines keep their state for an
    // instance's life), matching the processor sample for sample.
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channels");
        auto fresh = loadFirst (format, plugin.bundles.vst3);
        ASSERT_NE (fresh.instance, nullptr);
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        const bool offered = std::find (plugin.layouts.begin(), plugin.layouts.end(), channels) != plugin.layouts.end();
        // The key bus (where there is one) stays off here.
        juce::AudioProcessor::BusesLayout layout { { set }, { set } };
        if (fresh.instance->getBusCount (true) > 1)
            layout.inputBuses.add (juce::AudioChannelSet::disabled());
        ASSERT_EQ (fresh.instance->setBusesLayout (layout), offered);
        if (offered)
            expectSameOutput (plugin, *fresh.instance, matchParameters (plugin, *fresh.instance, extras, ValuesFrom::plugin),
                              ValuesFrom::plugin, channels);
    }
}

// The key bus through JUCE's VST3 host, as hosts that route sidechains use it: "Sidechain", an
// auxiliary input that is off until the host turns it on; off, mono or stereo beside each main
// layout and nothing wider; and once on, the key the host hands over is heard exactly as the
// processor hears it in-process.
TEST_P (HostedVst3, TheKeyBusIsHeardAsInProcess)
{
    const auto& plugin = GetParam();
    if (! plugin.entry.description.takesKey)
        GTEST_SKIP() << plugin.name << " takes no key";
    juce::VST3PluginFormat format;
    for (const int channels : plugin.layouts)
        for (const int keyChannels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, key " << keyChannels);
            auto load = loadFirst (format, plugin.bundles.vst3);
            ASSERT_NE (load.instance, nullptr);
            auto& hosted = *load.instance;
            ASSERT_EQ (hosted.getBusCount (true), 2);
            EXPECT_EQ (hosted.getBus (true, 1)->getName(), "Sidechain");
            EXPECT_FALSE (hosted.getBus (true, 1)->isEnabled());

            const auto main = juce::AudioChannelSet::canonicalChannelSet (channels);
            EXPECT_FALSE (hosted.setBusesLayout ({ { main, juce::AudioChannelSet::createLCR() }, { main } }));
            ASSERT_TRUE (hosted.setBusesLayout ({ { main, juce::AudioChannelSet::canonicalChannelSet (keyChannels) }, { main } }));

            auto reference = plugin.createWith (channels, sampleRate, blockSize, keyChannels);
            const std::pair<const char*, float> settings[] = { { "key", 1.0f }, { "threshold", 0.3f }, { "ratio", 0.0f }, { "keyfilter", 1.0f } };
            for (const auto& [key, value] : settings)
                for (int i = 0; i < plugin.entry.description.numParameters; ++i)
                    if (juce::String (plugin.entry.description.parameters[i].key) == key)
                    {
                        hosted.getParameters()[hostIndexOf (plugin.entry.description, i)]->setValue (value);
                        reference->setParameter (i, value);
                    }

            hosted.prepareToPlay (sampleRate, blockSize);
            reference->prepareToPlay (sampleRate, blockSize);
            // The input under the threshold (-42 dB), the key far above it.
            const auto input = Stereo::noise (blockSize * 8, 5, 0.002f), key = Stereo::noise (blockSize * 8, 6, 0.9f);
            juce::MidiBuffer midi;
            float duringKey = 1.0f;
            for (int start = 0; start < input.size(); start += blockSize)
            {
                juce::AudioBuffer<float> a (channels + keyChannels, blockSize), b (channels + keyChannels, blockSize);
                for (auto* buffer : { &a, &b })
                {
                    for (int c = 0; c < channels; ++c)
                        buffer->copyFrom (c, 0, (c == 0 ? input.left : input.right).data() + start, blockSize);
                    // The key loud in the first half, silent after it.
                    for (int c = 0; c < keyChannels; ++c)
                        buffer->copyFrom (channels + c, 0, (c == 0 ? key.left : key.right).data() + start, blockSize,
                                          start < input.size() / 2 ? 1.0f : 0.0f);
                }
                hosted.processBlock (a, midi);
                reference->processBlock (b, midi);
                for (int c = 0; c < channels; ++c)
                    for (int k = 0; k < blockSize; ++k)
                        ASSERT_EQ (bitsOf (a.getSample (c, k)), bitsOf (b.getSample (c, k))) << "block at " << start << " channel " << c;
                if (start < input.size() / 2)
                    duringKey = reference->appliedGain();
            }
            EXPECT_LT (duringKey, 0.1f) << "the loud key turned the quiet input down";
            hosted.releaseResources();
        }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, HostedVst3, test_support::bothPlugins(), test_support::pluginName);

// After a state restore the host's own view of every parameter is the restored value: the LV2
// wrapper learns it from the plug-in's announcement (before it, hosts kept showing the old
// values), the VST3 host reads it back from the controller.
// `byHostIndex`: the hosted list is in the hosts' order (VST3), not the store's (LV2 ports).
static void expectHostValuesFollowARestoredState (const PluginUnderTest& plugin, juce::AudioPluginInstance& source, juce::AudioPluginInstance& target,
                                                  bool byHostIndex)
{
    const int n = plugin.entry.description.numParameters;
    const auto at = [&] (int i) { return byHostIndex ? hostIndexOf (plugin.entry.description, i) : i; };
    for (int i = 0; i < n; ++i)
        source.getParameters()[at (i)]->setValue (0.1f + 0.07f * (float) (i % 12));

    // The host's own saved state: the plug-in's blob in the format's wrapping.
    juce::MemoryBlock saved;
    source.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    source.processBlock (buffer, midi);   // an LV2 plug-in takes host values in its run
    source.getStateInformation (saved);

    target.prepareToPlay (sampleRate, blockSize);
    target.setStateInformation (saved.getData(), (int) saved.getSize());
    buffer.clear();
    target.processBlock (buffer, midi);   // and reports its own changes from it
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (target.getParameters()[at (i)]->getValue(), source.getParameters()[at (i)]->getValue(), 1.0e-6f)
            << target.getParameters()[at (i)]->getName (100);
    source.releaseResources();
    target.releaseResources();
}

TEST (HostedState, Lv2HostSideValuesFollowARestoredState)
{
    for (const auto& entry : test_support::plugins())
    {
        const auto* plugin = &entry;
        SCOPED_TRACE (plugin->name);
        juce::LV2PluginFormat format;
        auto source = loadLv2 (format, plugin->bundles.lv2, plugin->identity.lv2Uri);
        auto target = loadFirst (format, plugin->identity.lv2Uri);
        ASSERT_TRUE (source.instance && target.instance);
        expectHostValuesFollowARestoredState (*plugin, *source.instance, *target.instance, false);
    }
}

TEST (HostedState, Vst3HostSideValuesFollowARestoredState)
{
    for (const auto& entry : test_support::plugins())
    {
        const auto* plugin = &entry;
        SCOPED_TRACE (plugin->name);
        juce::VST3PluginFormat format;
        auto source = loadFirst (format, plugin->bundles.vst3);
        auto target = loadFirst (format, plugin->bundles.vst3);
        ASSERT_TRUE (source.instance && target.instance);
        expectHostValuesFollowARestoredState (*plugin, *source.instance, *target.instance, true);
    }
}

class HostedLv2 : public ::testing::TestWithParam<PluginUnderTest> {};

TEST_P (HostedLv2, MatchesTheProcessorInProcess)
{
    const auto& plugin = GetParam();
    juce::LV2PluginFormat format;
    auto load = loadLv2 (format, plugin.bundles.lv2, plugin.identity.lv2Uri);
    ASSERT_NE (load.instance, nullptr) << "could not load " << plugin.bundles.lv2;

    EXPECT_EQ (load.description.pluginFormatName, "LV2");
    expectIdentity (plugin, load.description);
    expectSameOutput (plugin, *load.instance, matchParameters (plugin, *load.instance, {}, ValuesFrom::ttl), ValuesFrom::ttl);
}

// What an LV2 host makes of the bundle: every parameter a control in its display units with its
// range ("-60 .. 0" for the threshold, "0.1 .. 2" for the release), the value the processor starts
// with as its default (0.6 s for the release), stepped where only whole values mean something, and
// the switches as two named states.
TEST_P (HostedLv2, ControlsShowEachParameterInItsDisplayUnits)
{
    const auto& plugin = GetParam();
    juce::LV2PluginFormat format;
    auto load = loadLv2 (format, plugin.bundles.lv2, plugin.identity.lv2Uri);
    ASSERT_NE (load.instance, nullptr);
    const auto params = matchParameters (plugin, *load.instance, {}, ValuesFrom::ttl);

    for (int i = 0; i < plugin.entry.description.numParameters; ++i)
    {
        const auto& d = descriptorOf (plugin, i);
        auto* param = params[(size_t) i];
        SCOPED_TRACE (d.key);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getName (100), d.name);
        EXPECT_EQ (param->isDiscrete(), d.wholeNumbers || d.isToggle());
        if (d.isToggle())
        {
            EXPECT_EQ (param->getAllValueStrings(), juce::StringArray (d.shownWords.off, d.shownWords.on));
            continue;
        }
        const auto range = lv2_binding::portRangeOf (d);
        EXPECT_EQ (param->getText (0.0f, 100).getFloatValue(), range.minimum);
        EXPECT_EQ (param->getText (1.0f, 100).getFloatValue(), range.maximum);
        EXPECT_NEAR (lv2PortValue (d, param->getDefaultValue()), range.defaultValue, 1.0e-5f * std::max (1.0f, range.maximum));
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, HostedLv2, test_support::bothPlugins(), test_support::pluginName);

// ++varimo's switches do what a peer's same settings do: x42 stereoroute, hosted by JUCE's LV2
// host, against the processor in-process, on the same noise, once both have settled (stereoroute
// fades between routings). Mono is its "Downmix to Mono -6dB" (both channels half the sum), swap
// its "Swap Channels", the plain encoder its "M/S", and the width mode at unity its "No-OP". (JUCE's
// LV2 host takes the routing once the plug-in is prepared.)
// Skipped where x42's plug-ins are not installed.
TEST (PeerStereoTools, VarimoMatchesX42Stereoroute)
{
    const juce::File bundle ("/usr/lib/lv2/stereoroute.lv2");
    if (! bundle.isDirectory())
        GTEST_SKIP() << "x42 stereoroute is not installed";

    struct Case
    {
        const char* name;
        float routing;
        std::vector<std::pair<int, float>> varimo;
    };
    const Case cases[] = {
        { "mono", 1.0f, { { varimo::widthMode, 1.0f }, { varimo::mono, 1.0f } } },
        { "swap", 5.0f, { { varimo::widthMode, 1.0f }, { varimo::swap, 1.0f } } },
        { "no-op", 6.0f, { { varimo::widthMode, 1.0f } } },
        { "to mid/side", 7.0f, {} },
    };
    const auto input = Stereo::noise (blockSize * 64, 17, 0.5f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::LV2PluginFormat format;
        auto peer = loadLv2 (format, bundle.getFullPathName(), "http://gareus.org/oss/lv2/stereoroute");
        ASSERT_NE (peer.instance, nullptr);
        juce::AudioProcessorParameter* routing = nullptr;
        for (auto* param : peer.instance->getParameters())
            if (param->getName (100) == "Channel Assignment")
                routing = param;
        ASSERT_NE (routing, nullptr);
        peer.instance->prepareToPlay (sampleRate, blockSize);
        routing->setValue (c.routing / 8.0f);

        VarimoAudioProcessor ours;
        ours.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        for (auto [index, value] : c.varimo)
            ours.setParameter (index, value);
        ours.settle();

        juce::MidiBuffer midi;
        double worst = 0.0;
        for (int start = 0; start < input.size(); start += blockSize)
        {
            juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
            for (auto* buffer : { &a, &b })
            {
                buffer->copyFrom (0, 0, input.left.data() + start, blockSize);
                buffer->copyFrom (1, 0, input.right.data() + start, blockSize);
            }
            peer.instance->processBlock (a, midi);
            ours.processBlock (b, midi);
            if (start >= blockSize * 32)
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < blockSize; ++k)
                        worst = std::max (worst, (double) std::abs (a.getSample (ch, k) - b.getSample (ch, k)));
        }
        EXPECT_LT (worst, 2.0e-6) << "largest difference";
        peer.instance->releaseResources();
    }
}
