// Speed of the transient steps on spacecraft-like networks.
//
// The networks of spacecraft_network.h at 1,000, 10,000 and 100,000 nodes
// (or the sizes given on the command line), every solved node given a
// capacitance of 200 to 1,000 J/K, so that the Crank-Nicolson routine has
// no arithmetic node. The reference is one plain sweep over the compact
// connection list: the conductance sums G, GT, R, RT of every solved node,
// each GL, GR and GF pair tested against the conductor's and the
// neighbour's mask as it comes, conductances read from the conductor arrays
// (a loop of this program, not a library routine).
//
// For each size it times SLCRNC, SLFWBK and SLFRWD over a fixed span of
// time and over twice that span from the same start (steps of DTIMEI, the
// explicit routine's own steps: no step control; RELXCA set so that a
// Crank-Nicolson step takes two Newton passes), and prints the time of one
// step (the difference of the two runs over the extra steps, so that the
// set-up of a call drops out) against the time of one sweep, with the
// passes per step and a checksum of the final temperatures. Times are the
// thread's processor time; the reference sweep is timed between the runs,
// so that both see the same load of the machine.
//
// Then the Gear routines: SLGEAR, whose Newton corrector factorises the
// Jacobian of the network, against SLGRDJ, the same method with a point
// corrector, on the same network over the same steps: the enclosure model
// of spacecraft_enclosure.h (grid side 15: 2,139 nodes, 2,136 solved, an
// inner enclosure of 216 nodes each radiating to 180 others), capacitances
// as above, two orbits of 5,400 s from 20 C with DTMAX 60 s, the solar
// loads following the orbit and two thermostatic heaters of 10 W (the heater
// manager's, htr_define, on/off), each on a unit node and measuring it, on
// at 30 C and below and off at 31 C and above (the units warm into the band
// in the first orbit and stay near it: the heaters switch some forty
// times); and SLCRNC over the same orbits in steps of DTMAX. Two cases:
// RELXCA 1E-3, where DTMAX sets nearly every step of SLCRNC and CVODE and
// the Gear routines' steps between the heaters' switches (each switch,
// placed within a step, starts their history again with short steps, as
// CVODE's restart at a switch does), so that mostly the cost of a step is
// compared; and RELXCA 1E-5, where the error control sets the steps of the
// Gear routines and of CVODE. In each case, in each of seven rounds every
// routine runs three times, the fastest of the three counting (the load of
// a shared machine only ever slows a run down); the round's ratio is
// SLGEAR's time over SLGRDJ's. It prints the medians over the rounds of
// the times and of the ratios, the steps, passes per step (of the accepted
// steps), calls of VARIABLES1 (within steps: the passes of every attempt,
// accepted or not, and the outputs; at instants: the start and the Gear
// routines' probes that place a switch) and heater switches (between
// accepted steps) of each, the range of the rounds' ratios over their
// median, and how far apart the final temperatures of SLGEAR and SLGRDJ
// are. On a shared machine a whole run may be slowed (a busy sibling
// thread of its processor): the point corrector, which walks the
// connection lists, then slows more than the factorisation, and the ratio
// comes out lower; the printed times show such a run.
//
// Beside them, when SUNDIALS is installed, CVODE on the same equations
// (bench/support/cvode_peer.h), read from the loaded model: BDF with KLU on
// the sparse analytic Jacobian, with GMRES on products of that Jacobian
// with a vector, and with GMRES preconditioned by the diagonal of its
// Newton matrix (Jacobi). In the compared runs CVODE switches the heaters
// as the Gear routines do, where the switch falls: at the crossing of the
// limit, located by root finding, from which the integration starts again
// (CVodeReInit; with KLU each restart analyses and factorises the matrix
// anew). The reference is CVODE+KLU switching so, at a tolerance of
// 1E-10; every routine's and every CVODE run's error is the largest distance of its
// final temperatures from the reference's. CVODE runs with RELXCA as its
// relative tolerance and DTMAX as its largest step, and again at equal
// accuracy with each routine: the loosest tolerance of a ladder of quarter
// decades from 10 RELXCA down from which on every tolerance tried has an
// error at or below the routine's (the ladder is walked until two in a row
// lie within the smallest of the routines' errors). Each CVODE tolerance
// runs three times in every round beside the routines, the fastest
// counting; it prints each run's time, steps, right-hand side evaluations,
// Jacobians and factorisations (KLU) or Jacobian products, GMRES
// iterations and preconditioner set-ups and solves, Newton iterations,
// failed error tests, the heater switches and restarts, the ladders, for
// each routine against each CVODE variant the median of the rounds' time
// ratios, both ways, at RELXCA and at equal accuracy, and SLGRDJ's time
// over CVODE+GMRES's at equal accuracy with the better (faster) of plain
// and Jacobi. Beside them, not compared, CVODE at RELXCA with the heaters'
// rule applied in its right-hand side, as SLCRNC's heaters follow it in
// the VARIABLES1 of its passes: a heater then switches at whatever
// corrector iterate first crosses its limit, out of sight of the error
// control, which leaves an error of some hundredths of a kelvin at any
// tolerance.
//
// The last line but one gives SLGEAR's time over SLGRDJ's over the same
// orbits of the enclosure model in the first case, each in its own steps
// (their counts printed), the median of the rounds' ratios (at most 25).
// The last line gives the Crank-Nicolson step in sweeps at the size
// nearest 10,000 nodes (one step needs three sweeps: the start-of-step
// sums and two passes; a step should cost no more than four) and SLGRDJ's
// time over CVODE+GMRES's (the better of plain and Jacobi) at equal
// accuracy in both cases (below 1: SLGRDJ is ahead); without SUNDIALS, the
// SLGEAR / SLGRDJ ratio in its place.
// "gear [side [dtmax]]" as the arguments runs only the Gear comparison, at
// that grid side (and with that DTMAX: 120 s and more carry a heater's node
// across its whole band in a step); sizes alone run only the steps of the
// first part; "callgrind RELXCA" runs only SLGRDJ once at that RELXCA,
// "callgrind klu|gmres|jacobi RTOL" only CVODE once at that tolerance, for
// an instruction count (callgrind_annotate --inclusive=yes gives SLGRDJ()'s
// and CVode's).
//
// This program is its own model program: it supplies the blocks (it does not
// take the empty ones of bench/support).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/spacecraft_enclosure.h"
#include "bench/spacecraft_network.h"
#include "bench/support/clock.h"
#include "bench/support/constants.h"
#include "bench/support/cvode_peer.h"
#include "bench/support/plain_sweep.h"
#include "casedata/heaters.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "thermal/crank_nicolson.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/slgrdj.h"
#include "thermal/solver_masks.h"
#include "thermal/thermal_views.h"

