// The step loop of FGENFI and its step control.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/continuity.h"
#include "fluid/fgenfi.h"
#include "fluid/fluid_constants.h"
#include "fluid/input_checks.h"
#include "fluid/thermal_update.h"
#include "model/generated_program.h"
#include "modeldata/entity_codes.h"
#include "modeldata/submodel_refs.h"
#include "platform/format.h"
#include "properties/properties.h"
#include "solution/clock.h"

namespace {

template <class T>
plat::Vec1<T> view(std::vector<T>& v) {
  return plat::Vec1<T>(v.data(), static_cast<std::int64_t>(v.size()));
}

// Saves the state at the end of an accepted step as the start of the next.
void save(const FlNetwork& net, const FgPass& w, const FgSaved& sv, const FgThermal& th) {
  for (int i = 1; i <= net.nf; ++i) {
    sv.drdhold(i) = w.drdh(i);
    sv.drdpold(i) = w.drdp(i);
    w.rhoold(i) = w.rho(i);
    w.pold(i) = net.p(i);
    w.hold(i) = net.fe(i);
    sv.tfold(i) = net.tf(i);
    sv.vqold(i) = net.vq(i);
    sv.volold(i) = net.vol(i);
    w.flaold(i) = net.fla(i);
    w.fmold(i) = net.fm(i);
    sv.fdold(i) = net.fd(i);
  }
  for (int k = 1; k <= net.nl; ++k) {
    w.mold(k) = net.m(k);
    sv.hlold(k) = net.lh(k);
  }
  for (int i = 1; i <= net.nt; ++i) th.tthold(i) = net.t(i);
}

// Puts the state at the start of the step back after a rejection. The
// hydraulic diameter goes back with the volume: the compliance scales it.
void restore(const FlNetwork& net, const FgPass& w, const FgSaved& sv, const FgThermal& th) {
  for (int i = 1; i <= net.nf; ++i) {
    net.p(i) = w.pold(i);
    net.fe(i) = w.hold(i);
    net.tf(i) = sv.tfold(i);
    w.rho(i) = w.rhoold(i);
    net.vq(i) = sv.vqold(i);
    w.drdp(i) = sv.drdpold(i);
    w.drdh(i) = sv.drdhold(i);
    net.vol(i) = sv.volold(i);
    const char flag = net.vcf(i).c[0];
    if (flag == 'A' && !SMINDL(net.fl(i))) net.fla(i) = net.vol(i) / net.fl(i);
    else if (flag == 'L') net.fl(i) = net.vol(i) / net.fla(i);
    net.fd(i) = sv.fdold(i);
  }
  for (int k = 1; k <= net.nl; ++k) {
    net.m(k) = w.mold(k);
    net.lh(k) = sv.hlold(k);
  }
  for (int i = 1; i <= net.nt; ++i) net.t(i) = th.tthold(i);
}

// The message field of the minimum-step warnings: room for the context of
// a node or link in the deepest submodel path.
constexpr std::size_t kStuckField = 600;

// The correction of the last pass of a step that did not converge that lies
// farthest above its criterion: of FRLXCC, RELXMC and (with thermal nodes)
// RELXCC the one of the largest ratio to its criterion (any, against a
// criterion not above zero), the first on a tie; one that names no node or
// link does not count.
FgMiss largest_correction(const FlNetwork& net) {
  const FgMiss all[] = {
      {"FRLXCC", "FRLXCA", GLOR.FRLXCC, GLOR.FRLXCA, 0.0, GLOI.NFRLXC > 0 ? net.global(GLOI.NFRLXC) : 0, 0},
      {"RELXMC", "RELXMA", GLOR.RELXMC, GLOR.RELXMA, 0.0, 0, GLOI.NRLXMC},
      {"RELXCC", "RELXCA", GLOR.RELXCC, GLOR.RELXCA, 0.0, net.nt > 0 ? GLOI.NRLXCC : 0, 0},
  };
  FgMiss best;
  double most = -1.0;
  for (FgMiss c : all) {
    const bool named = (c.node > 0 && c.node <= net.nt + net.nf) || (c.link > 0 && c.link <= net.nl);
    c.ratio = c.criterion > 0.0 ? c.value / c.criterion : std::numeric_limits<double>::infinity();
    if (!named || !(c.ratio > most)) continue;
    best = c;
    most = c.ratio;
  }
  return best;
}

// "<name> = <value> against <criterion> = <value>" of a correction.
std::string correction_text(const FgMiss& c) {
  return std::string(c.name) + " = " + fl_g12(c.value) + " against " + c.criterion_name + " = " +
         fl_g12(c.criterion);
}

// The message field with the context of the correction's node or link.
void with_context(std::string& text, const FgMiss& c) {
  if (c.link > 0) text += fl_link_context(c.link);
  text.resize(kStuckField, ' ');
  if (c.node > 0) MESBLD(c.node, plat::TextRef(text));
}

// The warning of a step at the minimum that did not converge, with the time
// and the largest correction of its last pass (its node or link as the
// context); its repeats, whatever their numbers, count as one message.
void unconverged_at_minimum(const FlNetwork& net) {
  std::string text =
      "Non-convergence in FGENFI@Timestep at minimum, solution cannot converge within NLOOP iterations@";
  const FgMiss c = largest_correction(net);
  text += "Step to TIMEN = " + fl_g12(GLOR.TIMEN) + ": ";
  if (c.name == nullptr) text += "no node or link changed in the last iteration@";
  else text += "largest correction " + correction_text(c) + "@";
  with_context(text, c);
  SETERX(text, 2, 1, "FFITST", 0);
}

// A try that did not converge: its largest correction is the last miss, and
// the least miss since the run was first held is kept.
void note_miss(const FlNetwork& net, FgLoop& loop) {
  const FgMiss c = largest_correction(net);
  if (c.name == nullptr) return;
  const bool first = loop.miss.name == nullptr;
  loop.miss = c;
  if (first || c.ratio < loop.miss_least) loop.miss_least = c.ratio;
}

// The run is held short no longer: a step was accepted that the step
// control did not hold.
void release(FgLoop& loop) {
  loop.stuck = 0;
  loop.stuck_span = 0.0;
  loop.miss = FgMiss{};
}

// The box that ends a run held short, with what holds it: the correction
// that stays above its criterion and by how much.
[[noreturn]] void end_held_run(const FgLoop& loop, double mean, double left) {
  std::string text =
      "FGENFI: No progress, the time step is held at the minimum@Ending the run: " + std::to_string(loop.stuck) +
      " steps in a row since TIMEO = " + fl_g12(loop.stuck_since) + " were held at " + fl_g12(mean) +
      " s on average (DTMIN = " + fl_g12(GLOR.DTMIN) +
      "), as no longer step converges within NLOOP iterations; at that pace TIMEND = " + fl_g12(GLOR.TIMEND) +
      " is " + fl_g12(left) + " steps away@";
  const FgMiss& c = loop.miss;
  if (c.name == nullptr) {
    text += "No node or link changed in the last iteration of the steps that did not converge@";
  } else {
    text += "Out of reach: " + correction_text(c) + " (" + fl_g12(c.ratio) +
            " times it), the largest correction in the last iteration of the last step that did not converge; "
            "never below " +
            fl_g12(loop.miss_least) + " times its criterion in the steps since TIMEO = " + fl_g12(loop.stuck_since) +
            " that did not converge@";
  }
  with_context(text, c);
  SETERX(text, 4, 2, "FFITST");
  ERROR("FFITST");  // not reached: severity 4 ends the run
}

// An accepted step of dtimeu that the step control held (a rejection came
// before it and the step may not yet grow freely, or it is at the minimum
// and did not converge). kFgStuckSteps such steps in a row whose mean is at
// most kFgNearMinimum x DTMIN are a run held short: longer steps do not
// converge, at any length it could try, so that the rest of the run takes
// its NLOOP passes at a step or two of the minimum. When at that pace more
// than kFgHeldStepsLeft steps are left to TIMEND the run ends (it would
// crawl on for hours); with fewer it finishes, and the run says once that
// it is held at the minimum and goes on.
void held_step(FgLoop& loop, double dtimeu) {
  const int slot = loop.stuck % kFgStuckSteps;
  if (loop.stuck == 0) loop.stuck_since = GLOR.TIMEO;
  if (loop.stuck >= kFgStuckSteps) loop.stuck_span -= loop.stuck_steps[static_cast<std::size_t>(slot)];
  loop.stuck_steps[static_cast<std::size_t>(slot)] = dtimeu;
  loop.stuck_span += dtimeu;
  ++loop.stuck;
  if (loop.stuck < kFgStuckSteps) return;
  const double mean = loop.stuck_span / kFgStuckSteps;
  if (!(mean <= kFgNearMinimum * GLOR.DTMIN)) return;
  const double left = (GLOR.TIMEND - GLOR.TIMEN) / mean;
  if (left > kFgHeldStepsLeft) end_held_run(loop, mean, left);
  if (loop.stuck_said) return;
  loop.stuck_said = true;
  std::string text = "Non-convergence in FGENFI@Timestep at minimum for " + std::to_string(loop.stuck) +
                     " steps in a row: no longer step converges within NLOOP iterations, and the run goes on at "
                     "DTMIN = " +
                     fl_g12(GLOR.DTMIN) + "@Since TIMEO = " + fl_g12(loop.stuck_since) + ": " +
                     fl_g12(GLOR.TIMEN - loop.stuck_since) + " s of the run at the minimum step (said once)";
  text.resize(kStuckField, ' ');
  SETERX(text, 2, 2, "FFITST");
}

void zero_step() {
  plat::Text<12> when;
  plat::write_internal(when, "(G12.6)", GLOR.TIMEO);
  std::string text = "FGENFI: Time step of zero length at TIMEO = " + std::string(when.view()) +
                     "@Check control constants DTIMEI, DTMIN, DTMAX, RLCOUR and OUTINT";
  text.resize(250, ' ');
  SETERX(text, 4, 11, "FGENFI");
}

}  // namespace

