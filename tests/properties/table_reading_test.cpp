// The table generator checks that the tables of one substance agree with
// each other as the library reads them, with readings of its own
// (tools/property_tables/consistency.py: the temperature tables by straight
// lines, the saturation enthalpies by parabolas, the saturated densities as
// their tables say, all from single-precision points). It writes some of
// those readings to tests/data/table_readings/generator_readings.txt; here
// the library reads the same tables at the same arguments and must give
// the same numbers, to the bit: else the generator's checks would hold for
// tables the library does not read.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "properties/data/tables.h"
#include "properties/table_lookup.h"
#include "support/test_env.h"

namespace {

double library_reading(char kind, const std::string& table, double x) {
  using namespace prop_data;
  static const std::map<std::string, const TemperatureTable*> temperature = {
      {"PCP01", &kPCP01}, {"PCP03", &kPCP03}, {"PCP05", &kPCP05}, {"PCP07", &kPCP07}, {"PCP08", &kPCP08},
      {"PCP09", &kPCP09}, {"PCP11", &kPCP11}, {"PCP13", &kPCP13}, {"PCP15", &kPCP15}};
  static const std::map<std::string, const PressureTable*> pressure = {
      {"PETH07", &kPETH07}, {"PETH08", &kPETH08}, {"PETH16", &kPETH16}};
  static const std::map<std::string, const DensityTable*> density = {
      {"PRHO08", &kPRHO08}, {"PRHO11", &kPRHO11}, {"PRHO16", &kPRHO16}};
  bool outside = false;
  int side = 0;
  switch (kind) {
    case 'T':
      return temperature_reading(*temperature.at(table), x, outside);
    case 'P':
      return pressure_reading(*pressure.at(table), x, outside);
    case 'D':
      return density_reading(*density.at(table), x, side);
    default:
      ADD_FAILURE() << "unknown kind " << kind;
      return 0.0;
  }
}

TEST(TableReading, GeneratorReadsTheTablesAsTheLibraryDoes) {
  std::ifstream in(tna_test::data_path("table_readings/generator_readings.txt"));
  ASSERT_TRUE(in) << "no readings: run tools/property_tables/generate.py";
  std::map<char, int> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    char kind = 0;
    std::string table, x_text, value_text;
    ASSERT_TRUE(fields >> kind >> table >> x_text >> value_text) << line;
    const double x = std::stod(x_text), value = std::stod(value_text);
    EXPECT_EQ(library_reading(kind, table, x), value) << line;
    ++lines[kind];
  }
  // Every kind of table, at a few dozen arguments each.
  EXPECT_GT(lines['T'], 300);
  EXPECT_GT(lines['P'], 100);
  EXPECT_GT(lines['D'], 100);
}

}  // namespace
