// VariantF17M3 machine-check translation: every bank kind and state of the
// two bank-kind tables, built directly and delivered through LogMcaError.
#include <cstdio>
#include <string>

#include "mca_report_fixture.h"
#include "translate/mca_builders.h"

namespace {

using namespace mca_test;

// The record of every case: Socket 1, Die 2 (location byte 0x12), one bank.
// The McaLocation has another socket, so that its use shows.
constexpr UINT8 RecordSocket = 1, RecordDie = 2;
// Channel 2 has the code 0x06, which therefore appears as Event Data 2 in the DRAM ECC rows.
// Socket 3 differs from the record's socket 1, so a mix-up of the two sources changes Event Data
// 3.
constexpr UINT8 LocationSocket = 3, LocationChannel = 2;

// One bank and all that must come out of it: the raw registers go in, the two outcomes are
// compared byte by byte, and the debug line is checked by its type.
struct F17M3Case {
  const char *name;
  UINT64 ipid, status, addr, synd;
  DescriptorOutcome descriptor;
  SelOutcome sel;
  // Equal to the extended error code for a memory-controller bank. The line is expected even where
  // no record can be encoded, as with codes 1 and 3.
  int debugType;  // the Type of the memory-controller debug line, -1 for none
  std::vector<uint32_t> nodes = {Size8};
  bool readsEccControl = false;  // the descriptor classifies from the hardware
};

// The bank kind is held in the upper half of the IPID: McaType in bits 63:48 and a 12-bit
// HardwareID, here 0x096, in bits 43:32. The low half tells the instances apart.
constexpr UINT64 Umc1 = 0x0000009600150F00;   // memory controller, instance 1
constexpr UINT64 Umc3 = 0x0000009600350F00;   // instance 3
constexpr UINT64 DfPie = 0x0001002E00000000;  // Data Fabric, McaType 1
constexpr UINT64 DfCs = 0x0002002E00000000;   // Data Fabric, McaType 2
// The same status bits as in the VariantDefault tests. For Data Fabric, SMU and MP5 banks SyndV
// decides whether the severity is taken from the syndrome register or from UC.
constexpr UINT64 Val = 0x8000000000000000, UC = 0x2000000000000000, SyndV = 0x0020000000000000,
                 Deferred = 0x0000100000000000;
// The extended error code starts at bit 16. The row with Ext(0x3F) sets all six bits the tests
// use.
constexpr UINT64 Ext(UINT64 ext) { return ext << 16; }
// Leaves the low 32 bits zero; rows that need them add them with |. Ipid(2, 0xB0) is
// 0x000200B000000000, the value the CoreL2 row spells out.
constexpr UINT64 Ipid(UINT16 type, UINT16 hardwareId) { return (UINT64{type} << 48) | (UINT64{hardwareId} << 32); }

// Address/command errors put the instance in the high digit of Event Data 2, 0xF if unknown. The
// low digit comes from ErrorAddr bits 35:32: 4, 8 and 0xC give 1, while 0, 1 and 2 give 0. Event
// Data 3 is 0x10 or 0x20 plus the record's socket. For the PIE unit, syndrome 0x0D splits into 1
// in bits 1:0, giving 0x31 and 0xA1, and 3 in bits 4:2, giving byte 3 and 0x33. Most other kinds
// produce a SEL record but no descriptor, with Event Data 3 naming the unit and Event Data 1 going
// from 0xA1 to 0xA2 when the error is uncorrected.
const F17M3Case Cases[] = {
    // Memory controller, DRAM ECC: channel code and socket from the McaLocation.
    {"UmcEcc", Umc1, Val, 0, 0, Desc(0x03, 0, 0, 0), Sel(0x0C, 0x00, 0x06, LocationSocket), 0},
    {"UmcEccUC", Umc1, Val | UC, 0, 0, Desc(0x03, 0, 0, 0), Sel(0x0C, 0x01, 0x06, LocationSocket), 0},
    {"UmcEccDeferred", Umc1, Val | Deferred, 0, 0, Desc(0x03, 0, 0, 0), Sel(0x0C, 0x01, 0x06, LocationSocket), 0},
    {"UmcEccValClear", Umc1, 0, 0, 0, Desc(0x03, 0, 0, 0), Sel(0x0C, 0x00, 0x06, LocationSocket), 0},
    {"UmcEccAnyMcaType", 0x0005009600150F00, Val, 0, 0, Desc(0x03, 0, 0, 0), Sel(0x0C, 0x00, 0x06, LocationSocket), 0},
    {"UmcEccMultiBit", Umc1, Val, 0, 0x0000000302040300, Desc(0x02, 0, 0, 0), Sel(0x0C, 0x00, 0x06, LocationSocket),
     0, {Size8}, true},
    {"UmcEccSingleBit", Umc1, Val, 0, 0x0000000102040300, Desc(0x01, 0, 0, 0),
     Sel(0x0C, 0x00, 0x06, LocationSocket), 0, {Size8}, true},
    // Symbol 2, syndrome bit 15: single-bit only with x16 symbols.
    {"UmcEccX16SingleBit", Umc1, Val | UC, 0, 0x0000800002040300, Desc(0x01, 0, 0, 0),
     Sel(0x0C, 0x01, 0x06, LocationSocket), 0, {Size16}, true},
    {"UmcEccX8MultiBit", Umc1, Val | UC, 0, 0x0000800002040300, Desc(0x02, 0, 0, 0),
     Sel(0x0C, 0x01, 0x06, LocationSocket), 0, {Size8}, true},
    {"UmcEccSyndromeType1", Umc1, Val, 0, 0x0000000301040300, Desc(0x03, 0, 0, 0),
     Sel(0x0C, 0x00, 0x06, LocationSocket), 0},
    // Address/command errors: instance and ErrorAddr bits 35:32, the record's socket.
    {"UmcExt4", Umc3, Val | Ext(4), 0x0000000400000000, 0, Desc(0x90, 0x10, 0x01, 0), Sel(0x0C, 0xA0, 0x31, 0x11), 4},
    {"UmcExt5", Umc3, Val | Ext(5), 0, 0, Desc(0x90, 0x20, 0x01, 0), Sel(0x0C, 0xA0, 0x30, 0x21), 5},
    {"UmcExt4UnknownInstance", 0x0000009600950F00, Val | Ext(4), 0x0000000400000000, 0, Desc(0x90, 0x10, 0x01, 0),
     Sel(0x0C, 0xA0, 0xF1, 0x11), 4},
    {"UmcExt4UC", Umc1, Val | UC | Ext(4), 0x0000000800000000, 0, Desc(0x90, 0x10, 0x01, 0),
     Sel(0x0C, 0xA1, 0x11, 0x11), 4},
    {"UmcExt5Deferred", Umc1, Val | Deferred | Ext(5), 0x0000000200000000, 0, Desc(0x90, 0x20, 0x01, 0),
     Sel(0x0C, 0xA1, 0x10, 0x21), 5},
    {"UmcExt4LowestBitCounts", Umc3, Ext(4), 0x0000000C00000000, 0, Desc(0x90, 0x10, 0x01, 0),
     Sel(0x0C, 0xA0, 0x31, 0x11), 4},
    // Only ErrorAddr bits 35:32 count; bits 63:56 are not part of ErrorAddr.
    {"UmcExt4HighAddressBits", Umc3, Ext(4), 0xFF0000F100000000, 0, Desc(0x90, 0x10, 0x01, 0),
     Sel(0x0C, 0xA0, 0x30, 0x11), 4},
    {"UmcExt1", Umc1, Val | Ext(1), 0, 0, NoDesc, UmcNoSel, 1},
    {"UmcExt3", Umc1, Val | Ext(3), 0, 0, NoDesc, UmcNoSel, 3},
    {"UmcExt3F", Umc1, Val | UC | Ext(0x3F), 0, 0, NoDesc, UmcNoSel, 0x3F},
    // Data Fabric, PIE unit.
    {"DfSyndV", DfPie, Val | SyndV | Ext(2), 0, 0x0D, Desc(0x90, 0x31, 0x12, 0x03), Sel(0xC0, 0xA1, 0x12, 0x33), -1},
    {"DfSyndVInfo2", DfPie, Val | SyndV | UC | Ext(2), 0, 0x1E, Desc(0x90, 0x32, 0x12, 0x07),
     Sel(0xC0, 0xA2, 0x12, 0x37), -1},
    {"DfSyndVHighInfoBits", DfPie, Val | SyndV | Ext(2), 0, 0x3FFE1, Desc(0x90, 0x31, 0x12, 0x00),
     Sel(0xC0, 0xA1, 0x12, 0x30), -1},
    // Without a valid syndrome: the code and offset from UC, byte 3 and Event
    // Data 3 without information bits.
    {"DfNoSyndVUC", DfPie, Val | UC | Ext(2), 0, 0x0D, Desc(0x90, 0x32, 0x12, 0x00), Sel(0xC0, 0xA2, 0x12, 0x30), -1},
    {"DfNoSyndV", DfPie, Val | Ext(2), 0, 0x1E, Desc(0x90, 0x31, 0x12, 0x00), Sel(0xC0, 0xA1, 0x12, 0x30), -1},
    {"DfExt3", DfPie, Val | SyndV | Ext(3), 0, 0x0D, NoDesc, NoSel, -1},
    {"DfValClear", DfPie, SyndV | Ext(2), 0, 0x0D, NoDesc, NoSel, -1},
    // Data Fabric, CS unit: SEL only.
    {"DfCs", DfCs, Val | Ext(7), 0, 0, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x87), -1},
    {"DfCsUC", DfCs, Val | UC, 0, 0, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x87), -1},
    {"DfCsValClear", DfCs, UC, 0, 0, NoDesc, NoSel, -1},
    {"DfType0", Ipid(0, 0x2E), Val | Ext(2), 0, 0, NoDesc, NoSel, -1},
    // NBIO, every ext but 1.
    {"NbioExt0", Ipid(0, 0x18), Val, 0, 0, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x40), -1},
    {"NbioExt2UC", Ipid(0, 0x18) | 0x13B17000, Val | UC | Ext(2), 0, 0, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x40), -1},
    {"NbioExt1", Ipid(0, 0x18), Val | Ext(1), 0, 0, NoDesc, NoSel, -1},
    {"NbioType1", Ipid(1, 0x18), Val, 0, 0, NoDesc, NoSel, -1},
    // SMU and MP5: with SyndV the syndrome type decides, not UC.
    {"SmuSyndType2", Ipid(1, 0x01), Val | SyndV | UC, 0, 0x02000000, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x8B), -1},
    {"SmuSyndType5", Ipid(1, 0x01), Val | SyndV, 0, 0x05FFFFFF, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x8B), -1},
    {"SmuNoSyndV", Ipid(1, 0x01), Val, 0, 0x02000000, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x8B), -1},
    {"SmuNoSyndVUC", Ipid(1, 0x01), Val | UC, 0, 0x02000000, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x8B), -1},
    {"Mp5SyndType2", Ipid(2, 0x01), Val | SyndV, 0, 0x02000000, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x8C), -1},
    {"Mp5SyndType3UC", Ipid(2, 0x01), Val | SyndV | UC, 0, 0x03000000, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x8C), -1},
    {"SmuType0", Ipid(0, 0x01), Val, 0, 0, NoDesc, NoSel, -1},
    {"Psp", Ipid(1, 0xFF), Val, 0, 0, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x8A), -1},
    {"PspUC", Ipid(1, 0xFF), Val | UC, 0, 0, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x8A), -1},
    {"ParameterBlock", Ipid(1, 0x05), Val | UC, 0, 0, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x89), -1},
    {"Pcie", Ipid(0, 0x46) | 0x115C0000, Val, 0, 0, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x8D), -1},
    {"PcieType1", Ipid(1, 0x46), Val, 0, 0, NoDesc, NoSel, -1},
    // The core units and the L3 cache.
    {"CoreLoadStore", Ipid(0, 0xB0), Val, 0, 0, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x80), -1},
    {"CoreFetch", Ipid(1, 0xB0), Val | UC, 0, 0, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x81), -1},
    {"CoreL2", 0x000200B000000000, Val | UC, 0, 0, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x82), -1},
    {"CoreDecode", Ipid(3, 0xB0), Val, 0, 0, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x83), -1},
    {"CoreType4", Ipid(4, 0xB0), Val | UC, 0, 0, NoDesc, NoSel, -1},
    {"CoreExecution", Ipid(5, 0xB0), Val, 0, 0, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x84), -1},
    {"CoreFloatingPoint", Ipid(6, 0xB0), Val, 0, 0, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x85), -1},
    {"L3", Ipid(7, 0xB0), Val | UC | Deferred, 0, 0, NoDesc, Sel(0xC0, 0xA2, 0x12, 0x86), -1},
    {"CoreType8", Ipid(8, 0xB0), Val, 0, 0, NoDesc, NoSel, -1},
    {"CoreValClear", Ipid(0, 0xB0), UC, 0, 0, NoDesc, NoSel, -1},
    {"UnknownKind", Ipid(1, 0x2F), Val | UC, 0, 0, NoDesc, NoSel, -1},
    // HardwareID is 12 bits: bits 47:44 do not make another kind.
    {"HardwareIdBits47To44", 0x0000F0B000000000, Val, 0, 0, NoDesc, Sel(0xC0, 0xA1, 0x12, 0x80), -1},
};

