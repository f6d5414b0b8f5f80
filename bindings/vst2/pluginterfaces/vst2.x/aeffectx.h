// The VST 2.4 plug-in ABI, extended part: the 2.x opcodes, time info, events, pin and speaker
// descriptions and editor rectangle, as JUCE's VST2 wrapper uses them. The project's own
// declarations of the binary interface real hosts use; nothing here comes from an SDK.
// Included inside a namespace after aeffect.h, so it includes nothing.
#pragma once

#ifndef VK_VST2_AEFFECT_INCLUDED
 #error "aeffect.h must come first"
#endif

// The interface version the plug-in reports (effGetVstVersion): 2.4.
#define kVstVersion 2400

// Host -> plug-in opcodes added by 2.x, continuing AEffectOpcodes.
enum AEffectXOpcodes
{
    // Numbering continues from effSetChunk (24) in AEffectOpcodes, and every value is written out
    // because the list skips opcodes it does not declare (28, 30–32, …). Hosts send these exact
    // numbers, so changing one makes the wrapper answer a different request.
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effGetCurrentMidiProgram = 63,
    effGetSpeakerArrangement = 69,
    effSetTotalSampleToProcess = 73,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

// Plug-in -> host opcodes added by 2.x, continuing AudioMasterOpcodes.
enum AudioMasterOpcodesX
{
    // Continues from audioMasterWantMidi (6) and also leaves gaps, so each value is spelled out
    // rather than counted.
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44
};

// effSetProcessPrecision values.
enum VstProcessPrecision
{
    // The two values match AEffect's two process slots: processReplacing takes float channels, and
    // processDoubleReplacing takes double channels.
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1
};

// effGetPlugCategory answers.
enum VstPlugCategory
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11
};

//==============================================================================
// Transport and tempo, answered by the host to audioMasterGetTime.
struct VstTimeInfo
{
    // The fields follow the order and widths hosts fill in. Eight doubles take 64 bytes, which
    // puts timeSigNumerator at 64. The six int32 fields after it end the record at 88, with flags
    // at 84, as asserted below.
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;      // VstSmpteFrameRate
    VstInt32 samplesToNextClock;
    VstInt32 flags;               // VstTimeInfoFlags
};

enum VstTimeInfoFlags
{
    // Bit 0 is not declared. The …Valid bits mark which optional fields of VstTimeInfo the host
    // filled in.
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

enum VstSmpteFrameRate
{
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    // Values 8 and 9 are not declared, but the numbers belong to the ABI, so the gap must stay.
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13
};

//==============================================================================
// Events (MIDI and SysEx), passed with effProcessEvents and audioMasterProcessEvents.
enum VstEventTypes
{
    // These are the only two event types declared. VstEvent::type decides whether an event is read
    // as a VstMidiEvent or a VstMidiSysexEvent.
    kVstMidiType = 1,
    kVstSysExType = 6
};

// The common head of every event; `data` stands for the type-specific rest.
struct VstEvent
{
    // These four fields have the same order and widths as the first four of VstMidiEvent and
    // VstMidiSysexEvent. That is why a VstEvent* can be read as either record once type is known.
    VstInt32 type;
    VstInt32 byteSize;        // size of the event after these first two fields
    VstInt32 deltaFrames;     // offset into the block
    VstInt32 flags;
    // Four int32 fields (16 bytes) plus 16 bytes of data make 32 bytes, the same size as
    // VstMidiEvent.
    char data[16];
};

struct VstEvents
{
    // On 64-bit builds, the pointer-sized reserved field forces 4 bytes of padding after
    // numEvents. That puts events at 16, and the record totals 32 bytes: 4 + 4 + 8 + 2 × 8.
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];      // really numEvents long
};

struct VstMidiEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // These bytes start at offset 24, after six int32 fields. The four chars after them bring the
    // record to 32 bytes.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct VstMidiSysexEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    // On 64-bit builds, five int32 fields end at 20, resvd1 aligns to 24, and sysexDump lands at
    // 32, making 48 bytes in all. sysexDump points at dumpBytes bytes.
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

//==============================================================================
// Pin descriptions (effGetInputProperties / effGetOutputProperties).
enum VstPinConstants
{
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8
};

enum VstPinPropertiesFlags
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

