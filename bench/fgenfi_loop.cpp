// Speed of the two-phase solution FGENFI on a closed water loop with an
// evaporator and a condenser, from its start into its boiling regime.
//
// Usage: bench_fgenfi_loop [--steps STEPS] [--runs RUNS] [FLUID_NODES ...]
//
// The model at N fluid nodes (100, 300 and 1,000 unless sizes are given) is
// one loop of N fluid nodes, each 1 m of 20 mm pipe (the loop is N m long:
// its flow falls and its evaporator boils the more the longer it is; at 100
// nodes it does not boil), water at 2 bar and 118 C, 2 K below saturation,
// node 1 of status "J", a pump of 5.0E4 Pa on link 1; every fluid node has
// a wall (a thermal node of 5.0E5 / N J/K joined to it by a GL of 5,000 / N
// W/K and to its neighbouring walls by GL of N / 200 W/K); the walls of
// fluid nodes 2..N/2 are heated through GL from a boundary at 180 C (10 kW
// in all at a wall at 120 C), those of nodes N/2 + 1..N - 1 cooled through
// GL by a boundary at 40 C (the same conductance), so that the evaporator
// boils part of the flow and the condenser condenses it again; the walls
// start at 130 C in the evaporator, 100 C in the condenser. It is written as
// a model database and loaded as a run loads it, FINITS completes the fluid
// states, and FGENFI runs to 10 x STEPS seconds in steps of at most 10 s
// (STEPS 200 unless given). Each size runs in a process of its own.
//
// The accepted steps (the first of a run left out; a rejected try counts in
// the time of the step that follows it) fall into two windows by the
// regime they end in: "liquid", no node two-phase at the step's end, and
// "boiling", some node two-phase. A pass of the boiling regime evaluates
// two-phase states and a step takes many more passes, so that sizes are
// compared window by window, like with like. A window is timed (the
// thread's processor time) over whole runs: the run is made again up to
// the end of the window's last step until the window has been timed in 3
// runs at least and its runs have taken 1 s together (at most RUNS runs of
// a size, 30 unless given, and those after the first stop after 150 s in
// all; RUNS 1 makes the first run alone, as for counting instructions with
// callgrind); a run repeats
// the first one's steps bit for bit, and the figure of a window is its
// fastest run's, which a machine shared with other work leaves the least
// changed. Per window and size it reports the accepted steps,
// the time per accepted step and per pass, the passes per accepted step
// (those of rejected tries included), the share of all passes that went
// into tries that were rejected, the thermal passes of the accepted steps,
// and the step time over one plain Gauss-Seidel sweep of the thermal
// network (the walls; the fastest of 5 timings of 0.1 s of sweeps). Per
// size it also gives the share of the step spent in property calls and in
// the profile solver, estimated from the final state: the property calls
// of a pass (the state update FGUPDT of every node, and a density and
// viscosity per node as the momentum linearisation takes them) and the two
// profile solutions of a pass (FHSKS1 on FGENFI's own ordering of the
// network, energy and pressure), each timed on its own (the fastest of 5
// timings of 0.05 s) and multiplied by the passes per step of the boiling
// window (the liquid one at a size that does not boil). The mass and
// energy balances of the loop over the first run (Balances below) show how
// well a change keeps both, and a hash of its final state (every
// temperature, pressure, quality and flow) checks that a change left the
// results as they were. After all
// sizes a table gives the figures per window and size with the growth
// exponent of the time per pass from the size before with steps in the same
// window; the last line gives, for each window, the time per pass over one
// plain sweep at the largest size and that exponent from the smallest to
// the largest size with steps in the window.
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
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/clock.h"
#include "bench/support/fgenfi_loop_model.h"
#include "bench/support/loop_model.h"
#include "bench/support/state_hash.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "fluid/fgenfi.h"
#include "fluid/fgenfi_work.h"
#include "fluid/fluid_network.h"
#include "fluid/fluid_services.h"
#include "fluid/profile_solver.h"
#include "fluid/state_update.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "properties/properties.h"

