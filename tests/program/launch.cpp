#include "launch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_program.h"
#include "subprocess.h"

namespace huva::testing {
namespace {

void redirect(const std::string& path, int flags, int fd) {
  int opened = ::open(path.c_str(), flags, 0644);
  if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(127);
  ::close(opened);
}

// The built program, copied where any user may run it. The build folder can
// lie under a folder only its owner may enter (a clone in a home folder of
// mode 0700), and another user could not start the program there. One copy a
// process, in a folder of /tmp open to all, removed when the process ends.
class CopyForOtherUsers {
 public:
  CopyForOtherUsers() {
    char pattern[] = "/tmp/huva-for-other-users-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    program_ = folder_ / "huva";
    std::filesystem::copy_file(HUVA_BINARY, program_);
    std::filesystem::permissions(folder_, std::filesystem::perms(0755));
    std::filesystem::permissions(program_, std::filesystem::perms(0755));
  }
  ~CopyForOtherUsers() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::filesystem::path& program() const { return program_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path program_;
};

std::string programFor(const Launch& launch) {
  if (!launch.user) return HUVA_BINARY;
  static const CopyForOtherUsers copy;
  return copy.program().string();
}

// Tells the test's error capture why the child could not go on, and ends it.
[[noreturn]] void fail(const char* why) {
  const std::string line = std::string("launch: ") + why + ": " + std::strerror(errno) + "\n";
  if (::write(2, line.data(), line.size()) < 0) {
  }
  ::_exit(127);
}

}  // namespace

Running::Running(const std::filesystem::path& workDir, const Launch& launch) {
  char pattern[] = "/tmp/huva-captures-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  captures_ = pattern;

  // Everything the child needs is made before the fork.
  std::string program = programFor(launch);
  std::vector<std::string> args = launch.args;
  std::vector<char*> argv = {program.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = environmentWith(launch.environment);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string dir = workDir.string();
  const std::string out =
      launch.outputInto ? launch.outputInto->string() : (captures_ / "stdout").string();
  const std::string err =
      launch.errorInto ? launch.errorInto->string() : (captures_ / "stderr").string();
  const int outFlags = launch.outputInto ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC;
  const int errFlags = launch.errorInto ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC;

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    redirect("/dev/null", O_RDONLY, 0);
    redirect(out, outFlags, 1);
    redirect(err, errFlags, 2);
    if (::chdir(dir.c_str()) != 0) fail("cannot enter the work folder");
    if (launch.user && (::setgroups(0, nullptr) != 0 || ::setgid(*launch.user) != 0 ||
                        ::setuid(*launch.user) != 0)) {
      fail("cannot become the other user");
    }
    if (launch.umask) ::umask(*launch.umask);
    if (launch.fileSizeLimit) {
      struct rlimit limit = {*launch.fileSizeLimit, *launch.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail("cannot set the file size limit");
    }
    // The test runner's own dispositions must not leak into the program.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(sig, SIG_DFL);
    ::execve(program.c_str(), argv.data(), envp.data());
    fail("cannot start the program");
  }
}

Running::~Running() {
  if (!waited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(captures_, ignored);
}

Ended Running::wait() {
  int wstatus = 0;
  ::waitpid(pid_, &wstatus, 0);
  waited_ = true;
  Ended ended;
  if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) ended.signal = WTERMSIG(wstatus);
  ended.output = readFile(captures_ / "stdout");
  ended.error = readFile(captures_ / "stderr");
  return ended;
}

}  // namespace huva::testing
