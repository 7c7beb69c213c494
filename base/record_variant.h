// RecordVariant: which record encoding the translation uses, chosen once at
// initialisation from the processor signature before ErrorLogProtocol is
// installed, and only read afterwards.
#pragma once

#include "efi_base.h"

inline constexpr UINT8 RecordVariantDefault = 0;
inline constexpr UINT8 RecordVariantF17M3 = 1;
// Tables with one slot per variant are indexed by the two values above.
inline constexpr UINT8 RecordVariantCount = 2;

extern UINT8 RecordVariant;

// The entries select VariantF17M3 only for the value 1 and VariantDefault
// for any other, so that no value of the byte can index past a table.
inline UINT8 ActiveRecordVariant() {
  return RecordVariant == RecordVariantF17M3 ? RecordVariantF17M3 : RecordVariantDefault;
}
