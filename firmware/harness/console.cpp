/*
 * Turns printf-style formats into bounded text and sends it a byte at a time to the debug port.
 * ConsolePrint wraps its arguments in a VA_LIST for ConsolePrintList, which has FormatText fill a
 * stack buffer and passes the result to ConsoleWrite. FormatText parses one conversion at a time,
 * and Sink does the padding and enforces the buffer's limit.
 */
#include "firmware/harness/console.h"

#include "debug/status_text.h"
#include "platform/cpu_primitives.h"

namespace {

constexpr UINT16 DebugConsolePort = 0xE9;

// Appends to a bounded buffer, always leaving room for the terminator.
struct Sink {
  CHAR8 *Buffer;
  UINTN Size;
  UINTN Length;

  void Put(CHAR8 C) {
    // Characters that don't fit are dropped silently: with Size 8, seven are kept and Length stops
    // at 7, so FormatText's final terminator still lands inside the buffer.
    if (Length + 1 < Size) Buffer[Length++] = C;
  }
  void PutPadded(const CHAR8 *Text, UINTN TextLength, UINTN Width, bool Zero, bool Left) {
    UINTN Pad = Width > TextLength ? Width - TextLength : 0;
    // The sign must precede the zeros. For "%05d" and -42, Pad is 2, counted with the sign
    // included, and the output is "-0042" instead of "00-42".
    if (!Left && Zero && TextLength > 0 && Text[0] == '-') {
      Put('-');
      ++Text;
      --TextLength;
    }
    if (!Left) {
      for (UINTN I = 0; I < Pad; ++I) Put(Zero ? '0' : ' ');
    }
    for (UINTN I = 0; I < TextLength; ++I) Put(Text[I]);
    if (Left) {
      for (UINTN I = 0; I < Pad; ++I) Put(' ');
    }
  }
};

UINTN TextLength(const CHAR8 *Text) {
  UINTN N = 0;
  while (Text[N] != '\0') ++N;
  return N;
}

// Digits of Value in Base into the end of Scratch; returns the first digit.
CHAR8 *Digits(UINT64 Value, UINT32 Base, bool Upper, CHAR8 *ScratchEnd) {
  const CHAR8 *Alphabet = Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  CHAR8 *P = ScratchEnd;
  *--P = '\0';
  // The body runs once even for zero, which gives "0" rather than an empty string.
  do {
    *--P = Alphabet[Value % Base];
    Value /= Base;
  } while (Value != 0);
  return P;
}

}  // namespace

