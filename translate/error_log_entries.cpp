// The nine ErrorLogProtocol entries. The path a report takes:
//
//   entry (here)
//   |- LogMcaError: by the record variant (ActiveRecordVariant)
//   |    VariantF17M3::ReportMcaError   mca_f17m3_builders.cpp, rows mca_f17m3_rows.h
//   |    VariantDefault::ReportMcaError mca_default_builders.cpp, rows mca_default_rows.h
//   |    both read the bank through mca_bank_decoding.h (fields, instance tables,
//   |    row match, severity codes) and class DRAM ECC errors with
//   |    mca_ecc_classification.cpp, which reads the Data Fabric
//   |- every other entry: ReportThroughBuilders with its kind's builders
//   |    (the tables below; the builders in error_kind_builders.cpp)
//   `- SendRecords (record_dispatch.h): the descriptor built into RecordBuffer
//        and sent to the first logger of log type 0, then the SEL record built
//        over it and sent to the first logger of log type 1 (WriteToFirstLogger,
//        through the LogTargetTable that targets/ fills)
#include "translate/error_log_entries.h"

#include "error_records.h"
#include "translate/error_kind_builders.h"
#include "translate/mca_builders.h"
#include "translate/record_dispatch.h"

namespace {

// Slots by record variant: {VariantDefault, VariantF17M3}.
constexpr ErrorKindBuilders<void> Oem40Builders = {
    {VariantDefault::BuildOem40Descriptor, VariantF17M3::BuildOem40Descriptor},
    {VariantDefault::BuildOem40SelRecord, VariantF17M3::BuildOem40SelRecord},
};

// Only the event code differs: ErrorWord 0x00040000 gives 09 05 01 in the first slot and 09 50 01
// in the second.
constexpr ErrorKindBuilders<Oem50ErrorRecord> Oem50Builders = {
    {VariantDefault::BuildOem50Descriptor, VariantF17M3::BuildOem50Descriptor},
    {VariantDefault::BuildOem50SelRecord, VariantF17M3::BuildOem50SelRecord},
};

// The two slots read different layouts of the same record, so swapping them would take Severity
// and the bus address from the wrong layout.
constexpr ErrorKindBuilders<PcieErrorRecord> PcieBuilders = {
    {VariantDefault::BuildPcieDescriptor, VariantF17M3::BuildPcieDescriptor},
    {VariantDefault::BuildPcieSelRecord, VariantF17M3::BuildPcieSelRecord},
};

// NoBuilder holds the first slot; without it the VariantF17M3 builder would move into the
// VariantDefault position.
constexpr ErrorKindBuilders<MemTestErrorRecord> MemTestBuilders = {
    {NoBuilder<MemTestErrorRecord, SmbiosEventDescriptor>, VariantF17M3::BuildMemTestDescriptor},
    {NoBuilder<MemTestErrorRecord, SelRecord>, VariantF17M3::BuildMemTestSelRecord},
};

// Flags 0x04 gives descriptor 09 06 00 in the first slot and 90 60 01 in the second.
constexpr ErrorKindBuilders<Oem60ErrorRecord> Oem60Builders = {
    {VariantDefault::BuildOem60Descriptor, VariantF17M3::BuildOem60Descriptor},
    {VariantDefault::BuildOem60SelRecord, VariantF17M3::BuildOem60SelRecord},
};

}  // namespace

// The machine-check builders take more than (record, buffer), and each
// variant reports through its own function.
EFI_STATUS EFIAPI LogMcaError(const McaErrorRecord *Record, const UINT8 *DimmSelector,
                              const McaLocation *Location, UINT8 BankIndex) {
  if (ActiveRecordVariant() == RecordVariantF17M3) {
    return VariantF17M3::ReportMcaError(Record, DimmSelector, Location, BankIndex);
  }
  return VariantDefault::ReportMcaError(Record);
}

EFI_STATUS EFIAPI LogOem40Error(const void *Record) { return ReportThroughBuilders(Oem40Builders, Record); }

EFI_STATUS EFIAPI LogOem50Error(const Oem50ErrorRecord *Record) {
  return ReportThroughBuilders(Oem50Builders, Record);
}

EFI_STATUS EFIAPI LogPcieError(const PcieErrorRecord *Record) { return ReportThroughBuilders(PcieBuilders, Record); }

EFI_STATUS EFIAPI LogMemTestError(const MemTestErrorRecord *Record) {
  return ReportThroughBuilders(MemTestBuilders, Record);
}

// Succeeds without looking at its argument, so null is accepted too.
EFI_STATUS EFIAPI ReservedEntry(const void *) { return EFI_SUCCESS; }

EFI_STATUS EFIAPI LogOem60Error(const Oem60ErrorRecord *Record) {
  return ReportThroughBuilders(Oem60Builders, Record);
}

// Initialized by position, so the order must follow the members of ErrorLogProtocol; the three
// reserved entries keep LogOem60Error in ninth place.
constinit const ErrorLogProtocol ErrorLogInterface = {
    LogMcaError,   LogOem40Error, LogOem50Error, LogPcieError,  LogMemTestError,
    ReservedEntry, ReservedEntry, ReservedEntry, LogOem60Error,
};
