// elogdecode: says which error report produced a SEL record or an SMBIOS
// event descriptor, by reading the driver's tables backwards and confirming
// every answer with the real driver on the simulated platform.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/cli/checked_output.h"
#include "tools/cli/input_file.h"
#include "tools/elogdecode/decoded_output.h"
#include "tools/elogdecode/decoder_options.h"
#include "tools/elogdecode/record_catalog.h"
#include "tools/elogdecode/record_explainer.h"
#include "tools/elogdecode/record_input.h"

namespace {

constexpr int ExitAllRead = 0;
constexpr int ExitBadRecord = 1;
constexpr int ExitBadCommandLine = 2;

int Fail(const std::string &message) {
  std::cerr << "elogdecode: " << message << "\n";
  return ExitBadCommandLine;
}

int WriteError(const toolcli::CheckedOutput &out) { return Fail("write error: " + out.Reason()); }

}  // namespace

int main(int argc, char **argv) {
  using namespace elogdecode;
  // Before any file is opened, so that none can take a closed output's number.
  toolcli::CheckedOutput out(STDOUT_FILENO);
  const ParsedDecoderCommandLine parsed = ParseDecoderCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "elogdecode: " << parsed.error << "\n" << DecoderUsage() << "\nTry 'elogdecode --help'.\n";
    return ExitBadCommandLine;
  }
  const DecoderOptions &options = parsed.options;
  if (options.help) {
    out.Write(DecoderHelpText());
    return out.Close() ? ExitAllRead : WriteError(out);
  }
  if (out.Failed()) return WriteError(out);
  std::vector<Variant> variants = {Variant::Default, Variant::F17M3};
  if (options.variant) variants = {*options.variant};
  const bool json = options.format == elogsim::OutputFormat::Json;

  if (options.catalog) {
    std::string catalog;
    const std::string error = RecordCatalog(variants, json, catalog);
    if (!error.empty()) return Fail(error);
    out.Write(catalog);
    return out.Close() ? ExitAllRead : WriteError(out);
  }

  const toolcli::InputFile input = toolcli::OpenInput(options.file);
  if (input.fd < 0) return Fail(input.error);
  RecordReader reader(input.fd, options.raw, options.smbios);
  const RecordKind kind = options.smbios ? RecordKind::Descriptor : RecordKind::Sel;

  int status = ExitAllRead;
  for (RecordReader::Result next = RecordReader::Result::Record; next == RecordReader::Result::Record;) {
    std::vector<InputRecord> records;
    while (records.size() < RecordsDecodedTogether) {
      InputRecord record;
      next = reader.Next(record);
      if (next != RecordReader::Result::Record) break;
      records.push_back(std::move(record));
    }

    // Every record in one variant, then the next: the driver is loaded once
    // per variant.
    std::vector<std::vector<Verdict>> verdicts(records.size());
    for (Variant variant : variants) {
      RecordExplainer explainer;
      const std::string started = explainer.Start(variant);
      if (!started.empty()) return Fail(started);
      for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].error.empty()) verdicts[i].push_back(explainer.Explain(kind, records[i].bytes));
      }
    }

    for (size_t i = 0; i < records.size(); ++i) {
      const InputRecord &r = records[i];
      if (!r.error.empty()) {
        status = ExitBadRecord;
        std::cerr << "elogdecode: " << RecordPlace(r) << ": " << r.error << "\n";
        out.Write(json ? JsonErrorLine(r) + "\n" : TextErrorBlock(r));
      } else {
        out.Write(json ? JsonRecordLine(r, kind, verdicts[i]) + "\n" : TextRecordBlock(r, kind, verdicts[i]));
      }
      if (out.Failed()) return WriteError(out);
    }
    // The records read before a failed read are decoded all the same.
    if (next == RecordReader::Result::Error) return Fail(input.ReadFailure(reader.ReadErrno(), reader.Place()));
  }
  return out.Close() ? status : WriteError(out);
}
