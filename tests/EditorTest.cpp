// The two editors, headless: their controls as their tables give them, the checks over those
// tables, the 200 ms refresh (called directly), what user gestures write, the palette, pixels of a
// rendered snapshot, and their lifetime.
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxAudioProcessorEditor.h"
#include "VarimoAudioProcessor.h"
#include "VarimoAudioProcessorEditor.h"
#include "Plugins.h"
#include "TestSupport.h"
#include "lookandfeel/PanelEditor.h"
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using test_support::CountingListener;

namespace
{
// A slider by its component name.
juce::Slider* slider (juce::Component& editor, const char* name)
{
    for (auto* child : editor.getChildren())
        if (auto* s = dynamic_cast<juce::Slider*> (child); s != nullptr && s->getName() == name)
            return s;
    return nullptr;
}

// A toggle by its button text: its name is its label, which the refresh rewrites.
juce::ToggleButton* toggle (juce::Component& editor, const char* buttonText)
{
    for (auto* child : editor.getChildren())
        if (auto* t = dynamic_cast<juce::ToggleButton*> (child); t != nullptr && t->getButtonText() == buttonText)
            return t;
    return nullptr;
}

std::vector<float> parametersOf (PluginProcessor& p)
{
    std::vector<float> values;
    for (int i = 0; i < p.getDescription().numParameters; ++i)
        values.push_back (p.getParameter (i));
    return values;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
    return n;
}

// The pixel at angle a (radians clockwise from 12 o'clock) and radius r from `centre`.
juce::Colour at (const juce::Image& image, juce::Point<float> centre, float a, float r)
{
    return image.getPixelAt ((int) std::floor (centre.x + r * std::sin (a)), (int) std::floor (centre.y - r * std::cos (a)));
}
} // namespace

//==============================================================================
TEST (Palette, FollowsTheColourValue)
{
    struct Case { float x; juce::Colour mid, light, dark; };
    const Case cases[] = {
        { 0.0f, juce::Colour (0.0f, 0.0f, 0.5f, 1.0f), juce::Colours::white, juce::Colours::black },
        { 0.25f, juce::Colour (0.25f, 0.125f, 0.5f, 1.0f), juce::Colour (0.083f, 0.125f, 1.0f, 1.0f), juce::Colour (0.416f, 1.0f, 0.125f, 1.0f) },
        { 1.0f, juce::Colour (1.0f, 0.5f, 0.5f, 1.0f), juce::Colour (0.333f, 0.5f, 1.0f, 1.0f), juce::Colour (0.666f, 1.0f, 0.5f, 1.0f) },
    };
    for (const auto& c : cases)
    {
        const auto p = Palette::forColourValue (c.x);
        EXPECT_EQ (p.mid.getARGB(), c.mid.getARGB()) << c.x;
        EXPECT_EQ (p.light.getARGB(), c.light.getARGB()) << c.x;
        EXPECT_EQ (p.dark.getARGB(), c.dark.getARGB()) << c.x;
    }
}

//==============================================================================
TEST (VarimoEditor, Look)
{
    VarimoAudioProcessor processor;
    VarimoAudioProcessorEditor editor (processor);
    EXPECT_EQ (VarimoAudioProcessorEditor::look.width, 474);
    EXPECT_EQ (VarimoAudioProcessorEditor::look.height, 120);   // the design's area; a strip may follow
    EXPECT_EQ (editor.getWidth(), 474);
    EXPECT_EQ (editor.getHeight(), 120 + VarimoAudioProcessorEditor::look.stripHeight);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_EQ (editor.findColour (vk01LAF::accentColourId), juce::Colour (150, 79, 76));
    EXPECT_EQ (editor.getLookAndFeel().findColour (vk01LAF::accentColourId), juce::Colour (150, 79, 76));
    EXPECT_EQ (editor.getLookAndFeel().findColour (vk01LAF::textColourId), juce::Colours::black);
}

