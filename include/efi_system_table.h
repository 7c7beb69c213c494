// The UEFI system table, boot services and runtime services, every slot in
// UEFI order so that the firmware build calls the right pointer. Slots the
// driver and its test harness never call are kept as untyped pointers.
#pragma once

#include "efi_base.h"
#include "efi_guid.h"

// Common prefix of the system, boot services and runtime services tables. Its 24 bytes decide
// where slot 0 of both service tables lies, so the slot checks below build on this size.
struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32;
  UINT32 Reserved;
};
// One 8-byte and four 4-byte members give 8 + 16 = 24 with no padding.
static_assert(sizeof(EFI_TABLE_HEADER) == 24);
static_assert(offsetof(EFI_TABLE_HEADER, Revision) == 8);
static_assert(offsetof(EFI_TABLE_HEADER, HeaderSize) == 12);
static_assert(offsetof(EFI_TABLE_HEADER, CRC32) == 16);
static_assert(offsetof(EFI_TABLE_HEADER, Reserved) == 20);

// Belongs in Hdr.Signature of the system table; the two service tables carry signatures of their
// own.
inline constexpr UINT64 EfiSystemTableSignature = 0x5453595320494249ULL;

using EFI_UNUSED_SERVICE = void *;

using EFI_EVENT_NOTIFY = void(EFIAPI *)(EFI_EVENT Event, void *Context);
using EFI_IMAGE_UNLOAD = EFI_STATUS(EFIAPI *)(EFI_HANDLE ImageHandle);