double SFICOU(const FlNetwork& net, const FgReuse* held) {
  // The density of node n: the one held for its P, T, VQ and fluid (bits
  // compared), else XRHO.
  auto density = [&](int n) {
    const double p = net.p(n), t = net.tf(n), x = net.vq(n);
    const int code = net.fluid_code(n);
    if (held != nullptr && held->rhocode(n) == code && code != 0 && fg_same_bits(held->rhop(n), p) &&
        fg_same_bits(held->rhot(n), t) && fg_same_bits(held->rhox(n), x))
      return held->rhoval(n);
    return XRHO(p, t, x, code, net.global(n));
  };
  double dtcour = kFlHuge;
  for (int k = 1; k <= net.nl; ++k) {
    const double am = std::fabs(net.m(k));
    if (am < kSingleTiny) continue;
    const int a = net.first(k), b = net.second(k);
    const double ra = density(a);
    const double rb = density(b);
    const double t = ((net.fl(a) + net.fl(b)) * 0.5) * ((ra + rb) * 0.5) * ((net.fla(a) + net.fla(b)) * 0.5) / am;
    if (t < dtcour) dtcour = t;
  }
  return dtcour;
}

void FFITST(const FlNetwork& net, const FgPass& w, const FgSaved& sv, const FgThermal& th, FgLoop& loop) {
  double h;
  bool accept;
  // A real step that did not converge: its largest correction, should the
  // run turn out to be held short.
  if (GLOR.DTIMEU > 0.0 && loop.converged != 1) note_miss(net, loop);
  if (GLOR.DTIMEU > kFgMinStep * GLOR.DTMIN) {
    loop.minstep = 0;
    accept = loop.converged == 1;
  } else {
    loop.minstep = 1;
    accept = true;
    if (loop.converged != 1) unconverged_at_minimum(net);
  }
  if (accept && GLOR.DTIMEU > 0.0 && GLOR.DTIMEU < kFgFirstStep) {
    if (loop.rejected == 1 || (loop.minstep == 1 && loop.converged != 1)) held_step(loop, GLOR.DTIMEU);
    else release(loop);
  }
  if (accept) {
    save(net, w, sv, th);
    GLOR.DTCOUR = net.nl > 0 ? SFICOU(net, w.reuse) : 0.0;
    if (GLOR.DTIMEU > 0.0) V20001();
    else GLOR.DTIMEU = kFgFirstStep;  // FGENFI's own mark: the start caps no step after a rejection
    double cand;
    if (!SDUNDF(GLOR.DTIMEI)) cand = GLOR.DTIMEI;
    else if (net.nl > 0) cand = GLOR.RLCOUR * GLOR.DTCOUR;
    else cand = GLOR.DTMAX;
    h = sol_clamp_step(cand, kSolStepTwoPhase);
    if (loop.rejected == 1) {
      if (h > 1.5 * GLOR.DTIMEU) h = 1.5 * GLOR.DTIMEU;
      else loop.rejected = 0;
    }
    sol_outputs_if_due(loop.clock);
    sol_accept_step();
  } else {
    h = GLOR.DTMIN > 0.5 * GLOR.DTIMEU ? GLOR.DTMIN : 0.5 * GLOR.DTIMEU;
    loop.rejected = 1;
    restore(net, w, sv, th);
  }
  sol_place_step(loop.clock, loop.clock.next, h);
  sol_mid_time();
  // A step that does not advance the clock while the end is still ahead
  // would repeat for ever.
  if (!(GLOR.DTIMEU > 0.0) && GLOR.TIMEO + kFgEndFraction * GLOR.DTIMEU < GLOR.TIMEND) zero_step();
}

