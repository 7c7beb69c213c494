// VariantDefault machine-check translation: the scan over the 23 entries,
// every bank and state both builders encode, built directly and delivered
// through LogMcaError.
#include <string>

#include "mca_report_fixture.h"
#include "translate/mca_builders.h"

namespace {

using namespace mca_test;

// Val is bit 63, UC bit 61, SyndV bit 53 and Deferred bit 44 of a bank's status. A row that leaves
// Val out therefore describes a bank whose valid bit is clear.
constexpr UINT64 Val = 0x8000000000000000, UC = 0x2000000000000000, SyndV = 0x0020000000000000,
                 Deferred = 0x0000100000000000;
// Places the extended error code at bit 16 of the status, so Ext(5) is 0x50000. A row without Ext
// has code 0, which both builders take as a DRAM ECC error on a memory-controller bank.
constexpr UINT64 Ext(UINT64 ext) { return ext << 16; }

struct Entry {
  // The slot in the record's Banks array, 0 to 22. It is independent of bankNumber, which decides
  // the kind of bank: bank 16 may sit in slot 22.
  UINT8 index;
  UINT64 bankNumber;
  UINT64 status;
  UINT64 synd = 0;
};

struct DefaultCase {
  const char *name;
  std::vector<Entry> entries;
  DescriptorOutcome descriptor;
  SelOutcome sel;
  UINT8 die = 1;  // Socket 1: location byte 0x11
  std::vector<uint32_t> nodes = {Size8};
  // True where the syndrome is usable, so that the descriptor builder must ask the nodes for the
  // symbol size. The tests turn it into an exact count of hardware accesses.
  bool readsEccControl = false;
};

// Event Data 3 holds the error kind above the socket: on socket 1, ECC gives 0x01, Ext(4) 0x11 and
// Ext(5) 0x21. For bank 22 the syndrome value is split: 0x0E has 2 in bits 1:0, giving 0x32 and
// 0xA2, and 3 in bits 4:2, giving byte 3 and the low digit of 0x33. UmcNoSel, unlike NoSel, is
// expected where a memory-controller entry of a covered die was looked at but its code has no
// encoding. A status of zero skips even bank 16, though a clear Val alone does not.
const DefaultCase Cases[] = {
    {"AllEmpty", {}, NoDesc, NoSel},
    {"Umc16Ecc", {{0, 16, Val}}, Desc(0x03, 0, 0, 0), Sel(0x0C, 0xA0, 0x01, 0x01)},
    {"Umc16EccUC", {{0, 16, Val | UC}}, Desc(0x03, 0, 0, 0), Sel(0x0C, 0xA1, 0x01, 0x01)},
    {"Umc16EccDeferred", {{0, 16, Val | Deferred}}, Desc(0x03, 0, 0, 0), Sel(0x0C, 0xA1, 0x01, 0x01)},
    {"Umc16EccMultiBitX8", {{0, 16, Val, 0x0000000302040300}}, Desc(0x02, 0, 0, 0), Sel(0x0C, 0xA0, 0x01, 0x01),
     1, {Size8}, true},
    {"Umc16EccMultiBitX4", {{0, 16, Val, 0x0000000302040300}}, Desc(0x02, 0, 0, 0), Sel(0x0C, 0xA0, 0x01, 0x01),
     1, {Size4}, true},
    {"Umc16EccSingleBit", {{0, 16, Val, 0x0000000102040300}}, Desc(0x01, 0, 0, 0), Sel(0x0C, 0xA0, 0x01, 0x01),
     1, {Size8}, true},
    // A node with x16 symbols counts as x8 here: bit 15 is outside symbol 2's byte.
    {"X16NodeIsX8", {{0, 15, Val | UC, 0x0000800002040300}}, Desc(0x02, 0, 0, 0), Sel(0x0C, 0xA1, 0x00, 0x01), 1,
     {Size16}, true},
    {"SyndromeType1", {{0, 15, Val, 0x0000000301040300}}, Desc(0x03, 0, 0, 0), Sel(0x0C, 0xA0, 0x00, 0x01)},
    // Val is not tested for the memory-controller banks.
    {"UmcValClear", {{0, 15, 0x1}}, Desc(0x03, 0, 0, 0), Sel(0x0C, 0xA0, 0x00, 0x01)},
    {"SkipsBank3ForUmc15Ext5", {{0, 3, Val}, {1, 15, 0x8000100000050000}}, Desc(0x90, 0x20, 0x01, 0),
     Sel(0x0C, 0xA1, 0x00, 0x21)},
    {"Umc15Ext3ThenUmc16Ext4", {{0, 15, Val | Ext(3)}, {1, 16, Val | Ext(4)}}, Desc(0x90, 0x10, 0x01, 0),
     Sel(0x0C, 0xA0, 0x01, 0x11)},
    {"Umc15Ext3Only", {{0, 15, Val | UC | Ext(3)}}, NoDesc, UmcNoSel},
    {"Umc16Ext1AndExt6", {{4, 16, Val | Ext(1)}, {9, 15, Val | Ext(6)}}, NoDesc, UmcNoSel},
    {"DataFabric", {{2, 22, Val | Ext(2), 0x0E}}, Desc(0x90, 0x32, 0x11, 0x03), Sel(0xC0, 0xA2, 0x11, 0x33)},
    // Neither SyndV nor UC is looked at for bank 22.
    {"DataFabricInfo1UC", {{2, 22, Val | UC | Ext(2), 0x0D}}, Desc(0x90, 0x31, 0x11, 0x03),
     Sel(0xC0, 0xA1, 0x11, 0x33)},
    {"DataFabricSyndV", {{2, 22, Val | SyndV | Ext(2), 0x3FFFE}}, Desc(0x90, 0x32, 0x11, 0x07),
     Sel(0xC0, 0xA2, 0x11, 0x37)},
    {"DataFabricValClear", {{2, 22, UC | Ext(2), 0x0E}}, NoDesc, NoSel},
    {"DataFabricExt1", {{2, 22, Val | Ext(1), 0x0E}}, NoDesc, NoSel},
    {"Banks17_21_23", {{0, 17, Val}, {1, 21, Val | UC | Ext(2)}, {2, 23, Val | Ext(2)}, {3, 14, Val}}, NoDesc, NoSel},
    // BankNumber is compared in all 64 bits.
    {"BankNumberHighBits", {{0, 0x100000000F, Val}, {1, 0x8000000000000016, Val | Ext(2)}}, NoDesc, NoSel},
    {"LastEntryScanned", {{22, 16, Val | Ext(5)}}, Desc(0x90, 0x20, 0x01, 0), Sel(0x0C, 0xA0, 0x01, 0x21)},
    {"FirstEncodedWins", {{0, 22, Val | Ext(2), 0x0D}, {1, 16, Val | Ext(4)}}, Desc(0x90, 0x31, 0x11, 0x03),
     Sel(0xC0, 0xA1, 0x11, 0x33)},
    {"StatusZeroSkipped", {{0, 16, 0}, {5, 22, Val | Ext(2), 0x0E}}, Desc(0x90, 0x32, 0x11, 0x03),
     Sel(0xC0, 0xA2, 0x11, 0x33)},
    // Dies beyond UmcBankChannelTable: their memory-controller entries are
    // skipped by both builders, and the scan goes on.
    {"Die4SkipsUmc", {{0, 15, Val}}, NoDesc, NoSel, 4},
    {"Die4ThenDataFabric", {{0, 16, Val | Ext(4)}, {1, 22, Val | Ext(2), 0x0E}}, Desc(0x90, 0x32, 0x14, 0x03),
     Sel(0xC0, 0xA2, 0x14, 0x33), 4},
    {"Die255", {{0, 16, Val, 0x0000000302040300}, {1, 15, Val | Ext(5)}}, NoDesc, NoSel, 0xFF},
    {"Die3", {{0, 16, Val | Ext(4)}}, Desc(0x90, 0x10, 0x01, 0), Sel(0x0C, 0xA0, 0x05, 0x11), 3},
};

// Builds a record for socket 1 and the row's die, then fills the listed slots. Two entries with
// the same index would overwrite each other, the later one winning, so each slot may appear once
// in a row.
std::unique_ptr<McaErrorRecord> RecordOf(const DefaultCase &c) {
  auto record = DefaultRecord(1, c.die);
  for (const Entry &e : c.entries) record->Banks[e.index] = Bank(e.bankNumber, 0, e.status, 0, e.synd);
  return record;
}

// Never read by this variant: a read through them would fault.
const UINT8 *const UnreadDimm = reinterpret_cast<const UINT8 *>(uintptr_t{0x10});
const McaLocation *const UnreadLocation = reinterpret_cast<const McaLocation *>(uintptr_t{0x20});

class DefaultBankTest : public McaReportFixture, public ::testing::WithParamInterface<DefaultCase> {
 protected:
  // The tests count accesses without clearing the log first, so whatever is done here must leave
  // machine.Log() empty.
  void SetUp() override {
    McaReportFixture::SetUp();
    sim::DataFabricModel::Install(GetParam().nodes);
    LoadAs(RecordVariantDefault);
  }
};

// Both builders scan the record on their own. Running them on one record shows that they stop at
// the same entry, which matters because the two outputs are delivered as a pair.
TEST_P(DefaultBankTest, BuildersEncodeTheSameEntry) {
  const DefaultCase &c = GetParam();
  const auto record = RecordOf(c);
  RecordBufferStorage out;
  // The Stale fill shows which bytes a builder touched: the comparison covers all 16 bytes, so a
  // write outside the expected fields fails as well as a wrong value.
  std::memset(&out, Stale, sizeof out);
  EXPECT_EQ(VariantDefault::BuildMcaDescriptor(record.get(), &out.Descriptor), c.descriptor.status);
  EXPECT_EQ(Bytes(out.Bytes, out.Bytes + 16), ExpectedDescriptorBuffer(c.descriptor));
  // Four accesses are one read of the node count plus three for the single installed node: its bus
  // register, the SMN index write and the data read.
  EXPECT_EQ(machine.Log().size(), c.readsEccControl ? 4u : 0u);

  // Descriptor and SEL record overlay the same storage, so the descriptor's bytes must be wiped
  // before the SEL bytes can be judged alone.
  std::memset(&out, Stale, sizeof out);
  machine.ClearLog();
  EXPECT_EQ(VariantDefault::BuildMcaSelRecord(record.get(), &out.Sel, UnreadDimm, UnreadLocation), c.sel.status);
  EXPECT_EQ(Bytes(out.Bytes, out.Bytes + 16), ExpectedSelBuffer(c.sel));
  // The SEL builder takes its severity from the status and does not classify the syndrome, so it
  // causes no hardware access even in the rows that read the ECC control value.
  EXPECT_TRUE(machine.Log().empty());
}

// LogMcaError is expected to return EFI_SUCCESS for every row, including those where neither
// builder finds an entry. What was found shows only in the loggers.
TEST_P(DefaultBankTest, LogMcaErrorDeliversBothRecords) {
  const DefaultCase &c = GetParam();
  const auto record = RecordOf(c);
  // BankIndex is not used in this variant.
  EXPECT_EQ(ErrorLogInterface.LogMcaError(record.get(), UnreadDimm, UnreadLocation, 200), EFI_SUCCESS);
  ExpectDescriptorDelivered(c.descriptor);
  // The descriptor outcome is needed too, because both records pass through one buffer and the
  // delivered SEL record starts with bytes the descriptor left there.
  ExpectSelDelivered(c.sel, c.descriptor);
  // Still four for the whole call, so the classification runs once and not again for the SEL
  // record.
  EXPECT_EQ(machine.IoLog().size(), c.readsEccControl ? 4u : 0u);
  EXPECT_TRUE(debugPeer.messages.empty());
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Entries, DefaultBankTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

class DefaultRecordTest : public McaReportFixture {
 protected:
  void SetUp() override {
    McaReportFixture::SetUp();
    LoadAs(RecordVariantDefault);
  }
};

// Event Data 2 of each die and memory-controller bank.
TEST_F(DefaultRecordTest, UmcBankChannelTableByDieAndBank) {
  // Two codes per die, bank 15 first: die 3 with bank 16 is index 2 * 3 + 1 = 7, code 0x05.
  const uint8_t codes[8] = {0x03, 0x02, 0x00, 0x01, 0x07, 0x06, 0x04, 0x05};
  for (UINT8 die = 0; die < 4; ++die) {
    for (UINT64 bank = 15; bank <= 16; ++bank) {
      SCOPED_TRACE(testing::Message() << "die " << unsigned(die) << " bank " << bank);
      auto record = DefaultRecord(2, die);
      // Ext(4) avoids the ECC path and so needs no nodes. With UC, Event Data 1 is 0xA1, and
      // socket 2 makes Event Data 3 0x12.
      record->Banks[7] = Bank(bank, 0, Val | UC | Ext(4), 0, 0);
      RecordBufferStorage out;
      ASSERT_EQ(VariantDefault::BuildMcaSelRecord(record.get(), &out.Sel, nullptr, nullptr), EFI_SUCCESS);
      EXPECT_EQ(out.Sel.EventData2, codes[2 * die + (bank - 15)]);
      EXPECT_EQ(out.Sel.EventData3, 0x12);
      EXPECT_EQ(out.Sel.EventData1, 0xA1);
    }
  }
}

// Every die: the memory-controller entries of dies 0 to 3 are encoded, all
// others skipped without a read past UmcBankChannelTable.
TEST_F(DefaultRecordTest, EveryDieEitherEncodedOrSkipped) {
  // The counter is wider than UINT8 on purpose: an 8-bit one would wrap from 255 to 0 and the loop
  // would not end.
  for (unsigned die = 0; die < 256; ++die) {
    SCOPED_TRACE(die);
    auto record = DefaultRecord(0, static_cast<UINT8>(die));
    record->Banks[0] = Bank(15, 0, Val | Ext(5), 0, 0);
    record->Banks[1] = Bank(16, 0, Val | Ext(4), 0, 0);
    RecordBufferStorage out;
    std::memset(&out, Stale, sizeof out);
    const EFI_STATUS expected = die <= 3 ? EFI_SUCCESS : EFI_NOT_FOUND;
    EXPECT_EQ(VariantDefault::BuildMcaSelRecord(record.get(), &out.Sel, nullptr, nullptr), expected);
    EXPECT_EQ(VariantDefault::BuildMcaDescriptor(record.get(), &out.Descriptor), expected);
    if (die > 3) {
      // Checked after both builders have run, so neither may have written a byte before giving up.
      EXPECT_EQ(Bytes(out.Bytes, out.Bytes + 16), Bytes(16, Stale));
    }
  }
}

TEST_F(DefaultRecordTest, NullRecordOrOutputIsRefusedWithoutWriting) {
  auto record = DefaultRecord(1, 1);
  // An entry that can be encoded, so that the refusals with a null output below come from the
  // pointer and not from an empty scan.
  record->Banks[0] = Bank(16, 0, Val, 0, 0);
  RecordBufferStorage out;
  std::memset(&out, Stale, sizeof out);
  EXPECT_EQ(VariantDefault::BuildMcaDescriptor(nullptr, &out.Descriptor), EFI_INVALID_PARAMETER);
  EXPECT_EQ(VariantDefault::BuildMcaSelRecord(nullptr, &out.Sel, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(VariantDefault::BuildMcaDescriptor(record.get(), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(VariantDefault::BuildMcaSelRecord(record.get(), nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bytes(out.Bytes, out.Bytes + 16), Bytes(16, Stale));
  // The builders report EFI_INVALID_PARAMETER, but LogMcaError does not pass it on: a null record
  // yields EFI_SUCCESS with no delivery.
  EXPECT_EQ(ErrorLogInterface.LogMcaError(nullptr, nullptr, nullptr, 0), EFI_SUCCESS);
  EXPECT_TRUE(smbiosLogger.writes.empty());
  EXPECT_TRUE(selLogger.writes.empty());
  EXPECT_EQ(BufferBytes(), Bytes(16, Stale));
  EXPECT_TRUE(machine.IoLog().empty());
}

// Only the ECC class of a DRAM ECC entry reads the hardware, once per build.
TEST_F(DefaultRecordTest, EachClassificationReadsTheNodesAgain) {
  auto record = DefaultRecord(1, 0);
  record->Banks[3] = Bank(15, 0, Val, 0, 0x0000000102040300);
  // Neither 0x080 nor 0x200 ends the walk, so all three nodes are visited. The last one selects
  // size 4, where syndrome 1 has one bit in the low nibble: single-bit.
  sim::DataFabricModel::Install({0x080, 0x200, Size4});
  machine.ClearLog();
  EXPECT_EQ(ErrorLogInterface.LogMcaError(record.get(), nullptr, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(ErrorLogInterface.LogMcaError(record.get(), nullptr, nullptr, 0), EFI_SUCCESS);
  // Ten accesses per call, one count read and three for each of three nodes. A size remembered
  // from the first call would leave only ten in all.
  EXPECT_EQ(machine.IoLog().size(), 2 * (1u + 3 * 3));
  ASSERT_EQ(smbiosLogger.writes.size(), 2u);
  EXPECT_EQ(smbiosLogger.writes[1].bytes, (Bytes{0x01, 0x00, 0x00, 0x00}));
  ASSERT_EQ(selLogger.writes.size(), 2u);
  EXPECT_EQ(selLogger.writes[1].bytes, SelBytes(0x01, 0x00, 0x0C, 0xA0, 0x03, 0x01));
}

// Byte 3 of a memory-controller descriptor is written, so the fourth byte
// an earlier Data Fabric descriptor left does not go out again.
TEST_F(DefaultRecordTest, DescriptorByteThreeIsAlwaysWritten) {
  auto dataFabric = DefaultRecord(1, 1);
  // Bits 4:2 of 0x1C are 7, the value that must not survive in byte 3.
  dataFabric->Banks[0] = Bank(22, 0, Val | Ext(2), 0, 0x1C);
  auto memory = DefaultRecord(1, 1);
  memory->Banks[0] = Bank(16, 0, Val | Ext(5), 0, 0);
  // Builds straight into the shared RecordBuffer that LogMcaError uses next, which leaves the
  // non-zero fourth byte there without a delivery of its own.
  EXPECT_EQ(VariantDefault::BuildMcaDescriptor(dataFabric.get(), &RecordBuffer.Descriptor), EFI_SUCCESS);
  EXPECT_EQ(RecordBuffer.Descriptor.EventExtra, 0x07);
  EXPECT_EQ(ErrorLogInterface.LogMcaError(memory.get(), nullptr, nullptr, 0), EFI_SUCCESS);
  ASSERT_EQ(smbiosLogger.writes.size(), 1u);
  EXPECT_EQ(smbiosLogger.writes[0].bytes, (Bytes{0x90, 0x20, 0x01, 0x00}));
}

}  // namespace
