// The constant tables of the substance library and their readings.
//
// The point values are generated data (properties/data/, written by
// tools/property_tables/generate.py); the types and readings live here. A
// reading computes its interval directly from the argument: no search, no
// allocation. Outside a table's valid range a reading returns the value at
// the nearest end and says so through `outside`; the library routine then
// reports with its own text (prop_range_warning).
#pragma once

#include <limits>

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"

namespace prop_data {

// Two adjacent ranges with a uniform step each: range 1 from t0 to t1 with n1
// points, range 2 from t1 to t2 with n2 points; the last point of range 1
// and the first of range 2 lie at t1 and hold the same value. Valid range
// t0 <= T < t2. Points are single-precision values.
struct TemperatureTable {
  double t0, t1, t2;
  double step1, step2;
  int n1, n2;
  const float* y1;
  const float* y2;
};

// One range of a table over pressure: used from `lower` up to (not
// including) `upper`; its n points lie at origin + k * step.
struct PressureRange {
  double lower, upper, origin, step;
  int n;
  const float* y;
};

// Up to six ranges in increasing order, each beginning where the one before
// ends; valid range ranges[0].lower <= x < ranges[count - 1].upper.
struct PressureTable {
  int count;
  PressureRange ranges[6];
};

// Saturated densities: two or four consecutive ranges of the argument x
// (absolute temperature or pressure), range k from x0 to x1 with n points at
// x0 + i * step, step = (x1 - x0) / (n - 1) in double precision; the last
// point of a range and the first of the next lie at the same x and hold the
// same value. Valid range ranges[0].x0 <= x < ranges[count - 1].x1. Points
// are single-precision values; `linear` selects the straight-line reading.
struct DensityRange {
  double x0, x1, step;
  int n;
  const float* y;
};

struct DensityTable {
  int count;
  bool linear;
  DensityRange ranges[4];
};

// Points of one uniform grid: n values at x0 + k * step, k = 0 .. n - 1, in
// double precision (the ammonia virial coefficient and compressibility, the
// continuation of the speed of sound of liquid water; their routines read
// them by straight lines, each with its own ends).
struct StepTable {
  double x0, step;
  int n;
  const double* y;
};

// A library routine that reads one temperature table (PCNDnn, PCPnn,
// PVSCnn): the table, the routine's name (blank-padded to six characters)
// and the text of its range warning; read by table_routine_value.
struct TableRoutine {
  const TemperatureTable& table;
  std::string_view routine, text;
};

// The parabola through y[0], y[1], y[2] at s = 0, h, 2h, read at s:
// [y0 (s - h)(s - 2h) - 2 y1 s (s - 2h) + y2 s (s - h)] / (2h^2), each point
// times its weight, so that a grid point (s = 0 or h) gives its value exactly.
// The weights depend on s and h only: tables on one grid share them.
struct ParabolaWeights {
  double w0, w1, w2;
};
inline ParabolaWeights parabola_weights(double s, double h) {
  const double d = 2.0 * (h * h);
  return {(s - h) * (s - 2.0 * h) / d, 2.0 * s * (s - 2.0 * h) / d, s * (s - h) / d};
}
inline double parabola(const float* y, const ParabolaWeights& w) { return y[0] * w.w0 - y[1] * w.w1 + y[2] * w.w2; }
inline double parabola(const float* y, double s, double h) { return parabola(y, parabola_weights(s, h)); }

// Linear interpolation in the uniform range from t0 with n points y
// between the two points of the interval that holds tk (the interval index
// at most points - 2, also when rounding of the quotient reaches the number
// of intervals just below a range's end).
inline double interval_reading(double t0, double step, int n, const float* y, double tk) {
  int i = static_cast<int>((tk - t0) / step);
  if (i > n - 2) i = n - 2;
  const double a = y[i], b = y[i + 1];
  return a + (tk - (t0 + i * step)) * (b - a) / step;
}

// A temperature table at tk: the interval reading of the range that holds
// it.
//
// The lower end t0 is a single-precision value: a temperature that rounds
// to it in single precision (less than half a single-precision step below
// it) lies at the end, not outside, and reads the first point without a
// warning. The water tables begin at the triple point, 273.16 in single
// precision, a few microkelvin above the double 273.16 that humid air takes
// as its saturation temperature and from which its enthalpy integrals start.
inline double temperature_reading(const TemperatureTable& tab, double tk, bool& outside) {
  outside = false;
  double t0, step;
  int n;
  const float* y;
  if (tk < tab.t0) {
    const float end = static_cast<float>(tab.t0);
    const double half_step = 0.5 * (tab.t0 - static_cast<double>(std::nextafter(end, -HUGE_VALF)));
    outside = tk < tab.t0 - half_step;
    return tab.y1[0];
  }
  if (tk < tab.t1) {
    t0 = tab.t0, step = tab.step1, n = tab.n1, y = tab.y1;
  } else if (tk < tab.t2) {
    t0 = tab.t1, step = tab.step2, n = tab.n2, y = tab.y2;
  } else {
    outside = true;
    return tab.y2[tab.n2 - 1];
  }
  return interval_reading(t0, step, n, y, tk);
}

// Whether temperature_reading at tk lies outside the table (and warns).
inline bool temperature_outside(const TemperatureTable& tab, double tk) {
  bool outside;
  temperature_reading(tab, tk, outside);
  return outside;
}

// The integral of one range's straight-line reading (origin t0, step, n
// points y, used from t0 on) over [a, b], t0 <= a <= b, b at most the
// range's end (up to which its last interval's line reads). sums[k] is the
// integral from t0 to point k, the trapezoids of the intervals before it.
// Within one interval the trapezoid of the two readings; else the partial
// interval of a to its interval's end, the whole intervals between as a
// difference of sums, and the partial interval of b from its interval's
// start. Each reading is interval_reading's, with its interval.
inline double range_integral(double t0, double step, int n, const float* y, const double* sums, double a, double b) {
  int ia = static_cast<int>((a - t0) / step), ib = static_cast<int>((b - t0) / step);
  if (ia > n - 2) ia = n - 2;
  if (ib > n - 2) ib = n - 2;
  auto line = [&](int i, double tk) {
    const double lo = y[i], hi = y[i + 1];
    return lo + (tk - (t0 + i * step)) * (hi - lo) / step;
  };
  if (ia == ib) return (b - a) * 0.5 * (line(ia, a) + line(ib, b));
  const double end_a = t0 + (ia + 1) * step, start_b = t0 + ib * step;
  return (end_a - a) * 0.5 * (line(ia, a) + y[ia + 1]) + (sums[ib] - sums[ia + 1]) +
         (b - start_b) * 0.5 * (y[ib] + line(ib, b));
}

// The exact integral over the absolute temperature of a temperature
// table's straight-line reading (temperature_reading), what it reads
// beyond the table's ends included: the first point's value below t0, the
// last point's from t2 on. The sums of each range's intervals are made
// once, at construction, and kept in the object itself: the integrals are
// made before the program's entry, where an allocation that failed could
// not be reported. A range holds at most kMaxRangePoints points.
class TemperatureIntegral {
 public:
  static constexpr int kMaxRangePoints = 128;
  explicit TemperatureIntegral(const TemperatureTable& tab);
  // The integral from a to b (K), negative for b < a; NaN for a NaN end.
  double operator()(double a, double b) const {
    if (b < a) return -(*this)(b, a);
    if (!(a <= b)) return b - a;  // a NaN end
    const TemperatureTable& t = tab_;
    double sum = 0.0;
    if (a < t.t0) {
      const double e = b < t.t0 ? b : t.t0;
      sum += (e - a) * t.y1[0];
      a = e;
    }
    if (a < b && a < t.t1) {
      const double e = b < t.t1 ? b : t.t1;
      sum += range_integral(t.t0, t.step1, t.n1, t.y1, sums1_.data(), a, e);
      a = e;
    }
    if (a < b && a < t.t2) {
      const double e = b < t.t2 ? b : t.t2;
      sum += range_integral(t.t1, t.step2, t.n2, t.y2, sums2_.data(), a, e);
      a = e;
    }
    if (a < b) sum += (b - a) * t.y2[t.n2 - 1];
    return sum;
  }
  const TemperatureTable& table() const { return tab_; }

