// The integral of a specific heat read from a table: exact against an
// independent integration of the table's straight-line reading (every
// table, spans inside, across and beyond its ranges), one warning for an
// integral that reads outside the table, and the temperature from an
// enthalpy in a few readings of the table.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "knot_integral.h"
#include "properties/data/tables.h"
#include "properties/library.h"
#include "properties/properties.h"
#include "property_fixture.h"

namespace {

using prop_test::knot_integral;
using prop_test::PropertyTest;

enum Fluid { kAmmonia = 1, kWater, kAir, kHumidAir, kR11, kR114, kR12, kR21, kR22, kR502 };

// Each specific-heat table and the side of a fluid that reads it.
struct TableSide {
  const char* name;
  int ff;
  double x;
  const prop_data::TemperatureTable* tab;
};
const TableSide kTables[] = {
    {"PCP15", kAmmonia, 0.0, &prop_data::kPCP15}, {"PCP16", kAmmonia, 1.0, &prop_data::kPCP16},
    {"PCP01", kWater, 0.0, &prop_data::kPCP01},   {"PCP02", kWater, 1.0, &prop_data::kPCP02},
    {"PCP03", kR11, 0.0, &prop_data::kPCP03},     {"PCP11", kR114, 0.0, &prop_data::kPCP11},
    {"PCP05", kR12, 0.0, &prop_data::kPCP05},     {"PCP07", kR21, 0.0, &prop_data::kPCP07},
    {"PCP08", kR21, 1.0, &prop_data::kPCP08},     {"PCP09", kR22, 0.0, &prop_data::kPCP09},
    {"PCP13", kR502, 0.0, &prop_data::kPCP13},
};

using TableIntegral = PropertyTest;

TEST_F(TableIntegral, IsTheExactIntegralOfTheReading) {
  // Spans with ends at random inside and up to 5 K beyond the table, ends
  // on grid points, on the range switch and the table's ends, within one
  // interval, and both ends beyond one end: INTCP against the integral of
  // the pieces between the reading's knots, within 1e-9 of it. With TABS
  // 273.15 too, the grid then lying off the model's scale.
  std::mt19937 random(79);
  for (const double tabs : {0.0, 273.15}) {
    offsets(tabs, 0.0);
    for (const TableSide& s : kTables) {
      SCOPED_TRACE(std::string(s.name) + ", TABS " + std::to_string(tabs));
      const prop_data::TemperatureTable& tab = *s.tab;
      std::uniform_real_distribution<double> anywhere(tab.t0 - 5.0 - tabs, tab.t2 + 5.0 - tabs);
      std::vector<std::pair<double, double>> spans;
      for (int k = 0; k < 300; ++k) spans.emplace_back(anywhere(random), anywhere(random));
      const double t0 = tab.t0 - tabs, t1 = tab.t1 - tabs, t2 = tab.t2 - tabs;
      const double g = t0 + 3 * tab.step1;  // a grid point
      spans.insert(spans.end(), {{t0, t2},
                                 {t2, t0},
                                 {g, t1},
                                 {t1, t1 + 2 * tab.step2},
                                 {g + 0.1 * tab.step1, g + 0.7 * tab.step1},
                                 {t1 - 0.3, t1 + 0.3},
                                 {t0 - 4.0, t0 - 1.0},
                                 {t2 + 1.0, t2 + 4.0},
                                 {t0 - 2.0, t2 + 2.0}});
      double worst = 0.0;
      std::pair<double, double> at;
      printed([&] {
        for (const auto& [a, b] : spans) {
          const double library = INTCP(2.0e5, a, b, s.x, s.ff, 0);
          const double reference = knot_integral(tab, 2.0e5, s.x, s.ff, a, b);
          const double off = std::fabs(library - reference) / std::max(std::fabs(reference), 1e-30);
          if (off > worst) worst = off, at = {a, b};
        }
      });
      EXPECT_LE(worst, 1e-9) << "from " << at.first << " to " << at.second;
    }
  }
}

TEST_F(TableIntegral, WarnsOncePerIntegralThatReadsOutside) {
  offsets(273.15, 0.0);
  // Inside the table: nothing.
  EXPECT_EQ(printed([&] { XENTH(1e5, 20.0, 0.0, kWater, 4); }), "");
  // Liquid water at -5 C: the integral from saturation reads below the
  // table, once, with the node's context; the value beyond the end is the
  // first point's.
  long long calls = 0;
  double h = 0.0;
  auto counted = [&](auto f) {
    return printed([&] {
      const long long before = seterx_count();
      f();
      calls = seterx_count() - before;
    });
  };
  const std::string below = counted([&] { h = XENTH(1e5, -5.0, 0.0, kWater, 4); });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(below, box("Temperature out of range for specific heat function@ Node 7 in model SUB1 (MAIN:SUB1)", 2, 1,
                       "PCP01 "));
  const double at_end = XENTH(1e5, 273.16 - 273.15, 0.0, kWater, 4);
  EXPECT_NEAR(h, at_end - (273.16 - 268.15) * prop_data::kPCP01.y1[0], 1e-6);
  // Both ends outside, one on each side: one warning too.
  counted([&] { INTCP(1e5, -10.0, 400.0, 0.0, kWater, 4); });
  EXPECT_EQ(calls, 1);
  // The temperature from that enthalpy: each integral and each Newton
  // slope that reads below the table warns once (not once per sample).
  double t = 0.0;
  counted([&] { t = XTEMP(1e5, h, 0.0, kWater, 4); });
  EXPECT_NEAR(t, -5.0, 0.002);
  EXPECT_LE(calls, 4);
}

TEST_F(TableIntegral, TemperatureFromEnthalpyTakesFewReadings) {
  // Every liquid at 1, 5, 10 and 20 bar, every 0.1 K of its specific-heat
  // table up to saturation: XTEMP of XENTH reads the table at most 20
  // times a call and gives the temperature back. (Near the first point a
  // Newton step may reach below the table, which warns.)
  offsets(0.0, 0.0);
  for (const TableSide& s : kTables) {
    if (s.x > 0.0) continue;
    SCOPED_TRACE(s.name);
    int most = 0;
    double worst = 0.0;
    printed([&] {
      for (const double bar : {1.0, 5.0, 10.0, 20.0}) {
        const double p = bar * 1e5;
        const double top = std::min(XTEMPS(p, s.ff, 0), static_cast<double>(s.tab->t2));
        for (double t = s.tab->t0 + 0.05; t < top; t += 0.1) {
          PropWork work;
          const double back = prop_xgtph1(p, XENTH(p, t, 0.0, s.ff, 0), 0.0, s.ff, 0, &work);
          most = std::max(most, work.evaluations);
          worst = std::max(worst, std::fabs(back - t));
        }
      }
    });
    EXPECT_LE(most, 20);
    EXPECT_LE(worst, 0.002);
  }
}

}  // namespace
