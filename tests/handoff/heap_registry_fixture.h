// Shared set-up of the heap-buffer registry tests: a fresh platform with the
// start-up service pointers captured, heap-buffer HOBs built into an
// exact-size HOB list, and a reader of the registry list in use.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/driver_entry.h"
#include "heap_buffer_registry_protocol.h"
#include "handoff/heap_buffer_registry.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"

namespace heaptest {

struct HeapHob {
  uint32_t signature = HeapBufferSignature;
  uint32_t handle = 0;
  uint8_t poolKind = 0;
  uint8_t importFlag = HeapBufferImportWanted;
  std::vector<uint8_t> payload{};
  uint8_t reserved[2] = {0xA5, 0x5A};
  int64_t sizeField = -1;  // the header's Size when it is not the payload length
};

// The bytes of a heap-buffer HOB's data: the header, then the payload.
inline std::vector<uint8_t> HeapHobData(const HeapHob &hob) {
  std::vector<uint8_t> data(sizeof(HeapBufferHeader) + hob.payload.size());
  HeapBufferHeader header{};
  header.Signature = hob.signature;
  header.Handle = hob.handle;
  header.Size = hob.sizeField >= 0 ? static_cast<uint32_t>(hob.sizeField) : static_cast<uint32_t>(hob.payload.size());
  header.PoolKind = hob.poolKind;
  header.ImportFlag = hob.importFlag;
  header.Reserved[0] = hob.reserved[0];
  header.Reserved[1] = hob.reserved[1];
  std::memcpy(data.data(), &header, sizeof header);
  if (!hob.payload.empty()) {
    std::memcpy(data.data() + sizeof header, hob.payload.data(), hob.payload.size());
  }
  return data;
}

inline std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
  return bytes;
}

class HeapRegistryTest : public ::testing::Test {
 public:
  void SetUp() override {
    sim::ResetPlatform();
    CaptureServiceTables(firmware.ImageHandle(), firmware.SystemTable());
  }

  HeapRegistryTest &Add(const HeapHob &hob) {
    const std::vector<uint8_t> data = HeapHobData(hob);
    builder.AddGuidHob(HeapBufferHobGuid, data.data(), data.size());
    return *this;
  }

  // Copies the list into a block of exactly its size and hands it over in
  // the configuration table.
  void Publish() {
    builder.Finish();
    list = std::make_unique<uint8_t[]>(builder.Size());
    std::memcpy(list.get(), builder.Bytes(), builder.Size());
    firmware.AddConfigurationTable(HobListGuid, list.get());
  }

  // The nodes of the list in use, checking the links both ways.
  std::vector<HeapBufferNode *> Nodes() const {
    std::vector<HeapBufferNode *> nodes;
    const ListLink *head = HeapRegistryHead;
    if (head == nullptr) return nodes;
    const ListLink *previous = head;
    for (ListLink *link = head->Next; link != head; link = link->Next) {
      EXPECT_EQ(link->Prev, previous);
      nodes.push_back(reinterpret_cast<HeapBufferNode *>(link));
      previous = link;
      if (nodes.size() > 1000) break;
    }
    EXPECT_EQ(head->Prev, previous);
    return nodes;
  }

  static std::vector<uint8_t> Payload(const HeapBufferNode *node) {
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(node) + HeapBufferPayloadOffset;
    return std::vector<uint8_t>(bytes, bytes + node->Header.Size);
  }

  // The pool block that starts at buffer.
  std::optional<sim::PoolBlock> BlockOf(const void *buffer) const {
    for (const sim::PoolBlock &block : firmware.Outstanding()) {
      if (block.buffer == buffer) return block;
    }
    return std::nullopt;
  }

  sim::Firmware &firmware = sim::Firmware::Get();
  sim::Machine &machine = sim::Machine::Get();
  sim::HobListBuilder builder;
  std::unique_ptr<uint8_t[]> list;
};

}  // namespace heaptest