TEST (VarimoEditor, TickLoadsEverythingAndWritesNothing)
{
    VarimoAudioProcessor processor;
    processor.setParameterScaled (varimo::midGain, 6.0f);
    processor.setParameterScaled (varimo::sideGain, -3.0f);
    processor.setParameter (varimo::color, 0.25f);
    processor.setParameterScaled (varimo::inGain, 10.0f);
    processor.setParameterScaled (varimo::outGain, -7.4f);
    processor.setParameter (varimo::direction, 0.49f);

    VarimoAudioProcessorEditor editor (processor);
    CountingListener listener;
    processor.addListener (&listener);
    const auto before = parametersOf (processor);

    editor.timerCallback();

    EXPECT_EQ (slider (editor, "mid gain")->getValue(), 6.0);
    EXPECT_EQ (slider (editor, "side gain")->getValue(), -3.0);
    EXPECT_EQ (slider (editor, "color slider")->getValue(), 0.25);
    EXPECT_EQ (slider (editor, "inlevelslider")->getValue(), 10.0);
    EXPECT_EQ (slider (editor, "outlevelslider")->getValue(), -7.0);   // the knob's whole-dB step
    EXPECT_EQ (toggle (editor, "direction")->getName(), "LR > MS");
    EXPECT_FALSE (toggle (editor, "direction")->getToggleState());
    EXPECT_EQ (editor.findColour (vk01LAF::midColourId), Palette::forColourValue (0.25f).mid);

    // The toggle shows what the engine does: decoding strictly above 0.5.
    processor.setParameter (varimo::direction, 0.5f);
    editor.timerCallback();
    EXPECT_EQ (toggle (editor, "direction")->getName(), "LR > MS");
    EXPECT_FALSE (toggle (editor, "direction")->getToggleState());
    processor.setParameter (varimo::direction, 0.50000006f);
    editor.timerCallback();
    EXPECT_EQ (toggle (editor, "direction")->getName(), "MS > LR");
    EXPECT_TRUE (toggle (editor, "direction")->getToggleState());

    // Host automation shows up at the next tick.
    processor.setParameter (varimo::midGain, 0.25f);
    editor.timerCallback();
    EXPECT_EQ (slider (editor, "mid gain")->getValue(), -6.0);

    EXPECT_EQ (listener.changes, 0);
    auto after = parametersOf (processor);
    after[varimo::direction] = before[varimo::direction];
    after[varimo::midGain] = before[varimo::midGain];
    EXPECT_EQ (after, before);
    processor.removeListener (&listener);
}

TEST (VarimoEditor, GesturesWriteTheirParameters)
{
    VarimoAudioProcessor processor;
    VarimoAudioProcessorEditor editor (processor);
    CountingListener listener;
    processor.addListener (&listener);

    slider (editor, "mid gain")->setValue (-6.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.getParameter (varimo::midGain), 0.25f);
    slider (editor, "outlevelslider")->setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.getParameter (varimo::outGain), 1.0f);
    EXPECT_EQ (listener.changes, 2);

    // The colour knob stores without telling the host and recolours at once.
    slider (editor, "color slider")->setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (processor.getParameter (varimo::color), 0.25f);
    EXPECT_EQ (listener.changes, 2);
    EXPECT_EQ (editor.findColour (vk01LAF::lightColourId), Palette::forColourValue (0.25f).light);
    EXPECT_EQ (editor.getLookAndFeel().findColour (vk01LAF::darkColourId), Palette::forColourValue (0.25f).dark);

    // The toggle flips itself before the click arrives; its label waits for the tick.
    auto* direction = toggle (editor, "direction");
    direction->setToggleState (true, juce::dontSendNotification);
    editor.buttonClicked (direction);
    EXPECT_EQ (processor.getParameter (varimo::direction), 1.0f);
    EXPECT_EQ (direction->getName(), "directionbutton");
    direction->setToggleState (false, juce::dontSendNotification);
    editor.buttonClicked (direction);
    EXPECT_EQ (processor.getParameter (varimo::direction), 0.0f);
    EXPECT_EQ (listener.changes, 4);

    processor.removeListener (&listener);
}

