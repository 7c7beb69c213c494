// Logger discovery: the LocateHandle exchange, the pool buffer, the probe of
// log types 0 to 4, what each slot of LogTargetTable holds afterwards, and
// every way a pass is cut short.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "base/service_globals.h"
#include "elog_redirect_protocol.h"
#include "sim/platform.h"
#include "sim/recording_logger.h"
#include "targets/log_target_table.h"

namespace {

using sim::Firmware;
using sim::RecordingLogger;
using sim::Service;
using sim::operator==;

using Answers = std::array<EFI_STATUS, LogTypeCount>;

constexpr EFI_STATUS NF = EFI_NOT_FOUND;
constexpr Answers AllNotFound = {NF, NF, NF, NF, NF};

// Records the arguments of the pool and handle services the pass calls, on
// top of the simulated firmware's own call record, and passes them on.
struct ServiceTap {
  struct Locate {
    UINT32 searchType;
    EFI_GUID guid;
    void *searchKey;
    UINTN sizeIn;
    UINTN sizeOut;
    EFI_HANDLE *buffer;
    EFI_STATUS status;
  };
  struct Allocate {
    UINT32 type;
    UINTN size;
    void *buffer;
    EFI_STATUS status;
  };
  std::vector<Locate> locates;
  std::vector<Allocate> allocations;
  std::vector<void *> frees;

  static ServiceTap *current;
  decltype(EFI_BOOT_SERVICES::LocateHandle) locateHandle = nullptr;
  decltype(EFI_BOOT_SERVICES::AllocatePool) allocatePool = nullptr;
  decltype(EFI_BOOT_SERVICES::FreePool) freePool = nullptr;

  void Attach(EFI_BOOT_SERVICES *bs) {
    current = this;
    locateHandle = bs->LocateHandle;
    allocatePool = bs->AllocatePool;
    freePool = bs->FreePool;
    bs->LocateHandle = LocateHandle;
    bs->AllocatePool = AllocatePool;
    bs->FreePool = FreePool;
  }

  static EFI_STATUS EFIAPI LocateHandle(UINT32 type, const EFI_GUID *guid, void *key, UINTN *size,
                                        EFI_HANDLE *buffer) {
    Locate call{type, guid != nullptr ? *guid : EFI_GUID{}, key, size != nullptr ? *size : 0, 0, buffer, 0};
    call.status = current->locateHandle(type, guid, key, size, buffer);
    call.sizeOut = size != nullptr ? *size : 0;
    current->locates.push_back(call);
    return call.status;
  }
  static EFI_STATUS EFIAPI AllocatePool(UINT32 type, UINTN size, void **buffer) {
    const EFI_STATUS status = current->allocatePool(type, size, buffer);
    current->allocations.push_back({type, size, status == EFI_SUCCESS ? *buffer : nullptr, status});
    return status;
  }
  static EFI_STATUS EFIAPI FreePool(void *buffer) {
    current->frees.push_back(buffer);
    return current->freePool(buffer);
  }
};
ServiceTap *ServiceTap::current = nullptr;

class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    tap.Attach(firmware.BootServices());
  }
  void TearDown() override {
    // Every buffer a pass takes is given back, on every path.
    EXPECT_EQ(firmware.OutstandingCount(), 0u);
    EXPECT_EQ(firmware.BadFreeCount(), 0u);
  }

  // A logger with these ActivateLog answers and a LogStatus value of its own,
  // not yet installed.
  RecordingLogger &MakeLogger(const Answers &answers) {
    loggers.push_back(std::make_unique<RecordingLogger>());
    RecordingLogger &logger = *loggers.back();
    logger.activateAnswers = answers;
    logger.logStatusValue = 0x5A000000u + static_cast<UINT32>(loggers.size());
    return logger;
  }
  RecordingLogger &InstallLogger(const Answers &answers) {
    RecordingLogger &logger = MakeLogger(answers);
    logger.Install();
    return logger;
  }

  void Load() {
    ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  }

  // Clears what the tap and the firmware recorded so far.
  void ClearRecords() {
    tap.locates.clear();
    tap.allocations.clear();
    tap.frees.clear();
    firmware.ClearCalls();
    for (auto &l : loggers) l->activations.clear();
  }

  static std::array<LogTargetSlot, LogTargetSlotCount> Table() {
    std::array<LogTargetSlot, LogTargetSlotCount> copy;
    std::memcpy(copy.data(), LogTargetTable, sizeof(LogTargetTable));
    return copy;
  }

  // The table expected when the given loggers (with their types) fill slots
  // 0.. in order and every other slot is zero.
  static std::array<LogTargetSlot, LogTargetSlotCount> Expected(
      std::initializer_list<std::pair<RecordingLogger *, UINT32>> recorded) {
    std::array<LogTargetSlot, LogTargetSlotCount> table{};
    size_t i = 0;
    for (const auto &[logger, type] : recorded) {
      table[i++] = {logger->Interface(), type, logger->logStatusValue};
    }
    return table;
  }

  static void ExpectTable(const std::array<LogTargetSlot, LogTargetSlotCount> &expected) {
    const auto actual = Table();
    for (size_t i = 0; i < LogTargetSlotCount; ++i) {
      EXPECT_EQ(actual[i].Interface, expected[i].Interface) << "slot " << i;
      EXPECT_EQ(actual[i].LogType, expected[i].LogType) << "slot " << i;
      EXPECT_EQ(actual[i].LogStatus, expected[i].LogStatus) << "slot " << i;
    }
    EXPECT_EQ(std::memcmp(actual.data(), expected.data(), sizeof(LogTargetTable)), 0);
  }

  std::vector<Service> ServiceOrder() const {
    std::vector<Service> order;
    for (const auto &call : firmware.Calls()) order.push_back(call.service);
    return order;
  }

  Firmware &firmware = Firmware::Get();
  ServiceTap tap;
  std::vector<std::unique_ptr<RecordingLogger>> loggers;
};

