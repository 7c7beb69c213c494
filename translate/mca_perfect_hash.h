// A multiplicative hash of 32-bit keys into a power-of-two number of slots,
// its multiplier chosen at compile time so that one given set of keys lands
// in distinct slots: a lookup of a constant table by one probe.
#pragma once

#include "efi_base.h"

struct McaHashShape {
  UINT32 Multiplier;  // 0: no multiplier was found
  UINT8 Shift;        // slot = (Key * Multiplier) >> Shift
};

constexpr UINT32 McaHashSlot(McaHashShape Shape, UINT32 Key) {
  return static_cast<UINT32>(Key * Shape.Multiplier) >> Shape.Shift;
}

// The smallest power of two of at least twice KeyCount slots (at least 2).
constexpr UINTN McaHashSlotCount(UINTN KeyCount) {
  UINTN Slots = 2;
  while (Slots < 2 * KeyCount) {
    Slots *= 2;
  }
  return Slots;
}

// Keys must be distinct. Tries odd multipliers in a fixed sequence.
template <UINTN SlotCount>
constexpr McaHashShape FindMcaHashShape(const UINT32 *Keys, UINTN KeyCount) {
  static_assert(SlotCount >= 2 && (SlotCount & (SlotCount - 1)) == 0);
  UINT8 Bits = 0;
  while ((UINTN{1} << Bits) < SlotCount) {
    ++Bits;
  }
  const UINT8 Shift = static_cast<UINT8>(32 - Bits);
  UINT32 Multiplier = 0x9E3779B1u;
  for (UINTN Attempt = 0; Attempt < 4096; ++Attempt, Multiplier += 0x6A09E668u) {
    bool Used[SlotCount] = {};
    bool Clash = false;
    for (UINTN Index = 0; Index < KeyCount && !Clash; ++Index) {
      const UINT32 Slot = McaHashSlot({Multiplier, Shift}, Keys[Index]);
      Clash = Used[Slot];
      Used[Slot] = true;
    }
    if (!Clash) {
      return {Multiplier, Shift};
    }
  }
  return {0, Shift};
}
