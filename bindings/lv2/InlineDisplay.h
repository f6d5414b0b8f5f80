#pragma once

#include <cstdint>

// Our own small layer for the inline-display extension that Ardour (and Harrison Mixbus) offer LV2
// plug-ins: a small picture of the plug-in drawn in the mixer strip. Written from what the
// extension documents:
// - the plug-in lists the host feature "queue_draw" as optional and the interface as extension
//   data;
// - the host's feature is a handle and a function the plug-in may call from any thread, the audio
//   thread included, to say that its picture changed;
// - the interface is one function the host calls on its own (non-realtime) thread: render the
//   picture at most `width` wide and `maxHeight` high, and return it as a surface the plug-in
//   owns until the next call: 32-bit pixels, alpha-premultiplied ARGB in native byte order (a
//   Cairo ARGB32 image), `stride` bytes from one row to the next; or null for no picture.
namespace inline_display
{
inline constexpr const char* prefix = "http://harrisonconsoles.com/lv2/inlinedisplay#";
inline constexpr const char* interfaceUri = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
inline constexpr const char* queueDrawUri = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

struct Surface
{
    unsigned char* data;
    int width;
    int height;
    int stride;
};

struct QueueDraw
{
    void* handle = nullptr;
    void (*queueDraw) (void* handle) = nullptr;
};

struct Interface
{
    Surface* (*render) (void* instance, std::uint32_t width, std::uint32_t maxHeight);   // the instance: an LV2_Handle
};
}