struct VstPinProperties
{
    // The 64-byte label, flags and arrangementType put shortLabel at 72. Adding 8 + 48 more bytes
    // gives 128.
    char label[kVstMaxLabelLen];
    VstInt32 flags;               // VstPinPropertiesFlags
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

//==============================================================================
// Speaker arrangements (effSetSpeakerArrangement / effGetSpeakerArrangement).
enum VstSpeakerArrangementType
{
    // Only the first three values are explicit; the rest count up from 0. Inserting or reordering
    // an entry shifts every later value away from what hosts send, and kSpeakerArr102 must stay
    // 28.
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo,
    kSpeakerArrStereoSurround,
    kSpeakerArrStereoCenter,
    kSpeakerArrStereoSide,
    kSpeakerArrStereoCLfe,
    kSpeakerArr30Cine,
    kSpeakerArr30Music,
    kSpeakerArr31Cine,
    kSpeakerArr31Music,
    kSpeakerArr40Cine,
    kSpeakerArr40Music,
    kSpeakerArr41Cine,
    kSpeakerArr41Music,
    kSpeakerArr50,
    kSpeakerArr51,
    kSpeakerArr60Cine,
    kSpeakerArr60Music,
    kSpeakerArr61Cine,
    kSpeakerArr61Music,
    kSpeakerArr70Cine,
    kSpeakerArr70Music,
    kSpeakerArr71Cine,
    kSpeakerArr71Music,
    kSpeakerArr80Cine,
    kSpeakerArr80Music,
    kSpeakerArr81Cine,
    kSpeakerArr81Music,
    kSpeakerArr102             // 28
};

enum VstSpeakerType
{
    // Counting starts at 1, so no speaker type is 0, and kSpeakerLfe2 lands on 19. Entry order
    // matters here just as it does in the arrangements.
    kSpeakerL = 1,
    kSpeakerR,
    kSpeakerC,
    kSpeakerLfe,
    kSpeakerLs,
    kSpeakerRs,
    kSpeakerLc,
    kSpeakerRc,
    kSpeakerS,
    kSpeakerSl,
    kSpeakerSr,
    kSpeakerTm,
    kSpeakerTfl,
    kSpeakerTfc,
    kSpeakerTfr,
    kSpeakerTrl,
    kSpeakerTrc,
    kSpeakerTrr,
    kSpeakerLfe2               // 19
};

struct VstSpeakerProperties
{
    // Four floats (16 bytes) and the 64-byte name put type at 80. With 4 + 28 bytes more, the
    // record is 112.
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    VstInt32 type;             // VstSpeakerType
    char future[28];
};

struct VstSpeakerArrangement
{
    VstInt32 type;             // VstSpeakerArrangementType
    VstInt32 numChannels;
    // sizeof covers exactly eight entries, so an arrangement with more channels needs more memory
    // than this struct provides.
    VstSpeakerProperties speakers[8];   // really numChannels long
};

//==============================================================================
// The editor's rectangle (effEditGetRect), in pixels.
struct ERect
{
    // The order is top, left, bottom, right. For example, 0, 0, 300, 500 describes an editor 500
    // pixels wide and 300 tall. Each edge fits in a 16-bit signed value.
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

#if defined (__GNUC__) || defined (__clang__)
 // These checks use __builtin_offsetof, so they run only under GCC and Clang; other compilers
 // build without them.
 static_assert (sizeof (VstTimeInfo) == 88 && __builtin_offsetof (VstTimeInfo, timeSigNumerator) == 64
                 && __builtin_offsetof (VstTimeInfo, flags) == 84, "VstTimeInfo layout");
 static_assert (sizeof (VstEvent) == 32 && sizeof (VstMidiEvent) == 32
                 && __builtin_offsetof (VstMidiEvent, midiData) == 24, "VstMidiEvent layout");
 // On 32-bit builds, sizeof (void*) != 8 is true, so pointer-dependent layouts are checked only
 // for 8-byte pointers.
 static_assert (sizeof (void*) != 8 || (sizeof (VstEvents) == 32 && __builtin_offsetof (VstEvents, events) == 16), "VstEvents layout");
 static_assert (sizeof (void*) != 8 || (sizeof (VstMidiSysexEvent) == 48
                 && __builtin_offsetof (VstMidiSysexEvent, sysexDump) == 32), "VstMidiSysexEvent layout");
 static_assert (sizeof (VstPinProperties) == 128 && __builtin_offsetof (VstPinProperties, shortLabel) == 72, "VstPinProperties layout");
 static_assert (sizeof (VstSpeakerProperties) == 112 && __builtin_offsetof (VstSpeakerProperties, type) == 80, "VstSpeakerProperties layout");
 // The 8 bytes are type and numChannels; each of the eight speaker entries takes 112 bytes.
 static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * 112, "VstSpeakerArrangement layout");
 static_assert (sizeof (ERect) == 8, "ERect layout");
#endif
