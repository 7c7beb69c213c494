/*
 * Builds the descriptor for both variants in one helper that takes the event code and copies eight
 * bits of the error word into the detail byte. The SEL builders only test their pointers and leave
 * the buffer as it was.
 */
#include "translate/oem50_builder.h"

#include "translate/no_sel_form.h"

namespace {

// 09 <code> <bits 25:18 of the error word>: the variants differ only in the
// event code.
EFI_STATUS BuildOem50DescriptorWithCode(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out,
                                        UINT8 EventCode) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventPciParity;
  Out->EventCode = EventCode;
  // An ErrorWord of 0x04940000 shifted right by 18 is 0x125; the mask drops bit 26 and leaves
  // 0x25.
  Out->EventDetail = static_cast<UINT8>((Record->ErrorWord >> 18) & 0xFF);
  return EFI_SUCCESS;
}

}  // namespace

namespace VariantDefault {

EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out) {
  return BuildOem50DescriptorWithCode(Record, Out, 0x05);
}

EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

}  // namespace VariantDefault

namespace VariantF17M3 {

EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out) {
  return BuildOem50DescriptorWithCode(Record, Out, 0x50);
}

EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

}  // namespace VariantF17M3
