// Zeroing and copying. Whole 8-byte words first, then single bytes; the
// backward copy of an overlapping range goes byte by byte. Every store is a
// volatile access so that the compiler neither changes the step width nor
// turns a loop into a call of memset or memcpy (which may be built on these).
#include "base/mem_ops.h"

namespace {

// An 8-byte word at any alignment, allowed to alias any object.
struct __attribute__((packed, may_alias)) UnalignedWord {
  UINT64 Value;
};
static_assert(sizeof(UnalignedWord) == 8 && alignof(UnalignedWord) == 1);

struct __attribute__((may_alias)) AliasByte {
  UINT8 Value;
};
static_assert(sizeof(AliasByte) == 1);

constexpr UINT64 WordBytes = 8;

}  // namespace

void *MemZero(void *Buffer, UINT64 Length) {
  auto *Bytes = static_cast<UINT8 *>(Buffer);
  const UINT64 Words = Length / WordBytes;
  for (UINT64 Index = 0; Index < Words; ++Index) {
    reinterpret_cast<volatile UnalignedWord *>(Bytes + Index * WordBytes)->Value = 0;
  }
  for (UINT64 Index = Words * WordBytes; Index < Length; ++Index) {
    reinterpret_cast<volatile AliasByte *>(Bytes + Index)->Value = 0;
  }
  return Buffer;
}

void *MemCopy(void *Destination, const void *Source, UINT64 Length) {
  auto *To = static_cast<UINT8 *>(Destination);
  const auto *From = static_cast<const UINT8 *>(Source);
  if (Length == 0 || To == From) {
    return Destination;
  }
  const UINT64 ToAddress = reinterpret_cast<UINT64>(To);
  const UINT64 FromAddress = reinterpret_cast<UINT64>(From);
  if (FromAddress >= ToAddress || FromAddress + Length - 1 < ToAddress) {
    // Forward: a word is loaded whole before it is stored, so a source
    // above the destination is never overwritten before it is read.
    const UINT64 Words = Length / WordBytes;
    for (UINT64 Index = 0; Index < Words; ++Index) {
      const UINT64 Word = reinterpret_cast<const volatile UnalignedWord *>(From + Index * WordBytes)->Value;
      reinterpret_cast<volatile UnalignedWord *>(To + Index * WordBytes)->Value = Word;
    }
    for (UINT64 Index = Words * WordBytes; Index < Length; ++Index) {
      const UINT8 Byte = reinterpret_cast<const volatile AliasByte *>(From + Index)->Value;
      reinterpret_cast<volatile AliasByte *>(To + Index)->Value = Byte;
    }
    return Destination;
  }
  // The destination overlaps the source from above: last byte first.
  for (UINT64 Index = Length; Index-- > 0;) {
    const UINT8 Byte = reinterpret_cast<const volatile AliasByte *>(From + Index)->Value;
    reinterpret_cast<volatile AliasByte *>(To + Index)->Value = Byte;
  }
  return Destination;
}
