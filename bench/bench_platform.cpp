/*
 * Gives each measurement a newly loaded driver: resets the platform, sets the processor signature,
 * installs the peers and only then runs the driver's entry. The result is checked before the
 * protocol is handed out.
 */
#include "bench/bench_platform.h"

#include "bench/bench_peers.h"
#include "base/record_variant.h"
#include "efi_guid.h"
#include "sim/platform.h"

namespace bench {

const char *VariantName(UINT8 variant) { return variant == RecordVariantF17M3 ? "VariantF17M3" : "VariantDefault"; }

void ResetPlatformFor(UINT8 variant) {
  sim::ResetPlatform();
  // Family 17h extended model 3 with package type 4 in EBX bits 31:28, or the
  // same signature in package type 0 (as QEMU's EPYC-Rome answers).
  sim::Machine::Get().SetCpuid(0x80000001, 0x00830F10, variant == RecordVariantF17M3 ? 0x40000000 : 0, 0, 0);
}

const ErrorLogProtocol *LoadDriverFor(UINT8 variant, std::string *problem) {
  ResetPlatformFor(variant);
  InstallPeers();
  SetPeerMode(PeerMode::Fast);
  if (sim::LoadDriver() != EFI_SUCCESS) {
    *problem = "the driver's entry failed";
    return nullptr;
  }
  // The driver chooses the variant itself from the signature; without this test its costs could be
  // booked under the wrong one.
  if (RecordVariant != variant) {
    *problem = std::string("the driver chose record variant ") + std::to_string(RecordVariant) + " instead of " +
               VariantName(variant);
    return nullptr;
  }
  sim::Firmware &firmware = sim::Firmware::Get();
  const auto handles = firmware.HandlesWith(ErrorLogProtocolGuid);
  // handles[0] below needs at least one handle, and with two it would be unclear which protocol is
  // measured.
  if (handles.size() != 1) {
    *problem = "ErrorLogProtocol is installed on " + std::to_string(handles.size()) + " handles";
    return nullptr;
  }
  return static_cast<const ErrorLogProtocol *>(firmware.InterfaceOf(handles[0], ErrorLogProtocolGuid));
}

}  // namespace bench
