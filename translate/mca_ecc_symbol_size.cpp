#include "translate/mca_ecc_symbol_size.h"

#include "platform/hw_access.h"
#include "translate/mca_smn_access.h"

namespace {

// The walk of both forms. With X16Symbols honoured, bit 9 seen at any node
// up to the deciding one makes the size 16, unless the deciding node says 4.
UINT32 WalkEccSymbolSize(bool HonourX16Symbols) {
  UINT32 Size = 8;
  UINT32 Count = PciCfgRead8(DataFabricNodeCountAddress);
  if (Count > DataFabricMaxNodes) {
    Count = DataFabricMaxNodes;
  }
  for (UINT32 Node = 0; Node < Count; ++Node) {
    const UINT32 NodeBusAddress = ((DataFabricFirstNodeDevice + Node) << 15) + DataFabricNodeBusRegister;
    const UINT8 Bus = PciCfgRead8(NodeBusAddress);
    UINT32 Control = 0;
    SmnRead32(Bus, UmcEccControlSmnAddress, &Control);
    if (Control == 0) {
      continue;
    }
    if (HonourX16Symbols && (Control & EccControlX16Symbols) != 0) {
      Size = 16;
    }
    if ((Control & EccControlSizeDecided) != 0) {
      if ((Control & EccControlX8Symbols) == 0) {
        Size = 4;
      }
      break;
    }
  }
  return Size;
}

}  // namespace

namespace VariantDefault {
UINT32 GetEccSymbolSize(void) { return WalkEccSymbolSize(false); }
}  // namespace VariantDefault

namespace VariantF17M3 {
UINT32 GetEccSymbolSize(void) { return WalkEccSymbolSize(true); }
}  // namespace VariantF17M3
