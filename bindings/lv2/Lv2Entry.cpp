// The LV2 entry points of every plug-in, on LV2's own headers (Debian's lv2-dev) and nothing of
// JUCE: the plug-in descriptors (one per variant), the state interface and the UI descriptor. The
// work is the Instance's (Lv2Instance.h).
#include "InlineDisplay.h"
#include "Lv2Instance.h"
#include "Lv2Layout.h"
#include "processor/ParameterDescriptor.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstring>
#include <vector>

namespace
{
using namespace lv2_binding;

// A host's feature by URI. Some hosts end their list with an entry whose URI is null (lv2file
// 1.x) rather than with a null entry: that entry ends it too.
const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    // The first entry whose URI matches wins, and its data is returned as the host gave it. A null
    // list, or no match, gives null, which every caller here reads as the host lacking that
    // feature.
    for (auto f = features; f != nullptr && *f != nullptr && (*f)->URI != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// What an LV2 handle points to: the instance, and the host's URID map and log where it gave them.
struct Handle
{
    // The Handle owns the instance, which is released only through the descriptor's cleanup. The
    // three host pointers may each be null. The URIDs stay 0 when the host gives no map, and save,
    // restore and warn all test for that.
    std::unique_ptr<Instance> instance;
    const LV2_URID_Map* map = nullptr;
    LV2_Log_Log* log = nullptr;
    const LV2_Worker_Schedule* worker = nullptr;
    LV2_URID stateKey = 0, controlsKey = 0, stringType = 0, warningType = 0;
};

// Warnings go to the host's log only when it has both a log and the Warning URID; otherwise the
// text is dropped.
void warn (void* handle, const char* text)
{
    auto* h = static_cast<Handle*> (handle);
    if (h->log != nullptr && h->warningType != 0)
        h->log->printf (h->log->handle, h->warningType, "%s\n", text);
}

// Reports failure when there is no worker or the host refuses the work, so the instance can see
// that nothing was scheduled.
bool scheduleWork (void* handle, const void* data, std::uint32_t size)
{
    auto* h = static_cast<Handle*> (handle);
    return h->worker != nullptr && h->worker->schedule_work (h->worker->handle, size, data) == LV2_WORKER_SUCCESS;
}

// The variants and their descriptors, made once.
struct Descriptors
{
    std::vector<Variant> variants;
    std::vector<LV2_Descriptor> descriptors;
};
const Descriptors& descriptors();

LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char*, const LV2_Feature* const* features)
{
    const auto& all = descriptors();
    // Descriptor i of the table belongs to variant i, so the offset of the host's pointer gives
    // the variant. The rate test is written as `! (rate > 0.0)` so that it refuses zero and
    // negative rates and NaN too.
    const int variant = (int) (descriptor - all.descriptors.data());
    if (variant < 0 || variant >= (int) all.variants.size() || ! (rate > 0.0))
        return nullptr;

    auto handle = std::make_unique<Handle>();
    handle->map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    handle->log = static_cast<LV2_Log_Log*> (const_cast<void*> (featureData (features, LV2_LOG__log)));
    if (const auto* worker = static_cast<const LV2_Worker_Schedule*> (featureData (features, LV2_WORKER__schedule));
        worker != nullptr && worker->schedule_work != nullptr)
        handle->worker = worker;
    if (handle->map != nullptr)
    {
        // The state keys come from the first variant's URI, for example that URI plus
        // ":StateString". Every variant therefore stores and finds its state under the same two
        // keys.
        const auto key = all.variants.front().uri + ":StateString", controls = all.variants.front().uri + ":Controls";
        handle->stateKey = handle->map->map (handle->map->handle, key.c_str());
        handle->controlsKey = handle->map->map (handle->map->handle, controls.c_str());
        handle->stringType = handle->map->map (handle->map->handle, "http://lv2plug.in/ns/ext/atom#String");
        handle->warningType = handle->map->map (handle->map->handle, LV2_LOG__Warning);
    }

    // Only a log makes work worth scheduling: the worker carries nothing but warnings.
    const bool logs = handle->log != nullptr && handle->warningType != 0;
    inline_display::QueueDraw redraw;
    if (const auto* queue = static_cast<const inline_display::QueueDraw*> (featureData (features, inline_display::queueDrawUri)))
        redraw = *queue;
    // The Handle is passed to the log callbacks before it is released. If the instance cannot be
    // made, the unique_ptr frees the Handle and the host gets null.
    handle->instance = Instance::create (variant, rate, Log { handle.get(), warn, logs ? scheduleWork : nullptr }, redraw);
    return handle->instance != nullptr ? handle.release() : nullptr;
}

Handle& handleOf (LV2_Handle h) { return *static_cast<Handle*> (h); }

LV2_State_Status save (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    auto& handle = handleOf (h);
    // Without a URID map the keys and the string type are all 0, so nothing can be stored under a
    // proper key.
    if (handle.map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    const auto text = handle.instance->stateText();
    // The size counts the terminating NUL. The controls entry is written only after the state
    // entry is stored, and any failure of the store is passed back to the host.
    const auto status = store (state, handle.stateKey, text.c_str(), text.size() + 1, handle.stringType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (status != LV2_STATE_SUCCESS)
        return status;
    const auto controls = handle.instance->controlsText();
    return store (state, handle.controlsKey, controls.c_str(), controls.size() + 1, handle.stringType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                          const LV2_Feature* const*)
{
    auto& handle = handleOf (h);
    if (handle.map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    // The state string is required: if it is absent or not a string, restore fails without
    // touching the instance.
    const void* data = retrieve (state, handle.stateKey, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != handle.stringType)
        return LV2_STATE_ERR_BAD_TYPE;
    size_t controlsSize = 0;
    uint32_t controlsType = 0;
    // The controls entry is optional. When it is missing or mistyped, null and size 0 are passed
    // on, and the instance then falls back to its own estimate of the host's values.
    const void* controls = retrieve (state, handle.controlsKey, &controlsSize, &controlsType, &flags);
    if (controlsType != handle.stringType)
        controls = nullptr;
    return handle.instance->restore (static_cast<const char*> (data), size, static_cast<const char*> (controls), controls != nullptr ? controlsSize : 0)
               ? LV2_STATE_SUCCESS
               : LV2_STATE_ERR_UNKNOWN;
}

LV2_Worker_Status work (LV2_Handle h, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t size, const void* data)
{
    // The data is the list of parameter indexes that the audio thread scheduled, one byte each.
    // Logging them cannot fail, so success is always reported.
    handleOf (h).instance->work (data, size);
    return LV2_WORKER_SUCCESS;
}

inline_display::Surface* render (LV2_Handle h, uint32_t width, uint32_t maxHeight)
{
    return handleOf (h).instance->picture (width, maxHeight);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    // The worker only writes to the log and never responds, so end_run is absent and the response
    // handler does nothing.
    static const LV2_Worker_Interface worker { work, [] (LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }, nullptr };
    static const inline_display::Interface display { render };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    // A plug-in that draws no inline picture gives the host no interface, so it is never asked to
    // render.
    if (std::strcmp (uri, inline_display::interfaceUri) == 0)
        return pluginDescription().drawsInlineDisplay ? &display : nullptr;
    return std::strcmp (uri, LV2_WORKER__interface) == 0 ? &worker : nullptr;
}

const Descriptors& descriptors()
{
    // The table is built once, on the first call from either entry point. Each descriptor's URI
    // points into the variant stored beside it in the same static object, so the two vectors must
    // not change after this point.
    static const Descriptors all = []
    {
        Descriptors d;
        d.variants = variantsOf (pluginIdentity(), pluginDescription());
        for (const auto& v : d.variants)
            d.descriptors.push_back ({
                v.uri.c_str(),
                instantiate,
                [] (LV2_Handle h, uint32_t port, void* data) { handleOf (h).instance->connect (port, data); },
                [] (LV2_Handle h) { handleOf (h).instance->activate(); },
                [] (LV2_Handle h, uint32_t frames) { handleOf (h).instance->run (frames); },
                [] (LV2_Handle h) { handleOf (h).instance->deactivate(); },
                [] (LV2_Handle h) { delete static_cast<Handle*> (h); },
                extensionData,
            });
        return d;
    }();
    return all;
}

//==============================================================================
struct UiHandle
{
    std::unique_ptr<Ui> ui;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
};

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // The editor shows the processor itself: it needs the instance and a window to live in.
    auto* plugin = static_cast<Handle*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
    // A write function is required because every edit made in the editor is reported to the host
    // through it.
    if (plugin == nullptr || parent == nullptr || write == nullptr)
        return nullptr;

    auto handle = std::make_unique<UiHandle>();
    handle->write = write;
    handle->controller = controller;

    UiHost host;
    host.controller = handle.get();
    // The lambda captures nothing, so it works as a plain function pointer, with the UiHandle
    // passed as its context. Format 0 sends one plain float to the control port.
    host.write = [] (void* h, uint32_t port, float value)
    {
        auto* ui = static_cast<UiHandle*> (h);
        ui->write (ui->controller, port, sizeof (float), 0, &value);
    };
    // Touch and resize are optional: without them, gestures are not announced and the host keeps
    // its own window size.
    if (const auto* touch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch)); touch != nullptr && touch->touch != nullptr)
    {
        host.touchHandle = touch->handle;
        host.touch = touch->touch;
    }
    if (const auto* resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize)); resize != nullptr && resize->ui_resize != nullptr)
    {
        host.resizeHandle = resize->handle;
        host.resize = resize->ui_resize;
    }

    handle->ui = plugin->instance->createUi (parent, host);
    // If no display or window is available there is no UI: the UiHandle is freed and the host is
    // refused.
    if (handle->ui == nullptr)
        return nullptr;
    *widget = handle->ui->window();
    return handle.release();
}

const void* uiExtensionData (const char* uri)
{
    // Each idle call pumps the editor's event loop. It always returns 0, so the host never treats
    // the UI as closed by this call.
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle h)
    {
        static_cast<UiHandle*> (h)->ui->idle();
        return 0;
    } };
    return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idle : nullptr;
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    const auto& all = descriptors();
    // Hosts ask for index 0, 1, 2 and so on; null past the last variant ends the list.
    return index < all.descriptors.size() ? &all.descriptors[index] : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // All variants share one UI URI, offered at index 0 only.
    static const std::string uri = uiUriOf (pluginIdentity());
    static const LV2UI_Descriptor descriptor {
        uri.c_str(),
        instantiateUi,
        [] (LV2UI_Handle h) { delete static_cast<UiHandle*> (h); },
        [] (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {},   // the editor reads the processor itself
        uiExtensionData,
    };
    return index == 0 ? &descriptor : nullptr;
}
