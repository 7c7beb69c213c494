// The input records of LogMcaError, with this driver's own UEFI base types. The
// declarations are in interface/mca_error_record.h, which a platform's C
// modules read after MdePkg's Uefi.h.
#pragma once

#include "efi_base.h"
#include "interface/mca_error_record.h"
