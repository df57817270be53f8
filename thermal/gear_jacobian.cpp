#include "thermal/gear_jacobian.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "casedata/heaters.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/list_walks.h"
#include "modeldata/submodel_refs.h"
#include "solution/solution_constants.h"
#include "thermal/scratch.h"
#include "thermal/transient_frame.h"

namespace {

constexpr std::size_t kMessageLength = 170;
// The field of a report that names a node: the corrector's text, the cause and
// the node's identity.
constexpr std::size_t kNodeMessageLength = 255;

// The q-th solved node (q from 1), in node order.
int solved_node(GearState& g, int q) {
  int seen = 0;
  for (int i = 1; i <= g.net.nt; ++i)
    if (g.solved(i) && ++seen == q) return i;
  return 0;
}

}  // namespace

void s5_history(GearState& g, bool all) {
  LoopGuard guard(all ? "S6JINT" : "S5JINT");
  for (int j = 1; j <= g.net.nt; ++j) g.slab(9, j) = 0.0;
  const double tn = GLOR.TIMEN;
  double s = 0.0;
  for (int i = g.k; i >= 1; --i) {
    const int lvl = GearState::ring(g.r - i + 1);
    s = s + 1.0 / (tn - g.TH(lvl));
    const double cs = g.C(i) * s;
    for (int j = 1; j <= g.net.nt; ++j) {
      guard.pass();
      if (all || g.solved(j)) g.slab(9, j) = g.slab(9, j) + cs * g.slab(lvl, j);
    }
  }
  g.alpha = s;
  for (int j = 1; j <= g.net.nt; ++j) g.slab(9, j) = g.slab(9, j) / s;
}

void S5JINT(GearState& g, int& status) {
  status = 0;
  // The solved nodes were counted when the pass read the statuses.
  const int nd = g.nd;
  for (int j = 1; j <= g.net.nt; ++j) g.slab(9, j) = 0.0;
  const std::int64_t need = 13LL * g.net.nt + static_cast<std::int64_t>(nd) * (nd - 1);
  if (g.lenw < need) {
    SETERX(trf_padded(gar_text_slgear_jacobian, kMessageLength), 4, 1, "S5JINT");
    status = 1;
    return;
  }
  s5_history(g, false);
}

double* s5_values(GearState& g) { return g.w.data() + 12LL * g.net.nt; }

