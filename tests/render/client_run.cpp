#include "client_run.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "run_program.h"

extern char** environ;

namespace huva::testing {

ClientRun runClientIn(const std::filesystem::path& workDir, const std::string& program,
                      const std::vector<std::string>& args, bool systemBinFirst) {
  const std::filesystem::path outputPath = workDir / ".client-output";
  std::string name = program;
  std::vector<std::string> copies(args);
  std::vector<char*> argv{name.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    if (systemBinFirst && std::strncmp(*v, "PATH=", 5) == 0) continue;
    variables.emplace_back(*v);
  }
  if (systemBinFirst) {
    const char* path = std::getenv("PATH");
    variables.push_back(std::string("PATH=/usr/bin:/bin") + (path ? std::string(":") + path : ""));
  }
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid;
  // The program is looked up on this process's PATH.
  int spawned = posix_spawnp(&pid, name.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);

  ClientRun run;
  if (spawned != 0) return run;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.started = run.status != 127;
  run.output = readFile(outputPath);
  std::filesystem::remove(outputPath);
  return run;
}

std::string lastLines(const std::string& text, int lines) {
  std::size_t at = text.size();
  while (lines-- > 0 && at > 0) {
    std::size_t previous = text.rfind('\n', at - 1);
    if (previous == std::string::npos) return text;
    at = previous;
  }
  return text.substr(at);
}

}  // namespace huva::testing