// The firmware fills this table and calls go through it by position, so a member's offset matters
// and its name does not. Inserting, dropping or reordering a member would send every later call to
// a different service. Giving an untyped slot its real function type is harmless to the layout,
// since both kinds of pointer take 8 bytes. The trailing numbers are the slot indices checked
// below.
struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  // Returns the level in force before the call. That value is what RestoreTPL expects, so nested
  // raises must be undone in reverse order.
  EFI_TPL(EFIAPI *RaiseTPL)(EFI_TPL NewTpl);                                         // 0
  void(EFIAPI *RestoreTPL)(EFI_TPL OldTpl);                                          // 1
  EFI_UNUSED_SERVICE AllocatePages;                                                  // 2
  EFI_UNUSED_SERVICE FreePages;                                                      // 3
  EFI_UNUSED_SERVICE GetMemoryMap;                                                   // 4
  // The new block comes back through Buffer and is meaningful only on success; AllocPoolOfType
  // therefore ignores it when the status has the error bit.
  EFI_STATUS(EFIAPI *AllocatePool)(UINT32 PoolType, UINTN Size, void **Buffer);      // 5
  // Takes the very pointer AllocatePool stored; neither the size nor the memory type is passed
  // back.
  EFI_STATUS(EFIAPI *FreePool)(void *Buffer);                                        // 6
  // NotifyFunction runs at NotifyTpl and receives NotifyContext as its second argument, so the
  // context must live as long as the event can fire.
  EFI_STATUS(EFIAPI *CreateEvent)(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                  void *NotifyContext, EFI_EVENT *Event);            // 7
  EFI_UNUSED_SERVICE SetTimer;                                                       // 8
  EFI_UNUSED_SERVICE WaitForEvent;                                                   // 9
  EFI_STATUS(EFIAPI *SignalEvent)(EFI_EVENT Event);                                  // 10
  EFI_UNUSED_SERVICE CloseEvent;                                                     // 11
  EFI_UNUSED_SERVICE CheckEvent;                                                     // 12
  // Handle is in/out: a NULL *Handle is replaced by the new handle. The firmware keeps the
  // Interface pointer and not a copy of the record, so the record must stay in place while it is
  // installed.
  EFI_STATUS(EFIAPI *InstallProtocolInterface)(EFI_HANDLE *Handle, const EFI_GUID *Protocol,
                                               UINT32 InterfaceType, void *Interface);  // 13
  EFI_UNUSED_SERVICE ReinstallProtocolInterface;                                     // 14
  // Handle goes by value here, unlike in the install call, and Interface must be the pointer that
  // was installed.
  EFI_STATUS(EFIAPI *UninstallProtocolInterface)(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                                 void *Interface);                   // 15
  // Asks one given handle for a protocol, whereas LocateProtocol searches all handles.
  EFI_STATUS(EFIAPI *HandleProtocol)(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                     void **Interface);                              // 16
  EFI_UNUSED_SERVICE Reserved;                                                       // 17
  // The key stored in *Registration serves later as SearchKey of LocateHandle with
  // ByRegisterNotify, or as Registration of LocateProtocol, to reach newly installed instances.
  EFI_STATUS(EFIAPI *RegisterProtocolNotify)(const EFI_GUID *Protocol, EFI_EVENT Event,
                                             void **Registration);                   // 18
  // BufferSize is in/out and counts bytes, not handles: two handles need 16. When the buffer is
  // too small, the status is EFI_BUFFER_TOO_SMALL and the needed size is stored.
  EFI_STATUS(EFIAPI *LocateHandle)(UINT32 SearchType, const EFI_GUID *Protocol, void *SearchKey,
                                   UINTN *BufferSize, EFI_HANDLE *Buffer);           // 19
  EFI_UNUSED_SERVICE LocateDevicePath;                                               // 20
  EFI_UNUSED_SERVICE InstallConfigurationTable;                                      // 21
  // Loads the image without running it; the handle it stores goes to StartImage. With a
  // SourceBuffer the image comes from memory, SourceSize bytes long.
  EFI_STATUS(EFIAPI *LoadImage)(BOOLEAN BootPolicy, EFI_HANDLE ParentImageHandle, void *DevicePath,
                                void *SourceBuffer, UINTN SourceSize,
                                EFI_HANDLE *ImageHandle);                            // 22
  // Returns once the started image has returned or exited, so the status can be the image's own
  // result and not only a failure to start it.
  EFI_STATUS(EFIAPI *StartImage)(EFI_HANDLE ImageHandle, UINTN *ExitDataSize,
                                 CHAR16 **ExitData);                                 // 23
  EFI_UNUSED_SERVICE Exit;                                                           // 24
  EFI_UNUSED_SERVICE UnloadImage;                                                    // 25
  EFI_UNUSED_SERVICE ExitBootServices;                                               // 26
  EFI_UNUSED_SERVICE GetNextMonotonicCount;                                          // 27
  // Holds the processor for the whole time; one second is 1000000.
  EFI_STATUS(EFIAPI *Stall)(UINTN Microseconds);                                     // 28
  // Timeout counts seconds, unlike Stall, and zero switches the watchdog off.
  EFI_STATUS(EFIAPI *SetWatchdogTimer)(UINTN Timeout, UINT64 WatchdogCode, UINTN DataSize,
                                       CHAR16 *WatchdogData);                        // 29
  EFI_UNUSED_SERVICE ConnectController;                                              // 30
  EFI_UNUSED_SERVICE DisconnectController;                                           // 31
  EFI_UNUSED_SERVICE OpenProtocol;                                                   // 32
  EFI_UNUSED_SERVICE CloseProtocol;                                                  // 33
  EFI_UNUSED_SERVICE OpenProtocolInformation;                                        // 34
  EFI_UNUSED_SERVICE ProtocolsPerHandle;                                             // 35
  EFI_UNUSED_SERVICE LocateHandleBuffer;                                             // 36
  // With a NULL Registration it gives the first instance found. InitHeapBufferRegistry tests the
  // interface as well as the status, because a protocol may be installed with a NULL interface.
  EFI_STATUS(EFIAPI *LocateProtocol)(const EFI_GUID *Protocol, void *Registration,
                                     void **Interface);                              // 37
  EFI_UNUSED_SERVICE InstallMultipleProtocolInterfaces;                              // 38
  EFI_UNUSED_SERVICE UninstallMultipleProtocolInterfaces;                            // 39
  EFI_UNUSED_SERVICE CalculateCrc32;                                                 // 40
  EFI_UNUSED_SERVICE CopyMem;                                                        // 41
  EFI_UNUSED_SERVICE SetMem;                                                         // 42
  EFI_UNUSED_SERVICE CreateEventEx;                                                  // 43
};

