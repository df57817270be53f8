// The cost of the liquid refrigerant rings: FLTNTS on rings of R21, R502,
// R12, R22 and ammonia liquid, FGENFI on rings of R21, R502 and ammonia,
// and the share of each run spent in the enthalpy off saturation and its
// inversion (XGHPT1 and XGTPH1: the saturation line, the integral of the
// specific heat and the Newton steps on it), where a specific heat read
// from a table once cost the most.
//
// Usage: bench_refrigerant_rings [--runs RUNS] [--against PROGRAM] [RING ...]
//
// A ring (cost_ring of bench/support/refrigerant_ring.h) is 100 fluid nodes
// of 1 m of 20 mm pipe, a held node, a pump of 200 kPa on link 1, walls
// heated by 300 W on one half and cooled to a sink at 10 C on the other, the
// liquid at 20 bar and 20 C; the run goes from 0 to 2000 s, steps of 1 s at
// first and at most 10 s (DTMAX), RELXCA = FRLXCA = 1E-3, RELXMA = 1E-6,
// NLOOP 200, QTRSOL "YES".
// RING names a fluid and a routine, R21/FLTNTS say; all eight unless given.
// Each run is a process of its own that loads its ring's database as a run
// does. A ring's time is the thread's processor time of the routine's call
// (FINITS and the load left out), the fastest and the median of RUNS runs
// (3 unless given); its share in the enthalpy functions comes from one more
// run in which the calls of XGHPT1, XGTPH1 and prop_xgtph1_given are
// counted and timed with the processor's cycle counter (the functions are
// wrapped at link time, bench/CMakeLists.txt), against the cycles of the
// whole call.
//
// --against PROGRAM: PROGRAM is this benchmark built against another
// commit of the library; each ring's runs alternate between the two
// programs (this one first), and each row gives the ratio of the medians,
// this program's over PROGRAM's; the last line gives the largest ratio.
// Without it the last line gives the sum of the rings' fastest times.
// --raw RING (for --against): one timed run of RING, printed as one line of
// numbers.
//
// This program is its own model program: it supplies the five blocks.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "bench/support/clock.h"
#include "bench/support/loop_model.h"
#include "bench/support/refrigerant_ring.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "fluid/fluid_network.h"
#include "fluid/fluid_services.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "properties/library.h"

namespace {

constexpr const char* kModel = "RRING";  // at most 8 characters: the file name

struct Ring {
  const char* fluid;
  const char* routine;  // "FLTNTS" or "FGENFI"
};
const Ring kRings[] = {{"R21", "FLTNTS"},     {"R502", "FLTNTS"}, {"R12", "FLTNTS"},  {"R22", "FLTNTS"},
                       {"AMMONIA", "FLTNTS"}, {"R21", "FGENFI"},  {"R502", "FGENFI"}, {"AMMONIA", "FGENFI"}};
// Rings that are not run unless named.
const Ring kOthers[] = {{"R12", "FGENFI"}, {"R22", "FGENFI"}, {"WATER", "FLTNTS"}, {"WATER", "FGENFI"}};

std::string ring_name(const Ring& r) { return std::string(r.fluid) + "/" + r.routine; }

// The processor's cycle counter where it has one (else the steady clock's
// nanoseconds): cheap enough to read around every call.
inline unsigned long long cycles() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// The enthalpy functions' tally: calls and cycles, counted while `on`.
struct Tally {
  bool on = false;
  int depth = 0;
  long long calls = 0;
  unsigned long long cycles = 0, start = 0;
} tally;

int steps = 0;  // accepted steps of the run

template <class F>
double counted(F f) {
  if (!tally.on || tally.depth++ > 0) {
    const double v = f();
    if (tally.on) --tally.depth;
    return v;
  }
  const unsigned long long t0 = cycles();
  const double v = f();
  tally.cycles += cycles() - t0;
  ++tally.calls;
  --tally.depth;
  return v;
}

}  // namespace

