// The oracle of the error_log_entries_fuzzer: what one ErrorLogProtocol
// entry call leaves in RecordBuffer and hands to the loggers, worked out from
// the input bytes alone with each kind's formulas, at the byte offsets of the
// interface records, without any of the driver's code or definitions. Its
// rule tables (SEL rows, memory-controller kinds, channel codes, instances)
// are the differential model's, generated from helpers/model.py
// at build time (oracle_rows.py), so that a rule stands once in the tests.
//
// The model follows RecordBuffer through the call's two phases byte by byte:
// the descriptor build, then the SEL build over it. A byte the input does not
// decide is left open: the EventType of an ECC error (the Data Fabric's
// symbol size and the syndrome decide it; it is only held to 01, 02 or 03),
// and the bytes the driver fills as it chooses (Event Data 2 of a channel
// beyond the channel table, Event Data 3 of a PIE bank without a valid
// syndrome). An open byte stays open when a later record carries it over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

enum class ReportKind : uint8_t { Mca, Oem40, Oem50, Pcie, MemTest, Reserved, Oem60 };

// Sixteen bytes of RecordBuffer as the model knows them.
class ModelBytes {
 public:
  enum class Rule : uint8_t { Exact, Open, EccClass };

  void Set(size_t index, uint8_t value) {
    bytes_[index] = value;
    rules_[index] = Rule::Exact;
  }
  void Leave(size_t index, Rule rule) { rules_[index] = rule; }
  void Or(size_t index, uint8_t value) { bytes_[index] |= value; }
  void And(size_t index, uint8_t value) { bytes_[index] &= value; }
  void SetAll(const uint8_t *bytes);

  // Empty when the first count bytes of actual agree with the model, else
  // which byte does not and how.
  std::string Mismatch(const uint8_t *actual, size_t count) const;

 private:
  std::array<uint8_t, 16> bytes_{};
  std::array<Rule, 16> rules_{};
};

struct ReportInput {
  ReportKind kind;
  bool f17m3;
  const uint8_t *record;    // NULL: a NULL record
  const uint8_t *location;  // LogMcaError: the McaLocation, or NULL
  uint8_t bankIndex;        // LogMcaError
  const uint8_t *buffer;    // RecordBuffer's 16 bytes before the call
};

struct ExpectedReport {
  bool descriptor = false;  // the descriptor build succeeds
  ModelBytes sentDescriptor;  // RecordBuffer when the descriptor goes out
  bool sel = false;         // the SEL build succeeds
  ModelBytes sentSel;       // RecordBuffer when the SEL record goes out, and after the call
};

ExpectedReport ExpectReport(const ReportInput &input);

}  // namespace fuzz
