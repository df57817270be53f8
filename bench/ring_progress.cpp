// FGENFI and FLTNTS on pumped liquid rings of each refrigerant and ammonia:
// how far a run gets, and at what cost.
//
// Usage: bench_ring_progress [--routine FGENFI|FLTNTS|BOTH] [--heads PA,...]
//          [--seconds S] [--nodes N] [--temperature C] [--heat W] [--dtimei S]
//          [--limit CPU_S] [--repeat R] [--trace] [FLUID ...]
//
// The rings of bench/support/refrigerant_ring.h (ammonia, R12, R22, R502
// and R21 liquid at 20 bar unless fluids are named; at the ring's own
// temperature and 300 W unless given), at N fluid nodes (100 unless
// given), each run for S seconds of model time (2000 unless given) under
// each routine asked for (both unless given) at each pump head (20, 50 and
// 200 kPa unless given), with DTIMEI 1 s (or the one given; 0 leaves it
// undefined: FGENFI then takes RLCOUR x DTCOUR), DTMAX 10 s, DTMIN 1.0E-3 s,
// RELXCA = FRLXCA 1.0E-3, RELXMA 1.0E-6, NLOOP 200. Each run is a process of
// its own, made R times (1 unless given), the fastest taken; a run still
// short of its end after CPU_S seconds of processor time (60 unless given)
// is stopped there. The diagnostics a run prints go to the standard output
// as its listing.
//
// Per run it prints the model time reached, the accepted steps, the steps at
// DTMIN, the passes of every try (the passes of FGENFI, rejected tries
// included; the thermal-fluid iterations of FLTNTS) and the thread's
// processor time. With --trace it also prints, per accepted step, its end,
// its length, its passes and the criteria of its last pass (FRLXCC at node
// NFRLXC, RELXMC at link NRLXMC, DAMPM). The last line gives the sum of the
// processor times of the runs that reached their end, and how many did not.
//
// This program is its own model program: it supplies the five blocks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/clock.h"
#include "bench/support/loop_model.h"
#include "bench/support/refrigerant_ring.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "fluid/fgenfi.h"
#include "fluid/fluid_services.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "platform/process.h"

namespace {

using Clock = bench::ThreadClock;
using bench::seconds_since;

constexpr const char* kModel = "RING";

struct Marks {
  bool on = false, trace = false, fgenfi = true;
  double limit = 60.0;
  double dtimei = 1.0;  // 0: undefined
  Clock::time_point start;
  int steps = 0, at_min = 0;
  long long passes = 0, step_passes = 0;
  bool stopped = false;
} marks;

struct RunResult {
  double reached = 0.0, cpu = 0.0;
  int steps = 0, at_min = 0;
  long long passes = 0;
  int done = 0;  // 1 when the run reached its end
};

int run_one(const bench::RefrigerantRing& ring, bool fgenfi, double head, double seconds, RunResult& r) {
  if (!bench::load_refrigerant_ring(kModel, ring)) {
    std::printf("the model database did not load\n");
    return 1;
  }
  bench::start_refrigerant_ring(head, seconds);
  GLOI.PRGFBK = 0;
  if (marks.dtimei > 0.0) GLOR.DTIMEI = marks.dtimei;
  else GLOR.DTIMEI = bench::undefined_real();
  marks.fgenfi = fgenfi;
  marks.on = true;
  marks.start = Clock::now();
  try {
    if (fgenfi) FGENFI();
    else FLTNTS();
  } catch (const plat::ProcessExit&) {
    std::printf("the run ended at TIMEN = %g\n", GLOR.TIMEN);
  }
  marks.on = false;
  r.cpu = seconds_since(marks.start);
  r.reached = GLOR.TIMEN;
  r.steps = marks.steps;
  r.at_min = marks.at_min;
  r.passes = marks.passes;
  r.done = marks.stopped ? 0 : 1;
  return 0;
}

}  // namespace

