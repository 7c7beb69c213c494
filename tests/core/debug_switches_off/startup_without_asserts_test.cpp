// The start-up sequence built with assertions and debug print switched off:
// every step still runs, though no step's status is asserted.
#include <gtest/gtest.h>

#include <cstring>

#include "base/service_globals.h"
#include "debug/debug_print.h"
#include "heap_buffer_registry_protocol.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"

namespace {

static_assert(!IsAssertOn() && !IsDebugPrintOn());

TEST(StartupWithoutAssertsTest, EveryStepRuns) {
  sim::ResetPlatform();
  sim::Firmware &firmware = sim::Firmware::Get();
  struct {
    HeapBufferHeader header;
    UINT8 payload[8];
  } buffer{};
  buffer.header.Signature = HeapBufferSignature;
  buffer.header.Handle = 0x51;
  buffer.header.Size = sizeof(buffer.payload);
  buffer.header.ImportFlag = HeapBufferImportWanted;
  std::memcpy(buffer.payload, "payload", 8);
  sim::HobListBuilder hobs;
  hobs.AddGuidHob(HeapBufferHobGuid, &buffer, sizeof(buffer));
  firmware.AddConfigurationTable(HobListGuid, hobs.Finish());

  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);

  // Steps 1 and 2: the service pointers.
  EXPECT_EQ(SystemTableGlobal, firmware.SystemTable());
  EXPECT_EQ(BootServicesGlobal, firmware.SystemTable()->BootServices);
  EXPECT_EQ(RuntimeServicesGlobal, firmware.SystemTable()->RuntimeServices);
  // Steps 4 and 5: the HOB list read and its heap buffer imported into the
  // published registry.
  const auto handles = firmware.HandlesWith(HeapBufferRegistryProtocolGuid);
  ASSERT_EQ(handles.size(), 1u);
  const auto *registry =
      static_cast<HeapRegistryInterface *>(firmware.InterfaceOf(handles[0], HeapBufferRegistryProtocolGuid));
  ASSERT_NE(registry->Head.Next, &registry->Head);
  const auto *node = reinterpret_cast<const HeapBufferNode *>(registry->Head.Next);
  EXPECT_EQ(node->Header.Handle, 0x51u);
  EXPECT_EQ(std::memcmp(node + 1, "payload", 8), 0);
}

// The status is still evaluated, once, where the print is switched off.
TEST(StartupWithoutAssertsTest, AssertStatusEvaluatesItsStatusOnce) {
  sim::ResetPlatform();
  int evaluations = 0;
  AssertStatus((++evaluations, EFI_DEVICE_ERROR));
  EXPECT_EQ(evaluations, 1);
}

}  // namespace
