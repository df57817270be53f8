// Thermodynamic consistency of the built-in fluids: a fluid's enthalpy,
// specific heat, density and saturation line are not independent, and each
// fluid's tables and correlations must obey the relations that tie them.
// - Throttling: the temperature change at constant enthalpy that XENTH and
//   XTEMP give against the integral of the Joule-Thomson coefficient
//   -v (1 - T beta) / cp made of the fluid's own XRHO and XCP
//   (joule_thomson.h), for the liquids and for the refrigerant vapours.
// - The enthalpy of the liquid rises with temperature by its specific heat.
// - Clausius-Clapeyron: the latent heat against T (1/rho_v - 1/rho_l) dPs/dT
//   from the saturated densities and the slope of the saturation pressure.
// Every row names the fluid, the pressures and the temperature, and gives
// the library's figure and the thermodynamic one (also recorded as the test
// properties "library" and "thermodynamics"). Temperatures are kelvin and
// pressures pascal absolute (TABS = PABS = 0).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "joule_thomson.h"
#include "properties/properties.h"
#include "property_fixture.h"

namespace {

using prop_test::JouleThomson;
using prop_test::PropertyTest;

enum Fluid { kAmmonia = 1, kWater, kAir, kHumidAir, kR11, kR114, kR12, kR21, kR22, kR502 };

constexpr double kBar = 1e5;

std::string fluid_name(int ff) { return std::string(FTYPEC(ff).trimmed()); }

template <typename... A>
std::string text(const char* f, A... a) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, f, a...);
  return buffer;
}

// A figure of the library against the thermodynamic one, kept with the test
// so that a run with --gtest_output shows the margin of passing rows too.
void record(double library, double thermodynamics) {
  ::testing::Test::RecordProperty("library", text("%.6g", library));
  ::testing::Test::RecordProperty("thermodynamics", text("%.6g", thermodynamics));
}

// The temperature change of a throttle from (p1, t) to p2 through the
// library's enthalpy: XTEMP(p2, XENTH(p1, t)) - t on the side x selects.
double library_change(int ff, double x, double p1, double t, double p2) {
  return XTEMP(p2, XENTH(p1, t, x, ff, 0), x, ff, 0) - t;
}

// ---------------------------------------------------------------- liquid

// The rows' fixture: kelvin and pascal absolute (TABS and PABS 0).
template <class Row>
class AbsoluteScale : public PropertyTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    PropertyTest::SetUp();
    offsets(0.0, 0.0);
  }
};

struct LiquidRow {
  int ff;
  double p1, p2;  // Pa
  double t;       // K, inside the liquid specific-heat table and below Ts(p2) - 2 K
};

std::string pressures(double p1, double p2) { return text("%g bar -> %g bar", p1 / kBar, p2 / kBar); }

// Per fluid and pressure pair: a cold temperature 5 K or more inside the
// start of the specific-heat table, a middle one and one 3 to 4 K below the
// saturation temperature at the lower pressure.
// clang-format off
const LiquidRow kLiquidRows[] = {
    {kWater,    20e5, 10e5, 283.15}, {kWater,    20e5, 10e5, 373.15}, {kWater,    20e5, 10e5, 450.15},
    {kWater,     5e5,  1e5, 283.15}, {kWater,     5e5,  1e5, 323.15}, {kWater,     5e5,  1e5, 369.15},
    {kAmmonia,  20e5, 10e5, 213.15}, {kAmmonia,  20e5, 10e5, 253.15}, {kAmmonia,  20e5, 10e5, 295.15},
    {kAmmonia,   5e5,  1e5, 213.15}, {kAmmonia,   5e5,  1e5, 223.15}, {kAmmonia,   5e5,  1e5, 236.15},
    {kR11,      20e5, 10e5, 223.15}, {kR11,      20e5, 10e5, 303.15}, {kR11,      20e5, 10e5, 379.15},
    {kR11,       5e5,  1e5, 223.15}, {kR11,       5e5,  1e5, 263.15}, {kR11,       5e5,  1e5, 293.15},
    {kR12,      20e5, 10e5, 203.15}, {kR12,      20e5, 10e5, 273.15}, {kR12,      20e5, 10e5, 311.15},
    {kR12,       5e5,  1e5, 203.15}, {kR12,       5e5,  1e5, 223.15}, {kR12,       5e5,  1e5, 240.15},
    {kR21,      20e5, 10e5, 213.15}, {kR21,      20e5, 10e5, 273.15}, {kR21,      20e5, 10e5, 356.15},
    {kR21,       5e5,  1e5, 213.15}, {kR21,       5e5,  1e5, 253.15}, {kR21,       5e5,  1e5, 278.15},
    {kR22,      20e5, 10e5, 213.15}, {kR22,      20e5, 10e5, 253.15}, {kR22,      20e5, 10e5, 293.15},
    {kR22,       5e5,  1e5, 208.15}, {kR22,       5e5,  1e5, 218.15}, {kR22,       5e5,  1e5, 229.15},
    {kR114,     20e5, 10e5, 223.15}, {kR114,     20e5, 10e5, 293.15}, {kR114,     20e5, 10e5, 353.15},
    {kR114,      5e5,  1e5, 223.15}, {kR114,      5e5,  1e5, 253.15}, {kR114,      5e5,  1e5, 273.15},
    {kR502,     20e5, 10e5, 213.15}, {kR502,     20e5, 10e5, 253.15}, {kR502,     20e5, 10e5, 289.15},
    {kR502,      5e5,  1e5, 208.15}, {kR502,      5e5,  1e5, 215.15}, {kR502,      5e5,  1e5, 224.15},
};
// clang-format on

