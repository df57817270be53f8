// A small model for the parameter-case tests and the parameter-file fuzz
// target, filled straight into the global arrays (no test framework needed):
// MAIN (model 1) holds SUB1 (model 2), which holds SUB2 (model 3).
//
//   model  thermal internal : user numbers     fluid index (internal) : number
//   MAIN   1..6             : 1..6             1 (14)                 : 100
//   SUB1   7..10            : 1, 2, 3, 12      2, 3 (15, 16)          : 12, 13
//   SUB2   11..13           : 3, 4, 5          4 (17)                 : 20
//
// NT = 13, NF = 4; every thermal node "D", every fluid node "F" with a flow
// area of 1.0E-4 (the generated INITIAL completes their state and geometry).
// Labels: 1 "PANEL A", 2 "PANEL B", 5 "RADIATOR", 8 "PANEL C", 11 "12 DEG",
// fluid 1 "PANEL LOOP". Aliases: MAIN INLET -> 2, OUTLET -> 5; SUB1 LID -> 3.
// GL: MAIN 1 (1,2), 2 (1,2), 3 (2,3); SUB1 4 (7,8); SUB2 5 (11,12), with
// the compact thermal connection lists. GV: MAIN 1 (1,2), 2 (1,2), 3 (2,3).
// Mass-flow link 1 (SUB1) from fluid 2 to fluid 3, with the fluid lists.
// User constants: MAIN real GAIN 2.5, integer NCOUNT 7, character LABELX
// "PANEL" and NODESET "#1-3"; SUB1 character TWELVE "12".
// User arrays: 1 REALA real 3 x 4 (values 1..12), 2 INTA integer 5 (10..50),
// 3 TEXTA character 3 ("ABC", "DE", "FGHI"), 4 TABLE an interpolation table.
// User entities: real HEAT, MASS, integer COUNT, character TAG.
// Temperatures 10 x internal number; DYSTOR 200.
#pragma once

#include <string>
#include <vector>

#include "core/control_constants.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "support/small_model.h"

namespace params_test {

inline constexpr int kNT = 13, kNF = 4, kNM = 3, kNGL = 5, kNGV = 3, kDystor = 200;

using tna_test::fill_pool;

inline void build_param_fixture() {
  tna_test::SmallModel m;
  m.models = {{"MAIN", 0}, {"SUB1", 1}, {"SUB2", 2}};
  const int tnums[kNT] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 12, 3, 4, 5};
  const char* labels[kNT] = {"PANEL A", "PANEL B", nullptr, nullptr,  "RADIATOR", nullptr, nullptr,
                             "PANEL C", nullptr,   nullptr, "12 DEG", nullptr,    nullptr};
  for (int i = 1; i <= kNT; ++i)
    m.thermal.push_back({i <= 6 ? 1 : i <= 10 ? 2 : 3, tnums[i - 1], labels[i - 1], "D"});
  m.fluid = {{1, 100, "PANEL LOOP", "F"}, {2, 12, nullptr, "F"}, {2, 13, nullptr, "F"}, {3, 20, nullptr, "F"}};
  for (int k = 1; k <= kNGL; ++k) m.gl.push_back({k <= 3 ? 1 : k == 4 ? 2 : 3, 0.5 * k, "A"});
  m.gv = {{1, 0.0, nullptr, 1, 2}, {1, 0.0, nullptr, 1, 2}, {1, 0.0, nullptr, 2, 3}};
  m.links = {{2, 2, 3, 0.25, 0.0, "A"}};
  m.reals = {{1, "GAIN", 2.5}};
  m.ints = {{1, "NCOUNT", 0.0, 7}};
  m.texts = {{1, "LABELX", 0.0, 0, "PANEL"}, {1, "NODESET", 0.0, 0, "#1-3"}, {2, "TWELVE", 0.0, 0, "12"}};
  // User arrays: descriptors type, values, first value, dimensions, sizes.
  m.arrays = {{1, "REALA", {2, 12, 1, 2, 3, 4}},
              {1, "INTA", {1, 5, 1, 1, 5}},
              {1, "TEXTA", {3, 3, 1, 1, 3}},
              {1, "TABLE", {4, 0, 0, 0, 0, 1}}};
  for (int k = 1; k <= 12; ++k) m.array_reals.push_back(k);
  for (int k = 1; k <= 5; ++k) m.array_ints.push_back(10 * k);
  m.array_texts = {"ABC", "DE", "FGHI"};
  m.aliases = {{1, "INLET", 2}, {1, "OUTLET", 5}, {2, "LID", 3}};
  m.real_entities = {"HEAT", "MASS"};
  m.int_entities = {"COUNT"};
  m.char_entities = {"TAG"};
  m.dystor = kDystor;
  // Thermal GL connection lists (compact form): per node the first word and
  // entry count of its GL sub-list (GR and GF empty); and the fluid lists.
  m.compact = {2, 1, 2, 2, 1, 1, 1, 2, 3, 3, 2, 3, 8, 4, 7, 4, 11, 5, 12, 5};
  const int gl_first[kNT] = {1, 5, 11, 0, 0, 0, 13, 15, 0, 0, 19, 17, 0};
  const int gl_count[kNT] = {2, 3, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0};
  for (int n = 0; n < kNT; ++n) m.compact_pointers.push_back({gl_first[n], gl_count[n], 0, 0, 0, 0});
  m.fluid_list = {0, 0, 0, 0, 3, 1, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  m.fluid_starts = {1, 5, 11, 17};
  m.local_int_constants = 2;  // NODES, NODESM
  m.lay();

  for (int i = 1; i <= kNT; ++i) {
    gar_thermalnodestatusescopy(i) = "D";
    gar_thermalnodetemps(i) = 10.0 * i;
    gar_thermalnodeuserentityvalsreal(i, 1) = 1.0 * i;
    gar_thermalnodeuserentityvalsreal(i, 2) = 100.0 + i;
    gar_thermalnodeuserentityvalsint(i, 1) = 1000 + i;
    gar_thermalnodeuserentityvalschar(i, 1) = "T" + std::to_string(i);
  }
  for (int j = 1; j <= kNF; ++j) {
    gar_fluidnodetemps(j) = 1.5 * j;
    gar_fluidnodeflowareas(j) = 1.0e-4;
    gar_fluidnodeuserentityvalsreal(j, 1) = 7.0 * j;
    gar_fluidnodeuserentityvalsreal(j, 2) = 70.0 * j;
    gar_fluidnodeuserentityvalsint(j, 1) = 2000 + j;
    gar_fluidnodeuserentityvalschar(j, 1) = "F" + std::to_string(j);
  }
  GLOI.MODEL = 1;
}

}  // namespace params_test