namespace {

long long g_passes = 0, g_steps = 0;
// Calls of VARIABLES1 within a step (TIMEN after TIMEO: the passes of every
// attempt, accepted or not, and the outputs) and at an instant (TIMEN at
// TIMEO: the start, and the Gear routines' probes that place a switch).
long long g_calls_in_steps = 0, g_calls_at_instants = 0;

// The orbit and the heaters of the enclosure model, while the transient
// routines run on it.
struct Orbit {
  bool on = false;
  std::vector<int> sunlit, heated;
  std::vector<double> solar, internal;  // the nodes' own loads, by node index from 1
  long long switches = 0;  // of the heaters between accepted steps, in the current run
};
Orbit g_orbit;

constexpr double kHeater = 10.0;    // W
// Each heater switches on at 30 C and below, off at 31 C and above.
constexpr bench::Thermostat kThermostat{30.0, 31.0};

// Defines the heaters (again): off, on each heated node, measuring it.
void define_heaters() {
  GLOI.MODEL = 1;
  for (std::size_t h = 0; h < g_orbit.heated.size(); ++h) {
    const std::string node = "#" + std::to_string(g_orbit.heated[h]);
    htr_define("UNIT " + std::to_string(h + 1), node, kThermostat.on_below, kThermostat.off_above, 1, node, 0, 0,
               kHeater, 0, 0.0, 1.0, 1, 0, 1, 1.0, 1.0, 0.0);
  }
}

// VARIABLES1 of the enclosure model, as the generated block runs it: the
// heater update, then the statements: the solar loads follow the orbit,
// and each heated node's own dissipation is added to the heater's power
// (the heater owns its QI).
void orbit_loads() {
  GLOC.OPBLOK = "VARIABLES1";
  HEATER_UPDATE();
  const double f = spacecraft::sun(GLOR.TIMEM);
  for (const int i : g_orbit.sunlit)
    gar_thermalnodeheatsourcessolar(i) = f * g_orbit.solar[static_cast<std::size_t>(i)];
  for (const int i : g_orbit.heated)
    gar_thermalnodeheatsourcesinternal(i) += g_orbit.internal[static_cast<std::size_t>(i)];
  GLOC.OPBLOK = "";
}

// VARIABLES2: the heaters that switched since the last accepted step, and
// the heater update.
void orbit_step() {
  for (const htr_HeaterRecord* h = mfirstheater; h != nullptr; h = h->nextHeater)
    if (h->isOn != h->wasOn) ++g_orbit.switches;
  GLOC.OPBLOK = "VARIABLES2";
  HEATER_UPDATE();
  GLOC.OPBLOK = "";
}

}  // namespace

// The blocks of this model: no user statements but the orbit and heaters of
// the enclosure model; VARIABLES1 counts its calls, VARIABLES2 the
// accepted steps and their passes.
void IN0001() {}
void EXECTN() {}
void V10001() {
  ++(GLOR.TIMEN > GLOR.TIMEO ? g_calls_in_steps : g_calls_at_instants);
  if (g_orbit.on) orbit_loads();
}
void V20001() {
  ++g_steps;
  g_passes += GLOI.LOOPCT;
  if (g_orbit.on) orbit_step();
}
void OUTPUT() {}
void GM0001(bool&) {}

