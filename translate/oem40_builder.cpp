#include "translate/oem40_builder.h"

namespace VariantDefault {

// 09 04 00: a PCI parity event with code 0x04.
EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventPciParity;
  Out->EventCode = 0x04;
  Out->EventDetail = 0x00;
  return EFI_SUCCESS;
}

EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_NOT_FOUND;
}

}  // namespace VariantDefault

namespace VariantF17M3 {

// 09 40 00: a PCI parity event with code 0x40.
EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventPciParity;
  Out->EventCode = 0x40;
  Out->EventDetail = 0x00;
  return EFI_SUCCESS;
}

EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_NOT_FOUND;
}

}  // namespace VariantF17M3
