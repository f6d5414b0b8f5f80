// The built bundles, loaded through JUCE's own VST3 and LV2 hosts, against the processor run
// in-process: same identity, same parameters, and the same output sample for sample.
#include "BothPlugins.h"
#include "ProjectVersion.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using test_support::bitsOf;
using test_support::Stereo;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using test_support::PluginUnderTest;

// The settings applied to both sides, one stretch of audio each: the values a processor starts
// with, then two spreads over every parameter's range, switches all off and then all on (the
// gains ramping from one to the next).
std::vector<std::vector<float>> settingsOf (const PluginUnderTest& plugin)
{
    const auto& description = plugin.entry.description;
    std::vector<std::vector<float>> settings (3);
    juce::Random random (11);
    for (int i = 0; i < description.numParameters; ++i)
    {
        const auto& d = description.parameters[i];
        settings[0].push_back (d.startValue);
        settings[1].push_back (d.isToggle() ? 0.0f : random.nextFloat());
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

// The hosted parameter for each of our indexes, found by key: LV2 hosts list parameters by URI,
// VST3 hosts by index. JUCE's wrappers add their own (a bypass switch, a VST3 program list) after
// ours; `extras` names them.
//
// A VST3 host asks the plug-in for values and defaults. An LV2 host starts from the bundle's TTL,
// which carries each parameter's display range and default as text with six significant digits,
// and normalises linearly over that range; so there the values are the defaults (++quelvox's
// constructor value of "release" is not its reported default) and agree to that precision.
enum class ValuesFrom { plugin, ttl };

// The plug-in's own range for one of its parameters (display units and mapping).
const juce::NormalisableRange<float>& rangeOf (PluginProcessor& processor, int index)
{
    return dynamic_cast<juce::RangedAudioParameter&> (*processor.getParameters()[index]).getNormalisableRange();
}

// How an LV2 host's linear normalisation over the display range sees a display value.
float lv2HostValue (PluginProcessor& processor, int index, float display)
{
    const auto& range = rangeOf (processor, index);
    return juce::NormalisableRange<float> (range.start, range.end).convertTo0to1 (display);
}

std::vector<juce::AudioProcessorParameter*> matchParameters (const PluginUnderTest& plugin,
                                                             juce::AudioPluginInstance& hosted,
                                                             const juce::StringArray& extras,
                                                             ValuesFrom valuesFrom)
{
    const auto reference = plugin.create();
    std::vector<juce::AudioProcessorParameter*> matched ((size_t) reference->getNumParameters(), nullptr);
    juce::StringArray others;

    for (auto* param : hosted.getParameters())
    {
        bool found = false;
        for (int i = 0; i < reference->getNumParameters(); ++i)
        {
            if (param->getName (100) == reference->getParameterName (i))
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
    for (int i = 0; i < reference->getNumParameters(); ++i)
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
            const float hostDefault = lv2HostValue (*reference, i, reference->toDisplay (i, defaultValue));
            EXPECT_NEAR (matched[(size_t) i]->getValue(), hostDefault, 1.0e-5f) << i;
            EXPECT_NEAR (matched[(size_t) i]->getDefaultValue(), hostDefault, 1.0e-5f) << i;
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
                const auto& range = rangeOf (*reference, i);
                hostValue = lv2HostValue (*reference, i, reference->toDisplay (i, value));
                value = range.convertTo0to1 (juce::NormalisableRange<float> (range.start, range.end).convertFrom0to1 (hostValue));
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
    const juce::StringArray extras = reference->getNumPrograms() > 1 ? juce::StringArray { "Bypass", "Program" }
                                                                     : juce::StringArray { "Bypass" };
    const auto params = matchParameters (plugin, *load.instance, extras, ValuesFrom::plugin);
    for (int i = 0; i < reference->getNumParameters(); ++i)
    {
        // VST3 hosts see our order, our texts and no unit labels.
        EXPECT_EQ (load.instance->getParameters()[i], params[(size_t) i]);
        EXPECT_EQ (load.instance->getParameters()[i]->getCurrentValueAsText(), reference->getParameterText (i));
        EXPECT_EQ (load.instance->getParameters()[i]->getLabel(), "");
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
        ASSERT_EQ (fresh.instance->setBusesLayout ({ { set }, { set } }), offered);
        if (offered)
            expectSameOutput (plugin, *fresh.instance, matchParameters (plugin, *fresh.instance, extras, ValuesFrom::plugin),
                              ValuesFrom::plugin, channels);
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, HostedVst3, test_support::bothPlugins(), test_support::pluginName);

// After a state restore the host's own view of every parameter is the restored value: the LV2
// wrapper learns it from the plug-in's announcement (before it, hosts kept showing the old
// values), the VST3 host reads it back from the controller.
static void expectHostValuesFollowARestoredState (const PluginUnderTest& plugin, juce::AudioPluginInstance& source, juce::AudioPluginInstance& target)
{
    const int n = plugin.entry.description.numParameters;
    for (int i = 0; i < n; ++i)
        source.getParameters()[i]->setValue (0.1f + 0.07f * (float) i);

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
        EXPECT_NEAR (target.getParameters()[i]->getValue(), source.getParameters()[i]->getValue(), 1.0e-6f)
            << target.getParameters()[i]->getName (100);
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
        expectHostValuesFollowARestoredState (*plugin, *source.instance, *target.instance);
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
        expectHostValuesFollowARestoredState (*plugin, *source.instance, *target.instance);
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
    expectSameOutput (plugin, *load.instance, matchParameters (plugin, *load.instance, { "Bypass" }, ValuesFrom::ttl), ValuesFrom::ttl);
}

// The TTL an LV2 host reads: every parameter with its display range and default, as the editor
// shows them ("-60 .. 0" dB for the threshold, "0.1 .. 2" s for the release).
TEST_P (HostedLv2, TtlShowsEachParameterInItsDisplayUnits)
{
    const auto& plugin = GetParam();
    const auto ttl = juce::File (plugin.bundles.lv2).getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (ttl.isNotEmpty());
    const auto reference = plugin.create();

    for (int i = 0; i < reference->getNumParameters(); ++i)
    {
        const auto key = reference->getParameterName (i);
        SCOPED_TRACE (key);
        const auto block = ttl.fromFirstOccurrenceOf ("plug:" + key + "\n", false, false).upToFirstOccurrenceOf (" .\n", false, false);
        ASSERT_TRUE (block.startsWith ("\ta lv2:Parameter ;\n\trdfs:label \"" + key + "\" ;\n\trdfs:range atom:Float ;\n"));

        auto number = [&block] (const char* property)
        {
            return block.fromFirstOccurrenceOf (property, false, false).upToFirstOccurrenceOf (";", false, false).trim().getFloatValue();
        };
        EXPECT_EQ (number ("lv2:minimum "), reference->getParameterMin (i));
        EXPECT_EQ (number ("lv2:maximum "), reference->getParameterMax (i));
        EXPECT_NEAR (number ("lv2:default "), reference->toDisplay (i, reference->getParameterDefaultValue (i)),
                     1.0e-5f * std::max (1.0f, std::abs (reference->getParameterMax (i))));
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, HostedLv2, test_support::bothPlugins(), test_support::pluginName);
