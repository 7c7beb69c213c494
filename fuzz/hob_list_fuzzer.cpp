// Fuzz target: the HOB list import and the heap-buffer lookup.
//
// The input describes a HOB list: GUID HOBs with the heap-buffer name or
// another one, every heap-buffer header field, HOB lengths that match their
// contents, cut them short, run past them or fall below a header, HOBs of
// other types and early ends. The driver starts on it; then buffers are
// looked up by handle. What must hold:
//  - start-up returns EFI_SUCCESS and neither hangs nor touches memory
//    outside the list (the list is an exact heap copy: AddressSanitizer);
//  - exactly the eligible heap-buffer HOBs become registry nodes, in list
//    order, each a copy of its header and payload, in the pool its PoolKind
//    selects and of Size + 0x20 bytes, and nothing else stays allocated;
//  - a failed node allocation shows its fatal-stop code and skips that HOB;
//  - a joined registry is used as it is: nothing imported or installed;
//  - a lookup answers the first matching node and writes no driver state.
#include <cstring>
#include <vector>

#include "efi_guid.h"
#include "fuzz/fuzz_support.h"
#include "heap_buffer_registry_protocol.h"
#include "handoff/heap_buffer_lookup.h"
#include "handoff/heap_buffer_registry.h"
#include "sim/debug_print_peer.h"
#include "sim/platform.h"

