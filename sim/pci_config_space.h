// PCI configuration space as the ECAM window shows it: 256 buses, 32 devices,
// 8 functions, 4 KiB each. A function that was never given contents reads all
// ones, as an absent device does. Registers can carry read and write hooks,
// for index/data pairs and BAR sizing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace sim {

class PciConfigSpace {
 public:
  using ReadHook = std::function<uint64_t(unsigned width)>;
  using WriteHook = std::function<void(unsigned width, uint64_t value)>;

  void Reset();

  // Back-door access for test set-up, not recorded. Address is a PciCfgAddress.
  void Set8(uint64_t address, uint8_t value);
  void Set16(uint64_t address, uint16_t value);
  void Set32(uint64_t address, uint32_t value);
  uint8_t Get8(uint64_t address) const;
  uint16_t Get16(uint64_t address) const;
  uint32_t Get32(uint64_t address) const;
  // Makes a function present (zero-filled) without setting any register.
  void AddFunction(uint32_t bus, uint32_t device, uint32_t function);

  // A hook replaces the stored register for accesses that start at the address.
  void SetReadHook(uint64_t address, ReadHook hook) { readHooks_[address] = std::move(hook); }
  void SetWriteHook(uint64_t address, WriteHook hook) { writeHooks_[address] = std::move(hook); }

  // What the ECAM window answers (called by the machine).
  uint64_t Read(uint64_t address, unsigned width);
  void Write(uint64_t address, unsigned width, uint64_t value);

 private:
  using Function = std::vector<uint8_t>;
  Function *FunctionAt(uint64_t address, bool create);
  const Function *FunctionAt(uint64_t address) const;

  std::map<uint64_t, Function> functions_;  // keyed by address >> 12
  std::map<uint64_t, ReadHook> readHooks_;
  std::map<uint64_t, WriteHook> writeHooks_;
};

}  // namespace sim
