#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdio>

// A bare virtual display has no window manager, and so none of the window-manager atoms JUCE
// looks up (only where they exist) when it opens the display: a window it then makes sets
// properties named by atom 0, which the server rejects. Interning them first gives the display
// what any desktop has. The connection stays open: an X server forgets its atoms when its last
// client leaves.
static void internWindowManagerAtoms()
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_MOTIF_WM_HINTS",
                                  "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }
}

// Host and plug-in each run their own X connection; when a window of one goes away, an event
// the other sends to it fails. Xlib's default handler ends the process for that; a host logs it.
static int logXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d)\n", (int) event->error_code, (int) event->request_code);
    return 0;
}

int main (int argc, char** argv)
{
    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    XSetErrorHandler (logXError);
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