void IN0001() {}
void EXECTN() {}
void V10001() {
  if (!marks.on) return;
  const char first = GLOC.SOLTYP.view()[0];
  if (marks.fgenfi ? first == ' ' : first == 'T') {
    ++marks.passes;
    ++marks.step_passes;
  }
}
void V20001() {
  if (!marks.on) return;
  ++marks.steps;
  if (GLOR.DTIMEU <= 1.000001 * GLOR.DTMIN) ++marks.at_min;
  if (marks.trace)
    std::printf(
        "  step to %.6f of %.6f: %lld passes (LOOPCT %d), FRLXCC %.3e node %d, RELXMC %.3e link %d, DAMPM %.3f\n",
        GLOR.TIMEN, GLOR.DTIMEU, marks.step_passes, GLOI.LOOPCT, GLOR.FRLXCC, GLOI.NFRLXC, GLOR.RELXMC, GLOI.NRLXMC,
        GLOR.DAMPM);
  marks.step_passes = 0;
  if (seconds_since(marks.start) > marks.limit && GLOR.TIMEN < GLOR.TIMEND) {
    marks.stopped = true;
    GLOR.TIMEND = GLOR.TIMEN;
  }
}
void OUTPUT() {}
void GM0001(bool&) {}

int main(int argc, char** argv) {
  std::string routine = "BOTH";
  std::vector<double> heads = {2.0e4, 5.0e4, 2.0e5};
  double seconds = 2000.0;
  int nodes = 100, repeat = 1;
  double temperature = -1000.0;  // the ring's own unless given
  double heat = -1.0;
  std::vector<std::string> fluids;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--routine" && a + 1 < argc) {
      routine = argv[++a];
    } else if (arg == "--heads" && a + 1 < argc) {
      heads.clear();
      std::stringstream s(argv[++a]);
      std::string h;
      while (std::getline(s, h, ',')) heads.push_back(std::atof(h.c_str()));
    } else if (arg == "--seconds" && a + 1 < argc) {
      seconds = std::atof(argv[++a]);
    } else if (arg == "--nodes" && a + 1 < argc) {
      nodes = std::atoi(argv[++a]);
    } else if (arg == "--limit" && a + 1 < argc) {
      marks.limit = std::atof(argv[++a]);
    } else if (arg == "--dtimei" && a + 1 < argc) {
      marks.dtimei = std::atof(argv[++a]);
    } else if (arg == "--temperature" && a + 1 < argc) {
      temperature = std::atof(argv[++a]);
    } else if (arg == "--heat" && a + 1 < argc) {
      heat = std::atof(argv[++a]);
    } else if (arg == "--repeat" && a + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++a]));
    } else if (arg == "--trace") {
      marks.trace = true;
    } else if (!arg.empty() && arg[0] != '-') {
      fluids.push_back(arg);
    } else {
      std::fprintf(stderr,
                   "usage: bench_ring_progress [--routine FGENFI|FLTNTS|BOTH] [--heads PA,...] [--seconds S] "
                   "[--nodes N] [--temperature C] [--heat W] [--dtimei S] [--limit CPU_S] [--repeat R] [--trace] "
                   "[FLUID ...]\n");
      return 2;
    }
  }
  std::vector<bench::RefrigerantRing> rings;
  for (const auto& ring : bench::kRefrigerantRings)
    if (fluids.empty() || std::find(fluids.begin(), fluids.end(), ring.fluid) != fluids.end()) {
      rings.push_back(ring);
      rings.back().nodes = nodes;
      if (temperature > -273.0) rings.back().temperature = temperature;
      if (heat >= 0.0) rings.back().heat = heat;
    }
  std::vector<bool> which;
  if (routine != "FLTNTS") which.push_back(true);
  if (routine != "FGENFI") which.push_back(false);
  double total = 0.0;
  int unfinished = 0;
  for (const auto& ring : rings)
    for (bool fgenfi : which)
      for (double head : heads) {
        std::printf("%s ring at %.0f kPa under %s:\n", ring.fluid, head / 1000.0, fgenfi ? "FGENFI" : "FLTNTS");
        std::vector<RunResult> got;
        const bool ok = bench::run_sizes(std::vector<int>(static_cast<std::size_t>(repeat), 0), got,
                                         [&](int, RunResult& r) { return run_one(ring, fgenfi, head, seconds, r); });
        if (!ok || got.empty()) {
          std::printf("  the run failed\n");
          ++unfinished;
          continue;
        }
        RunResult r = got[0];
        for (const RunResult& g : got) r.cpu = std::min(r.cpu, g.cpu);
        std::printf("  reached %.4f s%s in %d steps (%d at DTMIN), %lld passes, %.3f s CPU\n", r.reached,
                    r.done ? "" : " (stopped)", r.steps, r.at_min, r.passes, r.cpu);
        if (r.done) total += r.cpu;
        else ++unfinished;
      }
  std::printf("processor time of the runs that reached their end: %.3f s; %d stopped or failed\n", total,
              unfinished);
  return 0;
}
