// Classification of a memory ECC error as single-bit or multi-bit from its
// MCA_SYND value and the memory's ECC symbol size.
#pragma once

#include "efi_base.h"
#include "translate/record_formats.h"

enum EccErrorClass : UINT8 {
  EccClassNone = 0,  // no usable syndrome
  EccClassSingleBit = 1,
  EccClassMultiBit = 2,
};

// The SMBIOS event type of each class: parity, single-bit ECC, multi-bit ECC.
inline constexpr UINT8 EccClassEventTypes[] = {SmbiosEventParityMemory, SmbiosEventSingleBitEcc,
                                               SmbiosEventMultiBitEcc};
constexpr UINT8 SmbiosEventTypeOfEccClass(EccErrorClass Class) {
  return Class < sizeof(EccClassEventTypes) ? EccClassEventTypes[Class] : EccClassEventTypes[EccClassNone];
}

using EccErrorClassifier = EccErrorClass (*)(UINT64 McaSynd);

namespace VariantDefault {
// 1 for a multi-bit error, 0 for a single-bit error, at symbol size 4 or 8.
UINT8 IsMultiBitEcc(UINT8 Symbol, UINT32 Syndrome);
EccErrorClass ClassifyEccError(UINT64 McaSynd);
}  // namespace VariantDefault

namespace VariantF17M3 {
// The same at symbol size 4, 8 or 16.
UINT8 IsMultiBitEcc(UINT8 Symbol, UINT32 Syndrome);
EccErrorClass ClassifyEccError(UINT64 McaSynd);
}  // namespace VariantF17M3
