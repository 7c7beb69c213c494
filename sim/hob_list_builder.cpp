/*
 * Lays out a HOB list byte by byte in one growing buffer. The constructor writes the hand-off
 * table, the Add methods append behind it, and Finish closes the list. Additions belong before
 * Finish, whose result points into the buffer.
 */
#include "sim/hob_list_builder.h"

#include <cstring>

namespace sim {

namespace {
struct HobHeader {
  uint16_t type;
  uint16_t length;
  uint32_t reserved;
};
static_assert(sizeof(HobHeader) == 8);
}  // namespace

HobListBuilder::HobListBuilder() {
  // Hand-off information table: header, Version, BootMode, five UINT64s.
  uint8_t phit[56] = {};
  HobHeader h{HobTypeHandoff, 56, 0};
  std::memcpy(phit, &h, sizeof h);
  const uint32_t version = 9;
  std::memcpy(phit + 8, &version, 4);
  Append(phit, sizeof phit);
}

void HobListBuilder::Append(const void *bytes, size_t length) {
  offsets_.push_back(size_);
  const size_t newSize = size_ + length;
  // Leaves spare space: 56 bytes get 8 words. Resizing may move the buffer, so Bytes() is read
  // afterwards.
  storage_.resize((newSize + 7) / 8 + 1, 0);
  std::memcpy(Bytes() + size_, bytes, length);
  size_ = newSize;
}

HobListBuilder &HobListBuilder::AddGuidHob(const EFI_GUID &name, const void *data, size_t length) {
  // Header and GUID take 0x18 bytes; 5 data bytes make 29, rounded up to 32.
  const size_t total = (0x18 + length + 7) / 8 * 8;
  std::vector<uint8_t> hob(total, 0);
  HobHeader h{HobTypeGuidExtension, static_cast<uint16_t>(total), 0};
  std::memcpy(hob.data(), &h, sizeof h);
  std::memcpy(hob.data() + 8, &name, sizeof name);
  if (length != 0) std::memcpy(hob.data() + 0x18, data, length);
  Append(hob.data(), hob.size());
  return *this;
}

HobListBuilder &HobListBuilder::AddHob(uint16_t type, uint16_t length) {
  // The header always fits, yet it states a length below 8 as given.
  std::vector<uint8_t> hob(length < 8 ? 8 : length, 0);
  HobHeader h{type, length, 0};
  std::memcpy(hob.data(), &h, sizeof h);
  Append(hob.data(), hob.size());
  return *this;
}

HobListBuilder &HobListBuilder::AddRaw(const void *bytes, size_t length) {
  Append(bytes, length);
  return *this;
}

void *HobListBuilder::Finish() {
  if (!finished_) {
    HobHeader end{HobTypeEndOfList, 8, 0};
    Append(&end, sizeof end);
    // The address is taken after the last Append, which may have moved the buffer.
    finished_ = true;
    // EfiEndOfHobList in the hand-off table: the address of the end HOB.
    const uint64_t endAddress = reinterpret_cast<uint64_t>(Bytes() + offsets_.back());
    std::memcpy(Bytes() + 48, &endAddress, 8);
  }
  return Bytes();
}

}  // namespace sim
