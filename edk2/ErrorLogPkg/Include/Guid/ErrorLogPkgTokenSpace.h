/** @file
  The token space of ErrorLogPkg's PCDs (the KCS interface's I/O port of
  IpmiSelLoggerDxe).

  Include it after the module's Uefi.h (or PiDxe.h), which gives the base
  types.
**/

#ifndef ERRORLOG_PKG_GUID_TOKEN_SPACE_H_
#define ERRORLOG_PKG_GUID_TOKEN_SPACE_H_

// {EEDD4BD4-D72F-4FC2-8A3E-BFFE9E922002}
#define ERROR_LOG_PKG_TOKEN_SPACE_GUID \
  {0xEEDD4BD4, 0xD72F, 0x4FC2, {0x8A, 0x3E, 0xBF, 0xFE, 0x9E, 0x92, 0x20, 0x02}}

extern EFI_GUID gErrorLogPkgTokenSpaceGuid;

#endif
