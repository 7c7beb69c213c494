// Reads a named item of QEMU's firmware configuration device (I/O ports
// 0x510/0x511): the boot-test script passes the harness its scenario as
// -fw_cfg name=opt/errorlog/scenario,string=NAME.
#pragma once

#include "efi_base.h"

// Copies the item into Buffer (terminated; truncated to BufferSize - 1) and
// returns TRUE, or returns FALSE when the device or the item is absent.
BOOLEAN ReadFwCfgString(const CHAR8 *Name, CHAR8 *Buffer, UINTN BufferSize);
