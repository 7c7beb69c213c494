// The two output formats: one JSON object per record, or a block of text
// per record for a person.
#pragma once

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
std::string TextErrorBlock(const InputRecord &record);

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

}  // namespace elogdecode
