/*
 * Finds the steady-state temperatures of the thermal network by repeated linear solves. SOLVFM
 * checks the control constants, points a work record at the global constants, builds the activity
 * masks and the node ordering and profile, then hands everything to S3SLVE. Each pass of S3SLVE
 * reruns VARIABLES1, builds and factors the linearised conductance matrix, solves it, then damps,
 * caps and periodically extrapolates the new temperatures. It stops when the largest change falls
 * below the working criterion and the energy balance is met, or when NLOOP passes are used up.
 */
#include "thermal/steady_state.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "casedata/status_flag.h"
#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/list_walks.h"
#include "modeldata/node_copies.h"
#include "modeldata/status_letters.h"
#include "modeldata/submodel_refs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "solution/frame.h"
#include "thermal/energy_balance.h"
#include "thermal/scratch.h"
#include "thermal/solver_masks.h"
#include "thermal/steady_kernel.h"
#include "thermal/thermal_constants.h"

namespace {

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Wraps the vector's storage without copying, so the vector must stay alive and unresized for as
// long as the view is used.
template <class T>
plat::Vec1<T> view(std::vector<T>& v) {
  return plat::Vec1<T>(v.data(), static_cast<std::int64_t>(v.size()));
}

// Swapping with an empty vector frees the capacity, which clear() would keep.
template <class T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

void rebuild_masks(S3SlveWork& w) {
  require_known_letters("SOLVFM");
  const ThNetwork& n = w.net;
  SLOGST2(n.ngf, n.ngl, n.ngr, n.nt, n.gfacts, n.glacts, n.gracts, n.tstat, w.dnodemask, w.gfmask, w.glmask,
          w.grmask, w.dbnodemask);
}

void energy_balance(S3SlveWork& w) {
  SENGBL(w.net, w.dnodemask, w.dbnodemask, w.gfmask, w.glmask, w.grmask, *w.enbala, *w.enbalr);
}

// VARIABLES1 and, when it changed statuses or activities, the masks again.
void variables1(S3SlveWork& w) {
  V10001();
  if (stat_getstatst() != 0) {
    rebuild_masks(w);
    stat_setstatst(0);
  }
}

void copy_tied_nodes(S3SlveWork& w) {
  const ThNetwork& n = w.net;
  // With fewer than two copy entries there is nothing to tie, so the call is skipped.
  if (n.lencopy >= 2) SSNCNT(n.lenthermal, n.lencopy, n.nt, n.pcs, n.t);
}

// A zero difference gets the positive cap.
inline double signed_cap(double d) { return d >= 0.0 ? kThSteadyCap : -kThSteadyCap; }

}  // namespace

