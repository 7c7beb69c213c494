/*
 * Defines the shared sink pointer, null before any code runs.
 */
#include "debug/debug_text_echo.h"

#include "driver_state.h"

DRIVER_STATE constinit DebugTextSink DebugTextEcho = nullptr;
