/*
 * Gives report fields their reader-facing label and role from one constant table, searched by
 * report kind and field name, and explains severity values for the two kinds that have such an
 * explanation. A field without a row is still shown, as a detail under its own label.
 */
#include "tools/elogdecode/reader_terms.h"

namespace elogdecode {

namespace {

struct Row {
  ReportKind kind;
  std::string_view field;
  ReaderRole role;
  std::string_view label;
  bool memory = false;  // says where only for a memory error
};

using enum ReaderRole;

// The same field name can have a row per kind with different settings: "dimm" is marked
// memory-only under Mca, where other errors have no DIMM, but not under MemTest. The first
// matching row wins, so a pair of kind and name should occur once.
constexpr Row Rows[] = {
    {ReportKind::Mca, "hardware_id", Unit, "unit kind (HardwareID)"},
    {ReportKind::Mca, "mca_type", Unit, "unit type (McaType)"},
    {ReportKind::Mca, "ext", Unit, "error kind (extended error code)"},
    {ReportKind::Mca, "socket", Where, "socket"},
    {ReportKind::Mca, "die", Where, "die"},
    {ReportKind::Mca, "location_socket", Where, "socket of the failing channel", true},
    {ReportKind::Mca, "location_channel", Where, "memory channel", true},
    {ReportKind::Mca, "instance", Where, "memory controller", true},
    {ReportKind::Mca, "bank_number", Where, "machine-check bank"},
    {ReportKind::Mca, "entry", Detail, "entry of the report"},
    {ReportKind::Mca, "bank_index", Detail, "bank of the report"},
    {ReportKind::Mca, "dimm", Where, "DIMM", true},
    {ReportKind::Mca, "severity", Severity, "severity"},
    {ReportKind::Mca, "val", Unit, "status valid"},
    {ReportKind::Mca, "syndv", Detail, "syndrome valid"},
    {ReportKind::Mca, "syndrome_type", Detail, "syndrome type"},
    {ReportKind::Mca, "ecc_class", Detail, "ECC error"},
    {ReportKind::Mca, "info_bits_1_0", Detail, "error information bits 1:0"},
    {ReportKind::Mca, "info_bits_4_2", Detail, "error information bits 4:2"},
    {ReportKind::Mca, "addr_lowest_bit", Detail, "lowest set bit of the error address bits 35:32"},
    {ReportKind::Mca, "location", Unit, "location of the failing channel"},
    {ReportKind::Pcie, "severity", Severity, "severity"},
    {ReportKind::Pcie, "bus", Where, "PCI bus"},
    {ReportKind::Pcie, "device", Where, "device"},
    {ReportKind::Pcie, "function", Where, "function"},
    {ReportKind::MemTest, "socket", Where, "socket"},
    {ReportKind::MemTest, "channel", Where, "memory channel"},
    {ReportKind::MemTest, "dimm", Where, "DIMM"},
    {ReportKind::Oem50, "error_word", Detail, "OEM error word"},
    {ReportKind::Oem60, "severity", Severity, "severity"},
    {ReportKind::Oem60, "flags", Detail, "OEM flags"},
    {ReportKind::Oem60, "error_id", Detail, "OEM error ID"},
};

}  // namespace

// The label is a view, either of a literal in the table or of the field's own label, so in the
// second case it is valid only as long as that text is.
ReaderTerm ReaderTermOf(ReportKind kind, const ReportField &field) {
  for (const Row &row : Rows) {
    if (row.kind == kind && row.field == field.name) return {row.role, row.label, row.memory};
  }
  return {Detail, field.label};
}

// For Pcie, raw values 0 and 1 both mean SERR and anything from 2 up means PERR. For Oem60 only 1
// selects offset 2; any other value, 0 included, reads as offset 1. Other kinds return an empty
// view.
std::string_view SeverityMeaning(ReportKind kind, uint64_t raw) {
  if (kind == ReportKind::Pcie) return raw <= 1 ? "system error (PCI SERR)" : "parity error (PCI PERR)";
  if (kind == ReportKind::Oem60) return raw == 1 ? "Event Data 1 offset 2" : "Event Data 1 offset 1";
  return {};
}

}  // namespace elogdecode
