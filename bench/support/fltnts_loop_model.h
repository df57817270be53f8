// The pumped water loop of examples/loop scaled up, as bench_fltnts_loop
// times FLTNTS on it, written as a model database; the fluid result goldens
// hold its results to the bit at a small size.
//
// The model at N fluid nodes: a ring of N fluid nodes (1 m of 20 mm pipe
// each, water at 2 bar and 20 C, node 1 of status "J", the pump on link 1
// the run's to set); fluid nodes 2..N/2 are a cold plate, each joined by a
// GL of 10 W/K to one node of an electronics panel of 10 N - 1 thermal
// nodes (a GL grid of 100 columns, 1 W/K, 50 J/K and 0.2 W each), nodes
// N/2 + 1..N - 1 a radiator, each joined by a GR of 0.009 m2 to deep space
// (thermal node 10 N, a boundary at -270 C).
#pragma once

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
inline void write_fltnts_loop(const char* model, int n) {
  constexpr int kColumns = 100;
  const int kFluid = n, kGrid = 10 * n - 1, kPlateEnd = n / 2, kRadiatorEnd = n - 1;
  const std::vector<double> constants = control_constants(
      kGrid + 1 + kFluid,
      {{"MODEL", 1},   {"NLOOP", 100},  {"LENGTH", 60},  {"WIDTH", 132}, {"MLEVEL", 3},         {"METHOD", 0},
       {"FSTEPS", 1},  {"NLOOPH", 0},   {"NLOOPT", 0},   {"DAMPT", 1.0}, {"STEFAN", 5.6704e-8}, {"TABS", 273.15},
       {"PABS", 0.0},  {"DAMPM", 0.5},  {"GRAVX", 0.0},  {"GRAVY", 0.0}, {"GRAVZ", 0.0},        {"MINFLO", 1.0e-6},
       {"MINDP", 0.0}, {"RLCOUR", 0.5}, {"ENBNDM", 0.0}, {"INBNDM", 0.0}});
  const int nt = kGrid + 1, space = kGrid + 1;
  std::vector<std::int32_t> tnum(nt), fnum(kFluid), links, glpairs, grpairs;
  std::vector<double> t(nt, 20.0), c(nt, 50.0), qi(nt, 0.2), zt(nt, 0.0), gl, gr;
  std::vector<std::string> tlab(nt), tstat(nt, "D"), flab(kFluid), fstat(kFluid, "F");
  for (int i = 1; i <= nt; ++i) {
    tnum[i - 1] = i;
    tlab[i - 1] = "PANEL " + std::to_string(i);
  }
  t[space - 1] = -270.0;
  c[space - 1] = 0.0;
  qi[space - 1] = 0.0;
  tstat[space - 1] = "B";
  tlab[space - 1] = "DEEP SPACE";
  for (int i = 1; i <= kGrid; ++i) {
    if (i % kColumns != 0 && i + 1 <= kGrid) {
      glpairs.insert(glpairs.end(), {i, i + 1});
      gl.push_back(1.0);
    }
    if (i + kColumns <= kGrid) {
      glpairs.insert(glpairs.end(), {i, i + kColumns});
      gl.push_back(1.0);
    }
  }
  for (int k = 1; k <= kFluid; ++k) {
    fnum[k - 1] = kGrid + 1 + k;
    flab[k - 1] = "LOOP " + std::to_string(k);
    links.insert(links.end(), {fnum[k - 1], k == kFluid ? fnum[0] : fnum[k - 1] + 1});
    if (k >= 2 && k <= kPlateEnd) {
      glpairs.insert(glpairs.end(), {1 + (k - 2) * 20, fnum[k - 1]});
      gl.push_back(10.0);
    } else if (k > kPlateEnd && k <= kRadiatorEnd) {
      grpairs.insert(grpairs.end(), {space, fnum[k - 1]});
      gr.push_back(0.009);
    }
  }
  fstat[0] = "J";
  const int ngl = static_cast<int>(gl.size()), ngr = static_cast<int>(gr.size());
  mdbw::Database db;
  db.name = model;
  auto& m = db.add_model(model, 0);
  m.ints(1, tnum).reals(2, t).reals(3, c).reals(4, zt).reals(5, zt).reals(6, qi).reals(7, zt).reals(8, zt);
  m.reals(9, zt).reals(10, zt).reals(11, zt).texts(12, 24, tlab).texts(13, 1, tstat);
  m.reals(14, gl).reals(15, gr).texts(18, 1, std::vector<std::string>(ngl, "A"));
  m.texts(19, 1, std::vector<std::string>(ngr, "A"));
  m.id_card({kPlateEnd - 1, kRadiatorEnd - kPlateEnd, 0}).control_constants(constants);
  m.ints(69, glpairs).ints(70, grpairs);
  write_water_ring(m, nt, fnum, flab, fstat, links, 20.0);
  db.write(std::string(model) + ".MDB");
  acdw::write_empty_case(std::string(model) + ".acd");

  // Sizes: thermal ends of the conductors 2 per grid GL, 1 per fluid GL and GR.
  const int ends_t = 2 * (ngl - (kPlateEnd - 1)) + (kPlateEnd - 1) + ngr;
  const int ends_f = (kPlateEnd - 1) + ngr;
  set_loop_sizes(nt, ngl, ngr, kFluid, kFluid, ends_t, ends_f);
}

}  // namespace bench
