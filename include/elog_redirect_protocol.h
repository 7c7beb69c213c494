// ElogRedirectProtocol, the event loggers' interface, with this driver's own
// UEFI base types. The declarations are in interface/elog_redirect_protocol.h,
// which a platform's C modules read after MdePkg's Uefi.h.
#pragma once

#include "efi_base.h"
#include "interface/elog_redirect_protocol.h"
