#include "platform/stop_signals.h"
#include "platform/process_state.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>

#include <signal.h>

namespace plat {
namespace {

// Written only by the handler, read by the run between two steps.
volatile std::sig_atomic_t g_stop_signal = 0;
// When the stop was requested (monotonic clock, milliseconds). Only the
// handler reads and writes it, and the handler never runs inside itself: each
// of the two signals is blocked while either one's handler runs.
volatile long long g_requested_at = 0;
bool g_watching = false;

long long monotonic_milliseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Async-signal-safe (clock_gettime, sigaction and raise are). The first
// signal records the stop request and its time. A later one is the same
// request, except a SIGINT kForceAfterMilliseconds or more after it: that one
// restores the default action and raises the signal again, which ends the
// process as soon as the handler returns and unblocks it.
extern "C" void on_stop_signal(int sig) {
  const int saved_errno = errno;
  const long long now = monotonic_milliseconds();
  if (g_stop_signal == 0) {
    g_requested_at = now;
    g_stop_signal = sig;
  } else if (sig == SIGINT && now - g_requested_at >= kForceAfterMilliseconds) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    std::raise(sig);
  }
  errno = saved_errno;
}

// SIGPIPE and SIGXFSZ: nothing to do, the write that raised the signal
// fails with its error.
extern "C" void on_write_signal(int) {}

// Catches `sig` with `handler`, the signals of `blocked` blocked while it
// runs, unless the signal is ignored (as the process started: under nohup,
// in the background, or by the program that started it). Interrupted reads
// and writes are restarted: a signal must not turn into an I/O error of the
// file being written.
void catch_unless_ignored(int sig, void (*handler)(int), std::initializer_list<int> blocked) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction act {};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  for (const int b : blocked) sigaddset(&act.sa_mask, b);
  act.sa_flags = SA_RESTART;
  ::sigaction(sig, &act, nullptr);
}

}  // namespace

void watch_stop_signals() {
  if (g_watching) return;
  g_watching = true;
  for (const int sig : {SIGTERM, SIGINT}) catch_unless_ignored(sig, on_stop_signal, {SIGTERM, SIGINT});
}

void fail_writes_without_signals() {
  for (const int sig : {SIGPIPE, SIGXFSZ}) catch_unless_ignored(sig, on_write_signal, {});
}

int stop_signal() { return g_stop_signal; }

std::string_view signal_name(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "signal";
  }
}

}  // namespace plat

// The handlers, once installed, stay: they only set the flag.
namespace {
void reset_stop_signal() {
  plat::g_stop_signal = 0;
  plat::g_requested_at = 0;
}
}  // namespace
TNA_PROCESS_STATE("platform/stop_signals", reset_stop_signal)
