// Where a protocol came from: the loaded image whose memory holds an
// address, and the firmware-file node of an image's device path (the FFS
// file the DXE core dispatched it from).
#pragma once

#include "efi_guid.h"
#include "efi_system_table.h"

// {220E73B6-6BDB-4413-8405-B974B108619A}
inline constexpr EFI_GUID FirmwareVolume2ProtocolGuid = {
    0x220E73B6, 0x6BDB, 0x4413, {0x84, 0x05, 0xB9, 0x74, 0xB1, 0x08, 0x61, 0x9A}};
inline constexpr UINT32 EfiBootServicesCode = 3;

bool ImageHolds(const EFI_LOADED_IMAGE_PROTOCOL *Image, const void *Address);

// The one loaded image holding Address (its handle in *Handle); NULL when
// none or several do.
EFI_LOADED_IMAGE_PROTOCOL *ImageHolding(EFI_BOOT_SERVICES *BootServices, const void *Address, EFI_HANDLE *Handle);

// The file GUID of the firmware-file node (media, subtype 6) in the image's
// FilePath, or NULL when its path has none.
const EFI_GUID *FirmwareFileName(const EFI_LOADED_IMAGE_PROTOCOL *Image);
