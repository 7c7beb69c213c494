/*
 * Turns a RecordForm into a look-up table by running its states through the driver, then reads
 * records back from that table without running the driver again. Construction does the costly work
 * in a fixed order: encode the states, probe the copied fields, choose the key bytes, group the
 * states by key and cover each group with cubes. A query builds the same kind of key from the
 * record, finds its group, and reads the copied and packed bytes separately. Answers and WhyNot
 * take the same two steps, group first and copied bytes second, so a record with no answers gets a
 * reason.
 */
#include "tools/elogdecode/form_lookup.h"

#include <algorithm>
#include <cstdint>

#include "tools/elogdecode/text_words.h"
#include "tools/elogsim/record_encoder.h"

namespace elogdecode {

// Must run before Encode, which uses session_ unchecked. The variant is kept because each later
// report is encoded for it.
std::string Reencoder::Start(elogsim::Variant variant) {
  variant_ = variant;
  session_ = std::make_unique<elogsim::DriverSession>();
  return session_->Start(variant, elogsim::Options().eccNodes);
}

// One run yields both kinds of record and only the requested one is returned, so asking for both
// kinds runs the driver twice.
std::optional<Bytes> Reencoder::Encode(const elogsim::Report &report, RecordKind record) {
  const elogsim::ReportOutcome outcome = session_->Run(elogsim::EncodeReport(report, variant_));
  return record == RecordKind::Sel ? outcome.sel : outcome.smbios;
}

namespace {

// The smallest cube holding all the states, which may hold others too: states (0,0) and (1,1) give
// a cube that also admits (0,1) and (1,0). CoverStates therefore checks it before using it.
Cube Projection(const std::vector<State> &states, const std::vector<size_t> &sizes) {
  Cube cube(sizes.size());
  for (size_t d = 0; d < sizes.size(); ++d) cube[d].assign(sizes[d], false);
  for (const State &s : states) {
    for (size_t d = 0; d < sizes.size(); ++d) cube[d][s[d]] = true;
  }
  return cube;
}

// Joins cubes that differ in one field only, until none do.
void Merge(std::vector<Cube> &cubes) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t a = 0; a < cubes.size() && !merged; ++a) {
      for (size_t b = a + 1; b < cubes.size() && !merged; ++b) {
        size_t differing = 0;
        size_t field = 0;
        for (size_t d = 0; d < cubes[a].size(); ++d) {
          if (cubes[a][d] != cubes[b][d]) {
            ++differing;
            field = d;
          }
        }
        // Cubes that differ in one field join without gaining a state: {0}x{1} and {2}x{1} become
        // {0,2}x{1}. With two differing fields the union would admit new combinations. Equal cubes
        // pass as well, and the second is simply dropped.
        if (differing > 1) continue;
        for (size_t v = 0; v < cubes[a][field].size(); ++v) {
          cubes[a][field][v] = cubes[a][field][v] || cubes[b][field][v];
        }
        cubes.erase(cubes.begin() + static_cast<std::ptrdiff_t>(b));
        // Ends both scans and starts over, since the joined cube may now match one already passed.
        // Each round removes a cube, so the loop ends.
        merged = true;
      }
    }
  }
}

std::vector<State> With(const std::vector<State> &states, size_t field, uint8_t value) {
  std::vector<State> out;
  for (const State &s : states) {
    if (s[field] == value) out.push_back(s);
  }
  return out;
}

}  // namespace

bool InCube(const Cube &cube, const State &state) {
  for (size_t d = 0; d < cube.size(); ++d) {
    if (!cube[d][state[d]]) return false;
  }
  return true;
}

