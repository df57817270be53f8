// The closed water loop of bench_fgenfi_loop, an evaporator and a condenser
// with their walls, as a model database: the benchmark times FGENFI on it,
// the fluid result goldens hold its results to the bit at a small size.
//
// The model at N fluid nodes is one loop of N fluid nodes, each 1 m of 20 mm
// pipe, water at 2 bar and 118 C, 2 K below saturation, node 1 of status
// "J"; every fluid node has a wall (a thermal node of 5.0E5 / N J/K joined
// to it by a GL of 5,000 / N W/K and to its neighbouring walls by GL of
// N / 200 W/K); the walls of fluid nodes 2..N/2 are heated through GL from
// a boundary at 180 C, those of nodes N/2 + 1..N - 1 cooled through GL by a
// boundary at 40 C; the walls start at 130 C in the evaporator, 100 C in
// the condenser. The pump (link 1) is the run's to set.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/loop_model.h"
#include "tools/acd_writer.h"
#include "tools/mdb_writer.h"

namespace bench {

// Writes the model database `model`.MDB (and an empty `model`.acd) of the
// loop at n fluid nodes into the working directory and sets the sizes its
// generated program would have.
inline void write_fgenfi_loop(const char* model, int n) {
  // Thermal nodes: walls 1..n, the heater n + 1, the sink n + 2.
  const int nt = n + 2, heater = n + 1, sink = n + 2;
  const int evap_end = n / 2, cond_end = n - 1;
  const int fluid_base = 10 * nt;  // fluid node numbers fluid_base + k
  std::vector<std::int32_t> tnum(nt), fnum(n), links, glpairs;
  std::vector<double> t(nt, 118.0), c(nt, 5.0e5 / n), zt(nt, 0.0), gl;
  std::vector<std::string> tlab(nt), tstat(nt, "D"), flab(n), fstat(n, "F");
  for (int i = 1; i <= nt; ++i) {
    tnum[i - 1] = i;
    tlab[i - 1] = "WALL " + std::to_string(i);
  }
  for (int i = 2; i <= cond_end; ++i) t[i - 1] = i <= evap_end ? 130.0 : 100.0;
  t[heater - 1] = 180.0;
  t[sink - 1] = 40.0;
  for (int b : {heater, sink}) {
    c[b - 1] = 0.0;
    tstat[b - 1] = "B";
  }
  tlab[heater - 1] = "HEATER";
  tlab[sink - 1] = "SINK";
  // About 10 kW through each half at 60 K between boundary and wall.
  const double g_side = 10000.0 / 60.0 / std::max(1, evap_end - 1);
  for (int i = 1; i < n; ++i) {
    glpairs.insert(glpairs.end(), {i, i + 1});
    gl.push_back(n / 200.0);
  }
  for (int i = 2; i <= cond_end; ++i) {
    glpairs.insert(glpairs.end(), {i, i <= evap_end ? heater : sink});
    gl.push_back(g_side);
  }
  for (int k = 1; k <= n; ++k) {
    fnum[k - 1] = fluid_base + k;
    flab[k - 1] = "LOOP " + std::to_string(k);
    links.insert(links.end(), {fnum[k - 1], k == n ? fnum[0] : fnum[k - 1] + 1});
    glpairs.insert(glpairs.end(), {k, fnum[k - 1]});
    gl.push_back(5000.0 / n);
  }
  fstat[0] = "J";
  const int ngl = static_cast<int>(gl.size());
  mdbw::Database db;
  db.name = model;
  auto& m = db.add_model(model, 0);
  m.ints(1, tnum).reals(2, t).reals(3, c).reals(4, zt).reals(5, zt).reals(6, zt).reals(7, zt).reals(8, zt);
  m.reals(9, zt).reals(10, zt).reals(11, zt).texts(12, 24, tlab).texts(13, 1, tstat);
  m.reals(14, gl).texts(18, 1, std::vector<std::string>(ngl, "A"));
  m.id_card({n, 0, 0});
  m.control_constants(control_constants(
      nt + n,
      {{"MODEL", 1},   {"NLOOP", 100},  {"LENGTH", 60},  {"WIDTH", 132}, {"MLEVEL", 3},         {"METHOD", 0},
       {"FSTEPS", 1},  {"NLOOPH", 0},   {"NLOOPT", 0},   {"DAMPT", 1.0}, {"STEFAN", 5.6704e-8}, {"TABS", 273.15},
       {"PABS", 0.0},  {"DAMPM", 0.5},  {"GRAVX", 0.0},  {"GRAVY", 0.0}, {"GRAVZ", 0.0},        {"MINFLO", 1.0e-6},
       {"MINDP", 0.0}, {"RLCOUR", 0.5}, {"ENBNDM", 0.0}, {"INBNDM", 0.0}}));
  m.ints(69, glpairs);
  write_water_ring(m, nt, fnum, flab, fstat, links, 118.0);
  db.write(std::string(model) + ".MDB");
  acdw::write_empty_case(std::string(model) + ".acd");
  // Conductor ends: 2 per wall-to-wall and boundary GL, 1 per wall-to-fluid GL.
  const int ends_f = n, ends_t = 2 * (ngl - n) + n;
  set_loop_sizes(nt, ngl, 0, n, n, ends_t, ends_f);
}

}  // namespace bench
