#include "translate/mca_ecc_classification.h"

#include "mca_error_record.h"
#include "platform/hw_access.h"

void SmnRead32(UINT32 Bus, UINT32 Address, UINT32 *Result) {
  // Both configuration addresses are formed in 32 bits.
  const UINT32 BusBase = Bus << 20;
  PciCfgWrite32(static_cast<UINT32>(BusBase + SmnIndexRegister), Address);
  *Result = PciCfgRead32(static_cast<UINT32>(BusBase + SmnDataRegister));
}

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

// Which syndrome bits belong to the symbol: the first row of the symbol size
// that lists the symbol decides. A mask of 0 means single-bit at once.
struct EccSymbolMaskRow {
  UINT8 SymbolSize;
  UINT8 FirstSymbol;
  UINT8 LastSymbol;
  UINT8 OtherSymbol;  // also listed
  UINT32 Mask;
};
static_assert(sizeof(EccSymbolMaskRow) == 8);

inline constexpr UINT8 AnySymbolFirst = 0x00;
inline constexpr UINT8 AnySymbolLast = 0xFF;

// IsMultiBitEcc takes any symbol, but ClassifyEccError only ever passes an
// even one (EccSymbolOf), so the odd symbols 0x11 and 0x1F of these rows are
// reached by direct callers of IsMultiBitEcc alone. They are part of its
// definition: keep them. One table serves both variants: the x16 rows are
// reached at symbol size 16 alone, which only VariantF17M3's walk reports.
constexpr EccSymbolMaskRow MaskRows[] = {
    {16, 0x00, 0x0F, 0x1F, 0x0000FFFF},
    {16, 0x10, 0x14, 0x20, 0xFFFF0000},
    {16, AnySymbolFirst, AnySymbolLast, 0, 0x0000000F},
    {8, 0x00, 0x07, 0x11, 0x000000FF},
    {8, 0x08, 0x0E, 0x12, 0x0000FF00},
    {8, AnySymbolFirst, AnySymbolLast, 0, 0},
    {4, AnySymbolFirst, AnySymbolLast, 0, 0x0000000F},
};

inline constexpr UINT32 FallbackMask = 0x0000000F;

UINT32 SymbolMask(UINT32 Size, UINT8 Symbol) {
  for (const EccSymbolMaskRow &Row : MaskRows) {
    if (Row.SymbolSize == Size &&
        ((Symbol >= Row.FirstSymbol && Symbol <= Row.LastSymbol) || Symbol == Row.OtherSymbol)) {
      return Row.Mask;
    }
  }
  return FallbackMask;
}

UINT8 MultiBitUnderMask(UINT32 Mask, UINT32 Syndrome) {
  if (Mask == 0) {
    return 0;
  }
  UINT32 Bits = Syndrome & Mask;
  UINT32 SetBits = 0;
  for (; Bits != 0; Bits &= Bits - 1) {
    ++SetBits;
  }
  // Exactly one flipped bit is a single-bit error; none counts as multi-bit.
  return SetBits == 1 ? 0 : 1;
}

inline constexpr UINT8 ValidSyndromeType = 2;

// Syndrome type 2 with a non-zero length; anything else reads no hardware.
bool EccSyndromeUsable(UINT64 McaSynd) {
  return McaSyndSyndromeType(McaSynd) == ValidSyndromeType && McaSyndSyndromeLength(McaSynd) != 0;
}

// Bits 13:9 of MCA_SYND placed in bits 5:1.
UINT8 EccSymbolOf(UINT64 McaSynd) { return static_cast<UINT8>((McaSyndErrorInformation(McaSynd) >> 8) & 0x3E); }

// Both variants' test at the size their walk reports.
UINT8 MultiBitAtSize(UINT32 Size, UINT8 Symbol, UINT32 Syndrome) {
  return MultiBitUnderMask(SymbolMask(Size, Symbol), Syndrome);
}

EccErrorClass Classify(UINT64 McaSynd, bool HonourX16Symbols) {
  if (!EccSyndromeUsable(McaSynd)) {
    return EccClassNone;
  }
  return MultiBitAtSize(WalkEccSymbolSize(HonourX16Symbols), EccSymbolOf(McaSynd), McaSyndSyndrome(McaSynd)) == 1
             ? EccClassMultiBit
             : EccClassSingleBit;
}

}  // namespace

namespace VariantDefault {
UINT32 GetEccSymbolSize(void) { return WalkEccSymbolSize(false); }
UINT8 IsMultiBitEcc(UINT8 Symbol, UINT32 Syndrome) { return MultiBitAtSize(GetEccSymbolSize(), Symbol, Syndrome); }
EccErrorClass ClassifyEccError(UINT64 McaSynd) { return Classify(McaSynd, false); }
}  // namespace VariantDefault

namespace VariantF17M3 {
UINT32 GetEccSymbolSize(void) { return WalkEccSymbolSize(true); }
UINT8 IsMultiBitEcc(UINT8 Symbol, UINT32 Syndrome) { return MultiBitAtSize(GetEccSymbolSize(), Symbol, Syndrome); }
EccErrorClass ClassifyEccError(UINT64 McaSynd) { return Classify(McaSynd, true); }
}  // namespace VariantF17M3
