/*
 * Builds the byte image of a driver input record from a parsed report. Fixed layouts are zeroed
 * structs that are filled and copied out as bytes, while the f17m3 MCA record is assembled in a
 * byte vector because its length varies with the bank count. The result owns its bytes, so the
 * pointers it hands out are valid only while it exists and its vectors are unchanged.
 */
#include "tools/elogsim/record_encoder.h"

#include <algorithm>
#include <cstring>

#include "error_records.h"
#include "mca_error_record.h"

namespace elogsim {

namespace {

// Copies the object representation, padding included, so Record must be trivially copyable.
template <typename Record>
std::vector<uint8_t> BytesOf(const Record &record) {
  std::vector<uint8_t> bytes(sizeof(Record));
  std::memcpy(bytes.data(), &record, sizeof(Record));
  return bytes;
}

McaBankEntry ToBankEntry(const McaBank &bank) {
  McaBankEntry entry{};
  entry.BankNumber = bank.number;
  entry.McaStatus = bank.status;
  entry.McaAddr = bank.addr;
  entry.McaIpid = bank.ipid;
  entry.McaSynd = bank.synd;
  return entry;
}

// The f17m3 record holds BankCount entries from 0x18 (never fewer than the
// banks given, as the parser sees to): entries past the given ones are zero.
std::vector<uint8_t> EncodeMcaF17M3(const McaReport &mca) {
  // The cast loses nothing for a parsed report, which has at most 255 banks in this layout.
  const uint8_t bankCount = mca.bankCount.value_or(static_cast<uint8_t>(mca.banks.size()));
  // The larger number sizes the buffer, so the copy loop below stays inside it whatever bankCount
  // says. With a bankCount of 4 and two banks, four entries are allocated, the last two stay zero,
  // and BankCount reads 4.
  const size_t entries = std::max<size_t>(bankCount, mca.banks.size());
  std::vector<uint8_t> bytes(VariantF17M3::McaBanksOffset + sizeof(McaBankEntry) * entries, 0);
  bytes[offsetof(McaErrorRecord, Socket)] = mca.socket;
  bytes[offsetof(McaErrorRecord, Die)] = mca.die;
  bytes[offsetof(McaErrorRecord, BankCount)] = bankCount;
  for (size_t i = 0; i < mca.banks.size(); ++i) {
    const McaBankEntry entry = ToBankEntry(mca.banks[i]);
    std::memcpy(bytes.data() + VariantF17M3::McaBanksOffset + sizeof(McaBankEntry) * i, &entry, sizeof entry);
  }
  return bytes;
}

// The default record: exactly 23 entries, those not given with status 0.
std::vector<uint8_t> EncodeMcaDefault(const McaReport &mca) {
  McaErrorRecord record{};
  record.Socket = mca.socket;
  record.Die = mca.die;
  // Banks past the last slot are dropped rather than written outside the array.
  for (size_t i = 0; i < mca.banks.size() && i < VariantDefault::McaBankSlots; ++i) {
    record.Banks[i] = ToBankEntry(mca.banks[i]);
  }
  return BytesOf(record);
}

std::vector<uint8_t> EncodePcie(const PcieReport &pcie, Variant variant) {
  // Only the active layout's fields are set, but the whole record is copied out, so its length is
  // the same for both variants.
  PcieErrorRecord record{};
  if (variant == Variant::F17M3) {
    record.F17M3.Severity = pcie.severity;
    record.F17M3.Bus = pcie.bus;
    record.F17M3.Device = pcie.device;
    record.F17M3.Function = pcie.function;
  } else {
    record.Default.Severity = pcie.severity;
    record.Default.Bus = pcie.bus;
    record.Default.Device = pcie.device;
    record.Default.Function = pcie.function;
  }
  return BytesOf(record);
}

}  // namespace

EncodedReport EncodeReport(const Report &report, Variant variant) {
  EncodedReport out;
  out.kind = report.kind;
  // The record is still built when this is set; RecordPointer then returns NULL in its place.
  out.nullRecord = report.nullRecord;
  switch (report.kind) {
    case ReportKind::Mca: {
      const McaReport &mca = report.mca;
      out.record = variant == Variant::F17M3 ? EncodeMcaF17M3(mca) : EncodeMcaDefault(mca);
      if (!mca.locationNull) {
        McaLocation location{};
        location.Socket = mca.locationSocket;
        location.Channel = mca.locationChannel;
        out.location = BytesOf(location);
      }
      // Selector 0 still makes a one-byte vector, so its pointer is not NULL; for an MCA report
      // only dimmNull leaves the vector empty.
      if (!mca.dimmNull) out.dimm = {mca.dimm};
      // The default layout has no use for BankIndex; it is passed as 0.
      out.bankIndex = variant == Variant::F17M3 ? mca.bankIndex : 0;
      break;
    }
    case ReportKind::Pcie:
      out.record = EncodePcie(report.pcie, variant);
      break;
    case ReportKind::MemTest: {
      MemTestErrorRecord record{};
      record.Socket = report.memTest.socket;
      record.Channel = report.memTest.channel;
      record.Dimm = report.memTest.dimm;
      out.record = BytesOf(record);
      break;
    }
    case ReportKind::Oem40:
      // An opaque record: only its address matters.
      out.record.assign(16, 0);
      break;
    case ReportKind::Oem50: {
      Oem50ErrorRecord record{};
      record.ErrorWord = report.oem50.errorWord;
      out.record = BytesOf(record);
      break;
    }
    case ReportKind::Oem60: {
      Oem60ErrorRecord record{};
      record.Severity = report.oem60.severity;
      record.Flags = report.oem60.flags;
      record.ErrorId = report.oem60.errorId;
      out.record = BytesOf(record);
      break;
    }
  }
  return out;
}

}  // namespace elogsim
