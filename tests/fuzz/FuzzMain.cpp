// One libFuzzer program per check and plug-in: VK_FUZZ_CHECK names the check (FuzzChecks.h),
// VK_FUZZ_PLUGIN the plug-in ("varimo" or "quelvox"). A problem prints what went wrong and aborts,
// so that libFuzzer keeps the input.
#include "FuzzChecks.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static const auto& plugin = fuzz_checks::pluginNamed (VK_FUZZ_PLUGIN);

    const auto problem = fuzz_checks::VK_FUZZ_CHECK (plugin, data, size);
    if (! problem.empty())
    {
        std::fprintf (stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
