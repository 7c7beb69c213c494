// What the decoder reads from the driver: the record layouts, the names it
// gives the bank kinds, the forms built from the driver's rows, each form's
// table checked against the driver, and the summing up of states as answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tools/elogdecode/form_definition.h"
#include "tests/tools/form_lookup_check.h"
#include "tools/elogdecode/form_lookup.h"
#include "translate/mca_f17m3_rows.h"

namespace {

using elogdecode::FormTable;
using elogdecode::RecordForm;
using elogdecode::RecordKind;
using elogdecode::Reencoder;
using elogsim::Variant;

// The record layouts read from the driver's record structs: every byte in
// one field, in order, and compared except the BMC's record ID (0-1) and
// timestamp (3-6).
TEST(RecordPartsTest, CoverEveryByteOnceAndLeaveTheBmcsUnjudged) {
  for (RecordKind record : {RecordKind::Sel, RecordKind::Descriptor}) {
    size_t next = 0;
    for (const auto &part : elogdecode::PartsOf(record)) {
      EXPECT_EQ(part.offset, next) << part.name;
      EXPECT_GT(part.width, 0u) << part.name;
      next = part.offset + part.width;
    }
    EXPECT_EQ(next, record == RecordKind::Sel ? 16u : 4u);
  }
  using elogdecode::JudgedBytes;
  EXPECT_EQ(JudgedBytes(RecordKind::Sel, 16), (std::vector<size_t>{2, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(JudgedBytes(RecordKind::Descriptor, 3), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(JudgedBytes(RecordKind::Descriptor, 4), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(elogdecode::ByteName(RecordKind::Sel, 8), "generator ID");
  EXPECT_EQ(elogdecode::ByteName(RecordKind::Descriptor, 3), "event extra");
}

// A kind added to the driver's rows needs a name in the decoder's words.
TEST(BankKindNamesTest, EveryKindTheRowsNameHasAName) {
  for (const auto &row : VariantF17M3::SelRows) {
    EXPECT_TRUE(elogdecode::NameOfBankKind(row.Match.HardwareID, row.Match.McaType).known)
        << "HardwareID " << row.Match.HardwareID;
  }
  for (const auto &row : VariantF17M3::DescriptorRows) {
    EXPECT_TRUE(elogdecode::NameOfBankKind(row.Match.HardwareID, row.Match.McaType).known)
        << "HardwareID " << row.Match.HardwareID;
  }
  EXPECT_FALSE(elogdecode::NameOfBankKind(McaHardwareIdCore, 4).known);
  EXPECT_EQ(elogdecode::NameOfBankKind(McaHardwareIdCore, 4).name, "HardwareID 0xb0, McaType 0x4");
}

const RecordForm &FormNamed(const std::string &id) {
  for (Variant v : {Variant::Default, Variant::F17M3}) {
    for (const RecordForm &form : elogdecode::FormsOf(v)) {
      if (form.id == id) return form;
    }
  }
  ADD_FAILURE() << "no form " << id;
  return elogdecode::FormsOf(Variant::Default).front();
}

std::vector<uint64_t> EnumeratedRaws(const RecordForm &form, const char *field) {
  std::vector<uint64_t> raws;
  for (const auto &e : form.enumerated) {
    if (e.field->name != field) continue;
    for (const auto &v : e.values) raws.push_back(v.raws.front());
  }
  return raws;
}

// The default variant's forms from the driver's kind rows: memory-controller
// banks 15 and 16 with ext 0, 4 or 5 whatever Val says, the Data Fabric bank
// 22 with Val and ext 2; dies 0-3 of the memory controllers' channel table.
TEST(DefaultFormsTest, EnumerateTheDriversKindRows) {
  struct Case {
    const char *form;
    std::vector<uint64_t> banks, vals, exts, dies;
  };
  const Case cases[] = {
      {"default sel umc-dram-ecc", {15, 16}, {0, 1}, {0}, {0, 1, 2, 3}},
      {"default descriptor umc-address-4", {15, 16}, {0, 1}, {4}, {0, 1, 2, 3}},
      {"default sel umc-address-5", {15, 16}, {0, 1}, {5}, {0, 1, 2, 3}},
      {"default descriptor data-fabric", {22}, {1}, {2}, {}},
  };
  for (const Case &c : cases) {
    const RecordForm &form = FormNamed(c.form);
    EXPECT_EQ(EnumeratedRaws(form, "bank_number"), c.banks) << c.form;
    EXPECT_EQ(EnumeratedRaws(form, "val"), c.vals) << c.form;
    EXPECT_EQ(EnumeratedRaws(form, "ext"), c.exts) << c.form;
    EXPECT_EQ(EnumeratedRaws(form, "die"), c.dies) << c.form;
  }
}

// Answers and the round trip name forms by id.
TEST(FormsTest, FormIdsAreUnique) {
  std::set<std::string> ids;
  for (Variant v : {Variant::Default, Variant::F17M3}) {
    for (const RecordForm &form : elogdecode::FormsOf(v)) EXPECT_TRUE(ids.insert(form.id).second) << form.id;
  }
}

// The DRAM ECC record's channel byte is the driver's channel table read
// backwards, a channel beyond the table the unknown code.
TEST(FormTableTest, TheChannelByteIsTheChannelTable) {
  Reencoder encoder;
  ASSERT_EQ(encoder.Start(Variant::F17M3), "");
  const RecordForm &form = FormNamed("f17m3 sel umc-ext0");
  const FormTable table(form, encoder);
  size_t channel = 0;
  while (channel < form.copied.size() && form.copied[channel].field->name != "location_channel") ++channel;
  ASSERT_LT(channel, form.copied.size());
  const auto &bytes = table.CopiedBytes(channel);
  ASSERT_EQ(bytes.size(), 256u);
  for (size_t c = 0; c < bytes.size(); ++c) {
    const uint8_t expected = c < std::size(VariantF17M3::UmcChannelCodeTable) ? VariantF17M3::UmcChannelCodeTable[c]
                                                                              : VariantF17M3::UmcChannelUnknown;
    EXPECT_EQ(bytes[c], std::optional<uint8_t>(expected)) << "channel " << c;
  }
}

// Every form's table holds for every state and answer, as the driver writes.
TEST(FormTableTest, EveryFormOfBothVariantsHoldsAgainstTheDriver) {
  for (Variant v : {Variant::Default, Variant::F17M3}) {
    Reencoder encoder;
    ASSERT_EQ(encoder.Start(v), "");
    for (const RecordForm &form : elogdecode::FormsOf(v)) {
      const FormTable table(form, encoder);
      EXPECT_EQ(elogdecode::CheckFormTable(table, encoder), "");
    }
  }
}

// A form that models the driver wrongly is caught: a field it says the
// record does not carry, a copied field at the wrong byte, an enumerated
// field given too few values.
TEST(FormTableTest, AWrongFormIsCaught) {
  struct Spoil {
    const char *name;
    const char *form;
    void (*spoil)(RecordForm &form);
    const char *failure;  // a part of the message
  };
  const Spoil spoils[] = {
      {"copied bus left open", "f17m3 sel pcie", [](RecordForm &f) { f.copied.clear(); }, "bus 0xff gives"},
      {"copied socket at the wrong byte", "default sel umc-dram-ecc",
       [](RecordForm &f) { f.copied.front().byte = elogdecode::SelEventData2; }, "where the table says"},
      {"severity left open", "f17m3 sel core-l2",
       [](RecordForm &f) {
         f.enumerated.erase(std::remove_if(f.enumerated.begin(), f.enumerated.end(),
                                           [](const auto &e) { return e.field->name == "severity"; }),
                            f.enumerated.end());
       },
       "severity"},
      {"packed location byte at another shift", "f17m3 sel nbio", [](RecordForm &f) { f.packed.front().shift = 3; },
       "where the table says"},
  };
  for (const Spoil &s : spoils) {
    RecordForm form = FormNamed(s.form);
    s.spoil(form);
    Reencoder encoder;
    ASSERT_EQ(encoder.Start(form.variant), "");
    const FormTable table(form, encoder);
    const std::string failed = elogdecode::CheckFormTable(table, encoder);
    EXPECT_NE(failed.find(s.failure), std::string::npos) << s.name << ": " << failed;
  }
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