// Ties a field to its slot at build time: 24 header bytes, then 8 for each slot before it.
// AllocatePool in slot 5 must lie at 24 + 40 = 64 and LocateProtocol in slot 37 at 24 + 296 = 320.
// A misplaced field stops the build with its name as the message.
#define EFI_BOOT_SERVICE_SLOT(Field, Slot) \
  static_assert(offsetof(EFI_BOOT_SERVICES, Field) == 24 + 8 * (Slot), #Field)
// Untyped slots are checked as well, since they hold the typed ones in place.
EFI_BOOT_SERVICE_SLOT(RaiseTPL, 0);
EFI_BOOT_SERVICE_SLOT(RestoreTPL, 1);
EFI_BOOT_SERVICE_SLOT(AllocatePages, 2);
EFI_BOOT_SERVICE_SLOT(FreePages, 3);
EFI_BOOT_SERVICE_SLOT(GetMemoryMap, 4);
EFI_BOOT_SERVICE_SLOT(AllocatePool, 5);
EFI_BOOT_SERVICE_SLOT(FreePool, 6);
EFI_BOOT_SERVICE_SLOT(CreateEvent, 7);
EFI_BOOT_SERVICE_SLOT(SetTimer, 8);
EFI_BOOT_SERVICE_SLOT(WaitForEvent, 9);
EFI_BOOT_SERVICE_SLOT(SignalEvent, 10);
EFI_BOOT_SERVICE_SLOT(CloseEvent, 11);
EFI_BOOT_SERVICE_SLOT(CheckEvent, 12);
EFI_BOOT_SERVICE_SLOT(InstallProtocolInterface, 13);
EFI_BOOT_SERVICE_SLOT(ReinstallProtocolInterface, 14);
EFI_BOOT_SERVICE_SLOT(UninstallProtocolInterface, 15);
EFI_BOOT_SERVICE_SLOT(HandleProtocol, 16);
EFI_BOOT_SERVICE_SLOT(Reserved, 17);
EFI_BOOT_SERVICE_SLOT(RegisterProtocolNotify, 18);
EFI_BOOT_SERVICE_SLOT(LocateHandle, 19);
EFI_BOOT_SERVICE_SLOT(LocateDevicePath, 20);
EFI_BOOT_SERVICE_SLOT(InstallConfigurationTable, 21);
EFI_BOOT_SERVICE_SLOT(LoadImage, 22);
EFI_BOOT_SERVICE_SLOT(StartImage, 23);
EFI_BOOT_SERVICE_SLOT(Exit, 24);
EFI_BOOT_SERVICE_SLOT(UnloadImage, 25);
EFI_BOOT_SERVICE_SLOT(ExitBootServices, 26);
EFI_BOOT_SERVICE_SLOT(GetNextMonotonicCount, 27);
EFI_BOOT_SERVICE_SLOT(Stall, 28);
EFI_BOOT_SERVICE_SLOT(SetWatchdogTimer, 29);
EFI_BOOT_SERVICE_SLOT(ConnectController, 30);
EFI_BOOT_SERVICE_SLOT(DisconnectController, 31);
EFI_BOOT_SERVICE_SLOT(OpenProtocol, 32);
EFI_BOOT_SERVICE_SLOT(CloseProtocol, 33);
EFI_BOOT_SERVICE_SLOT(OpenProtocolInformation, 34);
EFI_BOOT_SERVICE_SLOT(ProtocolsPerHandle, 35);
EFI_BOOT_SERVICE_SLOT(LocateHandleBuffer, 36);
EFI_BOOT_SERVICE_SLOT(LocateProtocol, 37);
EFI_BOOT_SERVICE_SLOT(InstallMultipleProtocolInterfaces, 38);
EFI_BOOT_SERVICE_SLOT(UninstallMultipleProtocolInterfaces, 39);
EFI_BOOT_SERVICE_SLOT(CalculateCrc32, 40);
EFI_BOOT_SERVICE_SLOT(CopyMem, 41);
EFI_BOOT_SERVICE_SLOT(SetMem, 42);
EFI_BOOT_SERVICE_SLOT(CreateEventEx, 43);
#undef EFI_BOOT_SERVICE_SLOT
// Slots 0 to 43 are 44 pointers, so 24 + 352 = 376 bytes. This also catches a member added at the
// end, which the offset checks would miss.
static_assert(sizeof(EFI_BOOT_SERVICES) == 24 + 8 * 44);

// Position decides here too. Only ResetSystem has a function type; another service needs its own
// before it can be called.
struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  EFI_UNUSED_SERVICE GetTime;                    // 0
  EFI_UNUSED_SERVICE SetTime;                    // 1
  EFI_UNUSED_SERVICE GetWakeupTime;              // 2
  EFI_UNUSED_SERVICE SetWakeupTime;              // 3
  EFI_UNUSED_SERVICE SetVirtualAddressMap;       // 4
  EFI_UNUSED_SERVICE ConvertPointer;             // 5
  EFI_UNUSED_SERVICE GetVariable;                // 6
  EFI_UNUSED_SERVICE GetNextVariableName;        // 7
  EFI_UNUSED_SERVICE SetVariable;                // 8
  EFI_UNUSED_SERVICE GetNextHighMonotonicCount;  // 9
  // Has no status to return, because a reset that takes place does not come back to the caller.
  // ResetType takes the EfiReset values.
  void(EFIAPI *ResetSystem)(UINT32 ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                            void *ResetData);    // 10
  EFI_UNUSED_SERVICE UpdateCapsule;              // 11
  EFI_UNUSED_SERVICE QueryCapsuleCapabilities;   // 12
  EFI_UNUSED_SERVICE QueryVariableInfo;          // 13
};
// Same formula as for the boot services, with this table's type: ResetSystem in slot 10 must lie
// at 24 + 80 = 104.
#define EFI_RUNTIME_SERVICE_SLOT(Field, Slot) \
  static_assert(offsetof(EFI_RUNTIME_SERVICES, Field) == 24 + 8 * (Slot), #Field)
EFI_RUNTIME_SERVICE_SLOT(GetTime, 0);
EFI_RUNTIME_SERVICE_SLOT(SetTime, 1);
EFI_RUNTIME_SERVICE_SLOT(GetWakeupTime, 2);
EFI_RUNTIME_SERVICE_SLOT(SetWakeupTime, 3);
EFI_RUNTIME_SERVICE_SLOT(SetVirtualAddressMap, 4);
EFI_RUNTIME_SERVICE_SLOT(ConvertPointer, 5);
EFI_RUNTIME_SERVICE_SLOT(GetVariable, 6);
EFI_RUNTIME_SERVICE_SLOT(GetNextVariableName, 7);
EFI_RUNTIME_SERVICE_SLOT(SetVariable, 8);
EFI_RUNTIME_SERVICE_SLOT(GetNextHighMonotonicCount, 9);
EFI_RUNTIME_SERVICE_SLOT(ResetSystem, 10);
EFI_RUNTIME_SERVICE_SLOT(UpdateCapsule, 11);
EFI_RUNTIME_SERVICE_SLOT(QueryCapsuleCapabilities, 12);
EFI_RUNTIME_SERVICE_SLOT(QueryVariableInfo, 13);
#undef EFI_RUNTIME_SERVICE_SLOT
// 14 slots give 24 + 112 = 136 bytes.
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 24 + 8 * 14);

