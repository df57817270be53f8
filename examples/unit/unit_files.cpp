// The model database and the analysis-case file of UNIT, as the outside
// preprocessor would write them from the user's model file, and the
// parameter-case file the user writes: "unit_files" writes UNIT.MDB,
// UNIT.acd and UNIT.PAR into the working directory. It stands in for the
// preprocessor and uses the library's test writers (tools/), so it is built
// only in the library's tree; docs/PARAMETER_CASES.md writes the same files
// in Python.
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/acd_writer.h"
#include "tools/mdb_writer.h"

namespace {

std::vector<double> control_constants(int nodes, bool main_model) {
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
  if (!main_model) return {static_cast<double>(nodes), 0.0};
  return mdbw::control_constant_values({static_cast<double>(nodes), 0.0}, given);
}

// The node lists of a section: numbers, temperatures, capacitances, labels,
// statuses; every other node value 0.
void nodes(mdbw::Model& m, const std::vector<int>& numbers, const std::vector<double>& t,
           const std::vector<double>& c, const std::vector<std::string>& labels,
           const std::vector<std::string>& statuses) {
  const std::vector<double> zeros(numbers.size(), 0.0);
  m.ints(1, numbers).reals(2, t).reals(3, c);
  for (int key : {4, 5, 6, 7, 8, 9, 10, 11, 72, 73, 74, 96, 97, 98}) m.reals(key, zeros);
  m.texts(12, 24, labels).texts(13, 1, statuses);
  m.control_constants(control_constants(static_cast<int>(numbers.size()), m.level == 0));
}

// The parameter cases of docs/PARAMETER_CASES.md.
constexpr const char* kCases =
    "# Parameter cases of UNIT\n"
    "$PARAMETERS, CSV_ENTITIES=(T:BOX:1,T:BOX:2,T:PANEL:2,T:PANEL:SENSOR:1,GL:BOX:(1,2,2),GF:BOX:(1,2),GL(99,BOX:2),POWER)\n"
    "!INITIAL = 'Twice the power'\n"
    "CHANGE POWER = 2*10\n"
    "!FINAL = 'Sensor heated'\n"
    "CHANGE QI:PANEL:SENSOR:1 = 1.5      # 1.5 W more, through the panel's foot\n"
    "!INITIAL = 'Weaker paths'\n"
    "GET BOX\n"
    "SCALE GL(1,2,2) * 0.5               # the second GL between BOX:1 and BOX:2\n"
    "OFF GF(2,1)                         # the GF from BOX:1 to BOX:2\n"
    "GET 0\n"
    "SCALE GL(99,BOX:2) * 0.5            # the mount, a conductor of the main model\n"
    "!INITIAL = 'Foot heated'\n"
    "CHANGE QI:PANEL:2 = 8.0             # taken by no node: PANEL:2 is tied to BOX:2\n";

}  // namespace

int main() {
  mdbw::Database db;
  db.name = "UNIT";
  // The main model: the mount (node 99), a boundary at 20 C; the real user
  // constant POWER = 10 W; the mount's GL of 0.8 W/K to BOX:2.
  auto& unit = db.add_model("UNIT", 0);
  nodes(unit, {99}, {20.0}, {0.0}, {"MOUNT"}, {"B"});
  unit.texts(47, 18, {"POWER"}).reals(48, {10.0});
  unit.reals(22, {0.8}).texts(26, 1, {"A"}).ints(30, {0, 99, 1, 2});
  unit.same_node_list({{{2, 2}, {{3, 2}}}});  // PANEL:2 takes the temperature of BOX:2
  // BOX: the electronics (node 1) and the box's base (node 2), joined by
  // two GL (2.0 and 1.0 W/K) and a GF of 0.5 W/K from 1 to 2.
  auto& box = db.add_model("BOX", 1);
  nodes(box, {1, 2}, {20.0, 20.0}, {1000.0, 200.0}, {"ELECTRONICS", "BOX BASE"}, {"D", "D"});
  box.reals(14, {2.0, 1.0}).texts(18, 1, {"A", "A"}).ints(69, {1, 2, 1, 2});
  box.reals(16, {0.5}).texts(20, 1, {"A"}).ints(71, {1, 2});
  // PANEL: the panel (node 1) and its foot (node 2, tied to BOX:2), joined
  // by a GL of 0.3 W/K; a GL of 0.1 W/K to the sensor.
  auto& panel = db.add_model("PANEL", 1);
  nodes(panel, {1, 2}, {20.0, 20.0}, {500.0, 100.0}, {"PANEL", "PANEL FOOT"}, {"D", "D"});
  panel.reals(14, {0.3}).texts(18, 1, {"A"}).ints(69, {1, 2});
  panel.reals(22, {0.1}).texts(26, 1, {"A"}).ints(30, {0, 1, 1, 1});
  // SENSOR, a submodel of PANEL: one node.
  auto& sensor = db.add_model("SENSOR", 2);
  nodes(sensor, {1}, {20.0}, {50.0}, {"SENSOR"}, {"D"});
  try {
    db.write("UNIT.MDB");
    acdw::write_empty_case("UNIT.acd", {{"BOX", {}}, {"PANEL", {{"SENSOR", {}}}}});
    std::ofstream par("UNIT.PAR");
    par << kCases;
    if (!par.flush()) throw std::runtime_error("cannot write UNIT.PAR");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unit_files: %s\n", e.what());
    return 1;
  }
  std::puts("UNIT.MDB, UNIT.acd and UNIT.PAR written");
  return 0;
}
