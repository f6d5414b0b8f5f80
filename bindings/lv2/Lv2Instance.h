#pragma once

#include "InlineDisplay.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct PluginIdentity;
struct ProcessorDescription;

// The seam between the LV2 entry points (Lv2Entry.cpp, built on LV2's own headers alone) and the
// processor behind them (Lv2Instance.cpp, built on JUCE). Neither header set is needed here.
namespace lv2_binding
{
// The plug-in this binary holds; each plug-in's build provides them (a generated source).
const PluginIdentity& pluginIdentity();
const ProcessorDescription& pluginDescription();

// Where warnings go: the host's log, when it offers one. Not on the audio thread: what the audio
// thread has to say goes to the host's worker (where it offers one), which hands it back to
// Instance::work on a thread that may write to the log.
struct Log
{
    void* handle = nullptr;
    void (*warning) (void* handle, const char* text) = nullptr;
    bool (*scheduleWork) (void* handle, const void* data, std::uint32_t size) = nullptr;
};

// What the editor can ask of its host: write a control port (in display units), say that the user
// holds or lets go of a control (where the host offers ui:touch), and ask for a size.
struct UiHost
{
    void* controller = nullptr;
    void (*write) (void* controller, std::uint32_t port, float value) = nullptr;
    void* touchHandle = nullptr;
    void (*touch) (void* handle, std::uint32_t port, bool grabbed) = nullptr;
    void* resizeHandle = nullptr;
    int (*resize) (void* handle, int width, int height) = nullptr;
};

// The editor inside the host's window. All calls on the host's UI thread.
class Ui
{
public:
    virtual ~Ui() = default;
    virtual void* window() const = 0;   // the X11 window the host embeds
    virtual void idle() = 0;            // lets the editor handle its events and timers
};

// One instance of a variant (lv2_binding::variantsOf).
class Instance
{
public:
    virtual ~Instance() = default;

    // `redraw`: the host's inline-display call for a new picture, where it offers one.
    static std::unique_ptr<Instance> create (int variant, double sampleRate, Log, inline_display::QueueDraw redraw = {});

    virtual void connect (std::uint32_t port, void* data) noexcept = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;

    // Audio thread: takes the control ports' values, processes the audio ports in place or not,
    // writes the meters. No allocation, lock or system call.
    virtual void run (std::uint32_t frames) noexcept = 0;

    // The host's worker thread, with what run() scheduled.
    virtual void work (const void* data, std::size_t size) = 0;

    // The state's text for the host, and beside it the values the host's control ports held
    // ("ratio=2 threshold=-20 ...", those read so far), so that a host that restores both later is
    // not taken to move a control by writing back what it had (a port's meaning may have changed
    // since, or the host keeps port values to fewer digits).
    virtual std::string stateText() = 0;
    virtual std::string controlsText() = 0;

    // A state back from the host, with its control values where it has them (null for sessions
    // from before they were saved): false (and nothing changed) for a state this plug-in cannot
    // read; control values it cannot read are taken as none.
    virtual bool restore (const char* text, std::size_t size, const char* controls, std::size_t controlsSize) = 0;

    // The editor in `parentWindow` (an X11 window), on the host's UI thread.
    virtual std::unique_ptr<Ui> createUi (void* parentWindow, const UiHost&) = 0;

    // The host's drawing thread (never the audio thread): the inline picture, at most `width`
    // wide and `maxHeight` high, valid until the next call; null where the plug-in draws none
    // or the size is too small to draw in.
    virtual inline_display::Surface* picture (std::uint32_t width, std::uint32_t maxHeight) = 0;
};
}
