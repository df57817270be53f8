// The tables of docs/PROPERTIES.md against the library: the valid range of
// every table per fluid, the water-vapour enthalpies and specific heats at
// 1 bar that show the error of a superheated vapour, the enthalpy scale of
// each fluid, the liquid specific heats of ammonia and water against the
// published values the guide prints beside them, and the liquid and vapour
// lines: what a pressure change does to a liquid's FE and temperature, the
// R21 vapour below its specific-heat table, the given specific heats kept
// at their grid points, and the consistency figures of the table data.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "joule_thomson.h"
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
       {ranges(kPTS16), ranges(kPETH15, kPETH16), ranges(kPCP15, kPCND15, kPVSC15), ranges(kPCP16, kPCND16, kPVSC16),
        ranges(kPRHO15, kPRHO16)}},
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

// The guide's figures are in degrees Celsius and pascal absolute.
class PropertiesGuideValues : public PropertyTest {
 protected:
  void SetUp() override {
    PropertyTest::SetUp();
    GLOR.TABS = 273.15;
    GLOR.PABS = 0.0;
  }
};

TEST_F(PropertiesGuideValues, SuperheatedWaterAtOneBarIsAsShown) {
  const auto rows = table_rows("T (C)");
  ASSERT_EQ(rows.size(), 4u) << kGuide;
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

// A table of a liquid property: the library's value (times scale, in the
// unit of the table), the published value and the difference in per cent,
// by temperature; the library's value shown to the last digit.
using LiquidProperty = double (*)(double, double, double, int, int);
void check_liquid_property(const std::string& first, const char* fluid_name, LiquidProperty f, double scale,
                           double value_tolerance, double tolerance_percent) {
  const auto rows = table_rows(first);
  ASSERT_EQ(rows.size(), 6u) << first;
  const int fluid = FTYPEI(fluid_name);
  for (const auto& [t, cells] : rows) {
    SCOPED_TRACE(first + " " + t);
    ASSERT_EQ(cells.size(), 3u);
    const double tc = std::stod(t);
    const double value = scale * f(XPRESS(tc, fluid, 0) + 1.0e5, tc, 0.0, fluid, 0);
    EXPECT_NEAR(std::stod(cells[0]), value, value_tolerance + 1e-9);
    EXPECT_NEAR(std::stod(cells[2]), 100.0 * (value / std::stod(cells[1]) - 1.0), tolerance_percent + 1e-9);
  }
}

TEST_F(PropertiesGuideValues, LiquidSpecificHeatsAreAsShown) {
  check_liquid_property("Liquid ammonia, T (C)", "AMMONIA", XCP, 1.0, 0.05, 0.05);
  check_liquid_property("Liquid water, T (C)", "WATER", XCP, 1.0, 0.05, 0.005);
  EXPECT_EQ(listing().find("WARNING"), std::string::npos);
}

// The README of the table data, which the table generator writes.
std::string table_data_readme() {
  std::ifstream in(tna_test::data_path("../../properties/data/README.md"));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Liquid ammonia's viscosity and conductivity against iapws (µPa s and
// mW/(m K)), and the table of how far each transport table of water and
// ammonia lies from iapws: the rows the table generator wrote into
// properties/data/README.md.
TEST_F(PropertiesGuideValues, TransportPropertiesAreAsShown) {
  check_liquid_property("Liquid ammonia viscosity, T (C)", "AMMONIA", XVISC, 1e6, 0.05, 0.05);
  check_liquid_property("Liquid ammonia conductivity, T (C)", "AMMONIA", XCOND, 1e3, 0.05, 0.05);
  EXPECT_EQ(listing().find("WARNING"), std::string::npos);
  const std::string readme = table_data_readme();
  const auto rows = table_rows("Transport table");
  ASSERT_EQ(rows.size(), 8u) << kGuide;
  for (const auto& [name, cells] : rows) {
    SCOPED_TRACE(name);
    ASSERT_EQ(cells.size(), 3u);
    const std::string row = "| " + name + " | " + cells[0] + " | " + cells[1] + " | " + cells[2] + " |";
    EXPECT_NE(readme.find(row), std::string::npos) << row;
  }
}

// ---------------------------------------------------- liquid and vapour lines

template <typename... A>
std::string printf_text(const char* f, A... a) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, f, a...);
  return buffer;
}

// The change of a liquid's enthalpy from p1 to p2 at temperature t that
// thermodynamics gives, the integral of v (1 - T beta) dP, with v and beta
// from XRHO (Simpson's rule on 20 intervals).
double isothermal_enthalpy_change(int fluid, double t, double p1, double p2) {
  constexpr int n = 20;
  constexpr double dt = 0.05;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double p = p1 + (p2 - p1) * i / n;
    const double w = i == 0 || i == n ? 1.0 : i % 2 == 1 ? 4.0 : 2.0;
    const double v = 1.0 / XRHO(p, t, 0.0, fluid, 0);
    const double dv = 1.0 / XRHO(p, t + dt, 0.0, fluid, 0) - 1.0 / XRHO(p, t - dt, 0.0, fluid, 0);
    const double beta = dv / (2.0 * dt * v);
    sum += w * v * (1.0 - (t + GLOR.TABS) * beta);
  }
  return sum * (p2 - p1) / n / 3.0;
}

