/*
 * Formats each driver message into a ring of recent lines, then echoes it to the console. Count
 * runs on past the capacity, and both the writer and RecentDebugMessage derive their slots from it
 * modulo the capacity.
 */
#include "firmware/harness/debug_print_console.h"

#include "firmware/harness/console.h"

namespace {

void EFIAPI PrintToConsole(UINTN ErrorLevel, const CHAR8 *Format, VA_LIST Marker) {
  DebugPrintLog &Log = DebugPrintConsole.Log;
  const UINTN Slot = Log.Count % DebugLineCapacity;
  CHAR8 *Line = Log.Lines[Slot];
  FormatText(Line, DebugLineLength, Format, Marker);
  Log.Levels[Slot] = ErrorLevel;
  ++Log.Count;
  ConsolePrint("[driver %x] ", ErrorLevel);
  ConsoleWrite(Line);
  UINTN N = 0;
  while (Line[N] != '\0') ++N;
  // The newline is added on the console only; the logged line keeps the driver's exact text for
  // comparison.
  if (N == 0 || Line[N - 1] != '\n') ConsoleWrite("\n");
}

}  // namespace

constinit DebugPrintPeer DebugPrintConsole = {{PrintToConsole}, DebugPrintPeerSignature, {}};

const CHAR8 *RecentDebugMessage(const DebugPrintLog &Log, UINTN Back, UINTN *Level) {
  // After 20 messages, Back 0 gives slot 3 and Back 15 gives slot 4, the oldest kept; Back 16 has
  // been overwritten.
  if (Back >= Log.Count || Back >= DebugLineCapacity) return nullptr;
  const UINTN Slot = (Log.Count - 1 - Back) % DebugLineCapacity;
  if (Level != nullptr) *Level = Log.Levels[Slot];
  return Log.Lines[Slot];
}

void PrintDebugMessageBytes(const DebugPrintLog &Log) {
  const UINTN Kept = Log.Count < DebugLineCapacity ? Log.Count : DebugLineCapacity;
  // Starting at Kept - 1 prints the oldest first and keeps Back in the range where the lookup
  // returns a line.
  for (UINTN Back = Kept; Back-- > 0;) {
    ConsoleWrite("DEBUG-BYTES ");
    for (const CHAR8 *P = RecentDebugMessage(Log, Back, nullptr); *P != '\0'; ++P) {
      ConsolePrint("%02x", static_cast<UINT8>(*P));
    }
    ConsoleWrite("\n");
  }
}

bool TextContains(const CHAR8 *Text, const CHAR8 *Part) {
  if (Text == nullptr) return false;
  for (; *Text != '\0'; ++Text) {
    UINTN I = 0;
    while (Part[I] != '\0' && Text[I] == Part[I]) ++I;
    if (Part[I] == '\0') return true;
  }
  // Reached at the end of Text, where only an empty Part still matches.
  return Part[0] == '\0';
}

bool TextEquals(const CHAR8 *A, const CHAR8 *B) {
  if (A == nullptr || B == nullptr) return false;
  while (*A != '\0' && *A == *B) {
    ++A;
    ++B;
  }
  return *A == *B;
}