void PrintTo(const LiquidRow& r, std::ostream* os) {
  *os << fluid_name(r.ff) << " liquid, " << pressures(r.p1, r.p2) << ", " << r.t << " K";
}

std::string liquid_row_name(const ::testing::TestParamInfo<LiquidRow>& info) {
  const LiquidRow& r = info.param;
  return text("%s_%gto%gbar_%dK", fluid_name(r.ff).c_str(), r.p1 / kBar, r.p2 / kBar,
              static_cast<int>(std::lround(r.t)));
}

class LiquidThrottling : public AbsoluteScale<LiquidRow> {
 protected:
  std::string row() const {
    const LiquidRow& r = GetParam();
    return text("%s liquid, %s, from %.2f K", fluid_name(r.ff).c_str(), pressures(r.p1, r.p2).c_str(), r.t);
  }
};

// The liquid barely changes its temperature when throttled: a little warmer
// for most, as T beta < 1. A saturated enthalpy and a specific-heat table
// that disagree with each other show up as a temperature change of many
// kelvin.
TEST_P(LiquidThrottling, TemperatureChangeIsTheJouleThomsonIntegral) {
  const LiquidRow& r = GetParam();
  double library = 0.0, thermodynamics = 0.0;
  ASSERT_LT(r.t, XTEMPS(r.p2, r.ff, 0) - 2.0) << row() << ": the liquid would boil on the way";
  const std::string out = printed([&] {
    library = library_change(r.ff, 0.0, r.p1, r.t, r.p2);
    thermodynamics = JouleThomson{r.ff, 0.0}.change(r.p1, r.t, r.p2);
  });
  record(library, thermodynamics);
  EXPECT_LE(std::fabs(library - thermodynamics), 0.5)
      << row() << ": library dT = " << text("%+.3f", library)
      << " K, thermodynamics dT = " << text("%+.3f", thermodynamics) << " K";
  EXPECT_EQ(out, "") << row() << ": a property left its range";
}

