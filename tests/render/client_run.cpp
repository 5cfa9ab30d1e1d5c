/*
 * Runs a client through spawnAndWait and reduces the result to whether it started, its exit status
 * and its output. It can also cut a long output down to its tail for a failure message.
 */
#include "client_run.h"

#include <cstdlib>

#include "subprocess.h"

namespace huva::testing {

ClientRun runClientIn(const std::filesystem::path& workDir, const std::string& program,
                      const std::vector<std::string>& args, bool systemBinFirst) {
  std::vector<std::string> environment;
  if (systemBinFirst) {
    const char* path = std::getenv("PATH");
    // The colon is added only when a PATH is inherited: an empty last entry would make the shell
    // search the current folder too.
    environment.push_back(std::string("PATH=/usr/bin:/bin") + (path ? std::string(":") + path : ""));
  }
  const Spawned ended = spawnAndWait({.program = program,
                                      .args = args,
                                      .workDir = workDir,
                                      .environment = environment,
                                      .captureError = true,
                                      .scratchTmpdir = true});
  ClientRun run;
  // A program the shell or the client could not find ends with 127.
  run.started = ended.started && ended.status != 127;
  run.status = ended.status;
  run.output = ended.output;
  return run;
}

std::string lastLines(const std::string& text, int lines) {
  std::size_t at = text.size();
  while (lines-- > 0 && at > 0) {
    // Searching from at - 1 steps over the newline found last time, and the at > 0 test keeps that
    // subtraction from wrapping. With "a\nb\nc" and 2 lines, at goes 5, 3, 1, and the result
    // starts with the newline at 1.
    std::size_t previous = text.rfind('\n', at - 1);
    if (previous == std::string::npos) return text;
    at = previous;
  }
  return text.substr(at);
}

}  // namespace huva::testing
