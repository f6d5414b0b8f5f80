// A user's edits in the editor of the built VST3 plug-ins, as the host sees them: each plug-in's
// editor opened by JUCE's VST3 host in a window on a virtual display, real pointer events
// (xdotool) on its controls, and the host-side parameters' gesture and value callbacks recorded.
// Runs under xvfb-run (CTest: HostedGestures); skips without a display or xdotool.
#include "BuiltBundles.h"
#include "QuelvoxParameters.h"
#include "VarimoParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);   // JUCE's Linux message loop
}

namespace
{
// Runs the message loop (the host's, which also serves the plug-in's X events) until `done` or
// the time is up.
template <typename Done>
bool pumpUntil (Done done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (done())
            return true;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }
    return done();
}

struct Recorder final : juce::AudioProcessorParameter::Listener
{
    std::vector<std::string> events;

    void parameterValueChanged (int index, float) override { events.push_back ("value " + std::to_string (index)); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + std::to_string (index));
    }

    bool ended (int index) const
    {
        return std::find (events.begin(), events.end(), "end " + std::to_string (index)) != events.end();
    }
};

struct Edit
{
    const char* what;
    int parameter;
    std::vector<juce::String> pointer;   // xdotool commands, in editor coordinates (x y)
    bool togglesOnce;
};

struct Plugin
{
    const char* name;
    const char* bundle;
    std::vector<Edit> edits;
};

// The window's place on the screen (Xvfb has no window manager to move it).
constexpr int originX = 100, originY = 100;

juce::String at (int x, int y) { return juce::String (originX + x) + " " + juce::String (originY + y); }

const Plugin plugins[] = {
    { "++varimo", builtBundlesOf ("++varimo").vst3, {
        { "direction toggle click", varimo::direction, { "mousemove " + at (72, 105), "click 1" }, true },
        { "mid gain drag", varimo::midGain, { "mousemove " + at (237, 57), "mousedown 1", "mousemove " + at (260, 57),
                                              "mousemove " + at (290, 57), "mouseup 1" }, false },
    } },
    { "++quelvox", builtBundlesOf ("++quelvox").vst3, {
        { "detection toggle click", quelvox::rmsOrPeak, { "mousemove " + at (48, 147), "click 1" }, true },
        { "threshold knob drag", quelvox::threshold, { "mousemove " + at (120, 84), "mousedown 1", "mousemove " + at (120, 70),
                                                       "mousemove " + at (120, 50), "mouseup 1" }, false },
    } },
};

bool hasTool (const char* name)
{
    juce::ChildProcess which;
    return which.start (juce::StringArray { "which", name }) && which.waitForProcessToFinish (5000) && which.getExitCode() == 0;
}
} // namespace

TEST (HostedGestures, EditorEditsReachTheVst3HostAsGestures)
{
    if (std::getenv ("DISPLAY") == nullptr || ! hasTool ("xdotool"))
        GTEST_SKIP() << "needs a display and xdotool (run under xvfb-run)";

    for (const auto& plugin : plugins)
    {
        SCOPED_TRACE (plugin.name);
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, plugin.bundle);
        ASSERT_FALSE (types.isEmpty());
        juce::String error;
        auto hosted = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
        ASSERT_NE (hosted, nullptr) << error;

        Recorder recorder;
        for (auto* parameter : hosted->getParameters())
            parameter->addListener (&recorder);

        std::unique_ptr<juce::AudioProcessorEditor> editor (hosted->createEditor());
        ASSERT_NE (editor, nullptr);
        juce::Component window;
        window.addAndMakeVisible (*editor);
        window.setBounds (originX, originY, editor->getWidth(), editor->getHeight());
        // Decorated (JUCE asks a window manager to drop decorations through an atom a bare Xvfb
        // lacks); with no window manager the window still sits exactly where it is put.
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        pumpUntil ([] { return false; }, 1500);   // mapped, attached, the plug-in's first refresh

        for (const auto& edit : plugin.edits)
        {
            SCOPED_TRACE (edit.what);
            recorder.events.clear();
            const float before = hosted->getParameters()[edit.parameter]->getValue();

            juce::StringArray command { "xdotool" };
            for (const auto& step : edit.pointer)
            {
                command.addTokens (step, " ", "");
                command.addArray (juce::StringArray { "sleep", "0.1" });
            }
            juce::ChildProcess pointer;
            ASSERT_TRUE (pointer.start (command));
            pumpUntil ([&] { return ! pointer.isRunning() && recorder.ended (edit.parameter); }, 8000);

            const auto& e = recorder.events;
            const auto index = std::to_string (edit.parameter);
            ASSERT_GE (e.size(), 3u) << juce::StringArray (juce::StringArray (command)).joinIntoString (" ");
            EXPECT_EQ (e.front(), "begin " + index);
            EXPECT_EQ (e.back(), "end " + index);
            for (size_t i = 1; i + 1 < e.size(); ++i)
                EXPECT_EQ (e[i], "value " + index);
            const float after = hosted->getParameters()[edit.parameter]->getValue();
            EXPECT_NE (after, before);
            if (edit.togglesOnce)
            {
                EXPECT_EQ (after, before > 0.5f ? 0.0f : 1.0f);
            }
        }

        // The editor goes first, while its window still has a peer (the embedded plug-in window
        // gives up its focus through it).
        editor.reset();
        pumpUntil ([] { return false; }, 200);
        window.removeFromDesktop();
        for (auto* parameter : hosted->getParameters())
            parameter->removeListener (&recorder);
    }
}