namespace {

using Clock = bench::ThreadClock;
using bench::seconds_since;

constexpr const char* kModel = "TPLOOP";  // at most 8 characters: the file name

// The windows: 0 the steps that end with no node two-phase, 1 those that
// end with some.
constexpr int kWindows = 2;
constexpr const char* kWindowNames[kWindows] = {"liquid", "boiling"};
constexpr double kWindowSeconds = 1.0;   // the time a window's runs take together at least
constexpr int kMinRuns = 3;              // the runs of a window at least
constexpr double kRerunSeconds = 150.0;  // the time the runs after the first take together at most

// One window of a run: its accepted steps and what they took.
struct Window {
  int steps = 0, two_phase = 0;                     // steps; most nodes two-phase at a step's end
  long long passes = 0, rejected = 0, thermal = 0;  // passes of every try; those of rejected tries
  double seconds = 0.0, last_end = 0.0;             // time taken; end time of its last step, s
};

// The balances of the loop over a run, step by step at VARIABLES2 against
// the state the step started from, over the fluid nodes whose pressure is
// free (all but node 1): their mass, sum of rho VOL, changes by what their
// links carry into the held node; their energy, sum of rho VOL FE less the
// work VOL dP at the volumes of the step's start, by the heat their walls
// give them through GL at the temperatures of the step's end, less the
// enthalpy the links carry into the held node (at their upstream node's).
// The misses are summed over the run; a scheme that conserves both leaves
// only what the tolerances of its iteration let through.
struct Balances {
  std::vector<double> rho, vol, fe, p;  // the state the step started from
  double mass_miss = 0.0, mass_moved = 0.0, mass_held = 0.0;
  double energy_miss = 0.0, energy_moved = 0.0;

