// Placeholder until the machine-check translation is built: no bank kind is
// known yet, so both variants answer EFI_NOT_FOUND and nothing is written.
#include "translate/mca_builders.h"

namespace VariantF17M3 {
EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *, SmbiosEventDescriptor *, UINT8) { return EFI_NOT_FOUND; }
EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *, SelRecord *, const UINT8 *, const McaLocation *, UINT8) {
  return EFI_NOT_FOUND;
}
}  // namespace VariantF17M3

namespace VariantDefault {
EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *, SmbiosEventDescriptor *) { return EFI_NOT_FOUND; }
EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *, SelRecord *, const UINT8 *, const McaLocation *) {
  return EFI_NOT_FOUND;
}
}  // namespace VariantDefault
