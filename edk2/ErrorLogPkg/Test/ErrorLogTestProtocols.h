/** @file
  The protocols the test modules publish for the boot-test harness, read as
  C by the modules (after MdePkg's Uefi.h) and as C++ by the harness (after
  the driver's efi_base.h): both give EFI_STATUS, UINTN and EFIAPI.
**/

#ifndef ERRORLOG_TEST_PROTOCOLS_H_
#define ERRORLOG_TEST_PROTOCOLS_H_

// {3F8E2C71-5A0D-4B96-9C14-7E2B6D0A9F53}: the C logger's control.
#define ERRORLOG_TEST_C_LOGGER_PROTOCOL_GUID \
  {0x3F8E2C71, 0x5A0D, 0x4B96, {0x9C, 0x14, 0x7E, 0x2B, 0x6D, 0x0A, 0x9F, 0x53}}

// {A4D61B38-0E7F-4C25-8B93-15C7F2E04D6A}: the C RAS driver's control.
#define ERRORLOG_TEST_RAS_PROTOCOL_GUID \
  {0xA4D61B38, 0x0E7F, 0x4C25, {0x8B, 0x93, 0x15, 0xC7, 0xF2, 0xE0, 0x4D, 0x6A}}

// Uninstalls the C logger's two ElogRedirectProtocol instances, so that
// loggers installed later are the first of their log types.
typedef EFI_STATUS (EFIAPI *ERRORLOG_TEST_WITHDRAW_LOGGERS)(void);

typedef struct {
  ERRORLOG_TEST_WITHDRAW_LOGGERS    WithdrawLoggers;
} ERRORLOG_TEST_C_LOGGER_PROTOCOL;

// Sends every example report once more, in the same order; returns how many.
typedef UINTN (EFIAPI *ERRORLOG_TEST_SEND_REPORTS)(void);

typedef struct {
  ERRORLOG_TEST_SEND_REPORTS    SendReports;
} ERRORLOG_TEST_RAS_PROTOCOL;

#endif
