// Fuzz target: the debugger-port output on arbitrary debugger headers and texts.
//
// The input sets the debugger's registers (DR2, DR3, DR7, CR4 and the enable
// MSR) and publishes a heap-buffer registry whose nodes carry debugger
// headers with every field arbitrary (signature, AreaSize, FillCount,
// OutputEnabled, CollectMode, FilterMask) and a heap-buffer Size that fits
// the area, falls short of it or has nothing to do with it. Then it writes
// texts (of any length, or NULL) and asks for the filter word. Every node
// payload and every text is an exact heap copy (AddressSanitizer sees any
// access past it). What must hold:
//  - start-up arms the breakpoint exactly when a debugger owns DR2 and it
//    is not armed yet, and writes nothing else;
//  - each output is the one the header asks for: dropped, collected in the
//    area with the area signalled when full, or signalled directly; the
//    writes and signals are exactly those, with EDX, EAX and EBX as owed;
//  - nothing in the heap buffer but FillCount and the text area changes,
//    FillCount never ends above AreaSize, texts and driver state stay as
//    they were; a header that does not fit its buffer is never used.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "diag/debug_output_targets.h"
#include "diag/debugger_port_target.h"
#include "fuzz/fuzz_support.h"
#include "heap_buffer_registry_protocol.h"
#include "sim/platform.h"

namespace {

using fuzz::ExactBuffer;
using fuzz::InputReader;
using sim::Access;
using sim::Op;

constexpr uint32_t BufferHandle = 0xA014;
constexpr uint32_t BufferSignature = 0xDB1099CC;
constexpr size_t AreaOffset = 0x201;
constexpr uint32_t Command = 0xC0BF99CC;
constexpr uint16_t Port = 0x99CC;
constexpr uint32_t EnableMsr = 0xC001100A;
constexpr uint64_t Dr7Armed = 0x2000420;
constexpr unsigned MaxOperations = 12;

// The header fields at their offsets in the payload.
constexpr size_t AreaSizeAt = 0x06;
constexpr size_t FillCountAt = 0x08;
constexpr size_t OutputEnabledAt = 0x0A;
constexpr size_t CollectModeAt = 0x12;
constexpr size_t FilterMaskAt = 0x18;

template <typename T>
T Get(const uint8_t *p, size_t at) {
  T v;
  std::memcpy(&v, p + at, sizeof v);
  return v;
}
template <typename T>
void Put(uint8_t *p, size_t at, T v) {
  std::memcpy(p + at, &v, sizeof v);
}

struct Registry {
  HeapRegistryInterface interface{};
  std::vector<std::unique_ptr<ExactBuffer>> nodes;  // node header, then Size payload bytes