UINTN FormatText(CHAR8 *Buffer, UINTN BufferSize, const CHAR8 *Format, VA_LIST Marker) {
  Sink Out{Buffer, BufferSize, 0};
  // With no room even for a terminator, nothing may be written.
  if (BufferSize == 0) return 0;
  for (const CHAR8 *P = Format; P != nullptr && *P != '\0'; ++P) {
    if (*P != '%') {
      Out.Put(*P);
      continue;
    }
    ++P;
    bool Zero = false;
    bool Left = false;
    for (; *P == '0' || *P == '-'; ++P) {
      if (*P == '0') Zero = true;
      if (*P == '-') Left = true;
    }
    UINTN Width = 0;
    for (; *P >= '0' && *P <= '9'; ++P) Width = Width * 10 + static_cast<UINTN>(*P - '0');
    bool Wide = false;
    for (; *P == 'l' || *P == 'L'; ++P) Wide = true;
    // The longest text built here is 20 decimal digits with a terminator, or 19 with a sign as
    // well, so 32 bytes suffice.
    CHAR8 Scratch[32];
    CHAR8 *End = Scratch + sizeof(Scratch);
    switch (*P) {
      case '\0':
        // A format ending inside a conversion, such as "50%", steps back so that the loop's ++P
        // lands on the terminator again instead of passing it.
        --P;
        break;
      case '%':
        Out.Put('%');
        break;
      case 'c':
        Out.Put(static_cast<CHAR8>(__builtin_va_arg(Marker, UINT64) & 0xFF));
        break;
      case 'x':
      case 'X': {
        UINT64 V = __builtin_va_arg(Marker, UINT64);
        // Each argument fills a 64-bit slot, but the upper half of a 32-bit one is not defined, so
        // it is cleared unless l was given.
        if (!Wide) V &= 0xFFFFFFFFu;
        const CHAR8 *D = Digits(V, 16, *P == 'X', End);
        Out.PutPadded(D, TextLength(D), Width, Zero, Left);
        break;
      }
      case 'u': {
        UINT64 V = __builtin_va_arg(Marker, UINT64);
        if (!Wide) V &= 0xFFFFFFFFu;
        const CHAR8 *D = Digits(V, 10, false, End);
        Out.PutPadded(D, TextLength(D), Width, Zero, Left);
        break;
      }
      case 'd':
      case 'i': {
        UINT64 V = __builtin_va_arg(Marker, UINT64);
        INT64 S = Wide ? static_cast<INT64>(V) : static_cast<INT32>(V);
        // Negating as unsigned also works for the lowest INT64, whose magnitude 2^63 has no signed
        // form.
        UINT64 Magnitude = S < 0 ? 0 - static_cast<UINT64>(S) : static_cast<UINT64>(S);
        CHAR8 *D = Digits(Magnitude, 10, false, End);
        if (S < 0) *--D = '-';
        Out.PutPadded(D, TextLength(D), Width, Zero, Left);
        break;
      }
      case 'p': {
        const CHAR8 *D = Digits(__builtin_va_arg(Marker, UINT64), 16, true, End);
        // Pointers print as 16 zero-padded digits whatever flags or width were given.
        Out.PutPadded(D, TextLength(D), 16, true, false);
        break;
      }
      case 'a': {
        const CHAR8 *S = reinterpret_cast<const CHAR8 *>(__builtin_va_arg(Marker, UINT64));
        if (S == nullptr) S = "<null string>";
        Out.PutPadded(S, TextLength(S), Width, false, Left);
        break;
      }
      case 'r': {
        EFI_STATUS Status = __builtin_va_arg(Marker, UINT64);
        const CHAR8 *S = StatusText(Status);
        if (S != nullptr) {
          Out.PutPadded(S, TextLength(S), Width, false, Left);
        } else {
          // A status without a text prints as its kind and its hex code without the error bit; the
          // width is ignored here.
          const CHAR8 *Prefix = EfiError(Status) ? "Error " : "Warning ";
          Out.PutPadded(Prefix, TextLength(Prefix), 0, false, false);
          const CHAR8 *D = Digits(Status & ~EfiErrorBit, 16, true, End);
          Out.PutPadded(D, TextLength(D), 0, false, false);
        }
        break;
      }
      default:
        // An unknown conversion is echoed without its flags and width, and takes no argument.
        Out.Put('%');
        Out.Put(*P);
        break;
    }
  }
  Buffer[Out.Length] = '\0';
  return Out.Length;
}

void ConsoleWrite(const CHAR8 *Text) {
  for (const CHAR8 *P = Text; *P != '\0'; ++P) IoPortWrite8(DebugConsolePort, static_cast<UINT8>(*P));
}

void ConsolePrintList(const CHAR8 *Format, VA_LIST Marker) {
  CHAR8 Line[512];
  FormatText(Line, sizeof(Line), Format, Marker);
  ConsoleWrite(Line);
}

void ConsolePrint(const CHAR8 *Format, ...) {
  VA_LIST Marker;
  VA_START(Marker, Format);
  ConsolePrintList(Format, Marker);
  VA_END(Marker);
}

void ConsolePrintHexLine(const CHAR8 *Label, const UINT8 *Bytes, UINTN Length) {
  ConsoleWrite(Label);
  for (UINTN I = 0; I < Length; ++I) ConsolePrint(" %02x", Bytes[I]);
  ConsoleWrite("\n");
}
