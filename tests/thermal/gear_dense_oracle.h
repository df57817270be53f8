// The Newton step of the Gear corrector with the dense Jacobian of the
// solved nodes, as the corrector made it before its matrix became sparse,
// kept as the tests' oracle: each row built over every node from the
// corrector's own row (s5_row) and compacted to the solved nodes, the
// matrix factorised in place by Doolittle's rows without pivoting and
// solved by forward and backward substitution, every sum in the order it
// had. It needs no work space of W beyond slab 10.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/control_constants.h"
#include "thermal/gear.h"
#include "thermal/gear_jacobian.h"

namespace gear_test {

// The Jacobian J of the solved nodes row by row (row q for the q-th solved
// node, columns likewise) and the residuals.
inline void dense_rows(GearState& g, std::vector<double>& j, std::vector<double>& f) {
  const int nt = g.net.nt, nd = g.nd;
  j.assign(static_cast<std::size_t>(nd) * nd, 0.0);
  f.assign(static_cast<std::size_t>(nd), 0.0);
  std::vector<double> row(static_cast<std::size_t>(nt) + 1);
  int q = 0;
  for (int i = 1; i <= nt; ++i) {
    if (!g.solved(i)) continue;
    std::fill(row.begin(), row.end(), 0.0);
    const S5RowSums s = s5_row(g, i, [&](int, int c, double x) { row[static_cast<std::size_t>(c)] += x; });
    row[static_cast<std::size_t>(i)] += s.d;
    f[static_cast<std::size_t>(q)] = s5_residual(s);
    std::size_t m = static_cast<std::size_t>(q) * nd;
    for (int c = 1; c <= nt; ++c)
      if (g.solved(c)) j[m++] = row[static_cast<std::size_t>(c)];
    ++q;
  }
}

// Solves J x = f in place in f, J (nd x nd, row by row) overwritten by its
// factors. J row by row is S = J^T column by column: S(a, b) = J(b, a);
// S = L U, then U^T L^T x = f.
inline void dense_solve(int nd, std::vector<double>& j, std::vector<double>& f) {
  auto S = [&](int a, int b) -> double& { return j[static_cast<std::size_t>(nd) * (b - 1) + (a - 1)]; };
  auto F = [&](int a) -> double& { return f[static_cast<std::size_t>(a - 1)]; };
  for (int a = 2; a <= nd; ++a)
    for (int b = 1; b <= nd; ++b) {
      const int last = (b < a ? b : a) - 1;
      double sum = 0.0;
      for (int p = 1; p <= last; ++p) sum = sum + S(p, b) * S(a, p);
      if (b < a) {
        S(a, b) = (S(a, b) - sum) / S(b, b);
      } else {
        S(a, b) = S(a, b) - sum;
      }
    }
  for (int a = 1; a <= nd; ++a) {
    double sum = 0.0;
    for (int p = 1; p < a; ++p) sum = sum + S(p, a) * F(p);
    F(a) = (F(a) - sum) / S(a, a);
  }
  for (int a = nd; a >= 1; --a) {
    double sum = 0.0;
    for (int p = a + 1; p <= nd; ++p) sum = sum + S(p, a) * F(p);
    F(a) = F(a) - sum;
  }
}

// The dense Newton step: the increments into slab 10.
inline void dense_newton(GearState& g) {
  std::vector<double> j, f;
  dense_rows(g, j, f);
  dense_solve(g.nd, j, f);
  for (int q = 1; q <= g.nd; ++q) g.slab(10, q) = f[static_cast<std::size_t>(q - 1)];
}

// SLGEAR's step loop with the Newton step `Newton`; SLGEAR itself with it
// is s5_drive("SLGEAR", gear_loop<Newton>).
template <void (*Newton)(GearState&)>
void gear_loop(GearState& g) {
  g.TH(1) = GLOR.TIMEO;
  for (int i = 2; i <= 8; ++i) g.TH(i) = 0.0;
  s5_start(g);
  s5_passes(
      g, [](GearState& s) { s5_corrector(s, Newton); }, "S5SLVE");
}

}  // namespace gear_test
