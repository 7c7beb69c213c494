// The debug-print peer: a DebugPrintProtocol that formats each message the
// driver prints, writes it to the debug console marked as the driver's, and
// keeps the most recent ones so that checks can compare them. The harness
// installs its own; in the flash scenarios the test peers driver may have
// installed one during the DXE phase, and the harness reads that one's log.
#pragma once

#include "debug_print_protocol.h"

inline constexpr UINTN DebugLineLength = 160;
inline constexpr UINTN DebugLineCapacity = 16;
// "DBGPEER1": a peer built by this test, whose log follows its interface.
inline constexpr UINT64 DebugPrintPeerSignature = 0x3152454550474244ULL;

struct DebugPrintLog {
  UINTN Count;  // every message, also those no longer kept
  UINTN Levels[DebugLineCapacity];
  CHAR8 Lines[DebugLineCapacity][DebugLineLength];
};

// PrintMessage has no This argument: each image's peer logs into its own
// DebugPrintConsole, and other images reach that log through the installed
// interface pointer.
struct DebugPrintPeer {
  DebugPrintProtocol Interface;  // first: the installed pointer is the peer
  UINT64 Signature;
  DebugPrintLog Log;
};

extern DebugPrintPeer DebugPrintConsole;

// The message printed Back messages ago (0: the latest), or NULL.
const CHAR8 *RecentDebugMessage(const DebugPrintLog &Log, UINTN Back, UINTN *Level);
// Every kept message in printing order as "DEBUG-BYTES <hex>" lines, for the
// host to find the same bytes in a serial port's output.
void PrintDebugMessageBytes(const DebugPrintLog &Log);
bool TextContains(const CHAR8 *Text, const CHAR8 *Part);
bool TextEquals(const CHAR8 *A, const CHAR8 *B);
