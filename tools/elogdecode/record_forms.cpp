/*
 * Builds the list of forms for each variant. Machine-check forms come from the driver's own rows,
 * so they follow those tables, while the other report kinds are spelled out in AddOtherForms. A
 * form starts from the base report of its kind; then conditions pin fields, and enumerated, wide
 * and packed fields say which report values reach the record's bytes. Finish sorts the enumerated
 * fields, so it has to run before a form that has any is copied into the list. FormsOf keeps the
 * finished lists for the life of the program.
 */
#include "tools/elogdecode/record_forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/elogdecode/bank_kind_names.h"
#include "tools/elogdecode/driver_tables.h"
#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

namespace tables = driver_tables;

using tables::DescriptorEventDetail;
using tables::SelEventData2;
using tables::SelEventData3;
constexpr unsigned LocationShift = 4;  // (Socket << 4 | Die)
// Upper end of the ext range, needed to write "any ext but this one" as ranges.
constexpr uint64_t ExtMax = 0x3F;
constexpr uint64_t Oem60ReportedFlag = 0x4;
constexpr unsigned Oem50CodeShift = 18;

const ReportField *Field(ReportKind kind, std::string_view name) {
  const ReportField *f = FindField(kind, name);
  // Callers store or dereference the result unchecked, so a name the kind does not have stops the
  // program at once.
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

// The caller vouches for complete; nothing here compares the list with the field's range.
EnumField Numbers(const ReportField *field, const std::vector<uint64_t> &values, bool complete) {
  EnumField e{field, ~uint64_t{0}, {}, complete};
  for (uint64_t v : values) e.values.push_back(Number(v, field->hex));
  return e;
}

EnumField Severity() {
  EnumField e{Mca("severity"), ~uint64_t{0}, {}, true};
  e.values.push_back({"corrected", Constraint::Named({"corrected"}), {SeverityCorrected}});
  e.values.push_back({"deferred", Constraint::Named({"deferred"}), {SeverityDeferred}});
  // Two raw severities share one name, so an answer does not tell them apart. The plain one stands
  // first and is therefore the one the search uses.
  e.values.push_back({"uncorrectable", Constraint::Named({"uncorrectable"}),
                      {SeverityUncorrectable, SeverityUncorrectableDeferred}});
  return e;
}

EnumField SyndromeType() {
  EnumField e{Mca("syndrome_type"), ~uint64_t{0}, {}, true};
  e.values.push_back({"2", Constraint::Value(2), {2}});
  Constraint other = Constraint::Range(0, 1);
  other.Add(Constraint::Range(3, 7));
  // The samples 0 and 7 lie one on each side of the excluded 2, so both ranges are tried.
  e.values.push_back({"other than 2", other, {0, 7}});
  return e;
}

EnumField EccClass() {
  EnumField e{Mca("ecc_class"), ~uint64_t{0}, {}, true};
  for (uint64_t raw : {EccNone, EccSingleBit, EccMultiBit}) {
    // The label and the constraint take the same name, so what is shown and what is matched cannot
    // drift apart.
    const std::string name(EccClassName(raw));
    e.values.push_back({name, Constraint::Named({name}), {raw}});
  }
  return e;
}

// The memory controller's instances from its table, and one it does not list.
EnumField UmcInstance() {
  EnumField e{Mca("instance"), ~uint64_t{0}, {}, true};
  const std::vector<tables::InstanceEntry> entries = tables::UmcInstances();
  for (const tables::InstanceEntry &entry : entries) {
    const std::string label = std::to_string(entry.index) + " (InstanceId " + HexText(entry.instanceId, 8) + ")";
    // The constraint speaks of the index, while the raw value is the InstanceId that leads to it.
    e.values.push_back({label, Constraint::Value(entry.index), {entry.instanceId}});
  }
  // The end marker itself never matches an entry.
  e.values.push_back({"none (an InstanceId the table does not list)", Constraint::Value(tables::UnknownInstanceIndex()),
                      {tables::InstanceTableEnd(), 0}});
  return e;
}

// ErrorAddr bits 35:32: no bit set, or the lowest set one.
EnumField AddressBit() {
  EnumField e{Mca("addr_lowest_bit"), ~uint64_t{0}, {}, true};
  e.values.push_back({"none set", Constraint::Value(0xFF), {0}});
  for (unsigned bit = 0; bit < 4; ++bit) {
    // Only the lowest set bit matters, so one bit alone stands for all addresses that also have
    // higher ones set. For bit 2 the label is "bit 34", the constraint 2 and the raw value 1 <<
    // 34.
    e.values.push_back({"bit " + std::to_string(32 + bit), Constraint::Value(bit), {uint64_t{1} << (32 + bit)}});
  }
  return e;
}

// A u32 field read as 0, 1 or anything else.
EnumField LowSeverityClasses(ReportKind kind) {
  EnumField e{Field(kind, "severity"), ~uint64_t{0}, {}, true};
  e.values.push_back(Number(0));
  e.values.push_back(Number(1));
  // The samples are the lower edge, a value in between and the largest u32, since one constraint
  // has to hold for the whole range.
  e.values.push_back({"2 or above", Constraint::Range(2, 0xFFFFFFFF), {2, 7, 0xFFFFFFFF}});
  return e;
}

EnumField ReportedFlag() {
  // The mask confines the field to bit 2; the other bits of flags are no part of what these values
  // claim.
  EnumField e{Field(ReportKind::Oem60, "flags"), Oem60ReportedFlag, {}, true};
  e.values.push_back({"bit 2 clear", Constraint::Value(0, Oem60ReportedFlag), {0}});
  e.values.push_back({"bit 2 set", Constraint::Value(Oem60ReportedFlag, Oem60ReportedFlag), {Oem60ReportedFlag}});
  return e;
}

// The ranges 0-1 and 3-7 give 0, 1, 3 and 7; a range of one value gives it once. A constraint
// without ranges gives nothing.
std::vector<uint64_t> Endpoints(const Constraint &c) {
  std::vector<uint64_t> samples;
  for (const auto &[low, high] : c.ranges) {
    samples.push_back(low);
    if (high != low) samples.push_back(high);
  }
  return samples;
}

void AddCondition(RecordForm &form, const ReportField *field, const Constraint &constraint,
                  std::vector<uint64_t> samples = {}) {
  // A constraint without ranges needs samples from the caller, because the first sample is read
  // unconditionally below.
  if (samples.empty()) samples = Endpoints(constraint);
  // Writing the first sample into the base report makes the base meet the condition from the
  // start.
  field->set(form.base, samples.front());
  form.conditions.push_back({field, constraint, samples});
}

void AddBitCondition(RecordForm &form, const ReportField *field, tables::BitTest test) {
  // Any pins nothing, so the field keeps its base value and gets no condition.
  if (test == tables::BitTest::Any) return;
  AddCondition(form, field, Constraint::Value(test == tables::BitTest::Set ? 1 : 0));
}

// A row's kind and state tests as conditions; SyndV is enumerated where the
// row does not test it.
void AddMatch(RecordForm &form, const tables::BankMatch &match) {
  AddCondition(form, Mca("hardware_id"), Constraint::Value(match.hardwareId));
  // A row without a type applies to every mca_type, so none is pinned.
  if (match.mcaType) AddCondition(form, Mca("mca_type"), Constraint::Value(*match.mcaType));
  AddBitCondition(form, Mca("val"), match.val);
  if (match.ext == tables::ExtTest::Is) {
    AddCondition(form, Mca("ext"), Constraint::Value(match.extValue));
  } else if (match.ext == tables::ExtTest::IsNot) {
    Constraint other;
    // The guards keep the bounds inside the range: for an extValue of 0, subtracting 1u would wrap
    // round. An extValue of 5 gives 0-4 and 6-63; 0 gives 1-63 alone.
    if (match.extValue > 0) other.Add(Constraint::Range(0, match.extValue - 1u));
    if (match.extValue < ExtMax) other.Add(Constraint::Range(match.extValue + 1u, ExtMax));
    AddCondition(form, Mca("ext"), other);
  }
  AddBitCondition(form, Mca("syndv"), match.syndv);
  if (match.syndv == tables::BitTest::Any) form.enums.push_back(Numbers(Mca("syndv"), {0, 1}, true));
}

// Severity always; the parts of MCA_SYND the encoding reads.
void AddBankReads(RecordForm &form, const tables::BankReads &reads) {
  form.enums.push_back(Severity());
  // Two bits have four values and three bits have eight, so both lists are complete.
  if (reads.infoLowBits) form.enums.push_back(Numbers(Mca("info_bits_1_0"), {0, 1, 2, 3}, true));
  if (reads.infoDetailBits) form.enums.push_back(Numbers(Mca("info_bits_4_2"), {0, 1, 2, 3, 4, 5, 6, 7}, true));
  // The ECC class rests on the syndrome type: the two go together.
  if (reads.syndromeType || reads.eccClass) {
    form.enums.push_back(SyndromeType());
    form.enums.push_back(EccClass());
  }
}

// Socket 1 and die 2 give 0x12. The caller names the byte, since the SEL record and the descriptor
// hold it in different places.
PackedField Location(size_t byte) { return {Mca("socket"), Mca("die"), byte, LocationShift}; }

// Enumerated fields in the order of the kind's fields, the order they are set.
void Finish(RecordForm &form) {
  const auto &order = FieldsOf(form.entry, form.variant);
  // Fields are compared by pointer, so they have to be the same objects FieldsOf lists. One it
  // does not list would rank last.
  const auto rank = [&](const EnumField &e) {
    return std::find(order.begin(), order.end(), e.field) - order.begin();
  };
  std::stable_sort(form.enums.begin(), form.enums.end(),
                   [&](const EnumField &a, const EnumField &b) { return rank(a) < rank(b); });
}


RecordForm NewForm(Variant variant, RecordKind record, ReportKind entry, const std::string &slug,
                   const std::string &title) {
  RecordForm form;
  // Forms of one variant and record differ in their id only by the slug, so callers build a
  // separate slug for each form they add.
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

// The McaLocation channels whose code is the byte: the channel table read backwards.
std::vector<uint64_t> ChannelsOfCode(uint8_t code) {
  const std::vector<uint8_t> codes = tables::UmcChannelCodes();
  // Several channels may share a code, and all of them are returned: in a table of 0, 1, 0 the
  // code 0 gives channels 0 and 2.
  std::vector<uint64_t> channels;
  for (size_t c = 0; c < codes.size(); ++c) {
    if (codes[c] == code) channels.push_back(c);
  }
  // Channels past the table's end also give the unknown code, so all of them up to 0xFF are
  // candidates, next to any listed channel with that same code. A code found in neither way gives
  // an empty list.
  if (code == tables::UnknownChannelCode()) {
    for (uint64_t c = codes.size(); c <= 0xFF; ++c) channels.push_back(c);
  }
  return channels;
}

void AddF17M3McaForms(std::vector<RecordForm> &forms) {
  const Variant v = Variant::F17M3;
  for (const tables::F17M3SelRow &row : tables::F17M3SelRows()) {
    const BankKindName kind = NameOfBankKind(row.match.hardwareId, row.match.mcaType);
    // A bank other than the memory controller needs one form per row, with socket and die packed
    // into event data 2.
    if (!row.memoryController) {
      RecordForm form = NewForm(v, RecordKind::Sel, ReportKind::Mca, kind.slug, kind.name);
      AddMatch(form, row.match);
      AddBankReads(form, row.reads);
      form.packed.push_back(Location(SelEventData2));
      Finish(form);
      forms.push_back(form);
      continue;
    }
    // A memory-controller row becomes one form per ext value, because the ext decides which fields
    // fill event data 2 and 3.
    for (const tables::UmcExtRow &umc : tables::F17M3UmcExtRows()) {
      RecordForm form = NewForm(v, RecordKind::Sel, ReportKind::Mca, kind.slug + "-ext" + std::to_string(umc.ext),
                                UmcTitle(kind.name.c_str(), umc.dramEcc, umc.ext));
      // The row is copied so that its ext test can be replaced by a test for this one value; the
      // other tests stay as the row has them.
      tables::BankMatch match = row.match;
      match.ext = tables::ExtTest::Is;
      match.extValue = umc.ext;
      AddMatch(form, match);
      // The sample is passed explicitly because this condition is given by name, while the base
      // report needs a raw value.
      AddCondition(form, Mca("location"), Constraint::Named({std::string(LocationName(LocationGiven))}),
                   {LocationGiven});
      AddBankReads(form, row.reads);
      if (umc.dramEcc) {
        // The channel passes through a code table, so its values are looked up backwards by
        // ChannelsOfCode. The socket has no such function and is found by re-encoding.
        form.wide.push_back({Mca("location_channel"), SelEventData2, 0, 8, ChannelsOfCode});
        form.wide.push_back({Mca("location_socket"), SelEventData3, 0, 8, nullptr});
        form.notes.push_back("the channel and socket are the McaLocation's, not the record's");
      } else {
        // Without DRAM ECC, instance and address bit are enumerated instead of the channel, and
        // the socket is the report's own field.
        form.enums.push_back(UmcInstance());
        form.enums.push_back(AddressBit());
        form.wide.push_back({Mca("socket"), SelEventData3, 0, 8, nullptr});
      }
      Finish(form);
      forms.push_back(form);
    }
  }
  for (const tables::F17M3DescriptorRow &row : tables::F17M3DescriptorRows()) {
    // A row the driver does not encode gets no form, so no descriptor is ever explained by it.
    if (!row.encoded) continue;
    const BankKindName kind = NameOfBankKind(row.match.hardwareId, row.match.mcaType);
    std::string slug = kind.slug;
    std::string title = kind.name;
    // Only a row that tests for one ext can carry it in its name; the suffix keeps the memory
    // controller's rows apart.
    if (row.match.hardwareId == tables::UmcHardwareId() && row.match.ext == tables::ExtTest::Is) {
      slug += "-ext" + std::to_string(row.match.extValue);
      title = UmcTitle(kind.name.c_str(), row.reads.eccClass, row.match.extValue);
    }
    // Rows that differ only in their SyndV test would otherwise share an id and a title.
    if (row.match.syndv != tables::BitTest::Any) {
      slug += row.match.syndv == tables::BitTest::Set ? "-syndv" : "-no-syndv";
      title += row.match.syndv == tables::BitTest::Set ? ", syndrome valid" : ", no valid syndrome";
    }
    RecordForm form = NewForm(v, RecordKind::Descriptor, ReportKind::Mca, slug, title);
    AddMatch(form, row.match);
    AddBankReads(form, row.reads);
    if (row.reads.locationByte) form.packed.push_back(Location(DescriptorEventDetail));
    Finish(form);
    forms.push_back(form);
  }
}

void AddDefaultMcaForms(std::vector<RecordForm> &forms) {
  const Variant v = Variant::Default;
  for (const tables::DefaultEntryKind &kind : tables::DefaultEntryKinds()) {
    for (RecordKind record : {RecordKind::Sel, RecordKind::Descriptor}) {
      // The title quotes only the first ext, though all of them are enumerated below, so a
      // memory-controller kind needs at least one.
      const std::string title = kind.memoryController
                                    ? UmcTitle("memory controller (UMC) bank", kind.reads.eccClass, kind.exts.front())
                                    : std::string("Data Fabric bank");
      RecordForm form = NewForm(v, record, ReportKind::Mca, kind.name, title);
      // This variant's forms select by bank number and not by hardware ID. The list is marked
      // incomplete because other bank numbers exist.
      form.enums.push_back(Numbers(Mca("bank_number"), kind.banks, false));
      // val is a single bit, so two listed values cover it and one does not.
      form.enums.push_back(Numbers(Mca("val"), std::vector<uint64_t>(kind.vals.begin(), kind.vals.end()),
                                   kind.vals.size() == 2));
      form.enums.push_back(Numbers(Mca("ext"), std::vector<uint64_t>(kind.exts.begin(), kind.exts.end()), false));
      form.enums.push_back(Numbers(Mca("syndv"), {0, 1}, true));
      AddBankReads(form, kind.reads);
      if (kind.memoryController) {
        std::vector<uint64_t> dies;
        // The largest die is included: a maximum of 3 gives the four values 0 to 3.
        for (uint64_t die = 0; die <= tables::DefaultUmcMaxDie(); ++die) dies.push_back(die);
        form.enums.push_back(Numbers(Mca("die"), dies, false));
        // Only the SEL form ties the socket to a byte; the descriptor form leaves it open.
        if (record == RecordKind::Sel) form.wide.push_back({Mca("socket"), SelEventData3, 0, 8, nullptr});
      } else {
        form.packed.push_back(Location(record == RecordKind::Sel ? SelEventData2 : DescriptorEventDetail));
      }
      form.notes.push_back("the first of the record's 23 entries that the driver encodes; an entry whose "
                           "McaStatus is 0 holds no error");
      Finish(form);
      forms.push_back(form);
    }
  }
}

// The kinds other than machine checks: the same fields in both variants,
// each variant's builders decide what reaches which record.
void AddOtherForms(std::vector<RecordForm> &forms, Variant v) {
  for (RecordKind record : {RecordKind::Descriptor, RecordKind::Sel}) {
    const bool sel = record == RecordKind::Sel;
    RecordForm pcie = NewForm(v, record, ReportKind::Pcie, "pcie", "PCIe error");
    // Set for both records: the descriptor form has no wide or packed field, so the severity class
    // is all it enumerates.
    pcie.enums.push_back(LowSeverityClasses(ReportKind::Pcie));
    if (sel) {
      pcie.wide.push_back({Field(ReportKind::Pcie, "bus"), SelEventData2, 0, 8, nullptr});
      // Device 3 and function 2 give 3 << 3 | 2, which is 0x1A.
      pcie.packed.push_back({Field(ReportKind::Pcie, "device"), Field(ReportKind::Pcie, "function"), SelEventData3, 3});
    }
    Finish(pcie);
    forms.push_back(pcie);

    RecordForm memTest = NewForm(v, record, ReportKind::MemTest, "memtest", "memory-test error");
    if (sel) {
      memTest.wide.push_back({Field(ReportKind::MemTest, "socket"), SelEventData3, 0, 8, nullptr});
      // Channel 2 and DIMM 1 give 0x21.
      memTest.packed.push_back(
          {Field(ReportKind::MemTest, "channel"), Field(ReportKind::MemTest, "dimm"), SelEventData2, 4});
    }
    // No Finish here, as the form has no enumerated fields to sort.
    forms.push_back(memTest);

    // No field is pinned, enumerated or tied to a byte, so every field of this report is taken to
    // be open.
    forms.push_back(NewForm(v, record, ReportKind::Oem40, "oem40", "OEM error of LogOem40Error"));

    RecordForm oem50 = NewForm(v, record, ReportKind::Oem50, "oem50", "OEM error of LogOem50Error");
    if (!sel) {
      // Bits 18 to 25 of the error word reach the event detail: 0x140000 gives 5. The SEL form
      // names no such field.
      oem50.wide.push_back({Field(ReportKind::Oem50, "error_word"), DescriptorEventDetail, Oem50CodeShift, 8, nullptr});
    }
    forms.push_back(oem50);

    RecordForm oem60 = NewForm(v, record, ReportKind::Oem60, "oem60", "OEM error of LogOem60Error");
    oem60.enums.push_back(LowSeverityClasses(ReportKind::Oem60));
    oem60.enums.push_back(ReportedFlag());
    if (sel) oem60.wide.push_back({Field(ReportKind::Oem60, "error_id"), SelEventData2, 0, 8, nullptr});
    Finish(oem60);
    forms.push_back(oem60);
  }
}

std::vector<RecordForm> Build(Variant v) {
  std::vector<RecordForm> forms;
  if (v == Variant::F17M3) {
    AddF17M3McaForms(forms);
  } else {
    // Any variant other than F17M3 takes the default rows, just as FormsOf does below.
    AddDefaultMcaForms(forms);
  }
  AddOtherForms(forms, v);
  return forms;
}

}  // namespace

const std::vector<RecordForm> &FormsOf(Variant variant) {
  // Both lists are built on the first call, whichever variant is asked for. They are never changed
  // afterwards, so pointers to their forms stay valid.
  static const std::vector<RecordForm> defaultForms = Build(Variant::Default);
  static const std::vector<RecordForm> f17m3Forms = Build(Variant::F17M3);
  return variant == Variant::F17M3 ? f17m3Forms : defaultForms;
}

const char *EntryName(ReportKind kind) {
  // Leaving out a default case lets a compiler that checks enum switches report a new kind; the
  // return below serves only values outside the enum.
  switch (kind) {
    case ReportKind::Mca:
      return "LogMcaError";
    case ReportKind::Pcie:
      return "LogPcieError";
    case ReportKind::MemTest:
      return "LogMemTestError";
    case ReportKind::Oem40:
      return "LogOem40Error";
    case ReportKind::Oem50:
      return "LogOem50Error";
    case ReportKind::Oem60:
      return "LogOem60Error";
  }
  return "?";
}

}  // namespace elogdecode
