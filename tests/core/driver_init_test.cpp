// Driver initialisation: the record variant from CPUID, ErrorLogProtocol, and
// the notification on the event loggers.
#include <gtest/gtest.h>

#include "core/driver_entry.h"
#include "core/driver_init.h"
#include "base/record_variant.h"
#include "base/service_globals.h"
#include "error_log_protocol.h"
#include "sim/debug_print_peer.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"
#include "targets/log_target_table.h"
#include "translate/error_log_entries.h"

namespace {

using sim::Firmware;
using sim::Machine;
using sim::Service;

// With the HOB list in place, a test can require an exact number of printed messages, since any
// message then comes from the failure it injected. The builder is a member, so it lasts as long as
// the test.
class DriverInitTest : public ::testing::Test {
 protected:
  // The firmware hands over a HOB list, as real firmware does, so that the
  // start-up steps before initialisation report nothing.
  void SetUp() override {
    sim::ResetPlatform();
    firmware.AddConfigurationTable(HobListGuid, hobs.Finish());
  }
  Machine &machine = Machine::Get();
  Firmware &firmware = Firmware::Get();
  sim::HobListBuilder hobs;
};

// The two register values that the CPUID leaf returns, and the record variant that start-up must
// derive from them.
struct VariantCase {
  uint32_t eax;
  uint32_t ebx;
  UINT8 variant;
};

class RecordVariantTest : public DriverInitTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(RecordVariantTest, ChosenFromCpuidLeaf80000001) {
  const VariantCase &c = GetParam();
  // Must come before the driver loads, because the variant is chosen during start-up. The last two
  // values are all ones in every row, so the answer has to come from EAX and EBX.
  machine.SetCpuid(0x80000001, c.eax, c.ebx, 0xFFFFFFFF, 0xFFFFFFFF);
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  EXPECT_EQ(RecordVariant, c.variant);
  // One CPUID, of leaf 0x80000001.
  ASSERT_EQ(machine.CountOf(sim::Op::Cpuid), 1u);
  EXPECT_EQ(machine.LogOf(sim::Op::Cpuid)[0].address, 0x80000001u);
}

// In 0x00830F10 the base family F plus the extended family 08 gives 17h, and extended model 3 with
// base model 1 gives 31h. The package type is the top four bits of EBX, so 0x40000000 and
// 0x4FFFFFFF both mean 4. Variant 1 needs the family, the extended model and the package type to
// match; changing one of them gives 0.
INSTANTIATE_TEST_SUITE_P(
    Signatures, RecordVariantTest,
    ::testing::Values(VariantCase{0x00830F10, 0x40000000, 1},  // family 17h model 31h, package 4
                      VariantCase{0x00830FFF, 0x4FFFFFFF, 1},  // base model and stepping all ones
                      VariantCase{0x00830F10, 0x20000000, 0},  // package type 2
                      VariantCase{0x00870F10, 0x40000000, 0},  // extended model 7
                      VariantCase{0x00A00F10, 0x40000000, 0},  // another extended family
                      VariantCase{0x00A00F10, 0x00000000, 0},
                      VariantCase{0x10830F10, 0x40000000, 1},  // bits 31:28 ignored
                      VariantCase{0x00831F10, 0x40000000, 1},  // bits 15:12 ignored
                      VariantCase{0x00830F10, 0x00000000, 0},  // package 0 (QEMU's EPYC-Rome)
                      VariantCase{0x00000000, 0x00000000, 0}));

TEST_F(DriverInitTest, InstallsTheNineEntriesOnANewHandle) {
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  const auto handles = firmware.HandlesWith(ErrorLogProtocolGuid);
  ASSERT_EQ(handles.size(), 1u);
  // The protocol gets a handle of its own and is not added to the image handle.
  EXPECT_NE(handles[0], firmware.ImageHandle());
  auto *protocol = static_cast<ErrorLogProtocol *>(firmware.InterfaceOf(handles[0], ErrorLogProtocolGuid));
  // The published interface is the driver's own static table, not a copy, so the pointer itself is
  // compared.
  ASSERT_EQ(protocol, &ErrorLogInterface);
  EXPECT_EQ(protocol->LogMcaError, &LogMcaError);
  EXPECT_EQ(protocol->LogOem40Error, &LogOem40Error);
  EXPECT_EQ(protocol->LogOem50Error, &LogOem50Error);
  EXPECT_EQ(protocol->LogPcieError, &LogPcieError);
  EXPECT_EQ(protocol->LogMemTestError, &LogMemTestError);
  // The three reserved positions share one function. They still have to be filled, because callers
  // reach LogOem60Error by its place after them.
  EXPECT_EQ(protocol->Reserved5, &ReservedEntry);
  EXPECT_EQ(protocol->Reserved6, &ReservedEntry);
  EXPECT_EQ(protocol->Reserved7, &ReservedEntry);
  EXPECT_EQ(protocol->LogOem60Error, &LogOem60Error);
}

TEST_F(DriverInitTest, NotificationIsCreatedRegisteredAndSignalledOnce) {
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  ASSERT_EQ(firmware.Events().size(), 1u);
  const auto &event = *firmware.Events()[0];
  EXPECT_EQ(event.type, EVT_NOTIFY_SIGNAL);
  EXPECT_EQ(event.notifyTpl, TPL_CALLBACK);
  EXPECT_EQ(event.context, nullptr);
  EXPECT_EQ(event.notify, &OnElogRedirectInstalled);
  EXPECT_EQ(event.notifications, 1u);  // the signal right after registration
  EXPECT_NE(ElogRedirectRegistration, nullptr);

  // Order: install the protocol, then create, register and signal.
  std::vector<Service> order;
  // Installations are filtered by GUID because the heap-buffer registry is installed earlier in
  // start-up. The other three services are taken unfiltered, so an extra call to one of them would
  // break the comparison.
  for (const auto &call : firmware.Calls()) {
    if ((call.service == Service::InstallProtocolInterface && sim::operator==(call.guid, ErrorLogProtocolGuid)) ||
        call.service == Service::CreateEvent ||
        call.service == Service::RegisterProtocolNotify || call.service == Service::SignalEvent) {
      order.push_back(call.service);
    }
  }
  EXPECT_EQ(order, (std::vector<Service>{Service::InstallProtocolInterface, Service::CreateEvent,
                                         Service::RegisterProtocolNotify, Service::SignalEvent}));
  // The registration is on the event loggers' protocol.
  size_t registrations = 0;
  for (const auto &call : firmware.Calls()) {
    if (call.service == Service::RegisterProtocolNotify) {
      ++registrations;
      EXPECT_TRUE(sim::operator==(call.guid, ElogRedirectProtocolGuid));
      EXPECT_EQ(call.status, EFI_SUCCESS);
    }
  }
  EXPECT_EQ(registrations, 1u);
}

// A second boot-services table that forwards to the simulated firmware and
// counts what reaches it, to tell the driver's two pointer sets apart.
struct RoutedCalls {
  int install = 0;
  int createEvent = 0;
  int registerNotify = 0;
  int signalEvent = 0;
};
// Kept outside the test because the service table holds plain function pointers, which cannot
// carry a reference to a local. The test clears it before use.
RoutedCalls routed;

// Counts the call and then really performs it, so the driver sees ordinary results and the
// protocol ends up in the simulated firmware.
EFI_STATUS EFIAPI RoutedInstall(EFI_HANDLE *h, const EFI_GUID *g, UINT32 type, void *i) {
  ++routed.install;
  return Firmware::Get().InstallProtocolInterface(h, g, type, i);
}
EFI_STATUS EFIAPI RoutedCreateEvent(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY fn, void *ctx, EFI_EVENT *ev) {
  ++routed.createEvent;
  return Firmware::Get().CreateEvent(type, tpl, fn, ctx, ev);
}
EFI_STATUS EFIAPI RoutedRegisterNotify(const EFI_GUID *g, EFI_EVENT ev, void **reg) {
  ++routed.registerNotify;
  return Firmware::Get().RegisterProtocolNotify(g, ev, reg);
}
EFI_STATUS EFIAPI RoutedSignalEvent(EFI_EVENT ev) {
  ++routed.signalEvent;
  return Firmware::Get().SignalEvent(ev);
}

TEST_F(DriverInitTest, InstallsThroughTheDriverSetAndNotifiesThroughTheStartUpSet) {
  // The start-up set holds the firmware's table; the system table handed to
  // InitializeDriver carries a second one, which only the driver set takes.
  CaptureServiceTables(firmware.ImageHandle(), firmware.SystemTable());
  // A full copy, so that services without a counting wrapper still lead to the firmware.
  EFI_BOOT_SERVICES driverTable = *firmware.BootServices();
  driverTable.InstallProtocolInterface = RoutedInstall;
  driverTable.CreateEvent = RoutedCreateEvent;
  driverTable.RegisterProtocolNotify = RoutedRegisterNotify;
  driverTable.SignalEvent = RoutedSignalEvent;
  EFI_SYSTEM_TABLE driverSystemTable = *firmware.SystemTable();
  driverSystemTable.BootServices = &driverTable;
  routed = {};

  ASSERT_EQ(InitializeDriver(firmware.ImageHandle(), &driverSystemTable), EFI_SUCCESS);

  EXPECT_EQ(DriverBootServices, &driverTable);
  EXPECT_EQ(BootServicesGlobal, firmware.BootServices());
  // Only the installation passed through the second table. The three notification calls are absent
  // here but appear once each in the firmware's own counts below, so they were made through the
  // start-up set.
  EXPECT_EQ(routed.install, 1);
  EXPECT_EQ(routed.createEvent, 0);
  EXPECT_EQ(routed.registerNotify, 0);
  EXPECT_EQ(routed.signalEvent, 0);
  // The wrapper forwarded the installation, so the protocol is found in the firmware as usual.
  EXPECT_EQ(firmware.HandlesWith(ErrorLogProtocolGuid).size(), 1u);
  EXPECT_EQ(firmware.CallCount(Service::CreateEvent), 1u);
  EXPECT_EQ(firmware.CallCount(Service::RegisterProtocolNotify), 1u);
  EXPECT_EQ(firmware.CallCount(Service::SignalEvent), 1u);
}

TEST_F(DriverInitTest, FailedCreateEventSkipsRegistrationAndSignal) {
  sim::DebugPrintPeer peer;
  peer.Install();
  // Set after the reset and before the load, so the driver's only CreateEvent is sure to meet it.
  firmware.FailEvery(Service::CreateEvent, EFI_OUT_OF_RESOURCES);
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  EXPECT_EQ(firmware.CallCount(Service::RegisterProtocolNotify), 0u);
  EXPECT_EQ(firmware.CallCount(Service::SignalEvent), 0u);
  EXPECT_TRUE(firmware.Events().empty());
  // Exactly one message: the creation failure is reported once, and the skipped steps add nothing.
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].level, 0x80000000u);
  EXPECT_EQ(peer.messages[0].format, "\nASSERT_EFI_ERROR (Status = %r)\n");
  EXPECT_EQ(peer.messages[0].arguments, (std::vector<uint64_t>{EFI_OUT_OF_RESOURCES}));
}

