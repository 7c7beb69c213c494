// Reads of the system management network through the SMN index/data register
// pair of a bus (device 0, function 0, registers 0xB8 and 0xBC). The pair is
// one hardware resource: nothing else may use it between the two accesses.
#pragma once

#include "efi_base.h"

inline constexpr UINT32 SmnIndexRegister = 0xB8;
inline constexpr UINT32 SmnDataRegister = 0xBC;

// One write of Address to the index register, one read of the data register.
void SmnRead32(UINT32 Bus, UINT32 Address, UINT32 *Result);
