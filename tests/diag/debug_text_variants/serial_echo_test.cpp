// The settings of the boot test's ErrorLogDxeSerial image: the driver's debug
// lines also go out through the direct serial output, at the 16550 at 0x2F8,
// with CR before each LF, and nowhere else. The lines are those the
// debug-print protocol receives, from the debug output targets' start-up step
// on, also while no protocol is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/debug_print.h"
#include "debug/debug_print_settings.h"
#include "diag/debug_output_settings.h"
#include "efi_guid.h"
#include "sim/debug_print_peer.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"
#include "sim/uart16550.h"

namespace {

static_assert(DebugTextToOutputTargets == TRUE);
static_assert(SerialDirectOutputOn == TRUE && UartOutputOn == FALSE && SerialPortBase == 0x2F8);

std::string Text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

class SerialEchoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    com2.MapPorts(machine, 0x2F8);
    com1.MapPorts(machine, 0x3F8);
    firmware.AddConfigurationTable(HobListGuid, hobs.Finish());
  }

  sim::Machine &machine = sim::Machine::Get();
  sim::Firmware &firmware = sim::Firmware::Get();
  sim::HobListBuilder hobs;
  sim::Uart16550 com2;
  sim::Uart16550 com1;
  sim::DebugPrintPeer peer;
};

TEST_F(SerialEchoTest, AssertionLineGoesToThePeerAndToThePort) {
  peer.Install();
  firmware.FailNth(sim::Service::RegisterProtocolNotify, 1, EFI_OUT_OF_RESOURCES);
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].text, "\nASSERT_EFI_ERROR (Status = Out of Resources)\n");
  EXPECT_EQ(Text(com2.transmitted), "\r\nASSERT_EFI_ERROR (Status = Out of Resources)\r\n");
  EXPECT_TRUE(com1.transmitted.empty());
  EXPECT_EQ(com1.lineStatusReads, 0u);
}

TEST_F(SerialEchoTest, LinesGoOutWithoutADebugPrintProtocol) {
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  DebugPrint(DebugLevelErrorReport, "Mem Test Error: Socket %x Channel %x DIMM %x\n", UINTN{1}, UINTN{5}, UINTN{1});
  EXPECT_EQ(Text(com2.transmitted), "Mem Test Error: Socket 1 Channel 5 DIMM 1\r\n");
}

TEST_F(SerialEchoTest, OnlyLevelsTheProtocolWouldReceive) {
  peer.Install();
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  DebugPrint(0x1, "level 1\n");
  DebugPrint(0x100000000ULL, "bit 32\n");
  EXPECT_TRUE(com2.transmitted.empty());
  EXPECT_TRUE(peer.messages.empty());
  DebugPrint(0x4, "level 4\n");
  EXPECT_EQ(Text(com2.transmitted), "level 4\r\n");
}

// Without a HOB list the lookup fails in start-up steps 4 and 5, before the
// debug output targets' step 6 has hooked them to the debug text: those
// lines reach the protocol only.
TEST_F(SerialEchoTest, NothingBeforeTheTargetsStartUpStep) {
  sim::ResetPlatform();
  com2.MapPorts(machine, 0x2F8);
  peer.Install();
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  ASSERT_EQ(peer.messages.size(), 2u);
  EXPECT_EQ(peer.messages[0].text, "\nASSERT_EFI_ERROR (Status = Not Found)\n");
  EXPECT_EQ(peer.messages[1].text, "\nASSERT_EFI_ERROR (Status = Not Found)\n");
  EXPECT_TRUE(com2.transmitted.empty());
  DebugPrint(DebugLevelError, "after\n");
  EXPECT_EQ(Text(com2.transmitted), "after\r\n");
}

TEST_F(SerialEchoTest, LongLineArrivesWhole) {
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  const std::string Long(200, 'z');
  DebugPrint(DebugLevelErrorReport, "%a\n", Long.c_str());
  EXPECT_EQ(Text(com2.transmitted), Long + "\r\n");
}

}  // namespace
