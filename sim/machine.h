// The simulated machine behind the processor primitives in host builds.
//
// Port space, memory-mapped space (with the PCI configuration model behind
// the ECAM window), MSRs, CPUID leaves, a time-stamp counter that advances on
// every read, CR4, DR2/DR3/DR7, the debugger-port signal and the exit-probe
// answer. Every access is recorded in order (kind, address, width, value) so
// that tests assert exact access sequences and counts. Reads can be scripted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/pci_config_space.h"

namespace sim {

enum class Op : uint8_t {
  PortRead,
  PortWrite,
  MmioRead,
  MmioWrite,
  MsrRead,
  MsrWrite,
  Cpuid,
  TscRead,
  Pause,
  Cr4Read,
  Cr4Write,
  Dr2Read,
  Dr2Write,
  Dr3Read,
  Dr7Read,
  Dr7Write,
  DebuggerSignal,  // address = port, value = EAX, edx/ebx below
  ExitProbe,
};

const char *OpName(Op op);

struct Access {
  Op op;
  uint64_t address;  // port, physical address, MSR index or CPUID leaf; 0 for registers
  uint8_t width;     // bytes: 1, 2, 4 or 8; 0 where no width applies
  uint64_t value;    // value read or written
  uint32_t edx = 0;  // DebuggerSignal only
  uint32_t ebx = 0;  // DebuggerSignal only

  bool operator==(const Access &other) const = default;
};

std::string ToString(const Access &access);
std::ostream &operator<<(std::ostream &os, const Access &access);

// A device that answers a range of port or memory-mapped addresses. Offsets
// are relative to the start of the range it is mapped at.
class Device {
 public:
  virtual ~Device() = default;
  virtual uint64_t Read(uint64_t offset, unsigned width) = 0;
  virtual void Write(uint64_t offset, unsigned width, uint64_t value) = 0;
};

// Raised from an access hook to end a code path that never returns on real
// hardware (for example the fatal-stop display loop). Driver code is built
// with unwind tables on the host, so the exception unwinds back to the test.
struct MachineStopped {
  std::string reason;
};

class Machine {
 public:
  // The one machine the primitives act on.
  static Machine &Get();

  // A fresh machine: no devices, empty stores, default registers, empty log.
  void Reset();

  // --- port space --------------------------------------------------------
  void MapPorts(uint16_t base, uint32_t count, Device *device);
  // Backing store for unmapped ports; an unwritten port reads all ones.
  void SetPort(uint16_t port, unsigned width, uint64_t value);

  // --- memory-mapped space -----------------------------------------------
  void MapMmio(uint64_t base, uint64_t size, Device *device);
  // Backing store for unmapped memory; unwritten bytes read 0xFF.
  void PokeMemory(uint64_t address, unsigned width, uint64_t value);
  uint64_t PeekMemory(uint64_t address, unsigned width) const;

  // PCI configuration model mapped at the ECAM window (0xE0000000, 256 MiB).
  PciConfigSpace &Pci() { return pci_; }

  // --- scripted reads ----------------------------------------------------
  // The n-th read (1-based, counted from now) of the address answers value;
  // other reads answer as usual. op is PortRead, MmioRead or MsrRead.
  void ScriptNthRead(Op op, uint64_t address, uint64_t n, uint64_t value);
  // The next reads of the address answer these values in order, then reads
  // answer as usual again.
  void ScriptReads(Op op, uint64_t address, std::vector<uint64_t> values);

  // --- processor state ---------------------------------------------------
  void SetMsr(uint32_t index, uint64_t value) { msrs_[index] = value; }
  uint64_t Msr(uint32_t index) const;
  void SetCpuid(uint32_t leaf, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx);
  // Counter value before the next read, and how far each read advances it.
  void SetTsc(uint64_t value, uint64_t step) {
    tsc_ = value;
    tscStep_ = step;
  }
  uint64_t cr4 = 0;
  uint64_t dr2 = 0;
  uint64_t dr3 = 0;
  uint64_t dr7 = 0x400;
  // What ErrorStopExitProbe answers. Non-zero by default so that a fatal
  // stop in a host test returns instead of spinning for ever.
  uint16_t exitProbeAnswer = 1;

  // --- access log --------------------------------------------------------
  const std::vector<Access> &Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  std::vector<Access> LogOf(Op op) const;
  size_t CountOf(Op op) const;
  // Hardware accesses only: port and memory-mapped reads and writes.
  std::vector<Access> IoLog() const;
  // Ops excluded from the log (the counter and PAUSE in long delays).
  void SetLogged(Op op, bool logged);
  // Called after every access is recorded; may throw MachineStopped.
  void SetAccessHook(std::function<void(const Access &)> hook) { hook_ = std::move(hook); }

  // --- the primitives' implementation ----------------------------------
  uint64_t PortRead(uint16_t port, unsigned width);
  void PortWrite(uint16_t port, unsigned width, uint64_t value);
  uint64_t MmioRead(uint64_t address, unsigned width);
  void MmioWrite(uint64_t address, unsigned width, uint64_t value);
  uint64_t MsrReadOp(uint32_t index);
  void MsrWriteOp(uint32_t index, uint64_t value);
  void CpuidOp(uint32_t leaf, uint32_t regs[4]);
  uint64_t TscReadOp();
  void PauseOp();
  uint64_t RegisterRead(Op op, uint64_t &reg);
  void RegisterWrite(Op op, uint64_t &reg, uint64_t value);
  void DebuggerSignalOp(uint32_t edx, uint32_t eax, uint32_t ebx);
  uint16_t ExitProbeOp();

  static constexpr uint64_t EcamBase = 0xE0000000;
  static constexpr uint64_t EcamSize = 0x10000000;

 private:
  struct Mapping {
    uint64_t base;
    uint64_t size;
    Device *device;
  };
  struct ScriptKey {
    Op op;
    uint64_t address;
    bool operator<(const ScriptKey &o) const { return op != o.op ? op < o.op : address < o.address; }
  };
  struct Script {
    uint64_t readsSeen = 0;
    std::map<uint64_t, uint64_t> nth;  // read number -> value
    std::vector<uint64_t> queue;
    size_t queuePos = 0;
  };

  bool Scripted(Op op, uint64_t address, uint64_t &value);
  void Record(Access access);
  static const Mapping *Find(const std::vector<Mapping> &maps, uint64_t address);

  std::vector<Mapping> portMaps_;
  std::vector<Mapping> mmioMaps_;
  std::map<uint16_t, uint8_t> ports_;
  std::map<uint64_t, uint8_t> memory_;
  std::map<ScriptKey, Script> scripts_;
  std::map<uint32_t, uint64_t> msrs_;
  std::map<uint32_t, std::vector<uint32_t>> cpuid_;
  uint64_t tsc_ = 0;
  uint64_t tscStep_ = 1;
  std::vector<Access> log_;
  std::vector<bool> logged_;
  std::function<void(const Access &)> hook_;
  PciConfigSpace pci_;
};

}  // namespace sim
