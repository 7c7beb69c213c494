#include "tools/elogdecode/form_search.h"

#include <algorithm>
#include <map>
#include <set>

#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

// A change to a report; a probe is a few of them together.
struct Assignment {
  const ReportField *field;
  uint64_t raw;
  uint64_t mask;
};
using Probe = std::vector<Assignment>;

// The bytes the wide and packed fields fill: judged only once those are read.
std::set<size_t> FieldBytes(const RecordForm &form) {
  std::set<size_t> bytes;
  for (const WideField &w : form.wide) bytes.insert(w.byte);
  for (const PackedField &p : form.packed) bytes.insert(p.byte);
  return bytes;
}

uint64_t PackedHigh(const PackedField &p, const Bytes &record) { return record[p.byte] >> p.shift; }
uint64_t PackedLow(const PackedField &p, const Bytes &record) { return record[p.byte] & ((1u << p.shift) - 1); }

// The wide fields at the given values (each at its place in the field), the
// packed fields read as their byte says with the low field below its shift.
void ApplyReading(Report &report, const RecordForm &form, const Bytes &record, const std::vector<uint64_t> &wide) {
  for (size_t i = 0; i < form.wide.size(); ++i) SetFieldBits(report, *form.wide[i].field, wide[i], form.wide[i].Mask());
  for (const PackedField &p : form.packed) {
    p.high->set(report, PackedHigh(p, record));
    p.low->set(report, PackedLow(p, record));
  }
}

// Judged bytes that differ, leaving out `skip`; {SIZE_MAX} for another length.
std::vector<size_t> Differing(const RecordForm &form, const Bytes &record, const Bytes &encoded,
                              const std::set<size_t> &skip) {
  if (encoded.size() != record.size()) return {SIZE_MAX};
  std::vector<size_t> out;
  for (size_t i : JudgedBytes(form.record, record.size())) {
    if (!skip.count(i) && encoded[i] != record[i]) out.push_back(i);
  }
  return out;
}

// Why no state of the form gives the record: the bytes its closest state gets
// wrong, with every value the form writes there.
class MismatchReport {
 public:
  void Note(const std::vector<size_t> &differing, size_t encodedLength) {
    if (differing.size() == 1 && differing.front() == SIZE_MAX) {
      otherLength_ = encodedLength;
      return;
    }
    if (!noted_ || differing.size() < best_.size()) best_ = differing;
    noted_ = true;
  }

  std::string Reason(const FormMemo &memo, const Bytes &record) const {
    if (!noted_) {
      if (otherLength_ != 0) return "writes " + std::to_string(otherLength_) + "-byte records";
      return "gives no such record";
    }
    std::vector<std::string> parts;
    for (size_t i : best_) {
      std::vector<std::string> values;
      for (uint8_t v : memo.Written(i)) values.push_back(Hex2(v));
      parts.push_back(ByteName(memo.Form().record, i) + " " + Hex2(record[i]) + " (it writes " + JoinWords(values) +
                      ")");
    }
    return "no report gives " + JoinWords(parts);
  }

 private:
  bool noted_ = false;
  size_t otherLength_ = 0;
  std::vector<size_t> best_;
};

// The report of a state with every wide and packed field at 0.
Report AtZero(const FormState &state, const RecordForm &form) {
  Report report = state.report;
  for (const WideField &w : form.wide) SetFieldBits(report, *w.field, 0, w.Mask());
  for (const PackedField &p : form.packed) {
    p.high->set(report, 0);
    p.low->set(report, 0);
  }
  return report;
}

// The values of a wide field that give its byte in the state.
std::vector<uint64_t> ValuesOfWide(FormMemo &memo, size_t state, size_t wide, const Bytes &record) {
  const WideField &w = memo.Form().wide[wide];
  std::vector<uint64_t> tried;
  if (w.candidates) {
    for (uint64_t v : w.candidates(record[w.byte])) tried.push_back(v << w.shift);
  } else {
    for (uint64_t v = 0; v < (uint64_t{1} << w.bits); ++v) tried.push_back(v << w.shift);
  }
  std::vector<uint64_t> found;
  for (uint64_t v : tried) {
    if (memo.WideByte(state, wide, v) == std::optional<uint8_t>(record[w.byte])) found.push_back(v);
  }
  return found;
}

