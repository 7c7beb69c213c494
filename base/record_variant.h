// RecordVariant: which record encoding the translation uses, chosen once at
// initialisation from the processor signature before ErrorLogProtocol is
// installed, and only read afterwards.
#pragma once

#include "efi_base.h"

inline constexpr UINT8 RecordVariantDefault = 0;
inline constexpr UINT8 RecordVariantF17M3 = 1;

extern UINT8 RecordVariant;
