// Termination signals as a stop request: the first only records its number,
// further ones are the same request, except a SIGINT a second or more after
// it, which ends the process at once; an ignored signal stays ignored. Each
// case runs in a child process, for the handlers are process-wide.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <vector>

#include "platform/stop_signals.h"

namespace {

pid_t start_child(const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn());
  return pid;
}

// The exit status of a child, or 1000 + the signal that ended it.
int end_of(pid_t pid) {
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  if (WIFSIGNALED(ws)) return 1000 + WTERMSIG(ws);
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

int in_child(const std::function<int()>& fn) { return end_of(start_child(fn)); }

TEST(StopSignals, FirstSignalIsRecordedNotFatal) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    EXPECT_EQ(in_child([sig] {
                plat::watch_stop_signals();
                if (plat::stop_signal() != 0) return 2;
                std::raise(sig);
                return plat::stop_signal() == sig ? 0 : 3;
              }),
              0);
  }
}

// Signals after the first, each delivered on its own (raise returns after
// the handler ran): copies of the request, or a forced end.
TEST(StopSignals, LaterSignalsAreTheSameRequestButALateSigintForces) {
  struct Case {
    std::vector<int> signals;  // raised in this order
    bool late;                 // the last one a little more than the force delay after the first
    int expected;              // exit status: 0 still running with the first signal recorded; 1000 + signal
  };
  const Case cases[] = {
      {{SIGTERM, SIGTERM, SIGTERM}, false, 0},  // timeout, a batch system
      {{SIGTERM, SIGTERM}, true, 0},            // SIGTERM never forces
      {{SIGINT, SIGINT}, false, 0},             // one Ctrl-C forwarded by a wrapper
      {{SIGTERM, SIGINT}, false, 0},
      {{SIGINT, SIGTERM}, true, 0},
      {{SIGINT, SIGINT}, true, 1000 + SIGINT},  // Ctrl-C again: forced
      {{SIGTERM, SIGINT}, true, 1000 + SIGINT},
  };
  // The children run side by side, so that the waits overlap.
  std::vector<pid_t> children;
  for (const Case& c : cases) {
    children.push_back(start_child([c] {
      plat::watch_stop_signals();
      for (std::size_t i = 0; i < c.signals.size(); ++i) {
        if (c.late && i + 1 == c.signals.size()) ::usleep((plat::kForceAfterMilliseconds + 100) * 1000);
        std::raise(c.signals[i]);
      }
      return plat::stop_signal() == c.signals.front() ? 0 : 3;
    }));
  }
  for (std::size_t k = 0; k < children.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(end_of(children[k]), cases[k].expected);
  }
}

TEST(StopSignals, IgnoredSignalStaysIgnored) {
  EXPECT_EQ(in_child([] {
              std::signal(SIGINT, SIG_IGN);
              plat::watch_stop_signals();
              std::raise(SIGINT);
              return plat::stop_signal();
            }),
            0);
}

// SIGPIPE and SIGXFSZ are caught, not ignored, so that a program the run
// starts begins with their default actions, and a write that raises one
// still fails with its error (EPIPE here); one ignored when the process
// started stays ignored (before: both ignored whatever they were).
TEST(StopSignals, FailedWritesCatchTheirSignalsUnlessIgnored) {
  for (const int sig : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(sig);
    EXPECT_EQ(in_child([sig] {
                plat::fail_writes_without_signals();
                struct sigaction now {};
                ::sigaction(sig, nullptr, &now);
                if (now.sa_handler == SIG_IGN || now.sa_handler == SIG_DFL) return 2;
                int fds[2];
                if (::pipe(fds) != 0 || ::close(fds[0]) != 0) return 3;
                errno = 0;
                if (sig == SIGPIPE && !(::write(fds[1], "x", 1) < 0 && errno == EPIPE)) return 4;
                std::raise(sig);  // nothing happens
                return 0;
              }),
              0);
    EXPECT_EQ(in_child([sig] {
                std::signal(sig, SIG_IGN);
                plat::fail_writes_without_signals();
                struct sigaction now {};
                ::sigaction(sig, nullptr, &now);
                return now.sa_handler == SIG_IGN ? 0 : 2;
              }),
              0);
  }
}

TEST(StopSignals, Names) {
  EXPECT_EQ(plat::signal_name(SIGTERM), "SIGTERM");
  EXPECT_EQ(plat::signal_name(SIGINT), "SIGINT");
  EXPECT_EQ(plat::signal_name(SIGHUP), "signal");
}

}  // namespace