// Renders the line expected for the table's fixed McaLocation. DIMM is a literal 0 because the
// fixture's selector is 1, which prints as DIMM 0. The longest type, 3f, stays far below the 96
// bytes.
std::string DebugLine(int type) {
  char line[96];
  std::snprintf(line, sizeof line, "MCA UMC Error:Type %x Socket %x Channel %x DIMM 0\n", type, LocationSocket,
                LocationChannel);
  return line;
}

class F17M3BankKindTest : public McaReportFixture, public ::testing::WithParamInterface<F17M3Case> {
 protected:
  // Only the row's own state is prepared here. Each test calls LoadAs itself before it uses the
  // builders.
  void SetUp() override {
    McaReportFixture::SetUp();
    const F17M3Case &c = GetParam();
    sim::DataFabricModel::Install(c.nodes);
    record.SetBank(0, Bank(0, c.ipid, c.status, c.addr, c.synd));
  }
  // One bank, so index 0 is the only one accepted.
  F17M3Record record{1, RecordSocket, RecordDie};
  McaLocation location = Location(LocationSocket, LocationChannel);
  UINT8 dimm = 1;
};

// Calls the builders directly, to pin both their status and every byte they leave in the buffer,
// also when they fail.
TEST_P(F17M3BankKindTest, BuildersWriteTheRowsBytes) {
  const F17M3Case &c = GetParam();
  LoadAs(RecordVariantF17M3);  // the debug line needs the boot services
  RecordBufferStorage out;
  std::memset(&out, Stale, sizeof out);
  // No McaLocation is passed: the descriptor does not depend on one, even for a memory-controller
  // bank.
  EXPECT_EQ(VariantF17M3::BuildMcaDescriptor(record.Get(), &out.Descriptor, 0), c.descriptor.status);
  EXPECT_EQ(Bytes(out.Bytes, out.Bytes + 16), ExpectedDescriptorBuffer(c.descriptor));
  // One node is installed, so a classification costs one count read and three accesses for the
  // node.
  EXPECT_EQ(machine.Log().size(), c.readsEccControl ? 4u : 0u);

  // Both records overlay the same bytes, and the log still holds the descriptor's accesses.
  // Without these resets the SEL checks would see the descriptor's traces.
  std::memset(&out, Stale, sizeof out);
  machine.ClearLog();
  EXPECT_EQ(VariantF17M3::BuildMcaSelRecord(record.Get(), &out.Sel, &dimm, &location, 0), c.sel.status);
  EXPECT_EQ(Bytes(out.Bytes, out.Bytes + 16), ExpectedSelBuffer(c.sel));
  // Building the SEL record must not classify again, so it leaves the log empty even where the
  // descriptor read the nodes.
  EXPECT_TRUE(machine.Log().empty());
}

