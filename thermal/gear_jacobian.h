// The Newton corrector of the Gear solution and its sparse linear algebra.
//
// For a step from TIMEO to TIMEN the backward-differentiation equation of
// solved node i is C(i) alpha (Ti - H(i)) = net heat flow into node i, with
// alpha and the history term H from the interpolating polynomial of the last
// k solutions. Each pass rebuilds the Jacobian over the solved nodes
// (radiation linearised about the current temperatures), factorises it
// without pivoting, solves for the increment and tests convergence.
//
// The Jacobian has the network's pattern: an entry (i, j) for each
// conductor of any kind and activity between solved nodes i and j. Its
// factorisation (sparse_lu.h) renumbers the solved nodes by minimum degree
// and works on the pattern of the factors only. The pattern, the order and
// where each conductor's entry goes (a slot per word of the linked
// connection list) are made once for the set of solved nodes and made
// again only when that set changes; switching a conductor on or off
// changes values, not the pattern.
//
// Work space. The check of S5JINT asks for 13 NT + ND (ND - 1) words of W,
// as for a dense matrix of the solved nodes, so that the same models run
// and the same ones are refused. The values of the matrix and then of its
// factors take the words from W(12 NT + 1) on: ND on the diagonal and as
// many in each triangle as the factors' pattern has, never more than ND^2,
// which the check guarantees. The pattern and the order are integers on the
// heap, held for the call.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "modeldata/list_walks.h"
#include "thermal/gear.h"
#include "thermal/thermal_constants.h"
#include "thermal/thermal_views.h"

// One step's corrector: passes of VARIABLES1, the statuses (s5_statuses,
// which may restart the history and the step), S5JINT, S5JCLC, S5FACT,
// S5MATS and S5CONV until converged; a pass that cannot converge ends the
// run (with a proportional heater, a step tried again shorter first:
// s5_conv).
void S5CORR(GearState& g);
// The pass loop of S5CORR with the Newton step `newton` between S5JINT
// and S5CONV: from the history term to the increments in slab 10.
void s5_corrector(GearState& g, void (*newton)(GearState&));
// The Newton step of S5CORR: s5_pattern, S5JCLC, S5FACT, S5MATS.
void s5_newton(GearState& g);

// Checks the work space for the matrix of the solved nodes (counted when
// the pass read the statuses) and forms alpha and the history term H (slab
// 9). status 0, or 1 after the fatal shortage report.
void S5JINT(GearState& g, int& status);
// History term and alpha for every node (all) or the solved nodes only.
void s5_history(GearState& g, bool all);

// Makes the pattern, the order and the slots of the matrix for the nodes
// solved now, unless they were made for the same nodes.
void s5_pattern(GearState& g);
// The values of the matrix: the words from W(12 NT + 1) on (g.lu.entries()
// of them).
double* s5_values(GearState& g);

// Builds every row of the matrix and the residuals (slab 10).
void S5JCLC(GearState& g);
// The row of solved node i, the q-th solved node, into the matrix's values;
// its residual goes to slab 10 value q.
void S5JROW(GearState& g, int i, int q);

// The sums of the heat balance of solved node i at the current
// temperatures: ti = Ti; q = its five sources + alpha C (H - Ti); over its
// active GL and downstream GF conductors sa = sum g Tj and sb = sum g; over
// its active GR conductors sc = sum sigma GR Tj^4 and sd = sum sigma GR;
// and d, the diagonal of its row of the Jacobian: alpha C + sum g + sum 4
// sigma GR Ti^3, summed in the order of the list.
struct S5RowSums {
  double ti, q, sa, sb, sc, sd, d;
};

// Walks the row of solved node i (SUNPAK, neighbours "X" and "C" passed
// over) and returns its sums. The entries of the row off the diagonal go
// to put(pos, j, x), which adds x to the entry of thermal neighbour j, pos
// being the word of the linked connection list that names it (j = i for a
// conductor from the node to itself, whose two shares then cancel on the
// diagonal); a fluid neighbour is a boundary and has no entry. The row is
// that of the negated derivative of the residual.
template <class Put>
S5RowSums s5_row(GearState& g, int i, Put&& put);
// The sums of s5_row without the row's entries, over the compact connection
// list, whose sub-lists hold the pairs of the linked list in its order (the
// same terms, summed in the same order); a node that was a tied copy when
// the model was loaded, which has no pairs of its own there, over the
// linked list.
S5RowSums s5_row_sums(GearState& g, int i);
// The residual of the Newton corrector, Q + alpha C (H - Ti) + sum g (Tj -
// Ti) + sum sigma GR (Tj^4 - Ti^4), summed in its order.
inline double s5_residual(const S5RowSums& s) {
  const double ti2 = s.ti * s.ti;
  return s.sc + ((s.sa + s.q) - s.sb * s.ti) - (ti2 * ti2) * s.sd;
}
// Whether solved node i follows the balance of its heat flows within a
// step of length `step`: it has no capacitance, or one negligible there
// (its time constant, the capacitance over the conductances of its row
// `s` without the capacitance term, at most kThNegligibleTauShare of the
// step). Such a node has no rate of its own; its temperature is its
// balance.
inline bool s5_follows_balance(const GearState& g, int i, const S5RowSums& s, double step) {
  const double c = g.net.cap(i);
  if (!(std::fabs(c) >= kThZero)) return true;
  return std::fabs(c) <= kThNegligibleTauShare * step * (s.d - g.alpha * c);
}
// Brings the solved nodes of `nodes` to the balance of their heat flows as
// the other temperatures stand: sweeps from the first to the last, each
// node moved by increment(i), its residual over its diagonal at the latest
// values, then told to moved(i), until a sweep moves none by more than
// kThSteadyNodeShare of RELXCA or NLOOP sweeps have run. False, the sweeps
// stopped there, when an increment is not a finite number (that node left
// as it was).
template <class Increment, class Moved>
bool s5_balance(GearState& g, const std::vector<int>& nodes, std::string_view routine, Increment&& increment,
                Moved&& moved) {
  const double tol = kThSteadyNodeShare * GLOR.RELXCA;
  LoopGuard guard(routine);
  for (int sweep = 1;; ++sweep) {
    guard.pass();
    double most = 0.0;
    for (const int z : nodes) {
      const double d = increment(z);
      if (!std::isfinite(d)) return false;
      g.net.t(z) = g.net.t(z) + d;
      moved(z);
      most = std::fmax(most, std::fabs(d));
    }
    if (most <= tol || sweep >= GLOI.NLOOP) return true;
  }
}

