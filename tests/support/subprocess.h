#pragma once

// The one way the tests start a program and wait for it: the built huva,
// the clients (POV-Ray, Blender, Node.js, admesh, gemmi) and shell commands.
// (launch.h adds what only a fork can do: another user, a umask, a file size
// limit; it builds its environment here too.)
#include <filesystem>
#include <string>
#include <vector>

namespace huva::testing {

struct Spawn {
  // A path, or a name looked up on PATH.
  std::string program;
  std::vector<std::string> args{};
  // The folder it runs in; the current one when empty.
  std::filesystem::path workDir{};
  // "NAME=value" entries added to the test's own environment, each replacing
  // the test's entry of that name.
  std::vector<std::string> environment{};
  // Standard streams closed in the program instead of being redirected:
  // standard input is otherwise /dev/null, standard output captured.
  std::vector<int> closed{};
  // Standard error captured with standard output, in one stream; otherwise
  // it stays the test's own.
  bool captureError = false;
  // A scratch folder of its own as TMPDIR and XDG_RUNTIME_DIR, removed when
  // the program ends, so that nothing it leaves in a temporary folder
  // (Blender's pulse-* folders, say) outlives the run or meets another test's.
  bool scratchTmpdir = false;
};

struct Spawned {
  bool started = false;  // false when the program could not be run at all
  int status = -1;       // exit status, or -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, or 0
  std::string output;    // what was captured
};

// Runs the program and waits for its end.
Spawned spawnAndWait(const Spawn& spawn);

// `sh -c command` with a scratch TMPDIR, its standard output captured (a
// command that wants its errors too says 2>&1).
Spawned runShell(const std::string& command);

// The test's environment with `added` ("NAME=value") put in, each replacing
// the entry of its name.
std::vector<std::string> environmentWith(const std::vector<std::string>& added);

}  // namespace huva::testing