  // Density of fluid node k as the state update finds it.
  static double density(const FlNetwork& net, int k) {
    return XRHO(net.p(k), net.tf(k), net.vq(k), net.fluid_code(k), net.global(k));
  }
  // The state of the run's start.
  void start(const FlNetwork& net) {
    *this = Balances{};
    for (int k = 1; k <= net.nf; ++k) {
      rho.push_back(density(net, k));
      vol.push_back(net.vol(k));
      fe.push_back(net.fe(k));
      p.push_back(net.p(k));
    }
  }
  // A step of dt seconds has ended.
  void step(const FlNetwork& net, double dt) {
    double dm = 0.0, de = 0.0, heat = 0.0, heat_moved = 0.0;
    mass_held = 0.0;
    for (int k = 1; k <= net.nf; ++k) {
      const auto i = static_cast<std::size_t>(k - 1);
      const double r = density(net, k);
      if (!net.pressure_held(k)) {
        dm += r * net.vol(k) - rho[i] * vol[i];
        de += r * net.vol(k) * net.fe(k) - rho[i] * vol[i] * fe[i] - vol[i] * (net.p(k) - p[i]);
        double q = net.fq(k);
        LoopGuard guard("BENCH");
        for (const FlEntry& e : fl_entries(net, k, guard, 2))
          if (e.kind == 2) q += net.gl(std::abs(e.cond)) * (net.t(e.neighbour) - net.tf(k));
        heat += q;
        heat_moved += std::fabs(q);
        mass_held += r * net.vol(k);
      }
      rho[i] = r;
      vol[i] = net.vol(k);
      fe[i] = net.fe(k);
      p[i] = net.p(k);
    }
    double crossed = 0.0, carried = 0.0;
    for (int l = 1; l <= net.nl; ++l) {
      const int a = net.first(l), b = net.second(l);
      if (!net.link_active(l) || net.pressure_held(a) == net.pressure_held(b)) continue;
      const double m = net.pressure_held(b) ? net.m(l) : -net.m(l);
      crossed += m;
      carried += m * net.fe(net.m(l) >= 0.0 ? a : b);
    }
    mass_miss += dm + crossed * dt;
    mass_moved += std::fabs(crossed) * dt;
    energy_miss += de - (heat - carried) * dt;
    energy_moved += (heat_moved + std::fabs(carried)) * dt;
  }
};

// The clock at VARIABLES2, the end of every accepted step; the passes
// counted by VARIABLES1 at the start of each. stop: the end time of the
// step after which the run stops (TIMEND := TIMEN).
struct Marks {
  bool on = false;
  int accepted = 0;
  double stop = 0.0;
  long long passes = 0, passes_then = 0;  // every pass, and those up to the last accepted step
  Clock::time_point last;
  Window window[kWindows];
  Balances balances;
} marks;

int two_phase_nodes() {
  int n = 0;
  for (int k = 1; k <= FLAGS(fw_numfluidnodes); ++k)
    if (gar_fluidnodevapourqualities(k) > 0.0 && gar_fluidnodevapourqualities(k) < 1.0) ++n;
  return n;
}

// What one size's runs hand back to the parent process, per window: steps,
// step time, pass time, passes per step, share of the passes in rejected
// tries; and the sweep and the shares of the step.
struct SizeResult {
  int fluid = 0, thermal = 0;
  int steps[kWindows] = {0, 0}, runs[kWindows] = {0, 0};
  double step[kWindows] = {0.0, 0.0}, pass[kWindows] = {0.0, 0.0}, passes[kWindows] = {0.0, 0.0},
         rejected[kWindows] = {0.0, 0.0};
  double props = 0.0, solve = 0.0, sweep = 0.0;
};

// The fastest of 5 timings of `block`, each repeating it until `seconds`
// have passed; seconds per call.
template <class F>
double fastest(double seconds, F block) {
  double best = 0.0;
  for (int t = 0; t < 5; ++t) {
    long long calls = 0;
    const auto t0 = Clock::now();
    double spent = 0.0;
    do {
      block();
      ++calls;
      spent = seconds_since(t0);
    } while (spent < seconds);
    const double per = spent / static_cast<double>(calls);
    if (t == 0 || per < best) best = per;
  }
  return best;
}

// Property calls of a pass on the final state: FGUPDT of every node (its
// state from its own pressure and enthalpy) and a density and viscosity per
// node. Seconds per pass.
double time_properties(const FlNetwork& net) {
  const int nf = net.nf;
  std::vector<double> drdh(nf), drdp(nf), rho(nf), pnew(nf), hnew(nf), visc(nf);
  FgPass w;
  auto R = [](std::vector<double>& v) { return FlReals(v.data(), static_cast<std::int64_t>(v.size())); };
  w.drdh = R(drdh);
  w.drdp = R(drdp);
  w.rho = R(rho);
  w.pnew = R(pnew);
  w.hnew = R(hnew);
  for (int i = 1; i <= nf; ++i) {
    pnew[static_cast<std::size_t>(i - 1)] = net.p(i);
    hnew[static_cast<std::size_t>(i - 1)] = net.fe(i);
  }
  return fastest(0.05, [&] {
    int converged = 0;
    FGUPDT(net, w, converged);
    for (int i = 1; i <= nf; ++i) {
      const int code = net.fluid_code(i), node = net.global(i);
      visc[static_cast<std::size_t>(i - 1)] = XVISC(net.p(i), net.tf(i), net.vq(i), code, node);
      rho[static_cast<std::size_t>(i - 1)] += XRHO(net.p(i), net.tf(i), net.vq(i), code, node);
    }
  });
}

// The two profile solutions of a pass on FGENFI's ordering of the network
// (a diagonally dominant matrix in its profile). Seconds per pass.
double time_profile_solve(const FlNetwork& net) {
  const int nf = net.nf;
  std::vector<std::int32_t> ints(7 * static_cast<std::size_t>(nf));
  auto I = [&](int k) { return FlInts(ints.data() + static_cast<std::size_t>(k) * nf, nf); };
  FgPass w;
  w.perm = I(0);
  w.pos = I(1);
  w.ju = I(2);
  w.ir = I(3);
  w.id = I(4);
  w.jl = I(5);
  w.loopend = I(6);
  FPNTER(net, w);
  std::vector<double> amat(static_cast<std::size_t>(w.lprof)), bvec(nf), x(nf, 0.0);
  auto fill = [&] {
    std::fill(amat.begin(), amat.end(), -0.1);
    for (int r = 1; r <= nf; ++r) {
      amat[static_cast<std::size_t>(w.id(r) - 1)] = 4.0 + 0.2 * (w.ir(r) - w.jl(r));
      bvec[static_cast<std::size_t>(r - 1)] = 1.0;
    }
  };
  bool pivot = false;
  // Two solutions, each of a matrix filled anew; the filling timed alone
  // is taken off.
  const double both = fastest(0.05, [&] {
    for (int s = 0; s < 2; ++s) {
      fill();
      double dmax = 0.0;
      int ierr = 0;
      plat::Text<6> routine;
      FHSKS1(FlReals(amat.data(), w.lprof), w.id, w.jl, w.ir, nf, w.perm, w.ju, w.lprof, FlReals(bvec.data(), nf),
             FlReals(x.data(), nf), dmax, ierr, routine, w.form);
      pivot = pivot || ierr != 0;
    }
  });
  const double fills = fastest(0.05, [&] {
    fill();
    fill();
  });
  if (pivot) std::printf("  (the timing matrix has a zero pivot)\n");
  return both - fills;
}

// One run of the model at n fluid nodes to 10 x steps seconds, stopped
// after the step that ends at `stop` s or later (none when 0): fills
// marks. False when the model did not load or the run ended.
bool run_model(int n, int steps, double stop) {
  const bool loaded = bench::write_and_load(kModel, [&] { bench::write_fgenfi_loop(kModel, n); });
  if (!loaded) {
    std::printf("the model database did not load (%d fluid nodes)\n", n);
    return false;
  }
  bench::start_loop_run(steps, 5.0e4);  // the pump, Pa
  GLOC.QTRSOL = "NO";
  marks = Marks{};
  marks.stop = stop;
  marks.balances.start(fl_network());
  marks.on = true;
  try {
    FGENFI();
  } catch (const plat::ProcessExit&) {
    std::printf("the FGENFI run ended (%d fluid nodes)\n", n);
    return false;
  }
  marks.on = false;
  return true;
}

// Runs the model at n fluid nodes to 10 x steps seconds, and again up to
// the end of a window that needs more time; prints its rows and fills r.
// Non-zero when the model did not load or a run ended.
int run_size(int n, int steps, int max_runs, SizeResult& r) {
  const auto t0 = Clock::now();
  if (!run_model(n, steps, 0.0)) return 1;
  const double total = seconds_since(t0);
  const std::uint64_t hash = bench::state_hash();
  const Window first[kWindows] = {marks.window[0], marks.window[1]};
  const Balances balances = marks.balances;
  if (first[0].steps + first[1].steps < 1) {
    std::printf("FGENFI made fewer than two steps (%d fluid nodes)\n", n);
    return 1;
  }
  const FlNetwork net = fl_network();
  double xmax = 0.0;
  for (int k = 1; k <= net.nf; ++k) xmax = std::max(xmax, net.vq(k));
  std::printf(
      "%d thermal nodes, %d fluid nodes, %d links; %d accepted steps to %.0f s in %.3f s (loop flow %.4f kg/s, "
      "largest quality %.3f)\n",
      FLAGS(fw_numthermalnodes), net.nf, net.nl, 1 + first[0].steps + first[1].steps, GLOR.TIMEN, total, net.m(1),
      xmax);
  const double t_props = time_properties(net);
  const double t_solve = time_profile_solve(net);
  std::vector<double> keep(static_cast<std::size_t>(FLAGS(fw_numthermalnodes)));
  for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i)
    keep[static_cast<std::size_t>(i - 1)] = gar_thermalnodetemps(i);
  volatile double sink = 0.0;
  const double t_sweep = fastest(0.1, [&] { sink = sink + bench::plain_sweep(); });
  for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i)
    gar_thermalnodetemps(i) = keep[static_cast<std::size_t>(i - 1)];

  // Each window's fastest run, its runs made until they took 1 s together.
  double fastest_run[kWindows], spent[kWindows];
  for (int w = 0; w < kWindows; ++w) {
    fastest_run[w] = first[w].seconds;
    spent[w] = first[w].seconds;
    r.runs[w] = first[w].steps > 0 ? 1 : 0;
  }
  const auto reruns = Clock::now();
  for (int run = 2; run <= max_runs && seconds_since(reruns) < kRerunSeconds; ++run) {
    double stop = 0.0;
    for (int w = 0; w < kWindows; ++w)
      if (first[w].steps > 0 && (spent[w] < kWindowSeconds || r.runs[w] < kMinRuns))
        stop = std::max(stop, first[w].last_end);
    if (stop <= 0.0) break;
    if (!run_model(n, steps, stop)) return 1;
    for (int w = 0; w < kWindows; ++w) {
      const Window& win = marks.window[w];
      // A window the run covered whole: the same steps as the first run's.
      if (first[w].steps < 1 || (spent[w] >= kWindowSeconds && r.runs[w] >= kMinRuns) ||
          win.steps != first[w].steps || win.passes != first[w].passes)
        continue;
      fastest_run[w] = std::min(fastest_run[w], win.seconds);
      spent[w] += win.seconds;
      ++r.runs[w];
    }
  }

  for (int w = 0; w < kWindows; ++w) {
    const Window& win = first[w];
    r.steps[w] = win.steps;
    if (win.steps < 1) {
      std::printf("%s window: no step\n", kWindowNames[w]);
      continue;
    }
    r.step[w] = fastest_run[w] / win.steps;
    r.pass[w] = fastest_run[w] / static_cast<double>(win.passes);
    r.passes[w] = static_cast<double>(win.passes) / win.steps;
    r.rejected[w] = win.passes > 0 ? static_cast<double>(win.rejected) / static_cast<double>(win.passes) : 0.0;
    std::printf(
        "%s window (up to %d nodes two-phase at a step's end; %d run(s), the fastest taken): %d accepted steps, %8.3f ms a "
        "step, %7.4f ms a pass; passes %.1f a step, %.1f %% of them in rejected tries; thermal passes of the "
        "accepted steps %.1f; step / one plain sweep %.1f\n",
        kWindowNames[w], win.two_phase, r.runs[w], win.steps, 1e3 * r.step[w], 1e3 * r.pass[w], r.passes[w],
        100.0 * r.rejected[w], static_cast<double>(win.thermal) / win.steps, r.step[w] / t_sweep);
  }
  // The shares at the final state, with the passes of the boiling window
  // (of the liquid one where the loop does not boil).
  const int last = r.steps[1] > 0 ? 1 : 0;
  std::printf("  property calls      %8.3f ms a pass, %5.1f %% of the step\n", 1e3 * t_props,
              100.0 * t_props * r.passes[last] / r.step[last]);
  std::printf("  profile solutions   %8.3f ms a pass, %5.1f %% of the step\n", 1e3 * t_solve,
              100.0 * t_solve * r.passes[last] / r.step[last]);
  std::printf("plain Gauss-Seidel sweep of the thermal network: %.4f ms\n", 1e3 * t_sweep);
  std::printf(
      "loop balances over the run (the fluid nodes of free pressure): mass %+.3e kg against %.3e kg "
      "moved into the held node and %.3f kg held; energy %+.3e J against %.3e J moved (the heat of the "
      "walls, the enthalpy into the held node)\n",
      balances.mass_miss, balances.mass_moved, balances.mass_held, balances.energy_miss, balances.energy_moved);
  std::printf("state hash %016llx\n", static_cast<unsigned long long>(hash));
  r.fluid = net.nf;
  r.thermal = FLAGS(fw_numthermalnodes);
  r.props = t_props * r.passes[last] / r.step[last];
  r.solve = t_solve * r.passes[last] / r.step[last];
  r.sweep = t_sweep;
  return 0;
}

}  // namespace

