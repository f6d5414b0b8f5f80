// Parameters carry their history: the rules users' sessions depend on hold for every plug-in's
// table and catch what would break them, and a rehearsal with one made-up later parameter shows
// what adding one does: sessions from before it restore the value that plays as they did, no
// released LV2 port moves, the new port is optional, the renderer takes it, and the editor's
// check says it has no control yet, then that its control belongs in the strip below the design.
#include "Plugins.h"
#include "ProjectVersion.h"
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxAudioProcessorEditor.h"
#include "QuelvoxIdentity.h"
#include "lv2/Lv2Layout.h"
#include "lv2/Lv2Turtle.h"
#include "processor/ParameterHistory.h"
#if VK_WITH_RENDERER
 #include "ParameterText.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A version after the product's, and how the rules name versions.
constexpr std::uint32_t laterVersion = (project_version::code & 0xffff00u) + 0x100u;

std::string versionText (std::uint32_t code)
{
    return std::to_string (code >> 16) + "." + std::to_string ((code >> 8) & 0xff) + "." + std::to_string (code & 0xff);
}

// ++quelvox's table with rows changed or added.
struct Table
{
    std::vector<ParameterDescriptor> rows;
    ProcessorDescription description = quelvox::description;

    Table() : rows (quelvox::description.parameters, quelvox::description.parameters + quelvox::description.numParameters) { refresh(); }

    void refresh()
    {
        description.parameters = rows.data();
        description.numParameters = (int) rows.size();
    }

    // A later "blend" whose 1 (all of the processed signal) is how the plug-in sounded before it
    // existed.
    static ParameterDescriptor blend() { return amountParameter ("blend", "Blend", 1.0f).addedIn (laterVersion, 1.0f); }
};

std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// A processor of any description, doing nothing with its audio.
class TableProcessor final : public PluginProcessor
{
public:
    explicit TableProcessor (const ProcessorDescription& d) : PluginProcessor (d) {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};
} // namespace

TEST (ParameterHistory, EveryPluginsTableKeepsTheRules)
{
    for (const auto& plugin : test_support::plugins())
        EXPECT_EQ (joined (parameter_history::problemsOf (plugin.entry.description, project_version::code)), "") << plugin.name;
}

TEST (ParameterHistory, TheRulesCatchWhatWouldChangeUsersSessions)
{
    struct Case
    {
        const char* name;
        void (*change) (Table&);
        std::uint32_t productVersion;
        std::string said;   // in the problem; empty: no problem
    };
    const auto later = versionText (laterVersion), now = versionText (project_version::code), first = versionText (firstReleaseVersion);
    const Case cases[] = {
        { "a later parameter appended", [] (Table& t) { t.rows.push_back (Table::blend()); }, laterVersion, "" },
        { "a key given twice", [] (Table& t) { t.rows[3].key = t.rows[1].key; }, project_version::code, "(threshold): its key is already parameter 1's" },
        { "a key that is no symbol", [] (Table& t) { t.rows[5].key = "makeup gain"; }, project_version::code, "(makeup gain): its key is not a symbol" },
        { "a later parameter inserted among the released ones",
          [] (Table& t) { t.rows.insert (t.rows.begin() + 4, Table::blend()); }, laterVersion,
          "(detect): added in " + first + " but after a parameter of " + later },
        { "a parameter from a version still to come", [] (Table& t) { t.rows.push_back (Table::blend()); }, project_version::code,
          "(blend): added in " + later + ", after this version (" + now + ")" },
        { "a released parameter restoring anything but 0", [] (Table& t) { t.rows[0].absentValue = 0.5f; }, project_version::code,
          "(ratio): of the first release" },
        { "an absent value no parameter can hold",
          [] (Table& t) { t.rows.push_back (Table::blend()); t.rows.back().absentValue = std::numeric_limits<float>::quiet_NaN(); }, laterVersion,
          "(blend): its absent value is not a normalised value" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Table table;
        c.change (table);
        table.refresh();
        const auto problems = joined (parameter_history::problemsOf (table.description, c.productVersion));
        if (c.said.empty())
            EXPECT_EQ (problems, "");
        else
            EXPECT_NE (problems.find (c.said), std::string::npos) << problems;
    }
}

// A state saved before a parameter existed restores its absent value; the others as they were
// saved. A state that has the key restores what it holds.
TEST (ParameterHistory, RehearsalOldStatesRestoreTheAbsentValue)
{
    Table table;
    table.rows.push_back (Table::blend());
    table.refresh();
    const int blend = table.description.numParameters - 1;

    QuelvoxAudioProcessor released;
    for (int i = 0; i < released.getDescription().numParameters; ++i)
        released.setParameter (i, 0.1f + 0.07f * (float) (i % 12));
    juce::MemoryBlock oldState;
    released.getStateInformation (oldState);

    TableProcessor later (table.description);
    later.setParameter (blend, 0.25f);
    later.setStateInformation (oldState.getData(), (int) oldState.getSize());
    for (int i = 0; i < blend; ++i)
        EXPECT_EQ (later.getParameter (i), released.getParameter (i)) << i;
    EXPECT_EQ (later.getParameter (blend), 1.0f);

    // Its own state keeps its own value; the released parameters of the first release still
    // restore 0 from a state without them.
    later.setParameter (blend, 0.25f);
    juce::MemoryBlock newState;
    later.getStateInformation (newState);
    TableProcessor again (table.description);
    again.setStateInformation (newState.getData(), (int) newState.getSize());
    EXPECT_EQ (again.getParameter (blend), 0.25f);

    const auto bare = juce::String ("<quelvox blend=\"0.5\"/>");
    juce::MemoryBlock bareState;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (bare), bareState);
    again.setStateInformation (bareState.getData(), (int) bareState.getSize());
    EXPECT_EQ (again.getParameter (blend), 0.5f);
    EXPECT_EQ (again.getParameter (0), 0.0f);
}