TEST_F(DriverInitTest, FailedRegistrationStillSignalsOnce) {
  sim::DebugPrintPeer peer;
  peer.Install();
  firmware.FailEvery(Service::RegisterProtocolNotify, EFI_OUT_OF_RESOURCES);
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  EXPECT_EQ(firmware.CallCount(Service::SignalEvent), 1u);
  ASSERT_EQ(firmware.Events().size(), 1u);
  // Signalling works on the event itself and does not need the registration. The notify function
  // still runs once, so loggers already present can be discovered even though later ones will not
  // be announced.
  EXPECT_EQ(firmware.Events()[0]->notifications, 1u);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].arguments, (std::vector<uint64_t>{EFI_OUT_OF_RESOURCES}));
}

TEST_F(DriverInitTest, FailedInstallationIsNotReportedAndEntrySucceeds) {
  sim::DebugPrintPeer peer;
  peer.Install();
  // The second installation is ErrorLogProtocol's; the heap-buffer registry's comes first.
  firmware.FailNth(Service::InstallProtocolInterface, 2, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  EXPECT_TRUE(firmware.HandlesWith(ErrorLogProtocolGuid).empty());
  EXPECT_TRUE(peer.messages.empty());
  // The notification is set up and signalled even though the protocol is not published.
  EXPECT_EQ(firmware.CallCount(Service::SignalEvent), 1u);
}

}  // namespace
