/*
 * Holds the record variant, RecordVariantDefault until another value is stored.
 */
#include "base/record_variant.h"

#include "driver_state.h"

DRIVER_STATE constinit UINT8 RecordVariant = RecordVariantDefault;
