// Fuzz targets of the UART writer, built three times: with the driver's own
// settings (uart_fuzzer: the fixed base 0x3F8, no flow control), and with the
// PCI path read from the input under two other settings (uart_io_path_fuzzer:
// I/O registers, flow control; uart_mmio_path_fuzzer: memory-mapped
// registers 2 bytes apart, strict flow control, the large FIFO).
//
// The input builds the path (bridges down to the UART function, power
// registers), every configuration register the walk reads (bus numbers,
// I/O and memory windows, BARs, command and power state), and the line and
// modem status the UART answers; then it sends texts, NULL texts and drain
// requests. After every call:
//  - the result is Count or 0; a NULL text touches nothing; a drain writes
//    no byte; every byte written is the text's next byte, so the bytes on
//    the line are a prefix of the text, all of it when Count is returned;
//  - every UART access is one 8-bit access of the kind the settings name, to
//    a register the writer uses, all at one base;
//  - each byte goes out after the transmitter showed empty, at most a burst
//    per such status, and with flow control only when the modem status let
//    it; no wait runs past 65535 failed attempts;
//  - configuration writes are only a BAR programmed with the default base,
//    command registers given the decoding bit, power states set to D0; none
//    but the BAR unless the UART was found, the UART function before the
//    bridges; no driver state changes, no boot service is called.
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "diag/debug_output_settings.h"
#include "diag/uart_send.h"
#include "diag/uart_settings.h"
#include "fuzz/fuzz_support.h"
#include "sim/platform.h"

#if FUZZ_UART_PATH
UartPciPathEntry FuzzUartPathEntries[FuzzUartPathSlots - 1];
#endif

namespace {

using fuzz::ExactBuffer;
using fuzz::InputReader;
using sim::Access;
using sim::Op;

constexpr unsigned MaxOperations = 4;
constexpr uint64_t WaitLimit = 0xFFFF;
constexpr unsigned LineStatusIndex = 5;
constexpr unsigned ModemStatusIndex = 6;
constexpr uint8_t TransmitterEmpty = 0x40;

uint64_t BurstLength() {
  if ((UartFifoSetting & 0x01) == 0) return 1;
  return (UartFifoSetting & 0x20) != 0 ? UartLargeFifoDepth : 16;
}

bool ModemLetsGo(uint8_t status) {
  const uint8_t s = status & 0x30;
  return UartStrictHandshake ? s == 0x30 : s != 0x20;
}

// Where register 0 of a base may lie: SerialPortBase with an empty path, any
// BAR value (16-byte aligned at least, 8 for I/O) with a path.
uint64_t RegisterOrigin = 0;

unsigned RegisterIndex(uint64_t address) {
  return static_cast<unsigned>((address - RegisterOrigin) / UartRegisterSpacing) & 7;
}

// The UART as the writer sees it wherever its base lies: every port (or every
// memory address below the ECAM window) answers, register index by address.
class AnyBaseUart : public sim::Device {
 public:
  std::deque<uint8_t> lineStatus;
  std::deque<uint8_t> modemStatus;
  uint8_t steadyLineStatus = 0x60;
  uint8_t steadyModemStatus = 0x30;

