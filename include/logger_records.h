// The event descriptor and the SEL record handed to the loggers, with this
// driver's own UEFI base types. The declarations are in
// interface/logger_records.h, which a platform's C modules read after MdePkg's
// Uefi.h.
#pragma once

#include "efi_base.h"
#include "interface/logger_records.h"