  void Build(InputReader &in) {
    interface.Version = HeapRegistryVersion;
    interface.Head.Next = interface.Head.Prev = &interface.Head;
    for (unsigned n = in.U8() % 3 + 1; n > 0; --n) {
      const uint8_t shape = in.U8();
      const uint16_t areaSize = (shape & 0x10) != 0 ? in.U16() : static_cast<uint16_t>(in.U8() % 64);
      const uint8_t sizeMode = in.U8();
      size_t size = AreaOffset + areaSize;
      if (sizeMode >= 0xE0) {
        size = in.U16() % 0x800;
      } else if (sizeMode >= 0xC0) {
        size += sizeMode & 0x1F;
      } else if (sizeMode >= 0x80) {
        size = size > (sizeMode & 0x3Fu) ? size - (sizeMode & 0x3Fu) : 0;
      }
      std::vector<uint8_t> bytes(sizeof(HeapBufferNode) + size, 0xA5);
      HeapBufferHeader header{};
      header.Signature = (shape & 1) != 0 ? in.U32() : HeapBufferSignature;
      header.Handle = (shape & 2) != 0 ? in.U32() : BufferHandle;
      header.Size = static_cast<uint32_t>(size);
      std::memcpy(bytes.data() + offsetof(HeapBufferNode, Header), &header, sizeof header);
      // The debugger header, as far as the payload holds it.
      uint8_t debugger[0x20];
      std::memset(debugger, 0, sizeof debugger);
      Put<uint32_t>(debugger, 0, (shape & 4) != 0 ? in.U32() : BufferSignature);
      Put<uint16_t>(debugger, AreaSizeAt, areaSize);
      Put<uint16_t>(debugger, FillCountAt, (shape & 0x20) != 0 ? in.U16() : static_cast<uint16_t>(in.U8()));
      debugger[OutputEnabledAt] = (shape & 8) != 0 ? in.U8() : 1;
      debugger[CollectModeAt] = (shape & 0x40) != 0 ? in.U8() : 1;
      Put<uint64_t>(debugger, FilterMaskAt, in.U64());
      std::memcpy(bytes.data() + sizeof(HeapBufferNode), debugger, size < sizeof debugger ? size : sizeof debugger);
      nodes.push_back(std::make_unique<ExactBuffer>(bytes));
      auto *link = reinterpret_cast<ListLink *>(nodes.back()->Data());
      link->Next = &interface.Head;
      link->Prev = interface.Head.Prev;
      interface.Head.Prev->Next = link;
      interface.Head.Prev = link;
    }
    for (auto &node : nodes) node->Keep();
  }

