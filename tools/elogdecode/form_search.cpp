#include "tools/elogdecode/form_search.h"

#include <algorithm>
#include <map>
#include <set>

#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

// The bytes the wide and packed fields fill: judged only once those are read.
std::set<size_t> FieldBytes(const RecordForm &form) {
  std::set<size_t> bytes;
  for (const WideField &w : form.wide) bytes.insert(w.byte);
  for (const PackedField &p : form.packed) bytes.insert(p.byte);
  return bytes;
}

struct Reading {
  std::vector<uint64_t> wide;  // one value per wide field, at its place in the field
};

void SetPacked(Report &report, const PackedField &p, uint64_t high, uint64_t low) {
  p.high->set(report, high);
  p.low->set(report, low);
}

void ApplyReading(Report &report, const RecordForm &form, const Bytes &record, const Reading &reading) {
  for (size_t i = 0; i < form.wide.size(); ++i) {
    SetFieldBits(report, *form.wide[i].field, reading.wide[i], form.wide[i].Mask());
  }
  for (const PackedField &p : form.packed) {
    SetPacked(report, p, record[p.byte] >> p.shift, record[p.byte] & ((1u << p.shift) - 1));
  }
}

// Judged bytes that differ, leaving out `skip`.
std::vector<size_t> Differing(const RecordForm &form, const Bytes &record, const Bytes &encoded,
                              const std::set<size_t> &skip) {
  std::vector<size_t> out;
  if (encoded.size() != record.size()) return {SIZE_MAX};
  for (size_t i : JudgedBytes(form.record, record.size())) {
    if (!skip.count(i) && encoded[i] != record[i]) out.push_back(i);
  }
  return out;
}

// Why no state of the form gives the record: the bytes its closest state gets
// wrong, with every value the form writes there.
class MismatchReport {
 public:
  void Note(const std::vector<size_t> &differing, const Bytes &encoded) {
    if (differing.size() == 1 && differing.front() == SIZE_MAX) {
      otherLength_ = encoded.size();
      return;
    }
    for (size_t i = 0; i < encoded.size(); ++i) written_[i].insert(encoded[i]);
    if (!noted_ || differing.size() < best_.size()) best_ = differing;
    noted_ = true;
  }
  std::string Reason(const RecordForm &form, const Bytes &record) const {
    if (!noted_) {
      if (otherLength_ != 0) return "writes " + std::to_string(otherLength_) + "-byte records";
      return "gives no such record";
    }
    std::vector<std::string> parts;
    for (size_t i : best_) {
      std::vector<std::string> values;
      for (uint8_t v : written_.at(i)) values.push_back(Hex2(v));
      parts.push_back(ByteName(form.record, i) + " " + Hex2(record[i]) + " (it writes " + JoinWords(values) + ")");
    }
    return "no report gives " + JoinWords(parts);
  }

 private:
  bool noted_ = false;
  size_t otherLength_ = 0;
  std::vector<size_t> best_;
  std::map<size_t, std::set<uint8_t>> written_;
};

std::vector<uint64_t> ValuesOfWide(const WideField &w, const FormState &state, const RecordForm &form,
                                   const Bytes &record, Reencoder &encoder) {
  std::vector<uint64_t> tried;
  if (w.candidates) {
    for (uint64_t v : w.candidates(record[w.byte])) tried.push_back(v << w.shift);
  } else {
    for (uint64_t v = 0; v < (uint64_t{1} << w.bits); ++v) tried.push_back(v << w.shift);
  }
  std::vector<uint64_t> found;
  for (uint64_t v : tried) {
    Report report = state.report;
    if (!SetFieldBits(report, *w.field, v, w.Mask())) continue;
    for (const PackedField &p : form.packed) {
      SetPacked(report, p, record[p.byte] >> p.shift, record[p.byte] & ((1u << p.shift) - 1));
    }
    const auto encoded = encoder.Encode(report, form.record);
    if (encoded && encoded->size() == record.size() && (*encoded)[w.byte] == record[w.byte]) found.push_back(v);
  }
  return found;
}

