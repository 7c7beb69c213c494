// What the test peers driver (ErrorLogTestPeersDxe, test_peers/) leaves in
// memory for the harness. It is a second FFS file in the flash image's DXE
// volume, dispatched just before ErrorLogDxe (its dependency expression is
// BEFORE ErrorLogDxe's file GUID), and plays the peers ErrorLogDxe meets in
// the DXE phase: an event logger of log type 0 that the driver must find at
// its own start, and in the flash-notify-failure scenario a debug-print peer
// and a RegisterProtocolNotify that refuses the logger notification once.
#pragma once

#include "efi_guid.h"
#include "firmware/harness/debug_print_console.h"
#include "firmware/harness/recording_logger.h"

// {0849D960-FC5F-4005-A49D-65BEB9115F3C}: the test peers' file in the DXE volume.
inline constexpr EFI_GUID TestPeersFileGuid = {
    0x0849D960, 0xFC5F, 0x4005, {0xA4, 0x9D, 0x65, 0xBE, 0xB9, 0x11, 0x5F, 0x3C}};

// "PEERSDXE"
inline constexpr UINT64 TestPeersSignature = 0x4558445352454550ULL;

struct TestPeers {
  RecordingLogger Logger;      // first: the installed logger interface leads here
  UINT64 Signature;            // TestPeersSignature
  EFI_STATUS ErrorLogLookup;   // LocateProtocol(ErrorLogProtocol) as the peers started
  DebugPrintPeer *DebugPeer;   // the peer it installed, or NULL
  UINTN RefusedRegistrations;  // logger notifications refused (at most one)
  UINT8 BridgeSecondaryBus;    // what it gave the UART's bridge, 0 when it found none
};

// The scenario names of the flash boots, as fw_cfg carries them.
inline constexpr const CHAR8 *FlashScenarioName = "flash";
inline constexpr const CHAR8 *FlashNotifyFailureScenarioName = "flash-notify-failure";
inline constexpr const CHAR8 *FlashCModulesScenarioName = "flash-c-modules";
