/*
 * Takes figures from build outputs: image size and PE headers read directly, a compressed size
 * from a python3 child, and stack frames gathered from .su files. ReadStackUsage fills a
 * StackUsage whose Largest and Dynamic return pointers into its own frames, and Demangle makes a
 * frame's function name readable. The functions share no state. ReadPeLayout and
 * LzmaCompressedSize write the reason for a failure to *problem, while Demangle falls back to the
 * name it was given.
 */
#include "bench/firmware_figures.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace bench {

// An empty regular file gives 0; a directory or device gives -1.
long long FileSize(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

// The caller passes a fresh PeLayout, since writableCode is only ever raised here and a true from
// an earlier image would stay. A file that cannot be opened reads as empty and fails as "no DOS
// header".
bool ReadPeLayout(const std::string &path, PeLayout *layout, std::string *problem) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads a little-endian number from its highest byte down, so the bytes 4D 5A give 0x5A4D. It
  // checks no bounds: the size tests below must come before the reads they cover.
  const auto le = [&](size_t offset, size_t size) {
    unsigned long long value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | bytes[offset + i];
    return value;
  };
  if (bytes.size() < 0x40 || le(0, 2) != 0x5A4D) {
    *problem = "no DOS header";
    return false;
  }
  const size_t pe = le(0x3C, 4);
  if (pe + 24 > bytes.size() || le(pe, 4) != 0x4550) {
    *problem = "no PE signature";
    return false;
  }
  const size_t sections = le(pe + 6, 2);
  const size_t optional = pe + 24;
  const size_t table = optional + le(pe + 20, 2);
  // Covers the alignment fields, which end at byte 40 of the optional header, and 40 bytes per
  // section header. With the PE signature at 128, a 240-byte optional header and 3 sections, the
  // table starts at 392 and the file needs 512 bytes.
  if (optional + 40 > bytes.size() || table + 40 * sections > bytes.size()) {
    *problem = "headers past the end of the file";
    return false;
  }
  layout->sectionAlignment = static_cast<unsigned>(le(optional + 32, 4));
  layout->fileAlignment = static_cast<unsigned>(le(optional + 36, 4));
  constexpr unsigned long long Execute = 0x20000000, Write = 0x80000000;
  for (size_t n = 0; n < sections; ++n) {
    const unsigned long long characteristics = le(table + 40 * n + 36, 4);
    layout->writableCode = layout->writableCode || ((characteristics & Execute) != 0 && (characteristics & Write) != 0);
  }
  return true;
}

long long LzmaCompressedSize(const std::string &path, std::string *problem) {
  static const char *const Script =
      "import lzma, sys\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "print(len(lzma.compress(data, format=lzma.FORMAT_ALONE, preset=9)))\n";
  int out[2];
  if (pipe(out) != 0) {
    *problem = "no pipe";
    return -1;
  }
  // The path goes to the interpreter as an argument, never through a shell.
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execlp("python3", "python3", "-c", Script, path.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  // The parent must drop its write end, or the read loop would never see the end of the output.
  // This also ends the loop at once when fork failed.
  close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  // A failed fork is tested first, because waitpid with -1 would wait for any child.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *problem = pid < 0 ? "cannot start python3" : "python3 failed (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
    return -1;
  }
  char *end = nullptr;
  const long long size = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || size <= 0) {
    *problem = "python3 printed '" + text + "'";
    return -1;
  }
  return size;
}

// Null when there are no frames; on a tie the first frame read wins. The pointer holds only while
// frames is unchanged.
const StackFrame *StackUsage::Largest() const {
  const StackFrame *largest = nullptr;
  for (const StackFrame &f : frames) {
    if (largest == nullptr || f.bytes > largest->bytes) largest = &f;
  }
  return largest;
}

std::vector<const StackFrame *> StackUsage::Dynamic() const {
  std::vector<const StackFrame *> dynamic;
  for (const StackFrame &f : frames) {
    if (f.kind != "static") dynamic.push_back(&f);
  }
  return dynamic;
}

StackUsage ReadStackUsage(const std::vector<std::string> &directories) {
  namespace fs = std::filesystem;
  StackUsage usage;
  for (const std::string &dir : directories) {
    std::error_code ec;
    // An unreadable directory or a failed step sets ec and ends the walk of this directory only;
    // frames already read stay.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file() || it->path().extension() != ".su") continue;
      ++usage.files;
      std::ifstream in(it->path());
      std::string line;
      while (std::getline(in, line)) {
        // "file:line[:column]:function": the name follows the numeric fields.
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
        const std::string where = line.substr(0, tab1);
        size_t pos = where.find(':');
        // Steps over each colon followed by a digit. In "a.cpp:12:6:ns::f" pos goes 5, 8, 10 and
        // stops there, so the colons inside the function name are kept.
        while (pos != std::string::npos && pos + 1 < where.size() && std::isdigit(static_cast<unsigned char>(where[pos + 1]))) {
          pos = where.find(':', pos + 1);
        }
        StackFrame frame;
        frame.file = where.substr(0, where.find(':'));
        frame.function = pos == std::string::npos ? where : where.substr(pos + 1);
        frame.bytes = std::stoull(line.substr(tab1 + 1, tab2 - tab1 - 1));
        frame.kind = line.substr(tab2 + 1);
        usage.frames.push_back(frame);
      }
    }
  }
  return usage;
}

std::string Demangle(const std::string &name) {
  if (name.empty() || name[0] != '?') return name;
  const std::string command = "llvm-undname '" + name + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return name;
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  // llvm-undname echoes the input, then prints the readable form.
  const size_t last = out.find_last_not_of('\n');
  if (last == std::string::npos) return name;
  out.resize(last + 1);
  const size_t nl = out.rfind('\n');
  std::string readable = nl == std::string::npos ? out : out.substr(nl + 1);
  if (readable.empty() || readable == name || readable.find("error") != std::string::npos) return name;
  // Drop the return type and calling convention, and the tag keywords.
  const size_t cdecl = readable.find("__cdecl ");
  // "void __cdecl ns::f(struct ns::S *)" becomes "ns::f(struct ns::S *)", and the loop below makes
  // it "ns::f(ns::S *)".
  if (cdecl != std::string::npos) readable.erase(0, cdecl + 8);
  for (const char *tag : {"struct ", "enum ", "class "}) {
    for (size_t at; (at = readable.find(tag)) != std::string::npos;) readable.erase(at, std::strlen(tag));
  }
  return readable;
}

}  // namespace bench
