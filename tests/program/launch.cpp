#include "launch.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_program.h"

extern char** environ;

namespace huva::testing {
namespace {

void redirect(const std::string& path, int flags, int fd) {
  int opened = ::open(path.c_str(), flags, 0644);
  if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(127);
  ::close(opened);
}

}  // namespace

Running::Running(const std::filesystem::path& workDir, const Launch& launch) {
  char pattern[] = "/tmp/huva-captures-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  captures_ = pattern;

  // Everything the child needs is made before the fork.
  std::string program = HUVA_BINARY;
  std::vector<std::string> args = launch.args;
  std::vector<char*> argv = {program.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // An added entry replaces the test's own of that name.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& added : launch.environment) replaced |= added.rfind(name, 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());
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
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (launch.user && (::setgroups(0, nullptr) != 0 || ::setgid(*launch.user) != 0 ||
                        ::setuid(*launch.user) != 0)) {
      ::_exit(127);
    }
    if (launch.umask) ::umask(*launch.umask);
    if (launch.fileSizeLimit) {
      struct rlimit limit = {*launch.fileSizeLimit, *launch.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    // The test runner's own dispositions must not leak into the program.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(sig, SIG_DFL);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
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
