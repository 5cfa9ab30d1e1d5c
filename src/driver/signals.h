#pragma once

#include <csignal>

namespace huva {

// Sets up the signals for a run: SIGPIPE and SIGXFSZ are ignored, so that a
// reader that went away or a file size limit shows as a failed write; SIGINT,
// SIGTERM and SIGHUP remove the temporary file named by `removeOnTermination`
// and then end the process by the same signal with its default action (after
// `markRunDone`, with status 0 instead). A signal that was ignored when the
// program started stays ignored. A thread the program starts must block
// them (TerminationBlocked around its creation), so that they reach the
// main thread, whose blocks make a step and its record atomic.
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

// The run's result is in place: from now on a terminating signal ends the
// process at once with status 0, as if it came after the end. Call with the
// termination signals blocked, together with the step that put it there.
void markRunDone();

}  // namespace huva
