#include "driver_state.h"
#include "translate/record_formats.h"

// Zero at load and never cleared: every build writes over what the one
// before it left.
DRIVER_STATE constinit RecordBufferStorage RecordBuffer = {};
