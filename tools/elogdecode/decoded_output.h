// The outputs: per record a JSON object or a block of text for a person, the
// listing (one line per SEL record, for a SEL of hundreds read first at a
// glance: which unit, where, how severe), what `ipmitool sel elist` makes of
// a record, and the catalogue of every form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/elogdecode/json_writer.h"
#include "tools/elogdecode/record_explainer.h"
#include "tools/elogdecode/record_input.h"

namespace elogdecode {

// No trailing newline.
std::string JsonRecordLine(const InputRecord &record, RecordKind kind, const std::vector<Verdict> &verdicts);
std::string JsonErrorLine(const InputRecord &record);

// A block of lines ending with an empty line.
// verbose: each answer also as the driver names the fields.
std::string TextRecordBlock(const InputRecord &record, RecordKind kind, const std::vector<Verdict> &verdicts,
                            bool verbose);
// A bad record: a line (in a block, or the listing's).
std::string TextErrorLine(const InputRecord &record);

// An answer in a BMC engineer's words, each part joined as the text output
// prints it; a part the answer has nothing for is empty.
struct AnswerTerms {
  std::string where;
  std::string severity;  // empty also where the record kind has none
  std::string details;
  std::string open;      // where the error is, as far as the record does not say
};
AnswerTerms ReaderTermsOf(const Answer &answer, const Topology &platform);

// "record":N and "line":L or "offset":O: where a record was read, in a JSON object.
void WritePlace(JsonWriter &w, const InputRecord &record);
// "record 3 (line 5)", "record 2 (offset 16)": where a record was read.
std::string RecordPlace(const InputRecord &record);

// What `ipmitool sel elist` prints for a SEL record after its ID, date and
// time columns ("Memory | Correctable ECC | Asserted | CPU 1 DIMM 0"); or,
// for a sensor or event type this driver never writes, what is not
// modelled. IpmitoolNotes: where that reading misleads for one answer
// (ipmitool reads event data 3 of a memory record as a CPU, low 4 bits, and
// DIMM, high 4 bits, number, names no sensor type for the OEM type 0xC0,
// and shows no PCI bus, device or function).
std::string IpmitoolElist(const Bytes &sel);
std::vector<std::string> IpmitoolNotes(const Bytes &sel, const Answer &answer);

// The listing's column heads, a line; a SEL record's line, the BMC's fields
// and the first answer in a reader's terms, or its JSON object without the
// newline.
std::string ListingHead();
std::string ListingLine(const InputRecord &record, const std::vector<Verdict> &verdicts, bool json);

// The BMC's record ID of a SEL record (bytes 0-1).
unsigned SelRecordId(const std::vector<uint8_t> &bytes);

// The catalogue of each explainer's variant, as Markdown or one JSON object
// per form: every record form the driver writes with the meaning of each
// byte. Constant bytes are what the driver writes; a byte that follows the
// enumerated fields lists each value with the fields that give it; a byte
// copied from a field names the field.
std::string RecordCatalog(const std::vector<RecordExplainer> &explainers, bool json);

}  // namespace elogdecode
