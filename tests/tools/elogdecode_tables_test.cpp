// What the decoder reads from the driver (its adapter over translate/): the
// record layouts, the names it gives the bank kinds, and the summing up of
// states as answers.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tools/elogdecode/bank_kind_names.h"
#include "tools/elogdecode/driver_tables.h"
#include "tools/elogdecode/reencoder.h"
#include "tools/elogdecode/state_cover.h"

namespace {

namespace tables = elogdecode::driver_tables;

// The record layouts read from the driver's record structs: every byte in
// one field, in order, and compared except the BMC's record ID (0-1) and
// timestamp (3-6).
TEST(RecordPartsTest, CoverEveryByteOnceAndLeaveTheBmcsUnjudged) {
  for (const auto *parts : {&tables::SelParts(), &tables::DescriptorParts()}) {
    size_t next = 0;
    for (const auto &part : *parts) {
      EXPECT_EQ(part.offset, next) << part.name;
      EXPECT_GT(part.width, 0u) << part.name;
      next = part.offset + part.width;
    }
    EXPECT_EQ(next, parts == &tables::SelParts() ? 16u : 4u);
  }
  using elogdecode::JudgedBytes;
  using elogdecode::RecordKind;
  EXPECT_EQ(JudgedBytes(RecordKind::Sel, 16), (std::vector<size_t>{2, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(JudgedBytes(RecordKind::Descriptor, 3), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(JudgedBytes(RecordKind::Descriptor, 4), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(elogdecode::ByteName(RecordKind::Sel, 8), "generator ID");
  EXPECT_EQ(elogdecode::ByteName(RecordKind::Descriptor, 3), "event extra");
}

// A kind added to the driver's rows needs a name in the decoder's words.
TEST(BankKindNamesTest, EveryKindTheRowsNameHasAName) {
  for (const auto &row : tables::F17M3SelRows()) {
    EXPECT_TRUE(elogdecode::NameOfBankKind(row.match.hardwareId, row.match.mcaType).known)
        << "HardwareID " << row.match.hardwareId;
  }
  for (const auto &row : tables::F17M3DescriptorRows()) {
    EXPECT_TRUE(elogdecode::NameOfBankKind(row.match.hardwareId, row.match.mcaType).known)
        << "HardwareID " << row.match.hardwareId;
  }
  EXPECT_FALSE(elogdecode::NameOfBankKind(0xB0, 4).known);
  EXPECT_EQ(elogdecode::NameOfBankKind(0xB0, 4).name, "HardwareID 0xb0, McaType 0x4");
}

// The default variant's entry kinds as the decoder reads them from the
// driver's kind rows and what the kinds' SEL and descriptor rows read:
// memory-controller banks 15 and 16 with ext 0, 4 or 5 whatever Val says, the
// Data Fabric bank 22 with Val and ext 2.
TEST(DefaultEntryKindsTest, AreTheDriversKindRows) {
  const auto kinds = tables::DefaultEntryKinds();
  ASSERT_EQ(kinds.size(), 4u);
  const std::vector<uint8_t> umcExts = {0, 4, 5};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(kinds[i].memoryController);
    EXPECT_EQ(kinds[i].banks, (std::vector<uint64_t>{15, 16}));
    EXPECT_EQ(kinds[i].vals, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(kinds[i].exts, (std::vector<uint8_t>{umcExts[i]}));
  }
  EXPECT_TRUE(kinds[0].reads.eccClass);
  EXPECT_FALSE(kinds[1].reads.eccClass);
  EXPECT_FALSE(kinds[3].memoryController);
  EXPECT_EQ(kinds[3].banks, (std::vector<uint64_t>{22}));
  EXPECT_EQ(kinds[3].vals, (std::vector<uint8_t>{1}));
  EXPECT_EQ(kinds[3].exts, (std::vector<uint8_t>{2}));
  EXPECT_TRUE(kinds[3].reads.infoLowBits && kinds[3].reads.infoDetailBits && kinds[3].reads.locationByte);
}

// Every subset of a universe that leaves out some combinations (as an ECC
// class needs syndrome type 2) is summed up exactly: the cubes, taken within
// the universe, hold those states and no other.
TEST(StateCoverTest, CubesHoldExactlyTheStatesWithinTheUniverse) {
  using elogdecode::State;
  const std::vector<size_t> sizes = {3, 2, 2};
  std::vector<State> universe;
  for (uint8_t a = 0; a < 3; ++a) {
    for (uint8_t b = 0; b < 2; ++b) {
      for (uint8_t c = 0; c < 2; ++c) {
        if (a != 0 && b == 1) continue;  // a other than 0 needs b 0
        universe.push_back({a, b, c});
      }
    }
  }
  ASSERT_EQ(universe.size(), 8u);
  for (unsigned subset = 1; subset < (1u << universe.size()); ++subset) {
    std::vector<State> states;
    for (size_t i = 0; i < universe.size(); ++i) {
      if (subset & (1u << i)) states.push_back(universe[i]);
    }
    const auto cubes = elogdecode::CoverStates(states, universe, sizes);
    std::set<State> covered;
    for (const State &s : universe) {
      for (const auto &cube : cubes) {
        if (elogdecode::InCube(cube, s)) covered.insert(s);
      }
    }
    EXPECT_EQ(covered, std::set<State>(states.begin(), states.end())) << "subset " << subset;
    EXPECT_LE(cubes.size(), states.size());
  }
}

TEST(StateCoverTest, TheWholeUniverseIsOneCubeAndASplitIsKeptSmall) {
  const std::vector<size_t> sizes = {2, 2};
  const std::vector<elogdecode::State> universe = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  EXPECT_EQ(elogdecode::CoverStates(universe, universe, sizes).size(), 1u);
  // (0, any) or (any, 0): two cubes.
  EXPECT_EQ(elogdecode::CoverStates({{0, 0}, {0, 1}, {1, 0}}, universe, sizes).size(), 2u);
}

}  // namespace
