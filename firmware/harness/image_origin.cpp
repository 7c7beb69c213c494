/*
 * Finds which loaded image covers an address by testing the range of each handle that carries the
 * loaded-image protocol, and walks an image's device path for a firmware file name. ImageHolding
 * refills one static handle array on every call, while the other two functions work only on the
 * image passed in.
 */
#include "firmware/harness/image_origin.h"

namespace {

constexpr UINT8 MediaDevicePath = 0x04;
constexpr UINT8 FirmwareFileSubtype = 0x06;
constexpr UINT8 EndDevicePath = 0x7F;
constexpr UINT16 FirmwareFileNodeLength = 4 + sizeof(EFI_GUID);
constexpr UINTN MaxDevicePathNodes = 64;
constexpr UINTN MaxImages = 512;

constinit EFI_HANDLE ImageHandles[MaxImages] = {};

}  // namespace

bool ImageHolds(const EFI_LOADED_IMAGE_PROTOCOL *Image, const void *Address) {
  const UINTN Base = reinterpret_cast<UINTN>(Image->ImageBase);
  const UINTN At = reinterpret_cast<UINTN>(Address);
  // Comparing the offset avoids computing Base + ImageSize, which could wrap. With base 0x1000 and
  // size 0x200, 0x11FF is inside and 0x1200 is not.
  return At >= Base && At - Base < Image->ImageSize;
}

EFI_LOADED_IMAGE_PROTOCOL *ImageHolding(EFI_BOOT_SERVICES *BootServices, const void *Address, EFI_HANDLE *Handle) {
  UINTN Size = sizeof(ImageHandles);
  if (EfiError(BootServices->LocateHandle(ByProtocol, &LoadedImageProtocolGuid, nullptr, &Size, ImageHandles))) {
    return nullptr;
  }
  EFI_LOADED_IMAGE_PROTOCOL *Found = nullptr;
  UINTN Holders = 0;
  for (UINTN I = 0; I < Size / sizeof(EFI_HANDLE); ++I) {
    EFI_LOADED_IMAGE_PROTOCOL *Image = nullptr;
    if (EfiError(BootServices->HandleProtocol(ImageHandles[I], &LoadedImageProtocolGuid,
                                              reinterpret_cast<void **>(&Image))) ||
        Image == nullptr || !ImageHolds(Image, Address)) {
      continue;
    }
    ++Holders;
    Found = Image;
    // Written at each match, so the handle means something only when the function returns an
    // image.
    if (Handle != nullptr) *Handle = ImageHandles[I];
  }
  return Holders == 1 ? Found : nullptr;
}

const EFI_GUID *FirmwareFileName(const EFI_LOADED_IMAGE_PROTOCOL *Image) {
  const UINT8 *Node = static_cast<const UINT8 *>(Image->FilePath);
  for (UINTN Step = 0; Node != nullptr && Step < MaxDevicePathNodes; ++Step) {
    const UINT8 Type = Node[0];
    const UINT8 Subtype = Node[1];
    const UINT16 Length = static_cast<UINT16>(Node[2] | (Node[3] << 8));
    // A length below the 4-byte node header is malformed, and zero would keep the walk on the same
    // node.
    if (Type == EndDevicePath || Length < 4) return nullptr;
    if (Type == MediaDevicePath && Subtype == FirmwareFileSubtype && Length == FirmwareFileNodeLength) {
      return reinterpret_cast<const EFI_GUID *>(Node + 4);
    }
    Node += Length;
  }
  return nullptr;
}