bool IsFormField(const RecordForm &form, const ReportField *f) {
  for (const Condition &c : form.conditions) {
    if (c.field == f) return true;
  }
  for (const EnumField &e : form.enums) {
    if (e.field == f && e.mask == ~uint64_t{0}) return true;
  }
  for (const WideField &w : form.wide) {
    if (w.field == f && w.bits >= 64) return true;
  }
  for (const PackedField &p : form.packed) {
    if (p.high == f || p.low == f) return true;
  }
  return false;
}

// The bits of a field that a masked enumerated or wide field leaves to the
// report; all bits when the form does not name the field.
uint64_t FreeBits(const RecordForm &form, const ReportField *f) {
  uint64_t free = ~uint64_t{0};
  for (const EnumField &e : form.enums) {
    if (e.field == f) free &= ~e.mask;
  }
  for (const WideField &w : form.wide) {
    if (w.field == f) free &= ~w.Mask();
  }
  return free;
}

// One change to a report that must not change the record.
struct Probe {
  const ReportField *field;
  uint64_t raw;
  uint64_t mask;
};

struct CubeCheck {
  bool holds = true;
  std::string failed;
};

CubeCheck Confirm(const RecordForm &form, const Bytes &record, Reencoder &encoder, const Report &example,
                  const std::vector<Probe> &probes) {
  for (const Probe &p : probes) {
    Report report = example;
    if (!SetFieldBits(report, *p.field, p.raw, p.mask)) continue;  // a value the report cannot carry here
    const auto encoded = encoder.Encode(report, form.record);
    if (!encoded || !SameRecord(form.record, *encoded, record)) {
      return {false, std::string(p.field->label) + " " + NumberText(p.raw, p.field->hex)};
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

FormOutcome SearchForm(const RecordForm &form, const Bytes &record, Reencoder &encoder) {
  FormOutcome outcome;
  const std::vector<FormState> states = FormStates(form);
  const std::set<size_t> fieldBytes = FieldBytes(form);

  // States whose bytes agree outside the bytes the wide and packed fields fill.
  Reading zero{std::vector<uint64_t>(form.wide.size(), 0)};
  MismatchReport mismatch;
  std::vector<size_t> candidates;
  for (size_t s = 0; s < states.size(); ++s) {
    Report report = states[s].report;
    ApplyReading(report, form, record, zero);
    const auto encoded = encoder.Encode(report, form.record);
    if (!encoded) continue;
    const std::vector<size_t> differing = Differing(form, record, *encoded, fieldBytes);
    if (differing.empty()) {
      candidates.push_back(s);
    } else {
      mismatch.Note(differing, *encoded);
    }
  }
  if (candidates.empty()) {
    outcome.reason = mismatch.Reason(form, record);
    return outcome;
  }

  // The values of each wide field that give its byte.
  std::vector<std::vector<uint64_t>> wideValues;
  Reading reading;
  for (const WideField &w : form.wide) {
    wideValues.push_back(ValuesOfWide(w, states[candidates.front()], form, record, encoder));
    if (wideValues.back().empty()) {
      outcome.reason = ByteName(form.record, w.byte) + " " + Hex2(record[w.byte]) + ": no " +
                       std::string(w.field->label) + " gives it";
      return outcome;
    }
    reading.wide.push_back(wideValues.back().front());
  }

  // The states that give the whole record.
  std::vector<State> matching;
  std::vector<State> universe;
  std::vector<const FormState *> matchingStates;
  MismatchReport lateMismatch;
  for (const FormState &state : states) universe.push_back(state.values);
  for (size_t s : candidates) {
    Report report = states[s].report;
    ApplyReading(report, form, record, reading);
    const auto encoded = encoder.Encode(report, form.record);
    if (!encoded) continue;
    const std::vector<size_t> differing = Differing(form, record, *encoded, {});
    if (differing.empty()) {
      matching.push_back(states[s].values);
      matchingStates.push_back(&states[s]);
    } else {
      lateMismatch.Note(differing, *encoded);
    }
  }
  if (matching.empty()) {
    outcome.reason = lateMismatch.Reason(form, record);
    return outcome;
  }

  std::vector<size_t> sizes;
  for (const EnumField &e : form.enums) sizes.push_back(e.values.size());
  std::string failed;
  for (const Cube &cube : CoverStates(matching, universe, sizes)) {
    const FormState *first = nullptr;
    for (const FormState *state : matchingStates) {
      if (InCube(cube, state->values)) {
        first = state;
        break;
      }
    }
    Report example = first->report;
    ApplyReading(example, form, record, reading);

    // Everything else the answer claims, tried on its first state.
    std::vector<Probe> probes;
    for (size_t d = 0; d < form.enums.size(); ++d) {
      const EnumField &e = form.enums[d];
      for (size_t v = 0; v < e.values.size(); ++v) {
        if (!cube[d][v]) continue;
        for (uint64_t raw : e.values[v].raws) probes.push_back({e.field, raw, e.mask});
      }
    }
    for (size_t i = 0; i < form.wide.size(); ++i) {
      const std::vector<uint64_t> &values = wideValues[i];
      for (uint64_t v : {values.front(), values[values.size() / 2], values.back()}) {
        probes.push_back({form.wide[i].field, v, form.wide[i].Mask()});
      }
    }
    for (const PackedField &p : form.packed) {
      const uint64_t high = record[p.byte] >> p.shift;
      const uint64_t low = record[p.byte] & ((1u << p.shift) - 1);
      // A high field loses its bits above the byte; a low field's bits above
      // the shift fall among the high field's.
      probes.push_back({p.high, high + (0x100u >> p.shift), ~uint64_t{0}});
      for (unsigned bit = 0; bit < 8 - p.shift; ++bit) {
        if (!((high >> bit) & 1)) continue;
        Report spilled = example;
        SetPacked(spilled, p, high & ~(uint64_t{1} << bit), low | (uint64_t{1} << (p.shift + bit)));
        const auto encoded = encoder.Encode(spilled, form.record);
        if (!encoded || !SameRecord(form.record, *encoded, record)) {
          failed = std::string(p.low->label) + " " + NumberText(low | (uint64_t{1} << (p.shift + bit)), false);
        }
        break;
      }
    }
    for (const Condition &c : form.conditions) {
      for (uint64_t raw : c.samples) probes.push_back({c.field, raw, ~uint64_t{0}});
    }
    Answer answer;
    answer.form = &form;
    for (const ReportField *f : FieldsOf(form.entry, form.variant)) {
      const uint64_t free = FreeBits(form, f);
      if (!IsFormField(form, f) && free != 0) {
        for (uint64_t raw : f->samples) probes.push_back({f, raw, free});
      }
    }
    const CubeCheck check = Confirm(form, record, encoder, example, probes);
    if (!check.holds || !failed.empty()) {
      if (failed.empty()) failed = check.failed;
      continue;
    }

    // The answer's fields, in the kind's order.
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
        const bool all = std::all_of(cube[d].begin(), cube[d].end(), [](bool v) { return v; });
        if (all && e.complete) {
          answer.open.push_back(f);
          continue;
        }
        Constraint constraint;
        bool firstValue = true;
        for (size_t v = 0; v < e.values.size(); ++v) {
          if (!cube[d][v]) continue;
          if (firstValue) {
            constraint = e.values[v].constraint;
            firstValue = false;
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
        if (p.high == f) {
          answer.packed.push_back({p.high, p.low, p.shift, record[p.byte]});
        }
        named = named || p.high == f || p.low == f;
      }
      if (!named) answer.open.push_back(f);
    }
    answer.example = example;
    outcome.answers.push_back(answer);
  }
  if (outcome.answers.empty()) {
    outcome.reason = "re-encoding contradicts every answer (" + failed + " gives other bytes)";
  }
  return outcome;
}

}  // namespace elogdecode
