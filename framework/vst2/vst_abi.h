// Our own declarations of the VST 2.x records, opcodes and constants this plug-in exchanges with
// a host. Only what the plug-in and our own host use is declared; layouts are guarded below so
// that both pointer widths match what hosts expect.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../four_char_code.h"

// Declared ahead because the callback types take an AEffect pointer and the record in turn holds
// those callback types.
struct AEffect;

using audioMasterCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index,
                                         intptr_t value, void* ptr, float opt);
using AEffectDispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index,
                                           intptr_t value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    int32_t sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          int32_t sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);

// Written to the record's first field, by which a host recognises an effect record.
constexpr int32_t kEffectMagic = fourCharCode("VstP");

// The host reads this record by offset, so order and widths are fixed. Natural alignment supplies
// the padding: on 64-bit targets 4 bytes follow magic, which puts dispatcher at 8.
struct AEffect {
    int32_t magic;
    AEffectDispatcherProc dispatcher;
    // The older processing entry; fillRecord leaves it null and offers processReplacing instead.
    AEffectProcessProc process;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    // The reserved fields are pointer-sized, so they shift everything behind them between 32- and
    // 64-bit targets. createInstance's calloc leaves them zero.
    intptr_t resvd1;
    intptr_t resvd2;
    // Latency in samples, filled from the plug-in when the record is made.
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    // Belongs to the plug-in side: fillRecord stores the Plugin here and pluginOf reads it back on
    // every entry.
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Pads the record to its full size: 136 + 56 = 192 bytes on 64-bit targets, 88 + 56 = 144 on
    // 32-bit.
    char future[56];
};

