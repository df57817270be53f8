// The cost of a pass of SLGRDJ's point corrector, in plain sweeps of the
// same network.
//
// The enclosure model of spacecraft_enclosure.h (grid side 15: 2,139
// nodes, 2,136 solved, about 4,400 GL and 26,400 GR conductors), two orbits
// of 5,400 s from its start temperatures with the solar loads following the
// orbit (RELXCA 1E-3, DTMIN 1E-3 s, DTMAX 60 s, DTIMEI 1 s), as
// bench_gear_switches runs it without switches; and the same with the two
// thermostatic heaters of bench_transient (10 W on the first node of the
// first two units, each measuring its node, on at 30 C and below, off at
// 31 C and above). A pass is one call of VARIABLES1 by the corrector with
// what follows it up to the next: the run's time over its passes (the calls
// of VARIABLES1 but those of the outputs) counts everything the call does,
// its steps' prediction, error test, history update and order choice
// included. (With the heaters, the calls of VARIABLES1 that place a switch
// within a step are no passes: that run gives its time and hash only.)
//
// The reference is one plain sweep: the conductance sums G, GT, R, RT of
// every solved node over the compact connection list, each GL, GR and GF
// pair tested against the conductor's and the neighbour's mask as it
// comes, conductances read from the conductor arrays, the fourth powers of
// the temperatures from an array (the sweep of bench_transient, defined
// again here).
//
// It prints for each run the steps, the passes, the time of the run (the
// fastest of five) per pass against the time of a sweep (the fastest of
// five batches), and a hash of the final temperatures (bench/support/
// state_hash.h), which a change meant to leave the results as they are
// must leave as it is. The last line gives a pass of the run without
// heaters in plain sweeps.
//
// "callgrind" as the argument runs SLGRDJ without the heaters once and
// 1,000 sweeps, without timing, for instruction counts:
//   valgrind --tool=callgrind --toggle-collect='SLGRDJ()' bench_gear_pass callgrind
//   valgrind --tool=callgrind --toggle-collect='*plain_sweeps*' bench_gear_pass callgrind
// give the instructions of the run and of the sweeps; the program prints
// the passes of the run.
//
// This program is its own model program: it supplies the blocks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/spacecraft_enclosure.h"
#include "bench/support/clock.h"
#include "bench/support/constants.h"
#include "bench/support/plain_sweep.h"
#include "bench/support/state_hash.h"
#include "casedata/heaters.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/submodel_refs.h"
#include "thermal/slgrdj.h"
#include "thermal/solver_masks.h"
#include "thermal/thermal_views.h"

namespace {

struct Model {
  bool loads = false;
  std::vector<int> sunlit;
  std::vector<double> solar;     // by node index from 1
  std::vector<double> internal;  // the loads of the model, by node index from 1
  long long calls = 0, outputs = 0, steps = 0;
};
Model g_model;

}  // namespace

void IN0001() {}
void EXECTN() {}
void V10001() {
  if (!g_model.loads) return;
  ++g_model.calls;
  GLOC.OPBLOK = "VARIABLES1";
  GLOI.MODEL = 1;
  HEATER_UPDATE();
  const double f = spacecraft::sun(GLOR.TIMEM);
  for (const int i : g_model.sunlit)
    gar_thermalnodeheatsourcessolar(i) = f * g_model.solar[static_cast<std::size_t>(i)];
  GLOC.OPBLOK = "";
}
void V20001() {
  ++g_model.steps;
  GLOC.OPBLOK = "VARIABLES2";
  GLOI.MODEL = 1;
  HEATER_UPDATE();
  GLOC.OPBLOK = "";
}
void OUTPUT() { ++g_model.outputs; }
void GM0001(bool&) {}

