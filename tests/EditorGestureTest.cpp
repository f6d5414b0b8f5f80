// What hosts see of a user's edits in the editors: each drag, wheel turn and toggle click as one
// gesture (begin, the values, end), driven by mouse events on the controls as a user makes them;
// and the controls following the parameters again once the user let go.
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxAudioProcessorEditor.h"
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"
#include "VarimoAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    juce::Time clock = downTime;   // every event 10 ms after the one before (a slider ignores a
                                   // second wheel event at the same time as a duplicate)

    juce::MouseEvent event (juce::Point<float> at, bool buttonDown, bool dragged = false)
    {
        clock += juce::RelativeTime::milliseconds (10);
        const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, clock, downAt, downTime, 1, dragged);
    }

    void down (juce::Point<float> at) { downAt = at; downTime = clock; target.mouseDown (event (at, true)); }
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

// Longer than a wheel turn's gesture waits for the wheel to rest, then the editor's refresh.
void letTheWheelRest (juce::Component& editor)
{
    juce::Thread::sleep (450);
    dynamic_cast<juce::Timer&> (editor).timerCallback();
}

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

        // A wheel turn, however many notches, is one gesture of its own, which ends once the
        // wheel has rested (touch automation then records it as it does a drag).
        listener.events.clear();
        for (float delta : { -0.2f, -0.2f, 0.2f, -0.2f })
            mouse.wheel (delta);
        ASSERT_FALSE (listener.events.empty());
        EXPECT_EQ (std::count (listener.events.begin(), listener.events.end(), "begin " + std::to_string (c.index)), 1);
        EXPECT_NE (listener.events.back(), "end " + std::to_string (c.index));
        letTheWheelRest (editor);
        expectOneGesture (listener.events, c.index);

        // A drag right after a turn: the turn's gesture ends before the drag's begins.
        listener.events.clear();
        mouse.wheel (-0.2f);
        mouse.down (centre);
        mouse.drag (centre + juce::Point<float> (6.0f, -6.0f));
        mouse.up (centre + juce::Point<float> (6.0f, -6.0f));
        ASSERT_GE (listener.events.size(), 6u);
        const auto firstEnd = std::find (listener.events.begin(), listener.events.end(), "end " + std::to_string (c.index));
        ASSERT_NE (firstEnd, listener.events.end());
        expectOneGesture (std::vector<std::string> (listener.events.begin(), firstEnd + 1), c.index);
        expectOneGesture (std::vector<std::string> (firstEnd + 1, listener.events.end()), c.index);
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

// Touch automation puts a control back on its recorded curve when the user lets go, often before
// the editor's next tick: the knob then shows where the host put the parameter, not where the
// user left it (for every knob, the ones refreshed only on a change included).
TEST (EditorGestures, AControlFollowsTheHostAgainAfterAnEdit)
{
    VarimoAudioProcessor varimoProcessor;
    QuelvoxAudioProcessor quelvoxProcessor;
    VarimoAudioProcessorEditor varimoEditor (varimoProcessor);
    QuelvoxAudioProcessorEditor quelvoxEditor (quelvoxProcessor);
    varimoEditor.timerCallback();
    quelvoxEditor.timerCallback();

    const std::tuple<PluginProcessor&, PanelEditor&, const char*, int> cases[] = {
        { quelvoxProcessor, quelvoxEditor, "threshold slider", quelvox::threshold },
        { quelvoxProcessor, quelvoxEditor, "ratioslider", quelvox::ratio },
        { varimoProcessor, varimoEditor, "mid gain", varimo::midGain },
    };
    for (const auto& [processor, editor, name, index] : cases)
    {
        SCOPED_TRACE (name);
        auto* knob = dynamic_cast<juce::Slider*> (control (editor, name));
        ASSERT_NE (knob, nullptr);
        const float before = processor.getParameter (index);
        Mouse mouse { *knob };
        for (int notch = 0; notch < 3; ++notch)
            mouse.wheel (-0.2f);
        ASSERT_NE (processor.getParameter (index), before);

        processor.setParameter (index, before);   // the host's curve, as the gesture ends
        editor.timerCallback();
        EXPECT_FLOAT_EQ ((float) knob->getValue(), processor.getParameterScaled (index));
        letTheWheelRest (editor);
    }
}