// The liquid taken from 20 to 10 bar: FE at one temperature, temperature at
// one FE, each beside thermodynamics, and the bound of a friction pipe's
// warming; at 0 C, or where the liquid's tables begin above it (water).
TEST_F(PropertiesGuideValues, LiquidLinesAreAsShown) {
  const auto rows = table_rows("Liquid");
  ASSERT_EQ(rows.size(), 8u) << kGuide;
  constexpr double p1 = 20.0e5, p2 = 10.0e5;
  double r21_warms = -1.0, r21_bound = -1.0;  // for the example of the text
  for (const auto& [name, cells] : rows) {
    SCOPED_TRACE(name);
    ASSERT_EQ(cells.size(), 7u);
    const int fluid = FTYPEI(name);
    ASSERT_GT(fluid, 0);
    const double t = std::stod(cells[0]);
    if (t != 0.0) {
      EXPECT_NE(printed([&] { XENTH(p1, 0.0, 0.0, fluid, 0); }).find("WARNING"), std::string::npos)
          << "0 C would do";
    }
    double ts = 0.0, fe_change = 0.0, isothermal = 0.0, throttled = 0.0, joule_thomson = 0.0, bound = 0.0;
    const std::string out = printed([&] {
      ts = XTEMPS(p2, fluid, 0);
      fe_change = XENTH(p2, t, 0.0, fluid, 0) - XENTH(p1, t, 0.0, fluid, 0);
      isothermal = isothermal_enthalpy_change(fluid, t, p1, p2);
      throttled = XTEMP(p2, XENTH(p1, t, 0.0, fluid, 0), 0.0, fluid, 0) - t;
      const prop_test::JouleThomson liquid{fluid, 0.0};
      joule_thomson = liquid.change(p1, t, p2);
      bound = (p1 - p2) / (XRHO(p1, t, 0.0, fluid, 0) * XCP(p1, t, 0.0, fluid, 0));
    });
    EXPECT_EQ(out, "");
    EXPECT_NEAR(std::stod(cells[1]), ts, 0.05 + 1e-9);
    EXPECT_LT(t, ts) << "no liquid at 10 bar";
    EXPECT_NEAR(std::stod(cells[2]), fe_change, 0.5);
    EXPECT_NEAR(std::stod(cells[3]), isothermal, 0.5);
    EXPECT_NEAR(std::stod(cells[4]), throttled, 0.005 + 1e-9);
    EXPECT_NEAR(std::stod(cells[5]), joule_thomson, 0.005 + 1e-9);
    EXPECT_NEAR(std::stod(cells[6]), bound, 0.005 + 1e-9);
    if (name == "R21") r21_warms = throttled, r21_bound = bound;
  }
  ASSERT_GT(r21_bound, 0.0) << "no R21 row";
  const std::string text = tna_test::guide::flat(
      tna_test::guide::section(tna_test::guide::read("PROPERTIES.md"), "## Liquid and vapour lines"));
  const std::string example = printf_text("warms by %.2f K, against a bound of %.2f K", r21_warms, r21_bound);
  EXPECT_NE(text.find(example), std::string::npos) << "R21: " << example;
}

// R21's vapour throttled from 5 bar into and short of the pressures where
// its enthalpy integrates below the vapour specific-heat table.
TEST_F(PropertiesGuideValues, R21VapourBelowItsTableIsAsShown) {
  const auto rows = table_rows("R21 vapour from 5 bar, 5 K above saturation, to (bar)");
  ASSERT_EQ(rows.size(), 2u) << kGuide;
  const int r21 = FTYPEI("R21");
  constexpr double p1 = 5.0e5;
  for (const auto& [bar, cells] : rows) {
    SCOPED_TRACE(bar);
    ASSERT_EQ(cells.size(), 3u);
    const double p2 = std::stod(bar) * 1.0e5;
    double library = 0.0, thermodynamics = 0.0;
    const std::string out = printed([&] {
      const double t = XTEMPS(p1, r21, 0) + 5.0;
      library = XTEMP(p2, XENTH(p1, t, 1.0, r21, 0), 1.0, r21, 0) - t;
      const prop_test::JouleThomson vapour{r21, 1.0};
      thermodynamics = vapour.change(p1, t, p2);
    });
    EXPECT_NEAR(std::stod(cells[0]), library, 0.005 + 1e-9);
    EXPECT_NEAR(std::stod(cells[1]), thermodynamics, 0.005 + 1e-9);
    if (cells[2] == "none") {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_NE(out.find("Temperature out of range for specific heat"), std::string::npos) << out;
      EXPECT_NE(out.find(cells[2]), std::string::npos) << out;
    }
  }
  // Where the table begins, against the saturation line.
  const std::string text = tna_test::guide::flat(
      tna_test::guide::section(tna_test::guide::read("PROPERTIES.md"), "## Liquid and vapour lines"));
  const double t0 = prop_data::kPCP08.t0;
  EXPECT_NE(text.find(printf_text("from %.2f K, above R21's saturation temperature at 1 bar (%.1f K)", t0,
                                  XTEMPS(1.0e5, r21, 0) + 273.15)),
            std::string::npos);
  EXPECT_NE(text.find(printf_text("Below %.2f bar, the saturation pressure at %.2f K",
                                  XPRESS(t0 - 273.15, r21, 0) / 1e5, t0)),
            std::string::npos);
}

