#include "firmware/harness/debug_print_console.h"

#include "firmware/harness/console.h"

namespace {

void EFIAPI PrintToConsole(UINTN ErrorLevel, const CHAR8 *Format, VA_LIST Marker) {
  const UINTN Slot = DebugPrintMessages.Count % DebugLineCapacity;
  CHAR8 *Line = DebugPrintMessages.Lines[Slot];
  FormatText(Line, DebugLineLength, Format, Marker);
  DebugPrintMessages.Levels[Slot] = ErrorLevel;
  ++DebugPrintMessages.Count;
  ConsolePrint("[driver %x] ", ErrorLevel);
  ConsoleWrite(Line);
  UINTN N = 0;
  while (Line[N] != '\0') ++N;
  if (N == 0 || Line[N - 1] != '\n') ConsoleWrite("\n");
}

}  // namespace

constinit DebugPrintProtocol DebugPrintConsole = {PrintToConsole};
constinit DebugPrintLog DebugPrintMessages = {};

const CHAR8 *RecentDebugMessage(UINTN Back, UINTN *Level) {
  if (Back >= DebugPrintMessages.Count || Back >= DebugLineCapacity) return nullptr;
  const UINTN Slot = (DebugPrintMessages.Count - 1 - Back) % DebugLineCapacity;
  if (Level != nullptr) *Level = DebugPrintMessages.Levels[Slot];
  return DebugPrintMessages.Lines[Slot];
}

bool TextContains(const CHAR8 *Text, const CHAR8 *Part) {
  if (Text == nullptr) return false;
  for (; *Text != '\0'; ++Text) {
    UINTN I = 0;
    while (Part[I] != '\0' && Text[I] == Part[I]) ++I;
    if (Part[I] == '\0') return true;
  }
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
