/*
 * Starts a program with posix_spawn, waits for it and returns how it ended with what it printed.
 * Output goes to a file in a scratch folder instead of a pipe, so a program that prints a lot
 * can't block on a full pipe while the parent only waits. The scratch folders are locals of the
 * spawning function, and so outlast the child and go when the function returns.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace huva::testing {
namespace {

// A fresh folder in the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern holds the real folder name only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file that can't be opened gives an empty string, as when standard output was closed and no
// capture file was made.
std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool isClosed(const Spawn& spawn, int fd) {
  for (int closed : spawn.closed) {
    if (closed == fd) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> environmentWith(const std::vector<std::string>& added) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The name keeps its '=', so that adding "PATH=x" replaces "PATH=/bin" but leaves "PATHEXT=y"
    // alone.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& a : added) replaced |= a.rfind(name, 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), added.begin(), added.end());
  return environment;
}

Spawned spawnAndWait(const Spawn& spawn) {
  // The capture lives apart from the work folder, which so holds only what
  // the program made.
  ScratchFolder captures("huva-captures");
  const std::string capture = (captures.path() / "output").string();
  std::optional<ScratchFolder> tmpdir;
  std::vector<std::string> added = spawn.environment;
  if (spawn.scratchTmpdir) {
    tmpdir.emplace("huva-client-tmp");
    added.push_back("TMPDIR=" + tmpdir->path().string());
    // Where PulseAudio (which Blender starts) keeps its runtime folder, in
    // place of a pulse-* folder in /tmp and a link to it in the home folder.
    added.push_back("XDG_RUNTIME_DIR=" + tmpdir->path().string());
  }

  // The spawn call takes mutable char pointers, hence these copies. The pointers lead into the
  // strings themselves, so neither the strings nor their vectors may change before the spawn.
  std::string program = spawn.program;
  std::vector<std::string> args = spawn.args;
  std::vector<char*> argv{program.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = environmentWith(added);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added.
  for (int fd : spawn.closed) posix_spawn_file_actions_addclose(&actions, fd);
  if (!isClosed(spawn, 0)) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!isClosed(spawn, 1)) {
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  // Must follow the opening of descriptor 1, or standard error would join the test's own output
  // instead of the capture.
  if (spawn.captureError && !isClosed(spawn, 2)) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!spawn.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, spawn.workDir.c_str());
  pid_t pid = -1;
  const int failed =
      posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);

  Spawned ended;
  // The result still has its defaults here: not started, status -1, no signal.
  if (failed != 0) return ended;
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  // An exit with code 3 gives status 3 and signal 0; death by signal 9 leaves status at -1 and
  // sets signal to 9.
  if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) ended.signal = WTERMSIG(wstatus);
  ended.started = true;
  ended.output = contentsOf(capture);
  return ended;
}

Spawned runShell(const std::string& command) {
  return spawnAndWait({.program = "/bin/sh", .args = {"-c", command}, .scratchTmpdir = true});
}

}  // namespace huva::testing
