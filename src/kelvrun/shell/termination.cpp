/*
 * Turns SIGTERM and SIGINT into one process-wide flag: catch_signals installs the handler, which
 * stores it, and the shell polls requested().
 */
#include "kelvrun/shell/termination.hpp"

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <mutex>

namespace kelvrun::shell::termination {

namespace {

std::atomic<bool> flag{false};
// A signal can interrupt any instruction, so a lock inside the atomic could deadlock the handler;
// the build fails where one would be needed.
static_assert(std::atomic<bool>::is_always_lock_free, "stored from a signal handler");

void on_signal(int) {
  flag.store(true, std::memory_order_relaxed);
}

}  // namespace

void catch_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction sa {};
    sa.sa_handler = &on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // worker threads' reads and writes go on
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
  });
}

bool requested() {
  return flag.load(std::memory_order_relaxed);
}

void reset() {
  flag.store(false, std::memory_order_relaxed);
}

}  // namespace kelvrun::shell::termination
