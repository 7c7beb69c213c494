/*
 * Holds the table of report fields that can be set and read back, each row joining a setter and a
 * getter with sample values and the words for output. Machine-check rows that live in a bank work
 * on the report's last one, which BaseReport creates. BankBits and RecordField supply the
 * accessors for plain bits and members; hand-written pairs serve fields that are derived or touch
 * several places. A setter's result tells whether the value could be held as given. FieldsOf and
 * FindField hand out pointers into the table, SetFieldBits changes part of a field through its
 * pair, and ReportFieldList prints the rows.
 */
#include "tools/elogdecode/report_fields.h"

#include <iterator>
#include <map>
#include <type_traits>
#include <utility>

#include "mca_error_record.h"
#include "tools/elogdecode/json_writer.h"
#include "tools/elogsim/number_text.h"

namespace elogdecode {

namespace {

using elogsim::McaBank;
using elogsim::MaxOfWidth;

// The bank that the fields describe is the last in the list, with any empty ones before it. The
// list must not be empty, as back() would then be undefined; BaseReport puts one bank into a
// machine-check report.
McaBank &Bank(Report &r) { return r.mca.banks.back(); }
const McaBank &Bank(const Report &r) { return r.mca.banks.back(); }

// Clears the field's place, then writes the low count bits there, leaving the rest of the register
// alone. With low 24, count 3 and bits 2, it clears 0x07000000 and sets 0x02000000. Excess high
// bits are dropped, so that they cannot spill into a neighbouring field.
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
  // A row whose Low or Count disagrees with its accessor fails to compile, so Set and Get cannot
  // drift apart.
  static_assert(ReadsBits(Read, Low, Count));
  // Writes the value even when it is too wide, and reports that through the result: 9 in a 3-bit
  // field stores 1 and returns false. The report has then changed, so a false result does not mean
  // it was left as it was.
  static bool Set(Report &r, uint64_t raw) {
    PutBits(Bank(r).*Register, Low, Count, raw);
    return raw <= MaxOfWidth(Count);
  }
  static uint64_t Get(const Report &r) { return Read(Bank(r).*Register); }
};

// A whole register; ErrorInformation bits 1:0 and 4:2.
constexpr uint64_t Whole(uint64_t value) { return value; }
// The two helpers split the low five bits of ErrorInformation so that each part has a row of its
// own: 0x16 (binary 10110) gives 2 here and 5 in InfoDetailBits.
constexpr uint32_t InfoLowBits(uint64_t synd) { return McaSyndErrorInformation(synd) & 0x3; }
constexpr uint32_t InfoDetailBits(uint64_t synd) { return (McaSyndErrorInformation(synd) >> 2) & 0x7; }

// A field of the report itself.
template <typename Member, Member Report::*Part, auto Field>
struct RecordField {
  // Stores the value in the member's own type and compares it after the cast, so a value that lost
  // bits returns false: 0x100 in an 8-bit member stores 0.
  static bool Set(Report &r, uint64_t raw) {
    using Value = std::remove_reference_t<decltype((r.*Part).*Field)>;
    (r.*Part).*Field = static_cast<Value>(raw);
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
// The setters below write at these hand-written places while the getters read through the driver's
// accessors; the checks make a wrong place a compile error rather than a field that reads back
// differently.
static_assert(ReadsBits(McaStatusUC, StatusUc, 1) && ReadsBits(McaStatusDeferred, StatusDeferred, 1));
static_assert(ReadsBits(McaSyndSyndromeType, SyndTypeLow, 3) && ReadsBits(McaSyndSyndromeLength, SyndLengthLow, 6) &&
              ReadsBits(McaSyndSyndrome, SyndromeLow, 32));

// Spreads one value over two status bits: UC is set from SeverityUncorrectable upwards, Deferred
// for the two deferred values. The other status bits, which include fields with their own rows,
// keep their values.
bool SetSeverity(Report &r, uint64_t raw) {
  uint64_t &status = Bank(r).status;
  PutBits(status, StatusUc, 1, raw >= SeverityUncorrectable ? 1 : 0);
  PutBits(status, StatusDeferred, 1, raw == SeverityDeferred || raw == SeverityUncorrectableDeferred ? 1 : 0);
  return raw <= SeverityUncorrectableDeferred;
}

uint64_t GetSeverity(const Report &r) {
  const uint64_t status = Bank(r).status;
  // Undoes SetSeverity by adding one for Deferred, which relies on each deferred value being
  // numbered one above its partner without that bit.
  return (McaStatusUC(status) ? SeverityUncorrectable : 0) + (McaStatusDeferred(status) ? 1 : 0);
}

// The example syndromes: symbol 0 with one syndrome bit (single-bit) or two
// (multi-bit) are classified alike at every symbol size; without a usable
// length there is no class.
bool SetEccClass(Report &r, uint64_t raw) {
  uint64_t &synd = Bank(r).synd;
  // A class exists only under the ECC syndrome type, so with another type only EccNone can be set,
  // and nothing is written. The type therefore has to be set before the class, which is also the
  // order of their rows in the table.
  if (McaSyndSyndromeType(synd) != SyndromeTypeEcc) return raw == EccNone;
  // Length 0 is how "no class" is stored, and GetEccClass tests for it. For EccNone the syndrome
  // bits stay as they are, since the length already settles the answer. None of the writes here
  // touches bits 26:24 or 4:0, which belong to other rows.
  PutBits(synd, SyndLengthLow, 6, raw == EccNone ? 0 : 1);
  if (raw != EccNone) PutBits(synd, SyndromeLow, 32, raw == EccSingleBit ? 0x1 : 0x3);
  PutBits(synd, 9, 5, 0);  // symbol 0
  return raw <= EccMultiBit;
}

uint64_t GetEccClass(const Report &r) {
  const uint64_t synd = Bank(r).synd;
  // Both conditions are needed: another syndrome type or a zero length means no class, whatever
  // the syndrome bits hold.
  if (McaSyndSyndromeType(synd) != SyndromeTypeEcc || McaSyndSyndromeLength(synd) == 0) return EccNone;
  // Tells apart the two syndromes SetEccClass writes, 0x1 and 0x3; any value other than 1 counts
  // as multi-bit.
  return McaSyndSyndrome(synd) == 1 ? EccSingleBit : EccMultiBit;
}

// Changes only the NULL flag. The location's socket and channel are kept, so setting it back to
// LocationGiven brings their former values back.
bool SetLocation(Report &r, uint64_t raw) {
  r.mca.locationNull = raw == LocationNull;
  return raw <= LocationNull;
}
uint64_t GetLocation(const Report &r) { return r.mca.locationNull ? LocationNull : LocationGiven; }

// One number stands for both the pointer and the byte it points to: DimmNull means a NULL pointer,
// lower values the byte itself. That extra value is why the row is 9 bits wide and not 8. The byte
// is overwritten for DimmNull too, but GetDimm does not look at it then.
bool SetDimm(Report &r, uint64_t raw) {
  r.mca.dimmNull = raw == DimmNull;
  r.mca.dimm = static_cast<uint8_t>(raw);
  return raw <= DimmNull;
}
uint64_t GetDimm(const Report &r) { return r.mca.dimmNull ? DimmNull : r.mca.dimm; }

// The bank moved to another place in the record: after `raw` empty banks,
// and for the f17m3 layout chosen by bank_index.
void PlaceBank(Report &r, uint64_t raw) {
  // A copy, not a reference, because assign replaces the list's elements, this bank among them.
  const McaBank bank = Bank(r);
  r.mca.banks.assign(raw, McaBank{});
  // The bank goes last again, so Bank() still finds it. With raw 7 there are seven empty banks,
  // the bank sits at index 7 and the list holds 8.
  r.mca.banks.push_back(bank);
}

bool SetBankIndex(Report &r, uint64_t raw) {
  PlaceBank(r, raw);
  // The index and the bank's position in the list have to agree, so both are set from the same
  // value.
  r.mca.bankIndex = static_cast<uint8_t>(raw);
  // A count given earlier would describe the list as it was before the move.
  r.mca.bankCount.reset();
  // The list now holds raw + 1 banks, so the highest accepted value, 0xFE, makes 255 of them, the
  // most that a byte can count.
  return raw < 0xFF;
}
uint64_t GetBankIndex(const Report &r) { return r.mca.bankIndex; }

constexpr size_t DefaultEntries = 23;

// Moves the bank by the list's length alone, without an index or a count. Entries run from 0 to
// 22. This and SetBankIndex both rebuild the list, but their rows belong to different variants, so
// FieldsOf never returns the two together.
bool SetEntry(Report &r, uint64_t raw) {
  PlaceBank(r, raw);
  return raw < DefaultEntries;
}
// The position is not stored anywhere: it follows from the bank being last.
uint64_t GetEntry(const Report &r) { return r.mca.banks.size() - 1; }

using Mca = elogsim::McaReport;
using Pcie = elogsim::PcieReport;
using MemTest = elogsim::MemTestReport;
using Oem50 = elogsim::Oem50Report;
using Oem60 = elogsim::Oem60Report;

// The kind whose reports hold the part.
template <typename Part>
constexpr ReportKind KindOf() {
  // A type that matches none of the tests is taken for Oem60, so a further report part needs a
  // line of its own here.
  if constexpr (std::is_same_v<Part, Mca>) return ReportKind::Mca;
  if constexpr (std::is_same_v<Part, Pcie>) return ReportKind::Pcie;
  if constexpr (std::is_same_v<Part, MemTest>) return ReportKind::MemTest;
  if constexpr (std::is_same_v<Part, Oem50>) return ReportKind::Oem50;
  return ReportKind::Oem60;
}

template <typename Member, Member Report::*Part, auto Field>
constexpr ReportField Plain(std::string_view name, std::string_view label, bool hex, Samples samples,
                            FieldWords words) {
  using F = RecordField<Member, Part, Field>;
  using Value = std::remove_reference_t<decltype(std::declval<Member &>().*Field)>;
  // The width in bits comes from the member's type, so it follows a change of that type. The
  // samples do not, and have to be looked at by hand.
  return {KindOf<Member>(), name, label, hex, 8 * sizeof(Value), F::Set, F::Get, samples, words};
}

template <uint64_t McaBank::*Register, unsigned Low, unsigned Count, auto Read>
constexpr ReportField InBank(std::string_view name, std::string_view label, bool hex, Samples samples,
                             FieldWords words) {
  using F = BankBits<Register, Low, Count, Read>;
  // The kind is fixed, since only machine-check reports have banks, and the width is the same
  // Count that BankBits checks against the accessor.
  return {ReportKind::Mca, name, label, hex, Count, F::Set, F::Get, samples, words};
}

using enum ReaderRole;
using enum Bound;

// Every field of every kind, the kinds as elogsim lists them; FieldsOf picks
// each variant's. A row names only the words it has; g++ warns of the others
// though their defaults are meant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr ReportField Fields[] = {
    InBank<&McaBank::ipid, 32, 12, McaIpidHardwareID>(
        "hardware_id", "HardwareID", true, {0x96, 0xB0},
        {.onlyIn = Variant::F17M3, .role = Unit, .term = "unit kind (HardwareID)",
         .schema = "MCA_IPID HardwareID: the unit kind (raw)."}),
    InBank<&McaBank::ipid, 48, 16, McaIpidMcaType>(
        "mca_type", "McaType", true, {0, 1, 0xFFFF},
        {.onlyIn = Variant::F17M3, .role = Unit, .term = "unit type (McaType)",
         .schema = "MCA_IPID McaType: the unit type within the kind (raw)."}),
    InBank<&McaBank::ipid, 0, 32, McaIpidInstanceId>(
        "instance", "instance", true, {0, 0x00150F00, 0xFFFFFFFF},
        {.onlyIn = Variant::F17M3, .role = Where, .term = "memory controller", .memoryPlace = true,
         .derived = "the index of MCA_IPID's InstanceId in the driver's instance table", .none = 0xFF,
         .schema = "The memory controller's instance: derived, the index of MCA_IPID's InstanceId in the "
                   "driver's table."}),
    InBank<&McaBank::number, 0, 64, Whole>(
        "bank_number", "bank number", false, {0, 15, 22, uint64_t{1} << 40},
        {.onlyIn = Variant::Default, .role = Where, .term = "machine-check bank",
         .schema = "Default variant: the bank's BankNumber (raw)."}),
    InBank<&McaBank::status, 63, 1, McaStatusVal>(
        "val", "Val", false, {0, 1},
        {.role = Unit, .term = "status valid", .schema = "MCA_STATUS Val (raw bit)."}),
    InBank<&McaBank::status, 16, 6, McaStatusErrorCodeExt>(
        "ext", "ext", false, {0, 2, 0x3F},
        {.role = Unit, .term = "error kind (extended error code)", .schema = "MCA_STATUS ErrorCodeExt (raw)."}),
    InBank<&McaBank::status, 53, 1, McaStatusSyndV>(
        "syndv", "SyndV", false, {0, 1},
        {.role = Detail, .term = "syndrome valid", .schema = "MCA_STATUS SyndV (raw bit)."}),
    {ReportKind::Mca, "severity", "severity", false, 2, SetSeverity, GetSeverity,
     {SeverityCorrected, SeverityDeferred, SeverityUncorrectable, SeverityUncorrectableDeferred},
     {.role = Severity, .term = "severity", .derived = "from MCA_STATUS UC and Deferred",
      .schema = "How severe: names in every kind; ranges of the raw Severity field for PCIe and OEM-60 "
                "reports; for a machine check derived from MCA_STATUS UC and Deferred."}},
    InBank<&McaBank::synd, 24, 3, McaSyndSyndromeType>(
        "syndrome_type", "syndrome type", false, {0, 2, 7},
        {.role = Detail, .term = "syndrome type", .schema = "MCA_SYND bits 26:24 (raw)."}),
    {ReportKind::Mca, "ecc_class", "ECC class", false, 2, SetEccClass, GetEccClass,
     {EccNone, EccSingleBit, EccMultiBit},
     {.role = Detail, .term = "ECC error", .derived = "the driver's classification of MCA_SYND",
      .schema = "The ECC class the driver finds in MCA_SYND: derived, named."}},
    InBank<&McaBank::synd, 0, 2, InfoLowBits>(
        "info_bits_1_0", "ErrorInformation bits 1:0", false, {0, 1, 2, 3},
        {.role = Detail, .term = "error information bits 1:0",
         .schema = "MCA_SYND ErrorInformation bits 1:0 (raw)."}),
    InBank<&McaBank::synd, 2, 3, InfoDetailBits>(
        "info_bits_4_2", "ErrorInformation bits 4:2", false, {0, 7},
        {.role = Detail, .term = "error information bits 4:2",
         .schema = "MCA_SYND ErrorInformation bits 4:2 (raw)."}),
    InBank<&McaBank::addr, 0, 64, Whole>(
        "addr_lowest_bit", "lowest set bit of ErrorAddr bits 35:32", false,
        {0, 0x0000000F00000000, ~uint64_t{0}},
        {.onlyIn = Variant::F17M3, .role = Detail, .term = "lowest set bit of the error address bits 35:32",
         .derived = "the lowest set bit of ErrorAddr bits 35:32, counted from bit 32", .none = 0xFF,
         .schema = "Derived: the lowest set bit of MCA_ADDR bits 35:32, counted from bit 32 (0-3); null: "
                   "none set."}),
    Plain<Mca, &Report::mca, &Mca::socket>(
        "socket", "socket", false, {0, 0x12, 0xFF},
        {.role = Where, .term = "socket", .bound = Sockets,
         .schema = "The report's Socket (raw): the reporting processor's, or the memory-test socket."}),
    Plain<Mca, &Report::mca, &Mca::die>(
        "die", "die", false, {0, 3, 0xFF},
        {.role = Where, .term = "die", .bound = Dies, .schema = "The record's Die (raw)."}),
    {ReportKind::Mca, "entry", "entry", false, 8, SetEntry, GetEntry, {0, 7, 22},
     {.onlyIn = Variant::Default, .role = Detail, .term = "entry of the report",
      .schema = "Default variant: which of the record's 23 entries holds the bank."}},
    {ReportKind::Mca, "bank_index", "bank index", false, 8, SetBankIndex, GetBankIndex, {0, 3},
     {.onlyIn = Variant::F17M3, .role = Detail, .term = "bank of the report",
      .schema = "f17m3 variant: BankIndex, the bank the call translates."}},
    {ReportKind::Mca, "location", "McaLocation", false, 1, SetLocation, GetLocation, {LocationGiven, LocationNull},
     {.role = Unit, .term = "location of the failing channel",
      .derived = "whether the McaLocation pointer is NULL",
      .schema = "Derived, named: whether the McaLocation pointer is given or NULL."}},
    Plain<Mca, &Report::mca, &Mca::locationSocket>(
        "location_socket", "McaLocation socket", false, {0, 0xFF},
        {.role = Where, .term = "socket of the failing channel", .memoryPlace = true, .bound = Sockets,
         .schema = "The McaLocation's Socket (raw): the socket of the failing memory channel."}),
    Plain<Mca, &Report::mca, &Mca::locationChannel>(
        "location_channel", "McaLocation channel", false, {0, 7, 0xFF},
        {.role = Where, .term = "memory channel", .memoryPlace = true, .bound = Channels,
         .schema = "The McaLocation's Channel (raw): the failing memory channel."}),
    {ReportKind::Mca, "dimm", "DIMM selector", false, 9, SetDimm, GetDimm, {0, 2, 0xFF, DimmNull},
     {.role = Where, .term = "DIMM", .memoryPlace = true, .derived = "the byte DimmSelector points to",
      .none = DimmNull,
      .schema = "The DIMM: for a machine check the byte DimmSelector points to (null: a NULL pointer); "
                "for a memory test the report's Dimm (raw)."}},
    Plain<Pcie, &Report::pcie, &Pcie::severity>("severity", "Severity", false, {0, 1, 2, 0xFFFFFFFF},
                                               {.role = Severity, .term = "severity"}),
    Plain<Pcie, &Report::pcie, &Pcie::bus>("bus", "bus", true, {0, 0xFF},
                                          {.role = Where, .term = "PCI bus", .schema = "PCIe Bus (raw)."}),
    Plain<Pcie, &Report::pcie, &Pcie::device>(
        "device", "device", false, {0, 0x1F, 0xFF},
        {.role = Where, .term = "device", .bound = PciDevices, .schema = "PCIe Device (raw)."}),
    Plain<Pcie, &Report::pcie, &Pcie::function>(
        "function", "function", false, {0, 7, 0xFF},
        {.role = Where, .term = "function", .bound = PciFunctions, .schema = "PCIe Function (raw)."}),
    Plain<MemTest, &Report::memTest, &MemTest::socket>("socket", "socket", false, {0, 0xFFFF},
                                                       {.role = Where, .term = "socket", .bound = Sockets}),
    Plain<MemTest, &Report::memTest, &MemTest::channel>(
        "channel", "channel", false, {0, 0xFFFF},
        {.role = Where, .term = "memory channel", .bound = Channels,
         .schema = "Memory test: the Channel (raw)."}),
    Plain<MemTest, &Report::memTest, &MemTest::dimm>("dimm", "DIMM", false, {0, 0xFFFF},
                                                     {.role = Where, .term = "DIMM", .bound = Dimms}),
    Plain<Oem50, &Report::oem50, &Oem50::errorWord>(
        "error_word", "ErrorWord", true, {0, 0xFFFFFFFF},
        {.role = Detail, .term = "OEM error word",
         .schema = "OEM-50 ErrorWord (raw, under a mask: bits 25:18 reach the record)."}),
    Plain<Oem60, &Report::oem60, &Oem60::severity>("severity", "Severity", false, {0, 1, 2, 0xFFFFFFFF},
                                                  {.role = Severity, .term = "severity"}),
    Plain<Oem60, &Report::oem60, &Oem60::flags>(
        "flags", "Flags", true, {0, 4, 0xFFFFFFFF},
        {.role = Detail, .term = "OEM flags", .schema = "OEM-60 Flags (raw, under a mask: bit 2)."}),
    Plain<Oem60, &Report::oem60, &Oem60::errorId>(
        "error_id", "ErrorId", true, {0, 0xFF},
        {.role = Detail, .term = "OEM error ID", .schema = "OEM-60 ErrorId (raw)."}),
};
#pragma GCC diagnostic pop

// The names of ReaderRole's and Bound's values, in their order.
constexpr std::string_view RoleNames[] = {"unit", "where", "severity", "detail"};
constexpr std::string_view BoundNames[] = {"", "sockets", "dies", "channels", "dimms", "pci_devices", "pci_functions"};
// The arrays are indexed by the enums' values, so the last value must be the last index. Names put
// in the wrong order would still compile.
static_assert(std::size(RoleNames) == static_cast<size_t>(ReaderRole::Detail) + 1);
static_assert(std::size(BoundNames) == static_cast<size_t>(Bound::PciFunctions) + 1);

}  // namespace

// The lists are built once, on the first call, and hold pointers to the rows of a constant array,
// so both the lists and the pointers stay valid for the whole run.
const std::vector<const ReportField *> &FieldsOf(ReportKind kind, Variant variant) {
  // Per kind and variant, in the table's order.
  static const auto table = [] {
    std::map<std::pair<ReportKind, Variant>, std::vector<const ReportField *>> t;
    for (const ReportField &f : Fields) {
      for (Variant v : {Variant::Default, Variant::F17M3}) {
        // A row without onlyIn goes into both variants' lists. "val" is in both, "bank_number"
        // only in the default one and "instance" only in that of F17M3.
        if (!f.words.onlyIn || *f.words.onlyIn == v) t[{f.kind, v}].push_back(&f);
      }
    }
    return t;
  }();
  // An empty list to refer to when a pair of kind and variant has no rows, as the function returns
  // a reference.
  static const std::vector<const ReportField *> none;
  const auto found = table.find({kind, variant});
  return found == table.end() ? none : found->second;
}

const ReportField *FindField(ReportKind kind, std::string_view name) {
  for (const ReportField &f : Fields) {
    // The name alone is not enough: "severity" appears under three kinds and "socket" under two.
    // The variant is not considered, so the row found may belong to only one of them. An unknown
    // name gives nullptr.
    if (f.kind == kind && f.name == name) return &f;
  }
  return nullptr;
}

bool SetFieldBits(Report &report, const ReportField &field, uint64_t raw, uint64_t mask) {
  // With a full mask nothing of the old value would survive the merge, so the getter need not be
  // called.
  if (mask == ~uint64_t{0}) return field.set(report, raw);
  // Keeps the bits outside the mask and takes those inside it from raw. A field holding 0x10, with
  // raw 4 and mask 4, is set to 0x14. The setter judges the merged value, so kept bits count
  // towards whether it fits.
  return field.set(report, (field.get(report) & ~mask) | (raw & mask));
}

// Names the severities of a machine check. Values other than the first two,
// SeverityUncorrectableDeferred among them, read "uncorrectable".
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

// The same raw number means different things by kind. For PCIe, 0 and 1 are system errors and
// everything from 2 up is a parity error; for OEM-60 only 1 stands apart, and 0, 2 and 0xFFFFFFFF
// share an answer. Other kinds get an empty text.
std::string_view SeverityMeaning(ReportKind kind, uint64_t raw) {
  if (kind == ReportKind::Pcie) return raw <= 1 ? "system error (PCI SERR)" : "parity error (PCI PERR)";
  if (kind == ReportKind::Oem60) return raw == 1 ? "Event Data 1 offset 2" : "Event Data 1 offset 1";
  return {};
}

// Gives the starting point on which the setters work. A machine-check report needs its one bank
// before any bank field is set or read; the other kinds keep the defaults of their parts.
Report BaseReport(ReportKind kind) {
  Report r;
  r.kind = kind;
  if (kind == ReportKind::Mca) {
    elogsim::McaBank bank;
    // Bit 0 of the MCA error code, which no row reads: the bank holds an
    // error (a McaStatus of 0 is an empty entry) whatever bits the fields set.
    bank.status = McaStatusErrorCodeBit0;
    // Starts with the ECC syndrome type, 2 at bit 24 or 0x02000000, so that SetEccClass can set a
    // class without the type being set first. The length is still 0, so the class reads as
    // EccNone.
    bank.synd = SyndromeTypeEcc << SyndTypeLow;
    r.mca.banks.push_back(bank);
  }
  return r;
}

std::string ReportFieldList() {
  std::string out;
  // Walks the whole table, so the lines come out in the order of the rows, kind after kind.
  for (const ReportField &f : Fields) {
    JsonWriter w;
    w.BeginObject().Key("kind").String(elogsim::KindName(f.kind)).Key("name").String(f.name);
    w.Key("label").String(f.label).Key("term").String(f.words.term);
    w.Key("role").String(RoleNames[static_cast<size_t>(f.words.role)]);
    w.Key("variants").BeginArray();
    for (Variant v : {Variant::Default, Variant::F17M3}) {
      // The same test as in FieldsOf, so the variants printed for a field are those whose lists
      // contain it.
      if (!f.words.onlyIn || *f.words.onlyIn == v) w.String(elogsim::VariantName(v));
    }
    w.EndArray();
    // The first entry of BoundNames is empty and stands for a field without a bound.
    w.Key("bound").StringOrNull(BoundNames[static_cast<size_t>(f.words.bound)]);
    w.Key("derived").StringOrNull(f.words.derived);
    w.Key("schema").StringOrNull(f.words.schema);
    w.EndObject();
    out += w.Text() + "\n";
  }
  return out;
}

}  // namespace elogdecode
