// The model of the whole-run tests: two thermal nodes joined by one GL
// conductor of 1.5, node 1 "ONE" (10 C) solved and node 2 "TWO" a boundary
// at 20 C, capacitances 1, in the main model NAME; and the entry of its
// generated program, whose blocks are those of the test model program.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/global_records.h"
#include "executive/run_driver.h"
#include "model/generated_program.h"
#include "tools/mdb_writer.h"

namespace runtest {

// Writes NAME.MDB, with the control constants NLOOP 100, LENGTH 60, WIDTH
// 132 and PRGFBK `prgfbk`; with `gf`, a GF of 0.5 from node 1 (upstream) to
// node 2 as well (FLAGS word 3 of the program then 1).
inline void write_two_node_database(const std::string& name, int prgfbk, bool gf = false) {
  mdbw::Database db;
  db.name = name;
  auto& m = db.add_model(name, 0);
  // Control-constant values in file order: NODES, NODESM, the integers, the reals.
  std::vector<double> cc = {2, 0};
  for (int i = 0; i < 25; ++i) cc.push_back(0.0);
  cc[2 + 3] = 100;      // NLOOP
  cc[2 + 5] = 60;       // LENGTH
  cc[2 + 14] = 132;     // WIDTH
  cc[2 + 23] = prgfbk;  // PRGFBK
  for (int i = 0; i < 49; ++i) cc.push_back(0.0);
  const std::vector<double> z = {0.0, 0.0};
  m.ints(1, {1, 2})
      .reals(2, {10.0, 20.0})
      .reals(3, {1.0, 1.0})
      .reals(4, z)
      .reals(5, z)
      .reals(6, z)
      .reals(7, z)
      .reals(8, z)
      .reals(9, z)
      .reals(10, z)
      .reals(11, z)
      .texts(12, 24, {"ONE", "TWO"})
      .texts(13, 1, {"D", "B"})
      .reals(14, {1.5})
      .texts(18, 1, {"A"})
      .control_constants(cc)
      .ints(69, {1, 2})
      .reals(72, z)
      .reals(73, z)
      .reals(74, z)
      .reals(96, z)
      .reals(97, z)
      .reals(98, z);
  if (gf) m.reals(16, {0.5}).texts(20, 1, {"A"}).ints(71, {1, 2});
  db.write(name + ".MDB");
}

// What the entry of the model's generated program does: sizes (those of
// FLAGS changed by `resize` when given), name (24 characters), run driver,
// normal end.
[[noreturn]] inline void run_two_node_model(std::string_view name24, const std::function<void()>& resize = {}) {
  static constexpr int flags[41] = {2, 1, 0,  0, 0, 0,   0,    0, 0, 0, 2, 0, 49, 25, 16, 0, 92, 0, 0, 0, 0,
                                    0, 0, 64, 2, 1, 133, 1000, 1, 0, 0, 0, 0, 0,  0,  1,  0, 0,  0, 0, 0};
  for (int i = 1; i <= 41; ++i) FLAGS(i) = flags[i - 1];
  if (resize) resize();
  SVMNAM(name24);
  for (int i = 1; i <= 5; ++i) SPRSIZ(i) = i == 1 ? 1 : (i == 2 ? 3 : 0);
  MAINA(name24, 24);
  SUCCES();
}

}  // namespace runtest
