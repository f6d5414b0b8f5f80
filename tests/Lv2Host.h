#pragma once

// A raw LV2 host for the tests: dlopen a built bundle's binary, take the descriptor of a URI,
// instantiate it with the features a host chooses (a URID map or not; a log and a worker), connect
// every port to buffers of its own, run it, and save and restore its state. The worker runs what
// the plug-in scheduled after each run(), as a host's worker thread would between blocks; the log
// keeps the warnings.
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdarg>
#include <cstdio>

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2_host
{
// Ardour's inline-display extension as a host sees it (written here from its documentation, apart
// from the plug-in's own layer): the feature it offers and the interface it asks for.
inline constexpr const char* inlineDisplayQueueDraw = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";
inline constexpr const char* inlineDisplayInterface = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
struct InlineSurface
{
    unsigned char* data;
    int width, height, stride;
};
struct InlineQueueDraw
{
    void* handle;
    void (*queueDraw) (void*);
};
struct InlineInterface
{
    InlineSurface* (*render) (LV2_Handle, uint32_t width, uint32_t maxHeight);
};

class UridMap
{
public:
    UridMap()
    {
        map.handle = this;
        map.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->id (uri); };
    }

    LV2_URID id (const std::string& uri)
    {
        auto& id = ids[uri];
        if (id == 0)
            id = (LV2_URID) ids.size();
        return id;
    }

    std::string uriOf (LV2_URID id) const
    {
        for (const auto& [uri, known] : ids)
            if (known == id)
                return uri;
        return {};
    }

    LV2_URID_Map map {};

private:
    std::map<std::string, LV2_URID> ids;
};

// The one binary in a bundle folder.
inline std::string binaryIn (const std::string& bundle)
{
    std::string found;
    if (auto* dir = opendir (bundle.c_str()))
    {
        while (auto* entry = readdir (dir))
        {
            const std::string name = entry->d_name;
            if (name.size() > 3 && name.compare (name.size() - 3, 3, ".so") == 0)
                found = bundle + "/" + name;
        }
        closedir (dir);
    }
    return found;
}

class Plugin
{
public:
    Plugin (const std::string& bundle, const std::string& uri, double rate, bool offerMap = true)
    {
        log.handle = this;
        log.printf = logPrintf;
        log.vprintf = logVprintf;
        schedule.handle = this;
        schedule.schedule_work = [] (LV2_Worker_Schedule_Handle h, uint32_t size, const void* data)
        {
            auto* self = static_cast<Plugin*> (h);
            if (self->numScheduled == maximumScheduled || size > sizeof (self->scheduled[0].bytes))
                return LV2_WORKER_ERR_NO_SPACE;
            auto& work = self->scheduled[self->numScheduled++];
            std::memcpy (work.bytes, data, size);
            work.size = size;
            return LV2_WORKER_SUCCESS;
        };

        library = dlopen (binaryIn (bundle).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        auto entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2_descriptor"));
        for (uint32_t i = 0; entry != nullptr && entry (i) != nullptr; ++i)
            if (uri == entry (i)->URI)
                descriptor = entry (i);
        if (descriptor == nullptr)
            return;

        queueDraw = { this, [] (void* self) { static_cast<Plugin*> (self)->drawsQueued++; } };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.map };
        const LV2_Feature logFeature { LV2_LOG__log, &log };
        const LV2_Feature workerFeature { LV2_WORKER__schedule, &schedule };
        const LV2_Feature drawFeature { inlineDisplayQueueDraw, &queueDraw };
        const LV2_Feature* withMap[] = { &mapFeature, &logFeature, &workerFeature, &drawFeature, nullptr };
        const LV2_Feature* without[] = { nullptr };
        handle = descriptor->instantiate (descriptor, rate, bundle.c_str(), offerMap ? withMap : without);
    }

