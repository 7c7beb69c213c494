/*
 * Predicts, from one input, the sixteen buffer bytes after a descriptor build and again after the
 * SEL build that follows on the same bytes. ExpectReport loads the starting bytes, runs
 * BuildDescriptor, copies the state, runs BuildSel over it and copies it again, so bytes that
 * neither phase writes keep their starting value. Both builders branch on the report kind and then
 * on f17m3, which picks other record offsets and another way to find the machine-check bank. A
 * builder can return false after it has written bytes, and those writes still count in the copy.
 */
#include "fuzz/expected_records.h"

#include <cstdio>
#include <cstring>

// The rule tables of the differential model, generated at build time.
#include "fuzz/oracle_rows.h"

namespace fuzz {

// Reads sixteen bytes, so the source must hold that many. Every rule goes back to Exact, which
// drops openings left by earlier use.
void ModelBytes::SetAll(const uint8_t *bytes) {
  std::memcpy(bytes_.data(), bytes, bytes_.size());
  rules_.fill(Rule::Exact);
}

// Stops at the first byte that disagrees. An Open byte matches neither test and so passes with any
// value, and a count above sixteen compares only sixteen.
std::string ModelBytes::Mismatch(const uint8_t *actual, size_t count) const {
  char text[96];
  for (size_t i = 0; i < count && i < bytes_.size(); ++i) {
    if (rules_[i] == Rule::Exact && actual[i] != bytes_[i]) {
      std::snprintf(text, sizeof text, "byte %zu is 0x%02x, expected 0x%02x", i, actual[i], bytes_[i]);
      return text;
    }
    if (rules_[i] == Rule::EccClass && (actual[i] < 0x01 || actual[i] > 0x03)) {
      std::snprintf(text, sizeof text, "byte %zu is 0x%02x, expected an ECC event type 0x01 to 0x03", i, actual[i]);
      return text;
    }
  }
  return {};
}

namespace {

// Copies the value out with memcpy because a record offset need not be aligned for T. Nothing
// checks the length: the caller must know that offset plus sizeof(T) lies inside the record.
template <typename T>
T Read(const uint8_t *bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// Byte offsets of the interface records.
namespace offsets {
constexpr size_t RecordSocket = 0x08, RecordDie = 0x0A, BankCount = 0x10;
// The two layouts share the 80-byte bank but not its start. F17M3 bank 2 begins at 0x18 + 160 =
// 0xB8, while the default layout's slot 2 begins at 0x10 + 160 = 0xB0.
constexpr size_t F17M3Banks = 0x18, DefaultBanks = 0x10, BankSize = 80, DefaultBankSlots = 23;
constexpr size_t BankNumber = 0x00, BankStatus = 0x08, BankAddr = 0x10, BankIpid = 0x28, BankSynd = 0x30;
constexpr size_t LocationSocket = 0x08, LocationChannel = 0x0A;
constexpr size_t Oem50ErrorWord = 0x10;
constexpr size_t PcieSeverity = 0x10;
constexpr size_t PcieDefaultFunction = 0x5F, PcieDefaultDevice = 0x60, PcieDefaultBus = 0x63;
constexpr size_t PcieF17M3Function = 0x67, PcieF17M3Device = 0x68, PcieF17M3Bus = 0x6B;
constexpr size_t MemTestSocket = 0x68, MemTestChannel = 0x6A, MemTestDimm = 0x6C;
constexpr size_t Oem60Severity = 0x10, Oem60Flags = 0x48, Oem60ErrorId = 0x4C;
}  // namespace offsets

// SEL record bytes the builders write.
constexpr size_t SensorType = 10, SensorNumber = 11, EventData1 = 13, EventData2 = 14, EventData3 = 15;
constexpr uint8_t SensorMemory = 0x0C, SensorCriticalInterrupt = 0x13, SensorOem = 0xC0;

using Rule = ModelBytes::Rule;
namespace rows = model_rows;

// Writes bytes 0 to 2 only. Byte 3 keeps its earlier value and rule unless the caller sets it as
// well.
void Descriptor(ModelBytes &b, uint8_t type, uint8_t code, uint8_t detail) {
  b.Set(0, type);
  b.Set(1, code);
  b.Set(2, detail);
}

// The fixed frame, then the sensor bytes.
void SelHead(ModelBytes &b, uint8_t sensorType) {
  // Set makes each byte it writes Exact again, so a rule left over from the descriptor phase ends
  // at these offsets. Bytes that are not written here keep theirs.
  for (const rows::FrameByte &frame : rows::SelFrame) b.Set(frame.offset, frame.value);
  b.Set(SensorType, sensorType);
  b.Set(SensorNumber, 0x00);
}

// One saved MCA bank, its fields as the MCA register layout places them.
struct Bank {
  uint64_t number, status, addr, ipid, synd;

  // Copies the five fields, so the bank does not refer to the record afterwards. The bytes up to
  // offset 0x38 must be readable.
  explicit Bank(const uint8_t *p)
      : number(Read<uint64_t>(p, offsets::BankNumber)),
        status(Read<uint64_t>(p, offsets::BankStatus)),
        addr(Read<uint64_t>(p, offsets::BankAddr)),
        ipid(Read<uint64_t>(p, offsets::BankIpid)),
        synd(Read<uint64_t>(p, offsets::BankSynd)) {}
  bool Val() const { return (status >> 63) & 1; }
  bool Uc() const { return (status >> 61) & 1; }
  bool SyndV() const { return (status >> 53) & 1; }
  bool Deferred() const { return (status >> 44) & 1; }
  unsigned Ext() const { return (status >> 16) & 0x3F; }
  unsigned HardwareId() const { return (ipid >> 32) & 0xFFF; }
  unsigned McaType() const { return static_cast<unsigned>(ipid >> 48); }
  uint32_t InstanceId() const { return static_cast<uint32_t>(ipid); }
  uint32_t Info() const { return synd & 0x3FFFF; }
  unsigned SyndromeType() const { return (synd >> 24) & 7; }
  // A deferred error counts here just like an uncorrected one, but UcTwoElseOne below looks at the
  // uncorrected bit alone.
  uint8_t UcOrDeferred() const { return Uc() || Deferred() ? 1 : 0; }
  uint8_t UcTwoElseOne() const { return Uc() ? 2 : 1; }
  // Takes bits 2 to 4 of the syndrome information, giving 0 to 7. Information 0x0D gives detail 3,
  // and its low two bits, here 1, are what the callers test separately to choose a code.
  uint8_t InfoDetail() const { return static_cast<uint8_t>((Info() & 0x1F) >> 2); }
};

// Socket in the high four bits, die in the low ones: socket 1, die 2 gives 0x12.
uint8_t LocationByte(const uint8_t *record) {
  return static_cast<uint8_t>((record[offsets::RecordSocket] << 4) | record[offsets::RecordDie]);
}

// --- VariantF17M3 machine checks -------------------------------------------

constexpr unsigned HwUmc = 0x96, HwDataFabric = 0x2E;

bool IsPie(const Bank &bank) {
  return bank.HardwareId() == HwDataFabric && bank.McaType() == 1 && bank.Val() && bank.Ext() == 2;
}

// Returns a pointer into the generated table, or null when the extended code has no row; callers
// treat null as an error that is not encoded.
const rows::UmcExtRow *UmcExtRowOf(const Bank &bank) {
  for (const rows::UmcExtRow &row : rows::UmcExtRows) {
    if (row.ext == bank.Ext()) return &row;
  }
  return nullptr;
}

// A memory-controller descriptor: the DRAM ECC error's event type is left
// to the ECC class.
void UmcDescriptor(const rows::UmcExtRow &row, ModelBytes &b) {
  if (row.dramEcc) {
    Descriptor(b, 0, 0x00, 0x00);
    // Must follow Descriptor, because Set inside it would turn the rule back to Exact. The zero it
    // stored is then never compared.
    b.Leave(0, Rule::EccClass);
  } else {
    Descriptor(b, row.eventType, row.code, row.detail);
  }
}

// Writes nothing when it returns false. The valid bit is tested for the PIE bank only; a
// memory-controller bank is accepted on its hardware ID and extended code.
bool F17M3McaDescriptor(const uint8_t *record, const Bank &bank, ModelBytes &b) {
  if (bank.HardwareId() == HwUmc) {
    const rows::UmcExtRow *row = UmcExtRowOf(bank);
    if (row == nullptr) return false;
    UmcDescriptor(*row, b);
    return true;
  }
  if (!IsPie(bank)) return false;
  if (bank.SyndV()) {
    Descriptor(b, 0x90, (bank.Info() & 3) == 1 ? 0x31 : 0x32, LocationByte(record));
    b.Set(3, bank.InfoDetail());
  } else {
    // Without a valid syndrome the uncorrected bit picks the code, and byte 3 stays as it was
    // before the call.
    Descriptor(b, 0x90, bank.Uc() ? 0x32 : 0x31, LocationByte(record));
  }
  return true;
}

// The memory-controller instance of an InstanceId; any other gives the index 0xFF.
uint8_t UmcInstance(uint32_t instanceId) {
  for (size_t n = 0; n < sizeof rows::UmcInstanceIds / sizeof rows::UmcInstanceIds[0]; ++n) {
    if (instanceId == rows::UmcInstanceIds[n]) return static_cast<uint8_t>(n);
  }
  return 0xFF;
}

bool F17M3UmcSel(const uint8_t *record, const uint8_t *location, const Bank &bank, ModelBytes &b) {
  // The driver needs the McaLocation for every memory-controller record and
  // refuses one without it, writing nothing.
  if (location == nullptr) return false;
  SelHead(b, SensorMemory);
  const rows::UmcExtRow *row = UmcExtRowOf(bank);
  if (row == nullptr) return false;  // the frame and sensor bytes stay written
  if (row->dramEcc) {
    const uint8_t channel = location[offsets::LocationChannel];
    b.Or(EventData1, bank.UcOrDeferred());
    // Clears the high four bits of Event Data 1 after the OR, leaving only the low ones. The path
    // for other memory-controller errors below keeps the high bits.
    b.And(EventData1, 0x0F);
    if (channel < sizeof rows::UmcChannelCodes) {
      b.Set(EventData2, rows::UmcChannelCodes[channel]);
    } else {
      // The stored value stays, but it is no longer compared, since the channel has no table entry
      // to predict it from.
      b.Leave(EventData2, Rule::Open);
    }
    b.Set(EventData3, location[offsets::LocationSocket]);
    return true;
  }
  const uint32_t a = static_cast<uint32_t>((bank.addr & 0x00FFFFFFFFFFFFFFULL) >> 32) & 0xF;
  // The count of trailing zeros is undefined for 0, so 0 is handled apart. Otherwise w is the
  // position of the lowest set bit of address bits 32 to 35, from 0 to 3.
  const uint32_t w = a != 0 ? static_cast<uint32_t>(__builtin_ctz(a)) : 0;
  b.Or(EventData1, bank.UcOrDeferred());
  // Instance 2 with a = 4 gives w = 2 and the byte 0x21. An unknown instance, 0xFF, is cut by the
  // cast to 0xF0 before w >> 1 is added.
  b.Set(EventData2, static_cast<uint8_t>((static_cast<uint32_t>(UmcInstance(bank.InstanceId())) << 4) | (w >> 1)));
  b.Set(EventData3, static_cast<uint8_t>(record[offsets::RecordSocket] | row->eventData3High));
  return true;
}

bool ExtPasses(const rows::SelRow &row, const Bank &bank) {
  switch (row.extTest) {
    case rows::ExtTest::Any: return true;
    case rows::ExtTest::Is: return bank.Ext() == row.ext;
    case rows::ExtTest::IsNot: return bank.Ext() != row.ext;
  }
  return false;
}

uint8_t SelOffset(const rows::SelRow &row, const Bank &bank) {
  // Without a valid syndrome the row's own rule is not consulted. For a PIE bank this gives 2 for
  // uncorrected and 1 otherwise, in step with descriptor codes 0x32 and 0x31.
  if (!bank.SyndV()) return bank.UcTwoElseOne();
  switch (row.offset) {
    case rows::OffsetRule::UcTwoElseOne: return bank.UcTwoElseOne();
    case rows::OffsetRule::PieInfoBits: return (bank.Info() & 3) == 1 ? 1 : 2;
    case rows::OffsetRule::SmuSyndromeType: return bank.SyndromeType() == 2 ? 1 : 2;
  }
  return 0;
}

bool F17M3McaSel(const uint8_t *record, const uint8_t *location, const Bank &bank, ModelBytes &b) {
  if (bank.HardwareId() == HwUmc) return F17M3UmcSel(record, location, bank, b);
  const rows::SelRow *row = nullptr;
  for (const rows::SelRow &r : rows::F17M3SelRows) {
    // The search does not stop at a match, so if several rows fit, the last one decides and the
    // table's order matters.
    if (r.hardwareId == bank.HardwareId() && r.mcaType == bank.McaType()) row = &r;
  }
  // Refuses before SelHead, so the buffer keeps its descriptor-phase bytes. The memory-controller
  // path differs: it can fail with its frame already written.
  if (row == nullptr || !bank.Val() || !ExtPasses(*row, bank)) return false;
  SelHead(b, SensorOem);
  b.Or(EventData1, SelOffset(*row, bank));
  b.Set(EventData2, LocationByte(record));
  if (row->offset != rows::OffsetRule::PieInfoBits) {
    b.Set(EventData3, row->eventData3);
  } else if (bank.SyndV()) {
    // The detail fills the low bits beside the row's constant; only a PIE row with a valid
    // syndrome gets here.
    b.Set(EventData3, static_cast<uint8_t>(row->eventData3 | bank.InfoDetail()));
  } else {
    b.Leave(EventData3, Rule::Open);
  }
  return true;
}

// --- VariantDefault machine checks -----------------------------------------

enum class DefaultEntry { None, Umc, DataFabric };

bool IsUmcBankNumber(uint64_t number) { return number == 15 || number == 16; }

// The entry kinds both builders encode. A memory-controller entry of a die
// beyond the channel table (dies 0 to 3) is skipped as if it were empty.
DefaultEntry DefaultEntryOf(const uint8_t *record, const Bank &bank) {
  if (bank.status == 0) return DefaultEntry::None;
  if (IsUmcBankNumber(bank.number) && record[offsets::RecordDie] <= 3) {
    return UmcExtRowOf(bank) != nullptr ? DefaultEntry::Umc : DefaultEntry::None;
  }
  // Reached also by memory-controller banks of dies above 3, which fail the number test and end up
  // as None.
  if (bank.number == 22 && bank.Val() && bank.Ext() == 2) return DefaultEntry::DataFabric;
  return DefaultEntry::None;
}

// Picks out the banks that are not encoded but still change the buffer: not empty, a
// memory-controller number, a die within the table, and an extended code without a row.
bool PassesUnencodedUmc(const uint8_t *record, const Bank &bank) {
  return bank.status != 0 && IsUmcBankNumber(bank.number) && record[offsets::RecordDie] <= 3 &&
         DefaultEntryOf(record, bank) == DefaultEntry::None;
}

const uint8_t *DefaultBank(const uint8_t *record, size_t slot) {
  return record + offsets::DefaultBanks + offsets::BankSize * slot;
}

// The first slot that can be encoded ends the search. If none can, all 23 slots are read, so the
// record must hold 0x10 + 23 * 80 = 1856 bytes.
bool DefaultMcaDescriptor(const uint8_t *record, ModelBytes &b) {
  for (size_t slot = 0; slot < offsets::DefaultBankSlots; ++slot) {
    const Bank bank(DefaultBank(record, slot));
    switch (DefaultEntryOf(record, bank)) {
      case DefaultEntry::None: continue;
      case DefaultEntry::Umc: UmcDescriptor(*UmcExtRowOf(bank), b); return true;
      case DefaultEntry::DataFabric:
        // The syndrome's valid bit is not consulted in this layout, so the information bits always
        // choose the code and byte 3.
        Descriptor(b, 0x90, (bank.Info() & 3) == 1 ? 0x31 : 0x32, LocationByte(record));
        b.Set(3, bank.InfoDetail());
        return true;
    }
  }
  return false;
}

// Uses the same DefaultEntryOf test in the same slot order as DefaultMcaDescriptor, so both phases
// encode the same bank.
bool DefaultMcaSel(const uint8_t *record, ModelBytes &b) {
  const uint8_t socket = record[offsets::RecordSocket];
  const uint8_t die = record[offsets::RecordDie];
  for (size_t slot = 0; slot < offsets::DefaultBankSlots; ++slot) {
    const Bank bank(DefaultBank(record, slot));
    const DefaultEntry entry = DefaultEntryOf(record, bank);
    if (entry == DefaultEntry::None) {
      // A memory-controller entry gets its frame before its ext is looked at.
      if (PassesUnencodedUmc(record, bank)) SelHead(b, SensorMemory);
      // The search goes on with the frame in place. If no later slot is encoded, the result is
      // false but the frame remains.
      continue;
    }
    if (entry == DefaultEntry::DataFabric) {
      SelHead(b, SensorOem);
      b.Or(EventData1, (bank.Info() & 3) == 1 ? 1 : 2);
      b.Set(EventData2, LocationByte(record));
      b.Set(EventData3, static_cast<uint8_t>(0x30 | bank.InfoDetail()));
      return true;
    }
    SelHead(b, SensorMemory);
    b.Or(EventData1, bank.UcOrDeferred());
    // DefaultEntryOf has limited the die to 0 to 3 and the number to 15 or 16, so the index runs
    // from 0 to 7: die 1 with bank 15 reads entry 2, die 3 with bank 16 entry 7.
    b.Set(EventData2, rows::UmcBankChannels[2 * die + (bank.number - 15)]);
    b.Set(EventData3, static_cast<uint8_t>(socket | UmcExtRowOf(bank)->eventData3High));
    return true;
  }
  return false;
}

// --- both phases of every kind ---------------------------------------------

bool SystemErrorSeverity(uint32_t severity) { return severity <= 1; }

// Each false return comes before any write, so a failed descriptor phase leaves the starting bytes
// untouched.
bool BuildDescriptor(const ReportInput &in, ModelBytes &b) {
  const uint8_t *r = in.record;
  if (r == nullptr) return false;
  switch (in.kind) {
    case ReportKind::Oem40: Descriptor(b, 0x09, in.f17m3 ? 0x40 : 0x04, 0x00); return true;
    case ReportKind::Oem50:
      // The cast keeps bits 18 to 25 of the error word as the detail: 0x00140000 gives 5.
      Descriptor(b, 0x09, in.f17m3 ? 0x50 : 0x05,
                 static_cast<uint8_t>(Read<uint32_t>(r, offsets::Oem50ErrorWord) >> 18));
      return true;
    case ReportKind::Pcie: {
      const bool system = SystemErrorSeverity(Read<uint32_t>(r, offsets::PcieSeverity));
      // The && binds tighter than the conditional, so 0x0A needs both the F17M3 variant and a
      // severity of 0 or 1.
      Descriptor(b, in.f17m3 && system ? 0x0A : 0x09, 0x06, 0x00);
      return true;
    }
    case ReportKind::MemTest:
      if (!in.f17m3) return false;
      Descriptor(b, 0x90, 0xA0, 0x00);
      return true;
    case ReportKind::Oem60:
      if (!in.f17m3) {
        Descriptor(b, 0x09, 0x06, 0x00);
      } else {
        Descriptor(b, 0x90, 0x60, static_cast<uint8_t>((Read<uint32_t>(r, offsets::Oem60Flags) >> 2) & 1));
      }
      return true;
    case ReportKind::Mca:
      if (!in.f17m3) return DefaultMcaDescriptor(r, b);
      // Must come before the bank is built, since that reads the record. With a count of 1 only
      // index 0 passes.
      if (in.bankIndex >= r[offsets::BankCount]) return false;
      return F17M3McaDescriptor(r, Bank(r + offsets::F17M3Banks + offsets::BankSize * in.bankIndex), b);
    case ReportKind::Reserved: return false;
  }
  return false;
}

bool BuildSel(const ReportInput &in, ModelBytes &b) {
  const uint8_t *r = in.record;
  if (r == nullptr) return false;
  switch (in.kind) {
    case ReportKind::Oem40:
    case ReportKind::Oem50:
    // No SEL record exists for these kinds, so sentSel equals sentDescriptor.
    case ReportKind::Reserved: return false;
    case ReportKind::Pcie: {
      const bool f = in.f17m3;
      const uint32_t device = r[f ? offsets::PcieF17M3Device : offsets::PcieDefaultDevice];
      const uint32_t function = r[f ? offsets::PcieF17M3Function : offsets::PcieDefaultFunction];
      SelHead(b, SensorCriticalInterrupt);
      b.Or(EventData1, SystemErrorSeverity(Read<uint32_t>(r, offsets::PcieSeverity)) ? 5 : 4);
      b.Set(EventData2, r[f ? offsets::PcieF17M3Bus : offsets::PcieDefaultBus]);
      // Device 3, function 2 gives 0x1A.
      b.Set(EventData3, static_cast<uint8_t>((device << 3) | function));
      return true;
    }
    case ReportKind::MemTest: {
      if (!in.f17m3) return false;
      const uint32_t channel = Read<uint16_t>(r, offsets::MemTestChannel);
      const uint32_t dimm = Read<uint16_t>(r, offsets::MemTestDimm);
      SelHead(b, SensorMemory);
      b.Or(EventData1, 4);
      // Channel 2, DIMM 1 gives 0x21; the cast keeps the low eight bits.
      b.Set(EventData2, static_cast<uint8_t>((channel << 4) | dimm));
      b.Set(EventData3, static_cast<uint8_t>(Read<uint16_t>(r, offsets::MemTestSocket)));
      return true;
    }
    case ReportKind::Oem60: {
      if (!in.f17m3) return false;
      SelHead(b, SensorOem);
      // Only severity 1 gives 2 here; severity 0 gives 1, unlike the PCIe case, which treats 0 and
      // 1 alike.
      b.Or(EventData1, Read<uint32_t>(r, offsets::Oem60Severity) == 1 ? 2 : 1);
      b.Set(EventData2, r[offsets::Oem60ErrorId]);
      // Without the reported flag the build stops before Event Data 3.
      if (((Read<uint32_t>(r, offsets::Oem60Flags) >> 2) & 1) == 0) return false;
      // When the flag is clear, Event Data 3 keeps its earlier value while the frame and the first
      // two event bytes stay written.
      b.Set(EventData3, 0x60);
      return true;
    }
    case ReportKind::Mca:
      if (!in.f17m3) return DefaultMcaSel(r, b);
      if (in.bankIndex >= r[offsets::BankCount]) return false;
      return F17M3McaSel(r, in.location, Bank(r + offsets::F17M3Banks + offsets::BankSize * in.bankIndex), b);
  }
  return false;
}

}  // namespace

ExpectedReport ExpectReport(const ReportInput &input) {
  ExpectedReport out;
  ModelBytes buffer;
  buffer.SetAll(input.buffer);
  out.descriptor = BuildDescriptor(input, buffer);
  out.sentDescriptor = buffer;
  // Runs even when the descriptor build failed, and on the live buffer, not on the copy. Moving it
  // before the copy above would put SEL bytes into sentDescriptor.
  out.sel = BuildSel(input, buffer);
  out.sentSel = buffer;
  return out;
}

}  // namespace fuzz
