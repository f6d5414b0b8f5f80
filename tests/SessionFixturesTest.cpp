// Sessions saved by released builds through their bundles (tests/data/sessions: 9.0.2's, and each
// later release's in a folder of its own) restore into the present bundles and play what they
// played then, bit for bit: a VST2 host's bank chunk, a VST3 host's component state, an LV2 host's
// state and control values.
#include "BothPlugins.h"
#include "SessionFixtures.h"

#include <gtest/gtest.h>

namespace
{
using test_support::bitsOf;
using test_support::PluginUnderTest;

class SessionFixtures : public ::testing::TestWithParam<PluginUnderTest> {};

// The kept sets: the first release's at the top, later ones by their version.
const char* const sets[] = { "", "9.2.0" };

juce::File fixture (const PluginUnderTest& plugin, const char* set, const char* name)
{
    return juce::File (VK_SESSION_FIXTURES).getChildFile (set).getChildFile (juce::String (plugin.key) + name);
}

std::vector<float> playedIn (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    std::vector<float> values (bytes.getSize() / sizeof (float));
    std::memcpy (values.data(), bytes.getData(), values.size() * sizeof (float));
    return values;
}

void expectSamePlay (const char* format, const std::vector<float>& played, const std::vector<float>& expected)
{
    SCOPED_TRACE (format);
    ASSERT_EQ (played.size(), expected.size());
    ASSERT_EQ (expected.size(), (size_t) (session_fixtures::numBlocks * session_fixtures::channels * session_fixtures::blockLength));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ (bitsOf (played[i]), bitsOf (expected[i])) << "sample " << i << ": " << played[i] << " played, " << expected[i] << " then";
}
} // namespace

TEST_P (SessionFixtures, SessionsOfTheReleasedBuildsPlayAsTheyDid)
{
    const auto& plugin = GetParam();
    using namespace session_fixtures;
    for (const char* set : sets)
    {
        SCOPED_TRACE (*set != 0 ? set : "9.0.2");
        const auto fixture = [&plugin, set] (const char* name) { return ::fixture (plugin, set, name); };

        juce::MemoryBlock chunk, state;
        ASSERT_TRUE (fixture ("-vst2.chunk").loadFileAsData (chunk));
        ASSERT_TRUE (fixture ("-vst3.state").loadFileAsData (state));
        const auto session = Lv2Session::fromText (fixture ("-lv2.session").loadFileAsString());
        ASSERT_EQ (session.state.size(), 2u);
        EXPECT_FALSE (session.controls.empty());

        expectSamePlay ("VST2", playVst2 (plugin, chunk), playedIn (fixture ("-vst2.played.f32")));
        expectSamePlay ("VST3", playVst3 (plugin, state), playedIn (fixture ("-vst3.played.f32")));
        expectSamePlay ("LV2", playLv2 (plugin, session), playedIn (fixture ("-lv2.played.f32")));
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, SessionFixtures, test_support::bothPlugins(), test_support::pluginName);