// Tries one cube around all the states and, if that admits too much, splits by the values of a
// field and recurses. With two fields of two values, all four states possible and (0,0), (0,1),
// (1,0) given, the result is {0}x{0,1} and {1}x{0}.
std::vector<Cube> CoverStates(const std::vector<State> &states, const std::vector<State> &universe,
                              const std::vector<size_t> &sizes) {
  if (states.empty()) return {};
  const Cube whole = Projection(states, sizes);
  const auto inWhole = [&whole](const State &s) { return InCube(whole, s); };
  // The cube holds all the given states, so equal counts mean it holds no other state of the
  // universe. This relies on both lists being free of duplicates.
  if (static_cast<size_t>(std::count_if(universe.begin(), universe.end(), inWhole)) == states.size()) return {whole};
  // Split on the field that gives the fewest cubes.
  std::vector<Cube> best;
  for (size_t d = 0; d < sizes.size(); ++d) {
    // Splitting on a field with a single value would recurse on the same states forever. A cube
    // with one value in every field is a single state and has already been returned above.
    if (std::count(whole[d].begin(), whole[d].end(), true) < 2) continue;
    std::vector<Cube> cubes;
    for (size_t v = 0; v < sizes[d]; ++v) {
      if (!whole[d][v]) continue;
      for (Cube c : CoverStates(With(states, d, static_cast<uint8_t>(v)), With(universe, d, static_cast<uint8_t>(v)),
                                sizes)) {
        c[d].assign(sizes[d], false);
        c[d][v] = true;
        cubes.push_back(c);
      }
    }
    // Slices whose other fields agree come back as one cube, so a split costs only the values that
    // really behave differently.
    Merge(cubes);
    if (best.empty() || cubes.size() < best.size()) best = cubes;
  }
  return best;
}

namespace {

// Counts through the value combinations with the first field fastest: sizes 2 and 3 give (0,0),
// (1,0), (0,1) and so on, six in all. A form without enumerated fields still gets one state.
// Indexes are uint8_t, so a field may have at most 255 values for its wheel to turn over.
std::vector<FormState> FormStates(const RecordForm &form, Reencoder &encoder) {
  std::vector<FormState> states;
  State odometer(form.enumerated.size(), 0);
  while (true) {
    Report report = form.base;
    bool built = true;
    for (size_t d = 0; d < form.enumerated.size() && built; ++d) {
      const EnumeratedField &e = form.enumerated[d];
      built = SetFieldBits(report, *e.field, e.values[odometer[d]].raws.front(), e.mask);
    }
    // A combination the report cannot carry is left out altogether, but one that yields no record
    // is kept: it belongs to the universe, so no cube may cover it unnoticed.
    if (built) states.push_back({odometer, report, encoder.Encode(report, form.record)});
    size_t d = 0;
    for (; d < odometer.size(); ++d) {
      if (++odometer[d] < form.enumerated[d].values.size()) break;
      odometer[d] = 0;
    }
    if (d == odometer.size()) break;
  }
  return states;
}

// What the answer of one cube says of each field of the kind, in order.
void DescribeFields(Answer &answer, const RecordForm &form, const Cube &cube, const Bytes &record,
                    const std::vector<const std::vector<uint64_t> *> &copiedValues) {
  for (const ReportField *f : FieldsOf(form.entry, form.variant)) {
    bool named = false;
    for (const PinnedField &p : form.pinned) {
      if (p.field != f) continue;
      answer.fields.push_back({f, p.constraint, ConstraintText(p.constraint, f->hex)});
      named = true;
    }
    for (size_t d = 0; d < form.enumerated.size(); ++d) {
      const EnumeratedField &e = form.enumerated[d];
      if (e.field != f) continue;
      named = true;
      // Allowing all the values says nothing only if the list is complete; otherwise the values
      // are still spelled out.
      if (e.complete && std::all_of(cube[d].begin(), cube[d].end(), [](bool v) { return v; })) {
        answer.open.push_back(f);
        continue;
      }
      Constraint constraint;
      bool first = true;
      for (size_t v = 0; v < e.values.size(); ++v) {
        if (!cube[d][v]) continue;
        if (first) {
          constraint = e.values[v].constraint;
          first = false;
        } else {
          constraint.Add(e.values[v].constraint);
        }
      }
      answer.fields.push_back({f, constraint, JoinWords(e.Labels(cube[d]))});
    }
    for (size_t i = 0; i < form.copied.size(); ++i) {
      if (form.copied[i].field != f) continue;
      named = true;
      const uint64_t mask = form.copied[i].Mask() == FieldMask(*f) ? ~uint64_t{0} : form.copied[i].Mask();
      const Constraint constraint = Constraint::Values(*copiedValues[i], mask);
      answer.fields.push_back({f, constraint, ConstraintText(constraint, f->hex)});
    }
    for (const PackedField &p : form.packed) {
      // The pair is reported once, at its high field. The low field only counts as named, which
      // keeps it out of the open fields.
      if (p.high == f) answer.packed.push_back({p.high, p.low, p.shift, record[p.byte], p.byte});
      named = named || p.high == f || p.low == f;
    }
    if (!named) answer.open.push_back(f);
  }
}

}  // namespace

