/*
 * Fills the three descriptor bytes for both variants through one shared helper, each variant
 * passing its own event code. The SEL builders delegate to NoSelForm, which never returns
 * EFI_SUCCESS, so a caller that sends only on success sends no SEL record.
 */
#include "translate/oem40_builder.h"

#include "translate/no_sel_form.h"

namespace {

// 09 <code> 00: the variants differ only in the event code.
EFI_STATUS BuildOem40DescriptorWithCode(const void *Record, SmbiosEventDescriptor *Out, UINT8 EventCode) {
  // Checked before the first store, so a refused call leaves Out unchanged.
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventPciParity;
  Out->EventCode = EventCode;
  Out->EventDetail = 0x00;
  return EFI_SUCCESS;
}

}  // namespace

namespace VariantDefault {

EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out) {
  return BuildOem40DescriptorWithCode(Record, Out, 0x04);
}

EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

}  // namespace VariantDefault

namespace VariantF17M3 {

EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out) {
  return BuildOem40DescriptorWithCode(Record, Out, 0x40);
}

EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

}  // namespace VariantF17M3
