// The UART writer behind a PCI path with I/O decoding: one bridge on bus 0
// (device 0x1C, function 4) and the UART function 1 of device 0 on the
// bridge's secondary bus, both modelled as hardware implements them (BAR
// type and size bits, bridge window registers, absent functions). Exact
// configuration accesses of the validation and enabling, the I/O window
// rules, the BAR choice and programming, power-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "diag/uart_pci_discovery.h"
#include "diag/uart_send.h"
#include "diag/uart_settings.h"
#include "sim/platform.h"
#include "sim/uart16550.h"
#include "tests/diag/uart_test_support.h"

namespace {

using sim::Access;
using sim::Op;
using sim::PciConfigSpace;
using Kind = sim::PciConfigSpace::BarKind;

static_assert(!UartMemoryMapped && UartPciPath[2].Device == UartPciPathEnd);

constexpr PciCfgAddress Bridge = PciCfgAddressOf(0, 0x1C, 4, 0);
constexpr PciCfgAddress Uart = PciCfgAddressOf(2, 0, 1, 0);

// The bridge as one with 32-bit I/O decoding, its window programmed through
// configuration writes as firmware does it.
void Program32BitWindow(PciConfigSpace &p, uint8_t base, uint16_t upperBase, uint8_t limit, uint16_t upperLimit) {
  p.AddBridge(0, 0x1C, 4, true);
  p.Write(Bridge + 0x18, 4, 0x00030200);
  p.Write(Bridge + 0x1C, 1, base);
  p.Write(Bridge + 0x1D, 1, limit);
  p.Write(Bridge + 0x30, 2, upperBase);
  p.Write(Bridge + 0x32, 2, upperLimit);
}

Access CfgRead(PciCfgAddress address, uint8_t width, uint64_t value) {
  return {Op::MmioRead, 0xE0000000 + address, width, value};
}
Access CfgWrite(PciCfgAddress address, uint8_t width, uint64_t value) {
  return {Op::MmioWrite, 0xE0000000 + address, width, value};
}

class UartIoPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    PciConfigSpace &pci = machine.Pci();
    pci.AddBridge(0, 0x1C, 4);      // 16-bit I/O decoding
    pci.Set8(Bridge + 0x19, 2);     // secondary bus
    pci.Set8(Bridge + 0x1A, 3);     // subordinate bus
    pci.Set8(Bridge + 0x1C, 0x20);  // I/O base 0x2000, 16-bit decoding
    pci.Set8(Bridge + 0x1D, 0x30);  // I/O limit 0x3FFF
    pci.Set16(Bridge + 0x04, 0x0000);
    pci.Set16(Bridge + 0x50, 0x0103);  // D3hot, other bits set
    pci.AddEndpoint(2, 0, 1, {{0, Kind::Memory32, 0x1000}, {1, Kind::Io, 8}});
    pci.Set32(Uart + 0x10, 0xFE000000);  // a memory BAR: skipped
    pci.Set32(Uart + 0x14, 0x00002001);  // the I/O BAR
    pci.Set16(Uart + 0x04, 0x0000);
    pci.Set16(Uart + 0x44, 0x0003);  // D3
    uart.MapPorts(machine, 0x2000);
  }

  std::vector<Access> Writes() const {
    std::vector<Access> writes;
    for (const Access &a : machine.Log())
      if (a.op == Op::MmioWrite || a.op == Op::PortWrite) writes.push_back(a);
    return writes;
  }

  sim::Machine &machine = sim::Machine::Get();
  sim::Uart16550 uart;
};