// The released ports keep their indexes in every variant; the later control comes after all of
// them, optional, and the minor version is raised. The released table's TTL has neither.
TEST (ParameterHistory, RehearsalNoReleasedPortMoves)
{
    Table table;
    table.rows.push_back (Table::blend());
    table.refresh();

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const auto released = lv2_binding::portsOf (quelvox::description, channels);
        const auto later = lv2_binding::portsOf (table.description, channels);
        ASSERT_EQ (later.size(), released.size() + 1);
        for (size_t i = 0; i < released.size(); ++i)
        {
            EXPECT_EQ (later[i].symbol, released[i].symbol) << i;
            EXPECT_EQ (later[i].kind, released[i].kind) << i;
            EXPECT_EQ (later[i].item, released[i].item) << i;
            EXPECT_EQ (later[i].optional, released[i].optional) << i;
        }
        EXPECT_EQ (later.back().symbol, "blend");
        EXPECT_EQ (later.back().kind, lv2_binding::PortKind::control);
        EXPECT_TRUE (later.back().optional);
    }

    const int minor = lv2_binding::minorVersionOf (quelvox::description);
    EXPECT_GE (minor, lv2_binding::releasedMinorVersion);
    EXPECT_EQ (lv2_binding::minorVersionOf (table.description), minor + 2);

    const auto releasedTtl = lv2_binding::turtleFor (quelvox::identity, quelvox::description, "q.so").dsp;
    const auto laterTtl = lv2_binding::turtleFor (quelvox::identity, table.description, "q.so").dsp;
    EXPECT_NE (releasedTtl.find ("lv2:minorVersion " + std::to_string (minor) + " ;"), std::string::npos);
    EXPECT_NE (laterTtl.find ("lv2:minorVersion " + std::to_string (minor + 2) + " ;"), std::string::npos);
    const auto blendPort = laterTtl.find ("lv2:symbol \"blend\"");
    ASSERT_NE (blendPort, std::string::npos);
    const auto blendEnd = laterTtl.find ("]", blendPort);
    EXPECT_NE (laterTtl.substr (blendPort, blendEnd - blendPort).find ("lv2:connectionOptional"), std::string::npos);
}

#if VK_WITH_RENDERER
// The renderer's --set knows the later parameter from its row alone.
TEST (ParameterHistory, RehearsalTheRendererTakesIt)
{
    Table table;
    table.rows.push_back (Table::blend());
    table.refresh();
    TableProcessor later (table.description);
    const auto setting = render::parseSetting (later, "blend=0.3");
    EXPECT_EQ (setting.index, table.description.numParameters - 1);
    EXPECT_FLOAT_EQ (setting.display, 0.3f);
}
#endif

// The editor's table, checked against the later table, names the parameter it lacks, and nothing
// else.
TEST (ParameterHistory, RehearsalTheEditorSaysItHasNoControl)
{
    Table table;
    table.rows.push_back (Table::blend());
    table.refresh();
    EXPECT_EQ (PanelEditor::problemsOf (QuelvoxAudioProcessorEditor::controls, table.description, QuelvoxAudioProcessorEditor::look),
               std::vector<std::string> { "blend: shapes the sound and has no control" });

    // Its control goes in a strip below the design's area, never into it.
    const int blend = table.description.numParameters - 1;
    auto controls = QuelvoxAudioProcessorEditor::controls;
    auto look = QuelvoxAudioProcessorEditor::look;
    look.stripHeight += 24;
    controls.push_back ({ blend, PanelEditor::ControlKind::knob, { 450, 138, 18, 18 }, "blend knob" });
    EXPECT_EQ (PanelEditor::problemsOf (controls, table.description, look),
               std::vector<std::string> { "blend knob: a later parameter's control outside the strip below the design" });
    controls.back().bounds = { 450, look.height + look.stripHeight - 21, 18, 18 };
    EXPECT_EQ (PanelEditor::problemsOf (controls, table.description, look), std::vector<std::string> {});
}
