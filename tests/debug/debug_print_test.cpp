// Debug print: the cached protocol lookup with its TPL probe, the level masks,
// the exact PrintMessage arguments, and the evaluation rules of the guarded
// forms.
#include <gtest/gtest.h>

#include <vector>

#include "core/driver_entry.h"
#include "base/service_globals.h"
#include "debug/debug_print.h"
#include "efi_guid.h"
#include "sim/debug_print_peer.h"
#include "sim/platform.h"

namespace {

using sim::Firmware;
using sim::Service;

// Runs the debug print functions against a simulated firmware and judges them by two records: the
// boot service calls in the firmware's log and the messages the peer received. The peer is absent
// until a test calls Install, so the tests choose whether the lookup can succeed. Neither SetUp
// nor Install leaves an entry in the call log, which is why a first print can be compared with the
// whole log. A later print needs ClearCalls before it, or the earlier probe would be counted
// again.
class DebugPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The firmware is one shared instance, so the reset comes first: calls or a raised TPL left by
    // an earlier test would otherwise show up in this one.
    sim::ResetPlatform();
    // Only the service pointers: nothing else of the driver has run.
    CaptureServiceTables(firmware.ImageHandle(), firmware.SystemTable());
  }

  // Reduces the log to the sequence of services, without arguments or results. Comparing that with
  // a full expected list checks the order and also rules out extra calls.
  std::vector<Service> Services() const {
    std::vector<Service> services;
    for (const auto &call : firmware.Calls()) services.push_back(call.service);
    return services;
  }

  Firmware &firmware = Firmware::Get();
  sim::DebugPrintPeer peer;
};

// UEFI has no call that just reads the TPL: RaiseTPL returns the previous level, and RestoreTPL
// must follow to put it back. LocateProtocol comes last because the level found decides whether it
// may be called.
const std::vector<Service> kProbeAndLookup = {Service::RaiseTPL, Service::RestoreTPL, Service::LocateProtocol};
const std::vector<Service> kProbeOnly = {Service::RaiseTPL, Service::RestoreTPL};

TEST_F(DebugPrintTest, AbsentProtocolIsLookedUpAgainUntilInstalled) {
  DebugPrint(0x40, "first\n");
  EXPECT_EQ(Services(), kProbeAndLookup);
  // Index 2 is the LocateProtocol entry, after the raise and the restore.
  EXPECT_EQ(firmware.Calls()[2].status, EFI_NOT_FOUND);
  EXPECT_TRUE(peer.messages.empty());

  peer.Install();
  firmware.ClearCalls();
  DebugPrint(0x40, "second %x\n", 0x1234);
  EXPECT_EQ(Services(), kProbeAndLookup);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].text, "second 1234\n");
  // The interface comes from the cache here, filled by the print above.
  EXPECT_EQ(FindDebugPrintProtocol(), peer.Interface());

  // Once cached, no boot service is called again.
  firmware.ClearCalls();
  DebugPrint(0x40, "third\n");
  EXPECT_TRUE(firmware.Calls().empty());
  EXPECT_EQ(peer.messages.size(), 2u);
}

TEST_F(DebugPrintTest, FailedLookupCachesNothingAndIsRetried) {
  peer.Install();
  // The protocol is there, but the lookup fails once.
  firmware.FailNth(Service::LocateProtocol, 1, EFI_DEVICE_ERROR);
  // This print uses up the single injected failure. Its message is dropped, not queued: only
  // "kept" reaches the peer later.
  DebugPrint(0x40, "lost\n");
  EXPECT_TRUE(peer.messages.empty());
  firmware.ClearCalls();
  DebugPrint(0x40, "kept\n");
  EXPECT_EQ(Services(), kProbeAndLookup);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].text, "kept\n");
}

// Stores a non-null pointer and still reports failure, so a caller that tests only the pointer and
// ignores the status would take 0xBAD0 for an interface.
EFI_STATUS EFIAPI LocateStoresAndFails(const EFI_GUID *, void *, void **Interface) {
  *Interface = reinterpret_cast<void *>(0xBAD0);
  return EFI_NOT_FOUND;
}

TEST_F(DebugPrintTest, FailedLookupDropsWhatTheServiceStored) {
  // The entry in the boot services table is replaced directly, so every lookup in this test fails
  // in the same way.
  firmware.BootServices()->LocateProtocol = LocateStoresAndFails;
  EXPECT_EQ(FindDebugPrintProtocol(), nullptr);
  // Were 0xBAD0 kept, this print would call through it.
  DebugPrint(0x40, "dropped\n");
  EXPECT_EQ(FindDebugPrintProtocol(), nullptr);
}

// looksUp tells whether the probe at tpl should be followed by LocateProtocol. The limit is
// TPL_NOTIFY inclusive: level 16 looks up, 17 does not.
struct TplCase {
  EFI_TPL tpl;
  bool looksUp;
};

class DebugPrintTplTest : public DebugPrintTest, public ::testing::WithParamInterface<TplCase> {};