// The given specific heats the tables keep at their grid points: the value
// XCP reads there, the point (the table's first or its range switch) and
// the band over which the table meets it, as the table generator lists it
// in properties/data/README.md.
TEST_F(PropertiesGuideValues, GivenSpecificHeatsKeptAreAsShown) {
  struct Kept {
    const char* fluid;
    double x;
    const prop_data::TemperatureTable& table;
    const char* generated;  // the table's row in the README
  };
  const std::map<std::string, Kept> tables = {
      {"R21 liquid", {"R21", 0.0, prop_data::kPCP07, "| PCP07 | R21 liquid |"}},
      {"R21 vapour", {"R21", 1.0, prop_data::kPCP08, "| PCP08 | R21 vapour |"}},
      {"R502 liquid", {"R502", 0.0, prop_data::kPCP13, "| PCP13 | R502 liquid |"}},
      {"AMMONIA liquid", {"AMMONIA", 0.0, prop_data::kPCP15, "| PCP15 | ammonia liquid |"}},
  };
  const std::string readme = table_data_readme();
  const auto rows = table_rows("Given value kept");
  ASSERT_EQ(rows.size(), 7u) << kGuide;
  for (const auto& [name, cells] : rows) {
    SCOPED_TRACE(name);
    ASSERT_EQ(cells.size(), 3u);
    const std::size_t comma = name.find(", ");
    ASSERT_NE(comma, std::string::npos);
    ASSERT_TRUE(tables.count(name.substr(0, comma)));
    const Kept& k = tables.at(name.substr(0, comma));
    const std::string where = name.substr(comma + 2);
    const double t = std::stod(cells[0]);
    const std::vector<double> band = numbers(cells[2]);
    ASSERT_EQ(band.size(), 2u) << cells[2];
    if (where == "first point") {
      EXPECT_NEAR(t, k.table.t0, 5e-4);
      EXPECT_NEAR(band[0], t, 5e-3);
    } else {
      ASSERT_EQ(where, "range switch");
      EXPECT_NEAR(t, k.table.t1, 5e-4);
      EXPECT_LT(band[0], t);
    }
    EXPECT_GT(band[1], t);
    // The generator's row of the table lists the band.
    const std::size_t row = readme.find(k.generated);
    ASSERT_NE(row, std::string::npos) << k.generated;
    const std::string line = readme.substr(row, readme.find('\n', row) - row);
    EXPECT_NE(line.find(cells[2]), std::string::npos) << line;
    // Read on its own side of the saturation line, at the decimal
    // temperature.
    const int fluid = FTYPEI(k.fluid);
    const double tc = t - GLOR.TABS, ps = XPRESS(tc, fluid, 0);
    const double cp = XCP(k.x == 0.0 ? ps + 1.0e5 : 0.5 * ps, tc, k.x, fluid, 0);
    EXPECT_NEAR(std::stod(cells[1]), cp, 1e-6 * cp);
  }
  EXPECT_EQ(listing().find("WARNING"), std::string::npos);
}

// The consistency figures of the guide are those the table generator wrote
// into properties/data/README.md: as written, but the latent heat below the
// near-critical band without its limit.
TEST(PropertiesGuide, ConsistencyFiguresAreThoseOfTheTableData) {
  const std::string readme = table_data_readme();
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  std::map<std::string, std::vector<std::string>> generated;
  for (const auto& [name, cells] : tna_test::guide::table_rows(readme, "substance"))
    generated[upper(name)] = cells;
  ASSERT_EQ(generated.size(), 8u) << "properties/data/README.md, Consistency";
  const auto rows = table_rows("Fluid, largest differences");
  ASSERT_EQ(rows.size(), generated.size()) << kGuide;
  for (const auto& [name, cells] : rows) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(generated.count(name));
    const std::vector<std::string>& g = generated.at(name);
    ASSERT_EQ(cells.size(), 4u);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(cells[0], g[0]);
    EXPECT_EQ(cells[1], g[1]);
    EXPECT_EQ(cells[2], g[2].substr(0, g[2].find(" (")));
    EXPECT_EQ(cells[3], g[3]);
  }
}

}  // namespace
