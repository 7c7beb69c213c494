// The name of ErrorLogDxe's file in a firmware volume. The driver's FFS file
// (ErrorLogDxe.ffs, built by the firmware preset) carries this GUID, and an
// image the DXE core dispatches from that file has it in the firmware-file
// node of its loaded-image device path. Chosen once for this driver; a
// platform includes the file under this name and never changes it.
#pragma once

#include "efi_guid.h"

// {922EABBB-C6DB-4120-ADDA-21EB8F7063F9}
inline constexpr EFI_GUID ErrorLogDxeFileGuid = {
    0x922EABBB, 0xC6DB, 0x4120, {0xAD, 0xDA, 0x21, 0xEB, 0x8F, 0x70, 0x63, 0xF9}};
