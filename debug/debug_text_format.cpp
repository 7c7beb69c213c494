/*
 * Turns a format string and its arguments into text for a sink, without allocating memory.
 * FormatDebugText walks the format once; literal characters go straight to a TextOut on its stack,
 * while conversions are first turned into a string and then padded by PutPadded. TextOut gathers
 * everything in one chunk and calls the sink when that is full, so the closing Flush is needed to
 * deliver the remainder.
 */
#include "debug/debug_text_format.h"

#include "debug/status_text.h"

namespace {

// Enough for 20 decimal digits of a UINT64, a sign and the terminator.
constexpr UINTN DigitsSize = 24;
// Two hexadecimal digits for each of a pointer's 8 bytes.
constexpr UINTN PointerWidth = 16;

// Collects text and hands it to the sink a chunk at a time.
struct TextOut {
  DebugTextSink Sink;
  UINTN Length;
  UINT8 Chunk[DebugTextChunk];

  void Put(CHAR8 C) {
    // A full chunk goes out only when another character arrives, so Length never passes
    // DebugTextChunk: 65 characters reach the sink as 64 and then 1.
    if (Length == DebugTextChunk) {
      Flush();
    }
    Chunk[Length++] = static_cast<UINT8>(C);
  }

  void Flush() {
    if (Length != 0) {
      Sink(Chunk, Length);
    }
    Length = 0;
  }

  void PutRepeated(CHAR8 C, UINTN Count) {
    for (UINTN I = 0; I < Count; ++I) {
      Put(C);
    }
  }

  // Text padded to Width: on the right with Left, else on the left with
  // zeros after any sign (Zero) or spaces.
  void PutPadded(const CHAR8 *Text, UINTN TextLength, UINTN Width, BOOLEAN Zero, BOOLEAN Left) {
    const UINTN Pad = Width > TextLength ? Width - TextLength : 0;
    // The sign must precede the zeros: "-5" with width 4 has a Pad of 2 and comes out as "-005",
    // not "00-5".
    if (!Left && Zero && TextLength > 0 && Text[0] == '-') {
      Put('-');
      ++Text;
      --TextLength;
    }
    if (!Left) {
      PutRepeated(Zero ? '0' : ' ', Pad);
    }
    for (UINTN I = 0; I < TextLength; ++I) {
      Put(Text[I]);
    }
    if (Left) {
      PutRepeated(' ', Pad);
    }
  }
};

UINTN TextLength(const CHAR8 *Text) {
  UINTN Length = 0;
  while (Text[Length] != '\0') {
    ++Length;
  }
  return Length;
}

// Writes Value's digits in Base at the end of Digits; returns the first.
CHAR8 *FormatDigits(UINT64 Value, UINT32 Base, BOOLEAN Upper, CHAR8 (&Digits)[DigitsSize]) {
  const CHAR8 *Alphabet = Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  CHAR8 *First = Digits + DigitsSize - 1;
  *First = '\0';
  do {
    *--First = Alphabet[Value % Base];
    Value /= Base;
  } while (Value != 0);
  // Points into the caller's array, so it is valid only as long as that. At most 20 decimal digits
  // and the terminator are used, which leaves room for a sign in front.
  return First;
}

void PutStatus(TextOut &Out, EFI_STATUS Status, UINTN Width, BOOLEAN Left) {
  const CHAR8 *Name = StatusText(Status);
  if (Name != nullptr) {
    Out.PutPadded(Name, TextLength(Name), Width, FALSE, Left);
    return;
  }
  // The width applies to known names only. An unlisted error whose remaining bits are 0x63 prints
  // as "Error 63".
  const CHAR8 *Kind = EfiError(Status) ? "Error " : "Warning ";
  Out.PutPadded(Kind, TextLength(Kind), 0, FALSE, FALSE);
  CHAR8 Digits[DigitsSize];
  const CHAR8 *Number = FormatDigits(Status & ~EfiErrorBit, 16, TRUE, Digits);
  Out.PutPadded(Number, TextLength(Number), 0, FALSE, FALSE);
}

}  // namespace