//==============================================================================
TEST (QuelvoxEditor, Look)
{
    QuelvoxAudioProcessor processor;
    processor.setParameter (quelvox::color, 0.6f);
    QuelvoxAudioProcessorEditor editor (processor);
    EXPECT_EQ (QuelvoxAudioProcessorEditor::look.width, 474);
    EXPECT_EQ (QuelvoxAudioProcessorEditor::look.height, 186);   // the design's area; a strip may follow
    EXPECT_EQ (editor.getWidth(), 474);
    EXPECT_EQ (editor.getHeight(), 186 + QuelvoxAudioProcessorEditor::look.stripHeight);
    // The palette follows the processor's colour from the start.
    EXPECT_EQ (editor.findColour (vk01LAF::midColourId), Palette::forColourValue (0.6f).mid);
    EXPECT_EQ (editor.findColour (vk01LAF::accentColourId), juce::Colour (200, 107, 168));
}

// The note beside the key's controls: the accent's pill while the key is asked for and none comes,
// nothing while the detector hears what it was asked to.
TEST (QuelvoxEditor, TheKeyNoteShowsWhenTheInputIsHeardForAMissingKey)
{
    EXPECT_EQ (QuelvoxAudioProcessorEditor::keyNote (QuelvoxEngine::Listening::inputForMissingKey), "no key: input");
    EXPECT_EQ (QuelvoxAudioProcessorEditor::keyNote (QuelvoxEngine::Listening::key), "");
    EXPECT_EQ (QuelvoxAudioProcessorEditor::keyNote (QuelvoxEngine::Listening::input), "");

    QuelvoxAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 64);
    QuelvoxAudioProcessorEditor editor (processor);
    const juce::Rectangle<int> note (360, 216, 108, 18);
    const auto accentPixels = [&]
    {
        // The note's own refresh (a timer of its own, five times a second).
        for (auto* child : editor.getChildren())
            if (child->getBounds() == note)
                if (auto* timer = dynamic_cast<juce::Timer*> (child))
                    timer->timerCallback();
        return countPixels (editor.createComponentSnapshot (editor.getLocalBounds()), note, QuelvoxAudioProcessorEditor::look.accent);
    };
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (accentPixels(), 0);

    processor.setParameter (quelvox::keySource, 1.0f);
    processor.processBlock (buffer, midi);
    EXPECT_GT (accentPixels(), note.getWidth() * note.getHeight() / 3);

    processor.setParameter (quelvox::keySource, 0.0f);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (accentPixels(), 0);
}

TEST (QuelvoxEditor, TickLoadsChangedKnobsOnlyAndWritesNothing)
{
    QuelvoxAudioProcessor processor;
    QuelvoxAudioProcessorEditor editor (processor);
    CountingListener listener;
    processor.addListener (&listener);
    const auto before = parametersOf (processor);

    editor.timerCallback();
    EXPECT_NEAR (slider (editor, "ratioslider")->getValue(), 0.5, 1.0e-5);
    EXPECT_NEAR (slider (editor, "threshold slider")->getValue(), -20.0, 1.0e-4);
    EXPECT_EQ (slider (editor, "attack slider")->getValue(), 5.0);
    EXPECT_NEAR (slider (editor, "release slider")->getValue(), 0.6, 1.0e-6);
    EXPECT_EQ (slider (editor, "responseslider")->getValue(), 64.0);
    EXPECT_NEAR (slider (editor, "outlevelslider")->getValue(), 10.0, 1.0e-5);
    EXPECT_EQ (slider (editor, "inlevelslider")->getValue(), 0.0);
    EXPECT_EQ (toggle (editor, "rms level")->getName(), "peak detect");
    EXPECT_FALSE (toggle (editor, "rms level")->getToggleState());
    EXPECT_EQ (toggle (editor, "linked")->getName(), "linked");
    EXPECT_TRUE (toggle (editor, "linked")->getToggleState());

    // An unchanged parameter leaves its knob alone (here, a knob moved without telling anyone).
    slider (editor, "threshold slider")->setValue (-45.0, juce::dontSendNotification);
    slider (editor, "color slider")->setValue (0.1, juce::dontSendNotification);
    editor.timerCallback();
    EXPECT_EQ (slider (editor, "threshold slider")->getValue(), -45.0);
    EXPECT_EQ (slider (editor, "color slider")->getValue(), 0.1);

    // A host change is picked up within one tick; response moves independently of knee.
    processor.setParameter (quelvox::threshold, 0.5f);
    processor.setParameter (quelvox::detect, 0.5f);
    editor.timerCallback();
    EXPECT_NEAR (slider (editor, "threshold slider")->getValue(), -30.0, 1.0e-4);
    EXPECT_EQ (slider (editor, "responseslider")->getValue(), 512.0);
    EXPECT_EQ (slider (editor, "knee slider")->getValue(), 0.0);

    // Toggles show what the engine does: on strictly above 0.5 (NaN is off).
    struct Case { float value; const char* rms; const char* link; bool on; };
    for (auto c : { Case { 0.50000006f, "rms detect", "linked", true }, Case { 0.5f, "peak detect", "not linked", false },
                    Case { 1.0f, "rms detect", "linked", true }, Case { std::numeric_limits<float>::quiet_NaN(), "peak detect", "not linked", false } })
    {
        processor.setParameter (quelvox::rmsOrPeak, c.value);
        processor.setParameter (quelvox::stereoLinked, c.value);
        editor.timerCallback();
        EXPECT_EQ (toggle (editor, "rms level")->getName(), c.rms);
        EXPECT_EQ (toggle (editor, "linked")->getName(), c.link);
        EXPECT_EQ (toggle (editor, "rms level")->getToggleState(), c.on);
        EXPECT_EQ (toggle (editor, "linked")->getToggleState(), c.on);
    }

    EXPECT_EQ (listener.changes, 0);
    auto after = parametersOf (processor);
    for (int index : { (int) quelvox::threshold, (int) quelvox::detect, (int) quelvox::rmsOrPeak, (int) quelvox::stereoLinked })
        after[(size_t) index] = before[(size_t) index];
    EXPECT_EQ (after, before);
    processor.removeListener (&listener);
}

