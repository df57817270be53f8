// Pumped rings of a single-phase refrigerant (or ammonia) liquid, heated on
// one half and cooled on the other, as a model database: the cost of the
// enthalpy functions in the fluid-loop routines (bench_refrigerant_rings),
// how far and at what cost the routines run each fluid's ring
// (bench_ring_progress), and the tests of FGENFI's step control and of the
// guide's pump work on them (tests/fluid/refrigerant_ring_test.cpp,
// tests/fluid/fluid_guide_test.cpp).
//
// The ring at N fluid nodes (100 unless given): N fluid nodes, each 1 m of
// 20 mm pipe of roughness 1.0E-5 m, of the ring's fluid at its pressure and
// temperature (a liquid: "P&T"), node 1 of status "J", the pump on link 1
// (its head is the run's to set); every fluid node has a wall (a thermal
// node of WALL_C J/K joined to it by a GL of 20 W/K); the walls of fluid
// nodes 2..N/2 are heated by a heat source of HEAT / (N/2 - 1) W each,
// those of nodes N/2 + 1..N - 1 cooled through a GL each to a sink (a
// boundary 10 K below the ring's temperature) that takes HEAT at the
// ring's temperature; the walls start at the ring's temperature.
//
// It uses only the public library and tool headers and the loop helpers
// that every benchmark of the fluid loops has shared from the start
// (control_constants, set_loop_sizes, write_and_load), so that
// bench_refrigerant_rings builds against the library of today and of
// earlier commits, for timings side by side.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/loop_model.h"
#include "core/control_constants.h"
#include "tools/acd_writer.h"
#include "tools/mdb_writer.h"

