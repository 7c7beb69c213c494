/*
 * Looks an item up by name in the device's file directory and copies its contents as a string.
 * Writing a selector starts that item from its first byte and each data read advances by one, so
 * fields must be read in order and in full.
 */
#include "firmware/harness/fw_cfg.h"

#include "platform/cpu_primitives.h"

namespace {

constexpr UINT16 SelectorPort = 0x510;
constexpr UINT16 DataPort = 0x511;
constexpr UINT16 SignatureItem = 0x0000;
constexpr UINT16 DirectoryItem = 0x0019;
constexpr UINTN DirectoryNameLength = 56;

UINT32 ReadBigEndian(UINTN Bytes) {
  UINT32 Value = 0;
  // The most significant byte arrives first: 0x01 then 0x02 gives 0x0102.
  for (UINTN I = 0; I < Bytes; ++I) Value = (Value << 8) | IoPortRead8(DataPort);
  return Value;
}

}  // namespace

BOOLEAN ReadFwCfgString(const CHAR8 *Name, CHAR8 *Buffer, UINTN BufferSize) {
  if (BufferSize == 0) return FALSE;
  Buffer[0] = '\0';
  IoPortWrite16(SelectorPort, SignatureItem);
  const CHAR8 Signature[] = "QEMU";
  for (UINTN I = 0; I < 4; ++I) {
    if (IoPortRead8(DataPort) != static_cast<UINT8>(Signature[I])) return FALSE;
  }

  IoPortWrite16(SelectorPort, DirectoryItem);
  const UINT32 Count = ReadBigEndian(4);
  UINT32 FoundSize = 0;
  UINT16 FoundSelector = 0;
  bool Found = false;
  for (UINT32 Entry = 0; Entry < Count && Entry < 4096; ++Entry) {
    const UINT32 Size = ReadBigEndian(4);
    const UINT16 Selector = static_cast<UINT16>(ReadBigEndian(2));
    // Skips the entry's two reserved bytes to reach its name.
    ReadBigEndian(2);
    CHAR8 EntryName[DirectoryNameLength];
    for (UINTN I = 0; I < DirectoryNameLength; ++I) EntryName[I] = static_cast<CHAR8>(IoPortRead8(DataPort));
    // Once an entry has matched, later ones are read but cannot replace it.
    bool Same = !Found;
    for (UINTN I = 0; Same && I < DirectoryNameLength; ++I) {
      if (EntryName[I] != Name[I]) Same = false;
      // The terminator is compared before stopping, so a name that is merely a prefix of the
      // entry's does not match.
      if (Name[I] == '\0') break;
    }
    if (Same) {
      Found = true;
      FoundSize = Size;
      FoundSelector = Selector;
    }
  }
  if (!Found) return FALSE;

  IoPortWrite16(SelectorPort, FoundSelector);
  UINTN Length = 0;
  for (UINT32 I = 0; I < FoundSize; ++I) {
    const CHAR8 C = static_cast<CHAR8>(IoPortRead8(DataPort));
    // Zero bytes are left out, and bytes beyond the buffer are read but dropped.
    if (Length + 1 < BufferSize && C != '\0') Buffer[Length++] = C;
  }
  Buffer[Length] = '\0';
  return TRUE;
}
