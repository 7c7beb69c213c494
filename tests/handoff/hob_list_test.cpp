// The configuration-table lookup, GUID comparison, the cached HOB list and
// the HOB walks, over lists built by the simulated HOB builder. Every walk
// runs over an exact-size copy of the list, so that the sanitizer build
// catches a read past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/driver_entry.h"
#include "debug/debug_print.h"
#include "handoff/hob_list.h"
#include "base/guid_compare.h"
#include "sim/debug_print_peer.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"

namespace {

using sim::Firmware;
using sim::HobListBuilder;
using sim::Service;

constexpr EFI_GUID GuidA = {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}};
constexpr EFI_GUID GuidB = {0xCAFEF00D, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x23, 0x45, 0x67}};

// A HOB list in a heap block of exactly its size.
class ExactList {
 public:
  explicit ExactList(HobListBuilder &builder) : builder_(builder) {
    builder.Finish();
    bytes_ = std::make_unique<uint8_t[]>(builder.Size());
    std::memcpy(bytes_.get(), builder.Bytes(), builder.Size());
  }
  const HobGenericHeader *Start() const { return reinterpret_cast<const HobGenericHeader *>(bytes_.get()); }
  // The n-th HOB added to the builder (0 is the hand-off table).
  const HobGenericHeader *Hob(size_t n) const {
    return reinterpret_cast<const HobGenericHeader *>(bytes_.get() + builder_.OffsetOf(n));
  }
  void *Raw() { return bytes_.get(); }

 private:
  HobListBuilder &builder_;
  std::unique_ptr<uint8_t[]> bytes_;
};

std::vector<uint8_t> RawHob(uint16_t type, uint16_t length, size_t bytes) {
  std::vector<uint8_t> hob(bytes, 0);
  std::memcpy(hob.data(), &type, 2);
  std::memcpy(hob.data() + 2, &length, 2);
  return hob;
}

class HobListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    CaptureServiceTables(firmware.ImageHandle(), firmware.SystemTable());
  }
  Firmware &firmware = Firmware::Get();
};

// --- configuration table ---------------------------------------------------

TEST_F(HobListTest, LookupConfigTableFindsTheFirstEqualEntry) {
  int first = 0;
  int second = 0;
  int other = 0;
  firmware.AddConfigurationTable(GuidB, &other);
  firmware.AddConfigurationTable(GuidA, &first);
  firmware.AddConfigurationTable(GuidA, &second);
  void *table = &other;
  EXPECT_EQ(LookupConfigTable(&GuidA, &table), EFI_SUCCESS);
  EXPECT_EQ(table, &first);
  EXPECT_EQ(LookupConfigTable(&GuidB, &table), EFI_SUCCESS);
  EXPECT_EQ(table, &other);
}

TEST_F(HobListTest, LookupConfigTableOfAnAbsentGuidClearsTheOutValue) {
  int other = 0;
  void *table = &other;
  EXPECT_EQ(LookupConfigTable(&GuidA, &table), EFI_NOT_FOUND);
  EXPECT_EQ(table, nullptr);

  firmware.AddConfigurationTable(GuidB, &other);
  table = &other;
  EXPECT_EQ(LookupConfigTable(&GuidA, &table), EFI_NOT_FOUND);
  EXPECT_EQ(table, nullptr);
}

TEST(GuidsEqualTest, ComparesEveryByteAtAnyAlignment) {
  // Both GUIDs at every offset 0..7 within a buffer, differing in one byte or none.
  for (size_t offsetA = 0; offsetA < 8; ++offsetA) {
    for (size_t offsetB = 0; offsetB < 8; ++offsetB) {
      for (int differing = -1; differing < 16; ++differing) {
        uint8_t bufferA[32] = {};
        uint8_t bufferB[32] = {};
        std::memcpy(bufferA + offsetA, &GuidA, 16);
        std::memcpy(bufferB + offsetB, &GuidA, 16);
        if (differing >= 0) {
          bufferB[offsetB + differing] ^= 0x01;
        }
        const auto *a = reinterpret_cast<const EFI_GUID *>(bufferA + offsetA);
        const auto *b = reinterpret_cast<const EFI_GUID *>(bufferB + offsetB);
        EXPECT_EQ(GuidsEqual(a, b), differing < 0 ? TRUE : FALSE)
            << "offsets " << offsetA << "/" << offsetB << ", byte " << differing;
      }
    }
  }
}

// --- the cached list -------------------------------------------------------

