// SLGRDJ on networks with solved nodes without capacitance, beside SLGEAR
// and SLCRNC.
//
// A node without capacitance (a surface node, a layer of insulation, a
// sensor) is solved from its balance at every instant. The networks:
//   - the pair: nodes 1 and 2 of 100 J/K from 0 C, GL 1-2 of 1 W/K, node 1
//     joined by 0.5 W/K and node 2 by 1 W/K to a sink at 0 C, 40 W into
//     node 1 (to 1,000 s, RELXCA 1E-7, DTMAX 100 s); alone, with node 3
//     (no capacitance) joined to node 1 by GL 2 W/K only, with an on/off
//     heater of 40 W in place of the 40 W (the heater manager's: on at 25 C
//     and below, off at 30 C and above, measuring node 1) on node 1 or on
//     node 3;
//   - a node without capacitance between two nodes (two conductors), joined
//     to four (several, a heat source of its own), and one joined by
//     radiation only (to a node and to deep space);
//   - a chain of five layers without capacitance (MLI) between a warm plate
//     and a radiator that sees deep space and the sun of the orbit (two
//     orbits of 5,400 s);
//   - the enclosure model of spacecraft_enclosure.h (grid side 15: 2,139
//     nodes), its units' surface nodes (the four corners of each unit,
//     which radiate to the skin and are bolted to the wall) without
//     capacitance, two orbits (RELXCA 1E-3, DTMAX 60 s);
// and SOLCYC over SLGEAR and SLGRDJ on the pair with node 3 carrying the
// heater (periods of 400 s) and on the MLI chain (periods of an orbit).
//
// Each runs under SLGEAR, SLGRDJ and SLCRNC (steps of DTMAX); it prints per
// routine the accepted steps, the calls of VARIABLES1, the processor time
// (the fastest of three runs), the exit status (1: the run ended with a
// fatal diagnostic) and the largest distance of its outputs from
// SLGEAR's, and for SLGRDJ a hash of its final temperatures
// (bench/support/state_hash.h); for SOLCYC the cycles and the distance of
// the periodic states.
//
// The last line gives the largest ratio of SLGRDJ's steps to SLGEAR's over
// the networks and the largest distance of SLGRDJ's outputs from
// SLGEAR's.
//
// This program is its own model program: it supplies the blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/spacecraft_enclosure.h"
#include "bench/spacecraft_network.h"
#include "bench/support/clock.h"
#include "bench/support/constants.h"
#include "bench/support/state_hash.h"
#include "casedata/heaters.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/node_copies.h"
#include "modeldata/submodel_refs.h"
#include "platform/process.h"
#include "platform/units.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/gear.h"
#include "thermal/slgrdj.h"

namespace {

// What the blocks do and count while a routine runs.
struct Blocks {
  std::function<void()> loads;  // the statements of VARIABLES1 (after the heater update)
  long long calls = 0, steps = 0;
  int watched = 0;  // nodes 1 .. watched are recorded at each output
  std::vector<std::vector<double>> outputs;
  std::vector<double> output_times;
};
Blocks g_blocks;

}  // namespace

void IN0001() {}
void EXECTN() {}
void V10001() {
  ++g_blocks.calls;
  GLOC.OPBLOK = "VARIABLES1";
  GLOI.MODEL = 1;
  HEATER_UPDATE();
  if (g_blocks.loads) g_blocks.loads();
  GLOC.OPBLOK = "";
}
void V20001() {
  ++g_blocks.steps;
  GLOC.OPBLOK = "VARIABLES2";
  GLOI.MODEL = 1;
  SSNCNT(FLAGS(fw_lenpcsthermalold), FLAGS(fw_lennodecopylist), FLAGS(fw_numthermalnodes), gar_pcsthermalold,
         gar_thermalnodetemps);
  HEATER_UPDATE();
  GLOC.OPBLOK = "";
}
void OUTPUT() {
  std::vector<double> t(static_cast<std::size_t>(g_blocks.watched));
  for (int i = 1; i <= g_blocks.watched; ++i) t[static_cast<std::size_t>(i - 1)] = gar_thermalnodetemps(i);
  g_blocks.outputs.push_back(std::move(t));
  g_blocks.output_times.push_back(GLOR.TIMEN);
}
void GM0001(bool&) {}

