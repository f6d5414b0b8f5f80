// Every fuzz target's check on its seed inputs and on every reproducer kept under
// tests/fuzz/reproducers/<target>/, in every build: what a fuzzer once found stays fixed.
#include "fuzz/FuzzChecks.h"

#include <gtest/gtest.h>

namespace
{
using Check = std::string (*) (const test_support::PluginUnderTest&, const std::uint8_t*, std::size_t);

void checkAll (const char* target, Check check, const test_support::PluginUnderTest& plugin,
               const std::vector<std::vector<std::uint8_t>>& seeds)
{
    for (size_t i = 0; i < seeds.size(); ++i)
        EXPECT_EQ (check (plugin, seeds[i].data(), seeds[i].size()), "") << target << " seed " << i;

    const auto folder = juce::File (VK_FUZZ_REPRODUCERS).getChildFile (target);
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (check (plugin, static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()), "")
            << target << " " << file.getFileName();
    }
}
} // namespace

TEST (FuzzReproducers, StateRestore)
{
    for (const auto& plugin : test_support::plugins())
    {
        const auto target = std::string ("fuzz_state_") + (plugin.name + 2);
        checkAll (target.c_str(), fuzz_checks::restoreState, plugin, fuzz_checks::stateSeeds (plugin));
    }
}

TEST (FuzzReproducers, Vst3StateRestore)
{
    for (const auto& plugin : test_support::plugins())
    {
        const auto target = std::string ("fuzz_vst3state_") + (plugin.name + 2);
        checkAll (target.c_str(), fuzz_checks::restoreVst3State, plugin, fuzz_checks::vst3StateSeeds (plugin));
    }
}

TEST (FuzzReproducers, Automation)
{
    for (const auto& plugin : test_support::plugins())
    {
        const auto target = std::string ("fuzz_automation_") + (plugin.name + 2);
        checkAll (target.c_str(), fuzz_checks::automate, plugin, fuzz_checks::automationSeeds());
    }
}

TEST (FuzzReproducers, AudioFiles)
{
    for (const auto& plugin : test_support::plugins())
    {
        const auto target = std::string ("fuzz_audiofile_") + (plugin.name + 2);
        checkAll (target.c_str(), fuzz_checks::renderAudioFile, plugin, fuzz_checks::audioFileSeeds());
    }
}
