// The text %r prints for a status: "Success", "Not Found", ...; "Error N" or
// "Warning N" (N in hexadecimal, without the error bit) for other values.
#pragma once

#include "efi_base.h"

// The name of a known status, or NULL.
const CHAR8 *StatusText(EFI_STATUS Status);