  uint64_t Read(uint64_t offset, unsigned) override {
    const unsigned index = RegisterIndex(offset);
    std::deque<uint8_t> *queue = index == LineStatusIndex ? &lineStatus : index == ModemStatusIndex ? &modemStatus : nullptr;
    if (queue == nullptr) return 0;
    if (queue->empty()) return index == LineStatusIndex ? steadyLineStatus : steadyModemStatus;
    const uint8_t v = queue->front();
    queue->pop_front();
    return v;
  }
  void Write(uint64_t, unsigned, uint64_t) override {}
};

bool InEcam(const Access &a) {
  return (a.op == Op::MmioRead || a.op == Op::MmioWrite) && a.address >= sim::Machine::EcamBase &&
         a.address < sim::Machine::EcamBase + sim::Machine::EcamSize;
}

// The configuration addresses of the path's functions, following the bus
// numbers the bridges hold (the walk's own view), and the UART's.
struct PathLayout {
  std::vector<uint64_t> functions;  // bridges in order, then the UART function
  std::vector<uint16_t> powerOffsets;
};

#if FUZZ_UART_PATH
PathLayout BuildPath(InputReader &in, sim::PciConfigSpace &pci) {
  PathLayout layout;
  const unsigned entries = in.U8() % FuzzUartPathSlots;
  for (unsigned i = 0; i + 1 < FuzzUartPathSlots; ++i) {
    FuzzUartPathEntries[i] = {UartPciPathEnd, 0, 0};
  }
  uint32_t bus = 0;
  for (unsigned i = 0; i < entries; ++i) {
    UartPciPathEntry &e = FuzzUartPathEntries[i];
    e.Device = static_cast<UINT8>(in.U8() % 0x20);
    e.Function = static_cast<UINT8>(in.U8() % 8);
    const uint8_t pm = in.U8();
    e.PowerControlOffset = (pm & 1) != 0 ? static_cast<UINT16>(0x40 + (pm & 0x7E)) : 0;
    const uint64_t address = (uint64_t{bus} << 20) | (uint64_t{e.Device} << 15) | (uint64_t{e.Function} << 12);
    pci.AddFunction(bus, e.Device, e.Function);
    layout.functions.push_back(address);
    layout.powerOffsets.push_back(e.PowerControlOffset);
    if (i + 1 < entries) {
      // A bridge: bus numbers, I/O and memory windows.
      const uint8_t shape = in.U8();
      const uint8_t secondary = (shape & 1) != 0 ? in.U8() : static_cast<uint8_t>(bus + 1);
      pci.Set8(address + 0x19, secondary);
      pci.Set8(address + 0x1A, (shape & 2) != 0 ? in.U8() : static_cast<uint8_t>(secondary + 1));
      pci.Set8(address + 0x1C, (shape & 4) != 0 ? in.U8() : 0x01);
      pci.Set8(address + 0x1D, (shape & 4) != 0 ? in.U8() : 0xF1);
      pci.Set16(address + 0x30, (shape & 8) != 0 ? in.U16() : 0);
      pci.Set16(address + 0x32, (shape & 8) != 0 ? in.U16() : 0);
      pci.Set16(address + 0x20, (shape & 0x10) != 0 ? in.U16() : 0x0000);
      pci.Set16(address + 0x22, (shape & 0x10) != 0 ? in.U16() : 0xFFF0);
      bus = secondary;
    } else {
      // The UART function: six BARs as the PCI model implements them, an I/O
      // BAR where the value has bit 0 set (bits 1:0 read-only), a memory BAR
      // otherwise (bits 3:0 read-only).
      for (unsigned b = 0; b < 6; ++b) {
        const uint8_t kind = in.U8();
        uint32_t value = 0;
        switch (kind % 4) {
          case 0: value = 0; break;
          case 1: value = UartMemoryMapped ? 0 : 1; break;  // an empty BAR of the kind in use
          case 2:
            value = in.U32();
            // A memory BAR inside the simulated ECAM window would have its
            // registers answered as configuration space: move it below.
            if (UartMemoryMapped && value >= sim::Machine::EcamBase &&
                value < sim::Machine::EcamBase + sim::Machine::EcamSize) {
              value ^= 0x80000000u;
            }
            break;
          default: value = UartMemoryMapped ? 0x3F0 : 0x3F9; break;
        }
        const bool io = (value & 1) != 0;
        pci.DeclareBar(address, {b, io ? sim::PciConfigSpace::BarKind::Io : sim::PciConfigSpace::BarKind::Memory32,
                                 io ? 4u : 16u});
        pci.Set32(address + 0x10 + 4 * b, value);
      }
    }
    pci.Set16(address + 0x04, in.U16());
    if (e.PowerControlOffset != 0) pci.Set16(address + e.PowerControlOffset, in.U16());
  }
  // The functions as the walk finds them: the bus numbers read back once
  // every register is set (a later entry may name a function that an earlier
  // one set, and change its secondary bus).
  bus = 0;
  for (unsigned i = 0; i < entries; ++i) {
    const UartPciPathEntry &e = FuzzUartPathEntries[i];
    layout.functions[i] = (uint64_t{bus} << 20) | (uint64_t{e.Device} << 15) | (uint64_t{e.Function} << 12);
    if (i + 1 < entries) bus = pci.Get8(layout.functions[i] + 0x19);
  }
  return layout;
}
#endif

// Checks one call's hardware accesses; returns the bytes put on the line.
std::vector<uint8_t> CheckAccesses(const PathLayout &layout, const char *what) {
  const uint16_t decoding = UartMemoryMapped ? 2 : 1;
  const uint64_t barMask = UartMemoryMapped ? 0xFFFFFFF0 : 0xFFFFFFF8;
  std::vector<uint8_t> sent;
  bool uartTouched = false;
  uint64_t base = ~0ULL;
  uint64_t allowance = 0;       // bytes the last empty-transmitter status allows
  bool modemAsked = false;      // flow control asked since the last byte
  uint8_t lastModem = 0;
  uint64_t failedLineReads = 0;
  uint64_t failedModemReads = 0;
  std::vector<uint64_t> commandWrites;
  const std::vector<Access> &log = sim::Machine::Get().Log();
  if (fuzz::Verbose()) {
    for (size_t i = 0; i < log.size() && i < 64; ++i) std::fprintf(stderr, "  %s\n", sim::ToString(log[i]).c_str());
  }
  for (size_t i = 0; i < log.size(); ++i) {
    const Access &a = log[i];
    if (InEcam(a)) {
      if (a.op != Op::MmioWrite) continue;
      const uint64_t cfg = a.address - sim::Machine::EcamBase;
      const uint64_t function = cfg & ~0xFFFULL;
      const uint64_t reg = cfg & 0xFFF;
      // Several entries may name one function (a bridge whose secondary bus
      // is its own): a write may be owed to any of them.
      bool onPath = false;
      bool uartFunction = false;
      bool powerRegister = false;
      for (size_t f = 0; f < layout.functions.size(); ++f) {
        if (layout.functions[f] != function) continue;
        onPath = true;
        uartFunction = uartFunction || f + 1 == layout.functions.size();
        powerRegister = powerRegister || (layout.powerOffsets[f] != 0 && reg == layout.powerOffsets[f]);
      }
      FUZZ_CHECK(onPath, "%s: configuration write off the path: %s", what, sim::ToString(a).c_str());
      const Access *read = i > 0 ? &log[i - 1] : nullptr;  // the read of a read-modify-write
      if (reg >= 0x10 && reg < 0x28 && a.width == 4 && uartFunction) {
        FUZZ_CHECK_EQ(a.value, SerialPortBase & barMask, "programmed BAR value");
      } else if (reg == 0x04 && a.width == 2) {
        FUZZ_CHECK(read != nullptr && read->op == Op::MmioRead && read->address == a.address &&
                       a.value == (read->value | decoding),
                   "%s: command write is not the decoding bit set: %s", what, sim::ToString(a).c_str());
        commandWrites.push_back(function);
      } else if (a.width == 2 && powerRegister) {
        FUZZ_CHECK(read != nullptr && read->op == Op::MmioRead && read->address == a.address &&
                       a.value == (read->value & 0xFFFC),
                   "%s: power write is not D0: %s", what, sim::ToString(a).c_str());
      } else {
        FUZZ_CHECK(false, "%s: configuration write the writer does not make: %s", what, sim::ToString(a).c_str());
      }
      continue;
    }
    // A UART register access.
    FUZZ_CHECK(a.op == (UartMemoryMapped ? Op::MmioRead : Op::PortRead) ||
                   a.op == (UartMemoryMapped ? Op::MmioWrite : Op::PortWrite),
               "%s: access of another kind: %s", what, sim::ToString(a).c_str());
    FUZZ_CHECK_EQ(a.width, 1, "UART access width");
    const unsigned index = RegisterIndex(a.address);
    const uint64_t at = a.address - index * UartRegisterSpacing;
    FUZZ_CHECK(base == ~0ULL || base == at, "%s: UART registers at two bases", what);
    base = at;
    uartTouched = true;
    const bool read = a.op == Op::PortRead || a.op == Op::MmioRead;
    if (read) {
      FUZZ_CHECK(index == LineStatusIndex || index == ModemStatusIndex, "%s: read of register %u", what, index);
      if (index == LineStatusIndex) {
        if ((a.value & TransmitterEmpty) != 0) {
          allowance = BurstLength();
          failedLineReads = 0;
        } else {
          FUZZ_CHECK(++failedLineReads <= WaitLimit, "%s: line status wait past its limit", what);
        }
      } else {
        FUZZ_CHECK(UartHandshakeOn, "%s: modem status read without flow control", what);
        modemAsked = true;
        lastModem = static_cast<uint8_t>(a.value);
        failedModemReads = ModemLetsGo(lastModem) ? 0 : failedModemReads + 1;
        FUZZ_CHECK(failedModemReads <= WaitLimit, "%s: flow-control wait past its limit", what);
      }
    } else if (index == 0) {
      FUZZ_CHECK(allowance > 0, "%s: byte %zu sent without an empty transmitter (burst %llu)", what, sent.size(),
                 static_cast<unsigned long long>(BurstLength()));
      --allowance;
      if (UartHandshakeOn) {
        FUZZ_CHECK(modemAsked && ModemLetsGo(lastModem), "%s: byte sent against flow control", what);
        modemAsked = false;
      }
      sent.push_back(static_cast<uint8_t>(a.value));
    } else {
      FUZZ_CHECK(index == 2 && a.value == (UartFifoSetting & 0x21u),
                 "%s: UART register write the writer does not make: %s", what, sim::ToString(a).c_str());
    }
  }
  if (!uartTouched) {
    FUZZ_CHECK(commandWrites.empty(), "%s: path enabled without a usable UART", what);
  } else if (!commandWrites.empty()) {
    FUZZ_CHECK(commandWrites.size() == layout.functions.size(), "%s: %zu command writes for %zu functions", what,
               commandWrites.size(), layout.functions.size());
    FUZZ_CHECK(commandWrites[0] == layout.functions.back(), "%s: a bridge enabled before the UART function", what);
  }
  return sent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sim::ResetPlatform();
  sim::Machine &machine = sim::Machine::Get();
  sim::Firmware &fw = sim::Firmware::Get();
  InputReader in(data, size);

  PathLayout layout;
#if FUZZ_UART_PATH
  layout = BuildPath(in, machine.Pci());
#endif
  RegisterOrigin = layout.functions.empty() ? SerialPortBase : 0;
  AnyBaseUart uart;
  for (unsigned n = in.U8() % 32; n > 0; --n) uart.lineStatus.push_back(in.U8());
  // After the scripted values the status settles; one input in eight
  // settles on any value, so that a wait may run out (65535 reads, slow).
  const uint8_t lineSettle = in.U8();
  uart.steadyLineStatus = (lineSettle & 0xE0) == 0xE0 ? in.U8() : static_cast<uint8_t>(lineSettle | 0x60);
  for (unsigned n = in.U8() % 32; n > 0; --n) uart.modemStatus.push_back(in.U8());
  const uint8_t modemSettle = in.U8();
  uart.steadyModemStatus = (modemSettle & 0xE0) == 0xE0 ? in.U8() : static_cast<uint8_t>(modemSettle | 0x30);
  if (UartMemoryMapped) {
    machine.MapMmio(0, sim::Machine::EcamBase, &uart);
  } else {
    machine.MapPorts(0, 0x10000, &uart);
  }
  // The driver starts with the boot services it needs for its own set-up.
  FUZZ_CHECK_EQ(sim::LoadDriver(), EFI_SUCCESS, "DriverEntry");

  for (unsigned n = 0; n < MaxOperations && !in.AtEnd(); ++n) {
    const uint8_t op = in.U8();
    const size_t length = (op & 4) != 0 ? in.U16() % 0x200 : in.U8() % 48;
    ExactBuffer text(in.Bytes(length));
    machine.ClearLog();
    fw.ClearCalls();
    const fuzz::DriverStateSnapshot state;
    const char *what = "UartSend";
    UINTN result = 0;
    bool resultKnown = true;
    size_t count = length;
    switch (op & 3) {
      case 0: result = UartSend(text.Data(), length); break;
      case 1:
        result = UartSend(nullptr, length);
        FUZZ_CHECK_EQ(result, 0, "UartSend of a NULL text");
        FUZZ_CHECK(machine.Log().empty(), "UartSend of a NULL text touched the hardware");
        break;
      case 2:
        count = 0;
        result = UartSend(text.Data(), 0);
        break;
      default:
        what = "UartTarget.WriteText";
        UartTarget.WriteText(text.Data(), length);
        resultKnown = false;
        break;
    }
    text.CheckUnchanged("text");
    state.CheckUnchangedExcept({}, what);
    FUZZ_CHECK(fw.Calls().empty(), "%s: boot service called", what);
    const std::vector<uint8_t> sent = CheckAccesses(layout, what);
    FUZZ_CHECK(!resultKnown || result == 0 || result == count, "%s: result %llu for %zu bytes", what,
               static_cast<unsigned long long>(result), count);
    FUZZ_CHECK(sent.size() <= count, "%s: %zu bytes sent of %zu", what, sent.size(), count);
    FUZZ_CHECK(sent.empty() || std::memcmp(sent.data(), text.Data(), sent.size()) == 0,
               "%s: the bytes on the line are not the text's first ones", what);
    if (resultKnown && count != 0 && result == count) {
      FUZZ_CHECK_EQ(sent.size(), count, "bytes sent when Count is returned");
    }
    if (fuzz::Verbose()) {
      std::fprintf(stderr, "%s of %zu bytes: %zu sent, result %llu, %zu accesses\n", what, count, sent.size(),
                   static_cast<unsigned long long>(result), machine.Log().size());
    }
  }
  return 0;
}