// The bits of a field the form leaves to the report: none of a condition or
// a packed field, all of a field the form does not name, the rest of a field
// it names under a mask.
uint64_t FreeBits(const RecordForm &form, const ReportField *f) {
  for (const Condition &c : form.conditions) {
    if (c.field == f) return 0;
  }
  for (const PackedField &p : form.packed) {
    if (p.high == f || p.low == f) return 0;
  }
  uint64_t free = FieldMask(*f);
  for (const EnumField &e : form.enums) {
    if (e.field == f) free &= ~e.mask;
  }
  for (const WideField &w : form.wide) {
    if (w.field == f) free &= ~w.Mask();
  }
  return free;
}

// Everything an answer claims beyond the states re-encoded in the search,
// tried on its first state: the other raw values of its enumerated values,
// the ends and middle of each wide field's values, other readings of each
// packed byte, the conditions' samples, and the samples of the free bits of
// every field.
std::vector<Probe> ProbesOf(const RecordForm &form, const Cube &cube, const Bytes &record,
                            const std::vector<std::vector<uint64_t>> &wideValues) {
  std::vector<Probe> probes;
  for (size_t d = 0; d < form.enums.size(); ++d) {
    const EnumField &e = form.enums[d];
    for (size_t v = 0; v < e.values.size(); ++v) {
      if (!cube[d][v]) continue;
      for (uint64_t raw : e.values[v].raws) probes.push_back({{e.field, raw, e.mask}});
    }
  }
  for (size_t i = 0; i < form.wide.size(); ++i) {
    const std::vector<uint64_t> &values = wideValues[i];
    for (uint64_t v : {values.front(), values[values.size() / 2], values.back()}) {
      probes.push_back({{form.wide[i].field, v, form.wide[i].Mask()}});
    }
  }
  for (const PackedField &p : form.packed) {
    const uint64_t high = PackedHigh(p, record);
    const uint64_t low = PackedLow(p, record);
    // The high field's bits above the byte are lost ...
    probes.push_back({{p.high, high + (0x100u >> p.shift), ~uint64_t{0}}});
    // ... and a low field's bits above the shift fall among the high field's.
    for (unsigned bit = 0; bit < 8 - p.shift; ++bit) {
      if (((high >> bit) & 1) == 0) continue;
      probes.push_back({{p.high, high & ~(uint64_t{1} << bit), ~uint64_t{0}},
                        {p.low, low | (uint64_t{1} << (p.shift + bit)), ~uint64_t{0}}});
      break;
    }
  }
  for (const Condition &c : form.conditions) {
    for (uint64_t raw : c.samples) probes.push_back({{c.field, raw, ~uint64_t{0}}});
  }
  // The free bits of every field changed together, to each field's k-th
  // sample in probe k: one probe per sample rather than per field and sample.
  size_t rounds = 0;
  for (const ReportField *f : FieldsOf(form.entry, form.variant)) {
    if (FreeBits(form, f) != 0) rounds = std::max(rounds, f->samples.size());
  }
  for (size_t k = 0; k < rounds; ++k) {
    Probe probe;
    for (const ReportField *f : FieldsOf(form.entry, form.variant)) {
      const uint64_t free = FreeBits(form, f);
      if (free != 0) probe.push_back({f, f->samples[k % f->samples.size()], free});
    }
    probes.push_back(probe);
  }
  return probes;
}

