/* What a module's AutoGen.h gives the KCS transfer code, for its host build:
   the base types, MdePkg's modifiers and the status values it returns. */
#ifndef KCS_HOST_BASE_H_
#define KCS_HOST_BASE_H_

#include "c_base_types.h"

#define VOID void
#define CONST const
#define STATIC static
#define IN
#define OUT
#define TRUE ((BOOLEAN)1)
#define FALSE ((BOOLEAN)0)
#ifndef NULL
#define NULL ((void *)0)
#endif

#define KCS_HOST_ERROR(Code) ((EFI_STATUS)(0x8000000000000000ULL | (Code)))
#define EFI_SUCCESS ((EFI_STATUS)0)
#define EFI_INVALID_PARAMETER KCS_HOST_ERROR(2)
#define EFI_BUFFER_TOO_SMALL KCS_HOST_ERROR(5)
#define EFI_NOT_READY KCS_HOST_ERROR(6)
#define EFI_DEVICE_ERROR KCS_HOST_ERROR(7)
#define EFI_TIMEOUT KCS_HOST_ERROR(18)
#define EFI_ERROR(Status) (((INTN)(Status)) < 0)

#endif
