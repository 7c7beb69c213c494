#include "translate/mca_smn_access.h"

#include "platform/hw_access.h"

void SmnRead32(UINT32 Bus, UINT32 Address, UINT32 *Result) {
  // Both configuration addresses are formed in 32 bits.
  const UINT32 BusBase = Bus << 20;
  PciCfgWrite32(static_cast<UINT32>(BusBase + SmnIndexRegister), Address);
  *Result = PciCfgRead32(static_cast<UINT32>(BusBase + SmnDataRegister));
}
