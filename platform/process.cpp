#include "platform/process.h"
#include "platform/process_state.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "platform/units.h"

namespace plat {
namespace {
bool g_exit_throws = false;
std::optional<DateTime> g_fixed_clock;
std::string g_ending_report;
}  // namespace

void set_ending_report(std::string_view text) {
  if (g_ending_report.empty()) g_ending_report = text;
}

void set_exit_throws(bool on) { g_exit_throws = on; }
bool exit_throws() { return g_exit_throws; }

namespace {
// Closes every unit; a listing that could not be written whole is said on
// standard error (the listing itself cannot carry it), and the process then
// does not end as a success.
int close_units(int status) {
  io::close_all();
  std::string file;
  if (const int failure = io::listing_failure(&file); failure != 0) {
    std::string line = "Error writing the listing: File name = \"" + file +
                       "\",  Unit no.=  6,  I/O error = " + std::to_string(failure) + " (" + std::strerror(failure) +
                       ")\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fwrite(g_ending_report.data(), 1, g_ending_report.size(), stderr);
    if (status == 0) status = 1;
  }
  g_ending_report.clear();
  std::fflush(stderr);
  return status;
}
}  // namespace

void exit_process(int status) {
  status = close_units(status);
  if (g_exit_throws) throw ProcessExit{status};
  std::exit(status);
}

void exit_process_without_handlers(int status) {
  status = close_units(status);
  if (g_exit_throws) throw ProcessExit{status};
  std::_Exit(status);
}

void consistency_stop(std::string_view text, int status) {
  io::flush_all();
  // One write of the three pieces, and no memory taken for it: the stop
  // often reports an allocation that failed, when no more can be had (a
  // line built in a string would end the process by std::terminate).
  std::fflush(stderr);
  iovec pieces[3] = {
      {const_cast<char*>("STOP "), 5}, {const_cast<char*>(text.data()), text.size()}, {const_cast<char*>("\n"), 1}};
  int first = 0;
  for (int tries = 0; first < 3 && tries < 64; ++tries) {
    const ssize_t n = ::writev(STDERR_FILENO, pieces + first, 3 - first);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    std::size_t left = static_cast<std::size_t>(n);
    while (first < 3 && left >= pieces[first].iov_len) left -= pieces[first++].iov_len;
    if (first < 3) {
      pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
      pieces[first].iov_len -= left;
    }
  }
  if (g_exit_throws) throw ProcessExit{status};
  std::_Exit(status);
}

DateTime now() {
  if (g_fixed_clock) return *g_fixed_clock;
  const auto tp = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(tp);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.millisecond =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000);
  return d;
}

void set_fixed_clock(const DateTime* dt) {
  if (dt) g_fixed_clock = *dt;
  else g_fixed_clock.reset();
}

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace plat

namespace {
void reset_process_flags() {
  plat::set_exit_throws(false);
  plat::set_fixed_clock(nullptr);
  plat::g_ending_report.clear();
}
}  // namespace
TNA_PROCESS_STATE("platform/process", reset_process_flags)
