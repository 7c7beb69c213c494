// The writer of the driver's debug lines when DebugTextToOutputTargets is on:
// each piece of text goes to every supported debug output target.
#pragma once

#include "efi_base.h"

// Writes Text through WriteText of every target of DebugOutputTargetList
// whose IsSupported answers TRUE now, in list order.
void WriteDebugTextToTargets(const UINT8 *Text, UINTN Length);