namespace {

using bench::seconds_since;
using Clock = bench::ThreadClock;

constexpr double kOrbit = spacecraft::kOrbit;

// A network of m nodes that carry conductors (node m + 1 a tied sensor
// copying node 1, node m + 2 a boundary: the sink or deep space), and how
// it runs.
struct Case {
  std::string name;
  std::vector<double> cap, q, t0;  // nodes 1 .. m
  std::vector<char> status;
  std::vector<spacecraft::Conductor> gl, gr;  // node m + 2 is the boundary
  double boundary = 0.0;                      // its temperature
  std::function<void()> heaters;              // defines the heaters (may be empty)
  std::function<void()> loads;                // statements of VARIABLES1 (may be empty)
  double relxca = 1e-7, dtmax = 100.0, end = 1000.0, outint = 10.0;
  double period = 0.0;  // SOLCYC's period (0: no cyclic run)
  // The enclosure model instead of the small network.
  bool enclosure = false;
};

int m_of(const Case& c) { return static_cast<int>(c.cap.size()); }

// The enclosure model as loaded, kept for its runs.
struct Enclosure {
  spacecraft::LoadedEnclosure loaded;
  std::vector<int> surface;
  std::vector<double> cap;
};

// Loads the case's network into the global arrays, its start temperatures
// and letters, and its heaters.
void load(const Case& c, Enclosure* box) {
  if (c.enclosure) {
    const int nt = FLAGS(fw_numthermalnodes);
    for (int i = 1; i <= nt; ++i) {
      gar_thermalnodetemps(i) = box->loaded.t0[static_cast<std::size_t>(i - 1)];
      gar_thermalnodecapacitances(i) = box->cap[static_cast<std::size_t>(i - 1)];
    }
    return;
  }
  const int m = m_of(c);
  spacecraft::Network net;
  net.n = m + 2;
  net.nsolved = m;
  net.ntied = 1;
  net.gl = c.gl;
  net.gr = c.gr;
  net.solar.assign(static_cast<std::size_t>(net.n), 0.0);
  net.internal.assign(static_cast<std::size_t>(net.n), 0.0);
  for (int i = 0; i < m; ++i) net.internal[static_cast<std::size_t>(i)] = c.q[static_cast<std::size_t>(i)];
  spacecraft::fill_model(net);
  for (int i = 1; i <= m; ++i) {
    gar_thermalnodecapacitances(i) = c.cap[static_cast<std::size_t>(i - 1)];
    gar_thermalnodetemps(i) = c.t0[static_cast<std::size_t>(i - 1)];
    gar_thermalnodestatuses(i) = std::string(1, c.status[static_cast<std::size_t>(i - 1)]);
    gar_thermalnodestatusescopy(i) = gar_thermalnodestatuses(i);
  }
  gar_thermalnodetemps(m + 1) = c.t0[0];
  gar_thermalnodetemps(m + 2) = c.boundary;
  const long long words = 13LL * net.n + static_cast<long long>(net.n) * net.n + 64;
  const int iwords = net.n + static_cast<int>(c.gl.size() + c.gr.size()) + 64;
  gar_dynamiccorereal.allocate(words);
  gar_dynamiccoreint.allocate(iwords);
  FLAGS(fw_dystor) = static_cast<int>(std::max<long long>(words, iwords));
}

void constants(const Case& c, bool crank_nicolson) {
  bench::start_constants();
  GLOR.RELXCA = c.relxca;
  GLOR.DTPMAX = 1e10;
  GLOR.DTROCA = 1e10;
  GLOR.DTIMEI = crank_nicolson ? c.dtmax : (c.enclosure ? 1.0 : 1e-5);
  GLOR.DTMIN = c.enclosure ? 1e-3 : 1e-6;
  GLOR.DTMAX = c.dtmax;
  GLOR.TIMEO = 0.0;
  GLOR.TIMEND = c.end;
  GLOR.OUTINT = c.outint;
  GLOR.ARITH = 0.0;
  GLOI.NLOOP = c.enclosure ? 1000 : 50;
  GLOI.WIDTH = 132;
  GLOI.MLEVEL = 3;
  GLOC.OUTIME = "";
  FLAGS(fw_nextdynamiccorereal) = 1;
  FLAGS(fw_nextdynamiccoreint) = 1;
}

struct Run {
  long long steps = 0, calls = 0;
  int status = 0;
  double seconds = 0.0;
  std::vector<std::vector<double>> outputs;
  int cycles = 0;
  std::uint64_t hash = 0;  // of the final temperatures
};

// One run of `routine` on the case from its start; a fatal end gives status 1.
Run run_once(const Case& c, Enclosure* box, const std::function<void()>& routine, bool crank_nicolson) {
  // The listing (the box of a run that ends fatally, the cycles' reports)
  // is not kept; a fatal end closes every unit.
  plat::io::close_unit(6);
  plat::io::open_unit(6, "/dev/null", plat::io::Form::Formatted, "UNKNOWN");
  load(c, box);
  constants(c, crank_nicolson);
  htr_clear_for_tests();
  ndssmd_reset_for_tests();
  if (c.heaters) c.heaters();
  g_blocks.loads = c.loads;
  g_blocks.calls = g_blocks.steps = 0;
  g_blocks.watched = c.enclosure ? FLAGS(fw_numthermalnodes) : m_of(c);
  g_blocks.outputs.clear();
  g_blocks.output_times.clear();
  Run r;
  const auto start = Clock::now();
  try {
    routine();
  } catch (const plat::ProcessExit&) {
    r.status = 1;
  }
  r.seconds = seconds_since(start);
  r.steps = g_blocks.steps;
  r.calls = g_blocks.calls;
  r.outputs = std::move(g_blocks.outputs);
  r.hash = bench::state_hash();
  for (const double t : g_blocks.output_times) r.cycles += t == 0.0 ? 1 : 0;
  g_blocks.loads = nullptr;
  return r;
}

// The fastest of `reps` runs (their counts are the same).
Run run(const Case& c, Enclosure* box, const std::function<void()>& routine, bool crank_nicolson, int reps) {
  Run best = run_once(c, box, routine, crank_nicolson);
  for (int k = 1; k < reps; ++k)
    best.seconds = std::min(best.seconds, run_once(c, box, routine, crank_nicolson).seconds);
  return best;
}

// Largest distance between two runs' outputs (the same outputs in the same
// order; infinity when they differ in number).
double distance(const Run& a, const Run& b) {
  if (a.outputs.size() != b.outputs.size()) return INFINITY;
  double d = 0.0;
  for (std::size_t k = 0; k < a.outputs.size(); ++k)
    for (std::size_t i = 0; i < a.outputs[k].size(); ++i)
      d = std::max(d, std::fabs(a.outputs[k][i] - b.outputs[k][i]));
  return d;
}

// The distance of the last outputs (the end states; the periodic states of
// two cyclic runs).
double last_distance(const Run& a, const Run& b) {
  if (a.outputs.empty() || b.outputs.empty()) return INFINITY;
  double d = 0.0;
  for (std::size_t i = 0; i < a.outputs.back().size(); ++i)
    d = std::max(d, std::fabs(a.outputs.back()[i] - b.outputs.back()[i]));
  return d;
}

// ---------------------------------------------------------------------------
// The networks.

constexpr double kHeaterPower = 40.0;

// The pair, with node 3 without capacitance joined to node 1 by GL 2 W/K
// (when `node3`); heater 0: 40 W held on node 1; 1: the heater on node 1; 3:
// the heater on node 3 (measuring node 1 in both).
Case pair(const char* name, bool node3, int heater) {
  Case c;
  c.name = name;
  c.cap = {100.0, 100.0};
  c.q = {heater == 0 ? kHeaterPower : 0.0, 0.0};
  c.t0 = {0.0, 0.0};
  c.status = {'D', 'D'};
  const int sink = node3 ? 5 : 4;
  c.gl = {{1, 2, 1.0}, {1, sink, 0.5}, {2, sink, 1.0}};
  if (node3) {
    c.cap.push_back(0.0);
    c.q.push_back(0.0);
    c.t0.push_back(0.0);
    c.status.push_back('D');
    c.gl.push_back({1, 3, 2.0});
  }
  if (heater != 0) {
    const std::string power = "#" + std::to_string(heater);
    c.heaters = [power] {
      GLOI.MODEL = 1;
      htr_define("H1", "#1", 25.0, 30.0, 1, power, 0, 0, kHeaterPower, 0, 0.0, 1.0, 1, 0, 1, 1.0, 1.0, 0.0);
    };
  }
  return c;
}

// Node 3 without capacitance between nodes 1 and 2 (GL 1-3 2 W/K, 3-2 1
// W/K, in place of GL 1-2).
Case two_conductors() {
  Case c = pair("two conductors: node 3 between nodes 1 and 2", true, 0);
  c.gl = {{1, 3, 2.0}, {2, 3, 1.0}, {1, 5, 0.5}, {2, 5, 1.0}};
  return c;
}

// Node 3 without capacitance, 5 W of its own, joined to nodes 1, 2 and 4
// (50 J/K) and to the sink by GL, and radiating to node 4.
Case several_conductors() {
  Case c;
  c.name = "several conductors: node 3 joined to four, 5 W";
  c.cap = {100.0, 100.0, 0.0, 50.0};
  c.q = {kHeaterPower, 0.0, 5.0, 0.0};
  c.t0 = {0.0, 0.0, 0.0, 0.0};
  c.status = {'D', 'D', 'D', 'D'};
  c.gl = {{1, 2, 1.0}, {1, 6, 0.5}, {2, 6, 1.0}, {1, 3, 2.0}, {2, 3, 1.0}, {3, 4, 1.5}, {3, 6, 0.2}, {4, 6, 0.2}};
  c.gr = {{3, 4, 0.3}};
  return c;
}

// Node 3 without capacitance joined by radiation only: to node 1 (GR 0.5)
// and to deep space (GR 0.2).
Case radiation() {
  Case c;
  c.name = "radiation: node 3 sees node 1 and deep space";
  c.cap = {100.0, 100.0, 0.0};
  c.q = {kHeaterPower, 0.0, 0.0};
  c.t0 = {0.0, 0.0, 0.0};
  c.status = {'D', 'D', 'D'};
  c.gl = {{1, 2, 1.0}, {2, 5, 0.2}};
  c.gr = {{1, 3, 0.5}, {3, 5, 0.2}, {2, 5, 0.1}};
  c.boundary = -270.0;
  return c;
}

// The MLI chain: plate (node 1, 2,000 J/K, 60 W), five layers without
// capacitance (nodes 2 .. 6; GR 0.03 between neighbours, a seam GL 0.002
// along the chain), a radiator (node 7, 1,500 J/K; GR 0.8 to deep space, a
// solar load of up to 200 W following the orbit), the plate also joined to
// the radiator by a strap (GL 0.3).
Case mli() {
  Case c;
  c.name = "MLI: five layers between a plate and a radiator";
  c.cap = {2000.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1500.0};
  c.q = {60.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  c.t0 = {20.0, 20.0, 20.0, 20.0, 20.0, 20.0, 20.0};
  c.status = std::vector<char>(7, 'D');
  for (int k = 1; k <= 6; ++k) {
    c.gr.push_back({k, k + 1, 0.03});
    c.gl.push_back({k, k + 1, 0.002});
  }
  c.gl.push_back({1, 7, 0.3});
  c.gr.push_back({7, 9, 0.8});
  c.boundary = -270.0;
  c.loads = [] { gar_thermalnodeheatsourcessolar(7) = 200.0 * spacecraft::sun(GLOR.TIMEM); };
  c.relxca = 1e-5;
  c.end = 2.0 * kOrbit;
  c.outint = 100.0;
  c.period = kOrbit;
  return c;
}

// The pair with node 3 carrying a heater of 27 W (on at 25 C, off at 30
// C, measuring node 1) and a load of 0 to 40 W into node 1 of period
// 1,000 s: the heater goes off once and on once in every period, so that
// the run has a periodic state.
Case forced_heater() {
  Case c = pair("the pair with node 3, the heater on node 3 and a load of period 1,000 s", true, 0);
  c.q[0] = 0.0;
  c.heaters = [] {
    GLOI.MODEL = 1;
    htr_define("H1", "#1", 25.0, 30.0, 1, "#3", 0, 0, 27.0, 0, 0.0, 1.0, 1, 0, 1, 1.0, 1.0, 0.0);
  };
  c.loads = [] {
    gar_thermalnodeheatsourcesother(1) = 20.0 * (1.0 - std::cos(2.0 * 3.141592653589793 * GLOR.TIMEM / 1000.0));
  };
  c.end = 3000.0;
  c.period = 1000.0;
  return c;
}

struct Row {
  Case c;
  Run gear, grdj, cn, cyc_gear, cyc_grdj;
};

void print(const Row& w) {
  std::printf("%s\n", w.c.name.c_str());
  const std::pair<const char*, const Run*> runs[] = {{"SLGEAR", &w.gear}, {"SLGRDJ", &w.grdj}, {"SLCRNC", &w.cn}};
  for (const auto& [name, r] : runs) {
    std::printf("  %s %7lld steps %8lld calls of VARIABLES1 %9.4f s  status %d", name, r->steps, r->calls,
                r->seconds, r->status);
    if (r != &w.gear)
      std::printf("  %.3g K from SLGEAR (%.3g K at the end)", distance(*r, w.gear), last_distance(*r, w.gear));
    if (r == &w.grdj) std::printf(" (temperatures %016llx)", static_cast<unsigned long long>(r->hash));
    std::printf("\n");
  }
  if (w.c.period > 0.0) {
    std::printf(
        "  SOLCYC over SLGEAR %3d cycles, status %d; over SLGRDJ %3d cycles, status %d; %.2g K apart (temperatures "
        "%016llx)\n",
        w.cyc_gear.cycles, w.cyc_gear.status, w.cyc_grdj.cycles, w.cyc_grdj.status,
        last_distance(w.cyc_gear, w.cyc_grdj), static_cast<unsigned long long>(w.cyc_grdj.hash));
  }
}

// The largest figures of SLGRDJ against SLGEAR over the networks.
struct Worst {
  double steps = 0.0, outputs = 0.0, end = 0.0;
};
Worst g_worst;

void note(const Row& w) {
  g_worst.steps = std::max(g_worst.steps, static_cast<double>(w.grdj.steps) / static_cast<double>(w.gear.steps));
  g_worst.outputs = std::max(g_worst.outputs, distance(w.grdj, w.gear));
  g_worst.end = std::max(g_worst.end, last_distance(w.grdj, w.gear));
  if (w.grdj.status != 0) g_worst.outputs = g_worst.end = INFINITY;
}

}  // namespace

int main() {
  plat::set_exit_throws(true);
  PRTINF(1) = 60;
  PRTINF(2) = 1;
  PRTINF(3) = 6;
  PRTINF(4) = 1;

  std::vector<Case> cases = {pair("the pair", false, 0),
                             pair("the pair with node 3", true, 0),
                             pair("the pair, the heater on node 1", false, 1),
                             pair("the pair with node 3, the heater on node 1", true, 1),
                             pair("the pair with node 3, the heater on node 3", true, 3),
                             two_conductors(),
                             several_conductors(),
                             radiation(),
                             mli(),
                             forced_heater()};
  cases[4].period = 400.0;

  for (const Case& c : cases) {
    Row w{c, {}, {}, {}, {}, {}};
    w.gear = run(c, nullptr, SLGEAR, false, 3);
    w.grdj = run(c, nullptr, SLGRDJ, false, 3);
    w.cn = run(c, nullptr, SLCRNC, true, 3);
    if (c.period > 0.0) {
      const double period = c.period;
      w.cyc_gear = run(
          c, nullptr, [period] { SOLCYC("SLGEAR", 1e-4, 1e10, period, 100, " ", "NONE"); }, false, 1);
      w.cyc_grdj = run(
          c, nullptr, [period] { SOLCYC("SLGRDJ", 1e-4, 1e10, period, 100, " ", "NONE"); }, false, 1);
    }
    print(w);
    note(w);
  }

  // The enclosure as it is (every solved node with capacitance), then its
  // units' surface nodes without capacitance.
  Enclosure box{spacecraft::load_enclosure_model(15), {}, {}};
  const int nt = FLAGS(fw_numthermalnodes);
  for (const int first : box.loaded.box.units)
    for (const int k : {0, 4, 15, 19}) box.surface.push_back(first + k);
  std::vector<double> caps(static_cast<std::size_t>(nt));
  for (int i = 1; i <= nt; ++i) caps[static_cast<std::size_t>(i - 1)] = gar_thermalnodecapacitances(i);
  const std::vector<int> sunlit = box.loaded.box.sunlit;
  const std::vector<double> solar = box.loaded.solar;
  for (const bool surface : {false, true}) {
    box.cap = caps;
    if (surface)
      for (const int i : box.surface) box.cap[static_cast<std::size_t>(i - 1)] = 0.0;
    Case c;
    c.name = surface ? "enclosure (2,139 nodes), the units' " + std::to_string(box.surface.size()) +
                           " surface nodes without capacitance, two orbits"
                     : "enclosure (2,139 nodes) as it is, two orbits";
    c.enclosure = true;
    c.relxca = 1e-3;
    c.dtmax = 60.0;
    c.end = 2.0 * kOrbit;
    c.outint = 600.0;
    c.loads = [&sunlit, &solar] {
      const double f = spacecraft::sun(GLOR.TIMEM);
      for (const int i : sunlit) gar_thermalnodeheatsourcessolar(i) = f * solar[static_cast<std::size_t>(i)];
    };
    Row w{c, {}, {}, {}, {}, {}};
    w.gear = run(c, &box, SLGEAR, false, 3);
    w.grdj = run(c, &box, SLGRDJ, false, 3);
    w.cn = run(c, &box, SLCRNC, true, 3);
    print(w);
    if (surface) note(w);
  }
  std::printf(
      "SLGRDJ steps / SLGEAR steps, largest over the networks: %.2f; largest distance from SLGEAR: %.3g K over the "
      "outputs, %.3g K at the end\n",
      g_worst.steps, g_worst.outputs, g_worst.end);
  return 0;
}