// The blocks of this model: no user statements; VARIABLES1 counts the
// passes (the call with SOLTYP blank at the start of each), VARIABLES2 reads
// the clock at every accepted step and books the step, its passes and those
// of the tries rejected before it, to the window of the regime it ends in.
void IN0001() {}
void EXECTN() {}
void V10001() {
  if (marks.on && GLOC.SOLTYP.view().substr(0, 1) == " ") ++marks.passes;  // once at the start of every pass
}
void V20001() {
  if (!marks.on) return;
  const auto now = Clock::now();
  const long long passes = marks.passes - marks.passes_then;
  marks.balances.step(fl_network(), GLOR.DTIMEU);
  if (marks.accepted > 0) {
    const int two_phase = two_phase_nodes();
    Window& w = marks.window[two_phase > 0 ? 1 : 0];
    ++w.steps;
    w.passes += passes;
    w.rejected += passes - GLOI.LOOPCT;  // the accepted try made LOOPCT passes
    w.thermal += GLOI.SUMTHL;
    w.seconds += std::chrono::duration<double>(now - marks.last).count();
    w.two_phase = std::max(w.two_phase, two_phase);
    w.last_end = GLOR.TIMEN;
    // The run stops after this step: the clock places no step beyond TIMEND.
    if (marks.stop > 0.0 && GLOR.TIMEN >= marks.stop) GLOR.TIMEND = GLOR.TIMEN;
  }
  ++marks.accepted;
  marks.passes_then = marks.passes;
  marks.last = Clock::now();
}
void OUTPUT() {}
void GM0001(bool&) {}