TEST (QuelvoxEditor, ColourKnobNotifiesAndRecoloursAtTheNextTick)
{
    QuelvoxAudioProcessor processor;
    QuelvoxAudioProcessorEditor editor (processor);
    editor.timerCallback();
    CountingListener listener;
    processor.addListener (&listener);

    slider (editor, "color slider")->setValue (0.3, juce::sendNotificationSync);
    EXPECT_EQ (processor.getParameter (quelvox::color), 0.3f);
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (editor.findColour (vk01LAF::midColourId), Palette::forColourValue (0.0f).mid);
    editor.timerCallback();
    EXPECT_EQ (editor.findColour (vk01LAF::midColourId), Palette::forColourValue (0.3f).mid);

    // Host automation of the colour recolours within a tick too.
    processor.setParameter (quelvox::color, 0.8f);
    editor.timerCallback();
    EXPECT_EQ (editor.getLookAndFeel().findColour (vk01LAF::lightColourId), Palette::forColourValue (0.8f).light);

    // Every knob writes its own parameter through the notifying setter.
    slider (editor, "responseslider")->setValue (1024.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.getParameter (quelvox::detect), 0.6666667f);
    slider (editor, "outlevelslider")->setValue (30.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.getParameter (quelvox::makeupGain), 0.5f);
    auto* rms = toggle (editor, "rms level");
    rms->setToggleState (true, juce::dontSendNotification);
    editor.buttonClicked (rms);
    EXPECT_EQ (processor.getParameter (quelvox::rmsOrPeak), 1.0f);
    EXPECT_EQ (listener.changes, 4);
    processor.removeListener (&listener);
}

// A rendered editor, pixel by pixel where it matters: the title pill's ring, the accent band, the
// background, the credit pill (dark inside a mid rim), and the meters inside the level knobs,
// fed with levels in 0..1 (green to the level's angle), above 1 (red) and 0 (empty).
struct SnapshotCase
{
    const char* name;
    std::function<std::unique_ptr<PluginProcessor>()> create;
    int creditY;
    float in1, in2, out1, out2;
    // Probes inside the meters: knob centre x, angle from 12 o'clock in units of pi, the colour.
    struct Probe { float x, angle; int colour; };   // colour: 0 green, 1 red, 2 dark
    std::vector<Probe> probes;
};

