// SUNDIALS CVODE as a peer of the thermal transient routines: the heat
// balance of a network's solved nodes
//   C dT/dt = Q(t) + sum G (Tj - Ti) + sum sigma GR (Tj^4 - Ti^4)
// integrated by CVODE's variable-order BDF method, its Newton corrector
// solving with one of three linear solvers: the sparse direct solver KLU on
// the analytic Jacobian (the conductance matrix and the 4 sigma GR T^3
// terms; ordered by AMD, as the pattern is symmetric); GMRES,
// unpreconditioned, on products of that same analytic Jacobian with a
// vector; or GMRES on those products preconditioned on the left by the
// diagonal of the Newton matrix I - gamma J (Jacobi: the Jacobian's
// diagonal taken at each preconditioner set-up, divided out at each
// preconditioner solve with the gamma of that solve). None of them
// evaluates the right-hand side to form its linear system, so the heaters'
// rule (below) runs only where the corrector evaluates the equations, never
// at the perturbed states of a difference quotient inside a linear solve.
//
// The state is the absolute temperature of each solved node, so that a
// relative tolerance weighs a node by its absolute temperature, as the Gear
// routines' error weights do. The loads are a constant part, a solar part
// scaled by a factor of time, and thermostatic heaters, each switched on
// below one temperature and off above another. The heaters switch in one of
// two ways: at the exact crossing of the limit, located by CVODE's root
// finding, after which the integration starts again from the crossing
// (CVodeReInit: the history, order and step start afresh, as the Gear
// routines' do after a switch they place within a step); or by the
// thermostat's rule applied at every evaluation of the right-hand side, the
// heater's state kept between evaluations (as a transient routine sees a
// rule of the model's VARIABLES1 block, which it calls in its passes),
// where a heater switches at whatever corrector iterate first crosses its
// limit and the error control never sees the jump.
//
// The thermostat's rule is here for every build (the model's VARIABLES1
// block applies it too); the rest is built only when SUNDIALS was found
// (TNA_HAVE_SUNDIALS).
#pragma once

#ifndef TNA_HAVE_SUNDIALS
#define TNA_HAVE_SUNDIALS 0
#endif

namespace bench {

// A thermostat: on at on_below and below, off at off_above and above
// (temperatures in C).
struct Thermostat {
  double on_below = 0.0, off_above = 0.0;
  // Applies the rule to a heater at temperature t, as the heater manager's
  // on/off thermostat does (on at on_below and below, off at off_above and
  // above); true when it switched.
  bool apply(bool& heating, double t) const {
    const bool before = heating;
    if (t <= on_below) heating = true;
    else if (t >= off_above) heating = false;
    return heating != before;
  }
};

}  // namespace bench

#if TNA_HAVE_SUNDIALS
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_config.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_klu.h>
#include <sunlinsol/sunlinsol_spgmr.h>
#include <sunmatrix/sunmatrix_sparse.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/clock.h"

namespace bench {

// The heat balance of the solved nodes, one row each. Conductors to nodes
// that are not solved (boundary nodes) enter each row as constant sums.
struct NetworkOde {
  int n = 0;
  double tabs = 0.0;  // absolute temperature of 0 C
  std::vector<double> cap;
  // Per row: the entries to solved neighbours (start[i] .. start[i + 1]),
  // their columns, linear conductances and sigma GR.
  std::vector<int> start, col;
  std::vector<double> g, r;
  // Per row: the sums of the linear conductances and of sigma GR to
  // boundary nodes, and the flows they carry at the row's zero: sum g Tb
  // and sum sigma GR Tb^4.
  std::vector<double> gb, rb, gbt, rbt4;
  // Loads: a constant part, a solar part times sun(t), the heaters.
  std::vector<double> load, solar;
  double (*sun)(double t) = nullptr;
  struct Heater {
    int row;
    double power;
  };
  std::vector<Heater> heaters;
  Thermostat thermostat;