  // The payload of the buffer the lookup finds, or NULL; its Size.
  uint8_t *Payload(size_t &size) const {
    for (const auto &node : nodes) {
      const auto *n = reinterpret_cast<const HeapBufferNode *>(node->Data());
      if (n->Header.Handle == BufferHandle && n->Header.Signature == HeapBufferSignature) {
        size = n->Header.Size;
        return node->Data() + sizeof(HeapBufferNode);
      }
    }
    return nullptr;
  }
};

// The writes, signals and register changes since the log was cleared.
std::vector<Access> Effects() {
  std::vector<Access> out;
  for (const Access &a : sim::Machine::Get().Log()) {
    switch (a.op) {
      case Op::PortWrite:
      case Op::MmioWrite:
      case Op::MsrWrite:
      case Op::Cr4Write:
      case Op::Dr2Write:
      case Op::Dr7Write:
      case Op::DebuggerSignal: out.push_back(a); break;
      default: break;
    }
  }
  return out;
}

Access Signal(uint32_t value, uint32_t count) {
  Access a{Op::DebuggerSignal, Port, 4, value};
  a.edx = Command;
  a.ebx = count;
  return a;
}

void CheckEffects(const std::vector<Access> &expected, const char *what) {
  const std::vector<Access> got = Effects();
  size_t i = 0;
  for (; i < got.size() && i < expected.size(); ++i) {
    FUZZ_CHECK(got[i] == expected[i], "%s: access %zu is %s, expected %s", what, i, sim::ToString(got[i]).c_str(),
               sim::ToString(expected[i]).c_str());
  }
  FUZZ_CHECK(got.size() == expected.size(), "%s: %zu accesses, expected %zu (next: %s)", what, got.size(),
             expected.size(), sim::ToString(i < got.size() ? got[i] : expected[i]).c_str());
}

// Set-up: the debug registers, the enable MSR and CR4 as the input says.
void SetUpDebugRegisters(InputReader &in, uint8_t flags) {
  sim::Machine &machine = sim::Machine::Get();
  machine.dr2 = (flags & 1) != 0 ? Port : in.U16();
  machine.dr3 = (flags & 2) != 0 ? (in.U64() | 1) : 0;
  machine.SetMsr(EnableMsr, (flags & 4) != 0 ? 1 : 0);
  machine.dr7 = (flags & 8) != 0 ? (Dr7Armed | (in.U32() & 0xFF)) : in.U32();
  machine.cr4 = (flags & 0x10) != 0 ? 0x8 | 0x20 : 0x20;
}

// Start-up and its check: the arming sequence when a debugger is there and
// the registers are not armed yet, or no register write.
void StartAndCheckArming() {
  sim::Machine &machine = sim::Machine::Get();
  const uint64_t msrBefore = machine.Msr(EnableMsr);
  const uint64_t dr7Before = machine.dr7;
  const uint64_t cr4Before = machine.cr4;
  const bool debugger = machine.dr2 == Port;
  const bool armed = (msrBefore & 1) != 0 && (dr7Before & Dr7Armed) == Dr7Armed && (cr4Before & 8) != 0;
  FUZZ_CHECK_EQ(sim::LoadDriver(), EFI_SUCCESS, "DriverEntry");
  std::vector<Access> arming;
  if (debugger && !armed) {
    arming = {{Op::MsrWrite, EnableMsr, 8, msrBefore | 1},
              {Op::Dr2Write, 0, 8, Port},
              {Op::Dr7Write, 0, 8, Dr7Armed},
              {Op::Cr4Write, 0, 8, cr4Before | 8}};
  }
  std::vector<Access> got;
  for (const Access &a : Effects()) {
    if (a.op != Op::PortWrite && a.op != Op::MmioWrite) got.push_back(a);
  }
  FUZZ_CHECK(got == arming, "start-up: %zu register writes, expected %zu", got.size(), arming.size());
  FUZZ_CHECK(DebugOutputTargetList[1] == &DebuggerPortTarget, "DebuggerPortTarget is not the second target");
}

// The registered heap buffer and what the model owes it.
struct OwedBuffer {
  uint8_t *payload;
  size_t payloadSize;
  // Used: a debugger value in DR3, a registered buffer with the signature
  // and a non-empty area that fits the buffer.
  bool usable;
  std::vector<uint8_t> bytes;  // the payload as it must be
};

OwedBuffer FindOwedBuffer(Registry &registry) {
  OwedBuffer buffer{};
  buffer.payload = registry.Payload(buffer.payloadSize);
  const uint8_t *payload = buffer.payload;
  buffer.usable = sim::Machine::Get().dr3 != 0 && payload != nullptr && buffer.payloadSize > AreaOffset &&
                  Get<uint32_t>(payload, 0) == BufferSignature && Get<uint16_t>(payload, AreaSizeAt) != 0 &&
                  AreaOffset + Get<uint16_t>(payload, AreaSizeAt) <= buffer.payloadSize;
  if (payload != nullptr) buffer.bytes.assign(payload, payload + buffer.payloadSize);
  return buffer;
}

// The model: the accesses a WriteText of the text owes, with the bytes it
// collects into the owed buffer; TRUE when bytes were stored in the area.
bool OweWriteText(const uint8_t *text, size_t length, bool nullText, OwedBuffer &buffer, std::vector<Access> &expected) {
  const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nullText ? nullptr : text));
  if (!buffer.usable) {
    expected.push_back(Signal(low, static_cast<uint32_t>(length)));
    return false;
  }
  if (buffer.bytes[OutputEnabledAt] != 1) {
    return false;  // dropped
  }
  if (buffer.bytes[CollectModeAt] != 1) {
    expected.push_back(Signal(low, static_cast<uint32_t>(length)));
    return false;
  }
  if (nullText) {
    return false;
  }
  const uint16_t leading = length == 0 ? 0 : static_cast<uint16_t>(text[0] | (length >= 2 ? text[1] << 8 : 0));
  expected.push_back({Op::PortWrite, 0xFFED, 2, leading});
  const uint16_t areaSize = Get<uint16_t>(buffer.bytes.data(), AreaSizeAt);
  uint16_t fill = Get<uint16_t>(buffer.bytes.data(), FillCountAt);
  const uint32_t area = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer.payload + AreaOffset));
  for (size_t i = 0; i < length; ++i) {
    if (fill >= areaSize) {
      expected.push_back(Signal(area, areaSize));
      fill = 0;
    }
    buffer.bytes[AreaOffset + fill] = text[i];
    ++fill;
  }
  Put<uint16_t>(buffer.bytes.data(), FillCountAt, fill);
  return length != 0;
}

