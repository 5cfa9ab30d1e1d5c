#pragma once

#include <csignal>

namespace huva {

// Sets up the signals for a run: SIGPIPE and SIGXFSZ are ignored, so that a
// reader that went away or a file size limit shows as a failed write; SIGINT,
// SIGTERM and SIGHUP remove the temporary file named by `keepRemovable` and
// then end the process by the same signal with its default action. A signal
// that was ignored when the program started stays ignored.
void setUpSignals();

// Blocks SIGINT, SIGTERM and SIGHUP while it lives, so that a temporary file
// and its recorded name come and go together.
class TerminationBlocked {
 public:
  TerminationBlocked();
  ~TerminationBlocked();
  TerminationBlocked(const TerminationBlocked&) = delete;
  TerminationBlocked& operator=(const TerminationBlocked&) = delete;

 private:
  sigset_t saved_;
};

// The file a terminating signal removes; `path` is copied. Call with the
// termination signals blocked. A path too long to record is not recorded.
void removeOnTermination(const char* path);
// No file to remove any more.
void forgetRemovalOnTermination();

}  // namespace huva
