// The factory presets as each format's host meets them, through the built bundles and the preset
// files the build wrote: a VST3 host loading the .vstpreset, an LV2 host (JUCE's, on lilv)
// applying the bundle's pset:Preset, a VST2 host handing the .fxp's chunk to effSetChunk. Each
// must leave the plug-in as setting the preset's values by hand does: the same parameters, the
// same state a host then saves, the same output bit for bit.
#include "BothPlugins.h"
#include "PresetFiles.h"
#include "ProjectVersion.h"
#include "TestSupport.h"
#include "Vst2Host.h"
#include "Vst3HostedState.h"
#include "lv2/Lv2Layout.h"

#include <gtest/gtest.h>

using test_support::PluginUnderTest;
using test_support::Stereo;

namespace
{
class FactoryPresetFiles : public ::testing::TestWithParam<PluginUnderTest> {};

const juce::File presetsFolder { VK_PRESETS_DIR };

std::unique_ptr<juce::AudioPluginInstance> loadFirst (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
}

// The processor in-process with the preset's values set by hand.
std::unique_ptr<PluginProcessor> byHand (const PluginUnderTest& plugin, const FactoryPreset& preset)
{
    auto p = plugin.createWith (2);
    const auto values = factory_presets::normalisedValues (plugin.entry.description, preset);
    for (size_t i = 0; i < values.size(); ++i)
        p->setParameter ((int) i, values[i]);
    return p;
}

// The same noise through both, from a fresh start: equal bit for bit. A few blocks of silence go
// first: a host may hand a preset's values over with its next block (JUCE's LV2 host does), and
// the glides start from their fade-in either way.
void expectSameOutput (juce::AudioProcessor& hosted, juce::AudioProcessor& reference, const char* what)
{
    hosted.setPlayConfigDetails (2, 2, 48000.0, 256);
    hosted.prepareToPlay (48000.0, 256);
    reference.prepareToPlay (48000.0, 256);
    for (auto* p : { &hosted, &reference })
    {
        auto silence = Stereo::constant (256 * 4, 0.0f, 0.0f);
        test_support::process (*p, silence, 256);
    }
    auto a = Stereo::noise (256 * 12, 7, 0.5f);
    auto b = a;
    test_support::process (hosted, a, 256);
    test_support::process (reference, b, 256);
    for (int k = 0; k < a.size(); ++k)
    {
        ASSERT_EQ (test_support::bitsOf (a.left[(size_t) k]), test_support::bitsOf (b.left[(size_t) k])) << what << " frame " << k;
        ASSERT_EQ (test_support::bitsOf (a.right[(size_t) k]), test_support::bitsOf (b.right[(size_t) k])) << what << " frame " << k;
    }
    hosted.releaseResources();
}

// A .vstpreset handed to a VST3 instance as JUCE's VST3 host does it (it checks the class ID).
bool loadPresetFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& file)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& f) : bytes (f) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (bytes); }
        const juce::MemoryBlock& bytes;
        bool loaded = false;
    };
    Visitor visitor (file);
    instance.getExtensions (visitor);
    return visitor.loaded;
}

// The "Comp" chunk of a .vstpreset as the list says it lies.
juce::MemoryBlock componentChunkOf (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto list = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    EXPECT_EQ (juce::String (bytes + list, 4), "List");
    EXPECT_EQ (juce::String (bytes + list + 8, 4), "Comp");
    const auto offset = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + list + 12);
    const auto size = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + list + 20);
    return { bytes + offset, size };
}
} // namespace

// Every preset has its .vstpreset where a VST3 host looks (vendor, then plug-in); JUCE's VST3
// host loads it (it checks the class ID) into the built plug-in, which then saves the component
// state the file holds and plays as the values set by hand.
TEST_P (FactoryPresetFiles, Vst3HostsLoadTheVstpresetAsTheValuesSetByHand)
{
    const auto& plugin = GetParam();
    const auto& description = plugin.entry.description;
    ASSERT_GT (description.numPresets, 0);
    const auto folder = presetsFolder.getChildFile ("vst3").getChildFile (plugin.identity.manufacturer).getChildFile (plugin.name);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), description.numPresets);

    juce::VST3PluginFormat format;
    for (int p = 0; p < description.numPresets; ++p)
    {
        const auto& preset = description.presets[p];
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock file;
        ASSERT_TRUE (folder.getChildFile (preset_files::fileNameOf (preset.name) + ".vstpreset").loadFileAsData (file));

        auto loaded = loadFirst (format, plugin.bundles.vst3);
        ASSERT_NE (loaded, nullptr);
        ASSERT_TRUE (loadPresetFile (*loaded, file));

        // The same state as a host saves after setting the values by hand through the plug-in.
        auto byHost = loadFirst (format, plugin.bundles.vst3);
        ASSERT_NE (byHost, nullptr);
        const auto values = factory_presets::normalisedValues (description, preset);
        for (size_t i = 0; i < values.size(); ++i)
            byHost->getParameters()[hostIndexOf (description, (int) i)]->setValue (values[i]);
        EXPECT_EQ (vst3_hosted::componentState (*byHost), componentChunkOf (file));
        EXPECT_EQ (vst3_hosted::componentState (*loaded), componentChunkOf (file));

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (loaded->getParameters()[hostIndexOf (description, (int) i)]->getValue(), values[i]) << description.parameters[i].key;
        auto reference = byHand (plugin, preset);
        expectSameOutput (*loaded, *reference, "vst3");
    }
}

