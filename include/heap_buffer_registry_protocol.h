// The heap-buffer HOB records and the registry's interface, with this driver's
// own UEFI base types. The declarations are in
// interface/heap_buffer_registry_protocol.h, which a platform's C modules read
// after MdePkg's Uefi.h.
#pragma once

#include "efi_base.h"
#include "interface/heap_buffer_registry_protocol.h"
