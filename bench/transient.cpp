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
// as above, two orbits of 5,400 s with RELXCA 1E-3 and DTMAX 60 s, the
// solar loads following the orbit and two thermostatic heaters switched in
// VARIABLES1. In each of seven rounds SLGRDJ runs three times, the fastest
// of the three counting (the load of a shared machine only ever slows a
// run down), and SLGEAR once next to them; the round's ratio is SLGEAR's
// time over that SLGRDJ time. It prints the medians over the rounds of the
// two times and of the ratios, the steps and passes per step of each, the
// range of the rounds' ratios over their median, and how far apart the
// final temperatures of the two routines are. On a shared machine a whole
// run may be slowed (a busy sibling thread of its processor): the point
// corrector, which walks the connection lists, then slows more than the
// factorisation, and the ratio comes out lower; the printed times show
// such a run.
//
// The last line gives the Crank-Nicolson step in sweeps at the size
// nearest 10,000 nodes (one step needs three sweeps: the start-of-step
// sums and two passes; a step should cost no more than four) and SLGEAR's
// time over SLGRDJ's on the same steps of the enclosure model, the median
// of the rounds' ratios (at most 25).
// "gear [side]" as the arguments runs only the Gear comparison, at that
// grid side; sizes alone run only the steps of the first part.
//
// This program is its own model program: it supplies the blocks (it does not
// take the empty ones of bench/support).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bench/spacecraft_enclosure.h"
#include "bench/spacecraft_network.h"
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

// The orbit and the heaters of the enclosure model, while the Gear routines
// run on it.
struct Orbit {
  bool on = false;
  std::vector<int> sunlit, heated;
  std::vector<double> solar, internal;  // the nodes' own loads, by node index from 1
  std::vector<bool> heating;
};
Orbit g_orbit;

constexpr double kPeriod = 5400.0;  // orbit, s
constexpr double kHeater = 10.0;    // W
constexpr double kHeaterOn = 0.0;   // below this the heater switches on
constexpr double kHeaterOff = 5.0;  // above this it switches off

// VARIABLES1 of the enclosure model: the solar loads follow the orbit (the
// sunlit half of it), and each heater switches on below kHeaterOn and off
// above kHeaterOff.
void orbit_loads() {
  const double f = std::max(0.0, std::cos(2.0 * 3.141592653589793 * GLOR.TIMEM / kPeriod));
  for (const int i : g_orbit.sunlit)
    gar_thermalnodeheatsourcessolar(i) = f * g_orbit.solar[static_cast<std::size_t>(i)];
  for (std::size_t h = 0; h < g_orbit.heated.size(); ++h) {
    const int i = g_orbit.heated[h];
    if (gar_thermalnodetemps(i) < kHeaterOn) g_orbit.heating[h] = true;
    if (gar_thermalnodetemps(i) > kHeaterOff) g_orbit.heating[h] = false;
    gar_thermalnodeheatsourcesinternal(i) =
        g_orbit.internal[static_cast<std::size_t>(i)] + (g_orbit.heating[h] ? kHeater : 0.0);
  }
}

}  // namespace

// The blocks of this model: no user statements but the orbit and heaters of
// the enclosure model; VARIABLES2 counts the accepted steps and their
// passes.
void IN0001() {}
void EXECTN() {}
void V10001() {
  if (g_orbit.on) orbit_loads();
}
void V20001() {
  ++g_steps;
  g_passes += GLOI.LOOPCT;
}
void OUTPUT() {}
void GM0001(bool&) {}

namespace {

// The processor time of this thread: on a machine shared with other work,
// the time the step and the sweep are descheduled is left out.
struct Clock {
  using time_point = double;
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
  }
};
double seconds_since(Clock::time_point t0) { return Clock::now() - t0; }

// The masks of the model, for the reference sweep.
struct Masks {
  std::vector<std::int32_t> d, db, gf, gl, gr;
};

Masks masks() {
  const int nt = FLAGS(fw_numthermalnodes), ngl = FLAGS(fw_numlinearconds), ngf = FLAGS(fw_numfluidicconds),
            ngr = FLAGS(fw_numradiativeconds);
  Masks m;
  m.d.assign(static_cast<std::size_t>(nt), 0);
  m.db.assign(static_cast<std::size_t>(nt), 0);
  m.gf.assign(static_cast<std::size_t>(std::max(ngf, 1)), 0);
  m.gl.assign(static_cast<std::size_t>(std::max(ngl, 1)), 0);
  m.gr.assign(static_cast<std::size_t>(std::max(ngr, 1)), 0);
  auto v = [](std::vector<std::int32_t>& x) { return ThInts(x.data(), static_cast<std::int64_t>(x.size())); };
  SLOGST2(ngf, ngl, ngr, nt, gar_fluidiccondacts.view(), gar_linearcondacts.view(), gar_radiativecondacts.view(),
          gar_thermalnodestatuses.view(), v(m.d), v(m.gf), v(m.gl), v(m.gr), v(m.db));
  return m;
}

