#pragma once

#include <csignal>
#include <pthread.h>
#include <thread>
#include <utility>

namespace huva {

// Starts a thread that runs `work` with every signal blocked that can be: a
// signal meant for the process (an interrupt, a termination) reaches the
// thread that runs the program, as in a run without workers, so that the
// temporary scene file and the exit status are handled as in one thread.
template <typename Work>
std::thread startWorker(Work&& work) {
  // The new thread inherits the mask of the one that starts it.
  struct Blocked {
    sigset_t saved;
    Blocked() {
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, &saved);
    }
    ~Blocked() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
  } blocked;
  return std::thread(std::forward<Work>(work));
}

}  // namespace huva