class EditorSnapshot : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P (EditorSnapshot, ShowsPanelAndMeters)
{
    const auto& c = GetParam();
    auto processor = c.create();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    processor->inLevel1 = c.in1;
    processor->inLevel2 = c.in2;
    processor->outLevel1 = c.out1;
    processor->outLevel2 = c.out2;
    dynamic_cast<juce::Timer&> (*editor).timerCallback();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());

    const auto dark = editor->findColour (vk01LAF::darkColourId);
    EXPECT_EQ (image.getPixelAt (8, 24), dark);                                                         // title pill ring
    EXPECT_EQ (image.getPixelAt (3, 44), editor->findColour (vk01LAF::lightColourId));                  // background
    EXPECT_GT (countPixels (image, { 24, 12, 108, 24 }, editor->findColour (vk01LAF::accentColourId)), 600);   // accent band
    EXPECT_EQ (image.getPixelAt (300, c.creditY + 9), dark);                                             // credit pill inside
    EXPECT_EQ (image.getPixelAt (300, c.creditY + 1), editor->findColour (vk01LAF::midColourId));       // and its rim

    const juce::Colour colours[] = { juce::Colours::green, juce::Colours::red, dark };
    for (const auto& probe : c.probes)
        EXPECT_EQ (at (image, { probe.x, 24.0f }, probe.angle * juce::MathConstants<float>::pi, 11.0f), colours[probe.colour])
            << "knob at " << probe.x << ", angle " << probe.angle;
}

INSTANTIATE_TEST_SUITE_P (BothEditors, EditorSnapshot, ::testing::Values (
    SnapshotCase { "varimo", [] { return std::unique_ptr<PluginProcessor> (new VarimoAudioProcessor()); }, 96,
                   1.0f, 0.5f, 2.0f, 0.0f, { { 408.0f, -0.75f, 0 }, { 450.0f, -0.25f, 1 }, { 450.0f, 0.75f, 2 } } },
    SnapshotCase { "quelvox", [] { return std::unique_ptr<PluginProcessor> (new QuelvoxAudioProcessor()); }, 162,
                   0.0f, 0.5f, 1.0f, 0.0f, { { 408.0f, 0.75f, 0 }, { 408.0f, -0.75f, 2 }, { 450.0f, -0.25f, 0 } } }),
    [] (const auto& test) { return std::string (test.param.name); });

// The knob labels under ++quelvox's large knobs.
TEST (QuelvoxEditor, SnapshotShowsTheKnobLabels)
{
    QuelvoxAudioProcessor processor;
    QuelvoxAudioProcessorEditor editor (processor);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_GT (countPixels (image, { 6, 120, 462, 15 }, editor.findColour (vk01LAF::textColourId)), 150);
}