// One plain sweep: the sums of every solved node at the temperatures t
// (tabs4 holding (t + TABS)^4), folded into out so that nothing is left
// out by the compiler.
void sweep(const Masks& mk, ThCReals t, ThCReals tabs4, double tabs, ThReals out) {
  const int nt = FLAGS(fw_numthermalnodes);
  const ThCInts pcs = gar_pcsthermal.view();
  const ThCPtrs ptrs = th_cmat(gar_pcsptrsthermal);
  const ThCReals gl = gar_linearconds.view(), gr = gar_radiativeconds.view(), gf = gar_fluidicconds.view();
  const ThCReals tf = gar_fluidnodetemps.view();
  const std::int32_t *dm = mk.d.data() - 1, *db = mk.db.data() - 1;
  const std::int32_t *glm = mk.gl.data() - 1, *grm = mk.gr.data() - 1, *gfm = mk.gf.data() - 1;
  for (int i = 1; i <= nt; ++i) {
    if (dm[i] != 1) continue;
    double g = 0.0, gt = 0.0, r = 0.0, rt = 0.0;
    for (int e = 0, s = ptrs(1, i); e < ptrs(2, i); ++e) {
      const int k = pcs(s + 2 * e), m = std::abs(pcs(s + 2 * e + 1));
      if (glm[m] == 0) continue;
      double tk;
      if (k > nt) {
        tk = tf(k - nt) + tabs;
      } else {
        if (db[k] == 0) continue;
        tk = t(k) + tabs;
      }
      g += gl(m);
      gt += gl(m) * tk;
    }
    for (int e = 0, s = ptrs(3, i); e < ptrs(4, i); ++e) {
      const int k = pcs(s + 2 * e), m = std::abs(pcs(s + 2 * e + 1));
      if (grm[m] == 0) continue;
      double tk4;
      if (k > nt) {
        const double x = tf(k - nt) + tabs;
        tk4 = ((x * x) * x) * x;
      } else {
        if (db[k] == 0) continue;
        tk4 = tabs4(k);
      }
      r += gr(m);
      rt += gr(m) * tk4;
    }
    for (int e = 0, s = ptrs(5, i); e < ptrs(6, i); ++e) {
      const int k = pcs(s + 2 * e), m = pcs(s + 2 * e + 1);
      if (m <= 0 || gfm[m] == 0) continue;
      double tk;
      if (k > nt) {
        tk = tf(k - nt) + tabs;
      } else {
        if (db[k] == 0) continue;
        tk = t(k) + tabs;
      }
      g += gf(m);
      gt += gf(m) * tk;
    }
    out(i) = (g + gt) + (r + rt);
  }
}

// The reference sweep of the model as it is, ready to be timed.
struct Sweep {
  Masks mk;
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
  s.mk = masks();
  s.reps = n >= 100000 ? 10 : (n >= 10000 ? 100 : 1000);
  return s;
}

// Time of one reference sweep, over s.reps sweeps.
double sweep_time(Sweep& s) {
  const int nt = FLAGS(fw_numthermalnodes);
  const auto t0 = Clock::now();
  for (int r = 0; r < s.reps; ++r)
    sweep(s.mk, gar_thermalnodetemps.view(), ThCReals(s.t4.data(), nt), GLOR.TABS, ThReals(s.out.data(), nt));
  return seconds_since(t0) / s.reps;
}

