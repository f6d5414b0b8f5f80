#include "EditorDisplay.h"

#include <juce_core/system/juce_TargetPlatform.h>

#include <atomic>

#if JUCE_LINUX || JUCE_BSD

// The editor's window system is X11, whose declarations JUCE keeps behind this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceInsides.h"
#include "StayLoaded.h"

#include <cstdlib>
#include <dlfcn.h>

namespace editor_display
{
namespace
{
using ErrorHandler = int (*) (::Display*, XErrorEvent*);
using IoErrorHandler = int (*) (::Display*);
using IoErrorExitHandler = void (*) (::Display*, void*);

// The editors' connection (JUCE's, one per process copy of JUCE), set on the message thread
// before Xlib can call the handlers below with it; read by them on whatever thread Xlib calls
// them. The connection that was lost stays recorded while JUCE still holds it.
std::atomic<::Display*> ours { nullptr }, lostConnection { nullptr };
ErrorHandler previousError = nullptr;
IoErrorHandler previousIoError = nullptr;

void markLost (::Display* display)
{
    if (lostConnection.exchange (display) == display)
        return;
    // JUCE would go on polling the dead connection's socket, which stays readable for ever.
    juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));
}

int onError (::Display* display, XErrorEvent* event)
{
    if (display == ours.load())
        return 0;   // a request of the editor's failed: nothing the host needs to hear of
    return previousError != nullptr ? previousError (display, event) : 0;
}

int onIoError (::Display* display)
{
    if (display == ours.load())
    {
        markLost (display);
        return 0;
    }
    return previousIoError != nullptr ? previousIoError (display) : 0;
}

// Called by Xlib instead of exit() once the I/O error handlers have returned.
void onIoErrorExit (::Display* display, void*)
{
    markLost (display);
}

bool named()
{
    const char* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != 0;
}

// JUCE's connection, if it has made one.
::Display* juceConnection()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// Xlib, as JUCE loaded it (the plug-in itself does not link it).
void* xlibFunction (const char* name)
{
    void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    void* function = library != nullptr ? dlsym (library, name) : nullptr;
    if (library != nullptr)
        dlclose (library);
    return function;
}

bool guard (::Display* display)
{
    static const bool handlersInstalled = []
    {
        auto setError = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (xlibFunction ("XSetErrorHandler"));
        auto setIoError = reinterpret_cast<IoErrorHandler (*) (IoErrorHandler)> (xlibFunction ("XSetIOErrorHandler"));
        if (setError == nullptr || setIoError == nullptr)
            return false;
        previousError = setError (onError);
        previousIoError = setIoError (onIoError);

        // The handlers stay installed for the life of the process (another library may have
        // chained onto them since).
        stayLoaded();
        return true;
    }();
    if (! handlersInstalled)
        return false;

    ours.store (display);
    if (auto setIoErrorExit = reinterpret_cast<void (*) (::Display*, IoErrorExitHandler, void*)> (xlibFunction ("XSetIOErrorExitHandler")))
        setIoErrorExit (display, onIoErrorExit, nullptr);
    return true;
}
} // namespace

bool available()
{
    return named() && ! lost();
}

bool take()
{
    if (! available())
        return false;
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    return display == ours.load() || guard (display);
}

bool lost() noexcept
{
    auto* gone = lostConnection.load();
    return gone != nullptr && gone == juceConnection();
}
}

#else

namespace editor_display
{
bool available()      { return true; }
bool take()           { return true; }
bool lost() noexcept  { return false; }
}

#endif