// The enthalpy functions, wrapped at link time (--wrap): each call goes
// through counted() to the library's own.
extern "C" {
double __real__Z6XGHPT1dddii(double p, double t, double x, int ifluid, int node);
double __real__Z6XGTPH1dddii(double p, double h, double x, int ifluid, int node);
double __real__Z17prop_xgtph1_givendddiiddP8PropWork(double p, double h, double x, int ifluid, int node, double ts,
                                                     double hs, PropWork* work);
double __wrap__Z6XGHPT1dddii(double p, double t, double x, int ifluid, int node) {
  return counted([&] { return __real__Z6XGHPT1dddii(p, t, x, ifluid, node); });
}
double __wrap__Z6XGTPH1dddii(double p, double h, double x, int ifluid, int node) {
  return counted([&] { return __real__Z6XGTPH1dddii(p, h, x, ifluid, node); });
}
double __wrap__Z17prop_xgtph1_givendddiiddP8PropWork(double p, double h, double x, int ifluid, int node, double ts,
                                                     double hs, PropWork* work) {
  return counted([&] { return __real__Z17prop_xgtph1_givendddiiddP8PropWork(p, h, x, ifluid, node, ts, hs, work); });
}
}

// The blocks of this model: no user statements; VARIABLES2 counts the steps.
void IN0001() {}
void EXECTN() {}
void V10001() {}
void V20001() { ++steps; }
void OUTPUT() {}
void GM0001(bool&) {}

namespace {

// What one run hands back to the parent process.
struct RunResult {
  double cpu = 0.0;     // s, the routine's call
  double share = 0.0;   // of the call's cycles in the enthalpy functions (counted runs)
  double calls = 0.0;   // enthalpy calls (counted runs)
  double cycles = 0.0;  // cycles a call (counted runs)
  int steps = 0;
  double timen = 0.0;                            // where the run ended
  double t_low = 0.0, t_high = 0.0, flow = 0.0;  // fluid temperatures (C) and link 1's flow at the end
};

int run_ring(const Ring& ring, bool count, RunResult& r) {
  if (!bench::load_refrigerant_ring(kModel, bench::cost_ring(ring.fluid))) {
    std::printf("the model database of %s did not load\n", ring_name(ring).c_str());
    return 1;
  }
  bench::start_refrigerant_ring(2.0e5, 2000.0);  // a pump of 200 kPa, 2000 s
  GLOC.QTRSOL = "YES";                           // FGENFI's loop-mass row, as this benchmark has always run it
  const bool fgenfi = std::strcmp(ring.routine, "FGENFI") == 0;
  steps = 0;
  tally = Tally{};
  tally.on = count;
  const auto t0 = bench::ThreadClock::now();
  const unsigned long long c0 = cycles();
  if (fgenfi) {
    FGENFI();
  } else {
    FLTNTS();
  }
  const unsigned long long run_cycles = cycles() - c0;
  r.cpu = bench::seconds_since(t0);
  tally.on = false;
  r.steps = steps;
  r.timen = GLOR.TIMEN;
  r.calls = static_cast<double>(tally.calls);
  r.share = count ? static_cast<double>(tally.cycles) / static_cast<double>(run_cycles) : 0.0;
  r.cycles = tally.calls > 0 ? static_cast<double>(tally.cycles) / static_cast<double>(tally.calls) : 0.0;
  const FlNetwork net = fl_network();
  r.t_low = 1e30;
  r.t_high = -1e30;
  for (int i = 1; i <= net.nf; ++i) {
    r.t_low = std::min(r.t_low, net.tf(i));
    r.t_high = std::max(r.t_high, net.tf(i));
  }
  r.flow = net.m(1);
  return 0;
}

// One run of ring in a process of its own.
bool run_once(const Ring& ring, bool count, RunResult& r) {
  std::vector<RunResult> got;
  if (!bench::run_sizes(std::vector<int>{0}, got, [&](int, RunResult& out) { return run_ring(ring, count, out); }))
    return false;
  r = got.front();
  return true;
}

// One timed run of ring by the program `other` (--raw), read from its output.
bool run_other(const std::string& other, const Ring& ring, RunResult& r) {
  const std::string command = other + " --raw " + ring_name(ring);
  std::fflush(stdout);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[512];
  bool got = false;
  while (std::fgets(line, sizeof line, pipe) != nullptr)
    if (std::sscanf(line, "raw %lf %d %lf %lf %lf %lf", &r.cpu, &r.steps, &r.timen, &r.t_low, &r.t_high, &r.flow) ==
        6)
      got = true;
  return ::pclose(pipe) == 0 && got;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

const Ring* find_ring(const std::string& name) {
  for (const Ring& r : kRings)
    if (ring_name(r) == name) return &r;
  for (const Ring& r : kOthers)
    if (ring_name(r) == name) return &r;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::string against;
  std::vector<const Ring*> rings;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--runs") == 0 && a + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++a]));
    } else if (std::strcmp(argv[a], "--against") == 0 && a + 1 < argc) {
      against = argv[++a];
    } else if (std::strcmp(argv[a], "--raw") == 0 && a + 1 < argc) {
      const Ring* ring = find_ring(argv[++a]);
      RunResult r;
      if (ring == nullptr || !run_once(*ring, false, r)) return 1;
      std::printf("raw %.6f %d %.6f %.6f %.6f %.6f\n", r.cpu, r.steps, r.timen, r.t_low, r.t_high, r.flow);
      return 0;
    } else if (const Ring* ring = find_ring(argv[a])) {
      rings.push_back(ring);
    } else {
      std::fprintf(stderr, "usage: bench_refrigerant_rings [--runs RUNS] [--against PROGRAM] [RING ...]\n");
      return 2;
    }
  }
  if (rings.empty())
    for (const Ring& r : kRings) rings.push_back(&r);