// Bits to be combined. fillRecord sets replacing and chunks, 0x10 | 0x20 = 0x30, and an instrument
// adds 0x100 to make 0x130.
enum VstAEffectFlags : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Requests from host to plug-in. The numbers are the interface's own and must not be renumbered to
// close the gaps; an undeclared one can still arrive and ends in dispatch's default.
enum AEffectOpcodes : int32_t {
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
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Requests from plug-in to host, numbered apart from the effect opcodes: 1 is effClose in one
// direction and audioMasterVersion in the other.
enum AudioMasterOpcodes : int32_t {
    audioMasterAutomate = 0,
    // Asked by createInstance before any record exists, so the effect pointer is null; an answer
    // of 0 stops the creation.
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    // The answer is a VstTimeInfo pointer carried in the intptr_t, null when the host has none.
    // The value argument holds the validity flags of the wanted fields.
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

enum VstPlugCategory : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

enum VstProcessPrecision : int32_t {
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1,
};

// Generic event header; every concrete event starts with these four fields.
struct VstEvent {
    // Decides which concrete record the pointer really refers to; check it before casting to
    // VstMidiEvent.
    int32_t type;
    int32_t byteSize;
    // Position in samples from the start of the block.
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

enum VstEventTypes : int32_t {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// The pointer-sized reserved field pushes events to offset 8 or 16. SendEventList repeats this
// head with a longer array.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2];  // numEvents entries in practice
};

// Shares its first four fields with VstEvent and has the same 32 bytes, so one pointer type can
// carry both.
struct VstMidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    // Plain char may be signed, so a status of 0x90 can read as -112; convert to uint8_t before
    // comparing or shifting. A short message uses the first three bytes.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// The payload is not inline: sysexDump points to dumpBytes bytes. queueInputEvents skips this
// type.
struct VstMidiSysexEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    intptr_t resvd1;
    char* sysexDump;
    intptr_t resvd2;
};

// Most fields mean something only when their bit in flags is set. copyTransport tests the bits and
// otherwise leaves the context's value alone.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

// Bits 0 to 3 report transport state, bits 8 and up say which fields are valid. Bits 9 to 13
// together are 0x3E00, the set readTransport asks for.
enum VstTimeInfoFlags : int32_t {
    kVstTransportChanged = 1 << 0,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
};

// 64 + 4 + 4 + 8 + 48 = 128 bytes with no padding, the same on both pointer widths.
struct VstPinProperties {
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

enum VstPinPropertiesFlags : int32_t {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
};

// Holds no pointers, so one layout serves both widths. The host's buffer is this size, and
// parameterProperties clears all of it.
struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    int32_t flags;
    // Bounds count only with kVstParameterUsesIntegerMinMax, the two steps below only with
    // kVstParameterUsesIntStep.
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[8];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[24];
    char future[16];
};

// An integer or choice parameter reports 2 | 8 = 10, a switch 1 and a continuous one 0.
enum VstParameterFlags : int32_t {
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
};

// Layout guards, valid on both pointer widths.
constexpr std::size_t kPtr = sizeof(void*);
// The guards below treat any width other than 8 as 4, so other widths must be stopped here.
static_assert(kPtr == 4 || kPtr == 8, "32- or 64-bit targets only");
static_assert(sizeof(AEffect) == (kPtr == 8 ? 192 : 144), "AEffect size");
static_assert(offsetof(AEffect, dispatcher) == kPtr, "AEffect.dispatcher");
static_assert(offsetof(AEffect, numPrograms) == 5 * kPtr, "AEffect.numPrograms");
static_assert(offsetof(AEffect, flags) == 5 * kPtr + 16, "AEffect.flags");
// On 64-bit targets flags ends at 60 and 4 bytes of padding follow; on 32-bit it ends at 40 and
// resvd1 comes directly after.
static_assert(offsetof(AEffect, resvd1) == (kPtr == 8 ? 64 : 40), "AEffect.resvd1");
static_assert(offsetof(AEffect, initialDelay) == (kPtr == 8 ? 80 : 48), "AEffect.initialDelay");
static_assert(offsetof(AEffect, ioRatio) == (kPtr == 8 ? 92 : 60), "AEffect.ioRatio");
static_assert(offsetof(AEffect, object) == (kPtr == 8 ? 96 : 64), "AEffect.object");
// Two pointers after object: 96 + 16 = 112, or 64 + 8 = 72.
static_assert(offsetof(AEffect, uniqueID) == (kPtr == 8 ? 112 : 72), "AEffect.uniqueID");
static_assert(offsetof(AEffect, processReplacing) == (kPtr == 8 ? 120 : 80),
              "AEffect.processReplacing");
static_assert(offsetof(AEffect, future) == (kPtr == 8 ? 136 : 88), "AEffect.future");
// Equal sizes for the generic and the MIDI event keep the cast between them within the record.
static_assert(sizeof(VstEvent) == 32, "VstEvent size");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent size");
static_assert(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent.midiData");
static_assert(offsetof(VstMidiEvent, detune) == 28, "VstMidiEvent.detune");
static_assert(offsetof(VstEvents, events) == 2 * kPtr, "VstEvents.events");
// Eight doubles and six 32-bit integers make 64 + 24 = 88. With the doubles first, the size is the
// same whether a double aligns to 4 or 8 bytes.
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo size");
static_assert(offsetof(VstTimeInfo, tempo) == 32, "VstTimeInfo.tempo");
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64, "VstTimeInfo.timeSigNumerator");
static_assert(offsetof(VstTimeInfo, flags) == 84, "VstTimeInfo.flags");
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties size");
static_assert(offsetof(VstPinProperties, flags) == 64, "VstPinProperties.flags");
static_assert(offsetof(VstPinProperties, shortLabel) == 72, "VstPinProperties.shortLabel");
static_assert(sizeof(VstParameterProperties) == 152, "VstParameterProperties size");
// Catches a change to the three floats in front: 3 * 4 = 12. The flags then sit at 12 + 64 = 76.
static_assert(offsetof(VstParameterProperties, label) == 12, "VstParameterProperties.label");
static_assert(offsetof(VstParameterProperties, flags) == 76, "VstParameterProperties.flags");
static_assert(offsetof(VstParameterProperties, shortLabel) == 96,
              "VstParameterProperties.shortLabel");
// Four 16-bit fields after shortLabel: 96 + 8 + 8 = 112.
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112,
              "VstParameterProperties.categoryLabel");
