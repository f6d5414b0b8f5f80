// What users' sessions depend on, read from the built bundles and held in a checked-in table
// (tests/data/sessions/contract.txt): each plug-in's state root and parameter keys in index order
// (VST2 hosts store by index, states by key), its VST3 parameter IDs, and every LV2 port's index
// and symbol in each variant. A change to any of them shows up here as the lines it changes; new
// parameters and ports only add lines. The table is written anew (after a deliberate addition)
// from the file this test leaves in the build folder.
#include "BothPlugins.h"
#include "Vst2Host.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

namespace
{
using test_support::PluginUnderTest;

juce::StringArray contractOf (const PluginUnderTest& plugin)
{
    juce::StringArray lines;
    const juce::String name (plugin.name);

    // The state the VST2 build saves: its root tag and the keys, in index order.
    vst2_host::Vst2Plugin vst2 (plugin.bundles.vst2);
    if (vst2.effect == nullptr)
        return { "no VST2 build" };
    const auto chunk = vst2.chunk (false);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (xml == nullptr)
        return { "no state from the VST2 build" };
    lines.add (name + " state " + xml->getTagName());
    std::vector<juce::String> keys;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        if (xml->getAttributeName (i) != "pluginVersion" && xml->getAttributeName (i) != "presetName")
            keys.push_back (xml->getAttributeName (i));
    // A parameter's key by the readable name hosts show.
    const auto& description = plugin.entry.description;
    const auto keyNamed = [&] (const juce::String& shown) -> juce::String
    {
        for (int p = 0; p < description.numParameters; ++p)
            if (shown == description.parameters[p].name)
                return description.parameters[p].key;
        return "?";
    };

    // VST2 hosts store automation by index: each index's key, and the parameters they read and
    // never automate (a meter) by index and name (listed after the VST3 IDs). The meter of 9.1.0
    // keeps its index; the parameters added after it come after it.
    juce::StringArray vst2Extras;
    for (int i = 0; i < vst2.effect->numParams; ++i)
    {
        const juce::String shown (vst2.text (vst2::effGetParamName, i));
        if (vst2.dispatch (vst2::effCanBeAutomated, i) == 0)
            vst2Extras.add (name + " vst2 parameter " + juce::String (i) + " " + shown + " read-only");
        else
            vst2Extras.add (name + " vst2 parameter " + juce::String (i) + " key " + keyNamed (shown));
    }
    if ((int) keys.size() > vst2.effect->numParams)
        lines.add (name + " VST2 has " + juce::String (vst2.effect->numParams) + " parameters, its state " + juce::String ((int) keys.size()));

    // The VST3 build's parameter IDs (VST3 hosts store by ID), and those of the bypass and program
    // parameters JUCE's wrapper adds after the plug-in's own.
    vst3_host::Vst3Plugin vst3 (vst3_host::binaryOf (juce::File (plugin.bundles.vst3)));
    if (! vst3.loaded())
        return { "no VST3 build" };
    vst3.connectParts();   // JUCE's controller has its parameters from the component
    for (Steinberg::int32 i = 0; i < vst3.controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        vst3.controller->getParameterInfo (i, info);
        const auto id = juce::String ((juce::uint32) info.id);
        if ((info.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0)
            lines.add (name + " vst3 bypass " + id);
        else if ((info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0)
            lines.add (name + " vst3 program " + id);
        else if ((info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0)
            lines.add (name + " vst3 meter " + juce::String (i) + " " + juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) + " " + id);
        else
            lines.add (name + " parameter " + juce::String (i) + " key "
                       + keyNamed (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))))
                       + " vst3 " + id);
    }

    lines.addArray (vst2Extras);

    // Each LV2 variant's ports, as its bundle describes them.
    const auto dsp = juce::File (plugin.bundles.lv2).getChildFile ("dsp.ttl").loadFileAsString();
    juce::String uri, index;
    for (const auto& line : juce::StringArray::fromLines (dsp))
    {
        if (line.startsWith ("<"))
            uri = line.fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
        else if (line.trim().startsWith ("lv2:index "))
            index = line.trim().fromFirstOccurrenceOf ("lv2:index ", false, false).upToFirstOccurrenceOf (" ", false, false);
        else if (line.trim().startsWith ("lv2:symbol "))
            lines.add (name + " lv2 " + uri + " port " + index + " "
                       + line.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false));
    }
    return lines;
}
} // namespace

TEST (SessionContract, KeysIndexesIdsAndPortsAreWhatSessionsSaved)
{
    juce::StringArray actual;
    for (const auto& plugin : test_support::plugins())
        actual.addArray (contractOf (plugin));

    const auto kept = juce::StringArray::fromLines (juce::File (VK_SESSION_FIXTURES).getChildFile ("contract.txt").loadFileAsString().trimEnd());
    juce::StringArray expected;
    for (const auto& line : kept)
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            expected.add (line);

    const auto written = juce::File::getCurrentWorkingDirectory().getChildFile ("contract.txt");
    written.replaceWithText (actual.joinIntoString ("\n") + "\n");

    juce::StringArray changed, added;
    for (const auto& line : expected)
        if (! actual.contains (line))
            changed.add (line);
    for (const auto& line : actual)
        if (! expected.contains (line))
            added.add (line);
    EXPECT_TRUE (changed.isEmpty()) << "what saved sessions depend on, no longer so:\n  " << changed.joinIntoString ("\n  ")
                                    << "\nnow:\n  " << added.joinIntoString ("\n  ");
    EXPECT_TRUE (added.isEmpty()) << "new, to be added to tests/data/sessions/contract.txt (" << written.getFullPathName() << "):\n  "
                                  << added.joinIntoString ("\n  ");
    // The same lines in the same order: a parameter or port appended, never inserted.
    if (changed.isEmpty() && added.isEmpty())
    {
        EXPECT_EQ (actual, expected);
    }
}
