/*
 * Scans upward from bit 0, so 0x28 gives 3.
 */
#include "translate/mca_lowest_set_bit.h"

UINT8 LowestSetBitIndex32(UINT32 Value) {
  for (UINT8 Bit = 0; Bit < 32; ++Bit) {
    if ((Value & (1U << Bit)) != 0) {
      return Bit;
    }
  }
  return 0xFF;
}
