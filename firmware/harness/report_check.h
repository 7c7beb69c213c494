// Shared by the groups that report errors: input records built from a list
// of (offset, width, value) fields over a filler pattern, the records a
// report must deliver, and the check of what each logger received for one
// report.
//
// The harness states every layout here on its own, on purpose: the input
// records' field offsets, the SEL frame and the expected bytes are written
// from the record definitions, not taken from the driver's headers, so that
// a driver writing a field at the wrong offset cannot agree with itself. For
// the same reason the harness formats the debug lines it receives with its
// own console (console.cpp), not with the driver's formatter: the serial
// byte check compares those lines with the bytes the driver's formatter put
// on the serial port, which proves something only while the two are
// independent. Only the names %r prints come from the driver (StatusText).
// Do not include translate/ or the driver's formatter here.
#pragma once

#include "firmware/harness/harness_context.h"

inline constexpr UINTN ReportRecordSize = 0x100;
// Bytes no field sets: a builder reading the wrong offset shows up as 0xEE.
inline constexpr UINT8 ReportFiller = 0xEE;

struct RecordField {
  UINT16 Offset;
  UINT8 Width;  // 1, 2, 4 or 8 bytes, little-endian
  UINT64 Value;
};

inline constexpr UINTN MaxRecordFields = 12;

struct RecordFields {
  UINTN Count;
  RecordField Fields[MaxRecordFields];
};

void BuildReportRecord(UINT8 *Record, const RecordFields &Fields);

// Field offsets of the input records in the default variant's layouts.
inline constexpr UINT16 PcieSeverity = 0x10;
inline constexpr UINT16 PcieFunction = 0x5F;
inline constexpr UINT16 PcieDevice = 0x60;
inline constexpr UINT16 PcieBus = 0x63;
inline constexpr UINT16 Oem50ErrorWord = 0x10;
inline constexpr UINT16 MemTestSocket = 0x68;
inline constexpr UINT16 MemTestChannel = 0x6A;
inline constexpr UINT16 MemTestDimm = 0x6C;
inline constexpr UINT16 Oem60Severity = 0x10;
inline constexpr UINT16 Oem60Flags = 0x48;
inline constexpr UINT16 Oem60ErrorId = 0x4C;
// The PCIe report several groups send: severity 0 (a system error) from 12:03.1.
inline constexpr RecordFields PcieSystemErrorReport = {
    4, {{PcieSeverity, 4, 0}, {PcieBus, 1, 0x12}, {PcieDevice, 1, 3}, {PcieFunction, 1, 1}}};

// Machine-check records in the default variant's layout: 23 entries of 80
// bytes from offset 0x10; an entry whose status is 0 holds no error.
inline constexpr UINTN McaRecordSize = 0x740;
inline constexpr UINTN McaSocketOffset = 0x08;
inline constexpr UINTN McaDieOffset = 0x0A;
inline constexpr UINTN McaBanksOffset = 0x10;
inline constexpr UINTN McaBankSize = 80;
inline constexpr UINTN McaBankSlots = 23;
// Within an entry.
inline constexpr UINTN BankNumberOffset = 0x00;
inline constexpr UINTN BankStatusOffset = 0x08;
inline constexpr UINTN BankAddrOffset = 0x10;
inline constexpr UINTN BankIpidOffset = 0x28;
inline constexpr UINTN BankSyndOffset = 0x30;
inline constexpr UINT64 McaVal = 1ULL << 63;
inline constexpr UINT64 McaUc = 1ULL << 61;
inline constexpr UINT64 McaDeferred = 1ULL << 44;
constexpr UINT64 McaExt(UINT64 Code) { return Code << 16; }

struct McaBankFill {
  UINT8 Slot;
  UINT64 BankNumber;
  UINT64 Status;
  UINT64 Synd;
};

void BuildMcaReportRecord(UINT8 *Record, UINT8 Socket, UINT8 Die, const McaBankFill *Banks, UINTN BankCount);
// LogMcaError with the record; the DIMM selector, location and bank index
// carry values that would change the records if the default variant read them.
EFI_STATUS ReportMca(HarnessContext &Context, const UINT8 *Record);

// The protocol entries the harness reports through.
enum class ReportEntry : UINT8 { Mca, Oem40, Oem50, Pcie, MemTest, Oem60 };

// The record to its entry (LogMcaError as ReportMca calls it).
EFI_STATUS SendReport(HarnessContext &Context, ReportEntry Entry, const UINT8 *Record);

// What a report must deliver. An empty descriptor or SEL means "no write".
struct ExpectedRecords {
  UINT8 DescriptorLength;  // 0: no descriptor write; else the DataSize (3 or 4)
  UINT8 Descriptor[4];
  bool HasSel;
  UINT8 Sel[16];
};

// The SEL part of an ExpectedRecords: the frame every builder lays down, with
// bytes 0-1 carried over from the descriptor built just before and bytes 10,
// 11 and 13-15 the builder's; or no SEL write.
#define EXPECTED_SEL(B0, B1, SensorType, Ed1, Ed2, Ed3) \
  true, { B0, B1, 0x02, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x04, SensorType, 0x00, 0x6F, Ed1, Ed2, Ed3 }
#define NO_SEL false, {}

// What PcieSystemErrorReport delivers in the default variant, and the same
// SEL record alone while no log-type-0 logger is recorded.
inline constexpr ExpectedRecords PcieSystemErrorRecords = {
    3, {0x09, 0x06, 0x00}, EXPECTED_SEL(0x09, 0x06, 0x13, 0xA5, 0x12, 0x19)};
inline constexpr ExpectedRecords PcieSystemErrorSelOnly = {0, {}, EXPECTED_SEL(0x09, 0x06, 0x13, 0xA5, 0x12, 0x19)};

// Checks the entry's status and every logger's writes against Expected:
// bytes, log type, Alert FALSE, DataSize, a RecordId address, one shared
// buffer for both phases, and nothing at all for the silent logger.
void CheckReport(HarnessContext &Context, const CHAR8 *CaseName, EFI_STATUS EntryStatus,
                 const ExpectedRecords &Expected);

// "Case/Aspect" into Buffer.
const CHAR8 *JoinName(CHAR8 *Buffer, UINTN Size, const CHAR8 *Case, const CHAR8 *Aspect);
