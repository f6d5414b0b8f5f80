#pragma once

// A raw LV2 host for the tests: dlopen a built bundle's binary, take the descriptor of a URI,
// instantiate it with the features a host chooses (a URID map or not), connect every port to
// buffers of its own, run it, and save and restore its state. No allocation happens in run().
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2_host
{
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
        library = dlopen (binaryIn (bundle).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        auto entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2_descriptor"));
        for (uint32_t i = 0; entry != nullptr && entry (i) != nullptr; ++i)
            if (uri == entry (i)->URI)
                descriptor = entry (i);
        if (descriptor == nullptr)
            return;

        const LV2_Feature mapFeature { LV2_URID__map, &urids.map };
        const LV2_Feature* withMap[] = { &mapFeature, nullptr };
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

    UridMap urids;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;

private:
    const LV2_State_Interface* stateInterface() const
    {
        return descriptor->extension_data != nullptr
                   ? static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface))
                   : nullptr;
    }

    void* library = nullptr;
};
}