// The same rows through the public entry, where both builders work in the shared buffer. The call
// succeeds even if one or both records cannot be built.
TEST_P(F17M3BankKindTest, LogMcaErrorDeliversBothRecords) {
  const F17M3Case &c = GetParam();
  LoadAs(RecordVariantF17M3);
  EXPECT_EQ(ErrorLogInterface.LogMcaError(record.Get(), &dimm, &location, 0), EFI_SUCCESS);
  ExpectDescriptorDelivered(c.descriptor);
  // A SEL record also goes out when there is no descriptor, as in the core and L3 rows. The
  // descriptor outcome is passed because it shapes the leading bytes of the delivered SEL record.
  ExpectSelDelivered(c.sel, c.descriptor);
  // Only a DRAM ECC error with a usable syndrome reads the one node.
  if (c.readsEccControl) {
    EXPECT_EQ(machine.IoLog().size(), 4u);
    // The first access of a walk is the node count register, which ties the four accesses to the
    // symbol size lookup.
    EXPECT_EQ(machine.IoLog()[0].address, 0xE0000000u + 0xC1204);
  } else {
    EXPECT_TRUE(machine.IoLog().empty());
  }
  if (c.debugType < 0) {
    EXPECT_TRUE(debugPeer.messages.empty());
  } else {
    // Exactly one line per call: of the two builders, only the SEL builder prints.
    ASSERT_EQ(debugPeer.messages.size(), 1u);
    const sim::PrintedMessage &m = debugPeer.messages[0];
    EXPECT_EQ(m.level, 0x40u);
    // The format is compared unexpanded and the text expanded, so a change of the wording and a
    // change of the argument order are both noticed.
    EXPECT_EQ(m.format, "MCA UMC Error:Type %x Socket %x Channel %x DIMM %x\n");
    EXPECT_EQ(m.text, DebugLine(c.debugType));
  }
}

