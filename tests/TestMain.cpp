#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// For sanitizer builds: JUCE's LV2 host reloads lilv's world when a test adds a search path, and
// lilv drops the earlier plug-in class list and option string without freeing them. Host side
// only, once per format object; LeakSanitizer reads this list at start-up.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:lilv_world_load_plugin_classes\n"
           "leak:lilv_world_set_option\n";
}

int main (int argc, char** argv)
{
    // No system fonts: JUCE looks for them only where this points, an empty folder. Everything the
    // editors draw must come out of the embedded typeface.
    const auto noFonts = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vk-tests-no-fonts");
    noFonts.createDirectory();
    setenv ("JUCE_FONT_PATH", noFonts.getFullPathName().toRawUTF8(), 1);

    // Processors, timers and hosted plug-ins expect a JUCE message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