  // State of a run.
  std::vector<char> heating;
  bool rule_in_rhs = true;
  long long switches = 0;
  std::vector<double> y4, y3;  // scratch: y^4 of the right-hand side, y^3 of the Jacobian products
  std::vector<double> jdiag;   // the Jacobian's diagonal at the last preconditioner set-up
};

enum class LinearSolver { klu, gmres, gmres_jacobi };
enum class Switching { rule, roots };

inline const char* name(LinearSolver s) {
  switch (s) {
    case LinearSolver::klu: return "CVODE+KLU";
    case LinearSolver::gmres: return "CVODE+GMRES";
    case LinearSolver::gmres_jacobi: return "CVODE+GMRES+Jacobi";
  }
  return "";
}

struct CvodeFigures {
  double seconds = 0.0;  // processor time of the whole run, set-up included
  // rhs_products: right-hand side evaluations of difference quotients (0
  // with the analytic Jacobian); products: analytic Jacobian-vector products;
  // preconditioner set-ups that took the Jacobian's diagonal anew, and
  // preconditioner solves.
  long steps = 0, setups = 0, rhs = 0, rhs_products = 0, products = 0, jacobians = 0, linear_iterations = 0,
       newton_iterations = 0, error_test_failures = 0, preconditioner_setups = 0, preconditioner_solves = 0;
  long long switches = 0, restarts = 0;  // restarts: CVodeReInit at the heaters' crossings
  std::vector<double> y;  // final absolute temperatures
};

namespace cvode_detail {

constexpr int kKluAmd = 0;  // KLU's ordering number of AMD

inline void check(int flag, const char* what) {
  if (flag < 0) {
    std::fprintf(stderr, "%s failed (flag %d)\n", what, flag);
    std::exit(1);
  }
}

inline int rhs(sunrealtype t, N_Vector yv, N_Vector fv, void* data) {
  NetworkOde& s = *static_cast<NetworkOde*>(data);
  const double* y = N_VGetArrayPointer_Serial(yv);
  double* f = N_VGetArrayPointer_Serial(fv);
  for (int i = 0; i < s.n; ++i) s.y4[i] = (y[i] * y[i]) * (y[i] * y[i]);
  const double sun = s.sun(t);
  for (int i = 0; i < s.n; ++i) {
    const double yi = y[i], y4i = s.y4[i];
    double q = s.load[i] + sun * s.solar[i] + (s.gbt[i] - s.gb[i] * yi) + (s.rbt4[i] - s.rb[i] * y4i);
    for (int e = s.start[i]; e < s.start[i + 1]; ++e) {
      const int j = s.col[e];
      q += s.g[e] * (y[j] - yi) + s.r[e] * (s.y4[j] - y4i);
    }
    f[i] = q / s.cap[i];
  }
  for (std::size_t h = 0; h < s.heaters.size(); ++h) {
    const int i = s.heaters[h].row;
    bool on = s.heating[h] != 0;
    if (s.rule_in_rhs && s.thermostat.apply(on, y[i] - s.tabs)) {
      s.heating[h] = on;
      ++s.switches;
    }
    if (on) f[i] += s.heaters[h].power / s.cap[i];
  }
  return 0;
}

// The diagonal of the Jacobian of row i.
inline double diagonal(const NetworkOde& s, const double* y, int i) {
  const double y3 = (y[i] * y[i]) * y[i];
  double d = s.gb[i] + 4.0 * s.rb[i] * y3;
  for (int e = s.start[i]; e < s.start[i + 1]; ++e) d += s.g[e] + 4.0 * s.r[e] * y3;
  return -d / s.cap[i];
}

// The sparse Jacobian in compressed rows, columns ascending; the rows'
// entries are in ascending column order already (network_ode sorts them),
// so the diagonal goes in front of the first larger column.
inline int jacobian(sunrealtype, N_Vector yv, N_Vector, SUNMatrix jac, void* data, N_Vector, N_Vector, N_Vector) {
  const NetworkOde& s = *static_cast<NetworkOde*>(data);
  const double* y = N_VGetArrayPointer_Serial(yv);
  sunindextype* ptr = SM_INDEXPTRS_S(jac);
  sunindextype* idx = SM_INDEXVALS_S(jac);
  double* v = SM_DATA_S(jac);
  sunindextype k = 0;
  for (int i = 0; i < s.n; ++i) {
    ptr[i] = k;
    bool diag = false;
    for (int e = s.start[i]; e < s.start[i + 1]; ++e) {
      const int j = s.col[e];
      if (!diag && j > i) {
        idx[k] = i;
        v[k++] = diagonal(s, y, i);
        diag = true;
      }
      idx[k] = j;
      v[k++] = (s.g[e] + 4.0 * s.r[e] * ((y[j] * y[j]) * y[j])) / s.cap[i];
    }
    if (!diag) {
      idx[k] = i;
      v[k++] = diagonal(s, y, i);
    }
  }
  ptr[s.n] = k;
  return 0;
}

// The product Jv of the Jacobian at y with v, row by row as jacobian()
// forms its entries: d/dTj of g (Tj - Ti) + r (Tj^4 - Ti^4) is g + 4 r Tj^3.
// The heaters' power does not depend on the temperatures between switches,
// so they add nothing.
inline int jacobian_times(N_Vector vv, N_Vector jvv, sunrealtype, N_Vector yv, N_Vector, void* data, N_Vector) {
  NetworkOde& s = *static_cast<NetworkOde*>(data);
  const double* y = N_VGetArrayPointer_Serial(yv);
  const double* v = N_VGetArrayPointer_Serial(vv);
  double* jv = N_VGetArrayPointer_Serial(jvv);
  double* y3 = s.y3.data();
  for (int i = 0; i < s.n; ++i) y3[i] = (y[i] * y[i]) * y[i];
  for (int i = 0; i < s.n; ++i) {
    const double vi = v[i], y3vi = y3[i] * vi;
    double q = -s.gb[i] * vi - 4.0 * s.rb[i] * y3vi;
    for (int e = s.start[i]; e < s.start[i + 1]; ++e) {
      const int j = s.col[e];
      q += s.g[e] * (v[j] - vi) + 4.0 * s.r[e] * (y3[j] * v[j] - y3vi);
    }
    jv[i] = q / s.cap[i];
  }
  return 0;
}

// The Jacobi preconditioner of the Newton matrix I - gamma J. Its set-up
// takes the Jacobian's diagonal anew when CVODE asks for current Jacobian
// data (jok false) and keeps the one it has otherwise; its solve divides by
// 1 - gamma d with the gamma of the solve.
inline int jacobi_setup(sunrealtype, N_Vector yv, N_Vector, sunbooleantype jok, sunbooleantype* jcur, sunrealtype,
                        void* data) {
  NetworkOde& s = *static_cast<NetworkOde*>(data);
  if (jok) {
    *jcur = SUNFALSE;
    return 0;
  }
  const double* y = N_VGetArrayPointer_Serial(yv);
  for (int i = 0; i < s.n; ++i) s.jdiag[static_cast<std::size_t>(i)] = diagonal(s, y, i);
  *jcur = SUNTRUE;
  return 0;
}

inline int jacobi_solve(sunrealtype, N_Vector, N_Vector, N_Vector rv, N_Vector zv, sunrealtype gamma, sunrealtype,
                        int, void* data) {
  const NetworkOde& s = *static_cast<NetworkOde*>(data);
  const double* r = N_VGetArrayPointer_Serial(rv);
  double* z = N_VGetArrayPointer_Serial(zv);
  for (int i = 0; i < s.n; ++i) z[i] = r[i] / (1.0 - gamma * s.jdiag[static_cast<std::size_t>(i)]);
  return 0;
}

// Root functions: each heater's distance to the limit that switches it.
inline int limits(sunrealtype, N_Vector yv, sunrealtype* gout, void* data) {
  const NetworkOde& s = *static_cast<NetworkOde*>(data);
  const double* y = N_VGetArrayPointer_Serial(yv);
  for (std::size_t h = 0; h < s.heaters.size(); ++h)
    gout[h] = y[s.heaters[h].row] - s.tabs - (s.heating[h] ? s.thermostat.off_above : s.thermostat.on_below);
  return 0;
}

// A heater that is on switches off rising through its upper limit; one
// that is off switches on falling through its lower limit.
inline void set_directions(void* mem, const NetworkOde& s, std::vector<int>& dir) {
  for (std::size_t h = 0; h < s.heaters.size(); ++h) dir[h] = s.heating[h] ? 1 : -1;
  check(CVodeSetRootDirection(mem, dir.data()), "CVodeSetRootDirection");
}

// Adds the counters of the integration since the last (re)start.
inline void add_counts(void* mem, LinearSolver ls, CvodeFigures& f) {
  long steps = 0, setups = 0, rhs = 0, rhs_products = 0, products = 0, jac = 0, lin = 0, newton = 0, fails = 0,
       psetups = 0, psolves = 0;
  check(CVodeGetNumSteps(mem, &steps), "CVodeGetNumSteps");
  check(CVodeGetNumLinSolvSetups(mem, &setups), "CVodeGetNumLinSolvSetups");
  check(CVodeGetNumRhsEvals(mem, &rhs), "CVodeGetNumRhsEvals");
  check(CVodeGetNumLinRhsEvals(mem, &rhs_products), "CVodeGetNumLinRhsEvals");
  check(CVodeGetNumNonlinSolvIters(mem, &newton), "CVodeGetNumNonlinSolvIters");
  check(CVodeGetNumErrTestFails(mem, &fails), "CVodeGetNumErrTestFails");
  if (ls == LinearSolver::klu) {
    check(CVodeGetNumJacEvals(mem, &jac), "CVodeGetNumJacEvals");
  } else {
    check(CVodeGetNumLinIters(mem, &lin), "CVodeGetNumLinIters");
    check(CVodeGetNumJtimesEvals(mem, &products), "CVodeGetNumJtimesEvals");
    if (ls == LinearSolver::gmres_jacobi) {
      check(CVodeGetNumPrecEvals(mem, &psetups), "CVodeGetNumPrecEvals");
      check(CVodeGetNumPrecSolves(mem, &psolves), "CVodeGetNumPrecSolves");
    }
  }
  f.steps += steps;
  f.setups += setups;
  f.rhs += rhs;
  f.rhs_products += rhs_products;
  f.products += products;
  f.jacobians += jac;
  f.linear_iterations += lin;
  f.newton_iterations += newton;
  f.error_test_failures += fails;
  f.preconditioner_setups += psetups;
  f.preconditioner_solves += psolves;
}

}  // namespace cvode_detail

// Integrates ode from t0 to tend from the absolute temperatures y0 with relative tolerance rtol (no absolute one)
// and steps of at most hmax; the figures of the run and its final state.
inline CvodeFigures cvode_run(NetworkOde& ode, LinearSolver ls, Switching sw, double rtol, double hmax, double t0,
                              double tend, const std::vector<double>& y0) {
  using namespace cvode_detail;
  CvodeFigures f;
  const auto start = ThreadClock::now();
  const int n = ode.n;
  ode.rule_in_rhs = sw == Switching::rule;
  ode.switches = 0;
  // The heaters start off and take the state the rule gives at the start.
  ode.heating.assign(ode.heaters.size(), 0);
  for (std::size_t h = 0; h < ode.heaters.size(); ++h) {
    bool on = false;
    if (ode.thermostat.apply(on, y0[static_cast<std::size_t>(ode.heaters[h].row)] - ode.tabs)) ++ode.switches;
    ode.heating[h] = on;
  }
  ode.y4.resize(static_cast<std::size_t>(n));
  ode.y3.resize(static_cast<std::size_t>(n));
  ode.jdiag.assign(static_cast<std::size_t>(n), 0.0);

  SUNContext ctx = nullptr;
#if SUNDIALS_VERSION_MAJOR >= 7
  check(SUNContext_Create(SUN_COMM_NULL, &ctx), "SUNContext_Create");
#else
  check(SUNContext_Create(nullptr, &ctx), "SUNContext_Create");
#endif
  N_Vector y = N_VNew_Serial(n, ctx);
  std::copy(y0.begin(), y0.end(), N_VGetArrayPointer_Serial(y));
  void* mem = CVodeCreate(CV_BDF, ctx);
  check(CVodeInit(mem, cvode_detail::rhs, t0, y), "CVodeInit");
  check(CVodeSetUserData(mem, &ode), "CVodeSetUserData");
  check(CVodeSStolerances(mem, rtol, 0.0), "CVodeSStolerances");
  check(CVodeSetMaxStep(mem, hmax), "CVodeSetMaxStep");
  check(CVodeSetMaxNumSteps(mem, 10000000), "CVodeSetMaxNumSteps");
  check(CVodeSetStopTime(mem, tend), "CVodeSetStopTime");
  SUNMatrix a = nullptr;
  SUNLinearSolver solver = nullptr;
  if (ls == LinearSolver::klu) {
    const sunindextype nnz = static_cast<sunindextype>(ode.col.size()) + n;
    a = SUNSparseMatrix(n, n, nnz, CSR_MAT, ctx);
    solver = SUNLinSol_KLU(y, a, ctx);
    check(SUNLinSol_KLUSetOrdering(solver, kKluAmd), "SUNLinSol_KLUSetOrdering");
    check(CVodeSetLinearSolver(mem, solver, a), "CVodeSetLinearSolver");
    check(CVodeSetJacFn(mem, jacobian), "CVodeSetJacFn");
  } else {
    const bool jacobi = ls == LinearSolver::gmres_jacobi;
    solver = SUNLinSol_SPGMR(y, jacobi ? SUN_PREC_LEFT : SUN_PREC_NONE, 0, ctx);
    check(CVodeSetLinearSolver(mem, solver, nullptr), "CVodeSetLinearSolver");
    check(CVodeSetJacTimes(mem, nullptr, jacobian_times), "CVodeSetJacTimes");
    if (jacobi) check(CVodeSetPreconditioner(mem, jacobi_setup, jacobi_solve), "CVodeSetPreconditioner");
  }
  std::vector<int> dir(ode.heaters.size()), found(ode.heaters.size());
  if (sw == Switching::roots && !ode.heaters.empty()) {
    check(CVodeRootInit(mem, static_cast<int>(ode.heaters.size()), limits), "CVodeRootInit");
    set_directions(mem, ode, dir);
  }
  double t = t0;
  for (;;) {
    const int flag = CVode(mem, tend, y, &t, CV_NORMAL);
    check(flag, "CVode");
    if (flag != CV_ROOT_RETURN) break;
    // A heater reached its limit: switch it and start again from here.
    check(CVodeGetRootInfo(mem, found.data()), "CVodeGetRootInfo");
    for (std::size_t h = 0; h < found.size(); ++h)
      if (found[h] != 0) {
        ode.heating[h] = !ode.heating[h];
        ++ode.switches;
      }
    add_counts(mem, ls, f);
    check(CVodeReInit(mem, t, y), "CVodeReInit");
    ++f.restarts;
    check(CVodeSetStopTime(mem, tend), "CVodeSetStopTime");
    set_directions(mem, ode, dir);
  }
  add_counts(mem, ls, f);
  const double* yv = N_VGetArrayPointer_Serial(y);
  f.y.assign(yv, yv + n);
  f.switches = ode.switches;
  CVodeFree(&mem);
  SUNLinSolFree(solver);
  if (a != nullptr) SUNMatDestroy(a);
  N_VDestroy(y);
  SUNContext_Free(&ctx);
  f.seconds = seconds_since(start);
  return f;
}

}  // namespace bench
#endif