// Needs one entry in copied for each copied field of the form, in the same order, and a record
// long enough to hold the packed bytes.
void ApplyReading(Report &report, const RecordForm &form, const Bytes &record, const std::vector<uint64_t> &copied) {
  for (size_t i = 0; i < form.copied.size(); ++i) {
    SetFieldBits(report, *form.copied[i].field, copied[i], form.copied[i].Mask());
  }
  for (const PackedField &p : form.packed) {
    p.high->set(report, p.HighOf(record[p.byte]));
    p.low->set(report, p.LowOf(record[p.byte]));
  }
}

// The form must outlive the table, which keeps a pointer to it, as do the answers; the encoder is
// used only during construction.
FormTable::FormTable(const RecordForm &form, Reencoder &encoder) : form_(&form), states_(FormStates(form, encoder)) {
  const FormState *first = nullptr;
  for (const FormState &state : states_) {
    if (!state.record) continue;
    if (first == nullptr) first = &state;
    if (written_.size() < state.record->size()) written_.resize(state.record->size());
    for (size_t i = 0; i < state.record->size(); ++i) written_[i].insert((*state.record)[i]);
  }

  // Each copied field's bytes, from the first state that gives a record.
  for (const CopiedField &c : form.copied) {
    std::vector<std::optional<uint8_t>> bytes(size_t{1} << c.bits);
    std::vector<std::vector<uint64_t>> values(256);
    // Without a state that gives a record there is nothing to probe, so the entries stay empty.
    // Otherwise v is tried at its place in the field: with shift 4, v = 3 is set as 0x30.
    for (uint64_t v = 0; first != nullptr && v < bytes.size(); ++v) {
      Report report = first->report;
      if (!SetFieldBits(report, *c.field, v << c.shift, c.Mask())) continue;
      const std::optional<Bytes> encoded = encoder.Encode(report, form.record);
      if (!encoded || c.byte >= encoded->size()) continue;
      bytes[v] = (*encoded)[c.byte];
      // Several values may give the same byte; they are stored in ascending order, so the front
      // one is the smallest.
      values[(*encoded)[c.byte]].push_back(v << c.shift);
    }
    copiedBytes_.push_back(std::move(bytes));
    copiedValues_.push_back(std::move(values));
  }

  for (size_t i = 0; i < written_.size(); ++i) {
    writtenText_.push_back(HexWords(written_[i]));
    byteNames_.push_back(ByteName(form.record, i));
  }
  // Must follow the filling of written_, which determines Length(), and precede the first KeyOf,
  // which reads keyBytes_.
  for (size_t i : JudgedBytes(form.record, Length())) {
    if (!IsFieldByte(i)) keyBytes_.push_back(i);
  }

  std::vector<State> universe;
  for (const FormState &state : states_) universe.push_back(state.values);
  for (size_t s = 0; s < states_.size(); ++s) {
    if (!states_[s].record) continue;
    std::string key = KeyOf(*states_[s].record);
    // The index offered is the one the new group gets from the push_back below; for a known key,
    // the existing index comes back instead.
    const auto [at, added] = groupOfKey_.try_emplace(key, groups_.size());
    if (added) groups_.push_back({std::move(key), {}, {}});
    groups_[at->second].states.push_back(s);
  }
  std::vector<size_t> sizes;
  for (const EnumeratedField &e : form.enumerated) sizes.push_back(e.values.size());
  for (Group &group : groups_) {
    std::vector<State> states;
    for (size_t s : group.states) states.push_back(states_[s].values);
    // The universe includes the states of other groups and those without a record, so a group's
    // cubes cannot claim them.
    group.answers = CoverStates(states, universe, sizes);
  }
}

const std::set<uint8_t> &FormTable::Written(size_t byte) const {
  static const std::set<uint8_t> none;
  return byte < written_.size() ? written_[byte] : none;
}

bool FormTable::IsFieldByte(size_t byte) const {
  for (const CopiedField &c : form_->copied) {
    if (c.byte == byte) return true;
  }
  for (const PackedField &p : form_->packed) {
    if (p.byte == byte) return true;
  }
  return false;
}

