// The VST3 client's reading of what a host hands setState, in-process: every real layout gives the
// blob (and JUCE's bypass flag) it carries, every damaged one nothing; and the chunk handed on to
// JUCE's component reads back as the same blob and flag. (Vst3BindingTest runs the same cases
// through the built bundles.)
#include "BothPlugins.h"
#include "HostileVst3States.h"
#include "ProjectVersion.h"
#include "TestSupport.h"
#include "vst3/CreationSwap.h"
#include "vst3/Vst3StateReader.h"

#include <gtest/gtest.h>

namespace
{
class Vst3StateReader : public ::testing::TestWithParam<test_support::PluginUnderTest> {};
} // namespace

TEST_P (Vst3StateReader, ReadsEveryLayoutAsItMeansAndNothingDamaged)
{
    const auto& plugin = GetParam();
    const auto key = plugin.create()->getParameterName (0).toStdString();

    for (const auto& c : hostile_vst3_states::all (plugin.key, key, plugin.identity.pluginCode))
    {
        SCOPED_TRACE (c.name);
        const auto contents = vst3_state::read (c.bytes.getData(), c.bytes.getSize(), plugin.identity.pluginCode);
        auto processor = plugin.create();
        const bool loads = contents && processor->acceptsState (contents->blob.getData(), (int) contents->blob.getSize());
        ASSERT_EQ (loads, c.firstParameter.has_value());
        if (! loads)
            continue;

        processor->setStateInformation (contents->blob.getData(), (int) contents->blob.getSize());
        EXPECT_EQ (processor->getParameter (0), *c.firstParameter);
        EXPECT_EQ (contents->bypassed.value_or (false), c.name.find ("bypass on") != std::string::npos);
    }
}

TEST_P (Vst3StateReader, TheChunkForJuceReadsBackAsTheSameBlobAndBypass)
{
    const auto& plugin = GetParam();
    juce::MemoryBlock blob;
    plugin.create()->getStateInformation (blob);

    for (bool bypassed : { false, true })
    {
        const auto container = vst3_host::vstW (vst3_host::bank (plugin.identity.pluginCode, project_version::code,
                                                                  vst3_state::chunkFor (blob, bypassed)));
        const auto contents = vst3_state::read (container.getData(), container.getSize(), plugin.identity.pluginCode);
        ASSERT_TRUE (contents.has_value());
        EXPECT_EQ (contents->blob, blob);
        EXPECT_EQ (contents->bypassed, std::optional<bool> (bypassed));
    }

    // Nothing longer than a state can be is read at all.
    juce::MemoryBlock huge (vst3_state::maximumSize + 1, true);
    EXPECT_FALSE (vst3_state::read (huge.getData(), huge.getSize(), plugin.identity.pluginCode).has_value());
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, Vst3StateReader, test_support::bothPlugins(), test_support::pluginName);

// The VST3 client's entry point puts the guarded component in front of JUCE's through each factory
// class's creation function, and refuses to offer a factory when it finds none to replace.
namespace
{
struct FakeUnknown {};
FakeUnknown* juceComponent (int) { return nullptr; }
FakeUnknown* juceController (int) { return nullptr; }
FakeUnknown* guarded (int) { return nullptr; }
struct FakeEntry
{
    FakeUnknown* (*createFunction) (int);
};
} // namespace

TEST (Vst3CreationSwap, ReplacesTheComponentsCreationAndCountsIt)
{
    std::vector<std::unique_ptr<FakeEntry>> classes;
    classes.push_back (std::make_unique<FakeEntry> (FakeEntry { juceComponent }));
    classes.push_back (std::make_unique<FakeEntry> (FakeEntry { juceController }));
    EXPECT_EQ (replaceCreation (classes, &FakeEntry::createFunction, &juceComponent, &guarded), 1);
    EXPECT_EQ (classes[0]->createFunction, &guarded);
    EXPECT_EQ (classes[1]->createFunction, &juceController);

    // Asked again (hosts ask for the factory more than once): still guarded.
    EXPECT_EQ (replaceCreation (classes, &FakeEntry::createFunction, &juceComponent, &guarded), 1);

    // A factory that makes its component some other way: nothing guarded, which the entry point
    // answers with no factory.
    std::vector<std::unique_ptr<FakeEntry>> other;
    other.push_back (std::make_unique<FakeEntry> (FakeEntry { juceController }));
    EXPECT_EQ (replaceCreation (other, &FakeEntry::createFunction, &juceComponent, &guarded), 0);
}
