// Figures of the firmware build: the size of the driver image and the stack
// frames that clang's -fstack-usage reports for every function compiled into
// it (one .su file per object, "file:line:col:function<TAB>bytes<TAB>kind").
#pragma once

#include <string>
#include <vector>

namespace bench {

// Size in bytes of the file, or -1 when it cannot be read.
long long FileSize(const std::string &path);

// The PE layout of an image as loaders see it.
struct PeLayout {
  unsigned sectionAlignment = 0;  // in memory
  unsigned fileAlignment = 0;     // in the file
  bool writableCode = false;      // a section is both writable and executable
};

// Reads the PE headers of the file; false with the reason in *problem when
// they cannot be read.
bool ReadPeLayout(const std::string &path, PeLayout *layout, std::string *problem);

// Size in bytes of the file compressed as a firmware volume stores a
// compressed section: LZMA "alone" format at preset 9, by Python's lzma
// module. -1 with the reason in *problem when it cannot be taken.
long long LzmaCompressedSize(const std::string &path, std::string *problem);

struct StackFrame {
  std::string function;  // as the compiler names it (MS-mangled in the firmware build)
  std::string file;
  unsigned long long bytes;
  std::string kind;  // "static", "dynamic" or "dynamic,bounded"
};

struct StackUsage {
  unsigned files = 0;            // .su files read
  std::vector<StackFrame> frames;
  const StackFrame *Largest() const;
  std::vector<const StackFrame *> Dynamic() const;
};

// Reads every .su file below the directories.
StackUsage ReadStackUsage(const std::vector<std::string> &directories);

// The readable form of a function name where llvm-undname can give one.
std::string Demangle(const std::string &name);

}  // namespace bench
