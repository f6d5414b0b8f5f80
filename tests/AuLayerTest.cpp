// The AU binding's rules: display-unit parameters in the global scope, factory presets, and the
// class-info dictionary.
#include "QuelvoxAudioProcessor.h"
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"
#include "au/AuParameterLayer.h"

#include <gtest/gtest.h>

using namespace au_layer;

// The global scope reports each range and default in display units rather than normalised 0 to 1.
// For example, Varimo's midgain spans -12 to 12, and a toggle spans 0 to 1.
TEST (AuLayer, GlobalParametersAreDescribedInDisplayUnits)
{
    VarimoAudioProcessor varimo;
    QuelvoxAudioProcessor quelvox;

    struct Case { PluginProcessor* processor; int index; const char* name; float min, max, def; };
    const Case cases[] = {
        { &varimo, 0, "midgain", -12.0f, 12.0f, 0.0f },
        { &varimo, 4, "ingain", -20.0f, 20.0f, 0.0f },
        { &varimo, 2, "direction", 0.0f, 1.0f, 0.0f },
        { &quelvox, 0, "ratio", 0.025f, 4.0f, 0.5f },
        { &quelvox, 3, "release", 0.1f, 2.0f, 0.6f },
        { &quelvox, 4, "detect", 64.0f, 4096.0f, 64.0f },
        { &quelvox, 8, "stereolinked", 0.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh ParameterAccess over the case's processor for each row; it holds no state
        // between cases that the test relies on.
        ParameterAccess access (*c.processor);
        ParameterInfo info;
        ASSERT_EQ (access.getParameterInfo (globalScope, c.index, info), noError) << c.name;
        EXPECT_EQ (info.name, c.name);
        EXPECT_EQ (info.minValue, c.min) << c.name;
        EXPECT_EQ (info.maxValue, c.max) << c.name;
        EXPECT_EQ (info.defaultValue, c.def) << c.name;
        EXPECT_EQ (info.unit, genericUnit);
        // The flags must be exactly these three, with no others set.
        EXPECT_EQ (info.flags, (std::uint32_t) (isReadable | isWritable | hasCFNameString)) << c.name;
    }
}

TEST (AuLayer, ReadsAndWritesDisplayValues)
{
    VarimoAudioProcessor p;
    ParameterAccess access (p);

    // getParameter gives the display value, wrapped in an optional that is empty for indexes that
    // are not ours.
    EXPECT_EQ (access.getParameter (globalScope, 0), std::optional<float> (0.0f));
    EXPECT_TRUE (access.setParameter (globalScope, 0, 6.0f));
    // On midgain's range of -12 to 12, the display value 6 lies 18 of 24 up, so the stored
    // normalised value is 0.75.
    EXPECT_EQ (p.getParameter (0), 0.75f);
    EXPECT_EQ (access.getParameter (globalScope, 0), std::optional<float> (6.0f));

    // Writes from an AU host are display values that reach the host's listeners like an edit.
    test_support::CountingListener listener;
    p.addListener (&listener);
    access.setParameter (globalScope, 4, 20.0f);
    // 20, the top of ingain's range of -20 to 20, is stored as 1.0 and reaches the listener
    // exactly once.
    EXPECT_EQ (p.getParameter (4), 1.0f);
    EXPECT_EQ (listener.changes, 1);
    p.removeListener (&listener);
}

TEST (AuLayer, OtherScopesAndIndexesAreNotOurs)
{
    VarimoAudioProcessor p;
    ParameterAccess access (p);
    // Only globalScope carries parameters; these two other scopes must be refused.
    constexpr int inputScope = 1, outputScope = 2;

    struct Case { int scope, index; };
    const int pastTheLast = p.getParameters().size();
    // Indexes are refused outside 0 to size - 1 at both ends, as are the other scopes at valid
    // indexes.
    for (auto c : { Case { inputScope, 0 }, Case { outputScope, 1 }, Case { globalScope, pastTheLast }, Case { globalScope, -1 } })
    {
        ParameterInfo info;
        // Each refusal shows three ways: an error code, an empty optional and a false from
        // setParameter.
        EXPECT_EQ (access.getParameterInfo (c.scope, c.index, info), invalidParameterError);
        EXPECT_FALSE (access.getParameter (c.scope, c.index).has_value());
        EXPECT_FALSE (access.setParameter (c.scope, c.index, 3.0f));
    }
    // None of the refused writes changed any of the first six parameters from its default.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (p.getParameter (i), p.getParameterDefaultValue (i));
}

TEST (AuLayer, FactoryPresetsAreTheProgramsNamedUntitled)
{
    VarimoAudioProcessor varimo;
    QuelvoxAudioProcessor quelvox;
    ParameterAccess v (varimo), q (quelvox);

    // The factory presets are the program names: Varimo's ten programs and Quelvox's one, each
    // named "Untitled".
    EXPECT_EQ (v.getFactoryPresetNames(), juce::StringArray ({ "Untitled", "Untitled", "Untitled", "Untitled", "Untitled",
                                                               "Untitled", "Untitled", "Untitled", "Untitled", "Untitled" }));
    EXPECT_EQ (q.getFactoryPresetNames(), juce::StringArray ({ "Untitled" }));

    // Choosing a preset sets the current program. Index 10, past Varimo's last program, returns
    // false and leaves program 7 in place.
    EXPECT_TRUE (v.chooseFactoryPreset (7));
    EXPECT_EQ (varimo.getCurrentProgram(), 7);
    EXPECT_FALSE (v.chooseFactoryPreset (10));
    EXPECT_EQ (varimo.getCurrentProgram(), 7);
}

TEST (AuLayer, ClassInfoCarriesTheBlobAndKeepsDataFromTheBase)
{
    QuelvoxAudioProcessor source;
    source.setParameter (quelvox::ratio, 0.25f);
    source.setParameter (quelvox::detect, 0.5f);

    juce::NamedValueSet dictionary;
    // The dictionary is pre-filled with a "version" and a "data" entry, as a base class's save
    // would leave them.
    dictionary.set ("version", 0);
    dictionary.set ("data", juce::var (juce::MemoryBlock ("au-params", 9)));
    // saveClassInfo adds the state blob under "jucePluginState" and keeps the entries already
    // there.
    ParameterAccess (source).saveClassInfo (dictionary);

    juce::MemoryBlock expected;
    source.getStateInformation (expected);
    ASSERT_NE (dictionary.getVarPointer ("jucePluginState"), nullptr);
    EXPECT_TRUE (*dictionary["jucePluginState"].getBinaryData() == expected);

    QuelvoxAudioProcessor target;
    // Both flags start at the opposite of what is expected, so the checks fail if the callback is
    // never called.
    bool baseSawData = true;
    bool baseSawVersion = false;
    // The base's callback sees the dictionary with "data" taken out and "version" kept. Meanwhile
    // the parameters come back from the blob.
    ParameterAccess (target).restoreClassInfo (dictionary, [&] (const juce::NamedValueSet& d)
    {
        baseSawData = d.contains ("data");
        baseSawVersion = d.contains ("version");
    });
    EXPECT_FALSE (baseSawData);
    EXPECT_TRUE (baseSawVersion);
    EXPECT_EQ (target.getParameter (quelvox::ratio), 0.25f);
    EXPECT_EQ (target.getParameter (quelvox::detect), 0.5f);

    // A dictionary without our entry restores nothing of ours.
    QuelvoxAudioProcessor untouched;
    // An empty dictionary with no callback leaves the parameter at a new processor's default.
    ParameterAccess (untouched).restoreClassInfo ({}, nullptr);
    EXPECT_EQ (untouched.getParameter (quelvox::ratio), QuelvoxAudioProcessor().getParameter (quelvox::ratio));
}
