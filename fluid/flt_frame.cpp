/*
 * Sets up and runs the shared part of the single-phase fluid-loop transient drivers. flt_begin
 * fills an FltFrame from the model's fluid network and global records. flt_check_inputs and
 * flt_work_space then validate inputs and carve the integer blocks, the ordering and the real
 * blocks, strictly in that order. After the first step and first evaluations, the step loops bind
 * their arrays above the real top with flt_loop_work. Each step then runs flt_loop_start, a
 * sub-step or pass start, and flt_hydraulics. All of them communicate through the frame and the
 * GLOI/GLOR/GLOC globals.
 */
#include "fluid/flt_frame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "fluid/continuity.h"
#include "fluid/explicit_step.h"
#include "fluid/fluid_constants.h"
#include "fluid/fluid_services.h"
#include "fluid/humid_air.h"
#include "fluid/link_conductances.h"
#include "fluid/node_properties.h"
#include "fluid/ordering.h"
#include "fluid/required_constants.h"
#include "fluid/stability_limits.h"
#include "model/generated_program.h"
#include "modeldata/entity_codes.h"
#include "modeldata/node_copies.h"

namespace {

// The thermal temperatures of an FLTMTS sub-step: Tss := T; Tse := T for
// nodes without capacity or not "D", else T + (TIMEN - TIMEO) / (TIMENT -
// TIMEO) (Tte - T), on the line from now to the end of the thermal step.
void SETTMP(const FlNetwork& net, const FlSubstepArrays& a) {
  // This is the fraction of the thermal step reached at TIMEN. For example, with TIMEO 0, TIMENT
  // 10 and TIMEN 2.5 it is 0.25, so Tse = T + 0.25 (Tte - T).
  const double share = (GLOR.TIMEN - GLOR.TIMEO) / (GLOR.TIMENT - GLOR.TIMEO);
  LoopGuard guard("SETTMP");
  for (int i = 1; i <= net.nt; ++i) {
    guard.pass();
    const double t = net.t(i);
    a.tss(i) = t;
    // A node with near-zero capacity, or with a status other than 'D', keeps its current
    // temperature at the sub-step end.
    if (std::fabs(net.cap(i)) < kSingleTiny || net.tstat(i).c[0] != 'D') {
      a.tse(i) = t;
    } else {
      a.tse(i) = t + share * (a.tte(i) - t);
    }
  }
}

// The work-space shortage of a driver.
void report_shortage(const FltFrame& f, std::int64_t shortfall, int code) {
  sol_report(f, gar_worktext(f.routine, shortfall, gar_dystor_record), 4, code);
}

}  // namespace

// ---- Frame ---------------------------------------------------------------

void flt_begin(FltFrame& f, std::string_view routine) {
  sol_begin(f, routine, "TRFL1P");
  // A zero count is read as unset and falls back to NLOOP.
  if (GLOI.NLOOPH == 0) GLOI.NLOOPH = GLOI.NLOOP;
  if (GLOI.NLOOPT == 0) GLOI.NLOOPT = GLOI.NLOOP;
  GLOI.SUMFLL = 0;
  GLOI.SUMTHL = 0;

  f.net = fl_network();
  const FlNetwork& n = f.net;
  // Only the first three characters are compared, so any value beginning "YES" turns the history
  // on.
  if (GLOC.TIMELA.view().substr(0, 3) == "YES") {
    f.nlev = kFlHistoryLevels;
    // The history holds one row of NF + 1 words per level.
    f.tl = static_cast<std::int64_t>(kFlHistoryLevels) * (n.nf + 1);
  } else {
    f.nlev = 1;
    f.tl = 0;
  }
  // The first character marks thermal nodes and the second marks fluid nodes; for example, NT 3
  // and NF 0 give "YN".
  f.present = std::string(1, n.nt >= 1 ? 'Y' : 'N') + (n.nf >= 1 ? 'Y' : 'N');
  f.humid = n.nf >= 1 && FTAIRW(n.ftypes, n.nf);
  fl_phase_watch_start(f.phases, f.routine, n);
  fl_run_checks_start(f.checks, f.routine, n);
  // These are the tops at entry; a driver's real requirement is counted from rtop.
  f.itop = f.core.int_top();
  f.rtop = f.core.real_top();
}