 private:
  const TemperatureTable& tab_;
  std::array<double, kMaxRangePoints> sums1_{}, sums2_{};
};

// The range of a pressure table that holds x; -1 below the table, count at
// or above its end (and for a NaN).
inline int pressure_range(const PressureTable& tab, double x) {
  if (x < tab.ranges[0].lower) return -1;
  int k = 0;
  while (k < tab.count && !(x < tab.ranges[k].upper)) ++k;
  return k;
}

// Where x lies in range r: the first of the three points read (those from
// the interval that holds x on, or the last three of the range in its last
// interval) and the weights of the parabola through them.
struct PressurePlace {
  int i;
  ParabolaWeights w;
};
inline PressurePlace pressure_place(const PressureRange& r, double x) {
  const double h = r.step;
  int i = static_cast<int>((x - r.origin) / h);
  if (!(x < r.upper - h) || i > r.n - 3) i = r.n - 3;
  return {i, parabola_weights(x - (r.origin + i * h), h)};
}

// The parabola through three neighbouring points of the range that holds x
// (pressure_place).
inline double pressure_reading(const PressureTable& tab, double x, bool& outside) {
  const int k = pressure_range(tab, x);
  outside = k < 0 || k >= tab.count;
  if (k < 0) return tab.ranges[0].y[0];
  if (k >= tab.count) {
    const PressureRange& last = tab.ranges[tab.count - 1];
    return last.y[last.n - 1];
  }
  const PressureRange& r = tab.ranges[k];
  const PressurePlace at = pressure_place(r, x);
  return parabola(r.y + at.i, at.w);
}

// Whether two pressure tables have the same ranges (their points aside):
// a place found in one holds in the other.
inline bool same_pressure_grid(const PressureTable& a, const PressureTable& b) {
  if (a.count != b.count) return false;
  for (int k = 0; k < a.count; ++k) {
    const PressureRange &p = a.ranges[k], &q = b.ranges[k];
    if (p.lower != q.lower || p.upper != q.upper || p.origin != q.origin || p.step != q.step || p.n != q.n)
      return false;
  }
  return true;
}

// The straight line of the interval that holds x, or the parabola through
// the points i, i+1, i+2 from that interval on, or, in the range's last
// interval, through the points i-1, i, i+1 (no point of the next range is
// read). `side` is 0 inside the valid range, -1 below it and +1 at or above
// its upper end (and for a NaN), where the reading is the nearest end value.
inline double density_reading(const DensityTable& tab, double x, int& side) {
  side = 0;
  if (x < tab.ranges[0].x0) {
    side = -1;
    return tab.ranges[0].y[0];
  }
  const DensityRange* r = nullptr;
  for (int k = 0; k < tab.count; ++k) {
    if (x < tab.ranges[k].x1) {
      r = &tab.ranges[k];
      break;
    }
  }
  if (r == nullptr) {
    side = 1;
    const DensityRange& last = tab.ranges[tab.count - 1];
    return last.y[last.n - 1];
  }
  const double h = r->step;
  int i = static_cast<int>((x - r->x0) / h);
  if (tab.linear) {
    if (i > r->n - 2) i = r->n - 2;
    return r->y[i] + (r->y[i + 1] - r->y[i]) * (x - (r->x0 + i * h)) / h;
  }
  if (x < r->x0 + (r->n - 2) * h) {
    if (i > r->n - 3) i = r->n - 3;
  } else {
    // Last interval: the window starts one point before the interval.
    if (i > r->n - 2) i = r->n - 2;
    if (i < 1) i = 1;
    i -= 1;
  }
  return parabola(r->y + i, x - (r->x0 + i * h), h);
}

}  // namespace prop_data

