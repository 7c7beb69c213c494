// Discovery of the UART writer's register base: SerialPortBase when the PCI
// path is empty, otherwise a walk of the configured bridges down to the PCI
// UART function that tests every bridge window and the UART's base address
// register, then enables decoding and power along the path. Nothing is
// cached: every call repeats the walk.
#pragma once

#include "platform/hw_access.h"

// The register base, or 0 when there is no usable UART. Nothing is enabled
// unless the whole path passes validation; the UART function is enabled
// before the bridges above it.
UINTN FindUartBase(void);

// The BAR's address bits under Mask; an empty BAR is first programmed with
// DefaultBase AND Mask and read back, so that the result is where the
// function decodes: a BAR keeps its address bits below its size at 0, and
// one that cannot hold the default gives another base (0 when it decodes
// nothing).
UINT32 ProgramBarIfEmpty(PciCfgAddress BarAddress, UINT32 DefaultBase, UINT32 Mask);

// A bridge I/O window bound in 4 KiB units from its base or limit byte and
// the matching upper 16-bit register (used only with 32-bit decoding, bit 0).
UINT32 BridgeIoWindowBound(UINT8 Byte, UINT16 Upper);
