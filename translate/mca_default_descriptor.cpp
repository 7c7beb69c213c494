// VariantDefault::BuildMcaDescriptor: the descriptor of the first entry of a
// record that it can encode.
#include "translate/mca_builders.h"
#include "translate/mca_default_entry_scan.h"
#include "translate/mca_descriptor_encoding.h"

namespace VariantDefault {

namespace {

struct McaDescriptorRow {
  McaEntryKind Kind;
  McaDescriptorEncoding Encoding;
};

using enum McaSeverityRule;

constexpr McaDescriptorRow DescriptorRows[] = {
    {McaEntryKind::UmcDramEcc, {true, 0, 0x00, None, false, 0x00, false}},
    {McaEntryKind::UmcAddress4, {false, SmbiosEventOem, 0x10, None, false, 0x01, false}},
    {McaEntryKind::UmcAddress5, {false, SmbiosEventOem, 0x20, None, false, 0x01, false}},
    // Neither SyndV nor UC is looked at: code and fourth byte come from MCA_SYND.
    {McaEntryKind::DataFabric, {false, SmbiosEventOem, 0x30, InfoLowBits, true, 0, true}},
};

}  // namespace

EFI_STATUS EncodeMcaDescriptor(const McaErrorRecord &Record, const McaEntryScan &Scan, SmbiosEventDescriptor *Out) {
  if (Scan.Entry == nullptr) {
    return EFI_NOT_FOUND;
  }
  for (const McaDescriptorRow &Row : DescriptorRows) {
    if (Row.Kind == Scan.Kind) {
      WriteMcaDescriptor(Row.Encoding, Record, *Scan.Entry, ClassifyEccError, Out);
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EncodeMcaDescriptor(*Record, ScanMcaEntries(*Record), Out);
}

}  // namespace VariantDefault
