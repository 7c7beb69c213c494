#include "tests/tools/form_lookup_check.h"

#include <algorithm>
#include <array>

#include "tools/elogdecode/record_input.h"
#include "tools/elogdecode/text_words.h"
#include "tools/elogsim/record_decoder.h"

namespace elogdecode {

namespace {

// A change to a report; a probe is a few of them together.
struct Assignment {
  const ReportField *field;
  uint64_t raw;
  uint64_t mask;
};
using Probe = std::vector<Assignment>;

// The packed bytes tried, with every copied field at the same sample.
constexpr std::array<uint8_t, 4> Samples = {0x00, 0x12, 0xA5, 0xFF};

struct Reading {
  std::vector<uint64_t> copied;  // at their place in the field
  uint8_t packed = 0;
  std::optional<Bytes> record;   // what the table says the state then gives
};

// The state with each copied field at copied[i] (below its shift) and each
// packed byte at `packed`.
Reading ReadingOf(const FormTable &table, const FormState &state, const std::vector<uint64_t> &copied, uint8_t packed) {
  const RecordForm &form = table.Form();
  Reading reading;
  reading.packed = packed;
  reading.record = state.record;
  for (size_t i = 0; i < form.copied.size(); ++i) {
    reading.copied.push_back(copied[i] << form.copied[i].shift);
    const std::optional<uint8_t> byte = table.CopiedBytes(i)[copied[i]];
    if (!byte) {
      reading.record.reset();
    } else if (reading.record) {
      (*reading.record)[form.copied[i].byte] = *byte;
    }
  }
  for (const PackedField &p : form.packed) {
    if (reading.record) (*reading.record)[p.byte] = packed;
  }
  return reading;
}

Reading SampleReading(const FormTable &table, const FormState &state, uint8_t sample) {
  std::vector<uint64_t> copied;
  for (const CopiedField &c : table.Form().copied) copied.push_back(sample & ((uint64_t{1} << c.bits) - 1));
  return ReadingOf(table, state, copied, sample);
}

std::string BytesText(const Bytes &bytes) { return elogsim::HexBytes(bytes, true); }

std::string RecordText(const std::optional<Bytes> &record) { return record ? BytesText(*record) : "no record"; }

std::string CheckReading(const FormTable &table, const FormState &state, const Reading &reading, Reencoder &encoder) {
  const RecordForm &form = table.Form();
  Report report = state.report;
  ApplyReading(report, form, Bytes(SelRecordBytes, reading.packed), reading.copied);
  const std::optional<Bytes> encoded = encoder.Encode(report, form.record);
  const bool same = encoded && reading.record ? SameRecord(form.record, *encoded, *reading.record)
                                              : !encoded && !reading.record;
  if (same) return {};
  return "a state gives " + RecordText(encoded) + " where the table says " + RecordText(reading.record);
}

// Every state gives the record the table predicts: at every value of each
// copied field (the others at 0), and at each sample of all the copied and
// packed fields together.
std::string CheckReadings(const FormTable &table, Reencoder &encoder) {
  const RecordForm &form = table.Form();
  for (const FormState &state : table.States()) {
    for (size_t i = 0; i < form.copied.size(); ++i) {
      std::vector<uint64_t> copied(form.copied.size(), 0);
      for (copied[i] = 0; copied[i] < table.CopiedBytes(i).size(); ++copied[i]) {
        const std::string failed = CheckReading(table, state, ReadingOf(table, state, copied, 0), encoder);
        if (!failed.empty()) return failed;
      }
    }
    for (uint8_t sample : Samples) {
      const std::string failed = CheckReading(table, state, SampleReading(table, state, sample), encoder);
      if (!failed.empty()) return failed;
    }
  }
  return {};
}

// The bits of a field the form leaves to the report: none of a pinned or a
// packed field, all of a field the form does not name, the rest of a field
// it names under a mask.
uint64_t FreeBits(const RecordForm &form, const ReportField *f) {
  for (const PinnedField &p : form.pinned) {
    if (p.field == f) return 0;
  }
  for (const PackedField &p : form.packed) {
    if (p.high == f || p.low == f) return 0;
  }
  uint64_t free = FieldMask(*f);
  for (const EnumeratedField &e : form.enumerated) {
    if (e.field == f) free &= ~e.mask;
  }
  for (const CopiedField &c : form.copied) {
    if (c.field == f) free &= ~c.Mask();
  }
  return free;
}

std::vector<Probe> ProbesOf(const FormTable &table, const Cube &cube, const Bytes &record) {
  const RecordForm &form = table.Form();
  std::vector<Probe> probes;
  for (size_t d = 0; d < form.enumerated.size(); ++d) {
    const EnumeratedField &e = form.enumerated[d];
    for (size_t v = 0; v < e.values.size(); ++v) {
      if (!cube[d][v]) continue;
      for (uint64_t raw : e.values[v].raws) probes.push_back({{e.field, raw, e.mask}});
    }
  }
  // The first, middle and last of the copied field's values that give its byte.
  for (size_t i = 0; i < form.copied.size(); ++i) {
    const CopiedField &c = form.copied[i];
    std::vector<uint64_t> values;
    for (uint64_t v = 0; v < table.CopiedBytes(i).size(); ++v) {
      if (table.CopiedBytes(i)[v] == std::optional<uint8_t>(record[c.byte])) values.push_back(v << c.shift);
    }
    for (uint64_t v : {values.front(), values[values.size() / 2], values.back()}) probes.push_back({{c.field, v, c.Mask()}});
  }
  for (const PackedField &p : form.packed) {
    const uint64_t high = p.HighOf(record[p.byte]);
    const uint64_t low = p.LowOf(record[p.byte]);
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
  for (const PinnedField &p : form.pinned) {
    for (uint64_t raw : p.samples) probes.push_back({{p.field, raw, ~uint64_t{0}}});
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
    const std::optional<Bytes> encoded = encoder.Encode(report, form.record);
    if (!encoded || !SameRecord(form.record, *encoded, record)) {
      std::vector<std::string> parts;
      for (const Assignment &a : probe) parts.push_back(std::string(a.field->label) + " " + NumberText(a.raw, a.field->hex));
      return JoinWords(parts, " and ") + " gives " + RecordText(encoded) + " instead of " + BytesText(record);
    }
  }
  return {};
}

// Every answer of every group, at a reading with its copied and packed fields set.
std::string CheckAnswers(const FormTable &table, Reencoder &encoder) {
  const RecordForm &form = table.Form();
  for (const FormTable::Group &group : table.Groups()) {
    for (const Cube &cube : group.answers) {
      const size_t first = *std::find_if(group.states.begin(), group.states.end(),
                                         [&](size_t s) { return InCube(cube, table.States()[s].values); });
      const FormState &state = table.States()[first];
      const Reading reading = SampleReading(table, state, Samples[1]);
      if (!reading.record) continue;
      Report example = state.report;
      ApplyReading(example, form, *reading.record, reading.copied);
      const std::string failed = FailedProbe(form, *reading.record, encoder, example, ProbesOf(table, cube, *reading.record));
      if (!failed.empty()) return "an answer does not hold: " + failed;
    }
  }
  return {};
}

}  // namespace

std::string CheckFormTable(const FormTable &table, Reencoder &encoder) {
  std::string failed = CheckReadings(table, encoder);
  if (failed.empty()) failed = CheckAnswers(table, encoder);
  return failed.empty() ? failed : table.Form().id + ": " + failed;
}

}  // namespace elogdecode