// The length comes first, so keyBytes_[k] sits at position k + 1. With key bytes 0 and 2, the
// record 10 07 2A gives the key 03 10 2A.
std::string FormTable::KeyOf(const Bytes &record) const {
  std::string key(1, static_cast<char>(record.size()));
  for (size_t i : keyBytes_) key += static_cast<char>(record[i]);
  return key;
}

// Why no state of the form gives the record: the bytes its closest state gets
// wrong, with every value the form writes there.
std::string FormTable::MismatchReason(const Bytes &record, const std::string &key) const {
  if (groups_.empty()) return "gives no such record";
  // Must come before the comparison below, because GroupOf leaves the key empty for a record of
  // another length.
  if (record.size() != Length()) return "writes " + std::to_string(Length()) + "-byte records";
  const std::string *best = nullptr;
  size_t fewest = SIZE_MAX;
  for (const Group &group : groups_) {
    size_t differing = 0;
    // Skips the length at position 0 and stops counting once the group can no longer be closer; on
    // a tie the earlier group stays.
    for (size_t i = 1; i < key.size() && differing < fewest; ++i) differing += group.key[i] != key[i] ? 1 : 0;
    if (differing < fewest) {
      fewest = differing;
      best = &group.key;
    }
    if (fewest == 1) break;  // none is closer: the record matched no group
  }
  std::vector<std::string> parts;
  for (size_t k = 0; k < keyBytes_.size(); ++k) {
    if ((*best)[k + 1] == key[k + 1]) continue;
    const size_t i = keyBytes_[k];
    parts.push_back(byteNames_[i] + " " + Hex2(record[i]) + " (it writes " + writtenText_[i] + ")");
  }
  return "no report gives " + JoinWords(parts);
}

const FormTable::Group *FormTable::GroupOf(const Bytes &record, std::string &key) const {
  // No group has an empty key, since KeyOf puts the length in front, so a record of the wrong
  // length finds nothing.
  key = record.size() == Length() ? KeyOf(record) : std::string();
  const auto found = groupOfKey_.find(key);
  return found == groupOfKey_.end() ? nullptr : &groups_[found->second];
}

// A copied field whose byte in the record no value of it gives.
const CopiedField *FormTable::UnreadCopied(const Bytes &record) const {
  for (size_t i = 0; i < form_->copied.size(); ++i) {
    if (copiedValues_[i][record[form_->copied[i].byte]].empty()) return &form_->copied[i];
  }
  return nullptr;
}

std::vector<Answer> FormTable::Answers(const Bytes &record) const {
  std::string key;
  const Group *group = GroupOf(record, key);
  // The group test comes first because it also establishes the record's length, which UnreadCopied
  // relies on when indexing.
  if (group == nullptr || UnreadCopied(record) != nullptr) return {};
  std::vector<const std::vector<uint64_t> *> copiedValues;
  std::vector<uint64_t> reading;
  for (size_t i = 0; i < form_->copied.size(); ++i) {
    copiedValues.push_back(&copiedValues_[i][record[form_->copied[i].byte]]);
    reading.push_back(copiedValues.back()->front());
  }
  std::vector<Answer> answers;
  for (const Cube &cube : group->answers) {
    // The search always succeeds: the cubes cover exactly the group's states, and each holds at
    // least one.
    const size_t first = *std::find_if(group->states.begin(), group->states.end(),
                                       [&](size_t s) { return InCube(cube, states_[s].values); });
    Answer &answer = answers.emplace_back();
    answer.form = form_;
    DescribeFields(answer, *form_, cube, record, copiedValues);
    answer.example = states_[first].report;
    ApplyReading(answer.example, *form_, record, reading);
  }
  return answers;
}

// Empty when the record can be read, that is, when Answers would return something.
std::string FormTable::WhyNot(const Bytes &record) const {
  std::string key;
  if (GroupOf(record, key) == nullptr) return MismatchReason(record, key);
  const CopiedField *c = UnreadCopied(record);
  if (c == nullptr) return {};
  return ByteName(form_->record, c->byte) + " " + Hex2(record[c->byte]) + ": no " + std::string(c->field->label) +
         " gives it";
}

}  // namespace elogdecode