void S3SLVE(S3SlveWork& w, int& status) {
  status = 0;
  const ThNetwork& net = w.net;
  // Working convergence criterion: it starts at RELXCA and shrinks each time the temperatures
  // converge but the energy balance does not.
  double u = *w.relxca;
  // Zeroed so that the extrapolation never sees values from an earlier call.
  for (int n = 1; n <= net.nt; ++n) {
    w.store6(n) = 0.0;
    w.store8(n) = 0.0;
  }
  for (;;) {
    variables1(w);

    int st = 0;
    S3COND(net, w.diagptr, w.dnodemask, w.gfmask, w.glmask, w.grmask, w.dbnodemask, w.nodepos, w.nodeorder,
           w.proflen, w.profile, w.x, w.rowfirst, st);
    if (st != 0) {
      status = st;
      return;
    }
    // A nonzero st is a matrix position, not a node, hence the nodeorder lookup below.
    S3SFCT(w.diagptr, w.rowfirst, net.nt, w.proflen, w.profile, st);
    if (st != 0) {
      const int n = w.nodeorder(st);
      const std::string msg =
          "Singular submatrix encountered - run aborted@A group of nodes are connected to each other"
          " but not to a boundary - including node" +
          plat::int_field(NODNUM(n), 10) + " of submodel " + std::string(plat::trimmed(SUBMDN(n, "ALL")));
      SETERX(padded(msg, 3000), 4, 1, "S3slve");
      status = 1;
      return;
    }
    // w.x now holds absolute temperatures, indexed by position.
    S3SSUB(w.rowfirst, w.diagptr, w.profile, net.nt, w.proflen, w.x);

    const double dampt = *w.dampt, tabs = net.tabs();
    const int p = *w.loopct;
    // p is the pass count before this pass is added, so the values are stored on passes 6 and 8
    // and extrapolated on passes 10, 20 and so on; pass 0 is excluded because nothing has been
    // stored yet.
    const int r = p % 10;
    int hot = 0, first_hot = 0;
    *w.relxcc = 0.0;
    for (int i = 1; i <= net.nt; ++i) {
      const int n = w.nodeorder(i);
      const double told = net.t(n);
      double y = told + dampt * ((w.x(i) - tabs) - told);
      // A temperature that is not a number is a fault of the same kind as
      // one above 1.0E10, never a small change.
      const bool bad = !std::isfinite(y);
      // Capping before storing keeps the values used by the extrapolation bounded.
      if (std::fabs(told - y) > kThSteadyCap) y = told + signed_cap(y - told);
      if (bad || y > kThMaxTemperature) {
        PRTWAR(n);
        hot = 3;
        if (first_hot == 0) first_hot = n;
      }
      if (r == 6) {
        w.store6(n) = y;
      } else if (r == 8) {
        w.store8(n) = y;
      } else if (r == 0 && p > 0) {
        const double a = w.store6(n), b = w.store8(n);
        if (std::fabs(y - a) > u && std::fabs(b - a) > kThZero) {
          // q compares successive changes; q >= 1 means the change is not shrinking, and the step
          // after b is then scaled linearly from told.
          const double q = (y - b) / (b - a);
          if (q >= 1.0) {
            y = told + kThExtrapolationFactor * (y - b);
          } else if ((b - a) * (y - b) > 0.0) {
            // Aitken extrapolation. For example, with a = 10, b = 12 and y = 13: (130 - 144) / (23
            // - 24) = 14, the limit of the changes 2, 1, 0.5 and so on.
            const double ya = (y * a - b * b) / ((a + y) - 2.0 * b);
            if (!std::isfinite(ya) || std::fabs(ya - told) > kThExtrapolationFactor * std::fabs(y - b)) {
              y = told + kThExtrapolationFactor * (y - b);
            } else {
              y = ya;
            }
          }
        }
      }
      double change;
      // The extrapolated value can jump far, so it is capped again; a capped change counts as
      // exactly the cap.
      if (std::fabs(told - y) > kThSteadyCap) {
        net.t(n) = told + signed_cap(y - told);
        change = kThSteadyCap;
      } else {
        net.t(n) = y;
        change = std::fabs(told - y);
      }
      // The largest change of the pass and its node become RELXCC and NRLXCC.
      if (change > *w.relxcc) {
        *w.relxcc = change;
        *w.nrlxcc = n;
      }
    }
    if (hot != 0) {
      status = hot;
      // A boundary whose temperature is not a finite number is named: the
      // blocks above name the solved nodes it reached.
      const int origin = nonfinite_origin(first_hot);
      if (origin == first_hot) {
        SETERX(padded("SOLVFM: Temperature > 1.0D10 detected", 170), 4, 2, "S3slve");
      } else {
        std::string msg = padded("SOLVFM: Temperature > 1.0D10 detected@", 170);
        MESBLD(origin, plat::TextRef(msg));
        SETERX(msg, 4, 2, "S3slve");
      }
      return;
    }
    // Tied nodes are copied only after every node has been updated, so that they take this pass's
    // temperatures.
    copy_tied_nodes(w);
    *w.loopct += 1;

    // The energy balance is checked only once the temperatures have settled. If the pass limit is
    // reached after that, S3SLVE returns with status 0 and without the NLOOP message.
    if (*w.relxcc < u) {
      variables1(w);
      energy_balance(w);
      if (*w.enbala <= *w.inbala && *w.enbalr <= *w.inbalr) return;
      u = kThCriterionShrink * u;
      if (*w.loopct >= *w.nloop) return;
    } else if (*w.loopct >= *w.nloop) {
      SETERX(padded("SOLVFM: Solution failed to converge@NLOOP count exceeded", 3000), 3, 4, "S3slve");
      return;
    }
  }
}