bool flt_check_inputs(const FltFrame& f, bool dtimei, int finite_code) {
  const FlNetwork& n = f.net;
  // The last flag is set only when the routine is FLTNTF.
  if (!fl_require_finite_controls(f.routine, finite_code, n.nt, n.nf, true, f.routine == "FLTNTF")) return false;
  if (!fl_check_step_constants(f.routine, dtimei)) return false;
  // DAMPM is checked only when links or humid air will use it.
  if (n.nf >= 1 && (n.nl >= 1 || f.humid) && !fl_check_dampm(f.routine)) return false;
  return fl_check_solution_inputs(f.routine, n);
}

namespace {

// Frame step 6: the integer work, or the shortage with `code`.
bool flt_integer_work(FltFrame& f, bool marks, int code) {
  const FlNetwork& n = f.net;
  const std::int64_t top = FLAGS(fw_nextdynamiccoreint);
  const std::int64_t nmarks = marks ? static_cast<std::int64_t>(n.nt) + n.nf : 0;
  const std::int64_t words = 5 * static_cast<std::int64_t>(n.nf) + nmarks + n.nl;
  // For example, a top of 900 with NF 10, marks for NT 20, and NL 15 gives 50 + 30 + 15 = 95
  // words. Against a DYSTOR of 990 that is a shortfall of 5, which is reported.
  const std::int64_t shortfall = top + words - FLAGS(fw_dystor);
  if (shortfall > 0) {
    report_shortage(f, shortfall, code);
    return false;
  }
  // The carving order must match the word count above: ordering (5 NF), then NT and NF marks, then
  // NL link flags.
  gar_Carver<std::int32_t> carve(gar_dynamiccoreint, f.core.take_int(words));
  f.ord = fl_ordering(carve.take(5 * static_cast<std::int64_t>(n.nf)), n.nf);
  if (marks) {
    f.tmarks = carve.take(n.nt);
    f.fmarks = carve.take(n.nf);
  }
  f.hflg = carve.take(n.nl);
  return true;
}

// Frame step 7: the ordering.
void flt_order(FltFrame& f) {
  // lprof is cleared first so that it stays 0 when there are no fluid nodes.
  f.ord.lprof = 0;
  if (f.net.nf >= 1) FPNTRS(f.net, f.ord);
}

// Frame step 8: the real work, or the shortage with `code`.
bool flt_real_work(FltFrame& f, std::int64_t amount, int code) {
  // The amount already includes rtop, so it is compared with DYSTOR directly.
  const std::int64_t shortfall = amount - FLAGS(fw_dystor);
  if (shortfall > 0) {
    report_shortage(f, shortfall, code);
    return false;
  }
  const FlNetwork& n = f.net;
  // Only R1 and R2 are bound here; the loop's own arrays are bound later above the real top.
  gar_Carver<double> carve(gar_dynamiccorereal, f.core.take_real(static_cast<std::int64_t>(n.nf) + n.nt));
  f.r1 = carve.take(n.nf);
  f.r2 = carve.take(n.nt);
  return true;
}

}  // namespace

bool flt_work_space(FltFrame& f, bool marks, int int_code, std::int64_t (*amount)(const FltFrame&), int real_code) {
  // The calls short-circuit in order. The ordering must exist before amount(f) is called, because
  // that formula reads ord.lprof.
  if (!sol_events(f) || !flt_integer_work(f, marks, int_code)) return false;
  flt_order(f);
  return flt_real_work(f, amount(f), real_code);
}

void flt_first_step(FltFrame& f) {
  sol_first_step(f.clock);
  sol_mid_time();
  fl_require_advance(f.clock);
}

void flt_first_evaluations(const FltFrame& f) {
  const FlNetwork& n = f.net;
  STSOLT("");
  fl_variables1();
  STSOLT("THERMAL");
  fl_variables1();
  if (n.nl >= 1) SGMCAL(n);
  if (n.lencopy >= 2) SSNCNT(n.lenthermal, n.lencopy, n.nt, n.pcs, n.t);
}

// ---- Work and passes shared by the step loops ----------------------------