namespace bench {

// A ring; the defaults are those of the rings of bench_ring_progress and
// the tests (kRefrigerantRings), cost_ring() those of
// bench_refrigerant_rings.
struct RefrigerantRing {
  const char* fluid = "R12";  // the fluid's name in list 216
  double temperature = 24.0;  // C, the start of the walls and the fluid
  double pressure = 2.0e6;    // Pa
  int nodes = 100;            // fluid nodes (6 at least)
  double heat = 300.0;        // W, into the heated walls, out through the sink
  double wall_c = 500.0;      // J/K, a wall's capacitance
  double first_flow = 0.05;   // kg/s, every link's flow in the database
  int mlevel = 0;             // MLEVEL: 0 prints every message, 3 the fatal ones only
};

// The five rings at 20 bar: ammonia, R12 and R22 at 24 C, R502 at 38 C
// (within its table's band of 308 to 314 K) and R21 at 70 C (its band of
// 336 to 348 K); every one a liquid 12 K or more below its saturation.
inline const RefrigerantRing kRefrigerantRings[] = {
    {"AMMONIA", 24.0}, {"R12", 24.0}, {"R22", 24.0}, {"R502", 38.0}, {"R21", 70.0},
};

// The ring of `fluid` in bench_refrigerant_rings: at 20 C (at 20 bar every
// fluid of its rings is liquid well above that: ammonia saturates at 49 C,
// R502 at 46 C, R22 at 51 C, R12 at 72 C, R21 above 140 C), walls of 200
// J/K, a first flow of 0.5 kg/s, only fatal messages printed.
inline RefrigerantRing cost_ring(const char* fluid) {
  RefrigerantRing r;
  r.fluid = fluid;
  r.temperature = 20.0;
  r.wall_c = 200.0;
  r.first_flow = 0.5;
  r.mlevel = 3;
  return r;
}

// The wall's conductance to its fluid node, W/K, and the sink's distance
// below the ring's temperature, K.
inline constexpr double kRingWallGl = 20.0;
inline constexpr double kRingSinkBelow = 10.0;

// Writes the model database `model`.MDB (and an empty `model`.acd) of `ring`
// into the working directory and sets the sizes its generated program would
// have.
inline void write_refrigerant_ring(const char* model, const RefrigerantRing& ring) {
  const int n = std::max(ring.nodes, 6);
  // Thermal nodes: walls 1..n, the sink n + 1.
  const int nt = n + 1, sink = n + 1;
  const int heated_end = n / 2, cooled_end = n - 1;
  const int heated = heated_end - 1, cooled = cooled_end - heated_end;
  const int fluid_base = 10 * nt;  // fluid node numbers fluid_base + k
  std::vector<std::int32_t> tnum(nt), fnum(n), links, glpairs;
  std::vector<double> t(nt, ring.temperature), c(nt, ring.wall_c), qi(nt, 0.0), zt(nt, 0.0), gl;
  std::vector<std::string> tlab(nt), tstat(nt, "D"), flab(n), fstat(n, "F");
  for (int i = 1; i <= nt; ++i) {
    tnum[i - 1] = i;
    tlab[i - 1] = "WALL " + std::to_string(i);
  }
  for (int i = 2; i <= heated_end; ++i) qi[i - 1] = ring.heat / heated;
  t[sink - 1] = ring.temperature - kRingSinkBelow;
  c[sink - 1] = 0.0;
  tstat[sink - 1] = "B";
  tlab[sink - 1] = "SINK";
  // The sink takes the heat through the cooled walls when they are at the
  // ring's temperature.
  const double g_sink = ring.heat / kRingSinkBelow / cooled;
  for (int i = heated_end + 1; i <= cooled_end; ++i) {
    glpairs.insert(glpairs.end(), {i, sink});
    gl.push_back(g_sink);
  }
  for (int k = 1; k <= n; ++k) {
    fnum[k - 1] = fluid_base + k;
    flab[k - 1] = "RING " + std::to_string(k);
    links.insert(links.end(), {fnum[k - 1], k == n ? fnum[0] : fnum[k - 1] + 1});
    glpairs.insert(glpairs.end(), {k, fnum[k - 1]});
    gl.push_back(kRingWallGl);
  }
  fstat[0] = "J";
  const int ngl = static_cast<int>(gl.size());
  mdbw::Database db;
  db.name = model;
  auto& m = db.add_model(model, 0);
  m.ints(1, tnum).reals(2, t).reals(3, c).reals(4, zt).reals(5, zt).reals(6, qi).reals(7, zt).reals(8, zt);
  m.reals(9, zt).reals(10, zt).reals(11, zt).texts(12, 24, tlab).texts(13, 1, tstat);
  m.reals(14, gl).texts(18, 1, std::vector<std::string>(ngl, "A"));
  m.id_card({n, 0, 0});
  m.control_constants(control_constants(
      nt + n,
      {{"MODEL", 1},   {"NLOOP", 200},  {"LENGTH", 60},  {"WIDTH", 132}, {"MLEVEL", ring.mlevel}, {"METHOD", 0},
       {"FSTEPS", 1},  {"NLOOPH", 0},   {"NLOOPT", 0},   {"DAMPT", 1.0}, {"STEFAN", 5.6704e-8},   {"TABS", 273.15},
       {"PABS", 0.0},  {"DAMPM", 0.5},  {"GRAVX", 0.0},  {"GRAVY", 0.0}, {"GRAVZ", 0.0},          {"MINFLO", 1.0e-6},
       {"MINDP", 0.0}, {"RLCOUR", 0.5}, {"ENBNDM", 0.0}, {"INBNDM", 0.0}}));
  m.ints(69, glpairs);
  // The fluid side: 1 m of 20 mm pipe a node, the liquid at the ring's
  // pressure and temperature ("P&T"), no fitting loss.
  const std::size_t nn = fnum.size();
  auto all = [nn](double v) { return std::vector<double>(nn, v); };
  auto texts = [nn](const char* v) { return std::vector<std::string>(nn, v); };
  m.reals(72, zt).reals(73, zt).reals(74, zt).reals(96, zt).reals(97, zt).reals(98, zt);
  m.ints(201, fnum).reals(202, all(0.0)).reals(203, all(0.02)).reals(204, all(1.0)).reals(205, all(ring.pressure));
  m.reals(206, all(0.0)).reals(207, all(ring.temperature)).reals(208, all(1.0e-5));
  for (int k = 209; k <= 215; ++k) m.reals(k, all(0.0));
  m.texts(216, 24, texts(ring.fluid)).texts(217, 24, flab).texts(218, 1, fstat);
  m.ints(219, links).reals(220, all(ring.first_flow)).reals(222, all(1.0e20)).texts(223, 1, texts("A"));
  m.reals(231, all(0.0)).texts(232, 4, texts("LIQ")).reals(233, all(undefined_real()));
  for (int k = 234; k <= 238; ++k) m.reals(k, all(0.0));
  m.texts(239, 4, texts("P&T"));
  db.write(std::string(model) + ".MDB");
  acdw::write_empty_case(std::string(model) + ".acd");
  // Conductor ends: 2 per sink GL, 1 per wall-to-fluid GL.
  const int ends_f = n, ends_t = 2 * (ngl - n) + n;
  set_loop_sizes(nt, ngl, 0, n, n, ends_t, ends_f);
}

// Writes `ring` as `model` in a scratch folder and loads it as a run does
// (write_and_load), the working directory kept; false when the load failed.
inline bool load_refrigerant_ring(const char* model, const RefrigerantRing& ring) {
  const std::filesystem::path here = std::filesystem::current_path();
  const bool loaded = write_and_load(model, [&] { write_refrigerant_ring(model, ring); });
  std::filesystem::current_path(here);
  return loaded;
}

// The controls of a ring's run after the load: FINITS completes the fluid
// states, a pump of `head` Pa on link 1, `seconds` of run in steps of
// DTIMEI 1 s (DTMIN 0.001 s, DTMAX 10 s), RELXCA = FRLXCA 1.0E-3 K, RELXMA
// 1.0E-6, NLOOP 200, QTRSOL "NO", no output but at the end, STEPCT 0.
inline void start_refrigerant_ring(double head, double seconds) {
  FINITS(" ", -1);
  gar_massflowlinkpressuresources(1) = head;
  GLOR.TIMEO = 0.0;
  GLOR.TIMEND = seconds;
  GLOR.OUTINT = seconds;
  GLOR.DTIMEI = 1.0;
  GLOR.DTMAX = 10.0;
  GLOR.DTMIN = 1.0e-3;
  GLOR.DTPMAX = 1.0e30;
  GLOR.RELXCA = 1.0e-3;
  GLOR.FRLXCA = 1.0e-3;
  GLOR.RELXMA = 1.0e-6;
  GLOI.NLOOP = 200;
  GLOC.QTRSOL = "NO";
  GLOC.OUTIME = "";
  GLOC.TIMELA = "NO";
  GLOI.STEPCT = 0;  // a step count from 0 (the database leaves it undefined)
}

}  // namespace bench
