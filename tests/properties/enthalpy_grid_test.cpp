// The enthalpy off saturation on fine grids of temperatures: XENTH at
// every 0.05 K of a pressure's liquid and vapour, on grids shifted by
// fractions of the step, lies on the smooth curve through its neighbours,
// never falls as the temperature rises (XTEMP has one answer), and is the
// saturated enthalpy plus the integral of the specific heat: exactly (to
// 1e-9) the integral of a table's straight-line reading, computed apart
// from the library, and within the tolerance of Simpson's rule the
// integral of a closed form (the refrigerant vapours' equations of state).
// A liquid throttled from 20 to 10 bar at every 0.05 K changes its
// temperature as thermodynamics has it. An integral that stops on two of
// its levels that agree by chance fails all of them: the enthalpy of one
// temperature is then off by up to a kelvin's worth while its neighbours
// are not. Temperatures are kelvin and pressures pascal absolute (TABS =
// PABS = 0).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "joule_thomson.h"
#include "knot_integral.h"
#include "properties/data/tables.h"
#include "properties/properties.h"
#include "property_fixture.h"

namespace {

using prop_test::JouleThomson;
using prop_test::PropertyTest;

enum Fluid { kAmmonia = 1, kWater, kAir, kHumidAir, kR11, kR114, kR12, kR21, kR22, kR502 };

constexpr double kStep = 0.05;         // K
constexpr double kShifts[] = {0.0, 0.011, 0.023, 0.037};  // K: the grids' offsets
constexpr double kBars[] = {1.0, 2.0, 5.0, 10.0, 15.0, 20.0, 30.0};
constexpr double kExact = 1e-9;        // a table's integral, relative
constexpr double kTolerance = 1e-5;    // Simpson's rule of a closed form, relative
constexpr double kSmooth = 0.01;       // K: largest departure from the smooth curve
constexpr double kThrottle = 0.5;      // K: throttled liquid against thermodynamics
constexpr double kVapourSpan = 50.0;   // K above saturation

// A fluid and where its tables of T hold: the liquid specific heat's first
// temperature and the vapour's range (its conductivity's end for the vapours
// whose specific heat is their equation of state); the specific-heat tables
// of its liquid and vapour (null: an equation of state).
struct Grid {
  int ff;
  double liquid_from, vapour_from, vapour_to;  // K
  const prop_data::TemperatureTable *liquid, *vapour;
};

const Grid kGrids[] = {{kAmmonia, 195.45, 195.45, 363.45, &prop_data::kPCP15, &prop_data::kPCP16},
                       {kWater, 273.16, 273.16, 624.41, &prop_data::kPCP01, &prop_data::kPCP02},
                       {kR11, 199.95, 0.0, 471.71, &prop_data::kPCP03, nullptr},
                       {kR114, 199.85, 0.0, 418.75, &prop_data::kPCP11, nullptr},
                       {kR12, 177.6, 0.0, 384.66, &prop_data::kPCP05, nullptr},
                       {kR21, 188.15, 288.15, 451.81, &prop_data::kPCP07, &prop_data::kPCP08},
                       {kR22, 199.85, 0.0, 369.05, &prop_data::kPCP09, nullptr},
                       {kR502, 199.15, 0.0, 355.15, &prop_data::kPCP13, nullptr}};

// The first grid temperature two steps inside a table that begins at t0.
double inside(double t0) { return std::ceil(t0 / kStep) * kStep + 2.0 * kStep; }

std::string fluid_name(int ff) { return std::string(FTYPEC(ff).trimmed()); }

void PrintTo(const Grid& g, std::ostream* os) { *os << fluid_name(g.ff); }
std::string grid_name(const ::testing::TestParamInfo<Grid>& info) { return fluid_name(info.param.ff); }

class EnthalpyGrid : public PropertyTest, public ::testing::WithParamInterface<Grid> {
 protected:
  void SetUp() override {
    PropertyTest::SetUp();
    offsets(0.0, 0.0);
  }
};

// The worst of one side at one pressure.
struct Scan {
  double departure = 0.0, at = 0.0;  // K, K
  int falls = 0;
  double fall_at = 0.0;
  double off = 0.0, off_at = 0.0;  // from the integral, relative; K
};

// The integral of a closed form's XCP over one grid step: Gauss-Legendre
// with three points, exact for a polynomial of degree five.
double gauss3(double p, double x, int ff, double a, double b) {
  const double m = 0.5 * (a + b), r = 0.5 * (b - a), d = r * std::sqrt(0.6);
  return r * (5.0 * XCP(p, m - d, x, ff, 0) + 8.0 * XCP(p, m, x, ff, 0) + 5.0 * XCP(p, m + d, x, ff, 0)) / 9.0;
}

// XENTH on the grid from `from` to `to` (K), the side x selects, whose
// specific heat reads tab (null: a closed form).
Scan scan(int ff, double p, double x, double from, double to, const prop_data::TemperatureTable* tab) {
  const int n = static_cast<int>((to - from) / kStep);
  std::vector<double> h(n + 1), cp(n + 1);
  const double ts = XTEMPS(p, ff, 0), hs = XENTHS(p, ts, x, ff, 0);
  Scan s;
  double integral = 0.0, before = ts;  // the integral from ts up to `before`
  for (int i = 0; i <= n; ++i) {
    const double t = from + i * kStep;
    h[i] = XENTH(p, t, x, ff, 0);
    cp[i] = XCP(p, t, x, ff, 0);
    integral += tab != nullptr ? prop_test::knot_integral(*tab, p, x, ff, before, t) : gauss3(p, x, ff, before, t);
    before = t;
    const double off = std::fabs((h[i] - hs) - integral) / std::fabs(integral);
    if (off > s.off) s.off = off, s.off_at = t;
  }
  for (int i = 2; i + 2 <= n; ++i) {
    // The cubic through the two neighbours on each side.
    const double smooth = (-h[i - 2] + 4.0 * h[i - 1] + 4.0 * h[i + 1] - h[i + 2]) / 6.0;
    const double departure = std::fabs(h[i] - smooth) / cp[i];
    if (departure > s.departure) s.departure = departure, s.at = from + i * kStep;
  }
  for (int i = 0; i < n; ++i)
    if (!(h[i + 1] > h[i])) ++s.falls, s.fall_at = from + i * kStep;
  return s;
}

TEST_P(EnthalpyGrid, EnthalpyIsTheIntegralSmoothAndRisesWithTemperature) {
  const Grid& g = GetParam();
  for (const double bar : kBars) {
    const double p = bar * 1e5;
    const double ts = XTEMPS(p, g.ff, 0);
    struct Side {
      const char* name;
      double x, from, to;
      const prop_data::TemperatureTable* tab;
    };
    const Side sides[] = {{"liquid", 0.0, inside(g.liquid_from), ts - kStep, g.liquid},
                          {"vapour", 1.0, std::max(ts + kStep, inside(g.vapour_from)),
                           std::min(ts + kVapourSpan, g.vapour_to - kStep), g.vapour}};
    for (const Side& side : sides) {
      // Inside the tables: a side whose integral would start below its
      // table (R21's vapour saturates below 288.15 K up to 1.28 bar) is
      // left out.
      if (side.to - side.from < 10.0 * kStep || (side.x > 0.0 && ts < g.vapour_from)) continue;
      for (const double shift : kShifts) {
        Scan s;
        const std::string out = printed([&] { s = scan(g.ff, p, side.x, side.from + shift, side.to, side.tab); });
        const std::string row = fluid_name(g.ff) + " " + side.name + " at " + std::to_string(bar) +
                                " bar, grid shifted by " + std::to_string(shift) + " K";
        EXPECT_LE(s.departure, kSmooth) << row << ": " << s.departure << " K off the smooth curve at " << s.at
                                        << " K";
        EXPECT_EQ(s.falls, 0) << row << ": the enthalpy falls as T rises, last at " << s.fall_at << " K";
        EXPECT_LE(s.off, side.tab != nullptr ? kExact : kTolerance)
            << row << ": " << s.off << " of the integral off it at " << s.off_at << " K";
        EXPECT_EQ(out, "") << row << ": a property left its range";
      }
    }
  }
}

// A liquid taken from 20 to 10 bar at one enthalpy, at every 0.05 K of its
// specific-heat table from 1 K inside it (ammonia's liquid density begins
// 0.7 K above its specific heat, and a throttled liquid may cool a little)
// up to 2 K below saturation at 10 bar, against the Joule-Thomson integral
// of its own density and specific heat.
TEST_P(EnthalpyGrid, LiquidThrottledAtEveryTemperatureKeepsToThermodynamics) {
  const Grid& g = GetParam();
  constexpr double p1 = 20e5, p2 = 10e5;
  const JouleThomson liquid{g.ff, 0.0, 0.05, 4};
  double worst = 0.0, at = 0.0;
  const std::string out = printed([&] {
    const double top = XTEMPS(p2, g.ff, 0) - 2.0;
    for (double t = inside(g.liquid_from + 0.9); t < top; t += kStep) {
      const double library = XTEMP(p2, XENTH(p1, t, 0.0, g.ff, 0), 0.0, g.ff, 0) - t;
      const double miss = std::fabs(library - liquid.change(p1, t, p2));
      if (miss > worst) worst = miss, at = t;
    }
  });
  EXPECT_LE(worst, kThrottle) << fluid_name(g.ff) << " liquid, 20 to 10 bar: " << worst << " K from thermodynamics at "
                              << at << " K";
  EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Consistency, EnthalpyGrid, ::testing::ValuesIn(kGrids), grid_name);

}  // namespace