namespace {

// The processor time of this thread: on a machine shared with other work,
// the time the step and the sweep are descheduled is left out.
using Clock = bench::ThreadClock;
using bench::seconds_since;

// The reference sweep of the model as it is, ready to be timed.
struct Sweep {
  bench::SweepMasks mk;
  std::vector<double> t4, out;
  int reps = 1;
};

Sweep prepare_sweep(int n) {
  const int nt = FLAGS(fw_numthermalnodes);
  Sweep s;
  s.t4.resize(static_cast<std::size_t>(nt));
  s.out.resize(static_cast<std::size_t>(nt));
  for (int i = 1; i <= nt; ++i) {
    const double x = gar_thermalnodetemps(i) + GLOR.TABS;
    s.t4[static_cast<std::size_t>(i - 1)] = ((x * x) * x) * x;
  }
  s.mk = bench::sweep_masks();
  s.reps = n >= 100000 ? 10 : (n >= 10000 ? 100 : 1000);
  return s;
}

// Time of one reference sweep, over s.reps sweeps.
double sweep_time(Sweep& s) {
  const int nt = FLAGS(fw_numthermalnodes);
  const auto t0 = Clock::now();
  for (int r = 0; r < s.reps; ++r)
    bench::plain_sweep(s.mk, gar_thermalnodetemps.view(), ThCReals(s.t4.data(), nt), GLOR.TABS,
                       ThReals(s.out.data(), nt));
  return seconds_since(t0) / s.reps;
}

// The control constants of a plain run of `steps` steps of length dt.
void set_constants(double dt, int steps) {
  bench::start_constants();
  GLOR.RELXCA = 0.01;
  GLOR.ARITH = 0.0;
  GLOR.DTPMAX = 1.0e10;
  GLOR.DTROCA = 1.0e10;
  GLOR.DTIMEI = dt;
  GLOR.DTMIN = 1.0e-3 * dt;
  GLOR.DTMAX = 1.0e3 * dt;
  GLOR.TIMEO = 0.0;
  GLOR.TIMEND = dt * steps;
  GLOR.OUTINT = GLOR.TIMEND;
  GLOI.NLOOP = 100;
  GLOI.METHOD = 0;
  GLOI.WIDTH = 132;
  GLOI.MLEVEL = 3;
  GLOC.OUTIME = "";
}

struct Run {
  double seconds = 0.0;
  long long steps = 0, passes = 0, calls_in_steps = 0, calls_at_instants = 0;
  std::uint64_t checksum = 0;
};

// One call of routine from the start temperatures t0 with the control
// constants that `constants` sets.
template <class Constants>
Run run(void (*routine)(), const std::vector<double>& t0, Constants constants) {
  const int nt = FLAGS(fw_numthermalnodes);
  for (int i = 1; i <= nt; ++i) gar_thermalnodetemps(i) = t0[static_cast<std::size_t>(i - 1)];
  constants();
  FLAGS(fw_nextdynamiccorereal) = 1;
  FLAGS(fw_nextdynamiccoreint) = 1;
  g_steps = g_passes = g_calls_in_steps = g_calls_at_instants = 0;
  const auto start = Clock::now();
  routine();
  Run r;
  r.seconds = seconds_since(start);
  r.steps = g_steps;
  r.passes = g_passes;
  r.calls_in_steps = g_calls_in_steps;
  r.calls_at_instants = g_calls_at_instants;
  std::uint64_t h = 1469598103934665603ULL;
  for (int i = 1; i <= nt; ++i) {
    unsigned char b[sizeof(double)];
    const double v = gar_thermalnodetemps(i);
    std::memcpy(b, &v, sizeof v);
    for (unsigned char c : b) h = (h ^ c) * 1099511628211ULL;
  }
  r.checksum = h;
  return r;
}

// Time of one step: in each of several rounds, a run of k steps, a
// reference sweep, a run of 2k steps from the same start and a sweep again;
// the round's step is the difference of the two runs over the extra steps
// (the set-up of a call drops out) and its sweep the faster of its two. The
// medians over the rounds are reported, the step in sweeps as the median of
// the rounds' ratios, so that a step and its sweep see the same load of the
// machine and one disturbed round does not decide.
struct StepTime {
  double seconds = 0.0;
  double passes = 0.0;
  double sweep = 0.0;   // the time of one reference sweep
  double sweeps = 0.0;  // the step in reference sweeps
  std::uint64_t checksum = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

StepTime step_time(void (*routine)(), const std::vector<double>& t0, double dt, int k, Sweep& sw) {
  std::vector<double> steps, sweeps, ratios;
  StepTime s;
  for (int round = 0; round < 9; ++round) {
    const Run x = run(routine, t0, [&] { set_constants(dt, k); });
    double sweep = sweep_time(sw);
    const Run y = run(routine, t0, [&] { set_constants(dt, 2 * k); });
    sweep = std::min(sweep, sweep_time(sw));
    const double extra = static_cast<double>(y.steps - x.steps);
    const double step = (y.seconds - x.seconds) / extra;
    steps.push_back(step);
    sweeps.push_back(sweep);
    ratios.push_back(step / sweep);
    s.passes = static_cast<double>(y.passes - x.passes) / extra;
    s.checksum = y.checksum;
  }
  s.seconds = median(steps);
  s.sweep = median(sweeps);
  s.sweeps = median(ratios);
  return s;
}

double measure(int n) {
  spacecraft::fill_model(n, 12345u + static_cast<unsigned>(n));
  const int nt = FLAGS(fw_numthermalnodes), ngl = FLAGS(fw_numlinearconds), ngr = FLAGS(fw_numradiativeconds);
  std::mt19937_64 rng(777u + static_cast<unsigned>(n));
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  for (int i = 1; i <= nt; ++i)
    if (gar_thermalnodestatuses(i).c[0] == 'D') gar_thermalnodecapacitances(i) = 200.0 + 800.0 * uni(rng);
  // Work space for every routine: 9 NT real words, NT + conductors integer
  // words, and room for the event list.
  const int words = 10 * nt + ngl + ngr + 64;
  gar_dynamiccorereal.allocate(words);
  gar_dynamiccoreint.allocate(words);
  FLAGS(fw_dystor) = words;

  std::vector<double> t0(static_cast<std::size_t>(nt));
  for (int i = 1; i <= nt; ++i) t0[static_cast<std::size_t>(i - 1)] = gar_thermalnodetemps(i);
  set_constants(10.0, 1);
  Sweep sw = prepare_sweep(n);

  const int k = n >= 100000 ? 10 : (n >= 10000 ? 40 : 200);
  const StepTime cn = step_time(SLCRNC, t0, 10.0, k, sw);
  const StepTime fb = step_time(SLFWBK, t0, 10.0, k, sw);
  // The explicit routine takes its own steps (0.95 of the smallest C / G).
  const StepTime fr = step_time(SLFRWD, t0, 100.0, k, sw);

  std::printf("%8d nodes  GL %7d  GR %7d  compact list %9lld words\n", nt, ngl, ngr,
              static_cast<long long>(gar_pcsthermal.size()));
  const struct {
    const char* name;
    const StepTime& s;
  } rows[] = {{"Crank-Nicolson  ", cn}, {"forward-backward", fb}, {"explicit        ", fr}};
  for (const auto& r : rows)
    std::printf(
        "          %s step %9.4f ms, %6.2f sweeps (sweep %7.4f ms)  (%.2f passes per step, temperatures %016llx)\n",
        r.name, 1e3 * r.s.seconds, r.s.sweeps, 1e3 * r.s.sweep, r.s.passes,
        static_cast<unsigned long long>(r.s.checksum));
  return cn.sweeps;
}

// ---- The enclosure model: SLGEAR against SLGRDJ, the routines against CVODE

// DTMAX, and CVODE's largest step, s (60 s unless the command line gives
// another).
double g_dtmax = 60.0;
constexpr double kEnd = 2.0 * spacecraft::kOrbit;  // two orbits
constexpr int kRounds = 7;

// The cases of the comparison, by RELXCA, which is also CVODE's relative
// tolerance. At 1E-3 the slow warming of the box lets every routine and
// CVODE take steps of DTMAX nearly throughout, but for the Gear routines'
// and CVODE's short steps after each heater switch, so that mostly the
// cost of a step is compared; at 1E-5 the error control sets the steps of
// the Gear routines and of CVODE (SLCRNC, which has none, keeps DTMAX).
// With a DTMAX of about 100 s or more (the command line's) a heater's 10 W
// carry its node across the whole band in a step: the Gear routines place
// the switch within the step, as they place every heater's (a thermostat
// written as a statement, its state out of their sight, would flip at
// every pass of SLGEAR's corrector and end the run with its NLOOP
// diagnostic).
struct StepCase {
  double relxca;
  const char* sets;  // what sets the steps
};
constexpr StepCase kCases[] = {{1e-3, "DTMAX sets the steps"},
                               {1e-5, "the error control sets the Gear routines' and CVODE's steps"}};
double g_relxca = kCases[0].relxca;  // of the case running

// The Gear routines' constants: the first step 1 s.
void gear_constants() {
  set_constants(1.0, 1);
  GLOR.RELXCA = g_relxca;
  GLOR.DTMIN = 1e-3;
  GLOR.DTMAX = g_dtmax;
  GLOR.TIMEND = kEnd;
  GLOR.OUTINT = GLOR.TIMEND;
  GLOI.NLOOP = 1000;
}

// SLCRNC's: steps of DTMAX (DTPMAX and DTROCA inactive, so that no step is
// shortened), each iterated until a pass changes no node by more than
// RELXCA.
void crnc_constants() {
  set_constants(g_dtmax, 1);
  GLOR.RELXCA = g_relxca;
  GLOR.DTMAX = g_dtmax;
  GLOR.TIMEND = kEnd;
  GLOR.OUTINT = GLOR.TIMEND;
  GLOI.NLOOP = 1000;
}

// A routine on the enclosure model over two orbits from the start
// temperatures, the heaters off at the start: in each round the fastest of
// `reps` runs; the last run's steps, passes, heater switches and final
// temperatures (by node index from 0).
struct Timed {
  const char* name;
  void (*routine)();
  void (*constants)();
  int reps;
  std::vector<double> seconds;  // per round
  Run run;
  long long switches = 0;
  std::vector<double> t;
  double error = 0.0;  // the final temperatures' distance to the reference
};

void time_routine(Timed& x, const std::vector<double>& t0, int reps) {
  double fastest = 0.0;
  for (int k = 0; k < reps; ++k) {
    define_heaters();
    g_orbit.switches = 0;
    g_orbit.on = true;
    x.run = run(x.routine, t0, x.constants);
    g_orbit.on = false;
    x.switches = g_orbit.switches;
    if (k == 0 || x.run.seconds < fastest) fastest = x.run.seconds;
  }
  x.seconds.push_back(fastest);
  const int nt = FLAGS(fw_numthermalnodes);
  x.t.resize(static_cast<std::size_t>(nt));
  for (int i = 1; i <= nt; ++i) x.t[static_cast<std::size_t>(i - 1)] = gar_thermalnodetemps(i);
}

#if TNA_HAVE_SUNDIALS
// The median over the rounds of a's time over b's.
double median_ratio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t k = 0; k < a.size(); ++k) r.push_back(a[k] / b[k]);
  return median(r);
}

