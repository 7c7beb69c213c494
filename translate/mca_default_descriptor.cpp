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

EFI_STATUS EncodeDescriptor(const McaErrorRecord &Record, const McaBankEntry &Entry, McaEntryKind Kind, void *Out) {
  for (const McaDescriptorRow &Row : DescriptorRows) {
    if (Row.Kind == Kind) {
      WriteMcaDescriptor(Row.Encoding, Record, Entry, ClassifyEccError, static_cast<SmbiosEventDescriptor *>(Out));
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

}  // namespace

EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out) {
  return ScanMcaEntries(Record, Out, EncodeDescriptor);
}

}  // namespace VariantDefault
