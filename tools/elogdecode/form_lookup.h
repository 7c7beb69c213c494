// What the driver writes for one form, worked out once through the real
// driver: every state (one value of each enumerated field) with the record
// it gives while the copied and packed fields are 0, the states grouped by
// the bytes those fields leave alone, each group summed up as answers, and
// for each copied field the byte every value gives. Reading a record back is
// then a look-up: its other bytes pick a group, its copied bytes pick values,
// its packed byte reads as it stands. That the copied and packed bytes
// follow their fields alike in every state is checked by a unit test
// (tests/tools/form_lookup_check.h).
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/elogdecode/form_definition.h"
#include "tools/elogsim/driver_session.h"

namespace elogdecode {

// Sums up a set of states (one value per enumerated field) as a few cubes:
// for each field, the values it may take. Only states of the universe can
// occur (a syndrome's ECC class needs syndrome type 2), so a cube stands for
// the states of the universe inside it; the cubes together stand for
// exactly the given states.
using State = std::vector<uint8_t>;            // value index per field
using Cube = std::vector<std::vector<bool>>;   // per field: the values allowed

// States must lie in the universe; sizes: the number of values of each field.
std::vector<Cube> CoverStates(const std::vector<State> &states, const std::vector<State> &universe,
                              const std::vector<size_t> &sizes);

bool InCube(const Cube &cube, const State &state);

// The real driver, loaded into the simulated platform as elogsim loads it,
// turning a report into the records it sends. The forms' tables are built
// through it; one exists at a time (the simulated platform is one machine).
class Reencoder {
 public:
  // Loads the driver for a variant on elogsim's default machine (its
  // default --ecc-nodes). An empty string on success.
  std::string Start(elogsim::Variant variant);

  // The record of that kind the driver sends for the report, if any.
  std::optional<Bytes> Encode(const elogsim::Report &report, RecordKind record);

 private:
  std::unique_ptr<elogsim::DriverSession> session_;
  elogsim::Variant variant_ = elogsim::Variant::Default;
};

// What an answer says of a pinned, enumerated or copied field.
struct FieldAnswer {
  const ReportField *field = nullptr;
  Constraint constraint;
  std::string text;  // the values in words
};

struct PackedAnswer {
  const ReportField *high = nullptr;
  const ReportField *low = nullptr;
  unsigned shift = 0;
  uint8_t value = 0;
  size_t byte = 0;  // where the record holds it
};

struct Answer {
  const RecordForm *form = nullptr;
  std::vector<FieldAnswer> fields;  // in the order of the kind's fields
  std::vector<PackedAnswer> packed;
  std::vector<const ReportField *> open;
  Report example;  // a report that gives exactly the record
};

struct FormState {
  State values;
  Report report;
  std::optional<Bytes> record;  // none when the driver writes no record for it
};

class FormTable {
 public:
  FormTable(const RecordForm &form, Reencoder &encoder);

  const RecordForm &Form() const { return *form_; }
  const std::vector<FormState> &States() const { return states_; }
  // The length of the records it writes; 0 when it writes none in its variant.
  size_t Length() const { return written_.size(); }
  // Every value the form writes in a byte over its states.
  const std::set<uint8_t> &Written(size_t byte) const;
  // The byte each value of copied field `copied` gives (the value below its
  // shift); none where the report then gives no record.
  const std::vector<std::optional<uint8_t>> &CopiedBytes(size_t copied) const { return copiedBytes_[copied]; }
  // The bytes the copied and packed fields fill.
  bool IsFieldByte(size_t byte) const;

  // Every answer of the form that gives exactly the record; none when no
  // report of it does, and then WhyNot says why.
  std::vector<Answer> Answers(const Bytes &record) const;
  std::string WhyNot(const Bytes &record) const;

  // The states whose records agree outside the copied and packed bytes,
  // summed up as the cubes that are the answers for such a record.
  struct Group {
    std::string key;
    std::vector<size_t> states;
    std::vector<Cube> answers;
  };
  const std::vector<Group> &Groups() const { return groups_; }

 private:
  const Group *GroupOf(const Bytes &record, std::string &key) const;
  const CopiedField *UnreadCopied(const Bytes &record) const;
  // The record's length and its judged bytes outside the copied and packed ones.
  std::string KeyOf(const Bytes &record) const;
  std::string MismatchReason(const Bytes &record, const std::string &key) const;

  const RecordForm *form_;
  std::vector<FormState> states_;
  std::vector<std::set<uint8_t>> written_;
  std::vector<std::string> writtenText_;  // per byte: "0x00, 0x01 or 0x03"
  std::vector<std::string> byteNames_;
  std::vector<size_t> keyBytes_;
  std::vector<std::vector<std::optional<uint8_t>>> copiedBytes_;
  // Per copied field and byte: the values (at their place in the field) that give it.
  std::vector<std::vector<std::vector<uint64_t>>> copiedValues_;
  std::vector<Group> groups_;  // in the order of their first state
  std::unordered_map<std::string, size_t> groupOfKey_;
};

// Sets the copied fields to the given values (each at its place in the
// field) and the packed fields as their byte in the record reads.
void ApplyReading(Report &report, const RecordForm &form, const Bytes &record, const std::vector<uint64_t> &copied);

}  // namespace elogdecode
