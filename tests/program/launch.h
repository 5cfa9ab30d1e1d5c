#pragma once

// Starts the built program with more control than runHuvaIn: extra
// environment (an LD_PRELOAD fault shim), a umask, a file size limit, standard
// output sent to a given file, and standard error captured too.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace huva::testing {

struct Launch {
  std::vector<std::string> args{};
  // "NAME=value", added to the test's own, replacing an entry of that name.
  std::vector<std::string> environment{};
  std::optional<mode_t> umask{};
  std::optional<rlim_t> fileSizeLimit{};  // bytes
  // Standard output appended to this file instead of being captured.
  std::optional<std::filesystem::path> outputInto{};
  // Standard error appended to this file instead of being captured.
  std::optional<std::filesystem::path> errorInto{};
  // Run as this user and group (the test must run as root).
  std::optional<uid_t> user{};
};

struct Ended {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it, or 0
  std::string output;
  std::string error;
};

// A started run; its captured streams live in a folder of their own, so the
// work folder holds only what the program made.
class Running {
 public:
  Running(const std::filesystem::path& workDir, const Launch& launch);
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the end and collects what was captured.
  Ended wait();

 private:
  std::filesystem::path captures_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

inline Ended launchIn(const std::filesystem::path& workDir, const Launch& launch) {
  return Running(workDir, launch).wait();
}

}  // namespace huva::testing
