// elogdecode: says which error report produced a SEL record or an SMBIOS
// event descriptor, by reading the driver's tables backwards and confirming
// every answer with the real driver on the simulated platform.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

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

// The whole input; false with the reason when it cannot be read.
bool ReadInput(const std::optional<std::string> &file, std::string &data, std::string &error) {
  if (!file || *file == "-") {
    data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) error = "reading standard input failed";
    return error.empty();
  }
  struct stat st{};
  if (stat(file->c_str(), &st) != 0) {
    error = "cannot read " + *file + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "cannot read " + *file + ": " + std::strerror(EISDIR);
    return false;
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    error = "cannot read " + *file + ": " + std::strerror(errno);
    return false;
  }
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) error = "reading " + *file + " failed";
  return error.empty();
}

}  // namespace

int main(int argc, char **argv) {
  using namespace elogdecode;
  const ParsedDecoderCommandLine parsed = ParseDecoderCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "elogdecode: " << parsed.error << "\n" << DecoderUsage() << "\nTry 'elogdecode --help'.\n";
    return ExitBadCommandLine;
  }
  const DecoderOptions &options = parsed.options;
  if (options.help) {
    std::cout << DecoderHelpText();
    return ExitAllRead;
  }
  std::vector<Variant> variants = {Variant::Default, Variant::F17M3};
  if (options.variant) variants = {*options.variant};

  if (options.catalog) {
    std::string catalog;
    const std::string error = RecordCatalog(variants, options.format == elogsim::OutputFormat::Json, catalog);
    if (!error.empty()) return Fail(error);
    std::cout << catalog;
    return ExitAllRead;
  }

  std::string data;
  std::string error;
  if (!ReadInput(options.file, data, error)) return Fail(error);
  const std::vector<InputRecord> records = options.raw ? ReadRawSel(data) : ReadHexRecords(data, options.smbios);
  const RecordKind kind = options.smbios ? RecordKind::Descriptor : RecordKind::Sel;

  // Every record in one variant, then the next: the driver is loaded once per variant.
  std::vector<std::vector<Verdict>> verdicts(records.size());
  for (Variant variant : variants) {
    RecordExplainer explainer;
    const std::string started = explainer.Start(variant);
    if (!started.empty()) return Fail(started);
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].error.empty()) verdicts[i].push_back(explainer.Explain(kind, records[i].bytes));
    }
  }

  int status = ExitAllRead;
  const bool json = options.format == elogsim::OutputFormat::Json;
  for (size_t i = 0; i < records.size(); ++i) {
    const InputRecord &r = records[i];
    if (!r.error.empty()) {
      status = ExitBadRecord;
      std::cerr << "elogdecode: " << RecordPlace(r) << ": " << r.error << "\n";
      std::cout << (json ? JsonErrorLine(r) + "\n" : TextErrorBlock(r));
      continue;
    }
    std::cout << (json ? JsonRecordLine(r, kind, verdicts[i]) + "\n" : TextRecordBlock(r, kind, verdicts[i]));
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "elogdecode: writing the output failed\n";
    return ExitBadCommandLine;
  }
  return status;
}