// LU factorisation of the matrix in place, without pivoting. status 0, or
// the first position (in the factorisation's order) whose pivot is zero or
// not finite (the factorisation then goes on; the solve gives non-finite
// values).
void S5FACT(GearState& g, int& status);
// Solves J x = f in place in slab 10 (values 1 .. ND, in solved-node
// order) with the factors.
void S5MATS(GearState& g);

// Adds the increments of slab 10 to the solved nodes, sets RELXCC and
// NRLXCC, and tests convergence: done is 1 when converged or when the run
// ends (NLOOP passes, or an increment that is not finite).
void S5CONV(GearState& g, int& done);
// The update and test shared with the point corrector: the increments are
// read by node index when g.bynode is set; the failure report names g.name
// and comes from `routine`. An unconverged pass whose largest increment
// exceeds `prev` (it grew) is done without a report; so is the NLOOP-th
// pass while a proportional heater is defined and the step lies above
// DTMIN (the heater's power lags the passes: the step is tried again
// shorter). A pass that gave a
// solved node an increment that is not finite names the node and the cause
// in its report (s5_fault).
void s5_conv(GearState& g, int& done, std::string_view routine, double prev);
// The corrector's fatal "<name>: Failed to converge within NLOOP iterations"
// from `routine` (converged flag 0); with a node (not 0), the cause as its
// Info part and the node's identity (MESBLD) as its Context.
void s5_failed(GearState& g, std::string_view routine, int node = 0, std::string_view cause = {});

// Why a corrector pass gave a solved node an increment that is not finite,
// and which node: the first solved node whose balance, summed again at the
// pass's temperatures, holds a value that is not a finite number (its
// residual or the diagonal of its row), else the node of the first zero
// pivot (of the factorisation, or of the point corrector's diagonal), else
// the first node whose increment is not finite.
struct S5Fault {
  int node = 0;
  bool zero_pivot = false;
};
S5Fault s5_fault(GearState& g);

template <class Put>
S5RowSums s5_row(GearState& g, int i, Put&& put) {
  const double tabs = GLOR.TABS, stefan = GLOR.STEFAN, alpha = g.alpha;
  const int nt = g.net.nt;
  const double ti = g.net.t(i) + tabs;
  const double ac = alpha * g.net.cap(i);
  const double q =
      ((((g.net.qa(i) + g.net.qe(i)) + g.net.qi(i)) + g.net.qr(i)) + g.net.qs(i)) + ac * (g.slab(9, i) - ti);
  const double ti3 = ti * ti * ti;
  // The sums are locals until the end, so that they stay in registers.
  double d = ac, sa = 0.0, sb = 0.0, sc = 0.0, sd = 0.0;
  int sublist = 0, pos = 0, cond = 0, j = 0;
  for (;;) {
    sunpak_next(0, nt, i, g.net.tstat, g.net.pcs, g.net.ptrs, sublist, pos, cond, j);
    if (pos == 0) break;
    const bool fluid = j > nt;
    const double tj = (fluid ? g.net.tf(j - nt) : g.net.t(j)) + tabs;
    if (sublist == 1 || sublist == 3) {
      double gv = 0.0;
      if (sublist == 1) {
        const int m = cond < 0 ? -cond : cond;
        if (g.net.glacts(m).c[0] == 'A') gv = g.net.gl(m);
      } else if (cond > 0 && g.net.gfacts(cond).c[0] == 'A') {
        gv = g.net.gf(cond);
      }
      if (gv == 0.0) continue;
      if (!fluid) put(pos, j, -gv);
      d = d + gv;
      sa = sa + gv * tj;
      sb = sb + gv;
    } else if (sublist == 2) {
      const int m = cond < 0 ? -cond : cond;
      if (g.net.gracts(m).c[0] != 'A') continue;
      const double sg = stefan * g.net.gr(m);
      const double tj2 = tj * tj;
      if (!fluid) put(pos, j, -(4.0 * sg * (tj2 * tj)));
      d = d + 4.0 * sg * ti3;
      sc = sc + sg * (tj2 * tj2);
      sd = sd + sg;
    }
  }
  return {ti, q, sa, sb, sc, sd, d};
}