// The bundle's presets are the programs JUCE's LV2 host (lilv) finds for the plug-in, by name;
// applying one sets every control port to the preset's value, the value whose reading by the
// binding is the preset's setting exactly (Lv2PresetPortValuesReadBackExactly).
TEST_P (FactoryPresetFiles, Lv2HostsApplyTheBundlesPresets)
{
    const auto& plugin = GetParam();
    const auto& description = plugin.entry.description;
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (juce::File (plugin.bundles.lv2).getParentDirectory().getFullPathName()), true, false);
    auto instance = loadFirst (format, plugin.identity.lv2Uri);
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumPrograms(), description.numPresets);

    for (int p = 0; p < description.numPresets; ++p)
    {
        const auto& preset = description.presets[p];
        SCOPED_TRACE (preset.name);
        // Found by its name (the order is lilv's).
        int program = -1;
        for (int i = 0; i < instance->getNumPrograms(); ++i)
            if (instance->getProgramName (i) == preset.name)
                program = i;
        ASSERT_GE (program, 0);
        instance->setCurrentProgram (program);

        const auto values = factory_presets::normalisedValues (description, preset);
        for (int i = 0; i < description.numParameters; ++i)
        {
            // JUCE's LV2 host shows a control port's value over the port's range.
            const auto& d = description.parameters[i];
            const auto range = lv2_binding::portRangeOf (d);
            const float port = juce::NormalisableRange<float> (range.minimum, range.maximum).convertFrom0to1 (instance->getParameters()[i]->getValue());
            EXPECT_NEAR (port, lv2_binding::portValueOf (d, values[(size_t) i]), 1.0e-5f * (range.maximum - range.minimum)) << d.key;
        }
    }
}

// The .fxp beside the VST2 plug-in carries the chunk the plug-in hands out for the values set by
// hand (effGetChunk for a program); handed back, it sets them.
TEST_P (FactoryPresetFiles, Vst2HostsImportTheFxp)
{
    const auto& plugin = GetParam();
    const auto& description = plugin.entry.description;
    const auto folder = presetsFolder.getChildFile ("vst2").getChildFile (juce::String (plugin.name) + " presets");
    for (int p = 0; p < description.numPresets; ++p)
    {
        const auto& preset = description.presets[p];
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock file;
        ASSERT_TRUE (folder.getChildFile (preset_files::fileNameOf (preset.name) + ".fxp").loadFileAsData (file));
        const auto* bytes = static_cast<const char*> (file.getData());
        ASSERT_GE (file.getSize(), 60u);
        EXPECT_EQ (juce::String (bytes, 4), "CcnK");
        EXPECT_EQ (juce::String (bytes + 8, 4), "FPCh");
        EXPECT_EQ ((juce::uint32) juce::ByteOrder::bigEndianInt (bytes + 16), plugin.identity.pluginCode);
        EXPECT_EQ ((size_t) juce::ByteOrder::bigEndianInt (bytes + 4), file.getSize() - 8);
        const juce::MemoryBlock chunk (bytes + 60, file.getSize() - 60);
        EXPECT_EQ ((size_t) juce::ByteOrder::bigEndianInt (bytes + 56), chunk.getSize());

        const auto values = factory_presets::normalisedValues (description, preset);
        {
            vst2_host::Vst2Plugin byHost (plugin.bundles.vst2);
            ASSERT_NE (byHost.effect, nullptr);
            for (size_t i = 0; i < values.size(); ++i)
                byHost.effect->setParameter (byHost.effect, hostIndexOf (description, (int) i), values[i]);
            EXPECT_EQ (byHost.chunk (true), chunk);
        }
        vst2_host::Vst2Plugin imported (plugin.bundles.vst2);
        ASSERT_NE (imported.effect, nullptr);
        imported.setChunk (chunk, true);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (imported.effect->getParameter (imported.effect, hostIndexOf (description, (int) i)), values[i]) << description.parameters[i].key;
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, FactoryPresetFiles, test_support::bothPlugins(), test_support::pluginName);