TEST_F(UartIoPathTest, ValidPathIsWalkedThenEnabledUartFirst) {
  EXPECT_EQ(FindUartBase(), 0x2000u);
  EXPECT_EQ(machine.Log(), (std::vector<Access>{
                               // validation of the bridge
                               CfgRead(Bridge + 0x19, 1, 2),
                               CfgRead(Bridge + 0x1A, 1, 3),
                               CfgRead(Bridge + 0x1C, 1, 0x20),
                               CfgRead(Bridge + 0x1D, 1, 0x30),
                               // the BAR: the memory BAR is passed over
                               CfgRead(Uart + 0x10, 4, 0xFE000000),
                               CfgRead(Uart + 0x14, 4, 0x2001),
                               CfgRead(Uart + 0x14, 4, 0x2001),
                               // the UART: I/O decoding, D0, then the FIFO control register
                               CfgRead(Uart + 0x04, 2, 0x0000),
                               CfgWrite(Uart + 0x04, 2, 0x0001),
                               CfgRead(Uart + 0x44, 2, 0x0003),
                               CfgRead(Uart + 0x44, 2, 0x0003),
                               CfgWrite(Uart + 0x44, 2, 0x0000),
                               {Op::PortWrite, 0x2002, 1, 0x01},
                               // the bridge: I/O decoding, D0, then on to its secondary bus
                               CfgRead(Bridge + 0x04, 2, 0x0000),
                               CfgWrite(Bridge + 0x04, 2, 0x0001),
                               CfgRead(Bridge + 0x50, 2, 0x0103),
                               CfgRead(Bridge + 0x50, 2, 0x0103),
                               CfgWrite(Bridge + 0x50, 2, 0x0100),
                               CfgRead(Bridge + 0x19, 1, 2),
                           }));
  EXPECT_EQ(uart.writes, (std::vector<std::pair<unsigned, uint8_t>>{{2, 0x01}}));
}

TEST_F(UartIoPathTest, EverySendRepeatsTheWalk) {
  const uint8_t text[] = {'h', 'i'};
  EXPECT_EQ(UartSend(text, 2), 2u);
  EXPECT_EQ(UartSend(text, 2), 2u);
  EXPECT_EQ(uart.transmitted, (std::vector<uint8_t>{'h', 'i', 'h', 'i'}));
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::MmioRead, 0xE0000000 + Bridge + 0x19), 4u);
  // Only the first walk found the functions in a low-power state.
  EXPECT_EQ(uart.writes.front(), (std::pair<unsigned, uint8_t>{2, 0x01}));
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::MmioWrite, 0xE0000000 + Uart + 0x44), 1u);
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::MmioWrite, 0xE0000000 + Uart + 0x04), 2u);
}

TEST_F(UartIoPathTest, UartAlreadyInD0GetsNoFifoControlWrite) {
  machine.Pci().Set16(Uart + 0x44, 0x0100);
  EXPECT_EQ(FindUartBase(), 0x2000u);
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::MmioWrite, 0xE0000000 + Uart + 0x44), 0u);
  EXPECT_TRUE(uart.writes.empty());
}

struct RejectCase {
  const char *name;
  std::function<void(PciConfigSpace &)> change;
};

class UartIoPathRejectTest : public UartIoPathTest, public ::testing::WithParamInterface<RejectCase> {};

