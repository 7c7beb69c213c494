#include "sim/pci_config_space.h"

namespace sim {

void PciConfigSpace::Reset() {
  functions_.clear();
  readHooks_.clear();
  writeHooks_.clear();
}

PciConfigSpace::Function *PciConfigSpace::FunctionAt(uint64_t address, bool create) {
  const uint64_t key = address >> 12;
  auto it = functions_.find(key);
  if (it != functions_.end()) {
    return &it->second;
  }
  if (!create) {
    return nullptr;
  }
  return &functions_.emplace(key, Function(4096, 0)).first->second;
}

const PciConfigSpace::Function *PciConfigSpace::FunctionAt(uint64_t address) const {
  auto it = functions_.find(address >> 12);
  return it == functions_.end() ? nullptr : &it->second;
}

void PciConfigSpace::AddFunction(uint32_t bus, uint32_t device, uint32_t function) {
  FunctionAt((uint64_t{bus} << 20) | (uint64_t{device} << 15) | (uint64_t{function} << 12), true);
}

void PciConfigSpace::Set8(uint64_t address, uint8_t value) { Write(address, 1, value); }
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
  return f == nullptr ? 0xFF : (*f)[address & 0xFFF];
}
uint16_t PciConfigSpace::Get16(uint64_t address) const {
  return static_cast<uint16_t>(Get8(address) | (Get8(address + 1) << 8));
}
uint32_t PciConfigSpace::Get32(uint64_t address) const {
  return Get16(address) | (static_cast<uint32_t>(Get16(address + 2)) << 16);
}

uint64_t PciConfigSpace::Read(uint64_t address, unsigned width) {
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
    return;
  }
  for (unsigned i = 0; i < width; ++i) {
    Function *f = FunctionAt(address + i, true);
    (*f)[(address + i) & 0xFFF] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace sim