// The loaded model as CVODE's problem, read as the routines read it: a row
// per solved node in node order (`nodes` gives each row's node); the active
// GL and GR conductors of its compact connection list to solved neighbours
// its entries (both kinds between one pair in one entry), those to boundary
// nodes sums at their fixed temperatures; the loads the orbit's.
struct Peer {
  bench::NetworkOde ode;
  std::vector<int> nodes;
};

Peer network_ode() {
  const int nt = FLAGS(fw_numthermalnodes);
  const bench::SweepMasks mk = bench::sweep_masks();
  const ThCInts pcs = gar_pcsthermal.view();
  const ThCPtrs ptrs = th_cmat(gar_pcsptrsthermal);
  Peer p;
  bench::NetworkOde& s = p.ode;
  std::vector<int> row(static_cast<std::size_t>(nt) + 1, -1);
  for (int i = 1; i <= nt; ++i)
    if (mk.d[static_cast<std::size_t>(i - 1)] == 1) {
      row[static_cast<std::size_t>(i)] = s.n++;
      p.nodes.push_back(i);
    }
  s.tabs = GLOR.TABS;
  s.sun = spacecraft::sun;
  s.thermostat = kThermostat;
  const double sigma = GLOR.STEFAN;
  s.start.push_back(0);
  struct Entry {
    int col;
    double g, r;
  };
  std::vector<Entry> entries;
  for (const int i : p.nodes) {
    const auto u = static_cast<std::size_t>(i);
    s.cap.push_back(gar_thermalnodecapacitances(i));
    s.load.push_back(gar_thermalnodeheatsourcesalbedo(i) + gar_thermalnodeheatsourcesplanet(i) +
                     g_orbit.internal[u] + gar_thermalnodeheatsourcesother(i));
    s.solar.push_back(g_orbit.solar[u]);
    double gb = 0.0, rb = 0.0, gbt = 0.0, rbt4 = 0.0;
    entries.clear();
    for (int kind = 0; kind < 2; ++kind)
      for (int e = 0, at = ptrs(2 * kind + 1, i); e < ptrs(2 * kind + 2, i); ++e) {
        const int k = pcs(at + 2 * e), m = std::abs(pcs(at + 2 * e + 1));
        const auto& active = kind == 0 ? mk.gl : mk.gr;
        if (k > nt || active[static_cast<std::size_t>(m - 1)] == 0) continue;
        const double g = kind == 0 ? gar_linearconds(m) : 0.0, r = kind == 0 ? 0.0 : sigma * gar_radiativeconds(m);
        if (mk.d[static_cast<std::size_t>(k - 1)] == 1) {
          entries.push_back({row[static_cast<std::size_t>(k)], g, r});
        } else if (mk.db[static_cast<std::size_t>(k - 1)] == 1) {
          const double tb = gar_thermalnodetemps(k) + GLOR.TABS;
          gb += g;
          rb += r;
          gbt += g * tb;
          rbt4 += r * ((tb * tb) * (tb * tb));
        }
      }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.col < b.col; });
    for (std::size_t e = 0; e < entries.size(); ++e) {
      if (e > 0 && entries[e].col == entries[e - 1].col) {
        s.g.back() += entries[e].g;
        s.r.back() += entries[e].r;
        continue;
      }
      s.col.push_back(entries[e].col);
      s.g.push_back(entries[e].g);
      s.r.push_back(entries[e].r);
    }
    s.start.push_back(static_cast<int>(s.col.size()));
    s.gb.push_back(gb);
    s.rb.push_back(rb);
    s.gbt.push_back(gbt);
    s.rbt4.push_back(rbt4);
  }
  for (const int i : g_orbit.heated) s.heaters.push_back({row[static_cast<std::size_t>(i)], kHeater});
  return p;
}

