#include "thermal/explicit_forward.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "casedata/heaters.h"
#include "casedata/status_flag.h"
#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/list_walks.h"
#include "modeldata/status_letters.h"
#include "modeldata/submodel_refs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "thermal/fwbk_kernels.h"
#include "thermal/scratch.h"
#include "thermal/solver_masks.h"
#include "thermal/step_work_binding.h"
#include "thermal/thermal_constants.h"
#include "thermal/transient_frame.h"

namespace {

// Each step heats by the power of its one VARIABLES1 update.
constexpr HtrStepRule kHeaterSteps{
    .start_share = 0.0, .routine = "SLFRWD", .reporter = "S7SLVE", .code = 4, .end_only = {}};

// A temperature above 1.0E10, or one that is not a finite number, ends the
// run: a NaN would otherwise pass every later comparison silently.
inline bool overheated(double t) { return !(t <= kThMaxTemperature) || !std::isfinite(t); }

// "<text>" followed by the identity of node i, in the 170-character field.
void temperature_fatal(std::string_view text, int i, std::string_view routine) {
  plat::Text<170> msg(text);
  MESBLD(nonfinite_origin(i), msg);
  SETERX(msg.view(), 4, 1, routine);
}

void build_masks(S7SlveWork& w) {
  require_known_letters("SLFRWD");
  const ThNetwork& n = w.net;
  SLOGST2(n.ngf, n.ngl, n.ngr, n.nt, n.gfacts, n.glacts, n.gracts, n.tstat, w.dnodemask, w.gfmask, w.glmask,
          w.grmask, w.dbnodemask);
  th_build_counting_list(n, w.gfmask, w.glmask, w.grmask, w.dbnodemask, w.counting);
}

}  // namespace

void S7DIFF(S7SlveWork& w, int& status) {
  status = 0;
  GLOR.CSGMIN = kThCsgminStart;
  const ThNetwork& n = w.net;
  const int nt = n.nt;
  const double dtimeu = GLOR.DTIMEU;
  for (int i = 1; i <= nt; ++i) {
    w.qsum(i) = (((n.qa(i) + n.qe(i)) + n.qi(i)) + n.qr(i)) + n.qs(i);
    const double c = n.cap(i);
    w.zcapmask(i) = std::fabs(c) < kThZero ? 1 : 0;
    if (w.dnodemask(i) != 1 || w.zcapmask(i) != 0) continue;
    double g = 0.0, gt = 0.0;
    S4GSUM(n, w.counting, i, w.tpass, g, gt);
    // A time constant negligible within the shortest step (trf_below_dtmin):
    // the node is balanced with the nodes without capacitance.
    if (trf_below_dtmin(c, g)) {
      w.zcapmask(i) = 1;
      continue;
    }
    const double h = c / dtimeu;
    n.t(i) = ((h - g) * w.tpass(i) + w.qsum(i) + gt) / h;
    if (overheated(n.t(i))) {
      status = 1;
      temperature_fatal("SLFRWD: Temperature > 1.0E10 detected@", i, "S7DIFF");
      return;
    }
    if (std::fabs(g) >= kThZero && c / g < GLOR.CSGMIN) {
      GLOR.CSGMIN = c / g;
      GLOI.NCSGMN = i;
    }
  }
}

void S7ARTH(S7SlveWork& w, int& status) {
  status = 0;
  GLOR.RELXCC = 0.0;
  const ThNetwork& n = w.net;
  const int nt = n.nt;
  const double tabs = n.tabs();
  for (int i = 1; i <= nt; ++i) {
    if (w.dnodemask(i) != 1 || w.zcapmask(i) != 1) continue;
    double g = 0.0, gt = 0.0, r = 0.0, rt = 0.0;
    S1GSUM(n, w.counting, i, n.t, g, gt, r, rt);
    const double q = w.qsum(i);
    const double x = n.t(i) + tabs;
    const bool hasg = std::fabs(g) >= kThZero, hasr = std::fabs(r) >= kThZero;
    double d;
    if (hasg && !hasr) {
      d = (q + gt) / g - tabs - n.t(i);
    } else if (hasg && hasr) {
      const double s = r * (x * x * x);
      d = (q + gt + rt - x * (g + s)) / (g + 4.0 * s);
    } else if (!hasg && !hasr) {
      d = std::fabs(q) > kThZero ? kThNoConductorJump : 0.0;
    } else {
      d = std::sqrt(std::sqrt((q + rt) / r)) - tabs - n.t(i);
    }
    n.t(i) += d;
    if (overheated(n.t(i))) {
      status = 1;
      temperature_fatal("SLFRWD: Temperature > 1.0D10 detected@", i, "S7ARTH");
      return;
    }
    if (std::fabs(d) > GLOR.RELXCC) {
      GLOR.RELXCC = std::fabs(d);
      GLOI.NRLXCC = i;
    }
  }
}

