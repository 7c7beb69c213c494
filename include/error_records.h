// The input records of the entries other than LogMcaError, with this driver's
// own UEFI base types. The declarations are in interface/error_records.h, which
// a platform's C modules read after MdePkg's Uefi.h.
#pragma once

#include "efi_base.h"
#include "interface/error_records.h"
