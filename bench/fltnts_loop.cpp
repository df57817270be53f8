// Speed of FLTNTS on the pumped water loop of examples/loop scaled up.
//
// Usage: bench_fltnts_loop [--steps STEPS] [FLUID_NODES ...]
//
// The model at N fluid nodes (1,000 unless sizes are given): a ring of N
// fluid nodes (1 m of 20 mm pipe each, water at 2 bar, node 1 of status "J",
// a pump on link 1); fluid nodes 2..N/2 are a cold plate, each joined by a GL
// to one node of an electronics panel of 10 N - 1 thermal nodes (a GL grid of
// 100 columns, 50 J/K and 0.2 W each), nodes N/2 + 1..N - 1 a radiator, each
// joined by a GR to deep space (thermal node 10 N, a boundary at -270 C). It
// is written as a model database and loaded as a run loads it, FINITS
// completes the fluid states, and FLTNTS runs STEPS steps of 10 s (20 unless
// given). Each size runs in a process of its own.
//
// Per step (the first step left out) it reports the time and its split
// (all times are the thread's processor time, which a loaded machine
// inflates far less than the wall clock),
// taken from the clock at the generated blocks FLTNTS calls: the hydraulic
// part of the pass (from the first to the second VARIABLES1 of the pass), the
// thermal-fluid iteration (from there to VARIABLES2) and the rest; then the
// property calls of a pass (two SNFE, SCPRHO and the density and viscosity of
// the hydraulic solution, timed on their own on the final state), which the
// first two parts contain. The reference is one plain Gauss-Seidel sweep of
// the thermal network (GL and linearised GR sums over the compact connection
// list, no marks, no damping); the last line prints the step time over that
// sweep, and a hash of the final state (every temperature, pressure, quality
// and flow) to check that a change left the results as they were. After all
// sizes a table gives the step time per size and the growth exponent of the
// step time between neighbouring sizes and over the whole range; the last
// line prints the step time over one plain sweep at the size nearest to
// 1,000 fluid nodes.
//
// This program is its own model program: it supplies the five blocks.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/clock.h"
#include "bench/support/fltnts_loop_model.h"
#include "bench/support/loop_model.h"
#include "bench/support/state_hash.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "fluid/fluid_network.h"
#include "fluid/fluid_services.h"
#include "fluid/node_properties.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/mdb_load.h"
#include "platform/process.h"
#include "properties/properties.h"

namespace {

using Clock = bench::ThreadClock;
using bench::seconds_since;

constexpr const char* kModel = "BLOOP";  // at most 8 characters: the file name
// The clock at the blocks: per pass the first and second VARIABLES1 with
// SOLTYP blank (the hydraulic solution calls it with "FLUID", the sweeps
// with "THERMAL"), and VARIABLES2 at the end of an accepted step.
struct Marks {
  bool on = false;
  int blank = 0;  // blank VARIABLES1 calls of the current pass
  int steps = 0;
  Clock::time_point pass_start, first, second;
  double hydraulics = 0, iteration = 0, rest = 0;
  long long sweeps = 0, passes = 0;
} marks;

}  // namespace

// The blocks of this model: no user statements; VARIABLES1 and VARIABLES2
// read the clock.
void IN0001() {}
void EXECTN() {}
void V10001() {
  if (!marks.on || GLOC.SOLTYP.view().substr(0, 1) != " ") return;  // only the blank SOLTYP
  const auto now = Clock::now();
  if (++marks.blank == 1) {
    marks.first = now;
  } else if (marks.blank == 2) {
    marks.second = now;
  }
}
void V20001() {
  if (!marks.on) return;
  const auto now = Clock::now();
  if (marks.steps > 0 && marks.blank == 2) {
    marks.hydraulics += std::chrono::duration<double>(marks.second - marks.first).count();
    marks.iteration += std::chrono::duration<double>(now - marks.second).count();
    marks.rest += std::chrono::duration<double>(marks.first - marks.pass_start).count();
    marks.sweeps += GLOI.SUMTHL;
    marks.passes += GLOI.SUMFLL;
  }
  ++marks.steps;
  marks.blank = 0;
  marks.pass_start = now;
}
void OUTPUT() {}
void GM0001(bool&) {}

