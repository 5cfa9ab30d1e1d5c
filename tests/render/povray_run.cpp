#include "povray_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

#include "run_program.h"

extern char** environ;

namespace huva::testing {

PovrayRun runPovrayIn(const std::filesystem::path& workDir, const std::vector<std::string>& args) {
  const std::filesystem::path outputPath = workDir / ".povray-output";
  std::string program = HUVA_POVRAY;
  std::vector<std::string> copies(args);
  std::vector<char*> argv{program.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid;
  int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);

  PovrayRun run;
  if (spawned != 0) return run;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  // A shell's "not found" status: the program is not on this machine.
  run.started = run.status != 127;
  run.output = readFile(outputPath);
  std::filesystem::remove(outputPath);
  return run;
}

PovrayRun renderPpm(const std::filesystem::path& workDir, const std::string& scene,
                    const std::string& picture, int width, int height) {
  return runPovrayIn(workDir, {"+I" + scene, "+O" + picture, "+FP", "+W" + std::to_string(width),
                               "+H" + std::to_string(height), "-A", "-D"});
}

std::string parseComplaints(const std::string& output) {
  std::istringstream lines(output);
  std::string line, found;
  while (std::getline(lines, line)) {
    if (line.find("Parse Warning") != std::string::npos ||
        line.find("Parse Error") != std::string::npos) {
      found += line + "\n";
    }
  }
  return found;
}

}  // namespace huva::testing
