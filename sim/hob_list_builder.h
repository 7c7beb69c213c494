// Builds a PI HOB list in 8-byte aligned memory: the hand-off information
// table first, then the HOBs added, then the end-of-list HOB. Raw bytes can
// be appended to build malformed lists.
#pragma once

#include <cstdint>
#include <vector>

#include "efi_guid.h"

namespace sim {

inline constexpr uint16_t HobTypeHandoff = 0x0001;
inline constexpr uint16_t HobTypeMemoryAllocation = 0x0002;
inline constexpr uint16_t HobTypeResourceDescriptor = 0x0003;
inline constexpr uint16_t HobTypeGuidExtension = 0x0004;
inline constexpr uint16_t HobTypeFirmwareVolume = 0x0005;
inline constexpr uint16_t HobTypeCpu = 0x0006;
inline constexpr uint16_t HobTypeEndOfList = 0xFFFF;

class HobListBuilder {
 public:
  HobListBuilder();

  // A GUID extension HOB with the data, its length rounded up to 8.
  HobListBuilder &AddGuidHob(const EFI_GUID &name, const void *data, size_t length);
  // A HOB of the type with a zeroed body; length includes the 8-byte header.
  HobListBuilder &AddHob(uint16_t type, uint16_t length);
  // Bytes exactly as given (a malformed HOB, a wrong length, ...).
  HobListBuilder &AddRaw(const void *bytes, size_t length);

  // Appends the end-of-list HOB (once) and returns the list's first byte.
  void *Finish();
  // Offset of the n-th HOB added (0 = the hand-off table).
  size_t OffsetOf(size_t n) const { return offsets_.at(n); }
  size_t Size() const { return size_; }
  uint8_t *Bytes() { return reinterpret_cast<uint8_t *>(storage_.data()); }

 private:
  void Append(const void *bytes, size_t length);

  std::vector<uint64_t> storage_;
  size_t size_ = 0;
  bool finished_ = false;
  std::vector<size_t> offsets_;
};

}  // namespace sim