// Empty when every probe gives the record, else the probe that did not.
std::string FailedProbe(const RecordForm &form, const Bytes &record, Reencoder &encoder, const Report &example,
                        const std::vector<Probe> &probes) {
  for (const Probe &probe : probes) {
    // A change the report cannot carry with the others (an ECC class on a
    // syndrome type other than 2) is left out.
    Report report = example;
    bool changed = false;
    for (const Assignment &a : probe) {
      Report next = report;
      if (!SetFieldBits(next, *a.field, a.raw, a.mask)) continue;
      report = next;
      changed = true;
    }
    if (!changed) continue;
    const auto encoded = encoder.Encode(report, form.record);
    if (!encoded || !SameRecord(form.record, *encoded, record)) {
      std::vector<std::string> parts;
      for (const Assignment &a : probe) parts.push_back(std::string(a.field->label) + " " + NumberText(a.raw, a.field->hex));
      return JoinWords(parts, " and ");
    }
  }
  return {};
}

std::string EnumText(const EnumField &e, const std::vector<bool> &allowed) {
  std::vector<std::string> labels;
  for (size_t v = 0; v < e.values.size(); ++v) {
    if (allowed[v]) labels.push_back(e.values[v].label);
  }
  return JoinWords(labels);
}

// What the answer of one cube says of each field of the kind, in order.
void DescribeFields(Answer &answer, const RecordForm &form, const Cube &cube, const Bytes &record,
                    const std::vector<std::vector<uint64_t>> &wideValues) {
  for (const ReportField *f : FieldsOf(form.entry, form.variant)) {
    bool named = false;
    for (const Condition &c : form.conditions) {
      if (c.field != f) continue;
      answer.fields.push_back({f, c.constraint, ConstraintText(c.constraint, f->hex)});
      named = true;
    }
    for (size_t d = 0; d < form.enums.size(); ++d) {
      const EnumField &e = form.enums[d];
      if (e.field != f) continue;
      named = true;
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
      answer.fields.push_back({f, constraint, EnumText(e, cube[d])});
    }
    for (size_t i = 0; i < form.wide.size(); ++i) {
      if (form.wide[i].field != f) continue;
      named = true;
      const uint64_t mask = form.wide[i].Mask() == FieldMask(*f) ? ~uint64_t{0} : form.wide[i].Mask();
      const Constraint constraint = Constraint::Values(wideValues[i], mask);
      answer.fields.push_back({f, constraint, ConstraintText(constraint, f->hex)});
    }
    for (const PackedField &p : form.packed) {
      if (p.high == f) answer.packed.push_back({p.high, p.low, p.shift, record[p.byte]});
      named = named || p.high == f || p.low == f;
    }
    if (!named) answer.open.push_back(f);
  }
}

}  // namespace

std::vector<FormState> FormStates(const RecordForm &form) {
  std::vector<FormState> states;
  State odometer(form.enums.size(), 0);
  while (true) {
    Report report = form.base;
    bool built = true;
    for (size_t d = 0; d < form.enums.size() && built; ++d) {
      const EnumField &e = form.enums[d];
      built = SetFieldBits(report, *e.field, e.values[odometer[d]].raws.front(), e.mask);
    }
    if (built) states.push_back({odometer, report});
    size_t d = 0;
    for (; d < odometer.size(); ++d) {
      if (++odometer[d] < form.enums[d].values.size()) break;
      odometer[d] = 0;
    }
    if (d == odometer.size()) break;
  }
  return states;
}

FormMemo::FormMemo(const RecordForm &form, Reencoder &encoder)
    : form_(&form), encoder_(&encoder), states_(FormStates(form)) {
  for (const FormState &state : states_) {
    encoded_.push_back(encoder.Encode(AtZero(state, form), form.record));
    const std::optional<Bytes> &encoded = encoded_.back();
    if (!encoded) continue;
    if (written_.size() < encoded->size()) written_.resize(encoded->size());
    for (size_t i = 0; i < encoded->size(); ++i) written_[i].insert((*encoded)[i]);
  }
}

const std::set<uint8_t> &FormMemo::Written(size_t byte) const {
  static const std::set<uint8_t> none;
  return byte < written_.size() ? written_[byte] : none;
}

