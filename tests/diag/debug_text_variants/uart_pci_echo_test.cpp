// The settings of the boot test's ErrorLogDxeUartPci image on the hardware
// model of QEMU's devices: a PCI-to-PCI bridge at 0:5.0 and a 16550 behind
// it at device 1 with one 8-byte I/O BAR. The driver's debug lines reach that
// UART byte for byte through the writer's PCI path: with the bridge set up
// before PCI enumeration (the empty BAR gets 0x6000), and after firmware
// assigned everything; with no bus behind the bridge, nothing is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/debug_print.h"
#include "debug/debug_print_settings.h"
#include "diag/debug_output_settings.h"
#include "diag/uart_settings.h"
#include "efi_guid.h"
#include "sim/debug_print_peer.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"
#include "sim/uart16550.h"

namespace {

using sim::Access;
using sim::Op;
using sim::PciConfigSpace;

static_assert(DebugTextToOutputTargets == TRUE);
static_assert(UartOutputOn == TRUE && SerialDirectOutputOn == FALSE && SerialPortBase == 0x6000);
static_assert(UartMemoryMapped == FALSE && UartPciPath[0].Device == 5 && UartPciPath[1].Device == 1);

constexpr uint64_t Bridge = PciConfigSpace::FunctionAddress(0, 5, 0);
constexpr uint64_t Uart = PciConfigSpace::FunctionAddress(1, 1, 0);
constexpr uint64_t Ecam = sim::Machine::EcamBase;

std::string Text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

class UartPciEchoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    PciConfigSpace &pci = machine.Pci();
    pci.AddBridge(0, 5, 0, true);
    pci.AddEndpoint(1, 1, 0, {{0, PciConfigSpace::BarKind::Io, 8}});
    firmware.AddConfigurationTable(HobListGuid, hobs.Finish());
    peer.Install();
  }

  // Bus 1 behind the bridge and its I/O window, written as firmware does.
  void OpenBridge(uint16_t ioWindow) {
    machine.Pci().Write(Bridge + 0x18, 4, 0x00010100);
    machine.Pci().Write(Bridge + 0x1C, 2, ioWindow);
  }

  // Starts the driver with the logger notification refused: one assertion line.
  void StartWithAssertion() {
    firmware.FailNth(sim::Service::RegisterProtocolNotify, 1, EFI_OUT_OF_RESOURCES);
    ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
    ASSERT_EQ(peer.messages.size(), 1u);
  }

  std::vector<Access> ConfigWrites() const {
    std::vector<Access> writes;
    for (const Access &a : machine.Log())
      if (a.op == Op::MmioWrite && a.address >= Ecam && a.address < Ecam + sim::Machine::EcamSize) writes.push_back(a);
    return writes;
  }

  sim::Machine &machine = sim::Machine::Get();
  sim::Firmware &firmware = sim::Firmware::Get();
  sim::HobListBuilder hobs;
  sim::DebugPrintPeer peer;
};

TEST_F(UartPciEchoTest, BeforeEnumerationTheEmptyBarGetsTheDefaultAndTheLineArrives) {
  OpenBridge(0x6161);  // 0x6000-0x6FFF, 32-bit decoding
  sim::Uart16550 uart;
  uart.MapPorts(machine, 0x6000);
  StartWithAssertion();
  EXPECT_EQ(Text(uart.transmitted), peer.messages[0].text);
  EXPECT_EQ(Text(uart.transmitted), "\nASSERT_EFI_ERROR (Status = Out of Resources)\n");
  // The BAR holds 0x6000 with its type bit; decoding on, the UART first.
  const PciConfigSpace &pci = machine.Pci();
  EXPECT_EQ(pci.Get32(Uart + 0x10), 0x6001u);
  EXPECT_EQ(pci.Get16(Uart + 0x04) & 1, 1);
  EXPECT_EQ(pci.Get16(Bridge + 0x04) & 1, 1);
  const std::vector<Access> writes = ConfigWrites();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0], (Access{Op::MmioWrite, Ecam + Uart + 0x10, 4, 0x6000}));
  EXPECT_EQ(writes[1].address, Ecam + Uart + 0x04);
  EXPECT_EQ(writes[2].address, Ecam + Bridge + 0x04);
}

TEST_F(UartPciEchoTest, AfterEnumerationTheAssignedBarIsUsedAndNotWritten) {
  OpenBridge(0xC0C0);  // 0xC000-0xCFFF, 16-bit decoding
  machine.Pci().Write(Uart + 0x10, 4, 0xC000);
  machine.ClearLog();
  sim::Uart16550 uart;
  uart.MapPorts(machine, 0xC000);
  StartWithAssertion();
  EXPECT_EQ(Text(uart.transmitted), "\nASSERT_EFI_ERROR (Status = Out of Resources)\n");
  for (const Access &a : ConfigWrites()) EXPECT_NE(a.address, Ecam + Uart + 0x10);
}

TEST_F(UartPciEchoTest, NoBusBehindTheBridgeNoOutputNoWrite) {
  sim::Uart16550 uart;
  uart.MapPorts(machine, 0x6000);
  sim::Uart16550 com1;
  com1.MapPorts(machine, 0x3F8);
  StartWithAssertion();
  EXPECT_TRUE(uart.transmitted.empty());
  EXPECT_TRUE(com1.transmitted.empty());
  EXPECT_TRUE(ConfigWrites().empty());
  EXPECT_EQ(machine.Pci().Get32(Uart + 0x10), 0x1u);
}

}  // namespace