namespace {

// What one size's run hands back to the parent process.
struct SizeResult {
  int fluid = 0, thermal = 0;
  double step = 0.0, sweep = 0.0;
};

// Runs the model at n fluid nodes; prints its rows and fills r. Non-zero when
// the model did not load.
int run_size(int n, int steps, SizeResult& r) {
  const bool loaded = bench::write_and_load(kModel, [&] { bench::write_fltnts_loop(kModel, n); });
  if (!loaded) {
    std::printf("the model database did not load (%d fluid nodes)\n", n);
    return 1;
  }
  bench::start_loop_run(steps, 2.0e4);  // the pump, Pa

  marks.on = true;
  auto t0 = Clock::now();
  FLTNTS();
  const double total = seconds_since(t0);
  marks.on = false;
  const std::uint64_t hash = bench::state_hash();
  const int timed = marks.steps - 1;
  const double per_step = (marks.hydraulics + marks.iteration + marks.rest) / timed;

  // Property calls of one pass, on the final state.
  const FlNetwork net = fl_network();
  const int nf = net.nf;
  std::vector<double> x(nf), rho(nf), cp(nf), visc(nf);
  const FlReals vx(x.data(), nf), vrho(rho.data(), nf), vcp(cp.data(), nf);
  const int reps = 20;
  t0 = Clock::now();
  for (int r = 0; r < reps; ++r) SNFE(net, vx);
  const double t_snfe = seconds_since(t0) / reps;
  t0 = Clock::now();
  for (int r = 0; r < reps; ++r) SCPRHO(net, vrho, vcp);
  const double t_scprho = seconds_since(t0) / reps;
  t0 = Clock::now();
  for (int r = 0; r < reps; ++r)
    for (int i = 1; i <= nf; ++i) {
      const int code = net.fluid_code(i), node = net.global(i);
      visc[static_cast<std::size_t>(i - 1)] = XVISC(net.p(i), net.tf(i), net.vq(i), code, node);
      rho[static_cast<std::size_t>(i - 1)] = XRHO(net.p(i), net.tf(i), net.vq(i), code, node);
    }
  const double t_rv = seconds_since(t0) / reps;
  const double t_props = 2.0 * t_snfe + t_scprho + t_rv;

  // The reference: one plain sweep of the thermal network.
  std::vector<double> keep(static_cast<std::size_t>(FLAGS(fw_numthermalnodes)));
  for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i)
    keep[static_cast<std::size_t>(i - 1)] = gar_thermalnodetemps(i);
  const int sweeps = 50;
  t0 = Clock::now();
  volatile double sink = 0.0;
  for (int r = 0; r < sweeps; ++r) sink = sink + bench::plain_sweep();
  const double t_sweep = seconds_since(t0) / sweeps;
  for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i)
    gar_thermalnodetemps(i) = keep[static_cast<std::size_t>(i - 1)];

  std::printf(
      "%d thermal nodes, %d fluid nodes, %d links; %d steps of %.0f s in %.3f s (loop flow %.4f kg/s, "
      "box panel node 1 at %.2f C)\n",
      FLAGS(fw_numthermalnodes), nf, net.nl, marks.steps, GLOR.DTIMEI, total, net.m(1), keep[0]);
  std::printf("per step (%d timed): %8.3f ms; thermal-fluid sweeps %.1f, hydraulic passes %.1f\n", timed,
              1e3 * per_step, static_cast<double>(marks.sweeps) / timed, static_cast<double>(marks.passes) / timed);
  std::printf("  hydraulic part       %8.3f ms\n", 1e3 * marks.hydraulics / timed);
  std::printf("  thermal-fluid iteration %5.3f ms\n", 1e3 * marks.iteration / timed);
  std::printf("  rest (first SNFE)    %8.3f ms\n", 1e3 * marks.rest / timed);
  std::printf(
      "  property calls of a pass %6.3f ms (SNFE %.3f x 2, SCPRHO %.3f, density and viscosity %.3f), "
      "inside the parts above\n",
      1e3 * t_props, 1e3 * t_snfe, 1e3 * t_scprho, 1e3 * t_rv);
  std::printf("plain Gauss-Seidel sweep of the thermal network: %.3f ms\n", 1e3 * t_sweep);
  std::printf("state hash %016llx; step time / one plain thermal sweep: %.1f\n",
              static_cast<unsigned long long>(hash), per_step / t_sweep);
  r.fluid = nf;
  r.thermal = FLAGS(fw_numthermalnodes);
  r.step = per_step;
  r.sweep = t_sweep;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int steps = 20;
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--steps") == 0 && a + 1 < argc) {
      steps = std::max(2, std::atoi(argv[++a]));
    } else {
      const int n = std::atoi(argv[a]);
      if (n < 10) {
        std::fprintf(stderr, "usage: bench_fltnts_loop [--steps STEPS] [FLUID_NODES (10 or more) ...]\n");
        return 2;
      }
      sizes.push_back(n);
    }
  }
  if (sizes.empty()) sizes.push_back(1000);
  std::vector<SizeResult> results;
  if (!bench::run_sizes(sizes, results, [steps](int n, SizeResult& r) { return run_size(n, steps, r); })) return 1;
  if (results.size() > 1) {
    std::printf("\n%12s %14s %12s %12s %12s %10s\n", "fluid nodes", "thermal nodes", "step ms", "sweep ms",
                "step/sweep", "exponent");
    for (std::size_t i = 0; i < results.size(); ++i) {
      const SizeResult& r = results[i];
      std::printf("%12d %14d %12.3f %12.4f %12.1f", r.fluid, r.thermal, 1e3 * r.step, 1e3 * r.sweep, r.step / r.sweep);
      if (i > 0) {
        const SizeResult& q = results[i - 1];
        std::printf(" %10.2f", bench::growth(q.step, r.step, q.fluid, r.fluid));
      }
      std::printf("\n");
    }
    const SizeResult &a = results.front(), &b = results.back();
    std::printf("growth exponent of the step time from %d to %d fluid nodes: %.2f\n", a.fluid, b.fluid,
                bench::growth(a.step, b.step, a.fluid, b.fluid));
  }
  const SizeResult* near = &results.front();
  for (const SizeResult& r : results)
    if (std::abs(std::log(r.fluid / 1000.0)) < std::abs(std::log(near->fluid / 1000.0))) near = &r;
  std::printf("step time / one plain thermal sweep at %d fluid nodes: %.1f\n", near->fluid, near->step / near->sweep);
  return 0;
}
