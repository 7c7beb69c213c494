#include "translate/oem50_builder.h"

namespace {

constexpr UINT8 Oem50CodeByte(UINT32 ErrorWord) { return static_cast<UINT8>((ErrorWord >> 18) & 0xFF); }

}  // namespace

namespace VariantDefault {

// 09 05 <code byte>.
EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventPciParity;
  Out->EventCode = 0x05;
  Out->EventDetail = Oem50CodeByte(Record->ErrorWord);
  return EFI_SUCCESS;
}

EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_NOT_FOUND;
}

}  // namespace VariantDefault

namespace VariantF17M3 {

// 09 50 <code byte>.
EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventPciParity;
  Out->EventCode = 0x50;
  Out->EventDetail = Oem50CodeByte(Record->ErrorWord);
  return EFI_SUCCESS;
}

EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_NOT_FOUND;
}

}  // namespace VariantF17M3
