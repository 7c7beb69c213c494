/*
 * Builds the list of record forms of each variant: machine-check forms by walking the driver's own
 * encoding rows, the other kinds spelled out by hand. A form starts in NewForm with a base report,
 * gets its pinned, enumerated, copied and packed fields, and goes through Add, which sorts the
 * enumerated ones. Pinning also writes the first sample into the base report, so the form carries
 * a report that passes its own tests. Build puts the machine-check forms first, and FormsOf keeps
 * both finished lists in static storage.
 */
#include "tools/elogdecode/form_definition.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "tools/elogdecode/text_words.h"
#include "translate/mca_bank_decoding.h"
#include "translate/mca_default_rows.h"
#include "translate/mca_f17m3_rows.h"

namespace elogdecode {

namespace {

// The decoder's names of the unit kinds the bank-kind rows name by
// HardwareID and McaType.
struct BankKindRow {
  uint16_t hardwareId;
  // Compared for equality by NameOfBankKind, so AnyMcaType here is a value to match and no
  // wildcard: a lookup with HardwareID UMC and McaType 0 does not find the UMC row unless
  // AnyMcaType is itself 0.
  uint32_t mcaType;
  const char *name;
  const char *slug;
};

// The slugs become part of the form ids, so changing one changes the id by which a form is known.
constexpr BankKindRow BankKindNames[] = {
    {McaHardwareIdUmc, AnyMcaType, "memory controller (UMC)", "umc"},
    {McaHardwareIdDataFabric, 1, "Data Fabric, PIE unit", "df-pie"},
    {McaHardwareIdDataFabric, 2, "Data Fabric, CS unit", "df-cs"},
    {McaHardwareIdNbio, 0, "NBIO", "nbio"},
    {McaHardwareIdSmu, 1, "SMU", "smu"},
    {McaHardwareIdSmu, 2, "MP5", "mp5"},
    {McaHardwareIdPsp, 1, "PSP", "psp"},
    {McaHardwareIdParameterBlock, 1, "parameter block", "parameter-block"},
    {McaHardwareIdPcie, 0, "PCIe", "pcie-unit"},  // "pcie" is the LogPcieError form
    {McaHardwareIdCore, 0, "core load-store unit", "core-load-store"},
    {McaHardwareIdCore, 1, "core instruction fetch", "core-instruction-fetch"},
    {McaHardwareIdCore, 2, "core L2 cache", "core-l2"},
    {McaHardwareIdCore, 3, "core decode unit", "core-decode"},
    {McaHardwareIdCore, 5, "core execution unit", "core-execution"},
    {McaHardwareIdCore, 6, "core floating-point unit", "core-floating-point"},
    {McaHardwareIdCore, 7, "L3 cache", "l3"},
};

// Socket 1 and die 2 give 0x12; a die above 15 would run into the socket's bits.
constexpr unsigned LocationShift = 4;  // (Socket << 4 | Die)
// The upper end of the range that PinMatch builds for "any ext but this one".
constexpr uint64_t ExtMax = 0x3F;
constexpr uint64_t Oem60ReportedFlag = 0x4;
// Bits 25:18 of the error word become the descriptor's event detail byte.
constexpr unsigned Oem50CodeShift = 18;

// Looks a field up by name and ends the program when there is none. The forms keep these pointers
// and Pin calls through them at once, so a misspelt name stops the first build of the forms
// instead of leaving a null pointer in one of them.
const ReportField *Field(ReportKind kind, std::string_view name) {
  const ReportField *f = FindField(kind, name);
  if (f == nullptr) {
    std::fprintf(stderr, "elogdecode: no field %.*s\n", static_cast<int>(name.size()), name.data());
    std::abort();
  }
  return f;
}

const ReportField *Mca(std::string_view name) { return Field(ReportKind::Mca, name); }

EnumValue Number(uint64_t value, bool hex = false) {
  return {NumberText(value, hex), Constraint::Value(value), {value}};
}

// The caller must pass complete as false when the field can hold values outside the list, since
// nothing here can check it.
EnumeratedField Numbers(const ReportField *field, const std::vector<uint64_t> &values, bool complete) {
  EnumeratedField e{field, ~uint64_t{0}, {}, complete};
  for (uint64_t v : values) e.values.push_back(Number(v, field->hex));
  return e;
}

// A value of a named field: its name, and the raw values that carry it.
EnumValue NamedValue(std::string_view name, std::vector<uint64_t> raws) {
  return {std::string(name), Constraint::Named({std::string(name)}), std::move(raws)};
}

// Both uncorrectable severities go under one name, so four raw values make three states. The first
// raw value of each entry is the one that builds the state.
EnumeratedField Severity() {
  return {Mca("severity"), ~uint64_t{0},
          {NamedValue(SeverityName(SeverityCorrected), {SeverityCorrected}),
           NamedValue(SeverityName(SeverityDeferred), {SeverityDeferred}),
           NamedValue(SeverityName(SeverityUncorrectable), {SeverityUncorrectable, SeverityUncorrectableDeferred})}};
}

// What matters is whether the type is 2, so the other values share one entry with the constraint
// 0-1, 3-7. Its raw values 0 and 7 are the two ends of that set, and 0 builds the state.
EnumeratedField SyndromeType() {
  EnumeratedField e{Mca("syndrome_type"), ~uint64_t{0}, {}, true};
  e.values.push_back({"2", Constraint::Value(2), {2}});
  Constraint other = Constraint::Range(0, 1);
  other.Add(Constraint::Range(3, 7));
  e.values.push_back({"other than 2", other, {0, 7}});
  return e;
}

EnumeratedField EccClass() {
  EnumeratedField e{Mca("ecc_class"), ~uint64_t{0}, {}, true};
  for (uint64_t raw : {EccNone, EccSingleBit, EccMultiBit}) e.values.push_back(NamedValue(EccClassName(raw), {raw}));
  return e;
}

// The memory controller's instances from its table, and one it does not list.
EnumeratedField UmcInstance() {
  EnumeratedField e{Mca("instance"), ~uint64_t{0}, {}, true};
  for (const McaInstanceEntry &entry : UmcInstanceTable) {
    if (entry.InstanceId == McaInstanceTableEnd) break;
    const std::string label = std::to_string(entry.Index) + " (InstanceId " + HexText(entry.InstanceId, 8) + ")";
    // The constraint speaks of the table's index while the raw value is the InstanceId that leads
    // to it: the report is set with the one and the answer is given in the other.
    e.values.push_back({label, Constraint::Value(entry.Index), {entry.InstanceId}});
  }
  // The end marker itself never matches an entry.
  e.values.push_back({"none (an InstanceId the table does not list)", Constraint::Value(McaInstanceUnknown),
                      {McaInstanceTableEnd, 0}});
  return e;
}

// ErrorAddr bits 35:32: no bit set, or the lowest set one.
EnumeratedField AddressBit() {
  EnumeratedField e{Mca("addr_lowest_bit"), ~uint64_t{0}, {}, true};
  e.values.push_back({"none set", Constraint::Value(0xFF), {0}});
  for (unsigned bit = 0; bit < 4; ++bit) {
    // Each raw value sets a single bit, which is then also the lowest. Bit 34, for example, is
    // value 2 with raw 0x400000000.
    e.values.push_back({"bit " + std::to_string(32 + bit), Constraint::Value(bit), {uint64_t{1} << (32 + bit)}});
  }
  return e;
}

// A u32 field read as 0, 1 or anything else.
EnumeratedField LowSeverityClasses(ReportKind kind) {
  EnumeratedField e{Field(kind, "severity"), ~uint64_t{0}, {}, true};
  e.values.push_back(Number(0));
  e.values.push_back(Number(1));
  // The samples are the lower end, a value inside and the upper end of the range; 2 builds the
  // state.
  e.values.push_back({"2 or above", Constraint::Range(2, 0xFFFFFFFF), {2, 7, 0xFFFFFFFF}});
  return e;
}

EnumeratedField ReportedFlag() {
  // The mask limits the enumeration to bit 2, which leaves the other flag bits to be treated on
  // their own. The constraint keeps the bit in place, so "set" is 4 under mask 4 and not 1.
  EnumeratedField e{Field(ReportKind::Oem60, "flags"), Oem60ReportedFlag, {}, true};
  e.values.push_back({"bit 2 clear", Constraint::Value(0, Oem60ReportedFlag), {0}});
  e.values.push_back({"bit 2 set", Constraint::Value(Oem60ReportedFlag, Oem60ReportedFlag), {Oem60ReportedFlag}});
  return e;
}

// The ends of each range, a range of one value giving one sample: 0-1, 3-7 gives 0, 1, 3 and 7. A
// named constraint has no ranges and gives none.
std::vector<uint64_t> Endpoints(const Constraint &c) {
  std::vector<uint64_t> samples;
  for (const auto &[low, high] : c.ranges) {
    samples.push_back(low);
    if (high != low) samples.push_back(high);
  }
  return samples;
}

// Requires the field to meet the constraint, and puts the first sample into the base report.
// Without samples the ends of the ranges are used, so a named constraint must come with its own
// samples, or front() would be called on an empty vector.
void Pin(RecordForm &form, const ReportField *field, const Constraint &constraint, std::vector<uint64_t> samples = {}) {
  if (samples.empty()) samples = Endpoints(constraint);
  field->set(form.base, samples.front());
  form.pinned.push_back({field, constraint, samples});
}

void PinBit(RecordForm &form, const ReportField *field, McaBitTest test) {
  // A bit the row does not test stays unpinned, and the base report keeps its value.
  if (test == McaBitTest::BitAny) return;
  Pin(form, field, Constraint::Value(test == McaBitTest::BitSet ? 1 : 0));
}

// A row's kind and state tests as pinned fields; SyndV is enumerated where
// the row does not test it.
void PinMatch(RecordForm &form, const McaBankMatch &match) {
  Pin(form, Mca("hardware_id"), Constraint::Value(match.HardwareID));
  if (match.McaType != AnyMcaType) Pin(form, Mca("mca_type"), Constraint::Value(match.McaType));
  PinBit(form, Mca("val"), match.Val);
  if (match.ExtTest == McaExtTest::ExtIs) {
    Pin(form, Mca("ext"), Constraint::Value(match.Ext));
  } else if (match.ExtTest == McaExtTest::ExtIsNot) {
    // All ext values but one, as up to two ranges. Ext 5 gives 0-4 and 6-63, with samples 0, 4, 6
    // and 63. The two guards leave out the empty side when Ext is 0 or ExtMax; for 0 the
    // subtraction would otherwise wrap around.
    Constraint other;
    if (match.Ext > 0) other.Add(Constraint::Range(0, match.Ext - 1u));
    if (match.Ext < ExtMax) other.Add(Constraint::Range(match.Ext + 1u, ExtMax));
    Pin(form, Mca("ext"), other);
  }
  PinBit(form, Mca("syndv"), match.SyndV);
  if (match.SyndV == McaBitTest::BitAny) form.enumerated.push_back(Numbers(Mca("syndv"), {0, 1}, true));
}

// Adds a field unless the form already enumerates it; the first list stays and the later one is
// dropped. This lets EnumerateReads run twice on one form, and keeps a field from multiplying the
// form's states by itself.
void Enumerate(RecordForm &form, EnumeratedField field) {
  for (const EnumeratedField &e : form.enumerated) {
    if (e.field == field.field) return;
  }
  form.enumerated.push_back(std::move(field));
}

// The parts of MCA_SYND an encoding reads: those its severity rule looks at
// besides UC, Deferred and SyndV, ErrorInformation bits 4:2, the ECC class.
void EnumerateReads(RecordForm &form, McaSeverityRule rule, bool infoDetailBits, bool eccClass) {
  // Severity is enumerated for each rule, the rest just where the rule or the flags ask for it,
  // because every further field multiplies the number of states: the two low information bits make
  // it four times as many, bits 4:2 eight times.
  Enumerate(form, Severity());
  if (rule == McaSeverityRule::InfoLowBits || rule == McaSeverityRule::SyndVInfoLowBits) {
    Enumerate(form, Numbers(Mca("info_bits_1_0"), {0, 1, 2, 3}, true));
  }
  if (infoDetailBits) Enumerate(form, Numbers(Mca("info_bits_4_2"), {0, 1, 2, 3, 4, 5, 6, 7}, true));
  // The ECC class rests on the syndrome type: the two go together.
  if (rule == McaSeverityRule::SyndVSyndromeType || eccClass) {
    Enumerate(form, SyndromeType());
    Enumerate(form, EccClass());
  }
}

PackedField Location(size_t byte) { return {Mca("socket"), Mca("die"), byte, LocationShift}; }

// Adds the form, its enumerated fields in the order of the kind's fields,
// the order they are set.
void Add(std::vector<RecordForm> &forms, RecordForm form) {
  const auto &order = FieldsOf(form.entry, form.variant);
  // A field's rank is its place in the kind's field list; one that is not in the list would rank
  // after all others.
  const auto rank = [&](const EnumeratedField &e) { return std::find(order.begin(), order.end(), e.field) - order.begin(); };
  std::stable_sort(form.enumerated.begin(), form.enumerated.end(),
                   [&](const EnumeratedField &a, const EnumeratedField &b) { return rank(a) < rank(b); });
  forms.push_back(std::move(form));
}

// Starts a form with the kind's base report and nothing pinned. The id joins variant, record and
// slug, as in "f17m3 sel nbio", so two forms of one variant and record need different slugs to be
// told apart.
RecordForm NewForm(Variant variant, RecordKind record, ReportKind entry, const std::string &slug,
                   const std::string &title) {
  RecordForm form;
  form.id = std::string(elogsim::VariantName(variant)) + " " + RecordWord(record) + " " + slug;
  form.title = title;
  form.variant = variant;
  form.record = record;
  form.entry = entry;
  form.base = BaseReport(entry);
  return form;
}

std::string UmcTitle(const char *unit, bool dramEcc, uint64_t ext) {
  return std::string(unit) + ", " + (dramEcc ? "DRAM ECC error" : "address/command error") + " (ext " +
         std::to_string(ext) + ")";
}

BankKindName KindOf(const McaBankMatch &match) { return NameOfBankKind(match.HardwareID, match.McaType); }

void AddF17M3McaForms(std::vector<RecordForm> &forms) {
  const Variant v = Variant::F17M3;
  using VariantF17M3::McaSelForm;
  // One form for each row that gives a SEL record. OemCode rows pack socket and die into Event
  // Data 2; the memory-controller rows fill the event data bytes from other fields and carry their
  // ext in the slug.
  for (const VariantF17M3::McaSelRow &row : VariantF17M3::SelRows) {
    const BankKindName kind = KindOf(row.Match);
    if (row.Form == McaSelForm::UmcNotEncoded) continue;
    if (row.Form == McaSelForm::OemCode) {
      RecordForm form = NewForm(v, RecordKind::Sel, ReportKind::Mca, kind.slug, kind.name);
      PinMatch(form, row.Match);
      EnumerateReads(form, row.Offset, row.EventData3InfoBits, false);
      form.packed.push_back(Location(SelEventData2));
      Add(forms, std::move(form));
      continue;
    }
    const bool dramEcc = row.Form == McaSelForm::UmcDramEcc;
    RecordForm form = NewForm(v, RecordKind::Sel, ReportKind::Mca, kind.slug + "-ext" + std::to_string(row.Match.Ext),
                              UmcTitle(kind.name.c_str(), dramEcc, row.Match.Ext));
    form.memory = true;
    PinMatch(form, row.Match);
    // The location is pinned by name, so its raw value is passed as the sample; there are no
    // ranges to take one from.
    Pin(form, Mca("location"), Constraint::Named({std::string(LocationName(LocationGiven))}), {LocationGiven});
    EnumerateReads(form, row.Offset, row.EventData3InfoBits, false);
    // A DRAM ECC error takes channel and socket from the location. The other kind has its instance
    // and address bit enumerated instead, and copies the socket of the report itself.
    if (dramEcc) {
      form.copied.push_back({Mca("location_channel"), SelEventData2, 0, 8});
      form.copied.push_back({Mca("location_socket"), SelEventData3, 0, 8});
      form.notes.push_back("the channel and socket are the McaLocation's, not the record's");
    } else {
      form.enumerated.push_back(UmcInstance());
      form.enumerated.push_back(AddressBit());
      form.copied.push_back({Mca("socket"), SelEventData3, 0, 8});
    }
    Add(forms, std::move(form));
  }
  for (const VariantF17M3::McaDescriptorRow &row : VariantF17M3::DescriptorRows) {
    // A row that is not encoded yields no descriptor, so there is no form to list.
    if (!row.Encoded) continue;
    const BankKindName kind = KindOf(row.Match);
    std::string slug = kind.slug;
    std::string title = kind.name;
    // Several rows can share a HardwareID and McaType and differ by ext or SyndV. Those tests go
    // into slug and title, so that a row needing a valid syndrome ends in "-syndv" and its
    // opposite in "-no-syndv".
    if (row.Match.HardwareID == McaHardwareIdUmc && row.Match.ExtTest == McaExtTest::ExtIs) {
      slug += "-ext" + std::to_string(row.Match.Ext);
      title = UmcTitle(kind.name.c_str(), row.Encoding.TypeFromEccClass, row.Match.Ext);
    }
    if (row.Match.SyndV != McaBitTest::BitAny) {
      slug += row.Match.SyndV == McaBitTest::BitSet ? "-syndv" : "-no-syndv";
      title += row.Match.SyndV == McaBitTest::BitSet ? ", syndrome valid" : ", no valid syndrome";
    }
    RecordForm form = NewForm(v, RecordKind::Descriptor, ReportKind::Mca, slug, title);
    form.memory = row.Match.HardwareID == McaHardwareIdUmc;
    PinMatch(form, row.Match);
    EnumerateReads(form, row.Encoding.CodeSeverity, row.Encoding.ExtraFromInfo, row.Encoding.TypeFromEccClass);
    if (row.Encoding.DetailIsLocation) form.packed.push_back(Location(DescriptorEventDetail));
    Add(forms, std::move(form));
  }
}

struct DefaultKindName {
  VariantDefault::McaEntryKind kind;
  const char *name;
};

constexpr DefaultKindName DefaultKindNames[] = {
    {VariantDefault::McaEntryKind::UmcDramEcc, "umc-dram-ecc"},
    {VariantDefault::McaEntryKind::UmcAddress4, "umc-address-4"},
    {VariantDefault::McaEntryKind::UmcAddress5, "umc-address-5"},
    {VariantDefault::McaEntryKind::DataFabric, "data-fabric"},
};

// A kind missing from the table still gets a usable slug made from its number, such as
// "entry-kind-7".
std::string NameOf(VariantDefault::McaEntryKind kind) {
  for (const DefaultKindName &named : DefaultKindNames) {
    if (named.kind == kind) return named.name;
  }
  return "entry-kind-" + std::to_string(static_cast<unsigned>(kind));
}

// A default-variant kind's forms enumerate what either of its encodings reads.
void AddDefaultMcaForms(std::vector<RecordForm> &forms) {
  const Variant v = Variant::Default;
  // Each entry kind gives two forms, one per record. Bank number, Val and ext are enumerated here
  // rather than pinned as in the F17M3 forms.
  for (const VariantDefault::McaEntryKindRow &kind : VariantDefault::EntryKindRows) {
    const bool memoryController = kind.Sel.UmcChannel;
    const bool eccClass = kind.Descriptor.TypeFromEccClass;
    std::vector<uint64_t> banks;
    for (uint64_t bank = kind.FirstBank; bank <= kind.LastBank; ++bank) banks.push_back(bank);
    for (RecordKind record : {RecordKind::Sel, RecordKind::Descriptor}) {
      const std::string title = memoryController ? UmcTitle("memory controller (UMC) bank", eccClass, kind.Ext)
                                                 : std::string("Data Fabric bank");
      RecordForm form = NewForm(v, record, ReportKind::Mca, NameOf(kind.Kind), title);
      form.memory = memoryController;
      // Marked incomplete because banks outside FirstBank to LastBank exist but do not make an
      // entry of this kind. The same holds for the single ext value below.
      form.enumerated.push_back(Numbers(Mca("bank_number"), banks, false));
      // When Val is required, 1 is the one value listed and the list is incomplete; otherwise 0
      // and 1 cover the field.
      form.enumerated.push_back(Numbers(Mca("val"), kind.RequiresVal ? std::vector<uint64_t>{1} : std::vector<uint64_t>{0, 1},
                                        !kind.RequiresVal));
      form.enumerated.push_back(Numbers(Mca("ext"), {kind.Ext}, false));
      form.enumerated.push_back(Numbers(Mca("syndv"), {0, 1}, true));
      // The SEL row's reads come first, then the descriptor row's. What both read, severity at
      // least, is kept from the first call.
      EnumerateReads(form, kind.Sel.Offset, kind.Sel.EventData3InfoBits, false);
      EnumerateReads(form, kind.Descriptor.CodeSeverity, kind.Descriptor.ExtraFromInfo, eccClass);
      // Memory controllers have the die enumerated from 0 to McaUmcMaxDie, while a Data Fabric
      // bank has socket and die packed into one byte. The socket is copied in the SEL form alone.
      if (memoryController) {
        std::vector<uint64_t> dies;
        for (uint64_t die = 0; die <= VariantDefault::McaUmcMaxDie; ++die) dies.push_back(die);
        form.enumerated.push_back(Numbers(Mca("die"), dies, false));
        if (record == RecordKind::Sel) form.copied.push_back({Mca("socket"), SelEventData3, 0, 8});
      } else {
        form.packed.push_back(Location(record == RecordKind::Sel ? SelEventData2 : DescriptorEventDetail));
      }
      form.notes.push_back("the first of the record's 23 entries that the driver encodes; an entry whose "
                           "McaStatus is 0 holds no error");
      Add(forms, std::move(form));
    }
  }
}

// The kinds other than machine checks: the same fields in both variants,
// each variant's builders decide what reaches which record.
void AddOtherForms(std::vector<RecordForm> &forms, Variant v) {
  for (RecordKind record : {RecordKind::Descriptor, RecordKind::Sel}) {
    const bool sel = record == RecordKind::Sel;
    RecordForm pcie = NewForm(v, record, ReportKind::Pcie, "pcie", "PCIe error");
    pcie.enumerated.push_back(LowSeverityClasses(ReportKind::Pcie));
    if (sel) {
      pcie.copied.push_back({Field(ReportKind::Pcie, "bus"), SelEventData2, 0, 8});
      // Device in the upper five bits, function in the lower three: device 3, function 2 gives
      // 0x1A.
      pcie.packed.push_back({Field(ReportKind::Pcie, "device"), Field(ReportKind::Pcie, "function"), SelEventData3, 3});
    }
    Add(forms, std::move(pcie));

    RecordForm memTest = NewForm(v, record, ReportKind::MemTest, "memtest", "memory-test error");
    memTest.memory = true;
    if (sel) {
      memTest.copied.push_back({Field(ReportKind::MemTest, "socket"), SelEventData3, 0, 8});
      // Channel in the upper half of the byte, DIMM in the lower: channel 2, DIMM 1 gives 0x21.
      memTest.packed.push_back(
          {Field(ReportKind::MemTest, "channel"), Field(ReportKind::MemTest, "dimm"), SelEventData2, 4});
    }
    Add(forms, std::move(memTest));

    // Names no field that reaches a byte, which leaves all fields of the kind open.
    Add(forms, NewForm(v, record, ReportKind::Oem40, "oem40", "OEM error of LogOem40Error"));

    RecordForm oem50 = NewForm(v, record, ReportKind::Oem50, "oem50", "OEM error of LogOem50Error");
    if (!sel) oem50.copied.push_back({Field(ReportKind::Oem50, "error_word"), DescriptorEventDetail, Oem50CodeShift, 8});
    Add(forms, std::move(oem50));

    RecordForm oem60 = NewForm(v, record, ReportKind::Oem60, "oem60", "OEM error of LogOem60Error");
    oem60.enumerated.push_back(LowSeverityClasses(ReportKind::Oem60));
    oem60.enumerated.push_back(ReportedFlag());
    if (sel) oem60.copied.push_back({Field(ReportKind::Oem60, "error_id"), SelEventData2, 0, 8});
    Add(forms, std::move(oem60));
  }
}

std::vector<RecordForm> Build(Variant v) {
  std::vector<RecordForm> forms;
  if (v == Variant::F17M3) {
    AddF17M3McaForms(forms);
  } else {
    AddDefaultMcaForms(forms);
  }
  AddOtherForms(forms, v);
  return forms;
}

}  // namespace

BankKindName NameOfBankKind(uint16_t hardwareId, uint32_t mcaType) {
  for (const BankKindRow &row : BankKindNames) {
    // An exact match on both numbers; the first matching row wins.
    if (row.hardwareId == hardwareId && row.mcaType == mcaType) return {row.name, row.slug, true};
  }
  // Shown by its numbers; the slug is the same digits without "0x".
  std::string name = "HardwareID " + HexText(hardwareId);
  std::string slug = "hw-" + HexText(hardwareId).substr(2);
  if (mcaType != AnyMcaType) {
    name += ", McaType " + HexText(mcaType);
    slug += "-" + HexText(mcaType).substr(2);
  }
  return {name, slug, false};
}

// The first call builds both variants, whichever is asked for. Later calls return the same
// vectors, so references and pointers to forms stay valid until the program ends.
const std::vector<RecordForm> &FormsOf(Variant variant) {
  static const std::vector<RecordForm> defaultForms = Build(Variant::Default);
  static const std::vector<RecordForm> f17m3Forms = Build(Variant::F17M3);
  return variant == Variant::F17M3 ? f17m3Forms : defaultForms;
}

const char *EntryName(ReportKind kind) {
  // By ReportKind's values, in their order.
  constexpr const char *Names[] = {"LogMcaError",   "LogPcieError",  "LogMemTestError",
                                   "LogOem40Error", "LogOem50Error", "LogOem60Error"};
  // Ties the number of names to Oem60 as the last kind. It does not compare the order, which has
  // to be kept by hand.
  static_assert(std::size(Names) == static_cast<size_t>(ReportKind::Oem60) + 1);
  return Names[static_cast<size_t>(kind)];
}

}  // namespace elogdecode