// One entry of an array that has no terminator; its length is NumberOfTableEntries. The GUID tells
// what VendorTable points to: for HobListGuid, FetchHobList takes it as the first HOB.
struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  void *VendorTable;
};
// The size is also the array's stride, so entry 2 starts 48 bytes in. A different size would make
// LookupConfigTable misread every entry after the first.
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 24);
static_assert(offsetof(EFI_CONFIGURATION_TABLE, VendorTable) == 16);

// The root from which both service tables and the configuration table are reached. The untyped
// console members are there to keep the later offsets right.
struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16 *FirmwareVendor;
  // Ends at 36; the compiler adds 4 bytes of padding so that the next pointer starts at 40.
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  void *ConIn;
  EFI_HANDLE ConsoleOutHandle;
  void *ConOut;
  EFI_HANDLE StandardErrorHandle;
  void *StdErr;
  EFI_RUNTIME_SERVICES *RuntimeServices;
  EFI_BOOT_SERVICES *BootServices;
  // Installing or removing a configuration table can change this count and the array pointer, so
  // read the two together and do not keep copies.
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE *ConfigurationTable;
};
// These offsets include the alignment padding, so packing the struct or changing a member's width
// stops the build.
static_assert(offsetof(EFI_SYSTEM_TABLE, FirmwareVendor) == 24);
static_assert(offsetof(EFI_SYSTEM_TABLE, FirmwareRevision) == 32);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConsoleInHandle) == 40);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConIn) == 48);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConsoleOutHandle) == 56);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConOut) == 64);
static_assert(offsetof(EFI_SYSTEM_TABLE, StandardErrorHandle) == 72);
static_assert(offsetof(EFI_SYSTEM_TABLE, StdErr) == 80);
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 88);
static_assert(offsetof(EFI_SYSTEM_TABLE, BootServices) == 96);
static_assert(offsetof(EFI_SYSTEM_TABLE, NumberOfTableEntries) == 104);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 112);
static_assert(sizeof(EFI_SYSTEM_TABLE) == 120);

// The record found on an image's handle under LoadedImageProtocolGuid. The firmware lays it out,
// so the member order is fixed just as in the tables above.
struct EFI_LOADED_IMAGE_PROTOCOL {
  UINT32 Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  EFI_HANDLE DeviceHandle;
  void *FilePath;
  void *Reserved;
  // Counts bytes, not characters. Padding from 52 to 56 follows, before the pointer.
  UINT32 LoadOptionsSize;
  void *LoadOptions;
  void *ImageBase;
  UINT64 ImageSize;
  // The two 32-bit memory types share the 8 bytes from 80 to 87, which puts Unload at 88 without
  // padding.
  UINT32 ImageCodeType;
  UINT32 ImageDataType;
  // The image sets this itself if it can be unloaded; while it is NULL, a request to unload the
  // started image is refused.
  EFI_IMAGE_UNLOAD Unload;
};
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, Revision) == 0);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ParentHandle) == 8);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, SystemTable) == 16);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle) == 24);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, FilePath) == 32);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, Reserved) == 40);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptionsSize) == 48);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions) == 56);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageBase) == 64);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageSize) == 72);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageCodeType) == 80);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageDataType) == 84);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, Unload) == 88);
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 96);