    ~Plugin()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        if (library != nullptr)
            dlclose (library);
    }

    bool loaded() const { return handle != nullptr; }

    void connect (uint32_t port, void* data) { descriptor->connect_port (handle, port, data); }
    void activate()                          { descriptor->activate (handle); }
    void deactivate()                        { descriptor->deactivate (handle); }
    void run (uint32_t frames)               { descriptor->run (handle, frames); }

    // What the plug-in scheduled since the last call, on this thread as on a host's worker thread.
    void doScheduledWork()
    {
        const auto* worker = descriptor->extension_data != nullptr
                                 ? static_cast<const LV2_Worker_Interface*> (descriptor->extension_data (LV2_WORKER__interface))
                                 : nullptr;
        for (int i = 0; i < numScheduled && worker != nullptr; ++i)
            worker->work (handle, [] (LV2_Worker_Respond_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }, nullptr,
                          scheduled[i].size, scheduled[i].bytes);
        numScheduled = 0;
    }

    // The state as the plug-in stores it: each key's type and bytes.
    struct Value
    {
        uint32_t type;
        std::string bytes;
    };
    using State = std::map<uint32_t, Value>;

    LV2_State_Status save (State& state)
    {
        const auto* interface = stateInterface();
        return interface == nullptr ? LV2_STATE_ERR_UNKNOWN
                                    : interface->save (handle, [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
                                      {
                                          (*static_cast<State*> (h))[key] = { type, std::string (static_cast<const char*> (value), size) };
                                          return LV2_STATE_SUCCESS;
                                      }, &state, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    }

    LV2_State_Status restore (const State& state)
    {
        const auto* interface = stateInterface();
        return interface == nullptr ? LV2_STATE_ERR_UNKNOWN
                                    : interface->restore (handle, [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                                      {
                                          const auto& s = *static_cast<const State*> (h);
                                          const auto found = s.find (key);
                                          if (found == s.end())
                                              return nullptr;
                                          *size = found->second.bytes.size();
                                          *type = found->second.type;
                                          *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                          return found->second.bytes.data();
                                      }, const_cast<State*> (&state), 0, nullptr);
    }

    // The state text under the key JUCE's LV2 wrapper used, as a host holds it.
    State stateWithText (const std::string& pluginUri, const std::string& text)
    {
        State state;
        state[urids.id (pluginUri + ":StateString")] = { urids.id ("http://lv2plug.in/ns/ext/atom#String"), text + std::string (1, '\0') };
        return state;
    }

    // The plug-in's inline picture, as a host's drawing thread asks for it (null: none).
    InlineSurface* renderInline (uint32_t width, uint32_t maxHeight)
    {
        const auto* display = descriptor->extension_data != nullptr
                                  ? static_cast<const InlineInterface*> (descriptor->extension_data (inlineDisplayInterface))
                                  : nullptr;
        return display != nullptr ? display->render (handle, width, maxHeight) : nullptr;
    }

    UridMap urids;
    std::vector<std::string> warnings;   // what the plug-in wrote to the log as warnings
    std::atomic<int> drawsQueued { 0 };  // the plug-in's calls of queue_draw (with the map offered)
    InlineQueueDraw queueDraw {};
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;

private:
    static int logVprintf (LV2_Log_Handle h, LV2_URID type, const char* format, va_list args)
    {
        char text[1024];
        const int n = std::vsnprintf (text, sizeof text, format, args);
        auto* self = static_cast<Plugin*> (h);
        if (type == self->urids.id (LV2_LOG__Warning))
            self->warnings.push_back (text);
        return n;
    }

    static int logPrintf (LV2_Log_Handle h, LV2_URID type, const char* format, ...)
    {
        va_list args;
        va_start (args, format);
        const int n = logVprintf (h, type, format, args);
        va_end (args);
        return n;
    }

    const LV2_State_Interface* stateInterface() const
    {
        return descriptor->extension_data != nullptr
                   ? static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface))
                   : nullptr;
    }

    void* library = nullptr;
    LV2_Log_Log log {};
    LV2_Worker_Schedule schedule {};

    // Room for what run() schedules, taken without allocating, as on an audio thread.
    static constexpr int maximumScheduled = 8;
    struct Work
    {
        char bytes[256];
        uint32_t size;
    };
    Work scheduled[maximumScheduled];
    int numScheduled = 0;
};
}
