// The evaluations that take values a caller already holds (reuse.h): each
// gives the values of the property functions it stands for, bit for bit,
// and prints what they print, in their order: in range and out of range,
// for every kind of fluid, with offsets through which the arguments do and
// do not pass unchanged.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "core/control_constants.h"
#include "properties/properties.h"
#include "properties/reuse.h"
#include "property_fixture.h"

namespace {

using prop_test::PropertyTest;

enum Fluid { kAmmonia = 1, kWater, kAir, kHumidAir, kR11, kR114, kR12, kR21, kR22, kR502 };

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct Point {
  const char* what;
  int fluid;
  double p, t, x;
  double pabs;
};

// Absolute offsets: TABS 273.15 throughout; PABS 0, or 1.0E5 with
// pressures whose bits do not survive the absolute scale.
constexpr Point kSinglePhase[] = {
    {"water liquid", kWater, 2.0e5, 80.0, 0.0, 0.0},
    {"water liquid below the tables", kWater, 1.0e5, -8.0, 0.0, 0.0},
    {"water liquid, offsets", kWater, 0.123456789, 40.123456789, 0.0, 1.0e5},
    {"water vapour", kWater, 1.0e5, 150.0, 1.0, 0.0},
    {"water vapour above the tables", kWater, 1.0e5, 900.0, 1.0, 0.0},
    {"ammonia liquid", kAmmonia, 8.0e5, 10.0, 0.0, 0.0},
    {"ammonia liquid below the compressibility table", kAmmonia, 1.0e5, -80.0, 0.0, 0.0},
    {"ammonia vapour", kAmmonia, 1.0e5, 20.0, 1.0, 0.0},
    {"R11 liquid", kR11, 2.0e5, 20.0, 0.0, 0.0},
    {"R22 vapour", kR22, 5.0e5, 40.0, 1.0, 0.0},
    {"R502 liquid", kR502, 1.0e6, 0.0, 0.0, 0.0},
    {"air", kAir, 1.0e5, 20.0, 1.0, 0.0},
    {"humid air", kHumidAir, 1.0e5, 30.0, 0.01, 0.0},
    {"a quality just above zero asks for the two-phase derivatives", kWater, 1.0e5, 50.0, 1.0e-40, 0.0},
};

class ReuseTest : public PropertyTest {};

TEST_F(ReuseTest, SinglePhasePointIsItsFourCalls) {
  for (const Point& c : kSinglePhase) {
    SCOPED_TRACE(c.what);
    offsets(273.15, c.pabs);
    double rho = 0.0, cp = 0.0, jt = 0.0, kt = 0.0;
    bool ended = false, held_ended = false;
    const std::string calls = run(
        [&] {
          rho = XRHO(c.p, c.t, c.x, c.fluid, 4);
          cp = XCP(c.p, c.t, c.x, c.fluid, 4);
          jt = XJT(c.p, c.t, c.x, c.fluid, 4);
          kt = XKT(c.p, c.t, c.x, c.fluid, 4);
        },
        ended);
    PropPoint s;
    const std::string held = run([&] { s = prop_single_phase_point(c.p, c.t, c.x, c.fluid, 4); }, held_ended);
    EXPECT_EQ(held, calls);
    EXPECT_EQ(held_ended, ended);
    if (held != calls || ended) continue;
    EXPECT_EQ(bits(s.rho), bits(rho));
    EXPECT_EQ(bits(s.cp), bits(cp));
    EXPECT_EQ(bits(s.jt), bits(jt));
    EXPECT_EQ(bits(s.kt), bits(kt));
    // The density and the specific heat are held when their calls printed
    // nothing.
    const std::string rho_alone = printed([&] { XRHO(c.p, c.t, c.x, c.fluid, 4); });
    EXPECT_EQ(s.rho_quiet, rho_alone.empty());
    const std::string cp_alone = printed([&] { XCP(c.p, c.t, c.x, c.fluid, 4); });
    EXPECT_EQ(s.cp_quiet, cp_alone.empty());
  }
}

TEST_F(ReuseTest, MixtureIsItsDensityAndTheSaturatedDensities) {
  const Point rows[] = {
      {"water", kWater, 2.0e5, 0.0, 0.3, 0.0},
      {"water above the saturation tables", kWater, 3.0e7, 0.0, 0.6, 0.0},
      {"water, offsets", kWater, 0.123456789, 0.0, 0.2, 1.0e5},
      {"ammonia", kAmmonia, 8.0e5, 0.0, 0.5, 0.0},
      {"R11", kR11, 2.0e5, 0.0, 0.9, 0.0},
      {"R502", kR502, 1.0e6, 0.0, 0.1, 0.0},
      {"single phase", kWater, 2.0e5, 0.0, 0.0, 0.0},
      {"air has no mixture", kAir, 1.0e5, 20.0, 1.0, 0.0},
  };
  for (const Point& c : rows) {
    SCOPED_TRACE(c.what);
    offsets(273.15, c.pabs);
    const double t = c.fluid == kAir ? c.t : XTEMPS(c.p, c.fluid, 4);
    double rho = 0.0, rl = 0.0, rv = 0.0;
    bool ended = false, held_ended = false;
    const std::string calls = run(
        [&] {
          rho = XRHO(c.p, t, c.x, c.fluid, 4);
          rl = XRHOS(c.p, t, 0.0, c.fluid, 4);
          rv = XRHOS(c.p, t, 1.0, c.fluid, 4);
        },
        ended);
    PropMixture m;
    const std::string held = run([&] { m = prop_mixture_densities(c.p, t, c.x, c.fluid, 4); }, held_ended);
    EXPECT_EQ(held, calls);
    EXPECT_EQ(held_ended, ended);
    EXPECT_EQ(ended, c.fluid == kAir);  // air has no saturated densities
    if (held != calls || ended) continue;
    EXPECT_EQ(bits(m.rho), bits(rho));
    EXPECT_EQ(bits(m.rhol), bits(rl));
    EXPECT_EQ(bits(m.rhov), bits(rv));
    const std::string rho_alone = printed([&] { XRHO(c.p, t, c.x, c.fluid, 4); });
    EXPECT_EQ(m.rho_quiet, rho_alone.empty());
  }
}

// The temperature of an enthalpy: XENTH at (P, T, X), then XTEMP back.
constexpr Point kEnthalpies[] = {
    {"water liquid", kWater, 2.0e5, 60.0, 0.0, 0.0},
    {"water liquid below the specific-heat table", kWater, 1.0e5, -8.0, 0.0, 0.0},
    {"water liquid, offsets", kWater, 0.123456789, 40.0, 0.0, 1.0e5},
    {"water vapour far above saturation", kWater, 1.0e5, 400.0, 1.0, 0.0},
    {"ammonia vapour", kAmmonia, 1.0e5, 20.0, 1.0, 0.0},
    {"R22 vapour", kR22, 5.0e5, 40.0, 1.0, 0.0},
    {"R11 liquid", kR11, 2.0e5, 5.0, 0.0, 0.0},
    {"air", kAir, 1.0e5, 200.0, 1.0, 0.0},
    {"humid air", kHumidAir, 1.0e5, 30.0, 0.01, 0.0},
};

TEST_F(ReuseTest, TemperatureGivenItsSaturationValuesIsXtemp) {
  for (const Point& c : kEnthalpies) {
    SCOPED_TRACE(c.what);
    offsets(273.15, c.pabs);
    const double h = XENTH(c.p, c.t, c.x, c.fluid, 4);
    const double ts = XTEMPS(c.p, c.fluid, 4);
    // Humid air's X is no side of the saturation line: nothing to hold.
    const double hs = c.fluid == kHumidAir ? 0.0 : XENTHS(c.p, ts, c.x, c.fluid, 4);
    double t = 0.0, given = 0.0;
    const std::string calls = printed([&] { t = XTEMP(c.p, h, c.x, c.fluid, 4); });
    const std::string held = printed([&] { given = prop_temperature_given(c.p, h, c.x, c.fluid, 4, ts, hs); });
    EXPECT_EQ(held, calls);
    EXPECT_EQ(bits(given), bits(t));
  }
}

TEST_F(ReuseTest, TemperatureFromEnthalpyAsBeforeItHeldItsSpecificHeats) {
  // The inversion takes each specific heat it has evaluated at a point once
  // (for the integral from there and the Newton slope there). The messages
  // are those of the inversion before it did, which printed each as a box:
  // 28 of them, one for each integral or slope that reads outside a table
  // (3127 when the integral warned at each of its samples outside). With
  // repeats held back each call's listing holds the first boxes of each
  // message; the digest of every temperature's bits and every listing was
  // taken when repeats came to be held back, again when the refrigerant
  // and ammonia tables were rebuilt to agree with their saturated
  // enthalpies, and when the integral of a table became exact.
  std::uint64_t digest = 0xcbf29ce484222325ull;
  auto add = [&](std::uint64_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) {
      digest ^= (v >> (8 * b)) & 0xffu;
      digest *= 0x100000001b3ull;
    }
  };
  std::size_t boxes = 0;
  long long messages = 0;
  for (const Point& c : kEnthalpies) {
    offsets(273.15, c.pabs);
    for (double dt : {0.0, 0.3, -2.0, 15.0}) {
      const double h = XENTH(c.p, c.t + dt, c.x, c.fluid, 4);
      double t = 0.0;
      const std::string out = printed([&] { t = XTEMP(c.p, h, c.x, c.fluid, 4); });
      add(bits(t), 8);
      for (char ch : out) add(static_cast<unsigned char>(ch), 1);
      boxes += tna_test::count_boxes(out);
      messages += seterx_count();  // the messages of this call, printed or not
    }
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
  EXPECT_EQ(std::string(hex), "515d704c97823ebe");
  EXPECT_EQ(boxes, 28u);
  EXPECT_EQ(messages, 28);
}

TEST_F(ReuseTest, SpecificHeatLineIsXcp) {
  // Every fluid (and a code the functions refuse) at liquid, two-phase and
  // vapour qualities, over temperatures inside and outside the tables, with
  // and without offsets: the line's values and messages are XCP's.
  for (int fluid = 0; fluid <= 10; ++fluid) {
    for (double x : {0.0, 0.4, 1.0}) {
      for (double pabs : {0.0, 1.0e5}) {
        SCOPED_TRACE(testing::Message() << "fluid " << fluid << ", X " << x << ", PABS " << pabs);
        offsets(273.15, pabs);
        const double p = 2.0e5 - pabs;
        bool ended = false, line_ended = false;
        std::string calls, held;
        for (double t : {-300.0, -100.0, -20.0, 0.1, 37.123456789, 120.0, 400.0, 2000.0}) {
          double v = 0.0, w = 0.0;
          calls += run([&] { v = XCP(p, t, x, fluid, 4); }, ended);
          held += run([&] { w = PropCpLine(p, x, fluid, 4)(t); }, line_ended);
          EXPECT_EQ(line_ended, ended);
          if (!ended) {
            EXPECT_EQ(bits(w), bits(v)) << t;
          }
        }
        EXPECT_EQ(held, calls);
      }
    }
  }
}

TEST_F(ReuseTest, SpecificHeatLineSumIsItsValuesAddedInOrder) {
  // The integral's midpoints: runs of points that stay in the lower range
  // of water's liquid table, cross into its upper range (447.96 K), start
  // below the table or leave it above (each of those points reports), for a
  // fluid read by a table, one whose routine is called (ammonia vapour), and
  // a code XCP refuses; with offsets through which the temperatures do not
  // pass unchanged. The sum is the values of operator() added from zero in
  // the run's order, bit for bit, with the same messages.
  struct Run {
    const char* what;
    int fluid;
    double x, t, step;
    int n;
  };
  constexpr Run kRuns[] = {
      {"water liquid inside the lower range", kWater, 0.0, 20.123456789, 0.37, 8},
      {"water liquid across the two ranges", kWater, 0.0, 160.0, 3.3, 16},
      {"water liquid from below the table", kWater, 0.0, -3.0, 1.1, 6},
      {"water liquid out above the table", kWater, 0.0, 340.0, 7.0, 8},
      {"water liquid at the table's lower end", kWater, 0.0, 0.01, 0.0, 2},
      {"water vapour", kWater, 1.0, 150.0, -2.5, 4},
      {"ammonia vapour", kAmmonia, 1.0, 20.0, 1.5, 4},
      {"a code XCP refuses", 0, 0.0, 20.0, 1.0, 2},
  };
  for (const Run& c : kRuns) {
    for (double pabs : {0.0, 1.0e5}) {
      SCOPED_TRACE(testing::Message() << c.what << ", PABS " << pabs);
      offsets(273.15, pabs);
      const double p = 2.0e5 - pabs;
      const PropCpLine line(p, c.x, c.fluid, 4);
      double each = 0.0, sum = 0.0;
      bool ended = false, sum_ended = false;
      const std::string calls = run(
          [&] {
            double t = c.t;
            for (int j = 0; j < c.n; ++j, t += c.step) each += line(t);
          },
          ended);
      const std::string held = run([&] { sum = line.sum(c.t, c.step, c.n); }, sum_ended);
      EXPECT_EQ(held, calls);
      EXPECT_EQ(sum_ended, ended);
      if (!ended) {
        EXPECT_EQ(bits(sum), bits(each));
      }
    }
  }
}

TEST_F(ReuseTest, SaturationEnthalpiesByPressure) {
  // The eight two-phase fluids read theirs from tables in pressure, so that
  // the temperature argument does not matter; the gases' are not held.
  for (int f = 1; f <= 10; ++f) {
    SCOPED_TRACE(f);
    const bool by_pressure = f != kAir && f != kHumidAir;
    EXPECT_EQ(prop_saturation_enthalpy_by_pressure(f), by_pressure);
    if (!by_pressure) continue;
    for (double x : {0.0, 1.0}) EXPECT_EQ(bits(XENTHS(2.0e5, 10.0, x, f, 4)), bits(XENTHS(2.0e5, 90.0, x, f, 4)));
  }
  EXPECT_FALSE(prop_saturation_enthalpy_by_pressure(0));
  EXPECT_FALSE(prop_saturation_enthalpy_by_pressure(11));
}

TEST_F(ReuseTest, SaturationLineIsItsThreeCallsWhereNoneOfThemPrints) {
  // Absolute pressures at and beside the ends of the ranges of the
  // saturation tables, inside them, and beyond both ends; for R11 and R12
  // also where the temperature's table reaches further than the
  // enthalpies'. The line is read at once exactly where XTEMPS and both
  // XENTHS print nothing, and then gives their bits; elsewhere it prints
  // nothing itself and leaves the calls to the caller.
  std::vector<double> pressures = {500.0,   610.0,     20810.0,  59416.0,   110810.0,  150610.0,  2.0e5,
                                   9.0e5,   999416.0,  2090810.0, 4.15e6,   4.19e6,    4.3e6,     8.4e6,
                                   1.0e7,   1.1e7,     20090810.0, 2.5e7,   1.0e5 + 1.0 / 3.0};
  for (double b : {610.0, 20810.0, 110810.0, 2090810.0, 20090810.0, 4183710.0, 10000.0})
    pressures.push_back(std::nextafter(b, 0.0));
  int read = 0, left = 0;
  for (double pabs : {0.0, 1.0e5}) {
    offsets(273.15, pabs);
    for (int f = 1; f <= 10; ++f) {
      for (double pa : pressures) {
        const double p = pa - pabs;
        SCOPED_TRACE(std::to_string(f) + " at " + std::to_string(pa) + " Pa, PABS " + std::to_string(pabs));
        double ts = 0.0, hl = 0.0, hv = 0.0;
        bool ended = false;
        const std::string calls = run(
            [&] {
              ts = XTEMPS(p, f, 4);
              hl = XENTHS(p, ts, 0.0, f, 4);
              hv = XENTHS(p, ts, 1.0, f, 4);
            },
            ended);
        ASSERT_FALSE(ended);
        double lts = -1.0, lhl = -1.0, lhv = -1.0;
        bool line = false;
        EXPECT_EQ(printed([&] { line = prop_saturation_line(p, f, lts, lhl, lhv); }), "");
        const bool tables = f != kAir && f != kHumidAir;
        EXPECT_EQ(line, tables && calls.empty());
        if (!line) {
          EXPECT_EQ(lts, -1.0);
          ++left;
          continue;
        }
        ++read;
        EXPECT_EQ(bits(lts), bits(ts));
        EXPECT_EQ(bits(lhl), bits(hl));
        EXPECT_EQ(bits(lhv), bits(hv));
      }
    }
  }
  EXPECT_GT(read, 100);
  EXPECT_GT(left, 100);
  double ts = 0.0, hl = 0.0, hv = 0.0;
  EXPECT_FALSE(prop_saturation_line(2.0e5, 0, ts, hl, hv));  // no such fluid: the calls report it
}

}  // namespace
