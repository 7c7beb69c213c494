// The VariantDefault descriptor rows: the encoding of each entry kind.
// EncodeMcaDescriptor takes the row of the kind the scan found.
#pragma once

#include "translate/mca_default_entry_kinds.h"
#include "translate/mca_descriptor_encoding.h"

namespace VariantDefault {

struct McaDescriptorRow {
  McaEntryKind Kind;
  McaDescriptorEncoding Encoding;
};

namespace McaDescriptorRowNames {
using enum McaSeverityRule;

// Encoding: {type from ECC class, type, code, code severity, detail is the
// location byte, detail, extra from ErrorInformation}.
inline constexpr McaDescriptorRow DescriptorRows[] = {
    {McaEntryKind::UmcDramEcc, {true, 0, 0x00, None, false, 0x00, false}},
    {McaEntryKind::UmcAddress4, {false, SmbiosEventOem, 0x10, None, false, 0x01, false}},
    {McaEntryKind::UmcAddress5, {false, SmbiosEventOem, 0x20, None, false, 0x01, false}},
    // Neither SyndV nor UC is looked at: code and fourth byte come from MCA_SYND.
    {McaEntryKind::DataFabric, {false, SmbiosEventOem, 0x30, InfoLowBits, true, 0, true}},
};
}  // namespace McaDescriptorRowNames

using McaDescriptorRowNames::DescriptorRows;

}  // namespace VariantDefault