namespace {

using Clock = bench::ThreadClock;
using bench::seconds_since;

// `n` sweeps of the model as it is (named, for callgrind's toggle).
__attribute__((noinline)) double plain_sweeps(int n) {
  const int nt = FLAGS(fw_numthermalnodes);
  std::vector<double> t4(static_cast<std::size_t>(nt)), out(static_cast<std::size_t>(nt));
  for (int i = 1; i <= nt; ++i) {
    const double x = gar_thermalnodetemps(i) + GLOR.TABS;
    t4[static_cast<std::size_t>(i - 1)] = ((x * x) * x) * x;
  }
  const bench::SweepMasks mk = bench::sweep_masks();
  for (int r = 0; r < n; ++r)
    bench::plain_sweep(mk, gar_thermalnodetemps.view(), ThCReals(t4.data(), nt), GLOR.TABS, ThReals(out.data(), nt));
  double s = 0.0;
  for (const double v : out) s += v;
  return s;
}

// The time of one sweep: the fastest of five batches.
double sweep_time() {
  constexpr int kBatch = 200;
  double best = 1e30;
  for (int k = 0; k < 5; ++k) {
    const auto t0 = Clock::now();
    const double s = plain_sweeps(kBatch);
    best = std::min(best, seconds_since(t0) / kBatch);
    if (s == 0.123456789) std::printf("\n");  // keeps the sums
  }
  return best;
}

void constants() {
  bench::start_constants();
  GLOR.RELXCA = 1e-3;
  GLOR.DTPMAX = 1e10;
  GLOR.DTROCA = 1e10;
  GLOR.DTIMEI = 1.0;
  GLOR.DTMIN = 1e-3;
  GLOR.DTMAX = 60.0;
  GLOR.TIMEO = 0.0;
  GLOR.TIMEND = 2.0 * spacecraft::kOrbit;
  GLOR.OUTINT = GLOR.TIMEND;
  GLOI.NLOOP = 1000;
  GLOI.WIDTH = 132;
  GLOI.MLEVEL = 3;
  GLOC.OUTIME = "";
}

struct Run {
  long long steps = 0, passes = 0;
  double seconds = 0.0;
  std::uint64_t hash = 0;
};

// One run of SLGRDJ from the start temperatures, with or without the
// heaters.
Run run_once(const std::vector<double>& t0, const std::vector<int>& heated) {
  const int nt = FLAGS(fw_numthermalnodes);
  for (int i = 1; i <= nt; ++i) {
    gar_thermalnodetemps(i) = t0[static_cast<std::size_t>(i - 1)];
    gar_thermalnodeheatsourcesinternal(i) = g_model.internal[static_cast<std::size_t>(i)];
  }
  // A heater owns its node's internal load.
  for (const int i : heated) gar_thermalnodeheatsourcesinternal(i) = 0.0;
  constants();
  htr_clear_for_tests();
  ndssmd_reset_for_tests();
  GLOI.MODEL = 1;
  for (std::size_t h = 0; h < heated.size(); ++h) {
    const std::string node = "#" + std::to_string(heated[h]);
    htr_define("UNIT " + std::to_string(h + 1), node, 30.0, 31.0, 1, node, 0, 0, 10.0, 0, 0.0, 1.0, 1, 0, 1, 1.0,
               1.0, 0.0);
  }
  FLAGS(fw_nextdynamiccorereal) = 1;
  FLAGS(fw_nextdynamiccoreint) = 1;
  g_model.calls = g_model.outputs = g_model.steps = 0;
  g_model.loads = true;
  const auto start = Clock::now();
  SLGRDJ();
  Run r;
  r.seconds = seconds_since(start);
  g_model.loads = false;
  r.steps = g_model.steps;
  r.passes = g_model.calls - g_model.outputs;
  r.hash = bench::state_hash();
  return r;
}

Run run(const std::vector<double>& t0, const std::vector<int>& heated, int reps) {
  Run best = run_once(t0, heated);
  for (int k = 1; k < reps; ++k) best.seconds = std::min(best.seconds, run_once(t0, heated).seconds);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const bool callgrind = argc > 1 && std::strcmp(argv[1], "callgrind") == 0;
  PRTINF(1) = 60;
  PRTINF(2) = 1;
  PRTINF(3) = 6;
  PRTINF(4) = 1;
  spacecraft::LoadedEnclosure loaded = spacecraft::load_enclosure_model(15);
  g_model.sunlit = loaded.box.sunlit;
  g_model.solar = std::move(loaded.solar);
  const std::vector<double> t0 = std::move(loaded.t0);
  const std::vector<int> heated = {loaded.box.units[0], loaded.box.units[1]};
  const int nt = FLAGS(fw_numthermalnodes);
  g_model.internal.assign(static_cast<std::size_t>(nt) + 1, 0.0);
  for (int i = 1; i <= nt; ++i)
    g_model.internal[static_cast<std::size_t>(i)] = gar_thermalnodeheatsourcesinternal(i);

  if (callgrind) {
    const Run plain = run(t0, {}, 1);
    for (int i = 1; i <= nt; ++i) gar_thermalnodetemps(i) = t0[static_cast<std::size_t>(i - 1)];
    constexpr int kSweeps = 1000;
    const double s = plain_sweeps(kSweeps);
    std::printf("SLGRDJ without heaters: %lld passes (%lld steps); %d sweeps (%g)\n", plain.passes, plain.steps,
                kSweeps, s);
    return 0;
  }
  std::printf("%d nodes, GL %d, GR %d (enclosure model, grid side 15), two orbits, RELXCA 1E-3, DTMAX 60 s\n", nt,
              FLAGS(fw_numlinearconds), FLAGS(fw_numradiativeconds));
  for (int i = 1; i <= nt; ++i) gar_thermalnodetemps(i) = t0[static_cast<std::size_t>(i - 1)];
  const double sweep = sweep_time();
  const Run plain = run(t0, {}, 5);
  const Run heaters = run(t0, heated, 5);
  const double sweep2 = std::min(sweep, sweep_time());
  std::printf("  one plain sweep %.4f ms\n", 1e3 * sweep2);
  std::printf(
      "  SLGRDJ without heaters %4lld steps %5lld passes, %.4f ms a pass = %.2f sweeps (temperatures %016llx)\n",
      plain.steps, plain.passes, 1e3 * plain.seconds / static_cast<double>(plain.passes),
      plain.seconds / static_cast<double>(plain.passes) / sweep2, static_cast<unsigned long long>(plain.hash));
  std::printf("  SLGRDJ with two heaters %4lld steps %5lld calls of VARIABLES1, %.4f s (temperatures %016llx)\n",
              heaters.steps, heaters.passes, heaters.seconds, static_cast<unsigned long long>(heaters.hash));
  std::printf("a pass of SLGRDJ on the enclosure in plain sweeps: %.2f\n",
              plain.seconds / static_cast<double>(plain.passes) / sweep2);
  return 0;
}
