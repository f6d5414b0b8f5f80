// The built bundles, loaded through JUCE's own VST3 and LV2 hosts, against the processor run
// in-process: same identity, same parameters, and the same output sample for sample.
#include "ProjectVersion.h"
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxIdentity.h"
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"
#include "VarimoIdentity.h"

#include <gtest/gtest.h>

#include <functional>

using test_support::bitsOf;
using test_support::Stereo;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// A plug-in as the hosting tests load it: where its bundles are, and the parameter settings
// applied to both sides before each stretch of audio.
struct PluginUnderTest
{
    juce::String name;
    std::function<std::unique_ptr<PluginProcessor>()> create;
    const PluginIdentity& identity;
    const char* lv2Bundle;
    std::vector<std::vector<float>> settings;

    friend std::ostream& operator<< (std::ostream& out, const PluginUnderTest& p) { return out << p.name; }
};

const PluginUnderTest varimoPlugin {
    "++varimo",
    [] { return std::make_unique<VarimoAudioProcessor>(); },
    varimo::identity,
    VK_VARIMO_LV2,
    {
        { 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f },     // defaults, encoding
        { 0.3f, 0.8f, 0.0f, 0.4f, 0.7f, 0.35f },    // gains everywhere, encoding
        { 0.9f, 0.1f, 1.0f, 0.0f, 0.2f, 0.95f },    // decoding, gains ramping from the last set
    }
};

const PluginUnderTest quelvoxPlugin {
    "++quelvox",
    [] { return std::make_unique<QuelvoxAudioProcessor>(); },
    quelvox::identity,
    VK_QUELVOX_LV2,
    {
        //  ratio threshold attack release detect makeup knee  rms   link  color ingain
        { 0.3f,  0.5f,     0.2f,  0.1f,   0.5f,  0.2f,  0.5f, 0.0f, 1.0f, 0.0f, 0.6f },  // peak, linked
        { 0.1f,  0.7f,     0.0f,  0.05f,  0.3f,  0.1f,  0.0f, 1.0f, 0.0f, 0.0f, 0.55f }, // RMS, unlinked
        { 0.9f,  0.8f,     0.5f,  0.3f,   0.3f,  0.0f,  1.0f, 1.0f, 1.0f, 0.7f, 0.4f },  // expander, RMS, linked
    }
};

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
// which carries each normalised default as text with six significant digits, so there the values
// are the defaults (++quelvox's constructor value of "release" is not its reported default) and
// agree to that precision.
enum class ValuesFrom { plugin, ttl };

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
            EXPECT_NEAR (matched[(size_t) i]->getValue(), defaultValue, 1.0e-6f) << i;
            EXPECT_NEAR (matched[(size_t) i]->getDefaultValue(), defaultValue, 1.0e-6f) << i;
        }
    }
    return matched;
}

// Runs the same noise through the hosted plug-in and the in-process processor, stretch by
// stretch with the plug-in's settings, and expects identical samples.
void expectSameOutput (const PluginUnderTest& plugin, juce::AudioPluginInstance& hosted,
                       const std::vector<juce::AudioProcessorParameter*>& params)
{
    auto reference = plugin.create();
    reference->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    hosted.prepareToPlay (sampleRate, blockSize);

    const auto input = Stereo::noise (blockSize * 4, 3);
    juce::MidiBuffer midi;

    for (size_t s = 0; s < plugin.settings.size(); ++s)
    {
        for (int i = 0; i < (int) plugin.settings[s].size(); ++i)
        {
            if (params[(size_t) i] != nullptr)
                params[(size_t) i]->setValue (plugin.settings[s][(size_t) i]);
            reference->setParameter (i, plugin.settings[s][(size_t) i]);
        }

        for (int start = 0; start < input.size(); start += blockSize)
        {
            juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
            for (auto* buffer : { &a, &b })
            {
                buffer->copyFrom (0, 0, input.left.data() + start, blockSize);
                buffer->copyFrom (1, 0, input.right.data() + start, blockSize);
            }
            hosted.processBlock (a, midi);
            reference->processBlock (b, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < blockSize; ++k)
                    ASSERT_EQ (bitsOf (a.getSample (ch, k)), bitsOf (b.getSample (ch, k)))
                        << "setting " << s << " block at " << start << " channel " << ch << " sample " << k
                        << ": " << a.getSample (ch, k) << " vs " << b.getSample (ch, k);
        }
    }

    hosted.releaseResources();
}
} // namespace

TEST (HostedVst3, VarimoMatchesTheProcessorInProcess)
{
    juce::VST3PluginFormat format;
    auto load = loadFirst (format, VK_VARIMO_VST3);
    ASSERT_NE (load.instance, nullptr) << "could not load " << VK_VARIMO_VST3;

    EXPECT_EQ (load.description.pluginFormatName, "VST3");
    EXPECT_EQ (load.description.version, project_version::text);
    expectIdentity (varimoPlugin, load.description);

    const auto params = matchParameters (varimoPlugin, *load.instance, { "Bypass", "Program" }, ValuesFrom::plugin);
    VarimoAudioProcessor reference;
    for (int i = 0; i < reference.getNumParameters(); ++i)
    {
        // VST3 hosts see our order, and our texts.
        EXPECT_EQ (load.instance->getParameters()[i], params[(size_t) i]);
        EXPECT_EQ (load.instance->getParameters()[i]->getCurrentValueAsText(), reference.getParameterText (i));
    }

    // Only the stereo layout is on offer.
    EXPECT_FALSE (load.instance->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));

    expectSameOutput (varimoPlugin, *load.instance, params);
}

class HostedLv2 : public ::testing::TestWithParam<PluginUnderTest> {};

TEST_P (HostedLv2, MatchesTheProcessorInProcess)
{
    const auto& plugin = GetParam();
    juce::LV2PluginFormat format;
    auto load = loadLv2 (format, plugin.lv2Bundle, plugin.identity.lv2Uri);
    ASSERT_NE (load.instance, nullptr) << "could not load " << plugin.lv2Bundle;

    EXPECT_EQ (load.description.pluginFormatName, "LV2");
    expectIdentity (plugin, load.description);
    expectSameOutput (plugin, *load.instance, matchParameters (plugin, *load.instance, { "Bypass" }, ValuesFrom::ttl));
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, HostedLv2, ::testing::Values (varimoPlugin, quelvoxPlugin),
                          [] (const auto& test) { return test.param.name.substring (2).toStdString(); });