namespace {

using fuzz::ExactBuffer;
using fuzz::InputReader;

constexpr size_t HobHeaderSize = 8;
constexpr size_t GuidHobDataStart = 0x18;
constexpr size_t HeapPayloadStart = GuidHobDataStart + sizeof(HeapBufferHeader);
constexpr uint32_t DebuggerBufferHandle = 0xA014;
constexpr size_t MaxListBytes = 256 * 1024;

// Input flags, first byte.
constexpr uint8_t FlagPublishList = 0x01;
constexpr uint8_t FlagJoinForeignRegistry = 0x02;
constexpr uint8_t FlagOtherTableFirst = 0x04;
constexpr uint8_t FlagFailOneAllocation = 0x08;
constexpr uint8_t FlagDebugPrint = 0x10;

void Put16(std::vector<uint8_t> &b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// One HOB decoded from the input, as bytes: at least a header, HobLength as
// the input chose it (which may disagree with the bytes that follow).
std::vector<uint8_t> DecodeHob(InputReader &in) {
  const uint8_t shape = in.U8();
  uint16_t type = 0x0004;
  switch (shape & 3) {
    case 1: type = in.U16(); break;
    case 2: type = 0xFFFF; break;  // an early end of the list
    default: break;
  }

  std::vector<uint8_t> body;  // everything after the generic header
  if (type == 0x0004) {
    EFI_GUID name = HeapBufferHobGuid;
    switch ((shape >> 2) & 3) {
      case 2: reinterpret_cast<uint8_t *>(&name)[in.U8() & 15] ^= static_cast<uint8_t>(in.U8() | 1); break;
      case 3: {
        const std::vector<uint8_t> raw = in.Bytes(sizeof name);
        std::memcpy(&name, raw.data(), sizeof name);
        break;
      }
      default: break;
    }
    const uint32_t signature = (shape & 0x10) != 0 ? in.U32() : HeapBufferSignature;
    const uint32_t handle = (in.U8() & 1) != 0 ? DebuggerBufferHandle : in.U32();
    const size_t payloadLength = in.U16() % 0x300;
    const uint32_t size = (shape & 0x40) != 0 ? in.U32() : static_cast<uint32_t>(payloadLength);
    const uint8_t poolKind = in.U8();
    const uint8_t importFlag = (shape & 0x80) != 0 ? in.U8() : HeapBufferImportWanted;
    const uint16_t reserved = in.U16();
    body.resize(GuidHobDataStart - HobHeaderSize + sizeof(HeapBufferHeader), 0);
    std::memcpy(body.data(), &name, sizeof name);
    Put32(body, 16, signature);
    Put32(body, 20, handle);
    Put32(body, 24, size);
    body[28] = poolKind;
    body[29] = importFlag;
    Put16(body, 30, reserved);
    const std::vector<uint8_t> payload = in.Bytes(payloadLength);
    body.insert(body.end(), payload.begin(), payload.end());
  } else if (type != 0xFFFF) {
    body = in.Bytes(in.U8());
  }

  size_t natural = HobHeaderSize + body.size();
  uint16_t length = static_cast<uint16_t>((natural + 7) / 8 * 8);
  const uint8_t lengthMode = in.U8();
  if (lengthMode >= 0xE0) {
    length = static_cast<uint16_t>(natural > (lengthMode & 0x1F) ? natural - (lengthMode & 0x1F) : 0);
  } else if (lengthMode >= 0xC0) {
    length = in.U16();
  } else if (lengthMode >= 0xB0) {
    length = static_cast<uint16_t>(natural);  // not a multiple of 8
  }

  // The HOB occupies HobLength bytes, at least its header.
  std::vector<uint8_t> hob(length < HobHeaderSize ? HobHeaderSize : length, 0);
  Put16(hob, 0, type);
  Put16(hob, 2, length);
  const size_t copied = body.size() < hob.size() - HobHeaderSize ? body.size() : hob.size() - HobHeaderSize;
  if (copied != 0) {
    std::memcpy(hob.data() + HobHeaderSize, body.data(), copied);
  }
  return hob;
}

struct Eligible {
  size_t offset;  // of the HOB in the list
  HeapBufferHeader header;
};

// The heap-buffer HOBs that the list offers for import, in list order: the
// walk ends at the end HOB or at a HOB shorter than a header; a GUID HOB
// must hold its name and header, carry the signature and import flag 1, and
// hold all Size payload bytes.
std::vector<Eligible> EligibleHobs(const uint8_t *list) {
  std::vector<Eligible> out;
  size_t offset = 0;
  for (;;) {
    uint16_t type;
    uint16_t length;
    std::memcpy(&type, list + offset, 2);
    std::memcpy(&length, list + offset + 2, 2);
    if (type == 0xFFFF || length < HobHeaderSize) {
      return out;
    }
    if (type == 0x0004 && length >= GuidHobDataStart &&
        std::memcmp(list + offset + 8, &HeapBufferHobGuid, sizeof(EFI_GUID)) == 0 && length >= HeapPayloadStart) {
      HeapBufferHeader header;
      std::memcpy(&header, list + offset + GuidHobDataStart, sizeof header);
      if (header.Signature == HeapBufferSignature && header.ImportFlag == HeapBufferImportWanted &&
          HeapPayloadStart + header.Size <= length) {
        out.push_back({offset, header});
      }
    }
    offset += length;
  }
}

// A registry that another driver published before this one starts.
struct ForeignRegistry {
  HeapRegistryInterface interface{};
  std::vector<std::unique_ptr<ExactBuffer>> nodes;

  void Build(InputReader &in) {
    interface.Version = HeapRegistryVersion;
    interface.Head.Next = interface.Head.Prev = &interface.Head;
    const unsigned count = in.U8() % 4;
    for (unsigned i = 0; i < count; ++i) {
      const uint32_t size = in.U8();
      std::vector<uint8_t> bytes(sizeof(HeapBufferNode) + size, 0);
      HeapBufferHeader header{};
      header.Signature = (in.U8() & 1) != 0 ? HeapBufferSignature : in.U32();
      header.Handle = (in.U8() & 1) != 0 ? DebuggerBufferHandle : in.U32();
      header.Size = size;
      std::memcpy(bytes.data() + offsetof(HeapBufferNode, Header), &header, sizeof header);
      nodes.push_back(std::make_unique<ExactBuffer>(bytes));
      auto *link = reinterpret_cast<ListLink *>(nodes.back()->Data());
      link->Next = &interface.Head;
      link->Prev = interface.Head.Prev;
      interface.Head.Prev->Next = link;
      interface.Head.Prev = link;
    }
    for (auto &node : nodes) {
      node->Keep();
    }
  }
};

// The node that a lookup of the handle must find in the list, or NULL.
const HeapBufferNode *FirstWithHandle(const ListLink *head, uint32_t handle) {
  size_t steps = 0;
  for (const ListLink *link = head->Next; link != head; link = link->Next) {
    FUZZ_CHECK(++steps < 1000, "registry list does not close");
    const auto *node = reinterpret_cast<const HeapBufferNode *>(link);
    if (node->Header.Handle == handle && node->Header.Signature == HeapBufferSignature) {
      return node;
    }
  }
  return nullptr;
}

void CheckLookup(const ListLink *head, uint32_t handle) {
  const HeapBufferNode *expected = FirstWithHandle(head, handle);
  const fuzz::DriverStateSnapshot before;
  HeapBufferQuery query{handle, 0xFFFFFFFF, reinterpret_cast<void *>(1)};
  const UINT32 result = LocateHeapBuffer(&query);
  before.CheckUnchangedExcept({}, "LocateHeapBuffer");
  FUZZ_CHECK_EQ(query.Handle, handle, "lookup: Handle");
  if (expected == nullptr) {
    FUZZ_CHECK_EQ(result, HeapBufferMissing, "lookup of a missing handle: result");
    FUZZ_CHECK(query.Buffer == nullptr && query.Size == 0, "lookup of a missing handle: Buffer/Size not cleared");
  } else {
    FUZZ_CHECK_EQ(result, HeapBufferFound, "lookup: result");
    FUZZ_CHECK(query.Buffer == reinterpret_cast<const uint8_t *>(expected) + HeapBufferPayloadOffset,
               "lookup of 0x%x: not the first node with that handle", handle);
    FUZZ_CHECK_EQ(query.Size, expected->Header.Size, "lookup: Size");
  }
}

// Set-up: the HOB list, the HOBs of the input, then an end HOB.
std::vector<uint8_t> DecodeList(InputReader &in) {
  std::vector<uint8_t> listBytes;
  while (!in.AtEnd() && listBytes.size() < MaxListBytes) {
    const std::vector<uint8_t> hob = DecodeHob(in);
    listBytes.insert(listBytes.end(), hob.begin(), hob.end());
  }
  const uint8_t endHob[8] = {0xFF, 0xFF, 8, 0, 0, 0, 0, 0};
  listBytes.insert(listBytes.end(), endHob, endHob + sizeof endHob);
  return listBytes;
}

// Set-up: with the flag, one node allocation of the import fails; its
// number, 1-based among the node allocations, or 0.
size_t FailOneNodeAllocation(uint8_t flags, uint8_t failAllocation, const std::vector<Eligible> &eligible) {
  if ((flags & FlagFailOneAllocation) == 0 || eligible.empty()) {
    return 0;
  }
  const size_t failing = failAllocation % eligible.size() + 1;
  sim::Firmware::Get().FailNth(sim::Service::AllocatePool, failing, EFI_OUT_OF_RESOURCES);
  return failing;
}

// Check: the fatal stops, the code of each failed node allocation on port
// 0x80; the HOB whose allocation failed leaves the eligible ones.
void CheckFatalStops(size_t failing, std::vector<Eligible> &eligible) {
  std::vector<uint64_t> stopCodes;
  for (const sim::Access &a : sim::Machine::Get().LogOf(sim::Op::PortWrite)) {
    if (a.address == 0x80 && a.width == 4) {
      stopCodes.push_back(a.value);
    }
  }
  if (failing != 0) {
    const bool runtime = eligible[failing - 1].header.PoolKind == HeapBufferRuntimePoolKind;
    FUZZ_CHECK(stopCodes.size() == 1 && stopCodes[0] == (runtime ? 0x70177u : 0x70180u),
               "failed node allocation: %zu fatal stops, first 0x%llx", stopCodes.size(),
               stopCodes.empty() ? 0ULL : static_cast<unsigned long long>(stopCodes[0]));
    eligible.erase(eligible.begin() + static_cast<long>(failing - 1));
  } else {
    FUZZ_CHECK(stopCodes.empty(), "fatal stop 0x%llx without a failure", static_cast<unsigned long long>(stopCodes[0]));
  }
}

// Check: exactly the eligible HOBs became nodes of the driver's registry, in
// list order, each in a pool block of its own.
void CheckImportedNodes(const ListLink *head, const std::vector<Eligible> &eligible, const uint8_t *list) {
  const std::vector<sim::PoolBlock> blocks = sim::Firmware::Get().Outstanding();
  FUZZ_CHECK_EQ(blocks.size(), eligible.size(), "pool blocks after start-up (nodes)");
  const ListLink *link = head->Next;
  for (size_t i = 0; i < eligible.size(); ++i) {
    FUZZ_CHECK(link != head, "registry holds %zu nodes, expected %zu", i, eligible.size());
    FUZZ_CHECK(link->Next->Prev == link, "node %zu: broken back link", i);
    const auto *node = reinterpret_cast<const HeapBufferNode *>(link);
    const Eligible &e = eligible[i];
    FUZZ_CHECK(blocks[i].buffer == node, "node %zu is not the %zu-th pool block", i, i);
    FUZZ_CHECK_EQ(blocks[i].size, e.header.Size + sizeof(HeapBufferNode), "node size");
    FUZZ_CHECK_EQ(blocks[i].memoryType,
                  e.header.PoolKind == HeapBufferRuntimePoolKind ? EfiRuntimeServicesData : EfiBootServicesData,
                  "node memory type");
    FUZZ_CHECK(std::memcmp(&node->Header, &e.header, sizeof e.header) == 0, "node %zu: header copy differs", i);
    FUZZ_CHECK(std::memcmp(reinterpret_cast<const uint8_t *>(node) + HeapBufferPayloadOffset,
                           list + e.offset + HeapPayloadStart, e.header.Size) == 0,
               "node %zu: payload copy differs", i);
    link = link->Next;
  }
  FUZZ_CHECK(link == head, "registry holds more nodes than eligible HOBs");
}

// Check: one registry installed, the joined one untouched or the driver's
// own holding the imported nodes; the head of the registry's list.
const ListLink *CheckRegistry(bool join, const ForeignRegistry &foreign, const std::vector<Eligible> &eligible,
                              const uint8_t *list) {
  sim::Firmware &fw = sim::Firmware::Get();
  const std::vector<EFI_HANDLE> registries = fw.HandlesWith(HeapBufferRegistryProtocolGuid);
  FUZZ_CHECK_EQ(registries.size(), 1, "registry instances");
  if (join) {
    FUZZ_CHECK_EQ(fw.AllocationCount(), 0, "allocations while joining a registry");
    for (const auto &node : foreign.nodes) {
      node->CheckUnchanged("joined registry node");
    }
    return &foreign.interface.Head;
  }
  const auto *mine = static_cast<const HeapRegistryInterface *>(fw.InterfaceOf(registries[0], HeapBufferRegistryProtocolGuid));
  FUZZ_CHECK(mine == &HeapRegistry, "installed registry is not the driver's record");
  FUZZ_CHECK_EQ(mine->Version, HeapRegistryVersion, "registry Version");
  CheckImportedNodes(&mine->Head, eligible, list);
  return &mine->Head;
}

// Check: the assertion print. Only a missing HOB list is reported, by every
// lookup that fails (the start-up step, then the import when it runs).
void CheckAssertionPrints(const sim::DebugPrintPeer &peer, bool published, bool join) {
  const size_t expected = published ? 0 : (join ? 1 : 2);
  FUZZ_CHECK_EQ(peer.messages.size(), expected, "assertion prints at start-up");
  for (const sim::PrintedMessage &m : peer.messages) {
    FUZZ_CHECK(m.arguments == std::vector<uint64_t>{EFI_NOT_FOUND}, "assertion print status");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sim::ResetPlatform();
  sim::Firmware &fw = sim::Firmware::Get();
  InputReader in(data, size);

  const uint8_t flags = in.U8();
  const uint8_t failAllocation = in.U8();
  std::vector<uint32_t> lookups;
  for (unsigned n = in.U8() % 8; n > 0; --n) {
    lookups.push_back(in.U32());
  }

  sim::DebugPrintPeer peer;
  if ((flags & FlagDebugPrint) != 0) {
    peer.Install();
  }
  ForeignRegistry foreign;
  const bool join = (flags & FlagJoinForeignRegistry) != 0;
  if (join) {
    foreign.Build(in);
    fw.Install(HeapBufferRegistryProtocolGuid, &foreign.interface);
  }
  ExactBuffer list(DecodeList(in));
  uint64_t otherTable = 0;
  if ((flags & FlagOtherTableFirst) != 0) {
    fw.AddConfigurationTable(DebugPrintProtocolGuid, &otherTable);
  }
  const bool published = (flags & FlagPublishList) != 0;
  if (published) {
    fw.AddConfigurationTable(HobListGuid, list.Data());
  }
  std::vector<Eligible> eligible;
  if (published && !join) {
    eligible = EligibleHobs(list.Data());
  }
  const size_t failing = FailOneNodeAllocation(flags, failAllocation, eligible);

  FUZZ_CHECK_EQ(sim::LoadDriver(), EFI_SUCCESS, "DriverEntry");

  list.CheckUnchanged("HOB list");
  FUZZ_CHECK_EQ(fw.BadFreeCount(), 0, "FreePool of a block that is not allocated");
  CheckFatalStops(failing, eligible);
  const ListLink *head = CheckRegistry(join, foreign, eligible, list.Data());
  if ((flags & FlagDebugPrint) != 0) {
    CheckAssertionPrints(peer, published, join);
  }
  for (uint32_t handle : lookups) {
    CheckLookup(head, handle);
  }
  CheckLookup(head, DebuggerBufferHandle);
  for (const Eligible &e : eligible) {
    CheckLookup(head, e.header.Handle);
  }
  return 0;
}
