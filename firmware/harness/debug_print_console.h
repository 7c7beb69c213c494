// The harness's DebugPrintProtocol: formats each message the driver prints,
// writes it to the debug console marked as the driver's, and keeps the most
// recent ones so that checks can compare them.
#pragma once

#include "debug_print_protocol.h"

inline constexpr UINTN DebugLineLength = 160;
inline constexpr UINTN DebugLineCapacity = 16;

struct DebugPrintLog {
  UINTN Count;  // every message, also those no longer kept
  UINTN Levels[DebugLineCapacity];
  CHAR8 Lines[DebugLineCapacity][DebugLineLength];
};

extern DebugPrintProtocol DebugPrintConsole;
extern DebugPrintLog DebugPrintMessages;

// The message printed Back messages ago (0: the latest), or NULL.
const CHAR8 *RecentDebugMessage(UINTN Back, UINTN *Level);
bool TextContains(const CHAR8 *Text, const CHAR8 *Part);
bool TextEquals(const CHAR8 *A, const CHAR8 *B);
