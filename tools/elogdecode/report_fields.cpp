/*
 * Gives each report field a uniform raw-value setter and getter, so that callers can handle fields
 * of different types and places alike. Templates generate the pairs for plain members and for bit
 * ranges of bank registers; fields with rules of their own have handwritten pairs. AllFields holds
 * the single table of them per report kind, and FieldsOf hands out pointers into it, filtered by
 * variant. Machine-check setters work on the last bank, so a report must have one, as BaseReport
 * provides. Setters write first and then tell by their result whether the report carries the value
 * as asked.
 */
#include "tools/elogdecode/report_fields.h"

#include <type_traits>
#include <utility>

#include "mca_error_record.h"
#include "tools/elogsim/number_text.h"

namespace elogdecode {

namespace {

using elogsim::McaBank;
using elogsim::MaxOfWidth;

// The bank under test is the last one, with empty entries possibly before it. The list must not be
// empty, since back() on an empty vector is undefined.
McaBank &Bank(Report &r) { return r.mca.banks.back(); }
const McaBank &Bank(const Report &r) { return r.mca.banks.back(); }

// Replaces count bits from low upwards and keeps the rest; excess bits are cut off. With value
// 0xFF, low 2, count 3 and bits 0, the mask is 0x1C and the result 0xE3.
void PutBits(uint64_t &value, unsigned low, unsigned count, uint64_t bits) {
  value = (value & ~(MaxOfWidth(count) << low)) | ((bits & MaxOfWidth(count)) << low);
}

// Whether the bits [low, low + count) of a register are exactly what the
// driver's accessor reads: set, it reads all ones; the other bits set, nothing.
template <typename Value>
constexpr bool ReadsBits(Value (*read)(uint64_t), unsigned low, unsigned count) {
  return static_cast<uint64_t>(read(MaxOfWidth(count) << low)) == MaxOfWidth(count) &&
         static_cast<uint64_t>(read(~(MaxOfWidth(count) << low))) == 0;
}

// A field held in bits of a bank register: set at its place, read with the
// driver's accessor (mca_error_record.h), the two checked to agree.
template <uint64_t McaBank::*Register, unsigned Low, unsigned Count, auto Read>
struct BankBits {
  // Stops the build if the place the setter writes and the place the driver's accessor reads ever
  // differ.
  static_assert(ReadsBits(Read, Low, Count));
  static bool Set(Report &r, uint64_t raw) {
    PutBits(Bank(r).*Register, Low, Count, raw);
    // A value too wide has been stored cut to Count bits by now; false tells the caller that it is
    // not the one asked for.
    return raw <= MaxOfWidth(Count);
  }
  static uint64_t Get(const Report &r) { return Read(Bank(r).*Register); }
};

// ErrorInformation bits 1:0 and 4:2.
constexpr uint32_t InfoLowBits(uint64_t synd) { return McaSyndErrorInformation(synd) & 0x3; }
// The template needs an accessor that reads exactly its own bits, so ErrorInformation gets one for
// each part. A value of 0x1D splits into 1 for bits 1:0 and 7 for bits 4:2.
constexpr uint32_t InfoDetailBits(uint64_t synd) { return (McaSyndErrorInformation(synd) >> 2) & 0x7; }

// A field of the report itself.
template <typename Member, Member Report::*Part, auto Field>
struct RecordField {
  static bool Set(Report &r, uint64_t raw) {
    using Value = std::remove_reference_t<decltype((r.*Part).*Field)>;
    (r.*Part).*Field = static_cast<Value>(raw);
    // The round trip through the member's type shows whether anything was lost: 0x1FF in an 8-bit
    // member is stored as 0xFF, and the result is false.
    return raw == static_cast<uint64_t>(static_cast<Value>(raw));
  }
  static uint64_t Get(const Report &r) { return (r.*Part).*Field; }
};

// Where the setters put what the driver's accessors read.
constexpr unsigned StatusUc = 61;
constexpr unsigned StatusDeferred = 44;
constexpr unsigned SyndTypeLow = 24;
constexpr unsigned SyndLengthLow = 18;
constexpr unsigned SyndromeLow = 32;
constexpr uint64_t SyndromeTypeEcc = 2;
constexpr uint64_t McaStatusErrorCodeBit0 = 0x1;
// The handwritten setters below use these positions directly, without BankBits, so they are
// checked against the driver's accessors here.
static_assert(ReadsBits(McaStatusUC, StatusUc, 1) && ReadsBits(McaStatusDeferred, StatusDeferred, 1));
static_assert(ReadsBits(McaSyndSyndromeType, SyndTypeLow, 3) && ReadsBits(McaSyndSyndromeLength, SyndLengthLow, 6) &&
              ReadsBits(McaSyndSyndrome, SyndromeLow, 32));

// Spreads one raw value over two status bits: 1 sets Deferred alone, 2 sets UC alone, 3 sets both.
// GetSeverity adds them back as 2 for UC and 1 for Deferred.
bool SetSeverity(Report &r, uint64_t raw) {
  uint64_t &status = Bank(r).status;
  PutBits(status, StatusUc, 1, raw >= SeverityUncorrectable ? 1 : 0);
  PutBits(status, StatusDeferred, 1, raw == SeverityDeferred || raw == SeverityUncorrectableDeferred ? 1 : 0);
  return raw <= SeverityUncorrectableDeferred;
}

uint64_t GetSeverity(const Report &r) {
  const uint64_t status = Bank(r).status;
  return (McaStatusUC(status) ? SeverityUncorrectable : 0) + (McaStatusDeferred(status) ? 1 : 0);
}

// The example syndromes: symbol 0 with one syndrome bit (single-bit) or two
// (multi-bit) are classified alike at every symbol size; without a usable
// length there is no class.
bool SetEccClass(Report &r, uint64_t raw) {
  uint64_t &synd = Bank(r).synd;
  // With another syndrome type the register is left alone, and "none" is the one class that can be
  // carried. The syndrome type therefore has to be set before the class.
  if (McaSyndSyndromeType(synd) != SyndromeTypeEcc) return raw == EccNone;
  // Length 0 is what makes the class "none"; the syndrome bits may then keep their old value, as
  // GetEccClass checks the length first.
  PutBits(synd, SyndLengthLow, 6, raw == EccNone ? 0 : 1);
  if (raw != EccNone) PutBits(synd, SyndromeLow, 32, raw == EccSingleBit ? 0x1 : 0x3);
  // Bits 13:9 lie above the ErrorInformation bits 4:0 that have fields of their own, so those keep
  // their values.
  PutBits(synd, 9, 5, 0);  // symbol 0
  return raw <= EccMultiBit;
}

// Recognises the examples SetEccClass writes, syndrome 0x1 for single-bit and 0x3 for multi-bit;
// it is not a general classifier of syndromes.
uint64_t GetEccClass(const Report &r) {
  const uint64_t synd = Bank(r).synd;
  if (McaSyndSyndromeType(synd) != SyndromeTypeEcc || McaSyndSyndromeLength(synd) == 0) return EccNone;
  return McaSyndSyndrome(synd) == 1 ? EccSingleBit : EccMultiBit;
}

// The raw value is the whole 64-bit address, although the field's label speaks of the lowest set
// bit within bits 35:32.
bool SetAddr(Report &r, uint64_t raw) {
  Bank(r).addr = raw;
  return true;
}
uint64_t GetAddr(const Report &r) { return Bank(r).addr; }

bool SetBankNumber(Report &r, uint64_t raw) {
  Bank(r).number = raw;
  return true;
}
uint64_t GetBankNumber(const Report &r) { return Bank(r).number; }

bool SetLocation(Report &r, uint64_t raw) {
  r.mca.locationNull = raw == LocationNull;
  return raw <= LocationNull;
}
uint64_t GetLocation(const Report &r) { return r.mca.locationNull ? LocationNull : LocationGiven; }

// A null selector shares the number range with real ones, which is why the field is 9 bits wide: 0
// to 0xFF are selectors, 0x100 is null. For null the stored dimm becomes 0, but GetDimm looks at
// the flag first.
bool SetDimm(Report &r, uint64_t raw) {
  r.mca.dimmNull = raw == DimmNull;
  r.mca.dimm = static_cast<uint8_t>(raw);
  return raw <= DimmNull;
}
uint64_t GetDimm(const Report &r) { return r.mca.dimmNull ? DimmNull : r.mca.dimm; }

// The bank moved to another place in the record: after `raw` empty banks,
// and for the f17m3 layout chosen by bank_index.
void PlaceBank(Report &r, uint64_t raw) {
  // Copied by value because assign below replaces the elements, the one Bank refers to included.
  // The bank's registers survive the move, so its fields can be set before or after it.
  const McaBank bank = Bank(r);
  r.mca.banks.assign(raw, McaBank{});
  r.mca.banks.push_back(bank);
}

// Keeps the index and the bank's position equal: for 3, three empty banks come first and the bank
// itself is element 3 of 4. An explicit bank count is dropped, as it need not fit the new list.
bool SetBankIndex(Report &r, uint64_t raw) {
  PlaceBank(r, raw);
  r.mca.bankIndex = static_cast<uint8_t>(raw);
  r.mca.bankCount.reset();
  return raw < 0xFF;
}
uint64_t GetBankIndex(const Report &r) { return r.mca.bankIndex; }

constexpr size_t DefaultEntries = 23;

bool SetEntry(Report &r, uint64_t raw) {
  PlaceBank(r, raw);
  // Entries count from 0, so 22 is the last one accepted.
  return raw < DefaultEntries;
}
// The bank is the last element, so its position is the size less one: after 7 empty banks the size
// is 8 and the entry 7.
uint64_t GetEntry(const Report &r) { return r.mca.banks.size() - 1; }

using Mca = elogsim::McaReport;
using Pcie = elogsim::PcieReport;
using MemTest = elogsim::MemTestReport;
using Oem50 = elogsim::Oem50Report;
using Oem60 = elogsim::Oem60Report;

// Builds the table row for a plain member. The width comes from the member's type, so it follows
// when the report struct changes.
template <typename Member, Member Report::*Part, auto Field>
ReportField Plain(std::string_view name, std::string_view label, bool hex, std::vector<uint64_t> samples) {
  using F = RecordField<Member, Part, Field>;
  using Value = std::remove_reference_t<decltype(std::declval<Member &>().*Field)>;
  return {name, label, hex, 8 * sizeof(Value), F::Set, F::Get, std::move(samples)};
}

template <uint64_t McaBank::*Register, unsigned Low, unsigned Count, auto Read>
ReportField InBank(std::string_view name, std::string_view label, bool hex, std::vector<uint64_t> samples) {
  using F = BankBits<Register, Low, Count, Read>;
  return {name, label, hex, Count, F::Set, F::Get, std::move(samples)};
}

struct KindFields {
  ReportKind kind;
  std::vector<ReportField> fields;
};

// Every field of every kind; FieldsOf picks each variant's.
const std::vector<KindFields> &AllFields() {
  static const std::vector<KindFields> all = {
      {ReportKind::Mca,
       {
           InBank<&McaBank::ipid, 32, 12, McaIpidHardwareID>("hardware_id", "HardwareID", true, {0x96, 0xB0}),
           InBank<&McaBank::ipid, 48, 16, McaIpidMcaType>("mca_type", "McaType", true, {0, 1, 0xFFFF}),
           InBank<&McaBank::ipid, 0, 32, McaIpidInstanceId>("instance", "instance", true, {0, 0x00150F00, 0xFFFFFFFF}),
           {"bank_number", "bank number", false, 64, SetBankNumber, GetBankNumber, {0, 15, 22, uint64_t{1} << 40}},
           InBank<&McaBank::status, 63, 1, McaStatusVal>("val", "Val", false, {0, 1}),
           InBank<&McaBank::status, 16, 6, McaStatusErrorCodeExt>("ext", "ext", false, {0, 2, 0x3F}),
           InBank<&McaBank::status, 53, 1, McaStatusSyndV>("syndv", "SyndV", false, {0, 1}),
           {"severity", "severity", false, 2, SetSeverity, GetSeverity,
            {SeverityCorrected, SeverityDeferred, SeverityUncorrectable, SeverityUncorrectableDeferred}},
           InBank<&McaBank::synd, 24, 3, McaSyndSyndromeType>("syndrome_type", "syndrome type", false, {0, 2, 7}),
           {"ecc_class", "ECC class", false, 2, SetEccClass, GetEccClass, {EccNone, EccSingleBit, EccMultiBit}},
           InBank<&McaBank::synd, 0, 2, InfoLowBits>("info_bits_1_0", "ErrorInformation bits 1:0", false, {0, 1, 2, 3}),
           InBank<&McaBank::synd, 2, 3, InfoDetailBits>("info_bits_4_2", "ErrorInformation bits 4:2", false, {0, 7}),
           {"addr_lowest_bit", "lowest set bit of ErrorAddr bits 35:32", false, 64, SetAddr, GetAddr,
            {0, 0x0000000F00000000, ~uint64_t{0}}},
           Plain<Mca, &Report::mca, &Mca::socket>("socket", "socket", false, {0, 0x12, 0xFF}),
           Plain<Mca, &Report::mca, &Mca::die>("die", "die", false, {0, 3, 0xFF}),
           {"entry", "entry", false, 8, SetEntry, GetEntry, {0, 7, 22}},
           {"bank_index", "bank index", false, 8, SetBankIndex, GetBankIndex, {0, 3}},
           {"location", "McaLocation", false, 1, SetLocation, GetLocation, {LocationGiven, LocationNull}},
           Plain<Mca, &Report::mca, &Mca::locationSocket>("location_socket", "McaLocation socket", false, {0, 0xFF}),
           Plain<Mca, &Report::mca, &Mca::locationChannel>("location_channel", "McaLocation channel", false,
                                                            {0, 7, 0xFF}),
           {"dimm", "DIMM selector", false, 9, SetDimm, GetDimm, {0, 2, 0xFF, DimmNull}},
       }},
      {ReportKind::Pcie,
       {
           Plain<Pcie, &Report::pcie, &Pcie::severity>("severity", "Severity", false, {0, 1, 2, 0xFFFFFFFF}),
           Plain<Pcie, &Report::pcie, &Pcie::bus>("bus", "bus", true, {0, 0xFF}),
           Plain<Pcie, &Report::pcie, &Pcie::device>("device", "device", false, {0, 0x1F, 0xFF}),
           Plain<Pcie, &Report::pcie, &Pcie::function>("function", "function", false, {0, 7, 0xFF}),
       }},
      {ReportKind::MemTest,
       {
           Plain<MemTest, &Report::memTest, &MemTest::socket>("socket", "socket", false, {0, 0xFFFF}),
           Plain<MemTest, &Report::memTest, &MemTest::channel>("channel", "channel", false, {0, 0xFFFF}),
           Plain<MemTest, &Report::memTest, &MemTest::dimm>("dimm", "DIMM", false, {0, 0xFFFF}),
       }},
      {ReportKind::Oem40, {}},
      {ReportKind::Oem50,
       {
           Plain<Oem50, &Report::oem50, &Oem50::errorWord>("error_word", "ErrorWord", true, {0, 0xFFFFFFFF}),
       }},
      {ReportKind::Oem60,
       {
           Plain<Oem60, &Report::oem60, &Oem60::severity>("severity", "Severity", false, {0, 1, 2, 0xFFFFFFFF}),
           Plain<Oem60, &Report::oem60, &Oem60::flags>("flags", "Flags", true, {0, 4, 0xFFFFFFFF}),
           Plain<Oem60, &Report::oem60, &Oem60::errorId>("error_id", "ErrorId", true, {0, 0xFF}),
       }},
  };
  return all;
}

// An unlisted kind falls back to the first row, the machine-check one, so the reference is always
// valid.
const KindFields &Of(ReportKind kind) {
  for (const KindFields &k : AllFields()) {
    if (k.kind == kind) return k;
  }
  return AllFields().front();
}

// The machine-check fields each layout reads or carries.
constexpr std::string_view F17M3Only[] = {"hardware_id", "mca_type", "instance", "addr_lowest_bit", "bank_index"};
constexpr std::string_view DefaultOnly[] = {"bank_number", "entry"};

// Taking the list by reference to its own type keeps the array's length, so lists of different
// sizes can be searched.
bool Listed(std::string_view name, const auto &list) {
  for (std::string_view n : list) {
    if (n == name) return true;
  }
  return false;
}

// Keeps the table's order, which callers rely on for setting dependent fields. The pointers stay
// valid because the table is static and constant.
std::vector<const ReportField *> Select(ReportKind kind, Variant variant) {
  std::vector<const ReportField *> out;
  for (const ReportField &f : Of(kind).fields) {
    const bool otherLayout =
        variant == Variant::F17M3 ? Listed(f.name, DefaultOnly) : Listed(f.name, F17M3Only);
    // The two lists name machine-check fields, so the fields of other kinds are never dropped by
    // them.
    if (kind == ReportKind::Mca && otherLayout) continue;
    out.push_back(&f);
  }
  return out;
}

}  // namespace

// The lists are built once, two per kind in table order: Default at 2 * i and F17M3 at 2 * i + 1.
// MemTest, at i = 2, has lists 4 and 5. The push order in the lambda and this index must change
// together.
const std::vector<const ReportField *> &FieldsOf(ReportKind kind, Variant variant) {
  static const auto table = [] {
    std::vector<std::vector<const ReportField *>> t;
    for (const KindFields &k : AllFields()) {
      t.push_back(Select(k.kind, Variant::Default));
      t.push_back(Select(k.kind, Variant::F17M3));
    }
    return t;
  }();
  for (size_t i = 0; i < AllFields().size(); ++i) {
    if (AllFields()[i].kind == kind) return table[2 * i + (variant == Variant::F17M3 ? 1 : 0)];
  }
  return table.front();
}

// Searches the kind's full table without regard to the variant, so "entry" is found even where
// FieldsOf leaves it out for F17M3.
const ReportField *FindField(ReportKind kind, std::string_view name) {
  for (const ReportField &f : Of(kind).fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

bool SetFieldBits(Report &report, const ReportField &field, uint64_t raw, uint64_t mask) {
  if (mask == ~uint64_t{0}) return field.set(report, raw);
  // Merges into the current value, then sets the whole field: with 0xF0 held, raw 0x0A and mask
  // 0x0F, the setter gets 0xFA. Its result therefore judges the merged value, not the raw bits
  // alone.
  return field.set(report, (field.get(report) & ~mask) | (raw & mask));
}

// Both uncorrectable values, 2 and 3, share one name, so the text does not show whether Deferred
// was set as well.
std::string_view SeverityName(uint64_t raw) {
  if (raw == SeverityCorrected) return "corrected";
  if (raw == SeverityDeferred) return "deferred";
  return "uncorrectable";
}

std::string_view EccClassName(uint64_t raw) {
  if (raw == EccSingleBit) return "single-bit";
  if (raw == EccMultiBit) return "multi-bit";
  return "none";
}

std::string_view LocationName(uint64_t raw) { return raw == LocationNull ? "null" : "given"; }

// Only a machine-check report needs more than its kind: the bank setters and getters need a bank
// to work on.
Report BaseReport(ReportKind kind) {
  Report r;
  r.kind = kind;
  if (kind == ReportKind::Mca) {
    elogsim::McaBank bank;
    // Bit 0 of the MCA error code, which no row reads: the bank holds an
    // error (a McaStatus of 0 is an empty entry) whatever bits the fields set.
    bank.status = McaStatusErrorCodeBit0;
    // Gives 2 << 24 = 0x02000000. The type is already ECC, so SetEccClass accepts a class at once,
    // while the length bits are 0 and GetEccClass returns none.
    bank.synd = SyndromeTypeEcc << SyndTypeLow;
    r.mca.banks.push_back(bank);
  }
  return r;
}

}  // namespace elogdecode
