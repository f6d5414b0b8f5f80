// Every in-process fuzz target's check on its seed inputs and on every reproducer kept under
// tests/fuzz/reproducers/<target>/, in every build: what a fuzzer once found stays fixed. (The
// VST3 state target's, which loads the built bundles, runs with the VST3 binding tests.)
#include "fuzz/Reproducers.h"

#include <gtest/gtest.h>

TEST (FuzzReproducers, EveryCheckPassesOnItsSeedsAndReproducers)
{
    using Seeds = std::vector<std::vector<std::uint8_t>> (*) (const test_support::PluginUnderTest&);
    struct Target
    {
        const char* prefix;
        fuzz_checks::Check check;
        Seeds seeds;
    };
    const Target targets[] = {
        { "fuzz_state_", fuzz_checks::restoreState, fuzz_checks::stateSeeds },
        { "fuzz_automation_", fuzz_checks::automate, [] (const test_support::PluginUnderTest&) { return fuzz_checks::automationSeeds(); } },
#if VK_WITH_RENDERER
        { "fuzz_audiofile_", fuzz_checks::renderAudioFile, [] (const test_support::PluginUnderTest&) { return fuzz_checks::audioFileSeeds(); } },
#endif
    };

    for (const auto& t : targets)
        for (const auto& plugin : test_support::plugins())
        {
            const auto target = std::string (t.prefix) + plugin.key;
            fuzz_checks::checkSeedsAndReproducers (target.c_str(), t.check, plugin, t.seeds (plugin));
        }
}
