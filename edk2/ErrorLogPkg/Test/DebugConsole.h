/** @file
  Text on the debug console (QEMU's debugcon, I/O port 0xE9), where the boot
  test reads what the test modules report. Used by both test modules.
**/

#ifndef ERRORLOG_TEST_DEBUG_CONSOLE_H_
#define ERRORLOG_TEST_DEBUG_CONSOLE_H_

#include <Uefi.h>
#include <Library/IoLib.h>

#define ERRORLOG_TEST_DEBUG_CONSOLE_PORT  0xE9

STATIC inline
VOID
DebugConsoleText (
  IN CONST CHAR8  *Text
  )
{
  while (*Text != '\0') {
    IoWrite8 (ERRORLOG_TEST_DEBUG_CONSOLE_PORT, (UINT8)*Text++);
  }
}

// Bytes as two lower-case hex digits each, no separator (elogsim's form).
STATIC inline
VOID
DebugConsoleHex (
  IN CONST UINT8  *Bytes,
  IN UINTN        Length
  )
{
  STATIC CONST CHAR8  Digits[] = "0123456789abcdef";
  UINTN               Index;

  for (Index = 0; Index < Length; Index++) {
    IoWrite8 (ERRORLOG_TEST_DEBUG_CONSOLE_PORT, (UINT8)Digits[Bytes[Index] >> 4]);
    IoWrite8 (ERRORLOG_TEST_DEBUG_CONSOLE_PORT, (UINT8)Digits[Bytes[Index] & 0xF]);
  }
}

// A number in 0x-hex.
STATIC inline
VOID
DebugConsoleNumber (
  IN UINT64  Value
  )
{
  STATIC CONST CHAR8  Digits[] = "0123456789abcdef";
  CHAR8               Text[19];
  UINTN               Start;

  Start        = sizeof (Text) - 1;
  Text[Start]  = '\0';
  do {
    Text[--Start] = Digits[Value & 0xF];
    Value       >>= 4;
  } while (Value != 0);

  Text[--Start] = 'x';
  Text[--Start] = '0';
  DebugConsoleText (&Text[Start]);
}

#endif
