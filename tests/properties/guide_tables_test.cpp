// The tables of docs/PROPERTIES.md against the library: the valid range of
// every table per fluid, the water-vapour enthalpies and specific heats at
// 1 bar that show the error of a superheated vapour, the enthalpy scale of
// each fluid, and the liquid specific heats of ammonia and water against
// the published values the guide prints beside them.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "properties/data/tables.h"
#include "properties/properties.h"
#include "property_fixture.h"
#include "support/guide_text.h"

namespace {

using prop_test::PropertyTest;

const std::string kGuide = "docs/PROPERTIES.md";

// The rows of the guide's table whose header row starts with `first`.
std::map<std::string, std::vector<std::string>> table_rows(const std::string& first) {
  return tna_test::guide::table_rows(tna_test::guide::read("PROPERTIES.md"), first);
}

using tna_test::guide::numbers;

using prop_data::DensityTable;
using prop_data::PressureTable;
using prop_data::TemperatureTable;

std::vector<double> range(const TemperatureTable& t) { return {t.t0, t.t2}; }
std::vector<double> range(const PressureTable& t) { return {t.ranges[0].lower, t.ranges[t.count - 1].upper}; }
std::vector<double> range(const DensityTable& t) { return {t.ranges[0].x0, t.ranges[t.count - 1].x1}; }

template <class... T>
std::vector<double> ranges(const T&... t) {
  std::vector<double> out;
  (..., [&] {
    const std::vector<double> r = range(t);
    out.insert(out.end(), r.begin(), r.end());
  }());
  return out;
}

// The tables of one fluid, column by column of the guide's table; the vapour
// cp of a fluid with an equation of state has no range.
struct FluidTables {
  std::string fluid;
  std::vector<std::vector<double>> columns;
};

std::vector<FluidTables> library() {
  using namespace prop_data;
  return {
      {"WATER",
       {ranges(kPTS02), ranges(kPETH01, kPETH02), ranges(kPCP01, kPCND01, kPVSC01), ranges(kPCP02, kPCND02, kPVSC02),
        ranges(kPRHO01, kPRHO02)}},
      {"AMMONIA",
       {ranges(kPTS16), ranges(kPETH15, kPETH16), ranges(kPCP15, kPCND15, kPVSC15),
        ranges(kPCP16, kPCND16, kPVSC16), ranges(kPRHO15, kPRHO16)}},
      {"R11",
       {ranges(kPTS04), ranges(kPETH03, kPETH04), ranges(kPCP03, kPCND03, kPVSC03), ranges(kPCND04, kPVSC04),
        ranges(kPRHO03, kPRHO04)}},
      {"R114",
       {ranges(kPTS12), ranges(kPETH11, kPETH12), ranges(kPCP11, kPCND11, kPVSC11), ranges(kPCND12, kPVSC12),
        ranges(kPRHO11, kPRHO12)}},
      {"R12",
       {ranges(kPTS06), ranges(kPETH05, kPETH06), ranges(kPCP05, kPCND05, kPVSC05), ranges(kPCND06, kPVSC06),
        ranges(kPRHO05, kPRHO06)}},
      {"R21",
       {ranges(kPTS08), ranges(kPETH07, kPETH08), ranges(kPCP07, kPCND07, kPVSC07), ranges(kPCP08, kPCND08, kPVSC08),
        ranges(kPRHO07, kPRHO08)}},
      {"R22",
       {ranges(kPTS10), ranges(kPETH09, kPETH10), ranges(kPCP09, kPCND09, kPVSC09), ranges(kPCND10, kPVSC10),
        ranges(kPRHO09, kPRHO10)}},
      {"R502",
       {ranges(kPTS14), ranges(kPETH13, kPETH14), ranges(kPCP13, kPCND13, kPVSC13), ranges(kPCND14, kPVSC14),
        ranges(kPRHO13, kPRHO14)}},
  };
}

TEST(PropertiesGuide, RangesAreThoseOfTheLibrarysTables) {
  const auto rows = table_rows("Fluid");
  ASSERT_EQ(rows.size(), 8u) << kGuide;
  for (const FluidTables& f : library()) {
    SCOPED_TRACE(f.fluid);
    ASSERT_TRUE(rows.count(f.fluid));
    const std::vector<std::string>& cells = rows.at(f.fluid);
    ASSERT_EQ(cells.size(), f.columns.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const std::vector<double> shown = numbers(cells[c]);
      ASSERT_EQ(shown.size(), f.columns[c].size()) << cells[c];
      for (std::size_t i = 0; i < shown.size(); ++i) {
        // Printed to at most three decimals.
        EXPECT_NEAR(shown[i], f.columns[c][i], 5e-4 + 1e-9 * shown[i]) << cells[c];
      }
    }
    // Only the fluids whose vapour has an equation of state say so.
    const bool eos = f.columns[3].size() == 4;
    EXPECT_EQ(cells[3].find("equation of state") != std::string::npos, eos) << cells[3];
  }
}

using PropertiesGuideValues = PropertyTest;

TEST_F(PropertiesGuideValues, SuperheatedWaterAtOneBarIsAsShown) {
  const auto rows = table_rows("T (C)");
  ASSERT_EQ(rows.size(), 4u) << kGuide;
  GLOR.TABS = 273.15;
  GLOR.PABS = 0.0;
  const int water = FTYPEI("WATER");
  for (const auto& [t, cells] : rows) {
    SCOPED_TRACE(t);
    ASSERT_EQ(cells.size(), 4u);
    const double tc = std::stod(t);
    const double h = XENTH(1.0e5, tc, 1.0, water, 0), cp = XCP(1.0e5, tc, 1.0, water, 0);
    EXPECT_NEAR(std::stod(cells[0]), h, 0.5);
    EXPECT_NEAR(std::stod(cells[3]), cp, 0.05);
    // The error against the reference enthalpy, as printed.
    EXPECT_NEAR(std::stod(cells[2]), 100.0 * (h / std::stod(cells[1]) - 1.0), 0.005);
  }
  // Within the cp table: no warning.
  EXPECT_EQ(listing().find("WARNING"), std::string::npos);
}

// The saturated liquid's FE at T, at the saturation pressure of T.
double saturated_liquid_enthalpy(double t, int fluid) { return XENTHS(XPRESS(t, fluid, 0), t, 0.0, fluid, 0); }

TEST_F(PropertiesGuideValues, EnthalpyScalesAreAsShown) {
  const auto rows = table_rows("Substance");
  ASSERT_EQ(rows.size(), 8u) << kGuide;
  GLOR.TABS = 273.15;
  GLOR.PABS = 0.0;
  for (const auto& [name, cells] : rows) {
    SCOPED_TRACE(name);
    ASSERT_EQ(cells.size(), 5u);
    const int fluid = FTYPEI(name);
    ASSERT_GT(fluid, 0);
    if (cells[0] == "none") {
      // Water: positive down to the lowest pressure of its table.
      EXPECT_GT(XENTHS(610.0, 0.0, 0.0, fluid, 0), 0.0);
    } else {
      // The saturated liquid's FE changes sign at the temperature shown.
      const double t = std::stod(cells[0]);
      EXPECT_LT(saturated_liquid_enthalpy(t - 0.006, fluid), 0.0);
      EXPECT_GT(saturated_liquid_enthalpy(t + 0.006, fluid), 0.0);
    }
    const double p0 = XPRESS(0.0, fluid, 0);
    EXPECT_NEAR(std::stod(cells[1]), XENTHS(p0, 0.0, 0.0, fluid, 0), 0.5);
    EXPECT_NEAR(std::stod(cells[2]), XENTHS(p0, 0.0, 1.0, fluid, 0), 0.5);
    const double h = XENTH(20.0e5, 20.0, 0.0, fluid, 0);
    EXPECT_NEAR(std::stod(cells[3]), h, 0.5);
    EXPECT_NEAR(std::stod(cells[4]), XTEMP(10.0e5, h, 0.0, fluid, 0), 0.005 + 1e-9);
  }
  EXPECT_EQ(listing().find("WARNING"), std::string::npos);
}

// A table of liquid specific heats: the library's XCP, the published value
// and the difference in per cent, by temperature.
void check_liquid_cp(const std::string& first, const char* fluid_name, double tolerance_percent) {
  const auto rows = table_rows(first);
  ASSERT_EQ(rows.size(), 6u) << first;
  GLOR.TABS = 273.15;
  GLOR.PABS = 0.0;
  const int fluid = FTYPEI(fluid_name);
  for (const auto& [t, cells] : rows) {
    SCOPED_TRACE(first + " " + t);
    ASSERT_EQ(cells.size(), 3u);
    const double tc = std::stod(t);
    const double cp = XCP(XPRESS(tc, fluid, 0) + 1.0e5, tc, 0.0, fluid, 0);
    EXPECT_NEAR(std::stod(cells[0]), cp, 0.05 + 1e-9);
    EXPECT_NEAR(std::stod(cells[2]), 100.0 * (cp / std::stod(cells[1]) - 1.0), tolerance_percent);
  }
}

TEST_F(PropertiesGuideValues, LiquidSpecificHeatsAreAsShown) {
  check_liquid_cp("Liquid ammonia, T (C)", "AMMONIA", 0.05 + 1e-9);
  check_liquid_cp("Liquid water, T (C)", "WATER", 0.005 + 1e-9);
  EXPECT_EQ(listing().find("WARNING"), std::string::npos);
}

}  // namespace