INSTANTIATE_TEST_SUITE_P(Banks, F17M3BankKindTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- the bank chosen, the argument checks, the memory-controller inputs ------

class F17M3RecordTest : public McaReportFixture {
 protected:
  void SetUp() override {
    McaReportFixture::SetUp();
    LoadAs(RecordVariantF17M3);
  }
};

TEST_F(F17M3RecordTest, BankIndexChoosesTheBankAndIsCheckedAgainstBankCount) {
  // Three banks of different kinds, so that the outcome tells which one was read: a core unit, a
  // Data Fabric bank and the L3 cache.
  F17M3Record record(3, RecordSocket, RecordDie);
  record.SetBank(0, Bank(0, Ipid(0, 0xB0), Val, 0, 0));
  record.SetBank(1, Bank(0, DfPie, Val | SyndV | Ext(2), 0, 0x0D));
  record.SetBank(2, Bank(0, Ipid(7, 0xB0), Val | UC, 0, 0));
  const McaLocation location = Location(LocationSocket, LocationChannel);
  RecordBufferStorage out;
  // The two builders need separate expected statuses because core and L3 banks yield a SEL record
  // but no descriptor.
  struct Pick {
    UINT8 index;
    EFI_STATUS descriptor;
    EFI_STATUS sel;
    uint8_t eventData3;
  };
  // Index 3 equals the bank count and is the first one refused. 0xFF is the largest value the
  // parameter can hold.
  const Pick picks[] = {
      {0, EFI_NOT_FOUND, EFI_SUCCESS, 0x80},
      {1, EFI_SUCCESS, EFI_SUCCESS, 0x33},
      {2, EFI_NOT_FOUND, EFI_SUCCESS, 0x86},
      {3, EFI_INVALID_PARAMETER, EFI_INVALID_PARAMETER, 0},
      {0xFF, EFI_INVALID_PARAMETER, EFI_INVALID_PARAMETER, 0},
  };
  for (const Pick &p : picks) {
    SCOPED_TRACE(unsigned(p.index));
    std::memset(&out, Stale, sizeof out);
    EXPECT_EQ(VariantF17M3::BuildMcaDescriptor(record.Get(), &out.Descriptor, p.index), p.descriptor);
    EXPECT_EQ(VariantF17M3::BuildMcaSelRecord(record.Get(), &out.Sel, nullptr, &location, p.index), p.sel);
    if (p.sel == EFI_SUCCESS) {
      EXPECT_EQ(out.Sel.EventData3, p.eventData3);
    } else {
      // Where the SEL builder fails in this table the descriptor builder fails too, so the fill
      // made before both calls must be intact.
      EXPECT_EQ(Bytes(out.Bytes, out.Bytes + 16), Bytes(16, Stale));
    }
  }
}

TEST_F(F17M3RecordTest, ZeroBanksAndNullPointersAreRefusedWithoutWriting) {
  // With a bank count of zero even index 0 is out of range.
  F17M3Record empty(0);
  F17M3Record one(1);
  // A bank that can be encoded, so that the refusals below can come only from the null output or
  // the index.
  one.SetBank(0, Bank(0, Umc1, Val, 0, 0));
  const McaLocation location = Location(LocationSocket, LocationChannel);
  RecordBufferStorage out;
  std::memset(&out, Stale, sizeof out);
  EXPECT_EQ(VariantF17M3::BuildMcaDescriptor(empty.Get(), &out.Descriptor, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(VariantF17M3::BuildMcaSelRecord(empty.Get(), &out.Sel, nullptr, &location, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(VariantF17M3::BuildMcaDescriptor(nullptr, &out.Descriptor, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(VariantF17M3::BuildMcaSelRecord(nullptr, &out.Sel, nullptr, &location, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(VariantF17M3::BuildMcaDescriptor(one.Get(), nullptr, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(VariantF17M3::BuildMcaSelRecord(one.Get(), nullptr, nullptr, &location, 0), EFI_INVALID_PARAMETER);
  // One check after six refused calls: a write by any of them that got a buffer would show here.
  EXPECT_EQ(Bytes(out.Bytes, out.Bytes + 16), Bytes(16, Stale));

  // LogMcaError hides the builders' refusals: null record, empty record and index out of range all
  // return EFI_SUCCESS, and the buffer, the loggers and the debug output stay untouched.
  EXPECT_EQ(ErrorLogInterface.LogMcaError(nullptr, nullptr, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(ErrorLogInterface.LogMcaError(empty.Get(), nullptr, &location, 0), EFI_SUCCESS);
  EXPECT_EQ(ErrorLogInterface.LogMcaError(one.Get(), nullptr, &location, 1), EFI_SUCCESS);
  EXPECT_TRUE(smbiosLogger.writes.empty());
  EXPECT_TRUE(selLogger.writes.empty());
  EXPECT_TRUE(debugPeer.messages.empty());
  EXPECT_EQ(BufferBytes(), Bytes(16, Stale));
}

TEST_F(F17M3RecordTest, LocationByteKeepsTheLowEightBitsOfTheShiftedSocket) {
  // Socket 0x12 shifted by four is 0x120. The low eight bits are 0x20, and die 3 makes 0x23.
  F17M3Record record(1, 0x12, 3);
  record.SetBank(0, Bank(0, Ipid(0, 0xB0), Val, 0, 0));
  RecordBufferStorage out;
  ASSERT_EQ(VariantF17M3::BuildMcaSelRecord(record.Get(), &out.Sel, nullptr, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(out.Sel.EventData2, 0x23);
}

// A bank far into a long record, read in place.
TEST_F(F17M3RecordTest, ReadsTheBankAtItsOffsetInALongRecord) {
  F17M3Record record(200, RecordSocket, RecordDie);
  // The other banks have status zero and so encode nothing. An offset wrong by a whole bank would
  // therefore end in EFI_NOT_FOUND instead of a plausible record.
  for (UINT8 i = 0; i < 200; ++i) record.SetBank(i, Bank(0, Ipid(0, 0xB0), 0, 0, 0));
  record.SetBank(199, Bank(0, DfCs, Val | UC, 0, 0));
  RecordBufferStorage out;
  EXPECT_EQ(VariantF17M3::BuildMcaSelRecord(record.Get(), &out.Sel, nullptr, nullptr, 199), EFI_SUCCESS);
  EXPECT_EQ(out.Sel.EventData3, 0x87);
  // The neighbour before the target finds nothing, which shows that the result for index 199 came
  // from that bank alone.
  EXPECT_EQ(VariantF17M3::BuildMcaSelRecord(record.Get(), &out.Sel, nullptr, nullptr, 198), EFI_NOT_FOUND);
}

// Event Data 2 of a DRAM ECC error for every channel, and for channels
// beyond the table a code no channel has, with the record still built.
TEST_F(F17M3RecordTest, ChannelCodesAndChannelsBeyondTheTable) {
  F17M3Record record(1, RecordSocket, RecordDie);
  record.SetBank(0, Bank(0, Umc1, Val, 0, 0));
  // Indexed by the channel of the McaLocation. The codes are not in rising order, so the channel
  // cannot be used in place of its code.
  const uint8_t codes[8] = {0x00, 0x02, 0x06, 0x04, 0x0E, 0x0C, 0x08, 0x0A};
  RecordBufferStorage out;
  // Covers each UINT8 value. The counter is unsigned int because an 8-bit one would never reach
  // 256.
  for (unsigned channel = 0; channel < 256; ++channel) {
    SCOPED_TRACE(channel);
    const McaLocation location = Location(LocationSocket, static_cast<UINT8>(channel));
    ASSERT_EQ(VariantF17M3::BuildMcaSelRecord(record.Get(), &out.Sel, nullptr, &location, 0), EFI_SUCCESS);
    // Channel 8 is the first beyond the table and gets 0xFF. Here the record is still built,
    // whereas the VariantDefault builders skip an entry whose die is not covered.
    EXPECT_EQ(out.Sel.EventData2, channel < 8 ? codes[channel] : 0xFF);
    EXPECT_EQ(out.Sel.EventData1, 0x00);
    EXPECT_EQ(out.Sel.EventData3, LocationSocket);
  }
  // Each of the 256 builds prints its line, also for channels without a code, and the line shows
  // the raw channel.
  ASSERT_EQ(debugPeer.messages.size(), 256u);
  EXPECT_EQ(debugPeer.messages[255].text, "MCA UMC Error:Type 0 Socket 3 Channel ff DIMM 0\n");
  // Clears the lines of the direct builds, so that the count after LogMcaError covers that one
  // call. The loggers need no clearing, since the builders alone deliver nothing.
  debugPeer.messages.clear();
  const McaLocation beyond = Location(7, 8);
  EXPECT_EQ(ErrorLogInterface.LogMcaError(record.Get(), nullptr, &beyond, 0), EFI_SUCCESS);
  ASSERT_EQ(selLogger.writes.size(), 1u);
  // The first two bytes, 0x03 and 0x00, come from the descriptor built just before in the same
  // buffer. Event Data 3 is the location's socket 7, not the record's.
  EXPECT_EQ(selLogger.writes[0].bytes, SelBytes(0x03, 0x00, 0x0C, 0x00, 0xFF, 0x07));
  ASSERT_EQ(debugPeer.messages.size(), 1u);
  EXPECT_EQ(debugPeer.messages[0].text, "MCA UMC Error:Type 0 Socket 7 Channel 8 DIMM 0\n");
}

// A memory-controller bank needs its McaLocation: without one the SEL
// builder refuses before it writes or prints; the descriptor is still built.
TEST_F(F17M3RecordTest, MemoryControllerBankWithoutLocationIsRefused) {
  // DRAM ECC, an encoded address/command error and a code with no encoding. The last shows that
  // the location is checked before the code: the result is EFI_INVALID_PARAMETER and not the
  // outcome of an unencoded code.
  for (UINT64 status : {Val, Val | Ext(4), Val | Ext(3)}) {
    SCOPED_TRACE(status);
    F17M3Record record(1, RecordSocket, RecordDie);
    record.SetBank(0, Bank(0, Umc1, status, 0, 0));
    // A valid selector is given, so the refusal cannot be due to it.
    UINT8 dimm = 2;
    RecordBufferStorage out;
    std::memset(&out, Stale, sizeof out);
    EXPECT_EQ(VariantF17M3::BuildMcaSelRecord(record.Get(), &out.Sel, &dimm, nullptr, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bytes(out.Bytes, out.Bytes + 16), Bytes(16, Stale));
    EXPECT_TRUE(debugPeer.messages.empty());
  }

  F17M3Record record(1, RecordSocket, RecordDie);
  record.SetBank(0, Bank(0, Umc1, Val | Ext(4), 0, 0));
  // The two deliveries are independent: the descriptor goes out although the SEL builder then
  // refuses.
  EXPECT_EQ(ErrorLogInterface.LogMcaError(record.Get(), nullptr, nullptr, 0), EFI_SUCCESS);
  ASSERT_EQ(smbiosLogger.writes.size(), 1u);
  EXPECT_EQ(smbiosLogger.writes[0].bytes, (Bytes{0x90, 0x10, 0x01, 0x00}));
  EXPECT_TRUE(selLogger.writes.empty());
  EXPECT_TRUE(debugPeer.messages.empty());
  // Other kinds never read the McaLocation.
  F17M3Record core(1, RecordSocket, RecordDie);
  // A core bank, the contrast to the above: its Event Data 2 comes from the record's own socket
  // and die, so a null McaLocation does no harm.
  core.SetBank(0, Bank(0, Ipid(2, 0xB0), Val, 0, 0));
  EXPECT_EQ(ErrorLogInterface.LogMcaError(core.Get(), nullptr, nullptr, 0), EFI_SUCCESS);
  ASSERT_EQ(selLogger.writes.size(), 1u);
  // Event Data 3 is the last byte of the 16-byte SEL record; 0x82 stands for core type 2.
  EXPECT_EQ(selLogger.writes[0].bytes[15], 0x82);
}

// The DIMM of the debug line: above 1 is DIMM 1; a NULL selector is DIMM 0.
TEST_F(F17M3RecordTest, DebugLineDimmFromTheSelector) {
  F17M3Record record(1, RecordSocket, RecordDie);
  record.SetBank(0, Bank(0, Umc1, Val | Ext(5), 0, 0));
  // Socket 0x1F and channel 6 are printed in hexadecimal and without masking, as the text checked
  // at the end shows.
  const McaLocation location = Location(0x1F, 6);
  struct DimmCase {
    const UINT8 *selector;
    uint32_t printed;
  };
  const UINT8 zero = 0, one = 1, two = 2, high = 0xFF;
  // The selector counts from 1, so 1 is DIMM 0 and 2 is DIMM 1. The values 0 and 0xFF lie outside
  // that range and still give 0 and 1.
  const DimmCase cases[] = {{&zero, 0}, {&one, 0}, {&two, 1}, {&high, 1}, {nullptr, 0}};
  for (const DimmCase &d : cases) {
    EXPECT_EQ(ErrorLogInterface.LogMcaError(record.Get(), d.selector, &location, 0), EFI_SUCCESS);
  }
  ASSERT_EQ(debugPeer.messages.size(), 5u);
  // Message i belongs to cases[i], because each call prints one line. The count asserted above
  // keeps the index in range.
  for (size_t i = 0; i < 5; ++i) {
    const sim::PrintedMessage &m = debugPeer.messages[i];
    EXPECT_EQ(m.level, 0x40u);
    ASSERT_EQ(m.arguments.size(), 4u);
    EXPECT_EQ(static_cast<uint32_t>(m.arguments[0]), 5u);
    EXPECT_EQ(static_cast<uint32_t>(m.arguments[1]), 0x1Fu);
    EXPECT_EQ(static_cast<uint32_t>(m.arguments[2]), 6u);
    EXPECT_EQ(static_cast<uint32_t>(m.arguments[3]), cases[i].printed);
  }
  EXPECT_EQ(debugPeer.messages[2].text, "MCA UMC Error:Type 5 Socket 1f Channel 6 DIMM 1\n");
  // The selector affects the debug line alone; a SEL record is delivered each time, also for the
  // null selector.
  EXPECT_EQ(selLogger.writes.size(), 5u);
}

// --- what earlier records leave in the shared buffer -------------------------

// Byte 3 of every successful descriptor is written, so an earlier record's
// byte never goes out with it.
TEST_F(F17M3RecordTest, DescriptorByteThreeIsAlwaysWritten) {
  F17M3Record record(1, RecordSocket, RecordDie);
  const McaLocation location = Location(LocationSocket, LocationChannel);
  // The four ways a descriptor can succeed: DRAM ECC, the two address/command codes and the Data
  // Fabric PIE unit.
  const UINT64 banks[][2] = {{Umc1, Val}, {Umc1, Val | Ext(4)}, {Umc1, Val | Ext(5)}, {DfPie, Val | UC | Ext(2)}};
  for (const auto &b : banks) {
    // The syndrome register holds 0x1F in each case. Its type field is 0, so the ECC class stays
    // 0x03, and without SyndV the Data Fabric bank must ignore bits 4:2, which would put 7 into
    // byte 3.
    record.SetBank(0, Bank(0, b[0], b[1], 0, 0x1F));
    // Refilled before each call, because the call before has already overwritten the buffer. A
    // byte 3 that was not written would go out as 0x5A.
    std::memset(RecordBuffer.Bytes, 0x5A, sizeof RecordBuffer.Bytes);
    EXPECT_EQ(ErrorLogInterface.LogMcaError(record.Get(), nullptr, &location, 0), EFI_SUCCESS);
  }
  ASSERT_EQ(smbiosLogger.writes.size(), 4u);
  EXPECT_EQ(smbiosLogger.writes[0].bytes, (Bytes{0x03, 0x00, 0x00, 0x00}));
  EXPECT_EQ(smbiosLogger.writes[1].bytes, (Bytes{0x90, 0x10, 0x01, 0x00}));
  EXPECT_EQ(smbiosLogger.writes[2].bytes, (Bytes{0x90, 0x20, 0x01, 0x00}));
  EXPECT_EQ(smbiosLogger.writes[3].bytes, (Bytes{0x90, 0x32, 0x12, 0x00}));
}

// A Data Fabric bank without a valid syndrome after one with: Event Data 3
// is the bare Data Fabric code, not what the earlier record left.
TEST_F(F17M3RecordTest, DataFabricWithoutSyndromeDoesNotCarryEventData3) {
  F17M3Record withSyndrome(1, RecordSocket, RecordDie);
  // Syndrome 0x1D has 1 in bits 1:0 and 7 in bits 4:2, giving 0x31, 0xA1 and the Event Data 3
  // value 0x37.
  withSyndrome.SetBank(0, Bank(0, DfPie, Val | SyndV | Ext(2), 0, 0x1D));
  F17M3Record without(1, RecordSocket, RecordDie);
  // The same syndrome value but SyndV clear, so UC decides: 0x32 and 0xA2. A 7 taken from the
  // register or left by the earlier record would show as 0x37 instead of 0x30.
  without.SetBank(0, Bank(0, DfPie, Val | UC | Ext(2), 0, 0x1D));
  // The order matters: the record with a syndrome has to go first to leave its bytes in the shared
  // buffer.
  EXPECT_EQ(ErrorLogInterface.LogMcaError(withSyndrome.Get(), nullptr, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(ErrorLogInterface.LogMcaError(without.Get(), nullptr, nullptr, 0), EFI_SUCCESS);
  ASSERT_EQ(selLogger.writes.size(), 2u);
  EXPECT_EQ(selLogger.writes[0].bytes, SelBytes(0x90, 0x31, 0xC0, 0xA1, 0x12, 0x37));
  EXPECT_EQ(selLogger.writes[1].bytes, SelBytes(0x90, 0x32, 0xC0, 0xA2, 0x12, 0x30));
  ASSERT_EQ(smbiosLogger.writes.size(), 2u);
  EXPECT_EQ(smbiosLogger.writes[0].bytes, (Bytes{0x90, 0x31, 0x12, 0x07}));
  EXPECT_EQ(smbiosLogger.writes[1].bytes, (Bytes{0x90, 0x32, 0x12, 0x00}));
}

// Every DRAM ECC classification walks the nodes again.
TEST_F(F17M3RecordTest, EachClassificationReadsTheNodesAgain) {
  F17M3Record record(1, RecordSocket, RecordDie);
  // Symbol 2 with just syndrome bit 15 set, whose class depends on the symbol size, so a size kept
  // from the first call would be visible in the second result.
  record.SetBank(0, Bank(0, Umc1, Val | UC, 0, 0x0000800002040300));
  const McaLocation location = Location(LocationSocket, LocationChannel);
  // The first node's value 0 decides nothing, so the walk goes on to the second: one count read
  // plus three accesses for each of two nodes.
  sim::DataFabricModel::Install({0, Size16});
  machine.ClearLog();
  EXPECT_EQ(ErrorLogInterface.LogMcaError(record.Get(), nullptr, &location, 0), EFI_SUCCESS);
  EXPECT_EQ(machine.IoLog().size(), 1u + 3 * 2);
  // Now the first node decides for size 4 and the second is not visited, which leaves four
  // accesses.
  sim::DataFabricModel::Install({Size4, Size16});
  machine.ClearLog();
  EXPECT_EQ(ErrorLogInterface.LogMcaError(record.Get(), nullptr, &location, 0), EFI_SUCCESS);
  EXPECT_EQ(machine.IoLog().size(), 1u + 3 * 1);
  ASSERT_EQ(smbiosLogger.writes.size(), 2u);
  EXPECT_EQ(smbiosLogger.writes[0].bytes[0], 0x01);  // x16: one bit of the symbol's 16
  EXPECT_EQ(smbiosLogger.writes[1].bytes[0], 0x02);  // x4: no bit of the low nibble
}

}  // namespace
