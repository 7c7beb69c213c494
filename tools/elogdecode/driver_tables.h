// The driver's own tables, as the decoder reads them: the layout of its two
// records, the VariantF17M3 bank-kind rows of both builders, the
// memory-controller kinds by ext, the channel and instance tables, and the
// VariantDefault entry kinds. Only
// driver_tables.cpp looks inside translate/; everything else sees these
// plain views, so that a change in how the driver keeps its tables touches
// that one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace elogdecode::driver_tables {

// What a field of a record is to the decoder.
enum class PartUse {
  Bmc,    // set by the BMC (a SEL record's ID and timestamp): shown, not judged
  Frame,  // written alike in every record of its kind
  Key,    // the field that picks the forms that can have written the record
  Event,  // written from the report
};

// A field of the SEL record or of the descriptor, in the record's order.
struct RecordPart {
  size_t offset = 0;
  size_t width = 0;            // bytes, little-endian
  const char *key = nullptr;   // "record_id", as the JSON output names it
  const char *name = nullptr;  // "record ID", as the text names it
  PartUse use = PartUse::Event;
};

const std::vector<RecordPart> &SelParts();
const std::vector<RecordPart> &DescriptorParts();

// The bytes the forms fill from report fields.
extern const size_t SelEventData2;
extern const size_t SelEventData3;
extern const size_t DescriptorEventDetail;

enum class BitTest { Any, Set, Clear };
enum class ExtTest { Any, Is, IsNot };

// The bank a row takes: its unit kind from MCA_IPID and its state from MCA_STATUS.
struct BankMatch {
  uint16_t hardwareId = 0;
  std::optional<uint16_t> mcaType;  // none: any McaType
  BitTest val = BitTest::Any;
  ExtTest ext = ExtTest::Any;
  uint8_t extValue = 0;
  BitTest syndv = BitTest::Any;
};

// Which parts of a bank, beyond its kind, an encoding turns into bytes.
struct BankReads {
  bool infoLowBits = false;     // ErrorInformation bits 1:0
  bool infoDetailBits = false;  // ErrorInformation bits 4:2
  bool syndromeType = false;    // MCA_SYND bits 26:24
  bool eccClass = false;        // the ECC classification of MCA_SYND
  bool locationByte = false;    // (Socket << 4 | Die), descriptor byte 2
};

struct F17M3SelRow {
  BankMatch match;
  bool memoryController = false;  // built by the memory-controller steps (UmcExtRows)
  BankReads reads;
  uint8_t eventData3 = 0;         // the row's code in Event Data 3
};

struct F17M3DescriptorRow {
  BankMatch match;
  bool encoded = false;  // false: the bank has no descriptor in this state
  BankReads reads;
};

// The memory-controller SEL kinds by ext.
struct UmcExtRow {
  uint8_t ext = 0;
  bool dramEcc = false;  // channel and socket from the McaLocation; else instance, address bit and socket
};

struct InstanceEntry {
  uint32_t instanceId = 0;
  uint8_t index = 0;
};

// A VariantDefault entry kind, with the bank numbers, Val and ext values
// that make an entry of that kind, and what its two rows read.
struct DefaultEntryKind {
  std::string name;
  std::vector<uint64_t> banks;
  std::vector<uint8_t> vals;
  std::vector<uint8_t> exts;
  bool memoryController = false;  // a bank of a die's memory controllers
  BankReads reads;
};

std::vector<F17M3SelRow> F17M3SelRows();
std::vector<F17M3DescriptorRow> F17M3DescriptorRows();
std::vector<UmcExtRow> F17M3UmcExtRows();

uint16_t UmcHardwareId();
// The memory controller's instance table, without its end marker.
std::vector<InstanceEntry> UmcInstances();
uint32_t InstanceTableEnd();
uint8_t UnknownInstanceIndex();

// Event Data 2 of a DRAM ECC error by the McaLocation's channel, and the code
// of a channel beyond the table.
std::vector<uint8_t> UmcChannelCodes();
uint8_t UnknownChannelCode();

std::vector<DefaultEntryKind> DefaultEntryKinds();
// The highest die whose memory-controller entries the default variant encodes.
uint8_t DefaultUmcMaxDie();

}  // namespace elogdecode::driver_tables
