// ErrorLogProtocol, the table of error-report entries, with this driver's own
// UEFI base types. The declarations are in interface/error_log_protocol.h,
// which a platform's C modules read after MdePkg's Uefi.h.
#pragma once

#include "efi_base.h"
#include "interface/error_log_protocol.h"