// The largest difference of two sets of final temperatures.
double apart(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// Temperatures by node index from 0 as CVODE's absolute ones, by row.
std::vector<double> by_row(const Peer& p, const std::vector<double>& t) {
  std::vector<double> y;
  for (const int i : p.nodes) y.push_back(t[static_cast<std::size_t>(i - 1)] + GLOR.TABS);
  return y;
}

// The reference: CVODE+KLU at kReference, the heaters switched at their
// limits by root finding; the run at ten times that tolerance shows how
// far the reference itself may be off.
constexpr double kReference = 1e-10;

// Equal accuracy. A run's error is the largest difference of its final
// temperatures (after the two orbits) from the reference's, over the
// solved nodes. CVODE's ladder: its relative tolerance from ten times
// RELXCA down by quarter decades, the heaters switched by root finding as
// in the reference, walked until two tolerances in a row lie within the
// smallest of the routines' errors (or down to kLadderEnd). CVODE at equal
// accuracy with a routine runs at the loosest tolerance of the ladder from
// which on every tolerance tried lies within the routine's error, so that
// one tolerance whose error happens to be small does not decide. The
// ladder starts above RELXCA, so that CVODE is loosened where it is more
// accurate than a routine at RELXCA.
constexpr double kLadderEnd = 1e-9;

constexpr const char* kEqualAccuracy =
    "equal accuracy: error = the largest difference of the final temperatures from the reference's over the solved "
    "nodes; CVODE at the loosest tolerance of its ladder (quarter decades from 10 RELXCA down, heaters by root "
    "finding) from which on every tolerance tried has an error at or below the routine's";

struct Rung {
  double rtol, error;
};

std::vector<Rung> ladder(Peer& p, bench::LinearSolver solver, const std::vector<double>& y0,
                         const std::vector<double>& ref, double target) {
  std::vector<Rung> out;
  for (int k = 0, within = 0; within < 2; ++k) {
    const double rtol = 10.0 * g_relxca * std::pow(10.0, -0.25 * k);
    if (rtol < 0.999 * kLadderEnd) break;
    const bench::CvodeFigures f =
        bench::cvode_run(p.ode, solver, bench::Switching::roots, rtol, g_dtmax, 0.0, kEnd, y0);
    out.push_back({rtol, apart(f.y, ref)});
    within = out.back().error <= target ? within + 1 : 0;
  }
  return out;
}

// 0 when no tolerance of the ladder reaches the target.
double equal_accuracy(const std::vector<Rung>& l, double target) {
  double rtol = 0.0;
  for (auto it = l.rbegin(); it != l.rend() && it->error <= target; ++it) rtol = it->rtol;
  return rtol;
}

// CVODE at one tolerance, the heaters switched by root finding with a
// restart at each crossing, timed in the rounds as the routines are (the
// fastest of three runs).
struct CvodeTimed {
  bench::LinearSolver solver;
  double rtol;
  std::vector<double> seconds;  // per round
  bench::CvodeFigures f;        // the last run
  double error = 0.0;           // its final temperatures' distance to the reference
};

void time_cvode(Peer& p, CvodeTimed& c, const std::vector<double>& y0) {
  double fastest = 0.0;
  for (int k = 0; k < 3; ++k) {
    c.f = bench::cvode_run(p.ode, c.solver, bench::Switching::roots, c.rtol, g_dtmax, 0.0, kEnd, y0);
    if (k == 0 || c.f.seconds < fastest) fastest = c.f.seconds;
  }
  c.seconds.push_back(fastest);
}

// The counters of a CVODE run and its distance to the reference (none when
// negative), to the end of the line.
void print_counts(const bench::CvodeFigures& f, bench::LinearSolver s, double error) {
  std::printf("%ld steps, %ld RHS evaluations", f.steps, f.rhs + f.rhs_products);
  if (s == bench::LinearSolver::klu) {
    std::printf(", %ld Jacobians, %ld factorisations", f.jacobians, f.setups);
  } else {
    std::printf(", %ld Jacobian products, %ld GMRES iterations", f.products, f.linear_iterations);
    if (s == bench::LinearSolver::gmres_jacobi)
      std::printf(", %ld preconditioner set-ups, %ld solves", f.preconditioner_setups, f.preconditioner_solves);
  }
  std::printf(", %ld Newton iterations, %ld failed error tests, %lld heater switches, %lld restarts",
              f.newton_iterations, f.error_test_failures, f.switches, f.restarts);
  if (error >= 0.0) std::printf("; final temperatures %.3g K from the reference", error);
  std::printf("\n");
}

constexpr bench::LinearSolver kSolvers[] = {bench::LinearSolver::klu, bench::LinearSolver::gmres,
                                            bench::LinearSolver::gmres_jacobi};
constexpr int kSolverCount = 3;
#endif

struct GearFigures {
  int nodes = 0;
  double relxca = 0.0;
  Run grdj, gear;       // the last round's runs, seconds the medians over the rounds
  double ratio = 0.0;   // the median of the rounds' SLGEAR over their SLGRDJ (each the fastest of three)
  double spread = 0.0;  // (largest - smallest) / median of the rounds' ratios
  double apart = 0.0;   // largest difference of the two routines' final temperatures
  // SLGRDJ's time over CVODE+GMRES's at equal accuracy, with the better
  // (the faster) of plain GMRES and GMRES with the Jacobi preconditioner
  // (`gmres` names it); 0 when neither reached SLGRDJ's accuracy.
  double vs_gmres = 0.0;
  const char* gmres = "";
};

// The enclosure model as loaded for the comparison: its start temperatures
// (by node index from 0) and, with SUNDIALS, CVODE's form of it and the
// reference, which all cases share (the equations are the same).
struct Enclosure {
  int nodes = 0;
  std::vector<double> t0;
#if TNA_HAVE_SUNDIALS
  Peer p;
  std::vector<double> y0;
  bench::CvodeFigures ref, ref10;
#endif
};

// What load_enclosure prepares besides the model, with SUNDIALS: nothing,
// CVODE's form of it, or that and the reference.
enum class WithCvode { none, problem, reference };

// Loads the enclosure model of grid side `side`, the heaters on the first
// node of each of the first two units.
Enclosure load_enclosure(int side, [[maybe_unused]] WithCvode with) {
  spacecraft::LoadedEnclosure m = spacecraft::load_enclosure_model(side);
  const int nt = FLAGS(fw_numthermalnodes);
  g_orbit.sunlit = m.box.sunlit;
  g_orbit.heated = {m.box.units[0], m.box.units[1]};
  g_orbit.solar = std::move(m.solar);
  g_orbit.internal.assign(static_cast<std::size_t>(nt) + 1, 0.0);
  for (int i = 1; i <= nt; ++i) g_orbit.internal[static_cast<std::size_t>(i)] = gar_thermalnodeheatsourcesinternal(i);
  define_heaters();
  Enclosure e;
  e.nodes = nt;
  e.t0 = std::move(m.t0);
  std::printf(
      "%8d nodes  GL %7d  GR %7d  (enclosure model, grid side %d; heaters of %.0f W on at %.0f C, off at "
      "%.0f C)\n",
      nt, FLAGS(fw_numlinearconds), FLAGS(fw_numradiativeconds), side, kHeater, kThermostat.on_below,
      kThermostat.off_above);
#if TNA_HAVE_SUNDIALS
  if (with == WithCvode::none) return e;
  gear_constants();  // STEFAN and TABS, as the routines run with them
  e.p = network_ode();
  e.y0 = by_row(e.p, e.t0);
  if (with == WithCvode::problem) return e;
  e.ref = bench::cvode_run(e.p.ode, bench::LinearSolver::klu, bench::Switching::roots, kReference, g_dtmax, 0.0, kEnd,
                           e.y0);
  e.ref10 = bench::cvode_run(e.p.ode, bench::LinearSolver::klu, bench::Switching::roots, 10.0 * kReference, g_dtmax,
                             0.0, kEnd, e.y0);
  std::printf(
      "          reference: CVODE+KLU at relative tolerance %.0e, heaters switched at their limits by root finding: "
      "%.3f s, %ld steps, %lld heater switches; at %.0e it lies %.2g K from it\n",
      kReference, e.ref.seconds, e.ref.steps, e.ref.switches, 10.0 * kReference, apart(e.ref10.y, e.ref.y));
#endif
  return e;
}

// SLGEAR, SLGRDJ and SLCRNC over the same two orbits of the enclosure model
// in the case running, and CVODE on the same equations.
GearFigures compare_case(Enclosure& e, const char* sets) {
  const std::vector<double>& t0 = e.t0;
  Timed grdj{"SLGRDJ", SLGRDJ, gear_constants, 3, {}, {}, 0, {}, 0.0};
  Timed gear{"SLGEAR", SLGEAR, gear_constants, 3, {}, {}, 0, {}, 0.0};
  Timed crnc{"SLCRNC", SLCRNC, crnc_constants, 3, {}, {}, 0, {}, 0.0};
  Timed* routines[] = {&grdj, &gear, &crnc};
  GearFigures f;
  f.relxca = g_relxca;
#if TNA_HAVE_SUNDIALS
  // The routines' distances to the reference (one run each: the runs are
  // deterministic), CVODE's ladders and the tolerances to time.
  Peer& p = e.p;
  const std::vector<double>& y0 = e.y0;
  const bench::CvodeFigures& ref = e.ref;
  double closest = 0.0;
  for (Timed* x : routines) {
    time_routine(*x, t0, 1);
    x->seconds.clear();
    x->error = apart(by_row(p, x->t), ref.y);
    closest = x == routines[0] ? x->error : std::min(closest, x->error);
  }
  std::vector<Rung> ladders[kSolverCount];
  std::vector<CvodeTimed> cvode;
  // The entries of cvode: per solver at RELXCA; per solver and routine at
  // equal accuracy, -1 where the ladder did not reach the routine's error.
  int same[kSolverCount], equal[kSolverCount][3];
  auto entry = [&](bench::LinearSolver s, double rtol) {
    for (std::size_t c = 0; c < cvode.size(); ++c)
      if (cvode[c].solver == s && cvode[c].rtol == rtol) return static_cast<int>(c);
    cvode.push_back({s, rtol, {}, {}, 0.0});
    return static_cast<int>(cvode.size() - 1);
  };
  for (int s = 0; s < kSolverCount; ++s) {
    ladders[s] = ladder(p, kSolvers[s], y0, ref.y, closest);
    same[s] = entry(kSolvers[s], g_relxca);
    for (int r = 0; r < 3; ++r) {
      const double rtol = equal_accuracy(ladders[s], routines[r]->error);
      equal[s][r] = rtol > 0.0 ? entry(kSolvers[s], rtol) : -1;
    }
  }
  // Beside them, not compared: CVODE at RELXCA with the heaters' rule in
  // its right-hand side, one run each.
  bench::CvodeFigures rule[kSolverCount];
  for (int s = 0; s < kSolverCount; ++s)
    rule[s] = bench::cvode_run(p.ode, kSolvers[s], bench::Switching::rule, g_relxca, g_dtmax, 0.0, kEnd, y0);
#endif
  for (int round = 0; round < kRounds; ++round) {
    for (Timed* x : routines) time_routine(*x, t0, x->reps);
#if TNA_HAVE_SUNDIALS
    for (CvodeTimed& c : cvode) time_cvode(p, c, y0);
#endif
  }

  f.grdj = grdj.run;
  f.gear = gear.run;
  for (std::size_t i = 0; i < grdj.t.size(); ++i) f.apart = std::max(f.apart, std::fabs(grdj.t[i] - gear.t[i]));
  f.grdj.seconds = median(grdj.seconds);
  f.gear.seconds = median(gear.seconds);
  std::vector<double> ratios;
  for (int k = 0; k < kRounds; ++k) ratios.push_back(gear.seconds[k] / grdj.seconds[k]);
  f.ratio = median(ratios);
  f.spread =
      (*std::max_element(ratios.begin(), ratios.end()) - *std::min_element(ratios.begin(), ratios.end())) / f.ratio;
  std::printf(
      "          RELXCA %.0e, DTMAX %.0f s (%s); times: the median over %d rounds of the fastest of three "
      "runs:\n",
      g_relxca, g_dtmax, sets, kRounds);
  for (const Timed* x : routines) {
    std::printf(
        "          %s two orbits %9.4f s, %lld steps, %.2f passes per step, calls of VARIABLES1 %lld within steps "
        "(all attempts) and %lld at instants, %lld heater switches",
        x->name, median(x->seconds), x->run.steps,
        static_cast<double>(x->run.passes) / static_cast<double>(x->run.steps), x->run.calls_in_steps,
        x->run.calls_at_instants, x->switches);
#if TNA_HAVE_SUNDIALS
    std::printf(", final temperatures %.3g K from the reference", x->error);
#endif
    std::printf("\n");
  }
  std::printf(
      "          SLGEAR / SLGRDJ %.2f (median of %d rounds; their ratios span %.1f%% of it), final temperatures "
      "%.3g K apart\n",
      f.ratio, kRounds, 100.0 * f.spread, f.apart);
#if TNA_HAVE_SUNDIALS
  std::printf(
      "          CVODE (BDF; KLU on the analytic sparse Jacobian, AMD order; GMRES on analytic Jacobian products, "
      "unpreconditioned and with the Jacobi preconditioner), largest step DTMAX, the heaters switched at the "
      "crossings of their limits by root finding with a restart (CVodeReInit) at each:\n");
  for (std::size_t k = 0; k < cvode.size(); ++k) {
    CvodeTimed& c = cvode[k];
    c.error = apart(c.f.y, ref.y);
    // What the tolerance is for: RELXCA, or equal accuracy with routines.
    std::string use = c.rtol == g_relxca ? "RELXCA" : "", with;
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < kSolverCount; ++s)
        if (equal[s][r] == static_cast<int>(k)) with += (with.empty() ? "" : ", ") + std::string(routines[r]->name);
    if (!with.empty()) use += (use.empty() ? "" : "; ") + ("equal accuracy with " + with);
    std::printf("          %-18s relative tolerance %.6g (%s): %8.4f s, ", bench::name(c.solver), c.rtol,
                use.c_str(), median(c.seconds));
    print_counts(c.f, c.solver, c.error);
  }
  for (int s = 0; s < kSolverCount; ++s) {
    std::printf("          %s ladder (relative tolerance and distance to the reference, K):",
                bench::name(kSolvers[s]));
    for (const Rung& r : ladders[s])
      std::printf("%s %.2e %.3g", &r == ladders[s].data() ? "" : ",", r.rtol, r.error);
    std::printf("\n");
  }
  std::printf("          %s\n", kEqualAccuracy);
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < kSolverCount; ++s) {
      const Timed& x = *routines[r];
      const CvodeTimed& c = cvode[static_cast<std::size_t>(same[s])];
      const double q = median_ratio(x.seconds, c.seconds);
      std::printf("          %s / %-18s %6.2f (%s / %s %6.2f) at relative tolerance %.0e", x.name,
                  bench::name(c.solver), q, bench::name(c.solver), x.name, 1.0 / q, c.rtol);
      if (equal[s][r] >= 0) {
        const CvodeTimed& q_e = cvode[static_cast<std::size_t>(equal[s][r])];
        const double qe = median_ratio(x.seconds, q_e.seconds);
        std::printf(", %6.2f (%6.2f) at equal accuracy (relative tolerance %.2e)", qe, 1.0 / qe, q_e.rtol);
        std::printf("; final temperatures from the reference %.3g K, CVODE's %.3g K and %.3g K\n", x.error, c.error,
                    q_e.error);
        // SLGRDJ against the faster of the two GMRES variants.
        if (&x == &grdj && kSolvers[s] != bench::LinearSolver::klu && qe > f.vs_gmres) {
          f.vs_gmres = qe;
          f.gmres = kSolvers[s] == bench::LinearSolver::gmres ? "plain" : "Jacobi";
        }
      } else {
        std::printf(
            ", equal accuracy not reached down to %.0e; final temperatures from the reference %.3g K, "
            "CVODE's %.3g K\n",
            kLadderEnd, x.error, c.error);
      }
    }
  if (f.vs_gmres > 0.0)
    std::printf("          SLGRDJ / CVODE+GMRES at equal accuracy, the better of plain and Jacobi (%s): %.2f\n",
                f.gmres, f.vs_gmres);
  else std::printf("          SLGRDJ / CVODE+GMRES at equal accuracy: not reached\n");
  std::printf(
      "          beside them, not compared: CVODE at relative tolerance RELXCA with the heaters' rule in its "
      "right-hand side (a heater switches at whatever corrector iterate first crosses its limit), one run each:\n");
  for (int s = 0; s < kSolverCount; ++s) {
    std::printf("          %-18s rule in the right-hand side: %8.4f s, ", bench::name(kSolvers[s]), rule[s].seconds);
    print_counts(rule[s], kSolvers[s], apart(rule[s].y, ref.y));
  }