TEST_F(HobListTest, MissingListIsAssertedLeftUncachedAndLookedUpAgain) {
  sim::DebugPrintPeer peer;
  peer.Install();
  EXPECT_EQ(CaptureHobList(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(HobListCache, nullptr);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].level, DebugLevelError);
  EXPECT_EQ(peer.messages[0].format, "\nASSERT_EFI_ERROR (Status = %r)\n");
  EXPECT_EQ(peer.messages[0].arguments, (std::vector<uint64_t>{EFI_NOT_FOUND}));

  // A later call finds the list once it is there, and then keeps it.
  HobListBuilder builder;
  void *list = builder.Finish();
  firmware.AddConfigurationTable(HobListGuid, list);
  EXPECT_EQ(static_cast<const void *>(FetchHobList()), list);
  EXPECT_EQ(FindFirstGuidHob(&GuidA), nullptr);
  EXPECT_EQ(peer.messages.size(), 1u);
}

TEST_F(HobListTest, TheFirstListFoundStaysCached) {
  HobListBuilder first;
  HobListBuilder second;
  firmware.AddConfigurationTable(HobListGuid, first.Finish());
  EXPECT_EQ(CaptureHobList(firmware.ImageHandle(), firmware.SystemTable()), EFI_SUCCESS);
  EXPECT_EQ(static_cast<const void *>(HobListCache), first.Bytes());
  // The table entry changes; the cache does not, and no lookup is made.
  firmware.SystemTable()->ConfigurationTable[0].VendorTable = second.Finish();
  firmware.SystemTable()->NumberOfTableEntries = 0;
  EXPECT_EQ(static_cast<const void *>(FetchHobList()), first.Bytes());
}

TEST_F(HobListTest, GuidSearchWithoutAListFindsNothing) {
  EXPECT_EQ(FindFirstGuidHob(&HeapBufferHobGuid), nullptr);
  EXPECT_EQ(FindHobOfType(EfiHobTypeGuidExtension, nullptr), nullptr);
  EXPECT_EQ(FindNextGuidHob(&GuidA, nullptr), nullptr);
}

// --- walks -----------------------------------------------------------------

struct WalkCase {
  const char *name;
  std::function<void(HobListBuilder &)> build;
  uint16_t type;
  size_t start;    // HOB the walk starts at
  int expected;    // index of the HOB found, -1 for NULL
};