// ---------------------------------------------------------------------------
// The exchange with the firmware.

TEST_F(DiscoveryTest, NoInstanceEndsAfterTheFirstLocateHandle) {
  Load();
  ASSERT_EQ(tap.locates.size(), 1u);
  EXPECT_EQ(tap.locates[0].status, EFI_NOT_FOUND);
  EXPECT_TRUE(tap.allocations.empty());
  EXPECT_TRUE(tap.frees.empty());
  EXPECT_EQ(firmware.CallCount(Service::HandleProtocol), 0u);
  ExpectTable(Expected({}));
}

TEST_F(DiscoveryTest, SizeQueryThenRuntimePoolThenListThenFree) {
  RecordingLogger &a = MakeLogger(RecordingLogger::Serving({0}));
  RecordingLogger &b = MakeLogger(RecordingLogger::Serving({1}));
  RecordingLogger &c = MakeLogger(RecordingLogger::Serving({2}));
  a.Install();
  b.Install();
  c.Install();
  Load();  // no registration before the load: this is the first and only pass

  ASSERT_EQ(tap.locates.size(), 2u);
  const auto &first = tap.locates[0];
  EXPECT_EQ(first.searchType, ByProtocol);
  EXPECT_TRUE(first.guid == ElogRedirectProtocolGuid);
  EXPECT_EQ(first.searchKey, nullptr);
  EXPECT_EQ(first.sizeIn, 0u);
  EXPECT_EQ(first.buffer, nullptr);
  EXPECT_EQ(first.status, EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(first.sizeOut, 3 * sizeof(EFI_HANDLE));

  ASSERT_EQ(tap.allocations.size(), 1u);
  EXPECT_EQ(tap.allocations[0].type, EfiRuntimeServicesData);
  EXPECT_EQ(tap.allocations[0].size, 3 * sizeof(EFI_HANDLE));
  ASSERT_NE(tap.allocations[0].buffer, nullptr);

  const auto &second = tap.locates[1];
  EXPECT_EQ(second.searchType, ByProtocol);
  EXPECT_TRUE(second.guid == ElogRedirectProtocolGuid);
  EXPECT_EQ(second.searchKey, nullptr);
  EXPECT_EQ(second.sizeIn, 3 * sizeof(EFI_HANDLE));
  EXPECT_EQ(second.buffer, tap.allocations[0].buffer);
  EXPECT_EQ(second.status, EFI_SUCCESS);

  EXPECT_EQ(tap.frees, (std::vector<void *>{tap.allocations[0].buffer}));

  std::vector<Service> order;
  for (Service s : ServiceOrder()) {
    if (s == Service::LocateHandle || s == Service::AllocatePool || s == Service::HandleProtocol ||
        s == Service::FreePool) {
      order.push_back(s);
    }
  }
  EXPECT_EQ(order, (std::vector<Service>{Service::LocateHandle, Service::AllocatePool, Service::LocateHandle,
                                         Service::HandleProtocol, Service::HandleProtocol,
                                         Service::HandleProtocol, Service::FreePool}));
  for (const auto &call : firmware.Calls()) {
    if (call.service == Service::HandleProtocol) {
      EXPECT_TRUE(call.guid == ElogRedirectProtocolGuid);
    }
  }
  ExpectTable(Expected({{&a, 0}, {&b, 1}, {&c, 2}}));
}

TEST_F(DiscoveryTest, PassRunsAtCallbackLevel) {
  Load();
  ClearRecords();
  InstallLogger(RecordingLogger::Serving({0}));
  ASSERT_FALSE(firmware.Calls().empty());
  for (const auto &call : firmware.Calls()) EXPECT_EQ(call.tpl, TPL_CALLBACK);
}

TEST_F(DiscoveryTest, NotifyFunctionIgnoresItsArguments) {
  RecordingLogger &a = MakeLogger(RecordingLogger::Serving({1}));
  Load();
  a.Install();
  ClearRecords();
  int context = 0;
  OnElogRedirectInstalled(reinterpret_cast<EFI_EVENT>(0x1234), &context);
  EXPECT_EQ(tap.locates.size(), 2u);
  ExpectTable(Expected({{&a, 1}}));
}

// ---------------------------------------------------------------------------
// What one pass records: a table of handle lists.

struct RecordCase {
  const char *name;
  std::vector<Answers> loggers;        // in installation (handle) order
  std::vector<std::pair<int, UINT32>> slots;  // logger index and type, slot 0 on
};

void PrintTo(const RecordCase &c, std::ostream *os) { *os << c.name; }

class DiscoveryCaseTest : public DiscoveryTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(DiscoveryCaseTest, RecordsInHandleOrderUnderTheFirstServedType) {
  const RecordCase &c = GetParam();
  for (const Answers &answers : c.loggers) MakeLogger(answers).Install();
  Load();

  std::array<LogTargetSlot, LogTargetSlotCount> expected{};
  std::vector<int> slotOf(loggers.size(), -1);
  for (size_t i = 0; i < c.slots.size(); ++i) {
    RecordingLogger &l = *loggers[c.slots[i].first];
    expected[i] = {l.Interface(), c.slots[i].second, l.logStatusValue};
    slotOf[c.slots[i].first] = static_cast<int>(i);
  }
  ExpectTable(expected);

  // Each examined instance is asked about types 0, 1, ... up to the first
  // answer other than EFI_NOT_FOUND (all five for one that serves none),
  // with EnableLog NULL and LogStatus in the slot it is being examined into.
  size_t slot = 0;
  for (size_t i = 0; i < loggers.size(); ++i) {
    RecordingLogger &l = *loggers[i];
    if (slot == LogTargetSlotCount) {
      EXPECT_TRUE(l.activations.empty()) << "logger " << i << " examined with a full table";
      continue;
    }
    std::vector<UINT32> asked;
    for (const auto &a : l.activations) {
      asked.push_back(a.logType);
      EXPECT_EQ(a.enableLog, nullptr);
      EXPECT_EQ(a.logStatus, &LogTargetTable[slot].LogStatus);
    }
    std::vector<UINT32> want;
    for (UINT32 t = 0; t < LogTypeCount; ++t) {
      want.push_back(t);
      if (l.activateAnswers[t] != EFI_NOT_FOUND) break;
    }
    EXPECT_EQ(asked, want) << "logger " << i;
    if (slotOf[i] >= 0) {
      EXPECT_EQ(slotOf[i], static_cast<int>(slot));
      ++slot;
    }
  }
  // Handles examined: all of them, or up to the one that filled the table.
  size_t examined = 0;
  for (size_t recorded = 0; examined < loggers.size() && recorded < LogTargetSlotCount; ++examined) {
    if (slotOf[examined] >= 0) ++recorded;
  }
  EXPECT_EQ(firmware.CallCount(Service::HandleProtocol), examined);
}

const Answers Type0 = RecordingLogger::Serving({0});
const Answers Type1 = RecordingLogger::Serving({1});
const Answers Type4 = RecordingLogger::Serving({4});
const Answers Types01 = RecordingLogger::Serving({0, 1});
const Answers Unsupported1 = {NF, EFI_UNSUPPORTED, NF, NF, NF};
const Answers DeviceError0 = {EFI_DEVICE_ERROR, EFI_SUCCESS, NF, NF, NF};

INSTANTIATE_TEST_SUITE_P(
    HandleLists, DiscoveryCaseTest,
    ::testing::Values(
        RecordCase{"OneServingType0", {Type0}, {{0, 0}}},
        RecordCase{"AnyOtherErrorMeansServed", {Unsupported1}, {{0, 1}}},
        RecordCase{"ErrorOnType0IsType0", {DeviceError0}, {{0, 0}}},
        RecordCase{"OnlyTheLowestType", {Types01}, {{0, 0}}},
        RecordCase{"HighestType", {Type4}, {{0, 4}}},
        RecordCase{"TwoInHandleOrder", {Type1, Type0}, {{0, 1}, {1, 0}}},
        RecordCase{"SameTypeTwice", {Type0, Type0}, {{0, 0}, {1, 0}}},
        RecordCase{"NoneServesAnything", {AllNotFound}, {}},
        RecordCase{"NoneServesFirst", {AllNotFound, Type1, Type0}, {{1, 1}, {2, 0}}},
        RecordCase{"NoneServesInTheMiddleIsOverwritten", {Type1, AllNotFound, Type0}, {{0, 1}, {2, 0}}},
        RecordCase{"NoneServesLastLeavesItsSlotZero", {Type1, AllNotFound}, {{0, 1}}},
        RecordCase{"TwoThatServeNothing", {AllNotFound, Type0, AllNotFound, AllNotFound}, {{1, 0}}},
        RecordCase{"FiveFillTheTable", {Type0, Type1, Type0, Type1, Type4},
                   {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 4}}},
        RecordCase{"SixthIsNeverExamined", {Type0, Type0, Type0, Type0, Type0, Type1},
                   {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        RecordCase{"SeventhNeither", {Type1, Type1, Type1, Type1, Type1, Type0, Type0},
                   {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        RecordCase{"SixthFillsTheLastSlotAfterOneThatServesNothing",
                   {Type0, AllNotFound, Type1, Type0, Type1, Type0},
                   {{0, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}}},
        RecordCase{"FullTableStopsBeforeOneThatServesNothing",
                   {Type0, Type0, Type0, Type0, Type0, AllNotFound},
                   {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}),
    [](const ::testing::TestParamInfo<RecordCase> &info) { return std::string(info.param.name); });

// An instance that answers EFI_NOT_FOUND everywhere in every position of a
// list of three: it is never recorded and never left behind in a slot.
class NoneServingPositionTest : public DiscoveryTest, public ::testing::WithParamInterface<int> {};

TEST_P(NoneServingPositionTest, NeverLeftInAnySlot) {
  const int position = GetParam();
  std::vector<RecordingLogger *> served;
  RecordingLogger *none = nullptr;
  for (int i = 0; i < 4; ++i) {
    if (i == position) {
      none = &MakeLogger(AllNotFound);
      none->Install();
    } else {
      served.push_back(&InstallLogger(i % 2 == 0 ? Type1 : Type0));
    }
  }
  Load();
  std::array<LogTargetSlot, LogTargetSlotCount> expected{};
  for (size_t i = 0; i < served.size(); ++i) {
    expected[i] = {served[i]->Interface(), served[i]->activateAnswers[0] == EFI_SUCCESS ? 0u : 1u,
                   served[i]->logStatusValue};
  }
  ExpectTable(expected);
  for (const auto &slot : Table()) EXPECT_NE(slot.Interface, none->Interface());
  EXPECT_EQ(none->activations.size(), LogTypeCount);
}

INSTANTIATE_TEST_SUITE_P(Positions, NoneServingPositionTest, ::testing::Values(0, 1, 2, 3));

TEST_F(DiscoveryTest, HandleWithNullInterfaceIsSkipped) {
  RecordingLogger &a = MakeLogger(Type1);
  RecordingLogger &b = MakeLogger(Type0);
  a.Install();
  ASSERT_NE(firmware.Install(ElogRedirectProtocolGuid, nullptr), nullptr);
  b.Install();
  Load();
  EXPECT_EQ(firmware.CallCount(Service::HandleProtocol), 3u);
  ExpectTable(Expected({{&a, 1}, {&b, 0}}));
}

// ---------------------------------------------------------------------------
// Passes after the first.

TEST_F(DiscoveryTest, LoggerInstalledAfterLoadIsFoundByTheNotification) {
  Load();
  ExpectTable(Expected({}));
  RecordingLogger &a = InstallLogger(Type0);
  ASSERT_EQ(firmware.Events().size(), 1u);
  EXPECT_EQ(firmware.Events()[0]->notifications, 2u);
  ExpectTable(Expected({{&a, 0}}));
}

TEST_F(DiscoveryTest, EveryPassStartsFromAZeroTableInTheNewHandleOrder) {
  Load();
  RecordingLogger &a = InstallLogger(Type1);
  RecordingLogger &b = InstallLogger(Type0);
  ExpectTable(Expected({{&a, 1}, {&b, 0}}));

  // A is re-installed on its handle, which puts its instance last; the next
  // installation triggers a pass that sees B, A, C.
  firmware.Uninstall(a.handle, ElogRedirectProtocolGuid);
  ASSERT_EQ(firmware.Install(ElogRedirectProtocolGuid, a.Interface(), a.handle), a.handle);
  ClearRecords();
  RecordingLogger &c = InstallLogger(RecordingLogger::Serving({3}));
  ExpectTable(Expected({{&b, 0}, {&a, 1}, {&c, 3}}));
  // Every instance is probed again.
  EXPECT_EQ(a.activations.size(), 2u);
  EXPECT_EQ(b.activations.size(), 1u);
  EXPECT_EQ(c.activations.size(), 4u);

  // Removal triggers nothing; the next pass drops what is gone and clears
  // the slots it no longer fills.
  firmware.Uninstall(a.handle, ElogRedirectProtocolGuid);
  firmware.Uninstall(c.handle, ElogRedirectProtocolGuid);
  ExpectTable(Expected({{&b, 0}, {&a, 1}, {&c, 3}}));
  InstallLogger(AllNotFound);
  ExpectTable(Expected({{&b, 0}}));
}

// ---------------------------------------------------------------------------
// Passes cut short: the table keeps what the last complete pass recorded and
// the buffer, when one was taken, is freed.

struct ShortPassCase {
  const char *name;
  Service service;
  uint64_t nth;  // which call of the service fails during the pass
  EFI_STATUS status;
  size_t allocateCalls;  // AllocatePool calls of the pass
  bool freed;            // a buffer was taken, and so must be freed
};

void PrintTo(const ShortPassCase &c, std::ostream *os) { *os << c.name; }

class ShortPassTest : public DiscoveryTest, public ::testing::WithParamInterface<ShortPassCase> {};

TEST_P(ShortPassTest, TableUnchangedAndNothingLeaked) {
  const ShortPassCase &c = GetParam();
  Load();
  RecordingLogger &a = InstallLogger(Type1);
  RecordingLogger &b = InstallLogger(Type0);
  const auto before = Table();
  ExpectTable(Expected({{&a, 1}, {&b, 0}}));

  ClearRecords();
  firmware.FailNth(c.service, c.nth, c.status);
  RecordingLogger &late = InstallLogger(Type0);

  ExpectTable(before);
  EXPECT_TRUE(late.activations.empty());
  EXPECT_TRUE(a.activations.empty());
  EXPECT_EQ(firmware.CallCount(Service::HandleProtocol), 0u);
  ASSERT_EQ(tap.allocations.size(), c.allocateCalls);
  if (c.freed) {
    EXPECT_EQ(tap.allocations[0].type, EfiRuntimeServicesData);
    ASSERT_NE(tap.allocations[0].buffer, nullptr);
    EXPECT_EQ(tap.frees, (std::vector<void *>{tap.allocations[0].buffer}));
  } else {
    EXPECT_TRUE(tap.frees.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    InjectedFailures, ShortPassTest,
    ::testing::Values(ShortPassCase{"SizeQueryFails", Service::LocateHandle, 1, EFI_DEVICE_ERROR, 0, false},
                      ShortPassCase{"SizeQuerySaysNotFound", Service::LocateHandle, 1, EFI_NOT_FOUND, 0, false},
                      ShortPassCase{"SizeQuerySaysSuccess", Service::LocateHandle, 1, EFI_SUCCESS, 0, false},
                      ShortPassCase{"AllocationFails", Service::AllocatePool, 1, EFI_OUT_OF_RESOURCES, 1, false},
                      ShortPassCase{"ListingFails", Service::LocateHandle, 2, EFI_DEVICE_ERROR, 1, true},
                      ShortPassCase{"ListingTooSmall", Service::LocateHandle, 2, EFI_BUFFER_TOO_SMALL, 1, true}),
    [](const ::testing::TestParamInfo<ShortPassCase> &info) { return std::string(info.param.name); });

TEST_F(DiscoveryTest, InstanceInstalledBetweenTheTwoCallsIsFoundByTheNextPass) {
  Load();
  RecordingLogger &a = InstallLogger(Type1);
  RecordingLogger &b = MakeLogger(Type0);
  RecordingLogger &c = MakeLogger(RecordingLogger::Serving({2}));
  ClearRecords();

  // During the pass that B's installation triggers, C is installed between
  // the size query and the listing: the listing no longer fits and that pass
  // ends; C's installation has queued another pass, which records all three.
  int locates = 0;
  firmware.BeforeCall(Service::LocateHandle, [&](uint64_t) {
    if (++locates == 2) c.Install();
  });
  b.Install();

  ASSERT_EQ(tap.locates.size(), 4u);
  EXPECT_EQ(tap.locates[1].status, EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(tap.locates[1].sizeIn, 2 * sizeof(EFI_HANDLE));
  EXPECT_EQ(tap.locates[1].sizeOut, 3 * sizeof(EFI_HANDLE));
  EXPECT_EQ(tap.locates[3].status, EFI_SUCCESS);
  ASSERT_EQ(tap.allocations.size(), 2u);
  EXPECT_EQ(tap.allocations[1].size, 3 * sizeof(EFI_HANDLE));
  EXPECT_EQ(tap.frees, (std::vector<void *>{tap.allocations[0].buffer, tap.allocations[1].buffer}));
  ExpectTable(Expected({{&a, 1}, {&b, 0}, {&c, 2}}));
}

TEST_F(DiscoveryTest, HandleProtocolFailureSkipsOnlyThatHandle) {
  RecordingLogger &a = MakeLogger(Type1);
  RecordingLogger &b = MakeLogger(Type0);
  RecordingLogger &c = MakeLogger(Type0);
  a.Install();
  b.Install();
  c.Install();
  firmware.FailNth(Service::HandleProtocol, 2, EFI_UNSUPPORTED);
  Load();
  EXPECT_EQ(firmware.CallCount(Service::HandleProtocol), 3u);
  EXPECT_TRUE(b.activations.empty());
  ExpectTable(Expected({{&a, 1}, {&c, 0}}));
  EXPECT_EQ(tap.frees.size(), 1u);
}

TEST_F(DiscoveryTest, FailedFreeIsNotReportedAndChangesNothing) {
  RecordingLogger &a = MakeLogger(Type0);
  a.Install();
  firmware.FailEvery(Service::FreePool, EFI_INVALID_PARAMETER);
  Load();
  ExpectTable(Expected({{&a, 0}}));
  ASSERT_EQ(tap.frees.size(), 1u);
  EXPECT_EQ(tap.frees[0], tap.allocations[0].buffer);
  // The firmware refused the free: release it here so that the fixture's
  // leak check holds for what the driver did.
  firmware.ClearFailures();
  EXPECT_EQ(firmware.FreePool(tap.frees[0]), EFI_SUCCESS);
}

}  // namespace
