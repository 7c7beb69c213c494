#include "program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace elogsim_test {

namespace {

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
  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, program.c_str(), actions, attributes, argv.data(), environ) == 0 ? pid : -1;
}

pid_t Start(const std::vector<std::string> &args, posix_spawn_file_actions_t *actions,
            const posix_spawnattr_t *attributes) {
  return StartProgram(ELOGSIM_PROGRAM, args, actions, attributes);
}

void Wait(pid_t pid, ProgramResult &result) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
}

ProgramResult RunWith(const std::string &program, const std::vector<std::string> &args, const Streams &streams) {
  const std::string inPath = TemporaryFile(streams.input);
  const std::string outPath = TemporaryFile("");
  const std::string errPath = TemporaryFile("");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  switch (streams.in.how) {
    case Stream::How::Captured: posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0); break;
    case Stream::How::Closed: posix_spawn_file_actions_addclose(&actions, 0); break;
    case Stream::How::Path: posix_spawn_file_actions_addopen(&actions, 0, streams.in.path.c_str(), O_RDONLY, 0); break;
    case Stream::How::WrongDirection: posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_WRONLY, 0); break;
  }
  switch (streams.out.how) {
    case Stream::How::Captured:
      posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
      break;
    case Stream::How::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    case Stream::How::Path: posix_spawn_file_actions_addopen(&actions, 1, streams.out.path.c_str(), O_WRONLY, 0); break;
    case Stream::How::WrongDirection: posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_RDONLY, 0); break;
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);

  ProgramResult result;
  Wait(StartProgram(program, args, &actions, nullptr), result);
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  unlink(inPath.c_str());
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return result;
}

}  // namespace

std::string TemporaryFile(const std::string &text) {
  char path[] = "/tmp/elogsim_test_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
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
  return RunWith(ELOGSIM_PROGRAM, args, streams);
}

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args, const std::string &input) {
  return RunWith(program, args, Streams{input, {}, {}});
}

ProgramResult RunElogsim(const std::vector<std::string> &args, const std::string &input) {
  return RunElogsimWith(args, Streams{input, {}, {}});
}

ProgramResult RunElogsimIntoClosedPipe(const std::vector<std::string> &args, const std::string &input,
                                       bool ignoreSigpipe) {
  const std::string inPath = TemporaryFile(input);
  const std::string errPath = TemporaryFile("");
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
  // The child starts with SIGPIPE at its default, or ignored as a parent
  // shell may leave it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!ignoreSigpipe) sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before{};
  if (ignoreSigpipe) sigaction(SIGPIPE, &ignore, &before);

  const pid_t pid = Start(args, &actions, &attributes);
  if (ignoreSigpipe) sigaction(SIGPIPE, &before, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);

  ProgramResult result;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') result.out += c;
  close(pipeFds[0]);
  Wait(pid, result);
  result.err = ReadAll(errPath);
  unlink(inPath.c_str());
  unlink(errPath.c_str());
  return result;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace elogsim_test
