// Pumped rings of a single-phase refrigerant (or ammonia) liquid, heated on
// one half and cooled on the other, as a model database: the speed and the
// convergence of the fluid-loop routines on loops of each fluid's liquid
// (bench_ring_progress), and the tests of FGENFI's step control on them
// (tests/fluid/refrigerant_ring_test.cpp).
//
// The ring at N fluid nodes (100 unless given): N fluid nodes, each 1 m of
// 20 mm pipe of roughness 1.0E-5 m, of the ring's fluid at its pressure and
// temperature (a liquid: "P&T"), node 1 of status "J", the pump on link 1
// (its head is the run's to set); every fluid node has a wall (a thermal node
// of 500 J/K joined to it by a GL of 20 W/K); the walls of fluid nodes
// 2..N/2 are heated by a heat source of HEAT / (N/2 - 1) W each (HEAT 300 W
// unless given), those of nodes N/2 + 1..N - 1 cooled through a GL each to a
// sink (a boundary 10 K below the ring's temperature) that takes HEAT at the
// ring's temperature; the walls start at the ring's temperature.
//
// The rings of the five fluids at 20 bar: ammonia, R12 and R22 at 24 C, R502
// at 38 C (within its table's band of 308 to 314 K) and R21 at 70 C (its band
// of 336 to 348 K); every one a liquid 12 K or more below its saturation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/loop_model.h"
#include "core/control_constants.h"
#include "tools/acd_writer.h"
#include "tools/mdb_writer.h"

namespace bench {

struct RefrigerantRing {
  const char* fluid;    // the fluid's name in list 216
  double pressure;      // Pa
  double temperature;   // C, the start of the walls and the fluid
  int nodes = 100;      // fluid nodes
  double heat = 300.0;  // W, into the heated walls, out through the sink
};

// The five rings at 20 bar.
inline const RefrigerantRing kRefrigerantRings[] = {
    {"AMMONIA", 2.0e6, 24.0}, {"R12", 2.0e6, 24.0}, {"R22", 2.0e6, 24.0},
    {"R502", 2.0e6, 38.0},    {"R21", 2.0e6, 70.0},
};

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
  std::vector<double> t(nt, ring.temperature), c(nt, 500.0), qi(nt, 0.0), zt(nt, 0.0), gl;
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
      {{"MODEL", 1},   {"NLOOP", 200},  {"LENGTH", 60},  {"WIDTH", 132}, {"MLEVEL", 0},         {"METHOD", 0},
       {"FSTEPS", 1},  {"NLOOPH", 0},   {"NLOOPT", 0},   {"DAMPT", 1.0}, {"STEFAN", 5.6704e-8}, {"TABS", 273.15},
       {"PABS", 0.0},  {"DAMPM", 0.5},  {"GRAVX", 0.0},  {"GRAVY", 0.0}, {"GRAVZ", 0.0},        {"MINFLO", 1.0e-6},
       {"MINDP", 0.0}, {"RLCOUR", 0.5}, {"ENBNDM", 0.0}, {"INBNDM", 0.0}}));
  m.ints(69, glpairs);
  write_water_ring(m, nt, fnum, flab, fstat, links, ring.temperature);
  // The fluid and the pressure of the ring in place of the water ring's.
  m.texts(216, 24, std::vector<std::string>(static_cast<std::size_t>(n), ring.fluid));
  m.reals(205, std::vector<double>(static_cast<std::size_t>(n), ring.pressure));
  db.write(std::string(model) + ".MDB");
  acdw::write_empty_case(std::string(model) + ".acd");
  // Conductor ends: 2 per sink GL, 1 per wall-to-fluid GL.
  const int ends_f = n, ends_t = 2 * (ngl - n) + n;
  set_loop_sizes(nt, ngl, 0, n, n, ends_t, ends_f);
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
