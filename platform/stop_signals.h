// Termination signals as a stop request.
//
// A batch system's time limit (SIGTERM) or Ctrl-C (SIGINT) must not kill a
// run in the middle of a write: after watch_stop_signals() the first such
// signal only records its number, and the run ends at its next stop-request
// check through the normal close-down (exit status 1).
//
// Once a stop is requested, further signals are the same request, so that the
// close-down runs to its end: GNU timeout sends its SIGTERM twice (to the
// command and to its process group), a batch system may send SIGTERM to every
// process of a job, and a terminal's Ctrl-C under a wrapper that forwards it
// arrives twice too. The one exception forces an interactive run that does
// not come to its stop: a SIGINT that arrives kForceAfterMilliseconds or more
// after the request ends the process at once, with the signal's default
// action (press Ctrl-C again after a second). SIGTERM never forces; SIGKILL,
// which batch systems send after their grace period, is the force there.
//
// A signal that was ignored when the process started (a job started with
// nohup or in the background) stays ignored.
#pragma once

#include <string_view>

namespace plat {

// A SIGINT this long after the stop request ends the process at once; one
// sooner is a copy of the same request.
inline constexpr long long kForceAfterMilliseconds = 1000;

// Installs the handlers of SIGTERM and SIGINT. Calling it again does nothing
// more.
void watch_stop_signals();

// Makes a write that cannot be done fail with its error instead of ending
// the process by a signal: a write to a pipe or socket whose reader has gone
// (SIGPIPE: the listing piped into `head`) fails with EPIPE, one past the
// file-size limit (SIGXFSZ: `ulimit -f`) with EFBIG. The unit layer then
// reports it as any failed write, and the run ends through its close-down.
// Both signals are caught by a handler that does nothing, not ignored: an
// ignored signal would stay ignored in every program the run starts (a
// user block's system()), whose pipelines then never end, while a caught one
// is back at its default action in them. A signal that was ignored when the
// process started stays ignored.
void fail_writes_without_signals();

// The number of the first termination signal received since the handlers
// were installed; 0 when none arrived.
int stop_signal();

// The usual name of a signal number ("SIGTERM", "SIGINT"); "signal" for any
// other.
std::string_view signal_name(int sig);

}  // namespace plat
