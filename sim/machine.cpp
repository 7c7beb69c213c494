/*
 * Stands in for the hardware a driver touches: ports, MMIO, MSRs, CPUID, the time-stamp counter
 * and a few registers. A port or MMIO read takes its value from a script if one applies, then from
 * a mapped device, then from plain byte storage; writes go to the device or the storage. Each
 * operation ends in Record, which logs it and calls the hook. The state belongs to one shared
 * instance, so Reset separates one run from the next.
 */
#include "sim/machine.h"

#include <iomanip>
#include <ostream>
#include <sstream>

namespace sim {

namespace {
// Relies on ExitProbe being the last enumerator; the name table and logged_ are sized from it.
constexpr size_t OpCount = static_cast<size_t>(Op::ExitProbe) + 1;

// Width 2 gives 0xFFFF. Widths of 8 and more are handled apart, because shifting a 64-bit value by
// 64 is undefined.
uint64_t WidthMask(unsigned width) { return width >= 8 ? ~0ULL : ((1ULL << (8 * width)) - 1); }
}  // namespace

const char *OpName(Op op) {
  static const char *const Names[OpCount] = {
      "PortRead", "PortWrite", "MmioRead", "MmioWrite", "MsrRead",  "MsrWrite",
      "Cpuid",    "TscRead",   "Pause",    "Cr4Read",   "Cr4Write", "Dr2Read",
      "Dr2Write", "Dr3Read",   "Dr7Read",  "Dr7Write",  "DebuggerSignal", "ExitProbe",
  };
  return Names[static_cast<size_t>(op)];
}

std::string ToString(const Access &a) {
  std::ostringstream os;
  // The width is converted to unsigned because a uint8_t would be printed as a character.
  os << OpName(a.op) << "(0x" << std::hex << a.address << ", w" << std::dec << unsigned(a.width) << ", 0x"
     << std::hex << a.value;
  if (a.op == Op::DebuggerSignal) {
    os << ", edx 0x" << a.edx << ", ebx 0x" << a.ebx;
  }
  os << ")";
  return os.str();
}

std::ostream &operator<<(std::ostream &os, const Access &access) { return os << ToString(access); }

Machine &Machine::Get() {
  static Machine machine;
  return machine;
}

void Machine::Reset() {
  portMaps_.clear();
  mmioMaps_.clear();
  ports_.clear();
  memory_.clear();
  scripts_.clear();
  msrs_.clear();
  cpuid_.clear();
  tsc_ = 0;
  tscStep_ = 1;
  cr4 = 0;
  dr2 = 0;
  dr3 = 0;
  dr7 = 0x400;
  exitProbeAnswer = 1;
  log_.clear();
  logged_.assign(OpCount, true);
  hook_ = nullptr;
  pci_.Reset();
}

void Machine::MapPorts(uint16_t base, uint32_t count, Device *device) { portMaps_.push_back({base, count, device}); }
void Machine::MapMmio(uint64_t base, uint64_t size, Device *device) { mmioMaps_.push_back({base, size, device}); }

void Machine::SetPort(uint16_t port, unsigned width, uint64_t value) {
  for (unsigned i = 0; i < width; ++i) {
    // Stored low byte first. The cast wraps the port number, so a two-byte write at 0xFFFF puts
    // its second byte at port 0.
    ports_[static_cast<uint16_t>(port + i)] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void Machine::PokeMemory(uint64_t address, unsigned width, uint64_t value) {
  for (unsigned i = 0; i < width; ++i) {
    memory_[address + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint64_t Machine::PeekMemory(uint64_t address, unsigned width) const {
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    auto it = memory_.find(address + i);
    // A byte never written reads as 0xFF: if only the first of two bytes holds 0x34, the result is
    // 0xFF34.
    value |= static_cast<uint64_t>(it == memory_.end() ? 0xFF : it->second) << (8 * i);
  }
  return value;
}

void Machine::ScriptNthRead(Op op, uint64_t address, uint64_t n, uint64_t value) {
  Script &s = scripts_[{op, address}];
  // n is relative to the reads seen so far: after 4 reads, n = 1 is stored under 5. Reads are
  // counted only once the address has a script entry.
  s.nth[s.readsSeen + n] = value;
}

void Machine::ScriptReads(Op op, uint64_t address, std::vector<uint64_t> values) {
  Script &s = scripts_[{op, address}];
  s.queue = std::move(values);
  s.queuePos = 0;
}

bool Machine::Scripted(Op op, uint64_t address, uint64_t &value) {
  auto it = scripts_.find({op, address});
  if (it == scripts_.end()) {
    return false;
  }
  Script &s = it->second;
  // Counted even when no value is supplied, so that the n-th read keeps its place.
  ++s.readsSeen;
  auto nth = s.nth.find(s.readsSeen);
  // Takes precedence over the queue and does not use up a queued value.
  if (nth != s.nth.end()) {
    value = nth->second;
    return true;
  }
  if (s.queuePos < s.queue.size()) {
    value = s.queue[s.queuePos++];
    return true;
  }
  return false;
}

uint64_t Machine::Msr(uint32_t index) const {
  auto it = msrs_.find(index);
  return it == msrs_.end() ? 0 : it->second;
}

void Machine::SetCpuid(uint32_t leaf, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
  cpuid_[leaf] = {eax, ebx, ecx, edx};
}

std::vector<Access> Machine::LogOf(Op op) const {
  std::vector<Access> out;
  for (const Access &a : log_) {
    if (a.op == op) {
      out.push_back(a);
    }
  }
  return out;
}

size_t Machine::CountOf(Op op) const { return LogOf(op).size(); }

std::vector<Access> Machine::IoLog() const {
  std::vector<Access> out;
  for (const Access &a : log_) {
    if (a.op == Op::PortRead || a.op == Op::PortWrite || a.op == Op::MmioRead || a.op == Op::MmioWrite) {
      out.push_back(a);
    }
  }
  return out;
}

void Machine::SetLogged(Op op, bool logged) {
  if (logged_.size() != OpCount) {
    logged_.assign(OpCount, true);
  }
  logged_[static_cast<size_t>(op)] = logged;
}

void Machine::Record(Access access) {
  if (logged_.size() != OpCount) {
    logged_.assign(OpCount, true);
  }
  if (logged_[static_cast<size_t>(access.op)]) {
    log_.push_back(access);
  }
  // Called for operations whose logging is off, too.
  if (hook_) {
    hook_(access);
  }
}

const Machine::Mapping *Machine::Find(const std::vector<Mapping> &maps, uint64_t address) {
  // Searched from the newest mapping back, so a later one covers an earlier one where they
  // overlap.
  for (auto it = maps.rbegin(); it != maps.rend(); ++it) {
    // Subtracting first avoids the overflow that base + size could cause at the top of the address
    // space.
    if (address >= it->base && address - it->base < it->size) {
      return &*it;
    }
  }
  return nullptr;
}

uint64_t Machine::PortRead(uint16_t port, unsigned width) {
  uint64_t value = 0;
  // A scripted value replaces the read entirely, so the device does not see the access.
  if (!Scripted(Op::PortRead, port, value)) {
    // The mapping is chosen by the first port alone, and the device gets the whole access even if
    // it runs past the end.
    if (const Mapping *m = Find(portMaps_, port)) {
      value = m->device->Read(port - m->base, width);
    } else {
      for (unsigned i = 0; i < width; ++i) {
        auto it = ports_.find(static_cast<uint16_t>(port + i));
        value |= static_cast<uint64_t>(it == ports_.end() ? 0xFF : it->second) << (8 * i);
      }
    }
  }
  value &= WidthMask(width);
  Record({Op::PortRead, port, static_cast<uint8_t>(width), value});
  return value;
}

void Machine::PortWrite(uint16_t port, unsigned width, uint64_t value) {
  value &= WidthMask(width);
  if (const Mapping *m = Find(portMaps_, port)) {
    m->device->Write(port - m->base, width, value);
  } else {
    SetPort(port, width, value);
  }
  // Recorded after the write took effect, so the hook sees the new state.
  Record({Op::PortWrite, port, static_cast<uint8_t>(width), value});
}

uint64_t Machine::MmioRead(uint64_t address, unsigned width) {
  uint64_t value = 0;
  if (!Scripted(Op::MmioRead, address, value)) {
    // The ECAM window is tested before the mappings, so a device mapped over it is not reached.
    if (address >= EcamBase && address - EcamBase < EcamSize) {
      value = pci_.Read(address - EcamBase, width);
    } else if (const Mapping *m = Find(mmioMaps_, address)) {
      value = m->device->Read(address - m->base, width);
    } else {
      value = PeekMemory(address, width);
    }
  }
  value &= WidthMask(width);
  Record({Op::MmioRead, address, static_cast<uint8_t>(width), value});
  return value;
}

void Machine::MmioWrite(uint64_t address, unsigned width, uint64_t value) {
  value &= WidthMask(width);
  if (address >= EcamBase && address - EcamBase < EcamSize) {
    pci_.Write(address - EcamBase, width, value);
  } else if (const Mapping *m = Find(mmioMaps_, address)) {
    m->device->Write(address - m->base, width, value);
  } else {
    PokeMemory(address, width, value);
  }
  Record({Op::MmioWrite, address, static_cast<uint8_t>(width), value});
}

uint64_t Machine::MsrReadOp(uint32_t index) {
  uint64_t value = 0;
  if (!Scripted(Op::MsrRead, index, value)) {
    value = Msr(index);
  }
  Record({Op::MsrRead, index, 8, value});
  return value;
}

void Machine::MsrWriteOp(uint32_t index, uint64_t value) {
  msrs_[index] = value;
  Record({Op::MsrWrite, index, 8, value});
}

void Machine::CpuidOp(uint32_t leaf, uint32_t regs[4]) {
  auto it = cpuid_.find(leaf);
  for (int i = 0; i < 4; ++i) {
    // An unset leaf returns zeros in all four registers. The log entry below keeps only the first.
    regs[i] = it == cpuid_.end() ? 0 : it->second[i];
  }
  Record({Op::Cpuid, leaf, 4, regs[0]});
}

uint64_t Machine::TscReadOp() {
  const uint64_t value = tsc_;
  // Advances after the value is taken: with the reset values, successive reads give 0, 1, 2. A
  // loop waiting for time to pass therefore ends without a real clock, as long as the step is not
  // 0.
  tsc_ += tscStep_;
  Record({Op::TscRead, 0, 8, value});
  return value;
}

void Machine::PauseOp() { Record({Op::Pause, 0, 0, 0}); }

uint64_t Machine::RegisterRead(Op op, uint64_t &reg) {
  // Logged before the return, and reg is a reference, so a hook that changes the register changes
  // the value returned but not the one logged.
  Record({op, 0, 8, reg});
  return reg;
}

void Machine::RegisterWrite(Op op, uint64_t &reg, uint64_t value) {
  reg = value;
  Record({op, 0, 8, value});
}

void Machine::DebuggerSignalOp(uint32_t edx, uint32_t eax, uint32_t ebx) {
  // The address field keeps the low 16 bits of edx, so 0x12345 is logged as 0x2345; the full value
  // goes into the edx field.
  Access a{Op::DebuggerSignal, edx & 0xFFFFu, 4, eax};
  a.edx = edx;
  a.ebx = ebx;
  Record(a);
}

uint16_t Machine::ExitProbeOp() {
  Record({Op::ExitProbe, 0xBACCD00B, 2, exitProbeAnswer});
  return exitProbeAnswer;
}

}  // namespace sim
