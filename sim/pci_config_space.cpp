/*
 * Holds each present PCI function as 4 KiB of register bytes beside an equally long mask of the
 * bits a write may change, in a map keyed by address >> 12. The Add and Declare methods lay down
 * values and masks through Fix; Write later merges incoming bits under that mask, while the Set
 * methods store past it. Read and Write look for a hook at the exact start address first, then go
 * byte by byte, so an access running past a function's end continues in the next one.
 */
#include "sim/pci_config_space.h"

namespace sim {

namespace {

constexpr uint32_t HeaderTypeRegister = 0x0E;
constexpr uint32_t FirstBar = 0x10;
constexpr uint32_t EndpointBars = 6;
constexpr uint32_t BridgeBars = 2;
constexpr uint32_t BusNumbers = 0x18;        // primary, secondary, subordinate
constexpr uint32_t IoBase = 0x1C;
constexpr uint32_t IoLimit = 0x1D;
constexpr uint32_t MemoryBase = 0x20;
constexpr uint32_t MemoryLimit = 0x22;
constexpr uint32_t PrefetchableBase = 0x24;
constexpr uint32_t PrefetchableLimit = 0x26;
constexpr uint32_t PrefetchableUpper = 0x28;  // base, then limit: 8 bytes
constexpr uint32_t IoUpper = 0x30;            // base, then limit: 4 bytes

constexpr uint64_t IoBarType = 0x1;
constexpr uint64_t Memory64Type = 0x4;
constexpr uint64_t PrefetchableType = 0x8;
constexpr uint8_t Io32Decoding = 0x1;
constexpr uint16_t Prefetchable64Decoding = 0x1;

}  // namespace

// Sets value and mask together, lowest byte first, so it can place read-only bits that Write can
// no longer alter. Registers it does not touch keep the mask they had.
void PciConfigSpace::Function::Fix(uint32_t reg, unsigned width, uint64_t value, uint64_t writableBits) {
  for (unsigned i = 0; i < width; ++i) {
    bytes[reg + i] = static_cast<uint8_t>(value >> (8 * i));
    writable[reg + i] = static_cast<uint8_t>(writableBits >> (8 * i));
  }
}

void PciConfigSpace::Reset() {
  functions_.clear();
  readHooks_.clear();
  writeHooks_.clear();
}

PciConfigSpace::Function &PciConfigSpace::Create(uint64_t address) {
  // The assignment replaces whatever the key held, contents and mask alike, so AddEndpoint and
  // AddBridge start from zeroes even where a function was already present.
  return functions_[address >> 12] = Function{};
}

PciConfigSpace::Function *PciConfigSpace::FunctionAt(uint64_t address) {
  auto it = functions_.find(address >> 12);
  return it == functions_.end() ? nullptr : &it->second;
}

const PciConfigSpace::Function *PciConfigSpace::FunctionAt(uint64_t address) const {
  auto it = functions_.find(address >> 12);
  return it == functions_.end() ? nullptr : &it->second;
}

void PciConfigSpace::AddFunction(uint32_t bus, uint32_t device, uint32_t function) {
  const uint64_t address = FunctionAddress(bus, device, function);
  if (FunctionAt(address) == nullptr) Create(address);
}

void PciConfigSpace::AddEndpoint(uint32_t bus, uint32_t device, uint32_t function, const std::vector<Bar> &bars) {
  const uint64_t address = FunctionAddress(bus, device, function);
  Function &f = Create(address);
  f.Fix(HeaderTypeRegister, 1, 0x00, 0);
  // Closes all six BARs as read-only zero; it has to run before the DeclareBar calls, which reopen
  // just the ones given.
  for (uint32_t i = 0; i < EndpointBars; ++i) f.Fix(FirstBar + 4 * i, 4, 0, 0);
  for (const Bar &bar : bars) DeclareBar(address, bar);
}

void PciConfigSpace::DeclareBar(uint64_t functionAddress, const Bar &bar) {
  Function *f = FunctionAt(functionAddress);
  if (f == nullptr) f = &Create(functionAddress);
  const uint32_t reg = FirstBar + 4 * bar.index;
  // The bits below the size decode inside the BAR: read-only, as are the type bits among them.
  const uint64_t address = ~(bar.size - 1);
  const uint64_t prefetchable = bar.prefetchable ? PrefetchableType : 0;
  switch (bar.kind) {
    case BarKind::Io:
      f->Fix(reg, 4, IoBarType, address & 0xFFFFFFFF);
      break;
    // With size 0x1000 the mask is 0xFFFFF000, so writing all ones reads back 0xFFFFF000, or
    // 0xFFFFF008 when prefetchable.
    case BarKind::Memory32:
      f->Fix(reg, 4, prefetchable, address & 0xFFFFFFFF);
      break;
    case BarKind::Memory64:
      f->Fix(reg, 4, Memory64Type | prefetchable, address & 0xFFFFFFFF);
      // The inverted size is 64 bits wide, so below 4 GiB this upper half is fully writable. At
      // exactly 4 GiB the low half's mask becomes 0 and the address lives here alone.
      f->Fix(reg + 4, 4, 0, address >> 32);
      break;
  }
}

void PciConfigSpace::AddBridge(uint32_t bus, uint32_t device, uint32_t function, bool io32Decoding) {
  Function &f = Create(FunctionAddress(bus, device, function));
  f.Fix(HeaderTypeRegister, 1, 0x01, 0);
  for (uint32_t i = 0; i < BridgeBars; ++i) f.Fix(FirstBar + 4 * i, 4, 0, 0);
  // Three bytes only: offset 0x1B keeps the fully writable mask that Create gave it.
  f.Fix(BusNumbers, 3, 0, 0xFFFFFF);
  const uint8_t ioType = io32Decoding ? Io32Decoding : 0;
  // Writing 0xFF reads back 0xF1 with 32-bit decoding and 0xF0 without.
  f.Fix(IoBase, 1, ioType, 0xF0);
  f.Fix(IoLimit, 1, ioType, 0xF0);
  f.Fix(IoUpper, 4, 0, io32Decoding ? 0xFFFFFFFF : 0);
  f.Fix(MemoryBase, 2, 0, 0xFFF0);
  f.Fix(MemoryLimit, 2, 0, 0xFFF0);
  f.Fix(PrefetchableBase, 2, Prefetchable64Decoding, 0xFFF0);
  f.Fix(PrefetchableLimit, 2, Prefetchable64Decoding, 0xFFF0);
  f.Fix(PrefetchableUpper, 8, 0, ~uint64_t{0});
}

void PciConfigSpace::Set8(uint64_t address, uint8_t value) {
  Function *f = FunctionAt(address);
  if (f == nullptr) f = &Create(address);
  // The mask stays as declared, so a value put into a read-only bit here survives later calls to
  // Write.
  f->bytes[address & 0xFFF] = value;
}
// Each byte is routed by its own address: a value set at offset 0xFFF puts its high byte into the
// following function, creating that one if absent.
void PciConfigSpace::Set16(uint64_t address, uint16_t value) {
  Set8(address, static_cast<uint8_t>(value));
  Set8(address + 1, static_cast<uint8_t>(value >> 8));
}
void PciConfigSpace::Set32(uint64_t address, uint32_t value) {
  Set16(address, static_cast<uint16_t>(value));
  Set16(address + 2, static_cast<uint16_t>(value >> 16));
}

uint8_t PciConfigSpace::Get8(uint64_t address) const {
  const Function *f = FunctionAt(address);
  return f == nullptr ? 0xFF : f->bytes[address & 0xFFF];
}
uint16_t PciConfigSpace::Get16(uint64_t address) const {
  return static_cast<uint16_t>(Get8(address) | (Get8(address + 1) << 8));
}
uint32_t PciConfigSpace::Get32(uint64_t address) const {
  return Get16(address) | (static_cast<uint32_t>(Get16(address + 2)) << 16);
}

uint64_t PciConfigSpace::Read(uint64_t address, unsigned width) {
  // The lookup comes before any presence check, so a hook answers even where no function exists. A
  // two-byte read starting one byte below the hooked address misses it and sees the stored bytes.
  auto hook = readHooks_.find(address);
  if (hook != readHooks_.end()) {
    return hook->second(width);
  }
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    value |= static_cast<uint64_t>(Get8(address + i)) << (8 * i);
  }
  return value;
}

void PciConfigSpace::Write(uint64_t address, unsigned width, uint64_t value) {
  auto hook = writeHooks_.find(address);
  if (hook != writeHooks_.end()) {
    hook->second(width, value);
    // The stored bytes stay untouched, so the Get methods still return what was there before.
    return;
  }
  for (unsigned i = 0; i < width; ++i) {
    Function *f = FunctionAt(address + i);
    // Presence is decided per byte; later bytes may still fall into a present function.
    if (f == nullptr) continue;
    const unsigned at = (address + i) & 0xFFF;
    const uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
    // For an I/O BAR of size 0x20 the low byte holds 0x01 under mask 0xE0: writing 0xFF keeps 0x01
    // and takes 0xE0, giving 0xE1.
    f->bytes[at] = static_cast<uint8_t>((f->bytes[at] & ~f->writable[at]) | (byte & f->writable[at]));
  }
}

}  // namespace sim
