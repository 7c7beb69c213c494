// ERRORLOG_DRIVER_IMAGE is the path of ErrorLogDxe.efi, set by the build.
#include "firmware/harness/driver_image_blob.h"

#ifndef ERRORLOG_DRIVER_IMAGE
#error "the build must give the driver image's path (ERRORLOG_DRIVER_IMAGE)"
#endif

__asm__(
    ".section .rdata,\"dr\"\n"
    ".p2align 4\n"
    ".globl DriverImageBytes\n"
    "DriverImageBytes:\n"
    ".incbin \"" ERRORLOG_DRIVER_IMAGE "\"\n"
    ".globl DriverImageEnd\n"
    "DriverImageEnd:\n"
    ".byte 0\n"
    ".text\n");