// The MS-form list is a plain pointer that __builtin_va_arg advances; clang-tidy
// takes the unwritten pointee for a parameter that could point to const.
// NOLINTNEXTLINE(readability-non-const-parameter)
void FormatDebugText(DebugTextSink Sink, const CHAR8 *Format, VA_LIST Marker) {
  TextOut Out = {Sink, 0, {}};
  for (const CHAR8 *P = Format; P != nullptr && *P != '\0'; ++P) {
    if (*P != '%') {
      Out.Put(*P);
      continue;
    }
    ++P;
    BOOLEAN Zero = FALSE;
    BOOLEAN Left = FALSE;
    for (; *P == '0' || *P == '-'; ++P) {
      Zero = Zero || *P == '0';
      Left = Left || *P == '-';
    }
    UINTN Width = 0;
    for (; *P >= '0' && *P <= '9'; ++P) {
      Width = Width * 10 + static_cast<UINTN>(*P - '0');
    }
    BOOLEAN Wide = FALSE;
    for (; *P == 'l' || *P == 'L'; ++P) {
      Wide = TRUE;
    }
    // The format ended inside a conversion. Leaving here drops the unfinished part and keeps the
    // loop's ++P from stepping past the terminator.
    if (*P == '\0') {
      break;
    }
    CHAR8 Digits[DigitsSize];
    switch (*P) {
      case '%':
        Out.Put('%');
        break;
      case 'x':
      case 'X':
      case 'u': {
        UINT64 Value = __builtin_va_arg(Marker, UINT64);
        // The whole 8-byte slot is read either way, and without l its upper half is discarded.
        if (!Wide) {
          Value &= 0xFFFFFFFFu;
        }
        const CHAR8 *Text = FormatDigits(Value, *P == 'u' ? 10 : 16, *P == 'X', Digits);
        Out.PutPadded(Text, TextLength(Text), Width, Zero, Left);
        break;
      }
      case 'd':
      case 'i': {
        const UINT64 Slot = __builtin_va_arg(Marker, UINT64);
        // Without l the low 32 bits are sign-extended: a slot of 0xFFFFFFFF gives -1, but
        // 4294967295 with l.
        const INT64 Value = Wide ? static_cast<INT64>(Slot) : static_cast<INT32>(Slot);
        // Negated as unsigned, because the lowest INT64 has no positive counterpart and negating
        // it as signed would overflow.
        const UINT64 Magnitude = Value < 0 ? 0 - static_cast<UINT64>(Value) : static_cast<UINT64>(Value);
        CHAR8 *Text = FormatDigits(Magnitude, 10, FALSE, Digits);
        if (Value < 0) {
          *--Text = '-';
        }
        Out.PutPadded(Text, TextLength(Text), Width, Zero, Left);
        break;
      }
      case 'p': {
        const CHAR8 *Text = FormatDigits(__builtin_va_arg(Marker, UINT64), 16, TRUE, Digits);
        Out.PutPadded(Text, TextLength(Text), PointerWidth, TRUE, FALSE);
        break;
      }
      case 'c':
        Out.Put(static_cast<CHAR8>(__builtin_va_arg(Marker, UINT64) & 0xFF));
        break;
      case 'a': {
        const CHAR8 *Text = __builtin_va_arg(Marker, const CHAR8 *);
        if (Text == nullptr) {
          Text = "<null string>";
        }
        Out.PutPadded(Text, TextLength(Text), Width, FALSE, Left);
        break;
      }
      case 'r':
        PutStatus(Out, __builtin_va_arg(Marker, UINT64), Width, Left);
        break;
      default:
        // Takes no argument from Marker, so the next conversion reads the slot this one left.
        Out.Put('%');
        Out.Put(*P);
        break;
    }
  }
  Out.Flush();
}
