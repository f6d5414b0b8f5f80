#pragma once

// Included by the VST2 and VST3 clients ahead of JUCE's wrapper source, on X11. JUCE's plug-in
// message thread (juce_LinuxMessageThread.h) makes the window system, and with it a connection to
// a display, as soon as a plug-in instance exists, editor or not: a host that never shows an
// editor (a render server, a batch export over ssh) then depends on an X server it never asked
// for, and is ended by Xlib when that server goes away. Inside the wrapper source the name
// XWindowSystem stands for this stand-in, whose getInstance() connects to nothing: the one
// wrapper call that wants the display, the VST2 editor's, gets the editor's connection
// (editor_display), made when the editor was.
#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/JuceInsides.h"

#include "processor/EditorDisplay.h"

namespace juce
{
struct WindowSystemOnDemand
{
    struct Connection
    {
        ::Display* getDisplay() const
        {
            editor_display::take();
            auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
            return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        }
    };

    static Connection* getInstance() noexcept
    {
        static Connection connection;
        return &connection;
    }
};
}

#define XWindowSystem WindowSystemOnDemand

#endif
