// A headless host process for the display tests (DisplayLossTest.cpp): loads a built VST2 or
// VST3 binary or LV2 bundle, optionally opens its editor in a window of its own on $DISPLAY, and
// plays audio through it for a while, driving the editor as real hosts do (VST2: effEditIdle;
// VST3: a Linux run loop offered through the editor's frame; LV2: the UI's idle interface). It
// installs no X error handler: Xlib's defaults end the process on any error that reaches them.
// Meanwhile the test may kill the X server; this process makes no X call of its own after it made
// the window.
//
//   display_loss_host vst2|vst3|lv2 BINARY|BUNDLE editor|none SECONDS
//
// Prints "editor open" or "editor refused" when it asked for one, "blocks N" as it plays and, when
// done, "done blocks=N displays=K": how many connections to an X server anything in the process
// tried (every connect() of the process passes through this program, which looks at the address).
// Exits 0 unless loading or processing failed.
#include "Lv2Host.h"
#include "Vst2Host.h"
#include "Vst3Host.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <pluginterfaces/gui/iplugview.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <cstddef>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::atomic<int> displayConnections { 0 };

// An X server's address: its Unix socket (named or abstract) or TCP ports 6000 and up.
bool isDisplayAddress (const sockaddr* address, socklen_t length)
{
    if (address == nullptr)
        return false;
    if (address->sa_family == AF_UNIX && length > (socklen_t) offsetof (sockaddr_un, sun_path))
    {
        const auto* un = reinterpret_cast<const sockaddr_un*> (address);
        const std::string path (un->sun_path, (size_t) length - offsetof (sockaddr_un, sun_path));
        return path.find (".X11-unix") != std::string::npos;
    }
    if (address->sa_family == AF_INET)
    {
        const int port = ntohs (reinterpret_cast<const sockaddr_in*> (address)->sin_port);
        return port >= 6000 && port < 6064;
    }
    if (address->sa_family == AF_INET6)
    {
        const int port = ntohs (reinterpret_cast<const sockaddr_in6*> (address)->sin6_port);
        return port >= 6000 && port < 6064;
    }
    return false;
}
} // namespace

// Every connect() in the process, the plug-in's and its libraries' included (the program exports
// this symbol, so libraries loaded later find it first).
extern "C" int connect (int fd, const sockaddr* address, socklen_t length)
{
    static const auto real = reinterpret_cast<int (*) (int, const sockaddr*, socklen_t)> (dlsym (RTLD_NEXT, "connect"));
    if (isDisplayAddress (address, length))
        ++displayConnections;
    return real (fd, address, length);
}

namespace
{
using namespace Steinberg;

// The host's side of a VST3 editor on Linux: the frame, and the run loop it offers, whose file
// descriptors and timers this process polls and fires from its main loop.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class Frame final : public IPlugFrame,
                    public Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (std::memcmp (iid, IPlugFrame_iid, 16) == 0 || std::memcmp (iid, FUnknown_iid, 16) == 0)
            *obj = static_cast<IPlugFrame*> (this);
        else if (std::memcmp (iid, Linux::IRunLoop_iid, 16) == 0)
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override  { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultOk; }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handler->addRef();
        handlers.emplace_back (fd, handler);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto i = handlers.begin(); i != handlers.end();)
        {
            if (i->second == handler)
            {
                i->second->release();
                i = handlers.erase (i);
            }
            else
                ++i;
        }
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        handler->addRef();
        timers.push_back (handler);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        for (auto i = timers.begin(); i != timers.end();)
            if (*i == handler)
            {
                (*i)->release();
                i = timers.erase (i);
            }
            else
                ++i;
        return kResultOk;
    }

    // What a host's loop does between audio blocks: the ready descriptors' handlers, then every
    // timer (all of them are short here, as the loop turns every few milliseconds).
    void dispatch()
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.first, POLLIN, 0 });
        if (! fds.empty() && poll (fds.data(), fds.size(), 0) > 0)
        {
            const auto ready = handlers;
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    ready[i].second->onFDIsSet (ready[i].first);
        }
        for (auto* t : std::vector<Linux::ITimerHandler*> (timers))
            t->onTimer();
    }

private:
    std::vector<std::pair<int, Linux::IEventHandler*>> handlers;
    std::vector<Linux::ITimerHandler*> timers;
};
#pragma GCC diagnostic pop

