// The work of the temperature from enthalpy (XTEMP of a liquid or a vapour,
// XGTPH1): specific-heat evaluations a call, and where they go.
//
// Sample: for each of the eight fluids with a liquid, at 1, 5, 10 and 20
// bar, XTEMP(P, XENTH(P, T)) at every 0.1 K of the liquid's specific-heat
// table from its first point up to the saturation temperature, and of the
// vapour from saturation up to 50 K above it (inside its tables); and, as a
// loop sees it, the same at every 0.1 K from 5 to 30 K off saturation.
//
// Where the evaluations go: the first integral of the inversion, from the
// saturation temperature over the whole span to the first Newton step,
// against the short integrals of the later steps; and the first integrals
// whose span holds the range switch T1 of the specific-heat table, or ends
// within 12 K above its first point T0 (where the tables meet given values
// that depart from their neighbours), against the others. Temperatures are
// kelvin and pressures pascal absolute (TABS = PABS = 0); no box is printed
// (MLEVEL 2).
//
// The last line gives the largest cost a call of a liquid over its table's
// range, against the goal of 20 evaluations.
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

constexpr double kStep = 0.1;          // K between sampled temperatures
constexpr double kVapourSpan = 50.0;   // K above saturation
constexpr double kNear = 5.0, kFar = 30.0;  // K off saturation, as a loop sees it
constexpr double kFirstBand = 12.0;    // K above T0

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

// The level at which an integral of e evaluations (both ends counted)
// ended: e = 2 + 2^level - 1.
int level_of(int e) { return static_cast<int>(std::lround(std::log2(static_cast<double>(e - 1)))); }

struct Tally {
  long calls = 0, evaluations = 0;                    // the library's own count
  long first = 0, first_evaluations = 0;              // first integrals
  long later = 0, later_evaluations = 0;              // the later steps' integrals
  long banded = 0, banded_evaluations = 0;            // first integrals that reach a band
  long levels[11] = {};                               // first integrals by level
  void add(const Tally& o) {
    calls += o.calls, evaluations += o.evaluations, first += o.first, first_evaluations += o.first_evaluations;
    later += o.later, later_evaluations += o.later_evaluations, banded += o.banded;
    banded_evaluations += o.banded_evaluations;
    for (int k = 0; k <= 10; ++k) levels[k] += o.levels[k];
  }
};

// Whether the integral from a to b reaches a band of the table.
bool reaches_band(const prop_data::TemperatureTable* tab, double a, double b) {
  if (tab == nullptr) return false;
  const double lo = std::min(a, b), hi = std::max(a, b);
  return (lo <= tab->t1 && tab->t1 <= hi) || lo < tab->t0 + kFirstBand;
}

// One XTEMP of (p, h) on the side x: the library's count, and the integrals
// of its steps again, one by one, to see where they go (XGTPH1's steps as
// they are, but each integral counted with both its ends).
void one(Tally& t, const prop_data::TemperatureTable* tab, double p, double h, double x, int code) {
  PropWork w;
  prop_xgtph1(p, h, x, code, 0, &w);
  ++t.calls;
  t.evaluations += w.evaluations;

  const double ts = XTEMPS(p, code, 0);
  const double dh = h - XENTHS(p, ts, x, code, 0);
  double delta = dh / XCPS(p, ts, x, code, 0);
  double at = ts + delta;
  if (std::fabs(delta) < prop_const::kTemperatureStep) return;
  PropWork first;
  double f = prop_intcp(p, ts, at, x, code, 0, &first);
  ++t.first;
  t.first_evaluations += first.evaluations;
  ++t.levels[std::min(10, level_of(first.evaluations))];
  if (reaches_band(tab, ts, at)) ++t.banded, t.banded_evaluations += first.evaluations;
  // The Newton steps that follow (the bisection, rare, is left out).
  for (int step = 0; step < 50; ++step) {
    const double from = at;
    delta = (dh - f) / XCP(p, from, x, code, 0);
    at = from + delta;
    if (std::fabs(delta) < prop_const::kTemperatureStep) return;
    PropWork later;
    f += prop_intcp(p, from, at, x, code, 0, &later);
    ++t.later;
    t.later_evaluations += later.evaluations;
  }
}

double per(long a, long b) { return b > 0 ? static_cast<double>(a) / static_cast<double>(b) : 0.0; }

}  // namespace

int main() {
  GLOR.TABS = 0.0;
  GLOR.PABS = 0.0;
  GLOI.MLEVEL = 2;
  std::printf("%-8s %-7s %7s %9s %9s | %9s %6s %9s | %8s %9s | %9s %9s\n", "fluid", "side", "calls", "cp a call",
              "near sat", "first", "level", "later", "a call", "each", "banded", "others");
  double worst = 0.0;
  std::string worst_name;
  for (const Fluid& fl : kFluids) {
    for (const double x : {0.0, 1.0}) {
      const bool liquid = x <= 0.0;
      const prop_data::TemperatureTable* tab = liquid ? fl.liquid : fl.vapour;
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
        for (double t = lo; t < hi; t += kStep) one(whole, tab, p, XENTH(p, t, x, fl.code, 0), x, fl.code);
        for (double off = kNear; off <= kFar; off += kStep) {
          const double t = liquid ? ts - off : ts + off;
          if (t > lo && t < hi) one(near, tab, p, XENTH(p, t, x, fl.code, 0), x, fl.code);
        }
      }
      const Tally& w = whole;
      double mean_level = 0.0;
      for (int k = 0; k <= 10; ++k) mean_level += k * static_cast<double>(w.levels[k]);
      mean_level = per(static_cast<long>(mean_level), w.first);
      std::printf("%-8s %-7s %7ld %9.2f %9.2f | %9.2f %6.2f %9.2f | %8.2f %9.2f | %9.2f %9.2f\n", fl.name,
                  liquid ? "liquid" : "vapour", w.calls, per(w.evaluations, w.calls), per(near.evaluations, near.calls),
                  per(w.first_evaluations, w.first), mean_level, per(w.later_evaluations, w.later),
                  per(w.later, w.calls), per(w.banded, w.first), per(w.banded_evaluations, w.banded),
                  per(w.first_evaluations - w.banded_evaluations, w.first - w.banded));
      if (liquid && per(w.evaluations, w.calls) > worst) worst = per(w.evaluations, w.calls), worst_name = fl.name;
    }
  }
  std::printf(
      "\ncp a call: the library's specific-heat evaluations per XTEMP over the tables' range; near sat: 5 to 30 K "
      "off saturation.\nfirst: evaluations of the first integral (both ends), its mean level; later: of each later "
      "step's integral, and their number a call.\nbanded: the share of first integrals that reach a band (T1, or "
      "within 12 K of T0), their evaluations, and the others'.\n");
  std::printf("XTEMP of a liquid over its table's range, cp evaluations a call: worst %.2f (%s), goal 20\n", worst,
              worst_name.c_str());
  return 0;
}
