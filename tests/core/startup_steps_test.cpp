// The start-up sequence: its order, and that a failing step neither stops the
// later steps nor changes the entry's result.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "efi_guid.h"
#include "error_log_protocol.h"
#include "heap_buffer_registry_protocol.h"
#include "platform/error_stop.h"
#include "sim/debug_print_peer.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"

namespace {

using sim::Firmware;
using sim::Machine;
using sim::Service;

class StartupStepsTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::ResetPlatform(); }

  // Hands over a HOB list that carries one heap buffer to import.
  void HandOverOneHeapBuffer(UINT32 handle) {
    struct {
      HeapBufferHeader header;
      UINT8 payload[8];
    } buffer{};
    buffer.header.Signature = HeapBufferSignature;
    buffer.header.Handle = handle;
    buffer.header.Size = sizeof(buffer.payload);
    buffer.header.PoolKind = 0;
    buffer.header.ImportFlag = HeapBufferImportWanted;
    std::memcpy(buffer.payload, "payload", 8);
    hobs.AddGuidHob(HeapBufferHobGuid, &buffer, sizeof(buffer));
    firmware.AddConfigurationTable(HobListGuid, hobs.Finish());
  }

  HeapRegistryInterface *PublishedRegistry() {
    const auto handles = firmware.HandlesWith(HeapBufferRegistryProtocolGuid);
    if (handles.size() != 1) return nullptr;
    return static_cast<HeapRegistryInterface *>(firmware.InterfaceOf(handles[0], HeapBufferRegistryProtocolGuid));
  }

  Machine &machine = Machine::Get();
  Firmware &firmware = Firmware::Get();
  sim::HobListBuilder hobs;
};

TEST_F(StartupStepsTest, HobListIsCapturedBeforeTheRegistryImportsFromIt) {
  HandOverOneHeapBuffer(0x51);
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  HeapRegistryInterface *registry = PublishedRegistry();
  ASSERT_NE(registry, nullptr);
  ASSERT_NE(registry->Head.Next, &registry->Head);
  const auto *node = reinterpret_cast<const HeapBufferNode *>(registry->Head.Next);
  EXPECT_EQ(node->Header.Handle, 0x51u);
  EXPECT_EQ(node->Link.Next, &registry->Head);
}

TEST_F(StartupStepsTest, TheRegistryIsPublishedBeforeTheDriverInitialises) {
  // Installation order: the registry (start-up step), then ErrorLogProtocol
  // (initialisation, which comes after every step and reads CPUID first).
  std::vector<size_t> cpuidBeforeInstall;
  firmware.BeforeCall(Service::InstallProtocolInterface,
                      [&](uint64_t) { cpuidBeforeInstall.push_back(machine.CountOf(sim::Op::Cpuid)); });
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  std::vector<EFI_GUID> installed;
  for (const auto &call : firmware.Calls()) {
    if (call.service == Service::InstallProtocolInterface) installed.push_back(call.guid);
  }
  ASSERT_EQ(installed.size(), 2u);
  EXPECT_TRUE(sim::operator==(installed[0], HeapBufferRegistryProtocolGuid));
  EXPECT_TRUE(sim::operator==(installed[1], ErrorLogProtocolGuid));
  EXPECT_EQ(cpuidBeforeInstall, (std::vector<size_t>{0, 1}));
}

TEST_F(StartupStepsTest, AFailingStepIsAssertedAndTheRestStillRuns) {
  sim::DebugPrintPeer peer;
  peer.Install();
  // A HOB list is handed over, so that the registry step is the only one to fail.
  firmware.AddConfigurationTable(HobListGuid, hobs.Finish());
  // The registry step's installation is the driver's first; it fails.
  firmware.FailNth(Service::InstallProtocolInterface, 1, EFI_OUT_OF_RESOURCES);
  // The debug output targets step, the last one, begins with its DR2 probe.
  size_t dr2Reads = 0;
  size_t messagesAtLastStep = 0;
  size_t cpuidAtLastStep = 0;
  machine.SetAccessHook([&](const sim::Access &a) {
    if (a.op == sim::Op::Dr2Read && dr2Reads++ == 0) {
      messagesAtLastStep = peer.messages.size();
      cpuidAtLastStep = machine.CountOf(sim::Op::Cpuid);
    }
  });
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);

  // The last step still ran: after the failed step had been asserted, before
  // initialisation read CPUID.
  EXPECT_GE(dr2Reads, 1u);
  EXPECT_EQ(messagesAtLastStep, 1u);
  EXPECT_EQ(cpuidAtLastStep, 0u);

  // The step's own fatal stop showed its code and returned (the simulated
  // machine lets it), the failed status was asserted...
  bool stopCodeShown = false;
  for (const auto &access : machine.LogOf(sim::Op::PortWrite)) {
    if (access.address == 0x80 && access.width == 4 && access.value == ErrorStopRegistryInstallFailed) {
      stopCodeShown = true;
    }
  }
  EXPECT_TRUE(stopCodeShown);
  size_t asserted = 0;
  for (const auto &m : peer.messages) {
    if (m.format == "\nASSERT_EFI_ERROR (Status = %r)\n" && m.arguments == std::vector<uint64_t>{EFI_OUT_OF_RESOURCES}) {
      ++asserted;
    }
  }
  EXPECT_EQ(asserted, 1u);
  EXPECT_EQ(peer.messages.size(), 1u);

  // ...and initialisation still ran: the record variant was read and the
  // protocol installed.
  EXPECT_TRUE(firmware.HandlesWith(HeapBufferRegistryProtocolGuid).empty());
  EXPECT_EQ(machine.CountOf(sim::Op::Cpuid), 1u);
  EXPECT_EQ(firmware.HandlesWith(ErrorLogProtocolGuid).size(), 1u);
  EXPECT_EQ(firmware.Events().size(), 1u);
}

}  // namespace