class FindHobOfTypeTest : public HobListTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(FindHobOfTypeTest, FindsTheFirstOfTheTypeOrStops) {
  const WalkCase &c = GetParam();
  HobListBuilder builder;
  c.build(builder);
  ExactList list(builder);
  const HobGenericHeader *found = FindHobOfType(c.type, list.Hob(c.start));
  if (c.expected < 0) {
    EXPECT_EQ(found, nullptr);
  } else {
    EXPECT_EQ(found, list.Hob(static_cast<size_t>(c.expected)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FindHobOfTypeTest,
    ::testing::Values(
        WalkCase{"HandOffTableItself", [](HobListBuilder &) {}, sim::HobTypeHandoff, 0, 0},
        WalkCase{"AfterOtherTypes",
                 [](HobListBuilder &b) {
                   b.AddHob(sim::HobTypeMemoryAllocation, 48).AddHob(sim::HobTypeResourceDescriptor, 48);
                   b.AddHob(sim::HobTypeCpu, 16).AddHob(sim::HobTypeCpu, 16);
                 },
                 sim::HobTypeCpu, 0, 3},
        WalkCase{"FromTheMiddle",
                 [](HobListBuilder &b) { b.AddHob(sim::HobTypeCpu, 16).AddHob(sim::HobTypeCpu, 24); },
                 sim::HobTypeCpu, 2, 2},
        WalkCase{"Absent", [](HobListBuilder &b) { b.AddHob(sim::HobTypeCpu, 16); }, sim::HobTypeFirmwareVolume, 0,
                 -1},
        // Started on the end-of-list HOB, the walk stops at once (index 1 is the end HOB).
        WalkCase{"OnTheEndHob", [](HobListBuilder &) {}, sim::HobTypeEndOfList, 1, -1},
        WalkCase{"ZeroLengthHobStopsTheWalk",
                 [](HobListBuilder &b) {
                   b.AddRaw(RawHob(sim::HobTypeCpu, 0, 16).data(), 16).AddHob(sim::HobTypeFirmwareVolume, 24);
                 },
                 sim::HobTypeFirmwareVolume, 0, -1},
        WalkCase{"ZeroLengthHobOfTheTypeIsNotReturned",
                 [](HobListBuilder &b) { b.AddRaw(RawHob(sim::HobTypeCpu, 0, 16).data(), 16); }, sim::HobTypeCpu, 0,
                 -1},
        WalkCase{"LengthBelowAHeaderStopsTheWalk",
                 [](HobListBuilder &b) {
                   b.AddRaw(RawHob(sim::HobTypeCpu, 4, 8).data(), 8).AddHob(sim::HobTypeFirmwareVolume, 24);
                 },
                 sim::HobTypeFirmwareVolume, 0, -1},
        WalkCase{"LengthOfExactlyAHeaderAdvances",
                 [](HobListBuilder &b) {
                   b.AddHob(sim::HobTypeCpu, 8).AddHob(sim::HobTypeFirmwareVolume, 24);
                 },
                 sim::HobTypeFirmwareVolume, 0, 2}),
    [](const ::testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

TEST_F(HobListTest, GuidSearchSkipsOtherNamesAndOtherTypes) {
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  HobListBuilder builder;
  builder.AddGuidHob(GuidB, data, sizeof data);  // 1
  builder.AddHob(sim::HobTypeCpu, 24);            // 2: holds GuidA where a GUID HOB keeps its name
  std::memcpy(builder.Bytes() + builder.OffsetOf(2) + 8, &GuidA, 16);
  builder.AddGuidHob(GuidA, data, sizeof data);  // 3
  builder.AddGuidHob(GuidB, data, sizeof data);  // 4
  builder.AddGuidHob(GuidA, data, 0);            // 5: no data at all
  ExactList list(builder);

  EXPECT_EQ(FindNextGuidHob(&GuidA, list.Start()), list.Hob(3));
  EXPECT_EQ(FindNextGuidHob(&GuidA, NextHob(list.Hob(3))), list.Hob(5));
  EXPECT_EQ(FindNextGuidHob(&GuidA, NextHob(list.Hob(5))), nullptr);
  EXPECT_EQ(FindNextGuidHob(&GuidB, list.Start()), list.Hob(1));
  EXPECT_EQ(FindNextGuidHob(&GuidB, list.Hob(2)), list.Hob(4));
  EXPECT_EQ(FindNextGuidHob(&HeapBufferHobGuid, list.Start()), nullptr);
}

TEST_F(HobListTest, GuidHobTooShortForItsNameNeverMatches) {
  // A GUID HOB of 16 bytes: its would-be name runs 8 bytes into the next HOB,
  // whose header bytes (type 4, length 0x20) complete GuidC. It must not match.
  constexpr EFI_GUID GuidC = {0x0BADC0DE, 0x0102, 0x0304, {0x04, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}};
  HobListBuilder builder;
  std::vector<uint8_t> shortHob = RawHob(sim::HobTypeGuidExtension, 16, 16);
  std::memcpy(shortHob.data() + 8, &GuidC, 8);
  builder.AddRaw(shortHob.data(), shortHob.size());  // 1
  const uint8_t data[8] = {};
  builder.AddGuidHob(GuidA, data, sizeof data);  // 2: header 04 00 20 00 00 00 00 00
  builder.AddGuidHob(GuidC, data, sizeof data);  // 3
  ExactList list(builder);
  ASSERT_EQ(std::memcmp(reinterpret_cast<const uint8_t *>(list.Hob(1)) + 8, &GuidC, 16), 0);
  EXPECT_EQ(FindNextGuidHob(&GuidC, list.Start()), list.Hob(3));
}

TEST_F(HobListTest, ShortGuidHobBeforeTheEndIsNotReadPastTheList) {
  // The name of an 8-byte GUID HOB would lie in the end HOB and beyond the list.
  HobListBuilder builder;
  builder.AddRaw(RawHob(sim::HobTypeGuidExtension, 8, 8).data(), 8);
  ExactList list(builder);
  EXPECT_EQ(FindNextGuidHob(&GuidA, list.Start()), nullptr);
}

TEST_F(HobListTest, GuidHobAsTheLastHobBeforeTheEndIsFound) {
  const uint8_t data[3] = {9, 8, 7};
  HobListBuilder builder;
  builder.AddGuidHob(HeapBufferHobGuid, data, sizeof data);
  ExactList list(builder);
  firmware.AddConfigurationTable(HobListGuid, list.Raw());
  EXPECT_EQ(FindFirstGuidHob(&HeapBufferHobGuid), list.Hob(1));
  EXPECT_EQ(list.Hob(1)->HobLength, 0x20);
  EXPECT_EQ(FindNextGuidHob(&HeapBufferHobGuid, NextHob(list.Hob(1))), nullptr);
}

}  // namespace
