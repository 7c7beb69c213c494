// The driver's own formatting of a debug message, for the debug output
// targets when they also carry the driver's lines (DebugTextToOutputTargets).
// It follows what a firmware debug-print service prints for the same format.
#pragma once

#include "efi_base.h"

// Bytes of formatted text handed on at most at once.
inline constexpr UINTN DebugTextChunk = 64;

// Receives the formatted text in pieces of at most DebugTextChunk bytes.
using DebugTextSink = void (*)(const UINT8 *Text, UINTN Length);

// Formats Format with the variable arguments at Marker, each in its own
// 8-byte slot, and hands the text to Sink. Conversions: %x %X %d %i %u %p %c
// %a %r and %%, with the flags 0 and -, a width, and l or ll for 64-bit
// values (32 bits otherwise); any other conversion is copied as it stands.
void FormatDebugText(DebugTextSink Sink, const CHAR8 *Format, VA_LIST Marker);

