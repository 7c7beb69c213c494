// DebuggerPortTarget: a hardware debugger watching I/O port 0x99CC through a
// processor I/O breakpoint, optionally with a text buffer it shares with the
// driver (the payload of the heap buffer DebuggerBufferHandle, handed over by
// the pre-DXE phase).
#pragma once

#include "diag/debug_output_targets.h"

// The debugger port signal: one 32-bit output to the port in the low half of
// Command, with EDX = Command, EAX = Value and EBX = Count loaded. The I/O
// breakpoint set by the arming sequence stops the processor at this output,
// and the debugger reads the three registers.
inline constexpr UINT16 DebuggerPortNumber = 0x99CC;
// Port number in the low half, 0xC0BF in the high half.
inline constexpr UINT32 DebuggerPortCommand = 0xC0BF99CC;

void SignalDebuggerPort(UINT32 Command, UINT32 Value, UINT32 Count);

inline constexpr UINT32 DebuggerBufferHandle = 0xA014;
inline constexpr UINT32 DebuggerBufferSignature = 0xDB1099CC;
// The text area follows the header at this offset.
inline constexpr UINTN DebuggerTextAreaOffset = 0x201;
// The first text bytes also go out as one 16-bit output to this port.
inline constexpr UINT16 DebuggerTextPort = 0xFFED;

// The fields the driver uses; byte-packed, so that a buffer at any address
// can be read. FillCount and the text area are the only parts it writes.
struct __attribute__((packed)) DebuggerBufferHeader {
  UINT32 Signature;       // DebuggerBufferSignature
  UINT8 Reserved04[2];
  UINT16 AreaSize;        // capacity of the text area in bytes
  UINT16 FillCount;       // bytes now held in the text area
  UINT8 OutputEnabled;    // 1: text output wanted
  UINT8 Reserved0B[7];
  UINT8 CollectMode;      // 1: collect text in the area; else signal each text at once
  UINT8 Reserved13[5];
  UINT64 FilterMask;      // the filter word QueryFilter reports
};
static_assert(offsetof(DebuggerBufferHeader, Signature) == 0x000);
static_assert(offsetof(DebuggerBufferHeader, AreaSize) == 0x006);
static_assert(offsetof(DebuggerBufferHeader, FillCount) == 0x008);
static_assert(offsetof(DebuggerBufferHeader, OutputEnabled) == 0x00A);
static_assert(offsetof(DebuggerBufferHeader, CollectMode) == 0x012);
static_assert(offsetof(DebuggerBufferHeader, FilterMask) == 0x018);
static_assert(sizeof(DebuggerBufferHeader) == 0x020);

// Without a debugger value in DR3 the registry is not consulted. Otherwise the
// buffer must be registered, signed, and hold a non-empty text area within
// the size the registry reports; then *Header points at it.
BOOLEAN FindDebuggerBuffer(DebuggerBufferHeader **Header);

// Collects Text in the area, signalling the area to the debugger each time
// it is full and another byte arrives. A header without room for a byte is
// treated as no buffer: the text is signalled directly.
void DebuggerBufferedWrite(const UINT8 *Text, UINTN Length, DebuggerBufferHeader *Header);

// Bit 0 of this model-specific register is set and tested by the arming sequence.
inline constexpr UINT32 DebuggerEnableMsr = 0xC001100A;
inline constexpr UINT64 DebuggerEnableMsrBit = 0x1;
// Breakpoint 2 globally enabled (bit 5), the bit that always reads 1 (bit 10),
// break on I/O access (bits 25:24 = 10b), one byte (bits 27:26 = 00b).
inline constexpr UINT64 DebuggerDr7Value = 0x2000420;
// CR4.DE: debugging extensions, which make the I/O breakpoint form valid.
inline constexpr UINT64 Cr4DebuggingExtensions = 0x8;

extern const DebugOutputTarget DebuggerPortTarget;

// The debugger port test for the given switches: FALSE when the target is
// off, TRUE when forced on, else whether a debugger has put 0x99CC into DR2.
BOOLEAN DebuggerPortSupportedWith(BOOLEAN OutputOn, BOOLEAN ForceOn);
// DebuggerPortSupportedWith the build's switches.
BOOLEAN DebuggerPortIsSupported(void);

// The enabling MSR bit, the DR7 breakpoint bits and CR4.DE are all set,
// tested in this order up to the first that is not.
BOOLEAN DebuggerPortArmed(void);

// The arming sequence: completes the I/O breakpoint on port 0x99CC unless it
// is already armed. DR7 is replaced, not merged.
void DebuggerPortInitialize(void);

// The buffer's filter word when there is a buffer; TRUE in both cases.
BOOLEAN DebuggerPortQueryFilter(UINT64 *Filter);

// Collected in the buffer, signalled directly, or dropped, as the buffer asks.
void DebuggerPortWriteText(const UINT8 *Text, UINTN Length);