std::optional<uint8_t> FormMemo::WideByte(size_t state, size_t wide, uint64_t value) {
  const WideField &w = form_->wide[wide];
  std::vector<int> &bytes = wideBytes_[{state, wide}];
  if (bytes.empty()) bytes.assign(size_t{1} << w.bits, -2);
  int &b = bytes[(value >> w.shift) & ((uint64_t{1} << w.bits) - 1)];
  if (b == -2) {
    Report report = AtZero(states_[state], *form_);
    b = -1;
    if (SetFieldBits(report, *w.field, value, w.Mask())) {
      const auto encoded = encoder_->Encode(report, form_->record);
      if (encoded && w.byte < encoded->size()) b = (*encoded)[w.byte];
    }
  }
  if (b < 0) return std::nullopt;
  return static_cast<uint8_t>(b);
}

FormOutcome SearchForm(FormMemo &memo, const Bytes &record) {
  FormOutcome outcome;
  const RecordForm &form = memo.Form();
  Reencoder &encoder = memo.Encoder();

  // States whose bytes agree outside the bytes the wide and packed fields fill.
  const std::set<size_t> fieldBytes = FieldBytes(form);
  MismatchReport mismatch;
  std::vector<size_t> candidates;
  for (size_t s = 0; s < memo.States().size(); ++s) {
    const std::optional<Bytes> &encoded = memo.Encoded(s);
    if (!encoded) continue;
    const std::vector<size_t> differing = Differing(form, record, *encoded, fieldBytes);
    if (differing.empty()) {
      candidates.push_back(s);
    } else {
      mismatch.Note(differing, encoded->size());
    }
  }
  if (candidates.empty()) {
    outcome.reason = mismatch.Reason(memo, record);
    return outcome;
  }

  // The values of each wide field that give its byte.
  std::vector<std::vector<uint64_t>> wideValues;
  std::vector<uint64_t> reading;
  for (size_t i = 0; i < form.wide.size(); ++i) {
    const WideField &w = form.wide[i];
    wideValues.push_back(ValuesOfWide(memo, candidates.front(), i, record));
    if (wideValues.back().empty()) {
      outcome.reason = ByteName(form.record, w.byte) + " " + Hex2(record[w.byte]) + ": no " +
                       std::string(w.field->label) + " gives it";
      return outcome;
    }
    reading.push_back(wideValues.back().front());
  }

  // The states that give the whole record.
  std::vector<State> matching;
  std::vector<const FormState *> matchingStates;
  MismatchReport lateMismatch;
  for (size_t s : candidates) {
    const FormState *state = &memo.States()[s];
    Report report = state->report;
    ApplyReading(report, form, record, reading);
    const auto encoded = encoder.Encode(report, form.record);
    if (!encoded) continue;
    const std::vector<size_t> differing = Differing(form, record, *encoded, {});
    if (differing.empty()) {
      matching.push_back(state->values);
      matchingStates.push_back(state);
    } else {
      lateMismatch.Note(differing, encoded->size());
    }
  }
  if (matching.empty()) {
    outcome.reason = lateMismatch.Reason(memo, record);
    return outcome;
  }

  std::vector<State> universe;
  for (const FormState &state : memo.States()) universe.push_back(state.values);
  std::vector<size_t> sizes;
  for (const EnumField &e : form.enums) sizes.push_back(e.values.size());
  std::string failed;
  for (const Cube &cube : CoverStates(matching, universe, sizes)) {
    const FormState *first = *std::find_if(matchingStates.begin(), matchingStates.end(),
                                           [&](const FormState *s) { return InCube(cube, s->values); });
    Report example = first->report;
    ApplyReading(example, form, record, reading);
    const std::string probeFailed = FailedProbe(form, record, encoder, example, ProbesOf(form, cube, record, wideValues));
    if (!probeFailed.empty()) {
      failed = probeFailed;
      continue;
    }
    Answer answer;
    answer.form = &form;
    DescribeFields(answer, form, cube, record, wideValues);
    answer.example = example;
    outcome.answers.push_back(answer);
  }
  if (outcome.answers.empty()) outcome.reason = "re-encoding contradicts every answer (" + failed + " gives other bytes)";
  return outcome;
}

}  // namespace elogdecode
