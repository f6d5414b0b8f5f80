// What hosts see of a user's edits in the editors: each drag, wheel turn and toggle click as one
// gesture (begin, the values, end), driven by mouse events on the controls as a user makes them.
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxAudioProcessorEditor.h"
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"
#include "VarimoAudioProcessorEditor.h"

#include <gtest/gtest.h>

using test_support::CountingListener;

namespace
{
juce::Component* control (juce::Component& editor, const juce::String& name)
{
    for (auto* child : editor.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

// A mouse as the user moves it over one component: positions in the component's own coordinates.
struct Mouse
{
    juce::Component& target;
    juce::Point<float> downAt {};
    juce::Time downTime = juce::Time::getCurrentTime();

    juce::MouseEvent event (juce::Point<float> at, bool buttonDown, bool dragged = false) const
    {
        const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, juce::Time::getCurrentTime(), downAt, downTime, 1, dragged);
    }

    void down (juce::Point<float> at) { downAt = at; target.mouseDown (event (at, true)); }
    void drag (juce::Point<float> at) { target.mouseDrag (event (at, true, true)); }
    void up (juce::Point<float> at)   { target.mouseUp (event (at, false, true)); }

    void click()
    {
        const auto centre = target.getLocalBounds().toFloat().getCentre();
        down (centre);
        up (centre);
    }

    void wheel (float deltaY)
    {
        juce::MouseWheelDetails wheel { 0.0f, deltaY, false, false, false };
        target.mouseWheelMove (event (target.getLocalBounds().toFloat().getCentre(), false), wheel);
    }
};

// The events of one gesture on `index`: begin, at least one value, end, and nothing else.
void expectOneGesture (const std::vector<std::string>& events, int index)
{
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front(), "begin " + std::to_string (index));
    EXPECT_EQ (events.back(), "end " + std::to_string (index));
    for (size_t i = 1; i + 1 < events.size(); ++i)
        EXPECT_EQ (events[i].rfind (std::to_string (index) + " = ", 0), 0u) << events[i];
}
} // namespace

TEST (EditorGestures, SliderDragIsOneGestureAroundItsValues)
{
    struct Case { const char* name; int index; };
    VarimoAudioProcessor varimoProcessor;
    QuelvoxAudioProcessor quelvoxProcessor;
    VarimoAudioProcessorEditor varimoEditor (varimoProcessor);
    QuelvoxAudioProcessorEditor quelvoxEditor (quelvoxProcessor);
    varimoEditor.timerCallback();   // the controls show the processor's values, as after opening
    quelvoxEditor.timerCallback();

    const std::tuple<PluginProcessor&, juce::Component&, Case> cases[] = {
        { varimoProcessor, varimoEditor, { "mid gain", varimo::midGain } },
        { varimoProcessor, varimoEditor, { "inlevelslider", varimo::inGain } },
        { quelvoxProcessor, quelvoxEditor, { "threshold slider", quelvox::threshold } },
        { quelvoxProcessor, quelvoxEditor, { "color slider", quelvox::color } },
    };

    for (const auto& [processor, editor, c] : cases)
    {
        SCOPED_TRACE (c.name);
        CountingListener listener;
        processor.addListener (&listener);
        auto* target = control (editor, c.name);
        ASSERT_NE (target, nullptr);

        const float before = processor.getParameter (c.index);
        Mouse mouse { *target };
        const auto centre = target->getLocalBounds().toFloat().getCentre();
        mouse.down (centre);
        for (int step = 1; step <= 4; ++step)
            mouse.drag (centre + juce::Point<float> (3.0f * (float) step, -3.0f * (float) step));
        mouse.up (centre + juce::Point<float> (12.0f, -12.0f));

        EXPECT_NE (processor.getParameter (c.index), before);
        expectOneGesture (listener.events, c.index);
        EXPECT_EQ (listener.lastValue, processor.getParameter (c.index));

        // A wheel turn is a gesture of its own.
        listener.events.clear();
        mouse.wheel (0.2f);
        expectOneGesture (listener.events, c.index);
        processor.removeListener (&listener);
    }
}

TEST (EditorGestures, ToggleClickIsBeginSetEnd)
{
    VarimoAudioProcessor varimoProcessor;
    QuelvoxAudioProcessor quelvoxProcessor;
    VarimoAudioProcessorEditor varimoEditor (varimoProcessor);
    QuelvoxAudioProcessorEditor quelvoxEditor (quelvoxProcessor);
    varimoEditor.timerCallback();
    quelvoxEditor.timerCallback();

    struct Case { PluginProcessor& processor; juce::Component& editor; const char* buttonText; int index; };
    for (const auto& c : { Case { varimoProcessor, varimoEditor, "direction", varimo::direction },
                           Case { quelvoxProcessor, quelvoxEditor, "rms level", quelvox::rmsOrPeak },
                           Case { quelvoxProcessor, quelvoxEditor, "linked", quelvox::stereoLinked } })
    {
        SCOPED_TRACE (c.buttonText);
        juce::ToggleButton* button = nullptr;
        for (auto* child : c.editor.getChildren())
            if (auto* t = dynamic_cast<juce::ToggleButton*> (child); t != nullptr && t->getButtonText() == c.buttonText)
                button = t;
        ASSERT_NE (button, nullptr);

        CountingListener listener;
        c.processor.addListener (&listener);
        const float before = c.processor.getParameter (c.index);
        Mouse { *button }.click();
        const float after = before > 0.5f ? 0.0f : 1.0f;
        EXPECT_EQ (c.processor.getParameter (c.index), after);
        EXPECT_EQ (listener.events, (std::vector<std::string> { "begin " + std::to_string (c.index),
                                                                 std::to_string (c.index) + " = " + juce::String (after).toStdString(),
                                                                 "end " + std::to_string (c.index) }));
        c.processor.removeListener (&listener);
    }
}

// ++varimo's colour knob is the editor's own: no value and no gesture reach the host.
TEST (EditorGestures, VarimoColourKnobTellsTheHostNothing)
{
    VarimoAudioProcessor processor;
    VarimoAudioProcessorEditor editor (processor);
    CountingListener listener;
    processor.addListener (&listener);

    auto* knob = control (editor, "color slider");
    ASSERT_NE (knob, nullptr);
    Mouse mouse { *knob };
    mouse.down ({ 9.0f, 9.0f });
    mouse.drag ({ 12.0f, 0.0f });
    mouse.up ({ 12.0f, 0.0f });

    EXPECT_NE (processor.getParameter (varimo::color), 0.0f);
    EXPECT_TRUE (listener.events.empty());
    processor.removeListener (&listener);
}

// A host closing the editor in the middle of a drag still sees that gesture end.
TEST (EditorGestures, ClosingTheEditorMidDragEndsTheGesture)
{
    QuelvoxAudioProcessor processor;
    CountingListener listener;
    processor.addListener (&listener);
    {
        QuelvoxAudioProcessorEditor editor (processor);
        editor.timerCallback();
        auto* knob = control (editor, "threshold slider");
        ASSERT_NE (knob, nullptr);
        Mouse mouse { *knob };
        const auto centre = knob->getLocalBounds().toFloat().getCentre();
        mouse.down (centre);
        mouse.drag (centre + juce::Point<float> (0.0f, -10.0f));
    }
    expectOneGesture (listener.events, quelvox::threshold);
    processor.removeListener (&listener);
}
