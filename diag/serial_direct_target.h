// SerialDirectTarget: a serial port whose registers are written directly at
// SerialPortBase, with a bounded wait for the transmit holding register.
#pragma once

#include "diag/debug_output_targets.h"

// Line status reads per byte before the byte is dropped.
inline constexpr UINT32 SerialDirectStatusReads = 2000;

extern const DebugOutputTarget SerialDirectTarget;

// Waits for bit 5 of the line status (transmit holding register empty), then
// writes Char; FALSE, with nothing written, when the wait runs out. A Base up
// to 0xFFFF is an I/O port base (registers 1 byte apart), a higher one
// memory-mapped (registers 4 bytes apart).
BOOLEAN SerialDirectPutCharAt(UINT64 Base, UINT8 Char);
BOOLEAN SerialDirectPutChar(UINT8 Char);

// Each byte in order, a line feed preceded by a carriage return; a byte that
// could not be written is dropped.
void SerialDirectWriteText(const UINT8 *Text, UINTN Length);