  std::printf("%-15s %6s %8s %9s %9s %8s %9s %10s %16s %8s", "ring", "steps", "to (s)", "fastest", "median",
              "enthalpy", "calls", "cycles a", "fluid T (C)", "flow");
  if (!against.empty()) std::printf(" %9s %9s %7s", "other", "other", "ratio");
  std::printf("\n%-15s %6s %8s %9s %9s %8s %9s %10s %16s %8s", "", "", "", "(s)", "(s)", "share", "", "call", "",
              "(kg/s)");
  if (!against.empty()) std::printf(" %9s %9s %7s", "fastest", "median", "");
  std::printf("\n");
  double total = 0.0, worst_ratio = 0.0;
  std::string worst_ring;
  for (const Ring* ring : rings) {
    std::vector<double> mine, theirs;
    RunResult last, other;
    for (int k = 0; k < runs; ++k) {
      if (!run_once(*ring, false, last)) {
        std::printf("%s: the run failed\n", ring_name(*ring).c_str());
        return 1;
      }
      mine.push_back(last.cpu);
      if (!against.empty()) {
        if (!run_other(against, *ring, other)) {
          std::printf("%s: the run of %s failed\n", ring_name(*ring).c_str(), against.c_str());
          return 1;
        }
        theirs.push_back(other.cpu);
      }
    }
    RunResult counted_run;
    if (!run_once(*ring, true, counted_run)) return 1;
    const double fastest = *std::min_element(mine.begin(), mine.end());
    total += fastest;
    std::printf("%-15s %6d %8.1f %9.3f %9.3f %7.1f%% %9.0f %10.0f %7.2f to %5.2f %8.4f", ring_name(*ring).c_str(),
                last.steps, last.timen, fastest, median(mine), 100.0 * counted_run.share, counted_run.calls,
                counted_run.cycles, last.t_low, last.t_high, last.flow);
    if (!against.empty()) {
      const double ratio = median(mine) / median(theirs);
      std::printf(" %9.3f %9.3f %7.2f", *std::min_element(theirs.begin(), theirs.end()), median(theirs), ratio);
      if (ratio > worst_ratio) worst_ratio = ratio, worst_ring = ring_name(*ring);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  if (!against.empty()) {
    std::printf("largest ratio of the median times, this program over %s: %.2f (%s)\n", against.c_str(), worst_ratio,
                worst_ring.c_str());
  } else {
    std::printf("sum of the rings' fastest times: %.3f s\n", total);
  }
  return 0;
}
