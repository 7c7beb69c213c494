// Image entry: the revision check, the start-up globals, the driver copies of
// the service pointers, and the unload registration.
#include <gtest/gtest.h>

#include "core/driver_entry.h"
#include "base/service_globals.h"
#include "efi_guid.h"
#include "error_log_protocol.h"
#include "sim/debug_print_peer.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"

namespace {

using sim::Firmware;
using sim::Machine;
using sim::Service;

// The two references are bound before SetUp runs and are used after later resets too, so the tests
// rely on the platform being reset in place.
class DriverEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::ResetPlatform(); }
  // Calls the entry with a chosen revision and unload setting, which sim::LoadDriver gives no way
  // to pass.
  EFI_STATUS Enter(UINT32 requiredRevision, BOOLEAN registerUnload = FALSE) {
    return DriverEntryWith(requiredRevision, registerUnload, firmware.ImageHandle(), firmware.SystemTable());
  }
  Machine &machine = Machine::Get();
  Firmware &firmware = Firmware::Get();
};

struct RevisionCase {
  UINT32 required;
  UINT32 revision;
  bool accepted;
};

// DriverEntryTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RevisionCheckTest : public DriverEntryTest, public ::testing::WithParamInterface<RevisionCase> {};

TEST_P(RevisionCheckTest, AcceptsRevisionsFromTheRequiredOneUp) {
  const RevisionCase &c = GetParam();
  // Has to follow the reset in SetUp and precede Enter, which reads the table.
  firmware.SystemTable()->Hdr.Revision = c.revision;
  const EFI_STATUS status = Enter(c.required);
  if (c.accepted) {
    EXPECT_EQ(status, EFI_SUCCESS);
    EXPECT_EQ(SystemTableGlobal, firmware.SystemTable());
    EXPECT_EQ(firmware.HandlesWith(ErrorLogProtocolGuid).size(), 1u);
  } else {
    EXPECT_EQ(status, EFI_INCOMPATIBLE_VERSION);
    // The driver has done nothing at all.
    EXPECT_EQ(ImageHandleGlobal, nullptr);
    EXPECT_EQ(SystemTableGlobal, nullptr);
    EXPECT_EQ(BootServicesGlobal, nullptr);
    EXPECT_EQ(RuntimeServicesGlobal, nullptr);
    EXPECT_EQ(DriverSystemTable, nullptr);
    // The globals alone could not show this: the empty call list and machine log prove that the
    // check comes before the first service call and the first recorded hardware access.
    EXPECT_TRUE(firmware.Calls().empty());
    EXPECT_TRUE(machine.Log().empty());
  }
}

// Each boundary is tried just below, at and, for 0x0002001E, just above the required value.
// Compared as signed numbers, 0x7FFFFFFF would exceed 0x80000000 and wrongly pass.
INSTANTIATE_TEST_SUITE_P(Revisions, RevisionCheckTest,
                         ::testing::Values(RevisionCase{0, 0, true}, RevisionCase{0, 0xFFFFFFFF, true},
                                           RevisionCase{0x0002001E, 0x0002001D, false},
                                           RevisionCase{0x0002001E, 0x0002001E, true},
                                           RevisionCase{0x0002001E, 0x0002001F, true},
                                           RevisionCase{0x80000000, 0x7FFFFFFF, false},  // compared unsigned
                                           RevisionCase{0x80000000, 0x80000000, true},
                                           RevisionCase{1, 0, false}));

// The image entry as built checks no revision: whatever the system table
// says, it starts the driver up and fills both pointer sets.
TEST_F(DriverEntryTest, TheImageEntryStartsUpWhateverTheRevision) {
  for (UINT32 revision : {0u, 1u, 0xFFFFFFFFu}) {
    // SetUp resets once per test, not once per round. Without this reset the pointer sets would
    // still be filled from the round before, and the count of one ErrorLogProtocol handle would no
    // longer describe a single start.
    sim::ResetPlatform();
    firmware.SystemTable()->Hdr.Revision = revision;
    ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS) << revision;
    EXPECT_EQ(ImageHandleGlobal, firmware.ImageHandle()) << revision;
    EXPECT_EQ(SystemTableGlobal, firmware.SystemTable()) << revision;
    EXPECT_EQ(BootServicesGlobal, firmware.BootServices()) << revision;
    EXPECT_EQ(RuntimeServicesGlobal, firmware.RuntimeServices()) << revision;
    EXPECT_EQ(DriverImageHandle, firmware.ImageHandle()) << revision;
    EXPECT_EQ(DriverSystemTable, firmware.SystemTable()) << revision;
    EXPECT_EQ(DriverBootServices, firmware.BootServices()) << revision;
    EXPECT_EQ(DriverRuntimeServices, firmware.RuntimeServices()) << revision;
    EXPECT_EQ(firmware.HandlesWith(ErrorLogProtocolGuid).size(), 1u) << revision;
  }
}