// The library's warning for an argument outside a routine's valid range: the
// problem text (ending in "@") in a 500-character message, the node context
// of `node` (none for 0), severity 2, code 1, the routine's name as reference.
// `range` (the absolute argument and the valid range) goes with it to the
// summary of its repeats.
void prop_range_warning(int node, std::string_view text, std::string_view routine, const OutOfRange& range);

// A bound of a valid range that a routine does not have (it is not stated
// in the summary of a warning's repeats).
inline constexpr double kNoBound = std::numeric_limits<double>::quiet_NaN();

// What a table reading out of range gives the summary of the warning's
// repeats: the absolute temperature, in K, and the table's valid range.
inline OutOfRange prop_temperature_range(double tk, double lower, double upper) {
  return {"temperature", "K", tk, lower, upper};
}
// The same for an absolute pressure, in Pa.
inline OutOfRange prop_pressure_range(double pk, double lower, double upper) {
  return {"pressure", "Pa", pk, lower, upper};
}

// The value of routine r at T (relative) and TABS: its table at T + TABS,
// and the routine's warning when that lies outside the table.
inline double table_routine_value(const prop_data::TableRoutine& r, int node, double t, double tabs) {
  bool outside;
  const double v = prop_data::temperature_reading(r.table, t + tabs, outside);
  if (outside) [[unlikely]]
    prop_range_warning(node, r.text, r.routine, prop_temperature_range(t + tabs, r.table.t0, r.table.t2));
  return v;
}
