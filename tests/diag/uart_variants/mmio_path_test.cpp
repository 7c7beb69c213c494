// The UART writer with memory-mapped registers 4 bytes apart behind two
// bridges: device 2 on bus 0, device 0 on bus 1, the UART function on bus 2,
// modelled as hardware implements them. Memory windows, the memory BAR,
// memory decoding, and register access.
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

// Ties this program to its settings header: built against settings without memory mapping, 4-byte
// spacing or an end marker in the fourth path entry, it doesn't compile.
static_assert(UartMemoryMapped && UartRegisterSpacing == 4 && UartPciPath[3].Device == UartPciPathEnd);

// The bus numbers here must agree with the secondary buses that SetUp gives the bridges: 1 behind
// BridgeA, 2 behind BridgeB.
constexpr PciCfgAddress BridgeA = PciCfgAddressOf(0, 2, 0, 0);
constexpr PciCfgAddress BridgeB = PciCfgAddressOf(1, 0, 0, 0);
constexpr PciCfgAddress Uart = PciCfgAddressOf(2, 0, 0, 0);
// The address in the UART's memory BAR without its low type bits: 0xFE800008 gives 0xFE800000, the
// first address of BridgeB's window.
constexpr uint64_t UartBase = 0xFE800000;

// Configuration space is reached through memory at 0xE0000000, so its accesses appear in the log
// as Mmio operations, just like those to the UART's registers.
Access CfgRead(PciCfgAddress address, uint8_t width, uint64_t value) {
  return {Op::MmioRead, 0xE0000000 + address, width, value};
}
Access CfgWrite(PciCfgAddress address, uint8_t width, uint64_t value) {
  return {Op::MmioWrite, 0xE0000000 + address, width, value};
}

class UartMmioPathTest : public ::testing::Test {
 protected:
  // The reset comes first, since the bridges, endpoint and register mapping are then built on the
  // fresh machine. Tests alter this valid path afterwards.
  void SetUp() override {
    sim::ResetPlatform();
    PciConfigSpace &pci = machine.Pci();
    pci.AddBridge(0, 2, 0);
    pci.Set8(BridgeA + 0x19, 1);
    pci.Set8(BridgeA + 0x1A, 5);
    // Written as firmware does: bits 3:0 of a memory base stay 0.
    pci.Write(BridgeA + 0x20, 2, 0xFE0F);
    // Base and limit registers hold address bits 31:20 in their bits 15:4, so BridgeA forwards
    // 0xFE000000 to 0xFEFFFFFF.
    pci.Write(BridgeA + 0x22, 2, 0xFEF0);
    // Bus mastering is already on; enabling memory decoding has to preserve it, turning 0x0004
    // into 0x0006.
    pci.Set16(BridgeA + 0x04, 0x0004);
    pci.AddBridge(1, 0, 0);
    pci.Set8(BridgeB + 0x19, 2);
    pci.Set8(BridgeB + 0x1A, 2);
    // Equal base and limit still make a window of 1 MiB, 0xFE800000 to 0xFE8FFFFF, nested inside
    // BridgeA's.
    pci.Set16(BridgeB + 0x20, 0xFE80);
    pci.Set16(BridgeB + 0x22, 0xFE80);
    pci.Set16(BridgeB + 0x04, 0x0000);
    pci.Set16(BridgeB + 0x60, 0x0002);  // D2
    pci.AddEndpoint(2, 0, 0, {{0, Kind::Io, 8}, {1, Kind::Memory32, 0x1000, true}});
    pci.Set32(Uart + 0x10, 0x000003F9);  // an I/O BAR: skipped
    pci.Set32(Uart + 0x14, 0xFE800008);  // the memory BAR (prefetchable bit set)
    pci.Set16(Uart + 0x04, 0x0000);
    pci.Set16(Uart + 0x48, 0x0000);  // D0
    uart.MapMmio(machine, UartBase);
  }

  // Keeps configuration writes as well as UART register writes, in log order, so an empty result
  // means that neither kind took place.
  std::vector<Access> Writes() const {
    std::vector<Access> writes;
    for (const Access &a : machine.Log())
      if (a.op == Op::MmioWrite || a.op == Op::PortWrite) writes.push_back(a);
    return writes;
  }

  sim::Machine &machine = sim::Machine::Get();
  // The 4 is the register spacing and must match UartRegisterSpacing for the model to answer at
  // the offsets the writer uses.
  sim::Uart16550 uart{4};
};

