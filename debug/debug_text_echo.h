// Where DebugPrint also writes the lines it hands to DebugPrintProtocol when
// DebugTextToOutputTargets is on: the debug output targets' writer, which
// their start-up step puts here. NULL until then, and always in the product.
#pragma once

#include "debug/debug_text_format.h"

extern DebugTextSink DebugTextEcho;
