/*
 * Runs a program as a child process with its standard input and output set up as a test asks, and
 * returns what it printed and how it ended. RunProgramWith does the work and the other Run
 * functions forward to it: it makes files for the input, output and errors, describes the child's
 * descriptors as spawn actions, starts the child, waits, reads the files back and unlinks them.
 * The files come from TemporaryFile, whose folder and counter are global to the process, because
 * the cleanup at exit and in the signal handler has to find them.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace elogsim_test {

namespace {

using How = Stream::How;

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts a program with the file actions and attributes given; -1 when it
// could not be started.
pid_t StartProgram(const std::string &program, const std::vector<std::string> &args,
                   posix_spawn_file_actions_t *actions, const posix_spawnattr_t *attributes) {
  // The pointers are taken only once the vector has all its strings, since growing it could move
  // them. The program's path is also argv[0], and the list must end with a null pointer.
  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, program.c_str(), actions, attributes, argv.data(), environ) == 0 ? pid : -1;
}

// Every file TemporaryFile makes is in one folder of this process's own
// ($TMPDIR, else /tmp), named by its number, so that the folder can be
// emptied and removed at exit and from a signal handler, which may only
// unlink and remove what it can name without allocating. A crash or SIGKILL
// still leaves it behind.
char temporaryFolder[4096];
size_t temporaryFolderLength = 0;
// The signal handler reads this count while the main code may be changing it, hence the type.
volatile sig_atomic_t temporaryFiles = 0;

// The folder's path, then "/" and n in decimal, into path (at least
// temporaryFolderLength + 22 bytes).
void NumberedPath(char *path, size_t n) {
  std::memcpy(path, temporaryFolder, temporaryFolderLength);
  // A 64-bit number has at most 20 decimal digits. They come out lowest first, so 305 is stored as
  // 5, 0, 3 and then copied backwards.
  char digits[21];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  size_t at = temporaryFolderLength;
  path[at++] = '/';
  while (count > 0) path[at++] = digits[--count];
  path[at] = '\0';
}

void RemoveTemporaryFiles() {
  char path[sizeof temporaryFolder + 22];
  // Walks every number handed out so far. Files already unlinked after a run just make unlink
  // fail, which is ignored; rmdir needs the folder empty.
  for (size_t n = 0; n < static_cast<size_t>(temporaryFiles); ++n) {
    NumberedPath(path, n);
    unlink(path);
  }
  rmdir(temporaryFolder);
}

// Restoring the default action and raising the signal again makes the process end by that signal,
// so its parent sees the true cause.
void RemoveTemporaryFilesAndDie(int signal) {
  RemoveTemporaryFiles();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

std::string NextTemporaryPath() {
  if (temporaryFolderLength == 0) {
    const char *base = std::getenv("TMPDIR");
    const std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/elogsim_test_XXXXXX";
    if (pattern.size() >= sizeof temporaryFolder) throw std::runtime_error("TMPDIR too long");
    std::memcpy(temporaryFolder, pattern.c_str(), pattern.size() + 1);
    if (mkdtemp(temporaryFolder) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    // Set only after mkdtemp has succeeded, because a non-zero length marks the folder as made.
    // mkdtemp replaces the X's in place, so the pattern's length still holds.
    temporaryFolderLength = pattern.size();
    std::atexit(RemoveTemporaryFiles);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, RemoveTemporaryFilesAndDie);
  }
  char path[sizeof temporaryFolder + 22];
  NumberedPath(path, static_cast<size_t>(temporaryFiles));
  // Counted before the caller creates the file, so a signal arriving in between finds a number too
  // many rather than a file it does not know of.
  temporaryFiles = temporaryFiles + 1;
  return path;
}

// A child that never started leaves the result's status fields as they were; otherwise only one of
// the two is set.
void Wait(pid_t pid, ProgramResult &result) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
}

}  // namespace

int TerminalAfter(const std::string &text) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no terminal");
  // Non-blocking, so that text beyond the terminal's buffer makes write fail instead of hanging
  // with nobody reading.
  const int other = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (other < 0) throw std::runtime_error("cannot open the terminal's other side");
  // Raw, so that the text arrives as written (no newline turned into CR LF).
  struct termios mode{};
  tcgetattr(other, &mode);
  cfmakeraw(&mode);
  tcsetattr(other, TCSANOW, &mode);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(other, text.data() + done, text.size() - done);
    if (n <= 0) throw std::runtime_error("the text does not fit in the terminal's buffer");
    done += static_cast<size_t>(n);
  }
  // With this side closed, a Linux reader of the master gets the buffered text and then an error
  // (EIO) instead of an end of file.
  close(other);
  return master;
}

ProgramResult RunProgramWith(const std::string &program, const std::vector<std::string> &args,
                             const Streams &streams) {
  if (streams.in.how == How::PipeClosedAfterLine || streams.out.how == How::FailingAfterInput) {
    throw std::logic_error("a stream set up for the other direction");
  }
  const std::string inPath = TemporaryFile(streams.input);
  const std::string outPath = TemporaryFile("");
  const std::string errPath = TemporaryFile("");
  int terminal = -1;
  // Stays at -1 unless the output is a pipe; the code after the spawn tells the cases apart by it.
  int pipeFds[2] = {-1, -1};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  switch (streams.in.how) {
    case How::Captured: posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0); break;
    case How::Closed: posix_spawn_file_actions_addclose(&actions, 0); break;
    case How::Path: posix_spawn_file_actions_addopen(&actions, 0, streams.in.path.c_str(), O_RDONLY, 0); break;
    case How::WrongDirection: posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_WRONLY, 0); break;
    case How::FailingAfterInput:
      terminal = TerminalAfter(streams.input);
      posix_spawn_file_actions_adddup2(&actions, terminal, 0);
      break;
    case How::PipeClosedAfterLine: break;
  }
  switch (streams.out.how) {
    case How::Captured:
      posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
      break;
    case How::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    case How::Path: posix_spawn_file_actions_addopen(&actions, 1, streams.out.path.c_str(), O_WRONLY, 0); break;
    case How::WrongDirection: posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_RDONLY, 0); break;
    case How::PipeClosedAfterLine:
      if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      // The copy made by dup2 loses close-on-exec, so the child keeps descriptor 1 but neither of
      // the original pipe ends.
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
      break;
    case How::FailingAfterInput: break;
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);

  // The child starts with SIGPIPE at its default, or ignored.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!streams.ignoreSigpipe) sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before{};
  // An ignored signal stays ignored across exec, so the parent ignores SIGPIPE just for the spawn
  // and restores its own action afterwards.
  if (streams.ignoreSigpipe) sigaction(SIGPIPE, &ignore, &before);

  const pid_t pid = StartProgram(program, args, &actions, &attributes);
  if (streams.ignoreSigpipe) sigaction(SIGPIPE, &before, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (terminal >= 0) close(terminal);

  ProgramResult result;
  if (pipeFds[0] >= 0) {
    // While the parent held the write end, a child ending without a newline would never give the
    // read loop its end of file.
    close(pipeFds[1]);
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') result.out += c;
    // Closed before waiting: later writes by the child then meet a broken pipe, where an open but
    // unread one could fill up and block it for good.
    close(pipeFds[0]);
  }
  Wait(pid, result);
  // When the output was closed or sent to another path, this file is still empty and so is the
  // result.
  if (pipeFds[0] < 0) result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  unlink(inPath.c_str());
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return result;
}

std::string TemporaryFile(const std::string &text) {
  const std::string path = NextTemporaryPath();
  // O_EXCL refuses a path that already exists, and the mode keeps the file to its owner.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return path;
}

ProgramResult RunElogsimWith(const std::vector<std::string> &args, const Streams &streams) {
  return RunProgramWith(ELOGSIM_PROGRAM, args, streams);
}

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args, const std::string &input) {
  return RunProgramWith(program, args, Streams{input, {}, {}});
}

ProgramResult RunElogsim(const std::vector<std::string> &args, const std::string &input) {
  return RunElogsimWith(args, Streams{input, {}, {}});
}

ProgramResult RunElogdecode(const std::vector<std::string> &args, const std::string &input) {
  return RunProgram(ELOGDECODE_PROGRAM, args, input);
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  // A final newline adds no empty line, and a last line without one still counts: "a\nb" and
  // "a\nb\n" both give two lines.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace elogsim_test
