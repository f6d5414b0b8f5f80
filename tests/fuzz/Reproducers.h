/*
 * Runs a fuzz target's check over its seed inputs, then over every file in that target's folder
 * under VK_FUZZ_REPRODUCERS. Any non-empty string the check returns fails the test, labelled with
 * the target and the seed index or file name.
 */
#pragma once

// A fuzz target's check over its seed inputs and every reproducer kept under
// tests/fuzz/reproducers/<target>/, as one test.
#include "fuzz/FuzzChecks.h"

#include <gtest/gtest.h>

namespace fuzz_checks
{
using Check = std::string (*) (const test_support::PluginUnderTest&, const std::uint8_t*, std::size_t);

inline void checkSeedsAndReproducers (const char* target, Check check, const test_support::PluginUnderTest& plugin,
                                      const std::vector<std::vector<std::uint8_t>>& seeds)
{
    for (size_t i = 0; i < seeds.size(); ++i)
        EXPECT_EQ (check (plugin, seeds[i].data(), seeds[i].size()), "") << target << " seed " << i;

    const auto folder = juce::File (VK_FUZZ_REPRODUCERS).getChildFile (target);
    // The search is not recursive. A target with no reproducer folder yields no files, so only its
    // seeds are checked.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock bytes;
        // A file that cannot be read ends this function at once, and the remaining files go
        // unchecked.
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (check (plugin, static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()), "")
            << target << " " << file.getFileName();
    }
}
}