// Drive: one QueryFilter, checked against the buffer's filter word.
void QueryFilter(InputReader &in, const OwedBuffer &buffer) {
  const uint64_t initial = in.U64();
  uint64_t filter = initial;
  FUZZ_CHECK_EQ(DebuggerPortTarget.QueryFilter(&filter), TRUE, "QueryFilter");
  FUZZ_CHECK_EQ(filter, buffer.usable ? Get<uint64_t>(buffer.payload, FilterMaskAt) : initial,
                "QueryFilter filter word");
}

// Drive: one WriteText of a text (or NULL) from the input; the accesses it
// owes go to expected. TRUE when bytes were collected.
bool WriteText(InputReader &in, uint8_t op, bool debugger, OwedBuffer &buffer, std::vector<Access> &expected) {
  const size_t length = (op & 4) != 0 ? in.U16() % 0x600 : in.U8() % 32;
  ExactBuffer text(in.Bytes(length));
  const bool nullText = (op & 3) == 3;
  const bool collected = debugger && OweWriteText(text.Data(), length, nullText, buffer, expected);
  DebuggerPortTarget.WriteText(nullText ? nullptr : text.Data(), length);
  text.CheckUnchanged("text");
  if (fuzz::Verbose()) {
    std::fprintf(stderr, "WriteText of %zu bytes%s: %zu accesses expected (usable buffer: %d)\n", length,
                 nullText ? " (NULL)" : "", expected.size(), buffer.usable);
  }
  return collected;
}

// Check: the heap buffer is the owed one, and a collecting write leaves
// FillCount within AreaSize.
void CheckBuffer(const OwedBuffer &buffer, bool collected) {
  const uint8_t *payload = buffer.payload;
  if (payload != nullptr && buffer.payloadSize != 0) {
    FUZZ_CHECK(std::memcmp(payload, buffer.bytes.data(), buffer.payloadSize) == 0,
               "heap buffer differs from the owed one (FillCount 0x%x, expected 0x%x)",
               Get<uint16_t>(payload, FillCountAt), Get<uint16_t>(buffer.bytes.data(), FillCountAt));
  }
  if (collected) {
    FUZZ_CHECK(Get<uint16_t>(payload, FillCountAt) <= Get<uint16_t>(payload, AreaSizeAt),
               "FillCount 0x%x above AreaSize 0x%x after a collected text", Get<uint16_t>(payload, FillCountAt),
               Get<uint16_t>(payload, AreaSizeAt));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sim::ResetPlatform();
  InputReader in(data, size);

  const uint8_t flags = in.U8();
  SetUpDebugRegisters(in, flags);
  Registry registry;
  if ((flags & 0x20) != 0) {
    registry.Build(in);
    sim::Firmware::Get().Install(HeapBufferRegistryProtocolGuid, &registry.interface);
  }
  StartAndCheckArming();

  const bool debugger = sim::Machine::Get().dr2 == Port;
  OwedBuffer buffer = FindOwedBuffer(registry);
  for (unsigned n = 0; n < MaxOperations && !in.AtEnd(); ++n) {
    const uint8_t op = in.U8();
    sim::Machine::Get().ClearLog();
    const fuzz::DriverStateSnapshot state;
    std::vector<Access> expected;
    bool collected = false;
    if ((op & 3) == 2) {
      QueryFilter(in, buffer);
    } else {
      collected = WriteText(in, op, debugger, buffer, expected);
    }
    CheckEffects(expected, (op & 3) == 2 ? "QueryFilter" : "WriteText");
    state.CheckUnchangedExcept({}, "debugger output");
    CheckBuffer(buffer, collected);
  }
  return 0;
}
