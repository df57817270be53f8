// The integral of a specific-heat table's straight-line reading, taken
// apart from the library's: the span is cut at every point where the
// reading may bend (the table's grid points, its range switch and its
// ends) and each piece, on which the reading is one straight line (or,
// beyond the ends, the end value), is its length times XCP at its
// midpoint. Temperatures relative, the grid's absolute less TABS.
#pragma once

#include <algorithm>
#include <vector>

#include "core/control_constants.h"
#include "properties/properties.h"
#include "properties/table_lookup.h"

namespace prop_test {

// Where the reading of tab may bend, absolute (K), ascending: the lines of
// a range's intervals run from its first point to the next range (the last
// interval's line on up to the range's end).
inline std::vector<double> reading_knots(const prop_data::TemperatureTable& tab) {
  std::vector<double> k;
  for (int i = 0; i <= tab.n1 - 2; ++i) k.push_back(tab.t0 + i * tab.step1);
  for (int i = 0; i <= tab.n2 - 2; ++i) k.push_back(tab.t1 + i * tab.step2);
  k.push_back(tab.t2);
  return k;
}

// The integral of XCP(p, t, x, ff) from a to b (relative), whose specific
// heat reads tab.
inline double knot_integral(const prop_data::TemperatureTable& tab, double p, double x, int ff, double a, double b) {
  if (b < a) return -knot_integral(tab, p, x, ff, b, a);
  std::vector<double> cuts = {a, b};
  for (double k : reading_knots(tab)) {
    const double t = k - GLOR.TABS;
    if (t > a && t < b) cuts.push_back(t);
  }
  std::sort(cuts.begin(), cuts.end());
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
    sum += (cuts[i + 1] - cuts[i]) * XCP(p, 0.5 * (cuts[i] + cuts[i + 1]), x, ff, 0);
  return sum;
}

}  // namespace prop_test
