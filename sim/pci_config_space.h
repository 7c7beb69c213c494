// PCI configuration space as the ECAM window shows it: 256 buses, 32 devices,
// 8 functions, 4 KiB each. It behaves as hardware does where the driver
// depends on it:
//  - an absent function reads all ones and drops every write;
//  - a declared BAR keeps its type bits and the bits below its size
//    read-only, so that writing all ones reads back the size mask; a BAR an
//    endpoint does not implement reads 0 and ignores writes;
//  - a bridge's bus numbers are plain registers, its I/O base and limit keep
//    their decoding type in the low nibble (16- or 32-bit; the upper 16-bit
//    registers exist only with 32-bit decoding), its memory base and limit
//    keep bits 3:0 zero, its prefetchable window carries 64-bit decoding;
//  - the header type register is read-only.
// Every other register of a present function is plain storage. Registers
// can carry read and write hooks, for index/data pairs.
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

  enum class BarKind { Io, Memory32, Memory64 };
  struct Bar {
    unsigned index;       // 0-5; a 64-bit BAR also takes index + 1
    BarKind kind;
    uint64_t size;        // a power of two: at least 4 (I/O) or 16 (memory)
    bool prefetchable = false;
  };

  static constexpr uint64_t FunctionAddress(uint32_t bus, uint32_t device, uint32_t function) {
    return (uint64_t{bus} << 20) | (uint64_t{device} << 15) | (uint64_t{function} << 12);
  }

  void Reset();

  // Makes a function present as plain storage (zero-filled, every register
  // writable); one already present stays as it is.
  void AddFunction(uint32_t bus, uint32_t device, uint32_t function);
  // An endpoint (header type 0) implementing exactly the BARs given, each
  // empty (address 0) with its type bits.
  void AddEndpoint(uint32_t bus, uint32_t device, uint32_t function, const std::vector<Bar> &bars);
  // One BAR of a present function (at the function's address) as hardware
  // implements it, empty; the function's other registers stay as they are.
  void DeclareBar(uint64_t functionAddress, const Bar &bar);
  // A PCI-to-PCI bridge (header type 1), bus numbers and windows 0, its two
  // BARs not implemented.
  void AddBridge(uint32_t bus, uint32_t device, uint32_t function, bool io32Decoding = false);
  // The function no longer answers: it reads all ones and drops writes.
  void Remove(uint32_t bus, uint32_t device, uint32_t function) {
    functions_.erase(FunctionAddress(bus, device, function) >> 12);
  }
  bool Present(uint64_t address) const { return FunctionAt(address) != nullptr; }

  // Back-door access for test set-up, not recorded and not masked: what the
  // function holds (read-only bits included), as reset or earlier firmware
  // left it. Setting a register of an absent function makes it present as
  // plain storage. Address is a PciCfgAddress.
  void Set8(uint64_t address, uint8_t value);
  void Set16(uint64_t address, uint16_t value);
  void Set32(uint64_t address, uint32_t value);
  uint8_t Get8(uint64_t address) const;
  uint16_t Get16(uint64_t address) const;
  uint32_t Get32(uint64_t address) const;

  // A hook replaces the register for accesses that start at the address.
  void SetReadHook(uint64_t address, ReadHook hook) { readHooks_[address] = std::move(hook); }
  void SetWriteHook(uint64_t address, WriteHook hook) { writeHooks_[address] = std::move(hook); }

  // What the ECAM window answers (called by the machine): writes keep every
  // read-only bit, and reach no absent function.
  uint64_t Read(uint64_t address, unsigned width);
  void Write(uint64_t address, unsigned width, uint64_t value);

 private:
  struct Function {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4096, 0);
    std::vector<uint8_t> writable = std::vector<uint8_t>(4096, 0xFF);  // bits a write may change
    void Fix(uint32_t reg, unsigned width, uint64_t value, uint64_t writableBits);
  };
  Function &Create(uint64_t address);
  Function *FunctionAt(uint64_t address);
  const Function *FunctionAt(uint64_t address) const;

  std::map<uint64_t, Function> functions_;  // keyed by address >> 12
  std::map<uint64_t, ReadHook> readHooks_;
  std::map<uint64_t, WriteHook> writeHooks_;
};

}  // namespace sim
