/* The UEFI base types a C module of a platform build has from its Uefi.h, as
   far as the interface headers use them, with MdePkg's X64 widths: given
   first to each header of include/interface/ when it is compiled as C. */
#ifndef C_BASE_TYPES_H_
#define C_BASE_TYPES_H_

typedef unsigned char UINT8;
typedef unsigned short UINT16;
typedef unsigned int UINT32;
typedef unsigned long long UINT64;
typedef signed char INT8;
typedef short INT16;
typedef int INT32;
typedef long long INT64;
typedef UINT64 UINTN;
typedef INT64 INTN;
typedef unsigned char BOOLEAN;
typedef char CHAR8;
typedef unsigned short CHAR16;
typedef UINTN EFI_STATUS;

#define EFIAPI __attribute__((ms_abi))

#endif
