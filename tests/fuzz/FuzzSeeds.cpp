// Writes the seed inputs of every fuzz target into <folder>/<target>/, one file per input.
//   fuzz_seeds <folder>
#include "FuzzChecks.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted; any other count prints the usage line
    // and exits with status 2.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }

    // Initialises JUCE for the whole of main, before any file below is touched.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; an absolute one is taken as
    // it stands.
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    // Writes seed-0, seed-1 and so on in vector order, replacing same-named files; files from an
    // earlier, larger set are left in place.
    const auto write = [&root] (const juce::String& target, const std::vector<std::vector<std::uint8_t>>& seeds)
    {
        const auto folder = root.getChildFile (target);
        folder.createDirectory();
        int i = 0;
        for (const auto& seed : seeds)
            folder.getChildFile ("seed-" + juce::String (i++)).replaceWithData (seed.data(), seed.size());
    };

    // Each plug-in key gets one folder per target. Automation and session seeds do not depend on
    // the plug-in, so the same bytes land under every key.
    for (const auto& plugin : test_support::plugins())
    {
        const juce::String key (plugin.key);
        write ("fuzz_state_" + key, fuzz_checks::stateSeeds (plugin));
        write ("fuzz_vst3state_" + key, fuzz_checks::vst3StateSeeds (plugin));
        write ("fuzz_automation_" + key, fuzz_checks::automationSeeds());
        write ("fuzz_vst3session_" + key, fuzz_checks::vst3SessionSeeds());
#if VK_WITH_RENDERER
        write ("fuzz_audiofile_" + key, fuzz_checks::audioFileSeeds());
#endif
    }
    return 0;
}