TEST_F(DriverEntryTest, SaveDriverServicesFillsTheSetOnce) {
  EFI_SYSTEM_TABLE first = *firmware.SystemTable();
  EFI_SYSTEM_TABLE second = first;
  EFI_BOOT_SERVICES otherBoot{};
  EFI_RUNTIME_SERVICES otherRuntime{};
  // Every pointer in the second call differs from its counterpart in the first, so any member that
  // the second call overwrote would show.
  second.BootServices = &otherBoot;
  second.RuntimeServices = &otherRuntime;
  // Only the addresses matter: two distinct values to pass as image handles.
  int handleA = 0;
  int handleB = 0;

  SaveDriverServices(&handleA, &first);
  SaveDriverServices(&handleB, &second);

  EXPECT_EQ(DriverSystemTable, &first);
  EXPECT_EQ(DriverBootServices, first.BootServices);
  EXPECT_EQ(DriverRuntimeServices, first.RuntimeServices);
  EXPECT_EQ(DriverImageHandle, &handleA);
}

TEST_F(DriverEntryTest, TheImageIsLeftWithoutAnUnloadFunction) {
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  // Enter's default and the built entry both leave unload support off, so the field keeps its null
  // value from the reset.
  EXPECT_EQ(firmware.LoadedImage()->Unload, nullptr);
  // And the loaded-image protocol is never looked up.
  for (const auto &call : firmware.Calls()) {
    if (call.service == Service::HandleProtocol) {
      // The operator is named with its namespace because EFI_GUID is a global type, so
      // argument-dependent lookup would not search sim.
      EXPECT_FALSE(sim::operator==(call.guid, LoadedImageProtocolGuid));
    }
  }
}

TEST_F(DriverEntryTest, UnloadSupportRegistersDriverUnload) {
  ASSERT_EQ(Enter(0, TRUE), EFI_SUCCESS);
  EXPECT_EQ(firmware.LoadedImage()->Unload, &DriverUnload);
  // Called directly, as the firmware would through the registered pointer, to show that it reports
  // success.
  EXPECT_EQ(DriverUnload(firmware.ImageHandle()), EFI_SUCCESS);
}

// A firmware may answer the lookup with success and no interface: there is
// nothing to register with, nothing to report, and start-up goes on.
TEST_F(DriverEntryTest, LoadedImageFoundWithoutAnInterfaceIsLeftAlone) {
  // Installed before the entry runs, so that whatever start-up prints is collected in
  // peer.messages.
  sim::DebugPrintPeer peer;
  peer.Install();
  // A HOB list, so that the start-up steps report nothing either.
  sim::HobListBuilder hobs;
  firmware.AddConfigurationTable(HobListGuid, hobs.Finish());
  // The protocol is taken off the image handle and put back with a null interface. The lookup then
  // succeeds and yields nothing, which is a different path from a failed lookup.
  firmware.Uninstall(firmware.ImageHandle(), LoadedImageProtocolGuid);
  ASSERT_EQ(firmware.Install(LoadedImageProtocolGuid, nullptr, firmware.ImageHandle()), firmware.ImageHandle());
  ASSERT_EQ(Enter(0, TRUE), EFI_SUCCESS);
  // Counting the lookups keeps the test from passing for the wrong reason: without the lookup, the
  // null Unload and the empty message list would hold as well.
  size_t lookups = 0;
  for (const auto &call : firmware.Calls()) {
    if (call.service == Service::HandleProtocol && sim::operator==(call.guid, LoadedImageProtocolGuid)) {
      EXPECT_EQ(call.status, EFI_SUCCESS);
      ++lookups;
    }
  }
  EXPECT_EQ(lookups, 1u);
  EXPECT_TRUE(peer.messages.empty());
  EXPECT_EQ(firmware.LoadedImage()->Unload, nullptr);
  EXPECT_EQ(firmware.HandlesWith(ErrorLogProtocolGuid).size(), 1u);
}

TEST_F(DriverEntryTest, FailedLoadedImageLookupIsAssertedAndLeavesNoUnload) {
  sim::DebugPrintPeer peer;
  peer.Install();
  // Every HandleProtocol fails, the loaded-image lookup first among them.
  firmware.FailEvery(Service::HandleProtocol, EFI_UNSUPPORTED);
  ASSERT_EQ(Enter(0, TRUE), EFI_SUCCESS);
  EXPECT_EQ(firmware.LoadedImage()->Unload, nullptr);
  // No HOB list is supplied here, so start-up prints assertions about that too. The loop therefore
  // searches for the message that carries the injected status and does not expect it to be the
  // only one.
  bool asserted = false;
  for (const auto &m : peer.messages) {
    if (m.format == "\nASSERT_EFI_ERROR (Status = %r)\n" && m.arguments == std::vector<uint64_t>{EFI_UNSUPPORTED}) {
      asserted = true;
    }
  }
  EXPECT_TRUE(asserted);
  // The failed lookup does not end start-up: the error-log protocol is still published.
  EXPECT_EQ(firmware.HandlesWith(ErrorLogProtocolGuid).size(), 1u);
}

}  // namespace
