// The model database and the analysis-case file of BATTERY, as the outside
// preprocessor would write them from the user's model file: "battery_files"
// writes BATTERY.MDB and BATTERY.acd into the working directory. It stands
// in for the preprocessor and uses the library's test writers (tools/), so
// it is built only in the library's tree; docs/HEATERS_AND_CYCLES.md writes
// the same files in Python.
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "tools/acd_writer.h"
#include "tools/mdb_writer.h"

namespace {

std::vector<double> control_constants() {
  // clang-format off
  const std::map<std::string, double> given = {
      // integers
      {"LOOPCT", 0}, {"MODEL", 1}, {"NLOOP", 100}, {"LENGTH", 60}, {"WIDTH", 132}, {"MSHORT", 0},
      {"TRACE", 0}, {"MLEVEL", 0}, {"METHOD", 0}, {"PRGFBK", 0}, {"STEPCT", 0}, {"NCSGMN", 0},
      {"NRLXCC", 0}, {"NDTROC", 0},
      // reals
      {"CSGMIN", 0.0}, {"DAMPT", 1.0}, {"RELXCA", 0.01}, {"RELXCC", 0.0}, {"STEFAN", 5.6704e-8},
      {"TABS", 273.15}, {"TIMEO", 0.0}, {"TIMEN", 0.0}, {"TIMEM", 0.0}, {"TIMEND", 0.0},
      {"INBALA", 0.01}, {"INBALR", 0.001}, {"ARITH", 0.0}, {"DTROCC", 0.0}, {"ENBNDM", 0.0},
      {"INBNDM", 0.0}};
  // clang-format on
  return mdbw::control_constant_values({3, 0}, given);
}

}  // namespace

int main() {
  // Node 1, the battery: 20 C, 4000 J/K, dissipating QR = 2 W. Node 2, the radiator: 0 C,
  // 1500 J/K. Node 99, deep space: a boundary at -270 C. GL(1, 2) = 0.5 W/K,
  // GR(2, 99) = 0.15 m2.
  const std::vector<double> zeros(3, 0.0);
  mdbw::Database db;
  db.name = "BATTERY";
  auto& m = db.add_model("BATTERY", 0);
  m.ints(1, {1, 2, 99})
      .reals(2, {20.0, 0.0, -270.0})
      .reals(3, {4000.0, 1500.0, 0.0})
      .reals(4, zeros)
      .reals(5, zeros)
      .reals(6, zeros)
      .reals(7, zeros)
      .reals(8, {2.0, 0.0, 0.0})
      .reals(9, zeros)
      .reals(10, zeros)
      .reals(11, zeros)
      .texts(12, 24, {"BATTERY", "RADIATOR", "DEEP SPACE"})
      .texts(13, 1, {"D", "D", "B"})
      .reals(14, {0.5})
      .reals(15, {0.15})
      .texts(18, 1, {"A"})
      .texts(19, 1, {"A"})
      .control_constants(control_constants())
      .ints(69, {1, 2})
      .ints(70, {2, 99})
      .reals(72, zeros)
      .reals(73, zeros)
      .reals(74, zeros)
      .reals(96, zeros)
      .reals(97, zeros)
      .reals(98, zeros);

  // The orbit: 5400 s, the sun from 0 to 3540 s (60 W absorbed by the
  // radiator), down to 0 W at 3600 s, eclipse to 5340 s, up again to 60 W
  // at 5400 s; the radiator's louvre closes its view of space from 0.15 to
  // 0.12 m2 in eclipse. The steady state takes the orbit average, 40 W.
  acdw::Model root;
  root.type = 2;
  root.times = {0.0, 3540.0, 3600.0, 5340.0, 5400.0};
  root.period = 5400.0;
  root.nodes = {2};
  root.solar = {40.0};
  root.flux[acdw::kSolar].nodes = {2};
  root.flux[acdw::kSolar].rows = {{60.0}, {60.0}, {0.0}, {0.0}, {60.0}};
  root.pairs = {{"", "", 2, 99}};
  root.conductors = {{0.15}, {0.15}, {0.12}, {0.12}, {0.15}};
  try {
    db.write("BATTERY.MDB");
    acdw::write_case("BATTERY.acd", root);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "battery_files: %s\n", e.what());
    return 1;
  }
  std::puts("BATTERY.MDB and BATTERY.acd written");
  return 0;
}