//==============================================================================
// Each editor is its control table: the controls in the table's order at its bounds, knobs and
// sliders with their row's range, step and skew, toggles with their button text, the tooltip
// window last; and the table passes the checks for its plug-in.
TEST (Editors, EachControlIsMadeFromItsTableRow)
{
    for (const auto& plugin : test_support::plugins())
    {
        SCOPED_TRACE (plugin.name);
        auto processor = plugin.create();
        std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
        auto* editor = dynamic_cast<PanelEditor*> (created.get());
        ASSERT_NE (editor, nullptr);
        const auto& table = editor->controlTable();
        EXPECT_EQ (PanelEditor::problemsOf (table, plugin.entry.description, editor->panelLook()), std::vector<std::string> {});
        EXPECT_EQ (editor->getWidth(), editor->panelLook().width);
        EXPECT_EQ (editor->getHeight(), editor->panelLook().height + editor->panelLook().stripHeight);

        // After the controls the gain-reduction and correlation meters, where the panel has them,
        // then what the panel adds of its own (++quelvox's key note), the tooltips last.
        std::vector<juce::Rectangle<int>> meterBounds;
        for (const auto& bounds : { editor->panelLook().reductionMeter, editor->panelLook().correlationMeter })
            if (! bounds.isEmpty())
                meterBounds.push_back (bounds);
        const int meters = (int) meterBounds.size();
        const int extras = plugin.entry.description.takesKey ? 1 : 0;
        ASSERT_EQ (editor->getNumChildComponents(), (int) table.size() + meters + extras + 1);
        for (int m = 0; m < meters; ++m)
        {
            EXPECT_EQ (editor->getChildComponent ((int) table.size() + m)->getBounds(), meterBounds[(size_t) m]);
        }
        auto* tooltips = dynamic_cast<juce::TooltipWindow*> (editor->getChildComponent ((int) table.size() + meters + extras));
        ASSERT_NE (tooltips, nullptr);
        EXPECT_FALSE (tooltips->isVisible());
        for (size_t i = 0; i < table.size(); ++i)
        {
            const auto& row = table[i];
            SCOPED_TRACE (row.name);
            auto* child = editor->getChildComponent ((int) i);
            EXPECT_EQ (child->getName(), row.name);
            EXPECT_EQ (child->getBounds(), row.bounds);
            EXPECT_TRUE (child->isVisible());
            const auto& d = processor->descriptorOf (row.parameter);
            if (row.kind == PanelEditor::ControlKind::toggle)
            {
                auto* t = dynamic_cast<juce::ToggleButton*> (child);
                ASSERT_NE (t, nullptr);
                EXPECT_EQ (t->getButtonText(), row.label);
                continue;
            }
            auto* s = dynamic_cast<juce::Slider*> (child);
            ASSERT_NE (s, nullptr);
            EXPECT_EQ (s->getSliderStyle(), row.kind == PanelEditor::ControlKind::slider ? juce::Slider::LinearHorizontal
                                                                                           : juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (s->getMinimum(), d.displayMin);
            EXPECT_EQ (s->getMaximum(), d.displayMax);
            EXPECT_EQ (s->getInterval(), d.step);
            EXPECT_NEAR (s->getSkewFactor(), d.scale == DisplayScale::logarithmic ? d.editorSkew : 1.0, 1.0e-12);
            EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::NoTextBox);
        }
    }
}

// The checks catch what a changed table gets wrong.
TEST (Editors, TableChecksCatchWhatALayoutGetsWrong)
{
    using Kind = PanelEditor::ControlKind;
    struct Case
    {
        const char* name;
        void (*change) (PanelEditor::ControlTable&);
        const char* said;   // null: nothing wrong
    };
    const Case cases[] = {
        { "as it is", [] (PanelEditor::ControlTable&) {}, nullptr },
        { "a parameter left without a control", [] (PanelEditor::ControlTable& t) { t.erase (t.begin() + 1); },
          "threshold: shapes the sound and has no control" },
        { "a parameter with two controls", [] (PanelEditor::ControlTable& t) { t[2].parameter = quelvox::threshold; },
          "threshold: has 2 controls" },
        { "a toggle for a number", [] (PanelEditor::ControlTable& t) { t[0].kind = Kind::toggle; t[0].label = "ratio"; },
          "ratioslider: a toggle for a number (ratio)" },
        { "a knob for a switch", [] (PanelEditor::ControlTable& t) { t[9].kind = Kind::knob; },
          "rmstogglebutton: a switch (rmsorpeak) needs a toggle" },
        { "a knob past the edge", [] (PanelEditor::ControlTable& t) { t[5].bounds = t[5].bounds.withX (420); },
          "responseslider: outside the design's area" },
        { "a caption below the design's area", [] (PanelEditor::ControlTable& t) { t[3].bounds = t[3].bounds.withY (110); },
          "release slider: outside the design's area" },
        { "a knob over another", [] (PanelEditor::ControlTable& t) { t[2].bounds = t[2].bounds.withX (120); },
          "attack slider: over threshold slider" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto table = QuelvoxAudioProcessorEditor::controls;
        c.change (table);
        std::string problems;
        for (const auto& p : PanelEditor::problemsOf (table, quelvox::description, QuelvoxAudioProcessorEditor::look))
            problems += p + "\n";
        if (c.said == nullptr)
            EXPECT_EQ (problems, "");
        else
            EXPECT_NE (problems.find (c.said), std::string::npos) << problems;
    }
}

//==============================================================================
TEST (Editors, OpenAndCloseManyTimesAndOutliveNothing)
{
    for (int round = 0; round < 25; ++round)
    {
        std::vector<std::unique_ptr<PluginProcessor>> processors;
        for (const auto& plugin : test_support::plugins())
            processors.push_back (plugin.create());
        for (int i = 0; i < 4; ++i)
            for (auto& processor : processors)
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
                ASSERT_NE (dynamic_cast<PanelEditor*> (editor.get()), nullptr);
                dynamic_cast<juce::Timer*> (editor.get())->timerCallback();
                EXPECT_TRUE (editor->createComponentSnapshot (editor->getLocalBounds()).isValid());
            }
        // Editors gone first, then their processors, as hosts do.
    }
}

