// The VST2 bank record a VST3 plug-in stores when it replaces its VST2 version: a "CcnK" chunk
// whose content is one opaque "FBCh" chunk. All integers in it are big-endian on disk. The
// project's own declaration of that byte layout; JUCE's VST3 wrapper includes it inside a
// namespace, so it includes nothing.
#pragma once

#ifndef VK_VST2_BASIC_TYPES
#define VK_VST2_BASIC_TYPES 1
typedef short VstInt16;
typedef int VstInt32;
typedef decltype (static_cast<char*> (nullptr) - static_cast<char*> (nullptr)) VstIntPtr;
#endif

struct fxBank
{
    VstInt32 chunkMagic;      // "CcnK"
    VstInt32 byteSize;        // bytes after this field
    VstInt32 fxMagic;         // "FBCh": the bank is one opaque chunk
    VstInt32 version;         // 2
    VstInt32 fxID;            // the VST2 unique ID
    VstInt32 fxVersion;       // the plug-in's version code
    VstInt32 numPrograms;
    char future[128];         // zero

    union
    {
        struct
        {
            VstInt32 size;    // chunk size in bytes
            char chunk[1];    // really `size` long
        } data;
    } content;
};

#if defined (__GNUC__) || defined (__clang__)
 static_assert (__builtin_offsetof (fxBank, fxID) == 16 && __builtin_offsetof (fxBank, future) == 28
                 && __builtin_offsetof (fxBank, content) == 156 && __builtin_offsetof (fxBank, content.data.chunk) == 160
                 && sizeof (fxBank) >= 160, "fxBank layout");
#endif
