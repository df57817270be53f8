#include "thermal/slgrdj.h"

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "model/generated_program.h"
#include "thermal/gear_jacobian.h"
#include "thermal/thermal_constants.h"

void S6JINT(GearState& g) { s5_history(g, true); }

void S6JCLC(GearState& g) {
  LoopGuard guard("S6JCLC");
  for (int i = 1; i <= g.net.nt; ++i) {
    guard.pass();
    if (!g.solved(i)) continue;
    // The diagonal of the Newton corrector's row; the off-diagonal entries
    // enter only through the residual, summed in this corrector's order.
    const S5RowSums s = s5_row(g, i, [](int, int, double) {});
    const double ti2 = s.ti * s.ti;
    g.slab(12, i) = s.d;
    g.slab(10, i) = (((s.sa + s.q) - s.sb * s.ti) + s.sc) - (ti2 * ti2) * s.sd;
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
    s5_variables1(g);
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
  s5_start(g);
  s5_passes(g, S6CORR, "S6SLVE");
}

void SLGRDJ() { s5_drive("SLGRDJ", S6SLVE); }