// Over 10 K at the higher pressure the enthalpy rises by the mean of the
// specific heat times 10 K.
TEST_P(LiquidThrottling, EnthalpyRisesByTheSpecificHeat) {
  const LiquidRow& r = GetParam();
  ASSERT_LT(r.t + 5.0, XTEMPS(r.p1, r.ff, 0)) << row() << ": the span reaches saturation";
  double slope = 0.0, mean_cp = 0.0;
  const std::string out = printed([&] {
    slope = (XENTH(r.p1, r.t + 5.0, 0.0, r.ff, 0) - XENTH(r.p1, r.t - 5.0, 0.0, r.ff, 0)) / 10.0;
    // Simpson's rule on 20 intervals: exact for the table's straight lines
    // but where a grid point falls inside an interval.
    constexpr int n = 20;
    const double step = 10.0 / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double w = i == 0 || i == n ? 1.0 : i % 2 == 1 ? 4.0 : 2.0;
      sum += w * XCP(r.p1, r.t - 5.0 + i * step, 0.0, r.ff, 0);
    }
    mean_cp = sum * step / 3.0 / 10.0;
  });
  record(slope, mean_cp);
  EXPECT_LE(std::fabs(slope - mean_cp), 0.01 * mean_cp)
      << fluid_name(r.ff) << " liquid at " << r.p1 / kBar << " bar, " << text("%.2f", r.t - 5.0) << " to "
      << text("%.2f", r.t + 5.0) << " K: library dh/dT = " << text("%.2f", slope)
      << " J/(kg K), mean specific heat = " << text("%.2f", mean_cp) << " J/(kg K)";
  EXPECT_EQ(out, "") << fluid_name(r.ff) << " liquid at " << r.p1 / kBar << " bar around " << r.t
                     << " K: a property left its range";
}

INSTANTIATE_TEST_SUITE_P(Consistency, LiquidThrottling, ::testing::ValuesIn(kLiquidRows), liquid_row_name);

// ---------------------------------------------------------------- vapour

struct VapourRow {
  int ff;
  double p1, p2;     // Pa
  double superheat;  // K above the saturation temperature at p1
};

// The refrigerant vapours whose density and specific heat come from one
// equation of state, 5 and 30 K above saturation for both pressure pairs;
// R21 (its specific heat a table of T alone from 288.15 K) 5 K above, from
// 5 bar to 1.5 bar, where the vapour stays inside its table: at 1 bar the
// integral from Ts = 281.7 K reads the given 322.3 J/(kg K) below 288.15 K
// (with a range warning) and then steps up to the implied values over 8.4 K,
// and comes out 3.5 K warm.
std::vector<VapourRow> vapour_rows() {
  std::vector<VapourRow> rows;
  for (const int ff : {kR11, kR12, kR114, kR22, kR502})
    for (const auto& [p1, p2] : {std::pair{20e5, 10e5}, std::pair{5e5, 1e5}})
      for (const double superheat : {5.0, 30.0}) rows.push_back({ff, p1, p2, superheat});
  rows.push_back({kR21, 5e5, 1.5e5, 5.0});
  return rows;
}

void PrintTo(const VapourRow& r, std::ostream* os) {
  *os << fluid_name(r.ff) << " vapour, " << pressures(r.p1, r.p2) << ", " << r.superheat << " K above saturation";
}

std::string vapour_row_name(const ::testing::TestParamInfo<VapourRow>& info) {
  const VapourRow& r = info.param;
  // Test names take no '.': 1.5 bar is "1p5bar".
  std::string name = text("%s_%gto%gbar_%gKabove", fluid_name(r.ff).c_str(), r.p1 / kBar, r.p2 / kBar, r.superheat);
  std::replace(name.begin(), name.end(), '.', 'p');
  return name;
}

class VapourThrottling : public AbsoluteScale<VapourRow> {};

// A superheated vapour cools markedly when throttled (T beta > 1).
TEST_P(VapourThrottling, TemperatureChangeIsTheJouleThomsonIntegral) {
  const VapourRow& r = GetParam();
  double t = 0.0, library = 0.0, thermodynamics = 0.0;
  const std::string out = printed([&] {
    t = XTEMPS(r.p1, r.ff, 0) + r.superheat;
    library = library_change(r.ff, 1.0, r.p1, t, r.p2);
    thermodynamics = JouleThomson{r.ff, 1.0}.change(r.p1, t, r.p2);
  });
  record(library, thermodynamics);
  const std::string row = text("%s vapour, %s, from %.2f K (%g K above saturation)", fluid_name(r.ff).c_str(),
                               pressures(r.p1, r.p2).c_str(), t, r.superheat);
  EXPECT_LE(std::fabs(library - thermodynamics), 1.5)
      << row << ": library dT = " << text("%+.3f", library)
      << " K, thermodynamics dT = " << text("%+.3f", thermodynamics) << " K";
  EXPECT_EQ(out, "") << row << ": a property left its range";
}

INSTANTIATE_TEST_SUITE_P(Consistency, VapourThrottling, ::testing::ValuesIn(vapour_rows()), vapour_row_name);