TEST_F(UartMmioPathTest, ValidPathIsWalkedThenEnabledUartFirst) {
  EXPECT_EQ(FindUartBase(), UartBase);
  // Validation runs from the root down, then the BAR is chosen, and only then does writing begin:
  // first the UART, then BridgeA, then BridgeB. Each bridge's secondary bus is read again at the
  // end of its enabling to reach the next bus.
  EXPECT_EQ(machine.Log(), (std::vector<Access>{
                               CfgRead(BridgeA + 0x19, 1, 1),
                               CfgRead(BridgeA + 0x1A, 1, 5),
                               CfgRead(BridgeA + 0x20, 2, 0xFE00),
                               CfgRead(BridgeA + 0x22, 2, 0xFEF0),
                               CfgRead(BridgeB + 0x19, 1, 2),
                               CfgRead(BridgeB + 0x1A, 1, 2),
                               CfgRead(BridgeB + 0x20, 2, 0xFE80),
                               CfgRead(BridgeB + 0x22, 2, 0xFE80),
                               CfgRead(Uart + 0x10, 4, 0x3F9),
                               CfgRead(Uart + 0x14, 4, 0xFE800008),
                               CfgRead(Uart + 0x14, 4, 0xFE800008),
                               // memory decoding; the UART is in D0 already
                               CfgRead(Uart + 0x04, 2, 0x0000),
                               CfgWrite(Uart + 0x04, 2, 0x0002),
                               CfgRead(Uart + 0x48, 2, 0x0000),
                               // bridge A has no power register
                               CfgRead(BridgeA + 0x04, 2, 0x0004),
                               CfgWrite(BridgeA + 0x04, 2, 0x0006),
                               CfgRead(BridgeA + 0x19, 1, 1),
                               CfgRead(BridgeB + 0x04, 2, 0x0000),
                               CfgWrite(BridgeB + 0x04, 2, 0x0002),
                               CfgRead(BridgeB + 0x60, 2, 0x0002),
                               CfgRead(BridgeB + 0x60, 2, 0x0002),
                               CfgWrite(BridgeB + 0x60, 2, 0x0000),
                               CfgRead(BridgeB + 0x19, 1, 2),
                           }));
}

TEST_F(UartMmioPathTest, RegistersAreMemoryMappedFourBytesApart) {
  const uint8_t text[] = {'m', 'e'};
  EXPECT_EQ(UartSend(text, 2), 2u);
  EXPECT_EQ(uart.transmitted, (std::vector<uint8_t>{'m', 'e'}));
  EXPECT_EQ(uart.badAccesses, 0u);
  std::vector<Access> uartAccesses;
  // The range spans eight registers of 4 bytes; configuration accesses lie below it and drop out.
  for (const Access &a : machine.Log())
    if (a.address >= UartBase && a.address < UartBase + 0x20) uartAccesses.push_back(a);
  // Line status is register 5, so it's read at 5 * 4 = 0x14. One read showing 0x60 covers both
  // bytes, and no modem status read at 0x18 comes between them.
  EXPECT_EQ(uartAccesses, (std::vector<Access>{{Op::MmioRead, UartBase + 0x14, 1, 0x60},
                                               {Op::MmioWrite, UartBase, 1, 'm'},
                                               {Op::MmioWrite, UartBase, 1, 'e'}}));
  // Register 6 checks the spacing on a direct read: 6 * 4 = 0x18.
  EXPECT_EQ(UartGetRegister(UartBase, 6), 0x30u);
  EXPECT_EQ(machine.Log().back(), (Access{Op::MmioRead, UartBase + 0x18, 1, 0x30}));
}

TEST_F(UartMmioPathTest, PowerUpWritesTheFifoControlRegister) {
  // Starting from D3 instead of D0 is what brings about the FIFO control write, which the walk
  // with the UART already in D0 doesn't make.
  machine.Pci().Set16(Uart + 0x48, 0x0003);
  EXPECT_EQ(FindUartBase(), UartBase);
  EXPECT_EQ(machine.Pci().Get16(Uart + 0x48), 0x0000u);
  EXPECT_EQ(uart.writes, (std::vector<std::pair<unsigned, uint8_t>>{{2, 0x01}}));
  // FIFO control is register 2, hence offset 2 * 4 = 8.
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::MmioWrite, UartBase + 8), 1u);
}

struct RejectCase {
  const char *name;
  // Applied after SetUp, so each case spoils one aspect of an otherwise valid path.
  std::function<void(PciConfigSpace &)> change;
};

