#include "diag/debugger_port_signal.h"

#include "platform/cpu_primitives.h"

// An ordinary port output cannot place the count in EBX: the primitive loads
// all three registers and issues the output itself.
void SignalDebuggerPort(UINT32 Command, UINT32 Value, UINT32 Count) { DebuggerPortOutput(Command, Value, Count); }
