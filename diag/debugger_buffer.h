// The text buffer a hardware debugger shares with the driver: the payload of
// the heap buffer DebuggerBufferHandle, handed over by the pre-DXE phase.
#pragma once

#include "efi_base.h"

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
