// The pumped liquid rings of bench_refrigerant_rings, one per working fluid,
// written as a model database: a ring of N fluid nodes (100 unless given),
// each 1 m of 20 mm pipe, the liquid at 20 bar and 20 C, node 1 of status
// "J" (pressure held), the pump on link 1 (the run's to set); every fluid
// node has a wall (a thermal node of 200 J/K joined to it by a GL of
// 20 W/K); the walls of fluid nodes 2..N/2 are heated by 300 W in all
// (heat sources of 300 / (N/2 - 1) W), those of nodes N/2 + 1..N - 1 are
// cooled through GL of 300 / (N/2 - 1) / 10 W/K each by a sink at 10 C
// (a boundary), so that they take the 300 W at 20 C. At 20 bar every
// fluid of the rings is liquid well above 20 C (ammonia saturates at
// 49 C, R502 at 46 C, R22 at 51 C, R12 at 72 C, R21 above 140 C).
//
// It uses only the public library and tool headers and the loop helpers
// that every benchmark of the fluid loops has shared from the start
// (control_constants, set_loop_sizes), so that one source builds against
// the library of today and of earlier commits, for timings side by side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/loop_model.h"
#include "tools/acd_writer.h"
#include "tools/mdb_writer.h"

namespace bench {

// The ring's figures (SI; temperatures in C).
struct RingSpec {
  const char* fluid = "R21";  // the fluid name of list 216
  int nodes = 100;            // fluid nodes
  double pressure = 20.0e5;   // Pa
  double start = 20.0;        // C: fluid and walls
  double sink = 10.0;         // C
  double heat = 300.0;        // W into the heated walls
  double wall_c = 200.0;      // J/K a wall
  double wall_g = 20.0;       // W/K wall to fluid
};

// Writes the model database `model`.MDB (and an empty `model`.acd) of the
// ring into the working directory and sets the sizes its generated program
// would have.
inline void write_refrigerant_ring(const char* model, const RingSpec& r) {
  const int n = r.nodes;
  // Thermal nodes: walls 1..n, the sink n + 1.
  const int nt = n + 1, sink = n + 1;
  const int heated_end = n / 2, cooled_end = n - 1;
  const int heated = heated_end - 1;
  const int fluid_base = 10 * nt;  // fluid node numbers fluid_base + k
  std::vector<std::int32_t> tnum(nt), fnum(n), links, glpairs;
  std::vector<double> t(nt, r.start), c(nt, r.wall_c), qi(nt, 0.0), zt(nt, 0.0), gl;
  std::vector<std::string> tlab(nt), tstat(nt, "D"), flab(n), fstat(n, "F");
  for (int i = 1; i <= nt; ++i) {
    tnum[i - 1] = i;
    tlab[i - 1] = "WALL " + std::to_string(i);
  }
  t[sink - 1] = r.sink;
  c[sink - 1] = 0.0;
  tstat[sink - 1] = "B";
  tlab[sink - 1] = "SINK";
  for (int i = 2; i <= heated_end; ++i) qi[i - 1] = r.heat / heated;
  for (int i = heated_end + 1; i <= cooled_end; ++i) {
    glpairs.insert(glpairs.end(), {i, sink});
    gl.push_back(r.heat / heated / (r.start - r.sink));
  }
  for (int k = 1; k <= n; ++k) {
    fnum[k - 1] = fluid_base + k;
    flab[k - 1] = "RING " + std::to_string(k);
    links.insert(links.end(), {fnum[k - 1], k == n ? fnum[0] : fnum[k - 1] + 1});
    glpairs.insert(glpairs.end(), {k, fnum[k - 1]});
    gl.push_back(r.wall_g);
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
      {{"MODEL", 1},   {"NLOOP", 200},  {"LENGTH", 60},  {"WIDTH", 132}, {"MLEVEL", 3},         {"METHOD", 0},
       {"FSTEPS", 1},  {"NLOOPH", 0},   {"NLOOPT", 0},   {"DAMPT", 1.0}, {"STEFAN", 5.6704e-8}, {"TABS", 273.15},
       {"PABS", 0.0},  {"DAMPM", 0.5},  {"GRAVX", 0.0},  {"GRAVY", 0.0}, {"GRAVZ", 0.0},        {"MINFLO", 1.0e-6},
       {"MINDP", 0.0}, {"RLCOUR", 0.5}, {"ENBNDM", 0.0}, {"INBNDM", 0.0}}));
  m.ints(69, glpairs);
  // The fluid side: 1 m of 20 mm pipe a node, the liquid at the ring's
  // pressure and temperature ("P&T"), a first flow of 0.5 kg/s, no
  // fitting loss.
  const std::size_t nn = fnum.size();
  auto all = [nn](double v) { return std::vector<double>(nn, v); };
  auto texts = [nn](const char* v) { return std::vector<std::string>(nn, v); };
  m.reals(72, zt).reals(73, zt).reals(74, zt).reals(96, zt).reals(97, zt).reals(98, zt);
  m.ints(201, fnum).reals(202, all(0.0)).reals(203, all(0.02)).reals(204, all(1.0)).reals(205, all(r.pressure));
  m.reals(206, all(0.0)).reals(207, all(r.start)).reals(208, all(1.0e-5));
  for (int k = 209; k <= 215; ++k) m.reals(k, all(0.0));
  m.texts(216, 24, texts(r.fluid)).texts(217, 24, flab).texts(218, 1, fstat);
  m.ints(219, links).reals(220, all(0.5)).reals(222, all(1.0e20)).texts(223, 1, texts("A"));
  m.reals(231, all(0.0)).texts(232, 4, texts("LIQ")).reals(233, all(undefined_real()));
  for (int k = 234; k <= 238; ++k) m.reals(k, all(0.0));
  m.texts(239, 4, texts("P&T"));
  db.write(std::string(model) + ".MDB");
  acdw::write_empty_case(std::string(model) + ".acd");
  // Conductor ends: 2 per wall-to-sink GL, 1 per wall-to-fluid GL.
  const int ends_f = n, ends_t = 2 * (ngl - n) + n;
  set_loop_sizes(nt, ngl, 0, n, n, ends_t, ends_f);
}

}  // namespace bench