void SOLVFM() {
  const SolutionRoutineSummary summary("SOLVFM");
  sol_name_run("SOLVFM", "SSTH");
  GLOI.LOOPCT = 0;

  const int nt = FLAGS(fw_numthermalnodes);
  if (nt == 0) {
    SETERX(padded("SOLVFM: Model does not contain any thermal nodes", 170), 4, 5, "SOLVFM");
    return;
  }
  if (SLUNDF(GLOI.NLOOP)) {
    SETERX(padded("SOLVFM: Control constant NLOOP not specified@See User Manual description of SOLVFM for a "
                  "list of required control constants",
                  170),
           4, 1, "SOLVFM");
    return;
  }
  if (SDUNDF(GLOR.RELXCA)) {
    SETERX(padded("SOLVFM: Control constant RELXCA not specified@See User Manual description of SOLVFM for a "
                  "list of required control constants",
                  170),
           4, 2, "SOLVFM");
    return;
  }
  // A negative count ends the call quietly, after the checks that report errors.
  if (nt < 0) return;

  // The work record points at the global constants, so loopct, relxcc and nrlxcc written by S3SLVE
  // are visible after the call.
  S3SlveWork w;
  w.net = th_network();
  const ThNetwork& net = w.net;
  w.dampt = &GLOR.DAMPT;
  w.relxca = &GLOR.RELXCA;
  w.inbala = &GLOR.INBALA;
  w.inbalr = &GLOR.INBALR;
  w.nloop = &GLOI.NLOOP;
  w.relxcc = &GLOR.RELXCC;
  w.nrlxcc = &GLOI.NRLXCC;
  w.loopct = &GLOI.LOOPCT;
  w.enbala = &GLOR.ENBALA;
  w.enbalr = &GLOR.ENBALR;

  // Masks for the whole call.
  std::vector<std::int32_t> dmask, dbmask, gfmask, glmask, grmask;
  th_take_scratch(dmask, nt);
  th_take_scratch(dbmask, nt);
  th_take_scratch(gfmask, net.ngf);
  th_take_scratch(glmask, net.ngl);
  th_take_scratch(grmask, net.ngr);
  w.dnodemask = view(dmask);
  w.dbnodemask = view(dbmask);
  w.gfmask = view(gfmask);
  w.glmask = view(glmask);
  w.grmask = view(grmask);
  rebuild_masks(w);

  // Ordering and profile structure.
  std::vector<std::int32_t> diagptr, nodepos, nodeorder, rowfirst;
  th_take_scratch(diagptr, nt);
  th_take_scratch(nodepos, nt);
  th_take_scratch(nodeorder, nt);
  th_take_scratch(rowfirst, nt);
  {
    std::vector<std::int32_t> frontier, state, priority, minpos;
    th_take_scratch(frontier, nt);
    th_take_scratch(state, nt);
    th_take_scratch(priority, nt);
    th_take_scratch(minpos, nt);
    S3PNTR(net.lencompact, nt, net.cpcs, net.cptrs, view(diagptr), view(nodepos), view(nodeorder), view(rowfirst),
           w.proflen, view(frontier), w.dnodemask, view(minpos), view(state), view(priority));
  }
  // A negative profile length from S3PNTR is handled as running out of memory.
  if (w.proflen < 0) th_allocation_failed();
  w.diagptr = view(diagptr);
  w.nodepos = view(nodepos);
  w.nodeorder = view(nodeorder);
  w.rowfirst = view(rowfirst);

  int status = 0;
  {
    // The profile and the solution vectors live only in this block, so they are freed before the
    // output routines run.
    std::vector<double> profile, x, store6, store8;
    th_take_scratch(profile, w.proflen);
    th_take_scratch(x, nt);
    th_take_scratch(store6, nt);
    th_take_scratch(store8, nt);
    w.profile = view(profile);
    w.x = view(x);
    w.store6 = view(store6);
    w.store8 = view(store8);
    S3SLVE(w, status);
  }
  release(diagptr);
  release(nodepos);
  release(nodeorder);
  release(rowfirst);

  // Output is produced only when S3SLVE did not set a positive status, that is, after no singular
  // matrix, overheat or S3COND failure.
  if (status <= 0) {
    variables1(w);
    energy_balance(w);
    V20001();
    OUTPUT();
  }
  sol_release_solver();
}