int main(int argc, char** argv) {
  int steps = 200, runs = 30;
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--steps") == 0 && a + 1 < argc) {
      steps = std::max(2, std::atoi(argv[++a]));
    } else if (std::strcmp(argv[a], "--runs") == 0 && a + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++a]));
    } else {
      const int n = std::atoi(argv[a]);
      if (n < 10) {
        std::fprintf(stderr, "usage: bench_fgenfi_loop [--steps STEPS] [--runs RUNS] [FLUID_NODES (10 or more) ...]\n");
        return 2;
      }
      sizes.push_back(n);
    }
  }
  if (sizes.empty()) sizes = {100, 300, 1000};
  std::vector<SizeResult> results;
  if (!bench::run_sizes(sizes, results, [&](int n, SizeResult& r) { return run_size(n, steps, runs, r); })) return 1;
  std::printf("\n%12s %14s %8s", "fluid nodes", "thermal nodes", "props %");
  for (const char* w : kWindowNames)
    std::printf(" | %-7s %6s %10s %9s %8s %10s %11s %9s", w, "steps", "step ms", "pass ms", "passes", "rejected %",
                "step/sweep", "exponent");
  std::printf("\n");
  // The growth exponent of the time per pass in window w from the last size
  // before i with steps in it.
  auto before = [&](std::size_t i, int w) -> const SizeResult* {
    for (std::size_t j = i; j-- > 0;)
      if (results[j].steps[w] > 0) return &results[j];
    return nullptr;
  };
  for (std::size_t i = 0; i < results.size(); ++i) {
    const SizeResult& r = results[i];
    std::printf("%12d %14d %8.1f", r.fluid, r.thermal, 100.0 * r.props);
    for (int w = 0; w < kWindows; ++w) {
      if (r.steps[w] < 1) {
        std::printf(" | %-7s %6d %10s %9s %8s %10s %11s %9s", "", 0, "-", "-", "-", "-", "-", "");
        continue;
      }
      std::printf(" | %-7s %6d %10.3f %9.4f %8.1f %10.1f %11.1f", "", r.steps[w], 1e3 * r.step[w], 1e3 * r.pass[w],
                  r.passes[w], 100.0 * r.rejected[w], r.step[w] / r.sweep);
      if (const SizeResult* q = before(i, w))
        std::printf(" %9.2f", bench::growth(q->pass[w], r.pass[w], q->fluid, r.fluid));
      else
        std::printf(" %9s", "");
    }
    std::printf("\n");
  }
  // Per window: the time per pass over one plain sweep at the largest size,
  // and the growth of the time per pass from the smallest to the largest
  // size with steps in the window.
  const SizeResult& big = results.back();
  std::printf("time per pass / one plain thermal sweep at %d fluid nodes, and its growth exponent from the smallest "
              "to the largest size with steps in the window:",
              big.fluid);
  for (int w = 0; w < kWindows; ++w) {
    const SizeResult *a = nullptr, *b = nullptr;
    for (const SizeResult& r : results)
      if (r.steps[w] > 0) {
        if (a == nullptr) a = &r;
        b = &r;
      }
    std::printf(" %s", kWindowNames[w]);
    if (big.steps[w] > 0) std::printf(" %.1f", big.pass[w] / big.sweep);
    else std::printf(" -");
    if (a != nullptr && b != a)
      std::printf(" (%d to %d nodes: %.2f)", a->fluid, b->fluid, bench::growth(a->pass[w], b->pass[w], a->fluid, b->fluid));
    std::printf(w + 1 < kWindows ? ";" : "\n");
  }
  return 0;
}