void flt_loop_work(FltFrame& f, gar_CoreGuard& core, bool fold, FltLoopWork& work) {
  const FlNetwork& net = f.net;
  const int nt = net.nt, nf = net.nf, nl = net.nl;
  gar_Carver<double> carve(gar_dynamiccorereal, core.real_top());
  FlHydraulics& w = work.w;
  w.vrate = carve.take(nf);
  w.hrho = carve.take(nf);
  w.hvisc = carve.take(nf);
  w.hflg = f.hflg;
  w.ord = f.ord;
  w.checks = &f.checks;
  work.lag = FlTimeLag();
  work.lag.nlev = f.nlev;
  work.lag.table = carve.take(f.tl);
  // end tracks the highest word used, because the step arrays may be laid below the end of the
  // hydraulic work.
  std::int64_t end = carve.next();
  if (nf >= 1 && nl >= 1) {
    std::int64_t hcp = 0;
    // hcp is returned as the start of the per-link arrays that the step arrays reuse.
    end = fl_hydraulic_work(w, nl, nf, f.ord.lprof, carve.next(), hcp);
    work.scratch = w.hpsol;
    // The step arrays lie over HCP, HC0 and BVEC, which the hydraulic
    // solution fills afresh before it reads them.
    carve = gar_Carver<double>(gar_dynamiccorereal, hcp);
  } else {
    work.scratch = carve.take(nf);
  }
  FlStepArrays& s = work.s;
  s.told = carve.take(nt);
  // Without fold, these arrays are empty and take no words.
  s.fold = fold ? carve.take(nt) : FlReals();
  s.tnew = carve.take(nt);
  s.tfold = carve.take(nf);
  s.ffold = fold ? carve.take(nf) : FlReals();
  s.tfnew = carve.take(nf);
  carve.take(1);
  const int humid_words = fl_humid_work_words(nf, f.humid);
  // The humid-air words are split equally between the old and new fractions.
  work.qold = carve.take(humid_words / 2);
  work.qnew = carve.take(humid_words / 2);
  end = std::max(end, carve.next());
  // The top moves past whichever reaches higher: the hydraulic work or the step and humid arrays.
  core.take_real(end - core.real_top());
}

void flt_loop_start(const FltFrame& f, const FlHydraulics& w) {
  const FlNetwork& net = f.net;
  for (int k = 1; k <= net.nf; ++k) f.r1(k) = 0.0;
  for (int i = 1; i <= net.nt; ++i) f.r2(i) = 0.0;
  for (int k = 1; k <= net.nf; ++k) w.vrate(k) = 0.0;
  if (f.humid) {
    HUMRSP(net, 1, net.tf);
    SFMCON(net, f.r1, 1);
    // Condensation is computed only when there are thermal nodes to receive the latent loads in
    // R2.
    if (net.nt >= 1) CNDNSE(net, 1.0, net.t, net.tf, f.r1, f.r2);
  }
  if (net.nf >= 1 && net.nl >= 1) {
    // Only the first lprof entries, the profile of the ordering, are cleared.
    for (int j = 1; j <= f.ord.lprof; ++j) w.amat(j) = 0.0;
  }
}

void flt_pass_start(FltFrame& f, FlReals x) {
  // SNFE must fill x before the phase watch reads it.
  SNFE(f.net, x);
  fl_watch_phases(f.net, x, f.phases);
  STSOLT("");
  fl_variables1();
}

void flt_substep_start(FltFrame& f, const FlSubstepArrays& a, FlReals x) {
  const FlNetwork& net = f.net;
  if (net.nt >= 1) {
    STSOLT("");
    fl_variables1();
    SETTMP(net, a);
    FSTARH(net, a.tse, net.tf);
  }
  // DTCOUR is reset on every sub-step so that no value from the previous one carries over.
  GLOR.DTCOUR = kFlHuge;
  flt_pass_start(f, x);
}

int flt_hydraulics(const FltFrame& f, const FlHydraulics& w) {
  const FlNetwork& net = f.net;
  if (f.humid) {
    HUMRSP(net, 1, net.tf);
    SFMCON(net, f.r1, 2);
  }
  CVOLST(net, w.vrate);
  int ierr = 0, converged = 0, passes = 0;
  FLHYSL(net, w, 1, ierr, converged, passes);
  // SUMFLL accumulates across calls; the step loops clear it at the start of each step.
  GLOI.SUMFLL += passes;
  if (f.humid) SFMCON(net, f.r1, 3);
  return converged;
}