TEST_P(DebugPrintTplTest, LookupOnlyAtNotifyOrBelow) {
  const TplCase &c = GetParam();
  peer.Install();
  firmware.SetTpl(c.tpl);
  DebugPrint(0x40, "at tpl\n");
  EXPECT_EQ(Services(), c.looksUp ? kProbeAndLookup : kProbeOnly);
  // The probe restores what it raised.
  EXPECT_EQ(firmware.CurrentTpl(), c.tpl);
  // The driver is never told c.tpl, so finding it in the first entry shows that the probe started
  // from the caller's level.
  ASSERT_EQ(firmware.Calls()[0].tpl, c.tpl);
  if (c.looksUp) {
    ASSERT_EQ(peer.messages.size(), 1u);
    // The peer is called at the caller's own level, so the probe's raise has ended before the
    // message is handed over.
    EXPECT_EQ(peer.messages[0].tpl, c.tpl);
  } else {
    EXPECT_TRUE(peer.messages.empty());
    // Nothing was cached: back at TPL_APPLICATION the lookup is made.
    firmware.SetTpl(TPL_APPLICATION);
    firmware.ClearCalls();
    DebugPrint(0x40, "later\n");
    EXPECT_EQ(Services(), kProbeAndLookup);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, DebugPrintTplTest,
                         ::testing::Values(TplCase{TPL_APPLICATION, true}, TplCase{TPL_CALLBACK, true},
                                           TplCase{TPL_NOTIFY, true}, TplCase{TPL_NOTIFY + 1, false},
                                           TplCase{TPL_HIGH_LEVEL, false}));

// A first print at the starting level fills the cache. Without it the print at TPL_HIGH_LEVEL
// would be dropped, as the parameterized test above shows.
TEST_F(DebugPrintTest, CachedProtocolPrintsAtHighLevelWithoutBootServices) {
  peer.Install();
  DebugPrint(0x40, "warm\n");
  firmware.ClearCalls();
  firmware.SetTpl(TPL_HIGH_LEVEL);
  DebugPrint(0x40, "hot\n");
  EXPECT_TRUE(firmware.Calls().empty());
  ASSERT_EQ(peer.messages.size(), 2u);
  EXPECT_EQ(peer.messages[1].text, "hot\n");
  EXPECT_EQ(peer.messages[1].tpl, TPL_HIGH_LEVEL);
}

// printed is true when level shares at least one bit with 0x80000046. For example 0xC0000000
// passes through its top bit alone, while 0x8 and 0x100 share none.
struct LevelCase {
  UINTN level;
  bool printed;
};

class DebugPrintLevelTest : public DebugPrintTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(DebugPrintLevelTest, ProtocolLevelMask) {
  const LevelCase &c = GetParam();
  peer.Install();
  DebugPrint(c.level, "level\n");
  // The lookup comes before the level test, whatever the level.
  EXPECT_EQ(Services(), kProbeAndLookup);
  ASSERT_EQ(peer.messages.size(), c.printed ? 1u : 0u);
  if (c.printed) {
    // The level arrives whole, not reduced to the matching bits: 0xC0000000 is still 0xC0000000 at
    // the peer.
    EXPECT_EQ(peer.messages[0].level, c.level);
  }
}

// The last case is 0x80000046 shifted up by 32 bits. It must stay silent, which shows that the
// upper half is not folded into the lower.
INSTANTIATE_TEST_SUITE_P(Masks, DebugPrintLevelTest,
                         ::testing::Values(LevelCase{0x40, true}, LevelCase{0x80000000, true}, LevelCase{0x2, true},
                                           LevelCase{0x4, true}, LevelCase{0x80000046, true},
                                           LevelCase{0xC0000000, true}, LevelCase{0x1, false},
                                           LevelCase{0x8, false}, LevelCase{0x100, false},
                                           LevelCase{0x100000000ull, false},
                                           LevelCase{0x8000004600000000ull, false}));

// This mask is wider than the one for the protocol: 0x1 is on here, yet a DebugPrint at 0x1 prints
// nothing. 0x100000001 is on through bit 0 alone.
TEST_F(DebugPrintTest, MessageLevelMaskTakesBitsZeroToThirtyOne) {
  EXPECT_TRUE(IsMessageLevelOn(0x1));
  EXPECT_TRUE(IsMessageLevelOn(0x80000000));
  EXPECT_TRUE(IsMessageLevelOn(0x100000001ull));
  EXPECT_FALSE(IsMessageLevelOn(0x100000000ull));
  EXPECT_FALSE(IsMessageLevelOn(0xFFFFFFFF00000000ull));
  EXPECT_FALSE(IsMessageLevelOn(0));
}

// Under EFIAPI a narrow variadic argument fills only the low part of its slot and the rest is
// unspecified, so those values are masked to 32 bits before comparing. The %lx argument is
// compared whole, and a wrong slot size would shift it.
TEST_F(DebugPrintTest, EachArgumentTakesItsOwnEightByteSlot) {
  peer.Install();
  const CHAR8 *format = "%x %x %lx %x\n";
  DebugPrint(0x40, format, 0x11u, static_cast<UINT8>(0x22), 0xFEDCBA9876543210ull, 0xFFFFFFFFu);
  ASSERT_EQ(peer.messages.size(), 1u);
  const auto &m = peer.messages[0];
  EXPECT_EQ(m.level, 0x40u);
  EXPECT_EQ(m.formatPointer, format);
  ASSERT_EQ(m.arguments.size(), 4u);
  EXPECT_EQ(m.arguments[0] & 0xFFFFFFFF, 0x11u);
  EXPECT_EQ(m.arguments[1] & 0xFFFFFFFF, 0x22u);
  EXPECT_EQ(m.arguments[2], 0xFEDCBA9876543210ull);
  EXPECT_EQ(m.arguments[3] & 0xFFFFFFFF, 0xFFFFFFFFu);
  EXPECT_EQ(m.text, "11 22 fedcba9876543210 ffffffff\n");
}

// The top bit marks an EFI error. The last status is EFI_NOT_FOUND without that bit, 0xE, so the
// code alone must not trigger the assertion.
TEST_F(DebugPrintTest, AssertStatusIsSilentForStatusesWithTheTopBitClear) {
  peer.Install();
  for (EFI_STATUS status : {EFI_SUCCESS, static_cast<EFI_STATUS>(1), static_cast<EFI_STATUS>(0x7FFFFFFFFFFFFFFFull),
                            static_cast<EFI_STATUS>(EFI_NOT_FOUND & ~0x8000000000000000ull)}) {
    AssertStatus(status);
  }
  EXPECT_TRUE(peer.messages.empty());
  // Not even the lookup is made for a passing assertion.
  EXPECT_TRUE(firmware.Calls().empty());
}

TEST_F(DebugPrintTest, AssertStatusPrintsTheStatusAndReturns) {
  peer.Install();
  AssertStatus(EFI_NOT_FOUND);
  ASSERT_EQ(peer.messages.size(), 1u);
  const auto &m = peer.messages[0];
  EXPECT_EQ(m.level, 0x80000000u);
  EXPECT_EQ(m.format, "\nASSERT_EFI_ERROR (Status = %r)\n");
  // The raw status is passed on, and the peer turns %r into "Not Found".
  EXPECT_EQ(m.arguments, (std::vector<uint64_t>{0x800000000000000Eull}));
  EXPECT_EQ(m.text, "\nASSERT_EFI_ERROR (Status = Not Found)\n");
}

TEST_F(DebugPrintTest, AssertStatusEvaluatesItsArgumentOnce) {
  peer.Install();
  int evaluations = 0;
  // The inner parentheses keep the comma expression one argument. If the status were evaluated
  // once for the test and again for the print, the count would be 2.
  AssertStatus((++evaluations, EFI_DEVICE_ERROR));
  EXPECT_EQ(evaluations, 1);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].arguments, (std::vector<uint64_t>{EFI_DEVICE_ERROR}));
}