class UartMmioPathRejectTest : public UartMmioPathTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(UartMmioPathRejectTest, GivesZeroAndEnablesNothing) {
  GetParam().change(machine.Pci());
  EXPECT_EQ(FindUartBase(), 0u);
  // The rejection must come before any BAR programming, decoding or power change, not just before
  // the UART is used.
  EXPECT_TRUE(Writes().empty());
}

// The window cases sit close to the rules they test. A limit of 0xFE70 is still inside BridgeA's
// window but below BridgeB's base of 0xFE80. A BAR at 0xFE900000 is also inside BridgeA's window
// but just past BridgeB's end, so the inner window has to reject it.
INSTANTIATE_TEST_SUITE_P(
    Paths, UartMmioPathRejectTest,
    ::testing::Values(
        RejectCase{"SecondBridgeBelowTheFirst", [](PciConfigSpace &p) { p.Set16(BridgeB + 0x20, 0xFD00); }},
        RejectCase{"SecondBridgeAboveTheFirst", [](PciConfigSpace &p) { p.Set16(BridgeB + 0x22, 0xFF00); }},
        RejectCase{"SecondBridgeLimitBelowBase", [](PciConfigSpace &p) { p.Set16(BridgeB + 0x22, 0xFE70); }},
        RejectCase{"SecondBridgeWithoutBuses", [](PciConfigSpace &p) { p.Set8(BridgeB + 0x19, 0); }},
        RejectCase{"SecondBridgeSecondaryAboveSubordinate", [](PciConfigSpace &p) { p.Set8(BridgeB + 0x19, 3); }},
        RejectCase{"NoMemoryBar",
                   [](PciConfigSpace &p) {
                     p.AddEndpoint(2, 0, 0, {{0, Kind::Io, 8}, {1, Kind::Io, 8}, {2, Kind::Io, 8}, {3, Kind::Io, 8},
                                             {4, Kind::Io, 8}, {5, Kind::Io, 8}});
                     // Bit 0 of 0x3F9 marks an I/O BAR, so all six slots are programmed yet none
                     // has the memory type.
                     for (uint32_t bar = 0x10; bar <= 0x24; bar += 4) p.Set32(Uart + bar, 0x3F9);
                   }},
        RejectCase{"AbsentSecondBridge", [](PciConfigSpace &p) { p.Remove(1, 0, 0); }},
        RejectCase{"AbsentUartFunction", [](PciConfigSpace &p) { p.Remove(2, 0, 0); }},
        RejectCase{"BarOutsideTheWindow", [](PciConfigSpace &p) { p.Set32(Uart + 0x14, 0xFE900000); }}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty 4 KiB memory BAR cannot hold the default 0x3F0: written, it
// reads back its type bits only, decodes nothing, and nothing else is written.
TEST_F(UartMmioPathTest, EmptyMemoryBarThatCannotHoldTheDefaultGivesNoUart) {
  // Only the prefetchable bit is left; the address part is zero, which counts as empty.
  machine.Pci().Set32(Uart + 0x14, 0x00000008);
  EXPECT_EQ(FindUartBase(), 0u);
  // The default is 0x3F8 with the four type bits masked off, giving 0x3F0. A 4 KiB BAR implements
  // address bits 31:12 only, so all of that value is lost.
  EXPECT_EQ(Writes(), std::vector<Access>{CfgWrite(Uart + 0x14, 4, 0x3F0)});
  EXPECT_EQ(machine.Pci().Get32(Uart + 0x14), 0x00000008u);
  // Entries 0 to 7 are the bridge reads, 8 is the I/O BAR, 9 and 10 the memory BAR, 11 the write,
  // and 12 the read back.
  EXPECT_EQ(machine.Log()[12], CfgRead(Uart + 0x14, 4, 0x00000008));  // read back after the write
}

// A 16-byte memory BAR takes 0x3F0, which lies outside the bridges' windows.
TEST_F(UartMmioPathTest, EmptyMemoryBarIsProgrammedWithTheMaskedSerialPortBase) {
  // Replaces the endpoint, so its one BAR is now in slot 0 at 0x10 and starts out empty. With 16
  // bytes it implements bits 31:4 and can hold 0x3F0.
  machine.Pci().AddEndpoint(2, 0, 0, {{0, Kind::Memory32, 16}});
  EXPECT_EQ(FindUartBase(), 0u);
  // The BAR write stays in place although the address is refused, and no decoding or power write
  // follows it.
  EXPECT_EQ(Writes(), std::vector<Access>{CfgWrite(Uart + 0x10, 4, 0x3F0)});
  EXPECT_EQ(machine.Pci().Get32(Uart + 0x10), 0x3F0u);
}

}  // namespace
