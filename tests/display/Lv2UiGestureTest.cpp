// The editor as an LV2 UI, as an LV2 host embeds it: the built bundle's UI inside an X window of
// the host's own on a virtual display, given the plug-in instance, and real pointer events
// (xdotool) on its toggles. The host hears each click as a port write bracketed by touch, so it can
// record automation from the editor. Runs under xvfb-run (CTest: HostedGestures); skips without a
// display or xdotool.
#include "Lv2Host.h"
#include "Plugins.h"
#include "lv2/Lv2Layout.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
// The host window's top-left corner on the screen. Pointer positions are this origin plus a
// toggle's offset inside the editor.
constexpr int originX = 300, originY = 300;

// The host's side of the UI. The UI calls these static callbacks with &host as the handle, and
// each call is recorded in the order it arrives.
struct HostSide
{
    std::vector<std::string> events;   // "touch 9 on", "write 9 = 1", "touch 9 off"

    static void write (LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t protocol, const void* data)
    {
        // Only single-float writes in protocol 0 are recorded. The value is cast to int, so a
        // toggle written as 1.0f reads "= 1".
        if (size == sizeof (float) && protocol == 0)
            static_cast<HostSide*> (c)->events.push_back ("write " + std::to_string (port) + " = "
                                                          + std::to_string ((int) *static_cast<const float*> (data)));
    }
    static void touch (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
    {
        static_cast<HostSide*> (h)->events.push_back ("touch " + std::to_string (port) + (grabbed ? " on" : " off"));
    }
    // Records the size the UI asks for. Returning 0 accepts it.
    static int resize (LV2UI_Feature_Handle h, int width, int height)
    {
        static_cast<HostSide*> (h)->size = { width, height };
        return 0;
    }

    std::pair<int, int> size;
};

// Runs `which xdotool` and waits up to 5 s. The result is true only when it starts, finishes and
// exits with 0.
bool hasXdotool()
{
    juce::ChildProcess which;
    return which.start (juce::StringArray { "which", "xdotool" }) && which.waitForProcessToFinish (5000) && which.getExitCode() == 0;
}

// Where each plug-in's first toggle sits in its editor, and its parameter.
struct Toggle
{
    const char* plugin;
    const char* key;
    int x, y;
};
// Offsets are relative to the editor's top-left corner. The key is matched against the LV2 port
// symbols.
const Toggle toggles[] = { { "++varimo", "direction", 72, 105 }, { "++quelvox", "rmsorpeak", 48, 147 } };
} // namespace

TEST (HostedGestures, EditorEditsReachTheLv2HostAsTouchedPortWrites)
{
    if (std::getenv ("DISPLAY") == nullptr || ! hasXdotool())
        GTEST_SKIP() << "needs a display and xdotool (run under xvfb-run)";

    for (const auto& plugin : test_support::plugins())
    {
        SCOPED_TRACE (plugin.name);
        const auto* toggle = std::find_if (std::begin (toggles), std::end (toggles),
                                           [&] (const Toggle& t) { return std::string (t.plugin) == plugin.name; });
        // Every plug-in under test needs an entry here, or the test fails for it.
        ASSERT_NE (toggle, std::end (toggles));

        const auto v = lv2_binding::variantsOf (plugin.identity, plugin.entry.description).front();
        lv2_host::Plugin instance (plugin.bundles.lv2, v.uri, 48000.0);
        ASSERT_TRUE (instance.loaded());
        const auto ports = lv2_binding::portsOf (plugin.entry.description, v.channels);
        // The first 2 * channels ports take 256-float slices of audio; every other port gets its
        // own float in values. For two channels, ports 0 to 3 sit at offsets 0, 256, 512 and 768.
        std::vector<float> values (ports.size(), 0.0f), audio (4 * 256, 0.0f);
        int port = -1;
        for (size_t i = 0; i < ports.size(); ++i)
        {
            instance.connect ((uint32_t) i, i < (size_t) (2 * v.channels) ? audio.data() + 256 * i : &values[i]);
            if (ports[i].symbol == toggle->key)
                port = (int) i;
        }
        instance.activate();

        // The host's window.
        Display* display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        // The 474 × 186 parent window sits at the origin. The check below expects the UI to
        // request the width 474.
        const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), originX, originY, 474, 186, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        // RTLD_NOLOAD hands back the binary that lv2_host::Plugin already loaded, so the UI shares
        // that plug-in instance's code.
        void* binary = dlopen (lv2_host::binaryIn (plugin.bundles.lv2).c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto uiEntry = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (binary, "lv2ui_descriptor"));
        ASSERT_NE (uiEntry, nullptr);
        const auto* ui = uiEntry (0);

        HostSide host;
        LV2UI_Touch touch { &host, HostSide::touch };
        LV2UI_Resize resize { &host, HostSide::resize };
        // Instance access passes the plug-in's handle, and parent passes the X window id cast to a
        // pointer. Touch and resize point at the structs wired to host; the list ends with
        // nullptr.
        const LV2_Feature features[] = { { LV2_INSTANCE_ACCESS_URI, instance.handle }, { LV2_UI__parent, (void*) (uintptr_t) parent },
                                         { LV2_UI__touch, &touch }, { LV2_UI__resize, &resize } };
        const LV2_Feature* list[] = { &features[0], &features[1], &features[2], &features[3], nullptr };
        LV2UI_Widget widget = nullptr;
        auto handle = ui->instantiate (ui, v.uri.c_str(), plugin.bundles.lv2, HostSide::write, &host, &widget, list);
        ASSERT_NE (handle, nullptr);
        EXPECT_NE (widget, nullptr);
        // The UI must ask for a resize during instantiate.
        EXPECT_EQ (host.size.first, 474);

        const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
        ASSERT_NE (idle, nullptr);
        // Calls the UI's idle and flushes X requests about every 5 ms until the given time has
        // passed.
        const auto pump = [&] (int milliseconds)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
            while (juce::Time::getMillisecondCounter() < end)
            {
                idle->idle (handle);
                XSync (display, False);
                juce::Thread::sleep (5);
            }
        };
        // Gives the editor 1.5 s to map and paint before the pointer moves.
        pump (1500);

        juce::ChildProcess pointer;
        ASSERT_TRUE (pointer.start (juce::StringArray { "xdotool", "mousemove", juce::String (originX + toggle->x), juce::String (originY + toggle->y),
                                                        "sleep", "0.1", "click", "1" }));
        // Pumps while xdotool runs or until three events arrive, for at most 400 rounds of about
        // 10 ms each.
        for (int i = 0; i < 400 && (pointer.isRunning() || host.events.size() < 3); ++i)
            pump (10);

        const auto p = std::to_string (port);
        // The toggle starts at 0, so one click must give exactly this order: touch on, write 1,
        // touch off.
        EXPECT_EQ (host.events, (std::vector<std::string> { "touch " + p + " on", "write " + p + " = 1", "touch " + p + " off" }));

        // The UI is cleaned up before its parent window is destroyed and the display closed.
        ui->cleanup (handle);
        XDestroyWindow (display, parent);
        XCloseDisplay (display);
    }
}
