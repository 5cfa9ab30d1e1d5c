#include "driver/signals.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace huva {
namespace {

constexpr int TERMINATION_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler: the name is complete whenever `removable` is set.
char removablePath[PATH_MAX];
volatile sig_atomic_t removable = 0;
volatile sig_atomic_t runDone = 0;

sigset_t terminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : TERMINATION_SIGNALS) sigaddset(&set, sig);
  return set;
}

// Only async-signal-safe calls: the temporary file goes, then the signal is
// raised again with its default action, which ends the process once the
// handler returns and the signal is no longer blocked. Once the scene is in
// place the run is over: the process ends with status 0 (the console's
// last line may then be lost, never the scene or the truth of the status).
extern "C" void onTermination(int sig) {
  if (runDone) ::_exit(0);
  if (removable) ::unlink(removablePath);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void setUpSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = onTermination;
  action.sa_mask = terminationSet();
  for (int sig : TERMINATION_SIGNALS) {
    struct sigaction before {};
    if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

TerminationBlocked::TerminationBlocked() {
  sigset_t set = terminationSet();
  ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

TerminationBlocked::~TerminationBlocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void removeOnTermination(const char* path) {
  std::size_t length = std::strlen(path);
  removable = 0;
  if (length >= sizeof removablePath) return;
  std::memcpy(removablePath, path, length + 1);
  removable = 1;
}

void forgetRemovalOnTermination() { removable = 0; }

void markRunDone() { runDone = 1; }

}  // namespace huva