TEST_F(DebugPrintTest, DebugMessageEvaluatesArgumentsOnlyWhenPrinted) {
  peer.Install();
  int evaluations = 0;
  // The returned value is the running count, so the printed text itself shows which evaluation
  // supplied it.
  auto argument = [&evaluations]() -> UINTN { return static_cast<UINTN>(++evaluations); };

  // A level with no bit among 0..31 is rejected before anything is evaluated.
  DebugMessage(0x100000000ull, "rejected %x\n", argument());
  EXPECT_EQ(evaluations, 0);
  EXPECT_TRUE(peer.messages.empty());
  EXPECT_TRUE(firmware.Calls().empty());

  DebugMessage(0x40, "accepted %x\n", argument());
  EXPECT_EQ(evaluations, 1);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].text, "accepted 1\n");
}

TEST_F(DebugPrintTest, DebugMessageEvaluatesItsLevelOnce) {
  peer.Install();
  int evaluations = 0;
  // The level is both tested and passed on, so the counter sits inside it to catch a second
  // evaluation.
  DebugMessage((++evaluations, DebugLevelErrorReport), "level %x\n", 7u);
  EXPECT_EQ(evaluations, 1);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].level, 0x40u);
  EXPECT_EQ(peer.messages[0].text, "level 7\n");

  // A rejected level is evaluated once too, and nothing else is.
  DebugMessage((++evaluations, 0x100000000ull), "rejected\n");
  EXPECT_EQ(evaluations, 2);
  EXPECT_EQ(peer.messages.size(), 1u);
}

TEST_F(DebugPrintTest, DebugCheckEvaluatesItsExpressionAndPrintsNothing) {
  peer.Install();
  int evaluations = 0;
  // The expression is false, 1 == 100, and still nothing is printed; its side effect happens once.
  DebugCheck(++evaluations == 100);
  EXPECT_EQ(evaluations, 1);
  EXPECT_TRUE(peer.messages.empty());
  EXPECT_TRUE(firmware.Calls().empty());
}

}  // namespace