void S7NEWT(S7SlveWork& w, int& status) {
  for (int i = 1; i <= w.net.nt; ++i) w.tpass(i) = w.net.t(i);
  S7DIFF(w, status);
  if (status > 0) return;
  GLOI.LOOPCT = 0;
  for (;;) {
    GLOI.LOOPCT += 1;
    S7ARTH(w, status);
    if (GLOI.LOOPCT >= GLOI.NLOOP || GLOR.RELXCC <= GLOR.RELXCA || status > 0) return;
  }
}

void S7TIME(S7SlveWork& w) {
  if (GLOR.RELXCC > GLOR.RELXCA) ++w.nexc;
  V20001();
  sol_outputs_if_due(w.frame->clock);
  // A proposal that is not a number becomes DTMIN before the limits apply.
  sol_next_proposed_step(w.frame->clock, std::isnan(GLOR.DTIMEI) ? GLOR.DTMIN : GLOR.DTIMEI);
  sol_mid_time();
}

void S7SLVE(S7SlveWork& w, int& status) {
  status = 0;
  w.steps = w.nexc = 0;
  std::vector<std::int32_t> zcap, dmask;
  std::vector<double> qsum;
  ThCountingStore counting;
  w.zcapmask = th_take_scratch(zcap, w.net.nt);
  w.dnodemask = th_take_scratch(dmask, w.net.nt);
  w.qsum = th_take_scratch(qsum, w.net.nt);
  w.counting = th_counting_list(w.net, counting);
  if (stat_getstatst() == 0) build_masks(w);

  for (;;) {
    V10001();
    htr_step_start(kHeaterSteps);
    ++w.steps;
    if (stat_getstatst() != 0) {
      build_masks(w);
      stat_setstatst(0);
    }
    S7NEWT(w, status);
    GLOR.DTIMEI = kThStabilityShare * GLOR.CSGMIN;
    S7TIME(w);
    if (GLOR.TIMEO >= GLOR.TIMEND || status > 0) break;
  }

  if (status == 0) status = sol_end_warning("SLFRWD", "RELXCA", w.nexc, w.steps, 2, "S7SLVE");
  w.zcapmask = ThInts();
  w.dnodemask = ThInts();
  w.qsum = ThReals();
  w.counting = ThCountingList();
}

void SLFRWD() {
  const SolutionRoutineSummary summary("SLFRWD");
  const ThNetwork net = th_network();
  const int nt = net.nt;

  GLOC.MODULE = "SLFRWD";
  // Without NLOOP the step makes one relaxation pass and nothing counts as
  // unconverged.
  if (SLUNDF(GLOI.NLOOP)) {
    GLOI.NLOOP = 1;
    GLOR.RELXCA = kThUnsetRelxca;
  }

  TrfFrame f;
  // Real block from rtop + 1: tpass; integer blocks from u + 1 (u = the top
  // above the event list): the conductor masks and dbnodemask.
  const std::int64_t nreal = static_cast<std::int64_t>(nt) + 2;
  const std::int64_t nint = static_cast<std::int64_t>(nt) + net.ngf1 + net.ngl1 + net.ngr1;
  const TrfFinite finite{4, false, SolMaxStep::kAfterVariables1};
  if (!trf_open(f, "SLFRWD", false, {}, finite, 3, gar_dystor_record, nreal, nint)) {
    sol_finish(f);
    return;
  }
  const int rtop = f.core.real_top();
  const int u = f.core.int_top() + f.clock.nev;
  FLAGS(fw_nextdynamiccorereal) = rtop + nt + 1;
  FLAGS(fw_nextdynamiccoreint) = static_cast<int>(u + nint + 1);

  S7SlveWork w;
  th_bind_step_work(w, f, net, u);
  w.tpass = gar_dynamiccorereal.from(rtop + 1, nt);

  if (!sol_cyclic_run()) htr_new_run();
  // The first step is the stability limit at the start temperatures.
  // DTMAX is first read by the first step, after VARIABLES1, which may set
  // it.
  sol_clock_at_start();
  trf_start_services(true);
  if (!sol_require_max_step(f, finite.code)) {
    f.solve = false;
    sol_finish(f);
    return;
  }
  sol_show_step(kThStabilityShare * GLOR.CSGMIN);
  GLOR.DTIMEI = GLOR.DTIMEU;
  sol_outputs_at_start(false);
  sol_first_step_to_end(f.clock);
  sol_mid_time();

  int status = 0;
  S7SLVE(w, status);
  sol_finish(f);
}
