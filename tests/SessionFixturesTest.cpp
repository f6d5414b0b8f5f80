// Sessions saved by a released build through its bundles (tests/data/sessions) restore into the
// present bundles and play what they played then, bit for bit: a VST2 host's bank chunk, a VST3
// host's component state, an LV2 host's state and control values.
#include "BothPlugins.h"
#include "SessionFixtures.h"

#include <gtest/gtest.h>

namespace
{
using test_support::bitsOf;
using test_support::PluginUnderTest;

class SessionFixtures : public ::testing::TestWithParam<PluginUnderTest> {};

juce::File fixture (const PluginUnderTest& plugin, const char* name)
{
    return juce::File (VK_SESSION_FIXTURES).getChildFile (juce::String (plugin.key) + name);
}

std::vector<float> playedIn (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    std::vector<float> values (bytes.getSize() / sizeof (float));
    std::memcpy (values.data(), bytes.getData(), values.size() * sizeof (float));
    return values;
}

void expectSamePlay (const std::vector<float>& played, const std::vector<float>& expected)
{
    ASSERT_EQ (played.size(), expected.size());
    ASSERT_EQ (expected.size(), (size_t) (session_fixtures::numBlocks * session_fixtures::channels * session_fixtures::blockLength));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ (bitsOf (played[i]), bitsOf (expected[i])) << "sample " << i << ": " << played[i] << " played, " << expected[i] << " then";
}
} // namespace

TEST_P (SessionFixtures, SessionsOfTheReleasedBuildPlayAsTheyDid)
{
    const auto& plugin = GetParam();
    using namespace session_fixtures;
    {
        SCOPED_TRACE ("VST2");
        juce::MemoryBlock chunk;
        ASSERT_TRUE (fixture (plugin, "-vst2.chunk").loadFileAsData (chunk));
        expectSamePlay (playVst2 (plugin, chunk), playedIn (fixture (plugin, "-vst2.played.f32")));
    }
    {
        SCOPED_TRACE ("VST3");
        juce::MemoryBlock state;
        ASSERT_TRUE (fixture (plugin, "-vst3.state").loadFileAsData (state));
        expectSamePlay (playVst3 (plugin, state), playedIn (fixture (plugin, "-vst3.played.f32")));
    }
    {
        SCOPED_TRACE ("LV2");
        const auto session = Lv2Session::fromText (fixture (plugin, "-lv2.session").loadFileAsString());
        ASSERT_EQ (session.state.size(), 2u);
        EXPECT_FALSE (session.controls.empty());
        expectSamePlay (playLv2 (plugin, session), playedIn (fixture (plugin, "-lv2.played.f32")));
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, SessionFixtures, test_support::bothPlugins(), test_support::pluginName);