// The control constants of a plain run of `steps` steps of length dt.
void set_constants(double dt, int steps) {
  SLDINC();
  GLOR = GlorRecord{};
  GLOI = GloiRecord{};
  GLOR.STEFAN = 5.670374e-8;
  GLOR.TABS = 273.15;
  GLOR.DAMPT = 1.0;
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
  long long steps = 0, passes = 0;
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
  g_steps = g_passes = 0;
  const auto start = Clock::now();
  routine();
  Run r;
  r.seconds = seconds_since(start);
  r.steps = g_steps;
  r.passes = g_passes;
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

// ---- SLGEAR against SLGRDJ

// One Gear run over two orbits from the start temperatures t0, the
// heaters off at the start.
Run gear_run(void (*routine)(), const std::vector<double>& t0) {
  std::fill(g_orbit.heating.begin(), g_orbit.heating.end(), false);
  g_orbit.on = true;
  const Run r = run(routine, t0, [] {
    set_constants(1.0, 1);
    GLOR.RELXCA = 1e-3;
    GLOR.DTMIN = 1e-3;
    GLOR.DTMAX = 60.0;
    GLOR.TIMEND = 2.0 * kPeriod;
    GLOR.OUTINT = GLOR.TIMEND;
    GLOI.NLOOP = 1000;
  });
  g_orbit.on = false;
  return r;
}

struct GearFigures {
  int nodes = 0;
  Run grdj, gear;       // the last round's runs, seconds the medians over the rounds
  double ratio = 0.0;   // the median of the rounds' SLGEAR over their fastest SLGRDJ
  double spread = 0.0;  // (largest - smallest) / median of the rounds' ratios
  double apart = 0.0;   // largest difference of the two routines' final temperatures
};

// SLGEAR and SLGRDJ over the same two orbits of the enclosure model of grid
// side `side`.
GearFigures gear_compare(int side) {
  const spacecraft::Enclosure box = spacecraft::enclosure(side, 4242u);
  spacecraft::fill_model(box.net);
  const int nt = FLAGS(fw_numthermalnodes);
  std::mt19937_64 rng(778u);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  for (int i = 1; i <= nt; ++i)
    if (gar_thermalnodestatuses(i).c[0] == 'D') gar_thermalnodecapacitances(i) = 200.0 + 800.0 * uni(rng);
  g_orbit.sunlit = box.sunlit;
  g_orbit.heated = {box.units[0], box.units[1]};
  g_orbit.heating.assign(g_orbit.heated.size(), false);
  g_orbit.solar.assign(static_cast<std::size_t>(nt) + 1, 0.0);
  g_orbit.internal.assign(static_cast<std::size_t>(nt) + 1, 0.0);
  for (int i = 1; i <= nt; ++i) {
    g_orbit.solar[static_cast<std::size_t>(i)] = gar_thermalnodeheatsourcessolar(i);
    g_orbit.internal[static_cast<std::size_t>(i)] = gar_thermalnodeheatsourcesinternal(i);
  }
  // SLGEAR's work space: 13 NT words and ND (ND - 1) for its corrector.
  const long long words = 13LL * nt + static_cast<long long>(nt) * nt + 64;
  gar_dynamiccorereal.allocate(words);
  gar_dynamiccoreint.allocate(64);
  FLAGS(fw_dystor) = static_cast<int>(words);
  std::vector<double> t0(static_cast<std::size_t>(nt)), tg(t0.size());
  for (int i = 1; i <= nt; ++i) t0[static_cast<std::size_t>(i - 1)] = gar_thermalnodetemps(i);

  GearFigures f;
  f.nodes = nt;
  std::vector<double> a, b, ratios;
  for (int round = 0; round < 7; ++round) {
    double fastest = 0.0;
    for (int k = 0; k < 3; ++k) {
      f.grdj = gear_run(SLGRDJ, t0);
      if (k == 0 || f.grdj.seconds < fastest) fastest = f.grdj.seconds;
    }
    for (int i = 1; i <= nt; ++i) tg[static_cast<std::size_t>(i - 1)] = gar_thermalnodetemps(i);
    f.gear = gear_run(SLGEAR, t0);
    a.push_back(fastest);
    b.push_back(f.gear.seconds);
    ratios.push_back(f.gear.seconds / fastest);
  }
  for (int i = 1; i <= nt; ++i)
    f.apart = std::max(f.apart, std::fabs(gar_thermalnodetemps(i) - tg[static_cast<std::size_t>(i - 1)]));
  f.grdj.seconds = median(a);
  f.gear.seconds = median(b);
  f.ratio = median(ratios);
  f.spread =
      (*std::max_element(ratios.begin(), ratios.end()) - *std::min_element(ratios.begin(), ratios.end())) / f.ratio;
  std::printf("%8d nodes  GL %7d  GR %7d  (enclosure model, grid side %d)\n", nt, FLAGS(fw_numlinearconds),
              FLAGS(fw_numradiativeconds), side);
  const struct {
    const char* name;
    const Run& r;
  } rows[] = {{"SLGRDJ", f.grdj}, {"SLGEAR", f.gear}};
  for (const auto& r : rows)
    std::printf("          %s two orbits %9.4f s (median), %lld steps, %.2f passes per step\n", r.name, r.r.seconds,
                r.r.steps, static_cast<double>(r.r.passes) / static_cast<double>(r.r.steps));
  std::printf(
      "          SLGEAR / SLGRDJ %.2f (median of 7 rounds; their ratios span %.1f%% of it), final temperatures "
      "%.3g K apart\n",
      f.ratio, 100.0 * f.spread, f.apart);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 10000, 100000};
  int side = 15;
  bool gear = true;
  if (argc > 1 && std::strcmp(argv[1], "gear") == 0) {
    sizes.clear();
    if (argc > 2) side = std::atoi(argv[2]);
  } else if (argc > 1) {
    gear = false;
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  PRTINF(1) = 60;
  PRTINF(2) = 1;
  PRTINF(3) = 6;
  PRTINF(4) = 1;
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
  char buf[200];
  if (at != 0) {
    std::snprintf(buf, sizeof buf, "ratio Crank-Nicolson step (two passes) / sweep at %d nodes: %.2f", at, ratio);
    last = buf;
  }
  if (gear) {
    const GearFigures g = gear_compare(side);
    if (g.gear.steps == g.grdj.steps)
      std::snprintf(buf, sizeof buf, "SLGEAR / SLGRDJ time on the same %lld steps at %d nodes: %.2f", g.gear.steps,
                    g.nodes, g.ratio);
    else
      std::snprintf(buf, sizeof buf, "SLGEAR / SLGRDJ time on %lld steps (SLGRDJ %lld) at %d nodes: %.2f",
                    g.gear.steps, g.grdj.steps, g.nodes, g.ratio);
    last += last.empty() ? "" : "; ";
    last += buf;
  }
  std::printf("%s\n", last.c_str());
  return 0;
}
