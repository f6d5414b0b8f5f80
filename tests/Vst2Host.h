#pragma once

// A minimal Linux VST2 host for the tests: dlopen the plug-in's .so, call its entry point with a
// host callback, and talk to the effect record through the dispatcher. It speaks VST2 through the
// project's own declaration of the interface.
#include <juce_core/juce_core.h>

#include <cstring>
#include <dlfcn.h>
#include <string>

namespace vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
}

namespace vst2_host
{
// The smallest host: answers its version and nothing else.
inline vst2::VstIntPtr VSTCALLBACK hostCallback (vst2::AEffect*, vst2::VstInt32 opcode, vst2::VstInt32, vst2::VstIntPtr, void*, float)
{
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

// Reads a field at a fixed byte offset of the effect record, independently of the struct
// declaration the plug-in was compiled against: the offsets real hosts use.
template <typename T>
inline T fieldAt (const vst2::AEffect* effect, size_t offset)
{
    T value;
    std::memcpy (&value, reinterpret_cast<const char*> (effect) + offset, sizeof value);
    return value;
}

class Vst2Plugin
{
public:
    explicit Vst2Plugin (const char* path)
    {
        library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        using Entry = vst2::AEffect* (*) (vst2::audioMasterCallback);
        auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain"));
        hasMainAlias = dlsym (library, "main") != nullptr;
        if (entry != nullptr)
            effect = entry (hostCallback);
        if (effect != nullptr)
            dispatch (vst2::effOpen);
    }

    ~Vst2Plugin()
    {
        if (effect != nullptr)
            dispatch (vst2::effClose);
        if (library != nullptr)
            dlclose (library);
    }

    vst2::VstIntPtr dispatch (int opcode, int index = 0, vst2::VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    std::string text (int opcode, int index = 0)
    {
        char buffer[256] = {};
        dispatch (opcode, index, 0, buffer);
        return buffer;
    }

    juce::MemoryBlock chunk (bool program)
    {
        void* data = nullptr;
        const auto size = dispatch (vst2::effGetChunk, program ? 1 : 0, 0, &data);
        return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
    }

    void setChunk (const juce::MemoryBlock& block, bool program)
    {
        dispatch (vst2::effSetChunk, program ? 1 : 0, (vst2::VstIntPtr) block.getSize(), const_cast<void*> (block.getData()));
    }

    void start (double rate, int block)
    {
        dispatch (vst2::effSetSampleRate, 0, 0, nullptr, (float) rate);
        dispatch (vst2::effSetBlockSize, 0, block);
        dispatch (vst2::effMainsChanged, 0, 1);
    }

    void* library = nullptr;
    vst2::AEffect* effect = nullptr;
    bool hasMainAlias = false;
};
}