// A window of this process's own on $DISPLAY for the editor to live in, through an Xlib it loads
// only then (so that without a display nothing of X is in the process but what the plug-in
// brings). Without a display, a made-up window: the plug-in must refuse to open an editor in it.
unsigned long makeParentWindow()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return 0x200001;
    auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xlib == nullptr)
        return 0;
    auto open = reinterpret_cast<Display* (*) (const char*)> (dlsym (xlib, "XOpenDisplay"));
    auto create = reinterpret_cast<::Window (*) (Display*, ::Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long)> (
        dlsym (xlib, "XCreateSimpleWindow"));
    auto map = reinterpret_cast<int (*) (Display*, ::Window)> (dlsym (xlib, "XMapWindow"));
    auto sync = reinterpret_cast<int (*) (Display*, Bool)> (dlsym (xlib, "XSync"));
    auto* display = open (nullptr);
    if (display == nullptr)
        return 0;
    const auto window = create (display, DefaultRootWindow (display), 0, 0, 600, 300, 0, 0, 0);
    map (display, window);
    sync (display, False);
    return window;   // the connection stays open, untouched, to the end
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: display_loss_host vst2|vst3 BINARY editor|none SECONDS\n");
        return 2;
    }
    const std::string format = argv[1], mode = argv[3];
    const double seconds = std::atof (argv[4]);
    const bool wantEditor = mode == "editor";
    constexpr int frames = 512;
    std::vector<float> left (frames), right (frames);
    float* channels[] = { left.data(), right.data() };

    std::unique_ptr<vst2_host::Vst2Plugin> vst2;
    std::unique_ptr<vst3_host::Vst3Plugin> vst3;
    IPlugView* view = nullptr;
    Frame frame;
    if (format != "vst2" && format != "vst3" && format != "lv2")
        return 2;
    if (format == "vst2")
    {
        vst2 = std::make_unique<vst2_host::Vst2Plugin> (argv[2]);
        if (vst2->effect == nullptr)
            return 1;
        vst2->start (48000.0, frames);
        if (wantEditor)
        {
            const auto parent = makeParentWindow();
            std::printf ("editor %s\n", parent != 0 && vst2->dispatch (vst2::effEditOpen, 0, 0, (void*) parent) != 0 ? "open" : "refused");
        }
    }
    else if (format == "vst3")
    {
        vst3 = std::make_unique<vst3_host::Vst3Plugin> (juce::File (argv[2]));
        if (! vst3->loaded() || vst3->start (48000.0, frames) != kResultTrue)
            return 1;
        if (wantEditor)
        {
            vst3->connectParts();
            view = vst3->controller->createView (Vst::ViewType::kEditor);
            const auto parent = view != nullptr ? makeParentWindow() : 0;
            if (view != nullptr && parent != 0)
            {
                view->setFrame (&frame);
                std::printf ("editor %s\n", view->attached ((void*) parent, kPlatformTypeX11EmbedWindowID) == kResultOk ? "open" : "refused");
            }
            else
                std::printf ("editor refused\n");
        }
    }
    std::fflush (stdout);

    std::unique_ptr<lv2_host::Plugin> lv2;
    std::vector<std::vector<float>> lv2Ports;
    const LV2UI_Descriptor* lv2Ui = nullptr;
    LV2UI_Handle lv2UiHandle = nullptr;
    const LV2UI_Idle_Interface* lv2Idle = nullptr;
    if (format == "lv2")
    {
        // The bundle's first plug-in, every port (whatever it is) on a buffer of its own.
        void* binary = dlopen (lv2_host::binaryIn (argv[2]).c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry = binary != nullptr ? reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (binary, "lv2_descriptor")) : nullptr;
        if (entry == nullptr || entry (0) == nullptr)
            return 1;
        lv2 = std::make_unique<lv2_host::Plugin> (argv[2], entry (0)->URI, 48000.0);
        if (! lv2->loaded())
            return 1;
        lv2Ports.assign (64, std::vector<float> (frames, 0.25f));
        for (uint32_t port = 0; port < lv2Ports.size(); ++port)
            lv2->connect (port, lv2Ports[port].data());
        lv2->activate();
        if (wantEditor)
        {
            auto uiEntry = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (binary, "lv2ui_descriptor"));
            lv2Ui = uiEntry != nullptr ? uiEntry (0) : nullptr;
            const auto parent = makeParentWindow();
            const LV2_Feature features[] = { { LV2_INSTANCE_ACCESS_URI, lv2->handle }, { LV2_UI__parent, (void*) (uintptr_t) parent } };
            const LV2_Feature* list[] = { &features[0], &features[1], nullptr };
            LV2UI_Widget widget = nullptr;
            const auto write = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
            if (lv2Ui != nullptr && parent != 0)
                lv2UiHandle = lv2Ui->instantiate (lv2Ui, entry (0)->URI, argv[2], write, nullptr, &widget, list);
            if (lv2UiHandle != nullptr)
                lv2Idle = static_cast<const LV2UI_Idle_Interface*> (lv2Ui->extension_data (LV2_UI__idleInterface));
            std::printf ("editor %s\n", lv2UiHandle != nullptr && widget != nullptr && lv2Idle != nullptr ? "open" : "refused");
        }
    }
    std::fflush (stdout);

    long blocks = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        for (int k = 0; k < frames; ++k)
            left[(size_t) k] = right[(size_t) k] = 0.25f * std::sin (0.05f * (float) (blocks * frames + k));
        if (vst2)
        {
            vst2->effect->processReplacing (vst2->effect, channels, channels, frames);
            if (wantEditor)
                vst2->dispatch (vst2::effEditIdle);
        }
        else if (vst3)
        {
            if (vst3->process (channels, 2, frames) != kResultTrue)
                return 1;
            frame.dispatch();
        }
        else
        {
            lv2->run (frames);
            if (lv2Idle != nullptr)
                lv2Idle->idle (lv2UiHandle);
        }
        if (++blocks % 100 == 0)
        {
            std::printf ("blocks %ld\n", blocks);
            std::fflush (stdout);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    std::printf ("done blocks=%ld displays=%d\n", blocks, displayConnections.load());
    std::fflush (stdout);
    // The plug-in is not unloaded: its X connection, dead or alive, goes with the process, as in
    // a host that is quitting.
    std::_Exit (0);
}
