#include "thermal/slgrdj.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "model/generated_program.h"
#include "thermal/gear_jacobian.h"
#include "thermal/scratch.h"
#include "thermal/thermal_constants.h"

void S6JINT(GearState& g) { s5_history(g, true); }

namespace {

// The residual of a row in this corrector's order of summation.
double residual(const S5RowSums& s) {
  const double ti2 = s.ti * s.ti;
  return (((s.sa + s.q) - s.sb * s.ti) + s.sc) - (ti2 * ti2) * s.sd;
}

// The solved nodes without capacitance, whose balance the pass solves
// against the temperatures it gives the others (balance_steady_nodes).
void list_steady_nodes(GearState& g) {
  g.steady.clear();
  for (int i = 1; i <= g.net.nt; ++i)
    if (g.solved(i) && !(std::fabs(g.net.cap(i)) >= kThZero)) g.steady.push_back(i);
}

// A node without capacitance has no equation of its own in time: its
// temperature is the one that balances the heat flows into it. A point
// iteration that moves it from its neighbours' temperatures of the
// previous pass makes it repeat, one pass late, what they did: its
// increment in a pass is theirs of the pass before, so the largest
// increment of the passes stops falling and, by rounding, grows, and the
// step is cut for a growth that is none. So each pass, after the increments
// of the nodes with capacitance (slab 10), brings these nodes to their
// balance with those new temperatures, in sweeps from the first such node
// to the last, each from the latest values (a chain of them settles
// together), until a sweep moves none by more than a hundredth of RELXCA
// or NLOOP sweeps have run; slab 10 takes their whole move. The
// temperatures are left as the pass found them, for S6CONV to add the
// increments.
void balance_steady_nodes(GearState& g) {
  const int nt = g.net.nt;
  for (int i = 1; i <= nt; ++i) {
    const double t = g.net.t(i);
    g.pass_start[static_cast<std::size_t>(i - 1)] = t;
    if (g.solved(i)) g.net.t(i) = t + g.slab(10, i);
  }
  for (const int z : g.steady) g.net.t(z) = g.pass_start[static_cast<std::size_t>(z - 1)];
  const double tol = kThSteadyNodeShare * GLOR.RELXCA;
  LoopGuard guard("S6CORR");
  bool finite = true;
  for (int sweep = 1; finite; ++sweep) {
    guard.pass();
    double moved = 0.0;
    for (const int z : g.steady) {
      const S5RowSums s = s5_row(g, z, [](int, int, double) {});
      const double d = residual(s) / s.d;
      if (!std::isfinite(d)) {
        finite = false;
        break;
      }
      g.net.t(z) = g.net.t(z) + d;
      moved = std::fmax(moved, std::fabs(d));
    }
    if (moved <= tol || sweep >= GLOI.NLOOP) break;
  }
  for (const int z : g.steady) {
    const std::size_t u = static_cast<std::size_t>(z - 1);
    // A balance that is not a finite number leaves the node's own
    // increment, which is not one either: the pass reports it.
    if (finite) g.slab(10, z) = g.net.t(z) - g.pass_start[u];
  }
  for (int i = 1; i <= nt; ++i) g.net.t(i) = g.pass_start[static_cast<std::size_t>(i - 1)];
}

}  // namespace

void S6JCLC(GearState& g) {
  LoopGuard guard("S6JCLC");
  for (int i = 1; i <= g.net.nt; ++i) {
    guard.pass();
    if (!g.solved(i)) continue;
    // The diagonal of the Newton corrector's row; the off-diagonal entries
    // enter only through the residual, summed in this corrector's order.
    const S5RowSums s = s5_row(g, i, [](int, int, double) {});
    g.slab(12, i) = s.d;
    g.slab(10, i) = residual(s);
  }
}

// A pass whose largest increment grew beyond the previous pass's ends the
// corrector unconverged (the step is retried shorter), also at the NLOOP-th
// pass: only NLOOP passes without growth are a failure.
void S6CONV(GearState& g, int& done) { s5_conv(g, done, "S6CONV", g.prev); }

void S6CORR(GearState& g) {
  g.prev = kThGrdjFirstIncrement;
  LoopGuard guard("S6CORR");
  int restarts = 0;
  for (int p = 1;; ++p) {
    guard.pass();
    GLOI.LOOPCT = (p == 1 ? 0 : GLOI.LOOPCT) + 1;
    V10001();
    if (s5_statuses(g)) {
      // A new step, whose passes count from the first again and start from
      // no previous increment. Letters that change at every pass never let
      // a step converge: more than NLOOP restarts in one corrector end the
      // run.
      g.prev = kThGrdjFirstIncrement;
      if (++restarts <= GLOI.NLOOP) {
        p = 0;
        continue;
      }
      s5_failed(g, "S6CONV");
      return;
    }
    S6JINT(g);
    S6JCLC(g);
    for (int i = 1; i <= g.net.nt; ++i) g.slab(10, i) = g.solved(i) ? g.slab(10, i) / g.slab(12, i) : 0.0;
    list_steady_nodes(g);
    if (!g.steady.empty()) balance_steady_nodes(g);
    int done = 0;
    S6CONV(g, done);
    if (g.prev < GLOR.RELXCC) return;
    if (done != 0) return;
    g.prev = GLOR.RELXCC;
  }
}

void S6SLVE(GearState& g) {
  // Increments, residuals and diagonals stay at each node's own position.
  g.bynode = true;
  th_take_scratch(g.pass_start, g.net.nt);
  try {
    g.steady.reserve(static_cast<std::size_t>(g.net.nt));
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  } catch (const std::length_error&) {
    th_allocation_failed();
  }
  s5_start(g);
  s5_passes(g, S6CORR, "S6SLVE");
}

void SLGRDJ() { s5_drive("SLGRDJ", S6SLVE); }