#else
  std::printf("          CVODE comparison not built (SUNDIALS not found)\n");
#endif
  return f;
}

// The enclosure model at grid side `side` in every case; the figures of
// each case, in the order of kCases.
std::vector<GearFigures> gear_compare(int side) {
  Enclosure e = load_enclosure(side, WithCvode::reference);
  std::vector<GearFigures> figures;
  for (const StepCase& c : kCases) {
    g_relxca = c.relxca;
    figures.push_back(compare_case(e, c.sets));
    figures.back().nodes = e.nodes;
  }
  return figures;
}

// One run for an instruction count under callgrind, and nothing else (no
// rounds, no reference), on the enclosure model of grid side 15:
// "callgrind RELXCA" runs SLGRDJ at that RELXCA, "callgrind klu|gmres|jacobi
// RTOL" CVODE at that relative tolerance, the heaters switched by root
// finding. 1 when the arguments are not understood.
int count_one(int argc, char** argv) {
  if (argc == 3) {
    g_relxca = std::atof(argv[2]);
    if (!(g_relxca > 0.0)) return 1;
    Enclosure e = load_enclosure(15, WithCvode::none);
    Timed x{"SLGRDJ", SLGRDJ, gear_constants, 1, {}, {}, 0, {}, 0.0};
    time_routine(x, e.t0, 1);
    std::printf(
        "          RELXCA %.0e, DTMAX %.0f s: SLGRDJ %lld steps, %.2f passes per step, calls of VARIABLES1 %lld "
        "within steps and %lld at instants, %lld heater switches\n",
        g_relxca, g_dtmax, x.run.steps, static_cast<double>(x.run.passes) / static_cast<double>(x.run.steps),
        x.run.calls_in_steps, x.run.calls_at_instants, x.switches);
    return 0;
  }
#if TNA_HAVE_SUNDIALS
  if (argc == 4) {
    const std::string which = argv[2];
    const double rtol = std::atof(argv[3]);
    if (!(rtol > 0.0) || (which != "klu" && which != "gmres" && which != "jacobi")) return 1;
    const bench::LinearSolver s = which == "klu"     ? bench::LinearSolver::klu
                                  : which == "gmres" ? bench::LinearSolver::gmres
                                                     : bench::LinearSolver::gmres_jacobi;
    Enclosure e = load_enclosure(15, WithCvode::problem);
    const bench::CvodeFigures f =
        bench::cvode_run(e.p.ode, s, bench::Switching::roots, rtol, g_dtmax, 0.0, kEnd, e.y0);
    std::printf("          %-18s relative tolerance %.6g: %8.4f s, ", bench::name(s), rtol, f.seconds);
    print_counts(f, s, -1.0);
    return 0;
  }
#endif
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 10000, 100000};
  int side = 15;
  bool gear = true;
  if (argc > 1 && std::strcmp(argv[1], "gear") == 0) {
    sizes.clear();
    if (argc > 2) side = std::atoi(argv[2]);
    if (argc > 3) g_dtmax = std::atof(argv[3]);
  } else if (argc > 1) {
    gear = false;
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  PRTINF(1) = 60;
  PRTINF(2) = 1;
  PRTINF(3) = 6;
  PRTINF(4) = 1;
  if (argc > 1 && std::strcmp(argv[1], "callgrind") == 0) {
    const int status = count_one(argc, argv);
    if (status != 0) std::fprintf(stderr, "usage: bench_transient callgrind RELXCA | klu|gmres|jacobi RTOL\n");
    return status;
  }
  int at = 0;
  double ratio = 0.0;
  for (int n : sizes) {
    if (n < 10) continue;
    const double r = measure(n);
    if (at == 0 || std::abs(n - 10000) < std::abs(at - 10000)) {
      at = n;
      ratio = r;
    }
  }
  std::string last;
  char buf[300];
  if (at != 0) {
    std::snprintf(buf, sizeof buf, "ratio Crank-Nicolson step (two passes) / sweep at %d nodes: %.2f", at, ratio);
    last = buf;
  }
  if (gear) {
    const std::vector<GearFigures> g = gear_compare(side);
    // SLGEAR against SLGRDJ in the first case, where DTMAX sets the steps.
    const GearFigures& first = g.front();
    if (first.gear.steps == first.grdj.steps)
      std::snprintf(buf, sizeof buf, "SLGEAR / SLGRDJ time on the same %lld steps at %d nodes: %.2f",
                    first.gear.steps, first.nodes, first.ratio);
    else
      std::snprintf(buf, sizeof buf, "SLGEAR / SLGRDJ time on %lld steps (SLGRDJ %lld) at %d nodes: %.2f",
                    first.gear.steps, first.grdj.steps, first.nodes, first.ratio);
#if TNA_HAVE_SUNDIALS
    // Then on the last line SLGRDJ against CVODE+GMRES at equal accuracy.
    std::printf("%s\n", buf);
    std::snprintf(
        buf, sizeof buf,
        "SLGRDJ / CVODE+GMRES (the better of plain and Jacobi) at equal accuracy at %d nodes, DTMAX %.0f s:",
        first.nodes, g_dtmax);
    std::string cases = buf;
    for (const GearFigures& c : g) {
      if (c.vs_gmres > 0.0)
        std::snprintf(buf, sizeof buf, "%s %.2f at RELXCA %.0e (%s)", &c == &g.front() ? "" : ",", c.vs_gmres,
                      c.relxca, c.gmres);
      else std::snprintf(buf, sizeof buf, "%s not reached at RELXCA %.0e", &c == &g.front() ? "" : ",", c.relxca);
      cases += buf;
    }
    last += last.empty() ? "" : "; ";
    last += cases;
#else
    last += last.empty() ? "" : "; ";
    last += buf;
#endif
  }
  std::printf("%s\n", last.c_str());
  return 0;
}