// ---------------------------------------------------------------- saturation

struct SaturationRow {
  int ff;
  double p;          // Pa, or 0: the saturation pressure at celsius
  double tolerance;  // relative
  double celsius = 0.0;
};

// From 1 to 20 bar, 3 %; towards the critical point, up to where the
// saturated enthalpies begin to bend to their given near-critical values,
// 1 % (water's 1.5 %: its tables and its saturated vapour density are
// tables of their own, iapws's with anchor corrections).
std::vector<SaturationRow> saturation_rows() {
  std::vector<SaturationRow> rows;
  for (const int ff : {kWater, kAmmonia, kR11, kR12, kR21, kR22, kR114, kR502})
    for (const double bar : {1.0, 2.0, 4.0, 6.0, 10.0, 14.0, 18.0, 20.0}) rows.push_back({ff, bar * kBar, 0.03});
  const struct {
    int ff;
    double celsius;
  } near_critical[] = {{kWater, 250.0},  {kWater, 315.0},  {kAmmonia, 80.0}, {kAmmonia, 89.0}, {kR11, 150.0},
                       {kR11, 175.0},    {kR12, 80.0},     {kR12, 95.0},     {kR21, 140.0},   {kR21, 150.0},
                       {kR22, 70.0},     {kR22, 80.0},     {kR114, 110.0},   {kR114, 125.0},  {kR502, 55.0},
                       {kR502, 65.0}};
  for (const auto& r : near_critical)
    rows.push_back({r.ff, 0.0, r.ff == kWater ? 0.015 : 0.01, r.celsius});
  return rows;
}

void PrintTo(const SaturationRow& r, std::ostream* os) {
  if (r.p > 0.0) *os << fluid_name(r.ff) << " at " << r.p / kBar << " bar";
  else *os << fluid_name(r.ff) << " at " << r.celsius << " C";
}

std::string saturation_row_name(const ::testing::TestParamInfo<SaturationRow>& info) {
  const SaturationRow& r = info.param;
  return r.p > 0.0 ? text("%s_%gbar", fluid_name(r.ff).c_str(), r.p / kBar)
                   : text("%s_%gC", fluid_name(r.ff).c_str(), r.celsius);
}

class ClausiusClapeyron : public AbsoluteScale<SaturationRow> {};

// The latent heat the saturated enthalpies give is the one the saturation
// line's slope and the change of volume demand:
// L = T (1/rho_v - 1/rho_l) dPs/dT.
TEST_P(ClausiusClapeyron, LatentHeatFollowsTheSaturationSlope) {
  const SaturationRow& r = GetParam();
  double t = 0.0, library = 0.0, thermodynamics = 0.0;
  const double p = r.p > 0.0 ? r.p : XPRESS(r.celsius + 273.15, r.ff, 0);
  const std::string out = printed([&] {
    t = XTEMPS(p, r.ff, 0);
    library = XENTHS(p, t, 1.0, r.ff, 0) - XENTHS(p, t, 0.0, r.ff, 0);
    const double dv = 1.0 / XRHOS(p, t, 1.0, r.ff, 0) - 1.0 / XRHOS(p, t, 0.0, r.ff, 0);
    constexpr double dt = 0.05;
    const double dps_dt = (XPRESS(t + dt, r.ff, 0) - XPRESS(t - dt, r.ff, 0)) / (2.0 * dt);
    thermodynamics = t * dv * dps_dt;
  });
  record(library, thermodynamics);
  const std::string row = text("%s at %g bar, Ts = %.2f K", fluid_name(r.ff).c_str(), p / kBar, t);
  EXPECT_LE(std::fabs(library - thermodynamics), r.tolerance * thermodynamics)
      << row << ": library latent heat = " << text("%.1f", library / 1e3)
      << " kJ/kg, T dv dPs/dT = " << text("%.1f", thermodynamics / 1e3) << " kJ/kg ("
      << text("%+.2f", 100.0 * (library / thermodynamics - 1.0)) << " %)";
  EXPECT_EQ(out, "") << row << ": a property left its range";
}

INSTANTIATE_TEST_SUITE_P(Consistency, ClausiusClapeyron, ::testing::ValuesIn(saturation_rows()),
                         saturation_row_name);

}  // namespace