void s5_pattern(GearState& g) {
  const int nt = g.net.nt;
  bool same = g.lu.n == g.nd && static_cast<int>(g.lusolved.size()) == nt;
  for (int i = 1; same && i <= nt; ++i) same = (g.lusolved[static_cast<std::size_t>(i - 1)] != 0) == g.solved(i);
  if (same) return;
  try {
    g.lusolved.assign(static_cast<std::size_t>(nt), 0);
    std::vector<int> qof(static_cast<std::size_t>(nt) + 1, 0);  // node -> its place among the solved, from 1
    int nd = 0;
    for (int i = 1; i <= nt; ++i) {
      if (!g.solved(i)) continue;
      g.lusolved[static_cast<std::size_t>(i - 1)] = 1;
      qof[static_cast<std::size_t>(i)] = ++nd;
    }
    // Every conductor between two solved nodes, whatever its kind, sign and
    // activity, is an edge of the pattern.
    auto each_pair = [&](auto&& f) {
      for (int i = 1; i <= nt; ++i) {
        const int q = qof[static_cast<std::size_t>(i)];
        if (q == 0) continue;
        int sublist = 0, pos = 0, cond = 0, j = 0;
        for (;;) {
          sunpak_next(1, nt, i, g.net.tstat, g.net.pcs, g.net.ptrs, sublist, pos, cond, j);
          if (pos == 0) break;
          if (j <= nt && qof[static_cast<std::size_t>(j)] != 0) f(q - 1, qof[static_cast<std::size_t>(j)] - 1, pos);
        }
      }
    };
    std::vector<std::int64_t> adjstart(static_cast<std::size_t>(nd) + 1, 0);
    each_pair([&](int a, int, int) { ++adjstart[static_cast<std::size_t>(a) + 1]; });
    for (int a = 0; a < nd; ++a) adjstart[static_cast<std::size_t>(a) + 1] += adjstart[static_cast<std::size_t>(a)];
    std::vector<int> adj(static_cast<std::size_t>(adjstart[static_cast<std::size_t>(nd)]));
    {
      std::vector<std::int64_t> fill(adjstart.begin(), adjstart.end() - 1);
      each_pair([&](int a, int b, int) { adj[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b; });
    }
    // Each pair is listed by both its nodes, so the graph is symmetric.
    th_lu_analyse(g.lu, nd, adjstart, adj);
    g.luslot.assign(static_cast<std::size_t>(g.net.lenthermal) + 1, -1);
    each_pair([&](int a, int b, int pos) { g.luslot[static_cast<std::size_t>(pos)] = th_lu_slot(g.lu, a, b); });
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  } catch (const std::length_error&) {
    th_allocation_failed();
  }
}

void S5JROW(GearState& g, int i, int q) {
  double* const v = s5_values(g);
  const std::int64_t* const slot = g.luslot.data();
  // Entries of neighbours that are not solved have no slot and are
  // dropped.
  const S5RowSums s = s5_row(g, i, [&](int pos, int, double x) {
    if (const std::int64_t k = slot[pos]; k >= 0) v[k] += x;
  });
  v[g.lu.where[static_cast<std::size_t>(q - 1)]] += s.d;
  g.slab(10, q) = s5_residual(s);
}

void S5JCLC(GearState& g) {
  double* const v = s5_values(g);
  const std::int64_t entries = g.lu.entries();
  for (std::int64_t k = 0; k < entries; ++k) v[k] = 0.0;
  LoopGuard guard("S5JCLC");
  int q = 0;
  for (int i = 1; i <= g.net.nt; ++i) {
    guard.pass();
    if (!g.solved(i)) continue;
    S5JROW(g, i, ++q);
  }
}

S5RowSums s5_row_sums(GearState& g, int i) {
  const ThNetwork& net = g.net;
  if (net.cptrs(1, i) == 0) return s5_row(g, i, [](int, int, double) {});
  const double tabs = GLOR.TABS, stefan = GLOR.STEFAN;
  const int nt = net.nt;
  const double ti = net.t(i) + tabs;
  const double ac = g.alpha * net.cap(i);
  const double q = ((((net.qa(i) + net.qe(i)) + net.qi(i)) + net.qr(i)) + net.qs(i)) + ac * (g.slab(9, i) - ti);
  const double ti3 = ti * ti * ti;
  double d = ac, sa = 0.0, sb = 0.0, sc = 0.0, sd = 0.0;
  // The neighbours the walk of the linked list passes over: thermal ones of
  // status "X" or "C".
  const auto counts = [&net, nt](int j) {
    if (j > nt) return true;
    const char c = net.tstat(j).c[0];
    return c != 'X' && c != 'C';
  };
  const auto absolute = [&net, nt, tabs](int j) { return (j > nt ? net.tf(j - nt) : net.t(j)) + tabs; };
  for (int p = 0, s = net.cptrs(1, i); p < net.cptrs(2, i); ++p) {
    const int j = net.cpcs(s + 2 * p), cond = net.cpcs(s + 2 * p + 1);
    if (!counts(j)) continue;
    const int m = cond < 0 ? -cond : cond;
    const double gv = net.glacts(m).c[0] == 'A' ? net.gl(m) : 0.0;
    if (gv == 0.0) continue;
    d = d + gv;
    sa = sa + gv * absolute(j);
    sb = sb + gv;
  }
  for (int p = 0, s = net.cptrs(3, i); p < net.cptrs(4, i); ++p) {
    const int j = net.cpcs(s + 2 * p), cond = net.cpcs(s + 2 * p + 1);
    if (!counts(j)) continue;
    const int m = cond < 0 ? -cond : cond;
    if (net.gracts(m).c[0] != 'A') continue;
    const double sg = stefan * net.gr(m);
    const double tj = absolute(j);
    const double tj2 = tj * tj;
    d = d + 4.0 * sg * ti3;
    sc = sc + sg * (tj2 * tj2);
    sd = sd + sg;
  }
  for (int p = 0, s = net.cptrs(5, i); p < net.cptrs(6, i); ++p) {
    const int j = net.cpcs(s + 2 * p), cond = net.cpcs(s + 2 * p + 1);
    if (!counts(j) || cond <= 0 || net.gfacts(cond).c[0] != 'A') continue;
    const double gv = net.gf(cond);
    if (gv == 0.0) continue;
    d = d + gv;
    sa = sa + gv * absolute(j);
    sb = sb + gv;
  }
  return {ti, q, sa, sb, sc, sd, d};
}

void S5FACT(GearState& g, int& status) { status = g.lu.n > 0 ? th_lu_factor(g.lu, s5_values(g)) : 0; }

void S5MATS(GearState& g) {
  if (g.lu.n > 0) th_lu_solve(g.lu, s5_values(g), g.w.data() + 10LL * g.net.nt);
}

void s5_conv(GearState& g, int& done, std::string_view routine, double prev) {
  LoopGuard guard(routine);
  // An increment that is not finite (a singular matrix, a zero diagonal or
  // a residual that overflowed) can never converge: the run ends with the
  // corrector's own failure, the temperatures left as they were. The
  // increments are those of the solved nodes, in solved-node order, or by
  // node index with 0.0 for every other node (g.bynode); x times 0.0 is 0.0
  // for every finite x and not a number otherwise, so that one sum, which
  // needs no test per node, tells whether all are finite.
  int q = 0;
  const double* const inc = g.w.data() + 10LL * g.net.nt;
  const int n = g.bynode ? g.net.nt : g.nd;
  double zero = 0.0;
  for (int k = 0; k < n; ++k) zero += inc[k] * 0.0;
  const bool finite = zero == 0.0;
  if (finite) {
    GLOR.RELXCC = 0.0;
    q = 0;
    for (int i = 1; i <= g.net.nt; ++i) {
      // Slab 9, whose history term this pass has used, takes the
      // temperatures the pass gives, for a restart to tell them from the
      // user's.
      if (!g.solved(i)) {
        g.slab(9, i) = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      ++q;
      const double d = g.slab(10, g.bynode ? i : q);
      g.net.t(i) = g.net.t(i) + d;
      g.slab(9, i) = g.net.t(i);
      if (std::fabs(d) > GLOR.RELXCC) {
        GLOR.RELXCC = std::fabs(d);
        GLOI.NRLXCC = i;
      }
    }
    if (GLOR.RELXCC <= GLOR.RELXCA) {
      g.converged = 1;
      done = 1;
      return;
    }
  }
  g.converged = 0;
  if (finite && prev < GLOR.RELXCC) {
    done = 1;
    return;
  }
  if (finite && GLOI.LOOPCT < GLOI.NLOOP) {
    done = 0;
    return;
  }
  done = 1;
  // The power of a proportional heater, which each VARIABLES1 decides from
  // the temperatures of the pass before, lags the corrector by a pass: at a
  // step longer than the heated nodes' capacitance lets its gain follow,
  // the passes swing across its band without end. Such a step is tried
  // again shorter (S5CHCK, as after a corrector that stopped growing), down
  // to DTMIN, where the run ends with the failure as any other.
  if (finite && htr_any_proportional() && GLOR.DTIMEU > kSolStepAtMinimum * GLOR.DTMIN) return;
  if (finite) {
    s5_failed(g, routine);
    return;
  }
  const S5Fault f = s5_fault(g);
  // A boundary whose temperature is not a finite number is named itself.
  const int origin = f.zero_pivot ? f.node : nonfinite_origin(f.node);
  s5_failed(g, routine, origin,
            f.zero_pivot ? "Zero pivot: nothing in the balance of the solved nodes fixes the node's temperature "
                           "(no capacitance and no conductor to a fixed temperature, or radiation alone at 0 K)"
            : origin != f.node
                ? "The temperature of this boundary node is not a finite number: the balances of the solved "
                  "nodes joined to it take it in"
                : "A value in the node's balance is not a finite number (a heat load, the capacitance, "
                  "a conductor or a temperature)");
}

S5Fault s5_fault(GearState& g) {
  const int nt = g.net.nt;
  for (int i = 1; i <= nt; ++i) {
    if (!g.solved(i)) continue;
    const S5RowSums s = s5_row(g, i, [](int, int, double) {});
    if (!std::isfinite(s5_residual(s)) || !std::isfinite(s.d)) return {i, false};
  }
  if (g.bynode) {
    for (int i = 1; i <= nt; ++i)
      if (g.solved(i) && g.slab(12, i) == 0.0) return {i, true};
  } else if (g.pivot > 0) {
    const std::size_t p = static_cast<std::size_t>(g.pivot - 1);
    return {solved_node(g, g.lu.order[p] + 1), s5_values(g)[p] == 0.0};
  }
  int q = 0;
  for (int i = 1; i <= nt; ++i) {
    if (!g.solved(i)) continue;
    ++q;
    if (!std::isfinite(g.slab(10, g.bynode ? i : q))) return {i, false};
  }
  return {};
}

void s5_failed(GearState& g, std::string_view routine, int node, std::string_view cause) {
  g.converged = 0;
  std::string text(g.name);
  text.append(": Failed to converge within NLOOP iterations");
  if (node == 0) {
    SETERX(trf_padded(text, kMessageLength), 4, 1, routine);
    return;
  }
  text.append("@@").append(cause).append("@");
  std::string msg = trf_padded(text, kNodeMessageLength);
  MESBLD(node, plat::TextRef(msg));
  SETERX(msg, 4, 1, routine);
}

void S5CONV(GearState& g, int& done) { s5_conv(g, done, "S5CONV", std::numeric_limits<double>::infinity()); }

void s5_newton(GearState& g) {
  s5_pattern(g);
  S5JCLC(g);
  S5FACT(g, g.pivot);
  S5MATS(g);
}

void s5_corrector(GearState& g, void (*newton)(GearState&)) {
  LoopGuard guard("S5CORR");
  int restarts = 0;
  for (int p = 1;; ++p) {
    guard.pass();
    GLOI.LOOPCT = (p == 1 ? 0 : GLOI.LOOPCT) + 1;
    s5_variables1(g);
    if (s5_statuses(g)) {
      // A new step, whose passes count from the first again. Letters that
      // change at every pass never let a step converge: more than NLOOP
      // restarts in one corrector end the run.
      if (++restarts <= GLOI.NLOOP) {
        p = 0;
        continue;
      }
      s5_failed(g, "S5CONV");
      return;
    }
    int status = 0;
    S5JINT(g, status);
    if (status != 0) return;
    newton(g);
    int done = 0;
    S5CONV(g, done);
    if (done != 0) return;
  }
}

void S5CORR(GearState& g) { s5_corrector(g, s5_newton); }
