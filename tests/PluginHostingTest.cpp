// The built bundles, loaded through JUCE's own VST3 and LV2 hosts, against the processor run
// in-process: same identity, same parameters, and the same output sample for sample.
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"

#include <gtest/gtest.h>

using test_support::bitsOf;
using test_support::Stereo;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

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

// Parameter settings applied to both sides before each stretch of audio.
const std::vector<std::vector<float>> settings = {
    { 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f },     // defaults, encoding
    { 0.3f, 0.8f, 0.0f, 0.4f, 0.7f, 0.35f },    // gains everywhere, encoding
    { 0.9f, 0.1f, 1.0f, 0.0f, 0.2f, 0.95f },    // decoding, gains ramping from the last set
};

// The hosted parameter for each of our indexes, found by key: LV2 hosts list parameters by URI,
// VST3 hosts by index. JUCE's wrappers add their own (a bypass switch, a VST3 program list) after
// ours; `extras` names them.
std::vector<juce::AudioProcessorParameter*> matchParameters (juce::AudioPluginInstance& hosted,
                                                             const juce::StringArray& extras)
{
    VarimoAudioProcessor reference;
    std::vector<juce::AudioProcessorParameter*> matched ((size_t) reference.getNumParameters(), nullptr);
    juce::StringArray others;

    for (auto* param : hosted.getParameters())
    {
        bool found = false;
        for (int i = 0; i < reference.getNumParameters(); ++i)
        {
            if (param->getName (100) == reference.getParameterName (i))
            {
                EXPECT_EQ (matched[(size_t) i], nullptr) << "duplicate " << reference.getParameterName (i);
                matched[(size_t) i] = param;
                found = true;
            }
        }
        if (! found)
            others.add (param->getName (100));
    }

    EXPECT_EQ (others, extras);
    for (int i = 0; i < reference.getNumParameters(); ++i)
    {
        if (matched[(size_t) i] == nullptr)
        {
            ADD_FAILURE() << "no hosted parameter named " << reference.getParameterName (i);
            continue;
        }
        EXPECT_EQ (matched[(size_t) i]->getValue(), reference.getParameter (i)) << i;
        EXPECT_EQ (matched[(size_t) i]->getDefaultValue(), reference.getParameterDefaultValue (i)) << i;
    }
    return matched;
}

void expectIdentity (const juce::PluginDescription& d)
{
    EXPECT_EQ (d.name, "++varimo");
    EXPECT_EQ (d.manufacturerName, "Velderkin");
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_FALSE (d.isInstrument);
}

// Runs the same noise through the hosted plug-in and the in-process processor, stretch by
// stretch with the settings above, and expects identical samples.
void expectSameOutput (juce::AudioPluginInstance& hosted, const std::vector<juce::AudioProcessorParameter*>& params)
{
    VarimoAudioProcessor reference;
    reference.prepareToPlay (sampleRate, blockSize);
    hosted.prepareToPlay (sampleRate, blockSize);

    const auto input = Stereo::noise (blockSize * 4, 3);
    juce::MidiBuffer midi;

    for (size_t s = 0; s < settings.size(); ++s)
    {
        for (int i = 0; i < (int) settings[s].size(); ++i)
        {
            if (params[(size_t) i] != nullptr)
                params[(size_t) i]->setValue (settings[s][(size_t) i]);
            reference.setParameter (i, settings[s][(size_t) i]);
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
            reference.processBlock (b, midi);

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

TEST (HostedVst3, MatchesTheProcessorInProcess)
{
    juce::VST3PluginFormat format;
    auto load = loadFirst (format, VK_VARIMO_VST3);
    ASSERT_NE (load.instance, nullptr) << "could not load " << VK_VARIMO_VST3;

    EXPECT_EQ (load.description.pluginFormatName, "VST3");
    EXPECT_EQ (load.description.version, "9.0.2");
    expectIdentity (load.description);

    const auto params = matchParameters (*load.instance, { "Bypass", "Program" });
    VarimoAudioProcessor reference;
    for (int i = 0; i < reference.getNumParameters(); ++i)
    {
        // VST3 hosts see our order, and our texts.
        EXPECT_EQ (load.instance->getParameters()[i], params[(size_t) i]);
        EXPECT_EQ (load.instance->getParameters()[i]->getCurrentValueAsText(), reference.getParameterText (i));
    }

    // Only the stereo layout is on offer.
    EXPECT_FALSE (load.instance->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));

    expectSameOutput (*load.instance, params);
}

TEST (HostedLv2, MatchesTheProcessorInProcess)
{
    juce::LV2PluginFormat format;
    const juce::File bundle (VK_VARIMO_LV2);
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);

    auto load = loadFirst (format, "https://velderkin.com/plugins/varimo");
    ASSERT_NE (load.instance, nullptr) << "could not load the LV2 bundle at " << bundle.getFullPathName();

    EXPECT_EQ (load.description.pluginFormatName, "LV2");
    expectIdentity (load.description);

    const auto params = matchParameters (*load.instance, { "Bypass" });
    expectSameOutput (*load.instance, params);
}