// A path that fails validation or has no usable BAR gives 0 and writes nothing.
TEST_P(UartIoPathRejectTest, GivesZeroAndEnablesNothing) {
  GetParam().change(machine.Pci());
  EXPECT_EQ(FindUartBase(), 0u);
  EXPECT_TRUE(Writes().empty());
  const uint8_t text[] = {'x'};
  EXPECT_EQ(UartSend(text, 1), 0u);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(uart.lineStatusReads, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UartIoPathRejectTest,
    ::testing::Values(
        RejectCase{"SecondaryBusZero", [](PciConfigSpace &p) { p.Set8(Bridge + 0x19, 0); }},
        RejectCase{"SecondaryAboveSubordinate", [](PciConfigSpace &p) { p.Set8(Bridge + 0x19, 4); }},
        RejectCase{"LimitBelowBase", [](PciConfigSpace &p) { p.Set8(Bridge + 0x1C, 0x40); }},
        // 32-bit decoding: base and limit 0x11 (4 KiB units), above the 64 KiB space.
        RejectCase{"WindowAboveTheIoSpace", [](PciConfigSpace &p) { Program32BitWindow(p, 0x11, 0x0001, 0x11, 0x0001); }},
        RejectCase{"LimitAboveTheIoSpace", [](PciConfigSpace &p) { Program32BitWindow(p, 0x21, 0, 0x01, 0x0001); }},
        // No device answers: the bridge's registers read all ones.
        RejectCase{"AbsentBridge", [](PciConfigSpace &p) { p.Remove(0, 0x1C, 4); }},
        RejectCase{"AbsentUartFunction", [](PciConfigSpace &p) { p.Remove(2, 0, 1); }},
        // The I/O BAR is not implemented: it reads 0, no I/O BAR is left.
        RejectCase{"UnimplementedIoBar",
                   [](PciConfigSpace &p) {
                     p.AddEndpoint(2, 0, 1, {{0, Kind::Memory32, 0x1000}});
                     p.Set32(Uart + 0x10, 0xFE000000);
                   }},
        RejectCase{"NoIoBar", [](PciConfigSpace &p) { p.Set32(Uart + 0x14, 0xFE100000); }},
        RejectCase{"BarOutsideTheWindow", [](PciConfigSpace &p) { p.Set32(Uart + 0x14, 0x00005001); }},
        RejectCase{"BarBelowTheWindow", [](PciConfigSpace &p) { p.Set32(Uart + 0x14, 0x00001001); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UartIoPathTest, NoIoBarIsFoundAfterReadingAllSix) {
  machine.Pci().Set32(Uart + 0x14, 0xFE100000);
  EXPECT_EQ(FindUartBase(), 0u);
  for (uint32_t bar = 0x10; bar <= 0x24; bar += 4) {
    EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::MmioRead, 0xE0000000 + Uart + bar), 1u) << bar;
  }
}

TEST_F(UartIoPathTest, IoBarInTheLastSlotIsUsed) {
  PciConfigSpace &pci = machine.Pci();
  for (uint32_t bar = 0x10; bar < 0x24; bar += 4) pci.Set32(Uart + bar, 0xFE000000);
  pci.Set32(Uart + 0x24, 0x00003F01);
  EXPECT_EQ(FindUartBase(), 0x3F00u);
}

// A bridge with 32-bit I/O decoding: the upper 16-bit registers take part
// in the bounds; with 16-bit decoding they read 0 whatever was written.
TEST_F(UartIoPathTest, UpperIoRegistersCountOnlyWith32BitDecoding) {
  Program32BitWindow(machine.Pci(), 0x01, 0x0000, 0x31, 0x0000);  // [0, 3]
  EXPECT_EQ(FindUartBase(), 0x2000u);
  const auto &log = machine.Log();
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(std::vector<Access>(log.begin() + 2, log.begin() + 6),
            (std::vector<Access>{CfgRead(Bridge + 0x1C, 1, 0x01), CfgRead(Bridge + 0x30, 2, 0),
                                 CfgRead(Bridge + 0x1D, 1, 0x31), CfgRead(Bridge + 0x32, 2, 0)}));

  machine.Pci().AddBridge(0, 0x1C, 4, false);
  machine.Pci().Write(Bridge + 0x18, 4, 0x00030200);
  machine.Pci().Write(Bridge + 0x1C, 2, 0xFFFF);  // only address bits 15:12 take: [0xF, 0xF]
  machine.Pci().Write(Bridge + 0x30, 4, 0xFFFFFFFF);
  EXPECT_EQ(machine.Pci().Get16(Bridge + 0x1C), 0xF0F0u);
  EXPECT_EQ(machine.Pci().Get32(Bridge + 0x30), 0u);
  EXPECT_EQ(FindUartBase(), 0u);  // the BAR at 0x2000 lies below the window
}

// The programmed BAR keeps its type bit; outside the window it is not used.
TEST_F(UartIoPathTest, EmptyBarIsProgrammedAndKeptEvenWhenOutsideTheWindow) {
  machine.Pci().Set32(Uart + 0x14, 0x00000001);
  EXPECT_EQ(FindUartBase(), 0u);
  EXPECT_EQ(Writes(), std::vector<Access>{CfgWrite(Uart + 0x14, 4, 0x3F8)});
  EXPECT_EQ(machine.Pci().Get32(Uart + 0x14), 0x3F9u);
}

TEST_F(UartIoPathTest, EmptyBarIsProgrammedWithTheSerialPortBase) {
  machine.Pci().Set8(Bridge + 0x1C, 0x00);  // window [0, 0]: the first 4 KiB
  machine.Pci().Set8(Bridge + 0x1D, 0x00);
  machine.Pci().Set32(Uart + 0x14, 0x00000001);
  sim::Uart16550 legacy;
  legacy.MapPorts(machine, 0x3F8);
  const uint8_t text[] = {'o', 'k'};
  EXPECT_EQ(UartSend(text, 2), 2u);
  EXPECT_EQ(legacy.transmitted, (std::vector<uint8_t>{'o', 'k'}));
  EXPECT_EQ(machine.Pci().Get32(Uart + 0x14), 0x3F9u);
}

// A 32-byte I/O BAR cannot hold 0x3F8: it decodes at 0x3E0, and the bytes
// go there, not to 0x3F8.
TEST_F(UartIoPathTest, BarThatCannotHoldTheDefaultIsUsedWhereItDecodes) {
  PciConfigSpace &pci = machine.Pci();
  pci.Set8(Bridge + 0x1C, 0x00);
  pci.Set8(Bridge + 0x1D, 0x00);
  pci.AddEndpoint(2, 0, 1, {{0, Kind::Io, 32}});
  sim::Uart16550 atBar;
  atBar.MapPorts(machine, 0x3E0);
  sim::Uart16550 legacy;
  legacy.MapPorts(machine, 0x3F8);
  const uint8_t text[] = {'b', 'a', 'r'};
  EXPECT_EQ(UartSend(text, 3), 3u);
  EXPECT_EQ(atBar.transmitted, (std::vector<uint8_t>{'b', 'a', 'r'}));
  EXPECT_TRUE(legacy.transmitted.empty());
  EXPECT_EQ(legacy.lineStatusReads, 0u);
  EXPECT_EQ(pci.Get32(Uart + 0x10), 0x3E1u);
}

// A 1 KiB I/O BAR cannot hold 0x3F8 either: programmed, it reads 0, which a
// window [0, 0] contains. Address 0 decodes nothing, so nothing past the
// BAR's programming is written, neither the enabling nor a UART register.
TEST_F(UartIoPathTest, BarReadingZeroAfterProgrammingIsNotUsedInAWindowHoldingZero) {
  PciConfigSpace &pci = machine.Pci();
  pci.Set8(Bridge + 0x1C, 0x00);
  pci.Set8(Bridge + 0x1D, 0x00);
  pci.AddEndpoint(2, 0, 1, {{0, Kind::Io, 0x400}});
  EXPECT_EQ(FindUartBase(), 0u);
  EXPECT_EQ(Writes(), std::vector<Access>{CfgWrite(Uart + 0x10, 4, 0x3F8)});
  EXPECT_EQ(pci.Get32(Uart + 0x10), 0x1u);
  const uint8_t text[] = {'z'};
  EXPECT_EQ(UartSend(text, 1), 0u);
  for (const Access &a : machine.Log()) EXPECT_NE(a.op, Op::PortWrite) << a.address;
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::MmioWrite, 0xE0000000 + Uart + 0x04), 0u);
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::MmioWrite, 0xE0000000 + Bridge + 0x04), 0u);
}

}  // namespace
