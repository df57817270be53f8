// Exact solutions of small linear thermal networks whose conductors and
// statuses switch. The state x = (T1, T2, 1) follows x' = M x with M
// constant between two switches, so x(t) = exp(M t) x(0), taken by scaling
// and squaring of the Taylor series (to rounding for these 3 x 3
// matrices). A switch decided by a rule of the time, the temperatures and
// the letters themselves (a thermostat's band, a one-way or one-shot
// rule) is found where the rule first gives other letters: on a grid of
// the phase's own solution, then by halving to a picosecond.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace exact_switching {

using Mat = std::array<std::array<double, 3>, 3>;
using State = std::array<double, 3>;

inline Mat multiply(const Mat& a, const Mat& b) {
  Mat c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

inline Mat identity() {
  Mat m{};
  for (int i = 0; i < 3; ++i) m[i][i] = 1.0;
  return m;
}

inline Mat expm(Mat m, double t) {
  double norm = 0.0;
  for (auto& row : m)
    for (double& v : row) {
      v *= t;
      norm = std::max(norm, std::fabs(v));
    }
  int squarings = 0;
  while (norm > 0.05) {
    norm /= 2.0;
    ++squarings;
  }
  const double scale = std::ldexp(1.0, -squarings);
  for (auto& row : m)
    for (double& v : row) v *= scale;
  Mat sum = identity(), term = identity();
  for (int n = 1; n <= 20; ++n) {
    term = multiply(term, m);
    for (auto& row : term)
      for (double& v : row) v /= n;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) sum[i][j] += term[i][j];
  }
  for (int s = 0; s < squarings; ++s) sum = multiply(sum, sum);
  return sum;
}

inline State advance(const Mat& m, const State& x) {
  State y{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) y[i] += m[i][j] * x[j];
  return y;
}

// A switched network: its letters (any small value type), the rates of the
// network under them, and the rule that gives the letters at time t from
// the temperatures there and the letters before.
template <class Letters>
struct Switched {
  std::function<Mat(const Letters&)> rates;
  std::function<Letters(double t, const State& x, const Letters& before)> rule;
};

// The solution from (x, letters) at `from` to `to`: the rule is applied at
// the start (as a routine's VARIABLES1 before its first step), then
// wherever it gives other letters; `switches` counts the switches after the
// start. Switches are searched on a grid of `grid` seconds (none may come
// and go within one grid interval).
template <class Letters>
State run(const Switched<Letters>& s, State x, Letters& letters, double from, double to, int* switches = nullptr,
          double grid = 0.05) {
  letters = s.rule(from, x, letters);
  double t = from;
  while (t < to) {
    const Mat m = s.rates(letters);
    const Mat step = expm(m, grid);
    double a = t;
    State xa = x;
    bool found = false;
    while (a < to) {
      const double b = std::min(a + grid, to);
      const State xb = b - a == grid ? advance(step, xa) : advance(expm(m, b - a), xa);
      if (!(s.rule(b, xb, letters) == letters)) {
        // Halve (a, b] down to the first instant with other letters.
        double lo = a, hi = b;
        while (hi - lo > 1e-12 * std::max(1.0, std::fabs(hi))) {
          const double mid = 0.5 * (lo + hi);
          if (s.rule(mid, advance(expm(m, mid - t), x), letters) == letters) {
            lo = mid;
          } else {
            hi = mid;
          }
        }
        x = advance(expm(m, hi - t), x);
        letters = s.rule(hi, x, letters);
        t = hi;
        if (switches != nullptr) ++*switches;
        found = true;
        break;
      }
      a = b;
      xa = xb;
    }
    if (!found) {
      x = advance(expm(m, to - t), x);
      t = to;
    }
  }
  return x;
}

// The periodic state at the start of a period of `period` seconds from
// time zero, the letters carried from one period into the next (as a
// cyclic run carries them): the period's map repeated until the state
// comes back within 1E-12 K (a thousand periods at the most).
template <class Letters>
State periodic(const Switched<Letters>& s, Letters letters, double period) {
  State x{0.0, 0.0, 1.0};
  for (int n = 0; n < 1000; ++n) {
    const State y = run(s, x, letters, 0.0, period);
    const bool back = std::fabs(y[0] - x[0]) < 1e-12 && std::fabs(y[1] - x[1]) < 1e-12;
    x = y;
    if (back) break;
  }
  return x;
}

}  // namespace exact_switching