// Every control says what it is and where it stands, in a tooltip: the parameter's readable name
// and its value with its unit, kept up to date by the refresh ("Attack: 50 µs" for a knob that
// reads 5.00, "Input gain: -6.0 dB" for a knob without a caption). The editor's tooltip window
// gives it while the pointer rests on the control, also when none of the process's windows has
// had the keyboard focus (as here, and in an editor a host embeds until it is clicked).
TEST (Editors, EveryControlHasItsNameAndValueAsATooltip)
{
    for (const auto& plugin : test_support::plugins())
    {
        SCOPED_TRACE (plugin.name);
        auto processor = plugin.create();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        auto* timer = dynamic_cast<juce::Timer*> (editor.get());
        juce::Random random (31);
        for (int round = 0; round < 2; ++round)
        {
            for (int i = 0; i < processor->getDescription().numParameters; ++i)
                processor->setParameter (i, random.nextFloat());
            timer->timerCallback();
            auto* tooltips = dynamic_cast<juce::TooltipWindow*> (editor->getChildComponent (editor->getNumChildComponents() - 1));
            ASSERT_NE (tooltips, nullptr);
            ASSERT_FALSE (juce::Process::isForegroundProcess());
            int controls = 0;
            for (auto* child : editor->getChildren())
            {
                auto* client = dynamic_cast<juce::SettableTooltipClient*> (child);
                if (client == nullptr || dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
                    continue;
                ++controls;
                const auto tip = client->getTooltip();
                int index = -1;
                for (int i = 0; i < processor->getDescription().numParameters; ++i)
                    if (tip.startsWith (juce::String (processor->descriptorOf (i).name) + ":"))
                        index = i;
                ASSERT_GE (index, 0) << child->getName() << ": " << tip;
                EXPECT_EQ (tip, parameter_text::nameAndValue (processor->descriptorOf (index), processor->getParameterScaled (index)));
                EXPECT_EQ (tooltips->getTipFor (*child), tip);
            }
            EXPECT_GT (controls, 5);
        }
    }
}

// Hosts and states can store NaN or infinities in any parameter, the colour included: the editors
// keep every control within its range (a NaN leaves a control where it was), keep a palette, and
// draw.
TEST (Editors, HostileParameterValuesStayWithinTheControls)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const auto& plugin : test_support::plugins())
        for (float value : { nan, inf, -inf, 1.0e30f, -1.0e30f })
        {
            auto p = plugin.create();
            SCOPED_TRACE (testing::Message() << p->getName() << " " << value);
            std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
            auto* timer = dynamic_cast<juce::Timer*> (editor.get());
            timer->timerCallback();
            for (int i = 0; i < p->getDescription().numParameters; ++i)
                p->setParameter (i, value);
            timer->timerCallback();
            timer->timerCallback();
            editor->createComponentSnapshot (editor->getLocalBounds());

            for (auto* child : editor->getChildren())
            {
                if (auto* s = dynamic_cast<juce::Slider*> (child))
                {
                    EXPECT_TRUE (s->getValue() >= s->getMinimum() && s->getValue() <= s->getMaximum()) << s->getName();
                }
            }
            for (int id = vk01LAF::darkColourId; id <= vk01LAF::accentColourId; ++id)
                EXPECT_TRUE (editor->isColourSpecified (id));
        }

    for (float x : { nan, inf, -inf })
    {
        const auto palette = Palette::forColourValue (x);
        EXPECT_EQ (palette.mid, Palette::forColourValue (x == x ? (x > 0 ? 2.0f : -1.0f) : 0.0f).mid);
    }
}