void FGFIIT(const FlNetwork& net, const FgPass& w, FgSaved sv, FgThermal th, FgLoop& loop) {
  std::vector<std::int32_t> gfmask(static_cast<std::size_t>(net.ngf1)), glmask(static_cast<std::size_t>(net.ngl1)),
      grmask(static_cast<std::size_t>(net.ngr1)), nodemask(static_cast<std::size_t>(net.nt1));
  std::vector<double> t3(static_cast<std::size_t>(net.nt1)), t4(static_cast<std::size_t>(net.nt1)),
      fdold(static_cast<std::size_t>(net.nf1));
  th.gfmask = view(gfmask);
  th.glmask = view(glmask);
  th.grmask = view(grmask);
  th.nodemask = view(nodemask);
  th.t3 = view(t3);
  th.t4 = view(t4);
  sv.fdold = view(fdold);
  // Values the kernels of a pass hand on (fgenfi_work.h).
  std::vector<double> satp(static_cast<std::size_t>(net.nf1)), sathl(satp.size()), sathv(satp.size()),
      visc(satp.size()), rhop(satp.size()), rhot(satp.size()), rhox(satp.size()), rhoval(satp.size()),
      rholin(satp.size());
  std::vector<std::int32_t> satcode(satp.size()), satheld(satp.size()), rhocode(satp.size());
  FgReuse reuse{view(satp), view(sathl), view(sathv), view(satcode), view(satheld), 0.0,         view(visc),
                view(rhop), view(rhot),  view(rhox),  view(rhoval),  view(rhocode), view(rholin)};
  FgPass wr = w;
  wr.reuse = &reuse;
  // The connection lists the kernels of a pass walk, read once.
  std::vector<std::int32_t> list_start, list_links;
  std::vector<FlEntry> list_entries;
  FgLists lists;
  fg_read_lists(net, list_start, list_links, list_entries, lists);
  wr.lists = &lists;

  loop.converged = 1;
  loop.rejected = 0;
  GLOI.LOOPCT = 0;
  loop.relxh = loop.relxp = 0.5;
  for (int i = 1; i <= net.nf; ++i) {
    w.hnew(i) = net.fe(i);
    w.pnew(i) = net.p(i);
  }
  int ierr = 0;
  SZEROD(w.lprof, w.amat, ierr);
  if ((net.nf > 0 || net.nt > 0) && ierr == 0) {
    do {
      FFITST(net, wr, sv, th, loop);
      if (GLOR.DTIMEU > 0.0) {
        if (net.nt > 0) {
          STSOLT("THERMAL");
          fl_variables1();
          SLOGST(net, th);
          const double tabs = GLOR.TABS;
          for (int i = 1; i <= net.nt; ++i) {
            const double a = net.t(i) + tabs;
            t3[static_cast<std::size_t>(i - 1)] = (a * a) * a;
            t4[static_cast<std::size_t>(i - 1)] = t3[static_cast<std::size_t>(i - 1)] * a;
          }
          TSTAB2(net, th, FlCReals(sv.tfold.data(), sv.tfold.size()));
        }
        CVOLST(net, w.vrate);
        FGFITR(net, wr, th, loop);
      }
    } while (GLOR.TIMEO + kFgEndFraction * GLOR.DTIMEU < GLOR.TIMEND);
  }
  STSOLT("");
}
