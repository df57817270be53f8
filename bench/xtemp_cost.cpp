// The work of the temperature from enthalpy (XTEMP of a liquid or a vapour,
// XGTPH1): specific-heat evaluations a call (for a table its readings: the
// integral of a table reads it at the two ends of each step), and the
// Newton and bisection steps they go to.
//
// Sample: for each of the eight fluids with a liquid, at 1, 5, 10 and 20
// bar, XTEMP(P, XENTH(P, T)) at every 0.1 K of the liquid's specific-heat
// table from its first point up to the saturation temperature, and of the
// vapour from saturation up to 50 K above it (inside its tables); and, as a
// loop sees it, the same at every 0.1 K from 5 to 30 K off saturation.
// Temperatures are kelvin and pressures pascal absolute (TABS = PABS = 0);
// no box is printed (MLEVEL 2).
//
// The last line gives the largest number of evaluations a call of a
// liquid over its table's range, against the goal of 20.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/control_constants.h"
#include "properties/data/tables.h"
#include "properties/library.h"
#include "properties/properties.h"

namespace {

constexpr double kStep = 0.1;               // K between sampled temperatures
constexpr double kVapourSpan = 50.0;        // K above saturation
constexpr double kNear = 5.0, kFar = 30.0;  // K off saturation, as a loop sees it

struct Fluid {
  const char* name;
  int code;
  const prop_data::TemperatureTable* liquid;  // the specific-heat tables
  const prop_data::TemperatureTable* vapour;  // null: an equation of state
  double vapour_to;                           // K: the vapour's tables end
};

const Fluid kFluids[] = {
    {"AMMONIA", 1, &prop_data::kPCP15, &prop_data::kPCP16, 363.45},
    {"WATER", 2, &prop_data::kPCP01, &prop_data::kPCP02, 624.41},
    {"R11", 5, &prop_data::kPCP03, nullptr, 471.71},
    {"R114", 6, &prop_data::kPCP11, nullptr, 418.75},
    {"R12", 7, &prop_data::kPCP05, nullptr, 384.66},
    {"R21", 8, &prop_data::kPCP07, &prop_data::kPCP08, 451.81},
    {"R22", 9, &prop_data::kPCP09, nullptr, 369.05},
    {"R502", 10, &prop_data::kPCP13, nullptr, 355.15},
};

struct Tally {
  long calls = 0, evaluations = 0, steps = 0;
  int most = 0;
  std::vector<long> by_count = std::vector<long>(64, 0);  // calls by evaluations
  void add(const PropWork& w) {
    ++calls;
    evaluations += w.evaluations;
    steps += w.steps;
    most = std::max(most, w.evaluations);
    ++by_count[static_cast<std::size_t>(std::min(w.evaluations, 63))];
  }
  // The number of evaluations that a share q of the calls do not exceed.
  int quantile(double q) const {
    long seen = 0;
    for (std::size_t k = 0; k < by_count.size(); ++k)
      if ((seen += by_count[k]) >= q * static_cast<double>(calls)) return static_cast<int>(k);
    return 63;
  }
};

double per(long a, long b) { return b > 0 ? static_cast<double>(a) / static_cast<double>(b) : 0.0; }

}  // namespace

int main() {
  GLOR.TABS = 0.0;
  GLOR.PABS = 0.0;
  GLOI.MLEVEL = 2;
  std::printf("%-8s %-7s %7s %9s %7s %7s %5s %9s | %9s %5s\n", "fluid", "side", "calls", "cp a call", "median",
              "95 %", "most", "steps", "near sat", "most");
  int worst = 0;
  std::string worst_name;
  for (const Fluid& fl : kFluids) {
    for (const double x : {0.0, 1.0}) {
      const bool liquid = x <= 0.0;
      Tally whole, near;
      for (const double bar : {1.0, 5.0, 10.0, 20.0}) {
        const double p = bar * 1e5;
        const double ts = XTEMPS(p, fl.code, 0);
        double lo, hi;
        if (liquid) {
          lo = fl.liquid->t0 + kStep / 2;
          hi = std::min(ts, fl.liquid->t2) - kStep / 2;
        } else {
          // Inside the vapour's tables: a vapour that saturates below its
          // table (R21 up to 1.28 bar) is left out.
          if (fl.vapour != nullptr && ts < fl.vapour->t0) continue;
          lo = ts + kStep / 2;
          hi = std::min(ts + kVapourSpan, fl.vapour_to) - kStep / 2;
        }
        auto one = [&](Tally& t, double temperature) {
          PropWork w;
          prop_xgtph1(p, XENTH(p, temperature, x, fl.code, 0), x, fl.code, 0, &w);
          t.add(w);
        };
        for (double t = lo; t < hi; t += kStep) one(whole, t);
        for (double off = kNear; off <= kFar; off += kStep) {
          const double t = liquid ? ts - off : ts + off;
          if (t > lo && t < hi) one(near, t);
        }
      }
      std::printf("%-8s %-7s %7ld %9.2f %7d %7d %5d %9.2f | %9.2f %5d\n", fl.name, liquid ? "liquid" : "vapour",
                  whole.calls, per(whole.evaluations, whole.calls), whole.quantile(0.5), whole.quantile(0.95),
                  whole.most, per(whole.steps, whole.calls), per(near.evaluations, near.calls), near.most);
      if (liquid && whole.most > worst) worst = whole.most, worst_name = fl.name;
    }
  }
  std::printf(
      "\ncp a call: the specific-heat evaluations (a table's readings) per XTEMP over the tables' range, their "
      "median,\n95th percentile and most, and the Newton and bisection steps a call; near sat: 5 to 30 K off "
      "saturation.\n");
  std::printf("XTEMP of a liquid over its table's range, cp evaluations a call: most %d (%s), goal 20\n", worst,
              worst_name.c_str());
  return 0;
}
