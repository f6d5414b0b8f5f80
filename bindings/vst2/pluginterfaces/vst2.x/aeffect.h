// The VST 2.4 plug-in ABI, core part: the effect record a host receives from the entry point, the
// calling conventions of its function slots, and the opcodes and flags JUCE's VST2 wrapper uses.
//
// This is the project's own declaration of a binary interface, written from the layout real VST2
// hosts expect; it declares only what the wrapper needs. The wrapper includes it inside a
// namespace, so it includes nothing and relies on no library type.
#pragma once
#define VK_VST2_AEFFECT_INCLUDED 1

#ifndef VK_VST2_BASIC_TYPES
#define VK_VST2_BASIC_TYPES 1
typedef short VstInt16;
typedef int VstInt32;
// Pointer-sized signed integer (the "value" argument and return of the dispatchers).
typedef decltype (static_cast<char*> (nullptr) - static_cast<char*> (nullptr)) VstIntPtr;
static_assert (sizeof (VstInt16) == 2 && sizeof (VstInt32) == 4 && sizeof (VstIntPtr) == sizeof (void*),
               "VST2 integer widths");
#endif

// The C calling convention; only 32-bit Windows has another default.
#ifndef VSTCALLBACK
 #if defined (_WIN32)
  #define VSTCALLBACK __cdecl
 #else
  #define VSTCALLBACK
 #endif
#endif

// Four characters as one 32-bit number, most significant first.
#define VK_VST2_FOURCC(a, b, c, d) ((VstInt32) (((unsigned) (a) << 24) | ((unsigned) (b) << 16) | ((unsigned) (c) << 8) | (unsigned) (d)))

// First field of every effect record: 'VstP'.
#define kEffectMagic VK_VST2_FOURCC ('V', 's', 't', 'P')

struct AEffect;

// Host -> plug-in and plug-in -> host calls share one shape: opcode, index, value, pointer, float.
typedef VstIntPtr (VSTCALLBACK* audioMasterCallback) (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                      VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (VSTCALLBACK* AEffectDispatcherProc) (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                        VstIntPtr value, void* ptr, float opt);
typedef void (VSTCALLBACK* AEffectProcessProc) (AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectProcessDoubleProc) (AEffect* effect, double** inputs, double** outputs, VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectSetParameterProc) (AEffect* effect, VstInt32 index, float parameter);
typedef float (VSTCALLBACK* AEffectGetParameterProc) (AEffect* effect, VstInt32 index);

// AEffect::flags bits.
enum VstAEffectFlags
{
    effFlagsHasEditor          = 1 << 0,
    effFlagsCanReplacing       = 1 << 4,
    effFlagsProgramChunks      = 1 << 5,
    effFlagsIsSynth            = 1 << 8,
    effFlagsNoSoundInStop      = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

// Host -> plug-in opcodes of the 2.0 core (dispatcher).
enum AEffectOpcodes
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24
};

// Plug-in -> host opcodes of the 2.0 core (audioMasterCallback).
enum AudioMasterOpcodes
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterWantMidi = 6
};

// Name lengths hosts allocate for the string opcodes (including the terminator).
enum VstStringConstants
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32
};

// The effect record. Hosts read and call it directly, so every offset is part of the ABI.
struct AEffect
{
    VstInt32 magic;                               // kEffectMagic
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;                   // accumulating process, long retired; unused
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;                               // VstAEffectFlags
    VstIntPtr resvd1;                             // host-owned
    VstIntPtr resvd2;                             // host-owned
    VstInt32 initialDelay;                        // latency in samples
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;                                 // the plug-in's own object
    void* user;                                   // host-owned
    VstInt32 uniqueID;                            // the four-character plug-in code
    VstInt32 version;                             // the vendor version
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

#if defined (__GNUC__) || defined (__clang__)
 static_assert (sizeof (void*) != 8 || sizeof (AEffect) == 192, "AEffect size (64-bit)");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, dispatcher) == 8, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, numPrograms) == 40, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, flags) == 56, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, resvd1) == 64, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, initialDelay) == 80, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, ioRatio) == 92, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, object) == 96, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, uniqueID) == 112, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, processReplacing) == 120, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, processDoubleReplacing) == 128, "AEffect layout");
 static_assert (sizeof (void*) != 8 || __builtin_offsetof (AEffect, future) == 136, "AEffect layout");
#endif
