// The factory preset tables, and what every format's files are made of: each preset names real
// parameters with values inside their ranges that the parameters hold as given; names are found
// loosely (the renderer's --preset); the LV2 port values read back as the settings exactly; the
// VST3 and VST2 files carry the state the processor saves for the values set by hand, in the
// layouts the VST3 build's own reader takes.
#include "BothPlugins.h"
#include "PresetFiles.h"
#include "ProjectVersion.h"
#include "lv2/Lv2Layout.h"
#include "lv2/Lv2Turtle.h"
#include "vst3/Vst3StateReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using test_support::PluginUnderTest;

namespace
{
class FactoryPresets : public ::testing::TestWithParam<PluginUnderTest> {};
}

TEST_P (FactoryPresets, EveryPresetSetsRealParametersToValuesTheyHold)
{
    const auto& description = GetParam().entry.description;
    ASSERT_GT (description.numPresets, 0);
    std::set<std::string> names, slugs;
    for (int p = 0; p < description.numPresets; ++p)
    {
        const auto& preset = description.presets[p];
        SCOPED_TRACE (preset.name);
        EXPECT_TRUE (names.insert (preset.name).second);
        EXPECT_TRUE (slugs.insert (factory_presets::slugOf (preset.name)).second);
        // The renderer splits a stage's settings at commas and its name at the colon.
        EXPECT_EQ (std::strpbrk (preset.name, ",:"), nullptr);
        EXPECT_FALSE (preset.settings.empty());

        std::set<std::string> keys;
        for (const auto& setting : preset.settings)
        {
            SCOPED_TRACE (setting.key);
            EXPECT_TRUE (keys.insert (setting.key).second);
            const ParameterDescriptor* found = nullptr;
            for (int i = 0; i < description.numParameters; ++i)
                if (std::strcmp (description.parameters[i].key, setting.key) == 0)
                    found = &description.parameters[i];
            ASSERT_NE (found, nullptr);
            EXPECT_FALSE (found->soundless);
            EXPECT_GE (setting.display, found->displayMin);
            EXPECT_LE (setting.display, found->displayMax);
            const float held = found->displayOf (found->normalisedOf (setting.display));
            EXPECT_NEAR (held, setting.display, 1.0e-4f * (found->displayMax - found->displayMin));
        }
    }
}

TEST_P (FactoryPresets, Lv2PresetPortValuesReadBackExactly)
{
    const auto& description = GetParam().entry.description;
    for (int p = 0; p < description.numPresets; ++p)
    {
        const auto values = factory_presets::normalisedValues (description, description.presets[p]);
        for (int i = 0; i < description.numParameters; ++i)
        {
            const auto& d = description.parameters[i];
            EXPECT_EQ (lv2_binding::normalisedOfPortValue (d, lv2_binding::presetPortValue (d, values[(size_t) i])), values[(size_t) i])
                << description.presets[p].name << " " << d.key;
        }
    }
}

// The files around the state: the VST3 build's reader takes the .vstpreset and finds the state in
// it, the class ID is the one the factory announces, and the .fxp's chunk is the state.
TEST_P (FactoryPresets, PresetFilesHoldTheStateOfTheValuesSetByHand)
{
    const auto& plugin = GetParam();
    const auto& preset = plugin.entry.description.presets[0];
    auto byHand = plugin.create();
    const auto values = factory_presets::normalisedValues (plugin.entry.description, preset);
    for (size_t i = 0; i < values.size(); ++i)
        byHand->setParameter ((int) i, values[i]);
    juce::MemoryBlock expected;
    byHand->getStateInformation (expected);

    const auto state = preset_files::stateOf (*plugin.create(), preset);
    EXPECT_EQ (state, expected);

    const auto file = preset_files::vst3PresetFile (plugin.identity,
                                                    preset_files::vst3ComponentState (plugin.identity, project_version::code, state));
    EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()) + 8, 32), juce::String (preset_files::vst3ClassIdText (plugin.identity)));
    const auto read = vst3_state::read (file.getData(), file.getSize(), plugin.identity.pluginCode);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->blob, state);
    EXPECT_EQ (read->bypassed, std::optional<bool> (false));

    const auto fxp = preset_files::fxpFile (plugin.identity, project_version::code, 3, preset.name, state);
    ASSERT_EQ (fxp.getSize(), 60 + state.getSize());
    EXPECT_EQ (juce::String (static_cast<const char*> (fxp.getData()) + 28, 28).trimEnd(), juce::String (preset.name).substring (0, 27));
    EXPECT_EQ (std::memcmp (static_cast<const char*> (fxp.getData()) + 60, state.getData(), state.getSize()), 0);
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, FactoryPresets, test_support::bothPlugins(), test_support::pluginName);

// Names as users type them: case, spaces and signs do not matter; letters and digits do.
TEST (FactoryPresetNames, AreFoundWhateverTheCaseAndSigns)
{
    const auto& quelvox = product::pluginWithKey ("quelvox")->description;
    const auto& varimo = product::pluginWithKey ("varimo")->description;
    struct Case { const ProcessorDescription* description; const char* typed; const char* found; };
    const Case cases[] = {
        { &quelvox, "Vocal leveller", "Vocal leveller" }, { &quelvox, "vocal-leveller", "Vocal leveller" },
        { &quelvox, "VOCAL_LEVELLER", "Vocal leveller" }, { &quelvox, "limiter like", "Limiter-like" },
        { &varimo, "widen-3-db", "Widen +3 dB" },         { &varimo, "m/s decode", "M/S decode" },
        { &varimo, "ms-encode", "M/S encode" },           { &quelvox, "vocal", nullptr },
        { &quelvox, "", nullptr },                        { &quelvox, "---", nullptr },
        { &varimo, "widen 36 db", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto* found = factory_presets::find (*c.description, c.typed);
        if (c.found == nullptr)
        {
            EXPECT_EQ (found, nullptr);
            continue;
        }
        ASSERT_NE (found, nullptr);
        EXPECT_STREQ (found->name, c.found);
    }
    EXPECT_EQ (factory_presets::slugOf ("Widen +3 dB"), "widen-3-db");
    EXPECT_EQ (factory_presets::slugOf ("M/S encode"), "m-s-encode");
}
