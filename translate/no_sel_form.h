// The SEL builder of a kind that has no SEL form in a variant: a missing
// record or buffer is refused like everywhere else, anything else has no
// encoding.
#pragma once

#include "translate/record_formats.h"

inline EFI_STATUS NoSelForm(const void *Record, const SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_NOT_FOUND;
}
