/*
 * Defines the storage for the fixed-size array of discovered loggers.
 */
#include "targets/log_target_table.h"

#include "driver_state.h"

DRIVER_STATE constinit LogTargetSlot LogTargetTable[LogTargetSlotCount] = {};
