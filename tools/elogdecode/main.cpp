// elogdecode: says which error report produced a SEL record or an SMBIOS
// event descriptor, from tables of every form the driver writes, built once
// through the real driver on the simulated platform.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/checked_output.h"
#include "tools/cli/input_file.h"
#include "tools/elogdecode/decoded_output.h"
#include "tools/elogdecode/decoder_options.h"
#include "tools/elogdecode/live_sel.h"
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
  // A whole text and the end: the help, the field list, the catalogue.
  const auto writeAll = [&out](const std::string &text) {
    out.Write(text);
    return out.Close() ? ExitAllRead : WriteError(out);
  };
  if (options.help) return writeAll(DecoderHelpText());
  if (out.Failed()) return WriteError(out);
  if (options.fields) return writeAll(ReportFieldList());
  std::vector<Variant> variants = {Variant::Default, Variant::F17M3};
  if (options.variant) variants = {*options.variant};
  const bool json = options.format == elogsim::OutputFormat::Json;

  // Each variant's tables are built through the driver once; decoding reads them alone.
  std::vector<RecordExplainer> explainers(variants.size());
  for (size_t i = 0; i < variants.size(); ++i) {
    const std::string started = explainers[i].Start(variants[i]);
    if (!started.empty()) return Fail(started);
    Topology platform = DefaultTopology(variants[i]);
    platform.sockets = options.sockets.value_or(platform.sockets);
    platform.dies = options.dies.value_or(platform.dies);
    platform.channels = options.channels.value_or(platform.channels);
    platform.dimms = options.dimms.value_or(platform.dimms);
    explainers[i].SetPlatform(platform);
  }

  if (options.catalog) return writeAll(RecordCatalog(explainers, json));

  // The records come from a BMC, read live, or from FILE or standard input.
  LiveSel live;
  std::optional<toolcli::InputFile> input;
  std::optional<RecordReader> reader;
  std::function<RecordReader::Result(InputRecord &)> nextRecord;
  if (options.IsLive()) {
    LiveConnection connection = options.live.connection;
    if (options.live.Lan()) {
      std::string warning;
      const std::string error = ReadLivePassword(options.live, connection.password, warning);
      if (!warning.empty()) std::cerr << "elogdecode: warning: " << warning << "\n";
      if (!error.empty()) return Fail(error);
    }
    const std::string opened = live.Open(connection);
    if (!opened.empty()) return Fail(opened);
    nextRecord = [&live](InputRecord &record) { return live.Next(record); };
  } else {
    input = toolcli::OpenInput(options.file);
    if (input->fd < 0) return Fail(input->error);
    reader.emplace(input->fd, options.raw, options.smbios, options.textForm);
    nextRecord = [&reader](InputRecord &record) { return reader->Next(record); };
  }
  const RecordKind kind = options.smbios ? RecordKind::Descriptor : RecordKind::Sel;
  const bool picked = !options.shown.empty();
  if (options.list && !json) out.Write(ListingHead());

  int status = ExitAllRead;
  InputRecord record;
  RecordReader::Result next;
  while ((next = nextRecord(record)) == RecordReader::Result::Record) {
    if (!record.error.empty()) {
      status = ExitBadRecord;
      std::cerr << "elogdecode: " << RecordPlace(record) << ": " << record.error << "\n";
      out.Write(json ? JsonErrorLine(record) + "\n" : TextErrorLine(record) + (options.list ? "" : "\n"));
    } else {
      if (picked && std::find(options.shown.begin(), options.shown.end(), SelRecordId(record.bytes)) ==
                        options.shown.end()) {
        continue;
      }
      std::vector<Verdict> verdicts;
      for (const RecordExplainer &explainer : explainers) verdicts.push_back(explainer.Explain(kind, record.bytes));
      if (options.driverOnly &&
          std::none_of(verdicts.begin(), verdicts.end(), [](const Verdict &v) { return !v.answers.empty(); })) {
        continue;
      }
      if (options.list) {
        out.Write(ListingLine(record, verdicts, json));
      } else {
        out.Write(json ? JsonRecordLine(record, kind, verdicts) + "\n"
                       : TextRecordBlock(record, kind, verdicts, options.verbose));
      }
    }
    if (out.Failed()) return WriteError(out);
  }
  // The records read before a failed read are decoded all the same.
  if (next == RecordReader::Result::Error) {
    if (options.IsLive()) {
      if (!out.Close()) return WriteError(out);
      return Fail(live.Failure());
    }
    return Fail(input->ReadFailure(reader->ReadErrno(), reader->Place()));
  }
  return out.Close() ? status : WriteError(out);
}
