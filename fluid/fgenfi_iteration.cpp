// The coupled iteration of one FGENFI step.
#include <cmath>
#include <iterator>
#include <string>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/continuity.h"
#include "fluid/energy_equation.h"
#include "fluid/fgenfi.h"
#include "fluid/fluid_constants.h"
#include "fluid/input_checks.h"
#include "fluid/momentum.h"
#include "fluid/non_finite.h"
#include "fluid/pressure_equation.h"
#include "fluid/profile_solver.h"
#include "fluid/state_update.h"
#include "fluid/thermal_update.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "modeldata/list_walks.h"
#include "modeldata/submodel_refs.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

// How the box of a fault reads: a zero pivot names the node's model and
// number in its text; a value gives the step, the value and what it
// breaks, with the context of its node or link; a runaway temperature
// gives the node's context alone.
enum class FaultForm { kPivot, kNodeValue, kLinkValue, kNode };

// The box of each kind of fault (FgFault::Kind, in that order): its form,
// problem, the name of the value and what it breaks, and its code.
struct FaultText {
  FaultForm form;
  const char* problem;
  const char* name;
  const char* requirement;
  int code;
};
constexpr FaultText kFaultTexts[] = {
    {FaultForm::kPivot, "FGENFI: Zero divide in matrix solution for enthalpy", "", "", 1},
    {FaultForm::kPivot, "FGENFI : Zero divide in matrix solution for pressure", "", "", 2},
    {FaultForm::kNodeValue, "FGENFI: Fluid state is not a finite number", "FE", "", 3},
    {FaultForm::kNodeValue, "FGENFI: Fluid state is not a finite number", "P", "", 3},
    {FaultForm::kNodeValue, "FGENFI: Fluid state is not a finite number", "VQ", "", 3},
    {FaultForm::kNodeValue, "FGENFI: Fluid state is not a finite number", "Density", "", 3},
    {FaultForm::kNodeValue, "FGENFI: Fluid state is not a finite number", "Density derivative", "", 3},
    {FaultForm::kNodeValue, "FGENFI: Fluid pressure not above zero", "P", ", P + PABS must be above zero", 4},
    {FaultForm::kNodeValue, "FGENFI: Fluid temperature not above absolute zero", "T",
     ", T + TABS must be above zero", 6},
    {FaultForm::kNode, "FGENFI: Temperature > 1.0D10 detected", "", "", 1},
    {FaultForm::kLinkValue, "FGENFI: Mass flow is not a finite number", "M", "", 5},
};
static_assert(std::size(kFaultTexts) == static_cast<std::size_t>(FgFault::Kind::kFlowNotFinite) + 1);

// The first of v(1..n) that is not a finite number, or 0.
int first_not_finite(FlCReals v, int n) {
  for (int i = 1; i <= n; ++i)
    if (fl_not_finite(v(i))) return i;
  return 0;
}

// The first active link whose flow is not a finite number, or 0. An
// inactive link's flow is the model's, which no kernel reads or writes.
int first_flow_not_finite(const FlNetwork& net) {
  for (int l = 1; l <= net.nl; ++l)
    if (net.link_active(l) && fl_not_finite(net.m(l))) return l;
  return 0;
}

// The first fluid node whose iterate (p, h) cannot be a state: not finite,
// or an absolute pressure not above zero; 0 when every node's can.
int first_unphysical(FlCReals p, FlCReals h, int nf, double pabs) {
  for (int i = 1; i <= nf; ++i)
    if (fl_not_finite(p(i)) || fl_not_finite(h(i)) || !(p(i) + pabs > 0.0)) return i;
  return 0;
}

// The first fluid node whose state from the state update is none: a
// value that is not a finite number, or a temperature not above absolute
// zero; 0 when every node's is a state.
int first_unusable_state(const FlNetwork& net, const FgPass& w, double tabs) {
  for (int k = 1; k <= net.nf; ++k) {
    const double t = net.tf(k);
    if (fl_not_finite(t) || !(t + tabs > 0.0) || fl_not_finite(net.vq(k)) || fl_not_finite(w.rho(k)) ||
        fl_not_finite(w.drdh(k)) || fl_not_finite(w.drdp(k)))
      return k;
  }
  return 0;
}

// The fault of node k's unusable state, the first of: a temperature that is
// not a finite number (which the state update met), one not above absolute
// zero, a quality, a density, a density derivative that is not a finite
// number.
FgFault state_fault(const FlNetwork& net, const FgPass& w, int k, double tabs) {
  using K = FgFault::Kind;
  const double t = net.tf(k);
  if (fl_not_finite(t)) return {K::kTemperatureRunaway, k, t, "Fgupdt"};
  if (!(t + tabs > 0.0)) return {K::kTemperatureNotAbove, k, t};
  if (fl_not_finite(net.vq(k))) return {K::kQualityNotFinite, k, net.vq(k)};
  if (fl_not_finite(w.rho(k))) return {K::kDensityNotFinite, k, w.rho(k)};
  return {K::kDerivativeNotFinite, k, fl_not_finite(w.drdh(k)) ? w.drdh(k) : w.drdp(k)};
}

FlCReals ro(FlReals v) { return FlCReals(v.data(), v.size()); }

// A step longer than the minimum (and whose half still moves the clock)
// that meets a fault has not converged: the step loop rejects it, restores
// its start and halves it, as after NLOOP passes. hnew and pnew go back to
// the last iterate, from which the next try measures its first
// corrections. True when so; at the minimum step false.
bool abandon(const FlNetwork& net, const FgPass& w) {
  if (!(GLOR.DTIMEU > kFgMinStep * GLOR.DTMIN) || !(GLOR.TIMEO + 0.5 * GLOR.DTIMEU > GLOR.TIMEO)) return false;
  for (int n = 1; n <= net.nf; ++n) {
    w.hnew(n) = net.fe(n);
    w.pnew(n) = net.p(n);
  }
  STSOLT("");
  return true;
}

}  // namespace

double fg_relax(double factor, double dc, double dq) {
  if (std::fabs(dc) < kFgRelaxTiny) return factor;
  const double r = dq * dc >= 0.0 ? dq / dc : kFgRelaxOscillation * std::fabs(dq / dc);
  const double proposed = r * factor;
  // A proposal that is not a number passes, and the floor deals with it.
  const double capped = kFgRelaxCeiling < proposed ? kFgRelaxCeiling : proposed;
  return factor + kFgRelaxWeight * (capped - factor);
}

void fg_fault_box(const FlNetwork& net, const FgFault& f) {
  const FaultText& t = kFaultTexts[static_cast<std::size_t>(f.kind)];
  std::string text = t.problem;
  std::size_t width = 255;
  int context = 0;  // the global node whose context MESBLD adds
  plat::Text<6> routine = f.routine;
  switch (t.form) {
    case FaultForm::kPivot:
      text += "@Error ocurred in routine " + std::string(f.routine.view()) +
              ". Check boundary node definitions: Model = " + std::string(gar_modelnames(SMODND(f.where)).view()) +
              ", node =" + plat::int_field(net.nums(f.where), 9);
      width = 250;
      routine = "Fgfitr";
      break;
    case FaultForm::kNode:
      text += "@";
      context = nonfinite_origin(net.global(f.where));
      break;
    case FaultForm::kNodeValue:
    case FaultForm::kLinkValue:
      text += "@Step from TIMEO = " + fl_g12(GLOR.TIMEO) + " of DTIMEU = " + fl_g12(GLOR.DTIMEU) + "@" + t.name +
              " = " + fl_g12(f.value) + t.requirement + "@";
      if (t.form == FaultForm::kLinkValue) text += fl_link_context(f.where);
      else context = net.global(f.where);
      break;
  }
  text.resize(width, ' ');
  MESBLD(context, plat::TextRef(text));
  SETERX(text, 4, t.code, routine.view());
  ERROR(routine.view());  // not reached: severity 4 ends the run
}

void fg_give_up(const FlNetwork& net, const FgPass& w, const FgFault& f) {
  if (!abandon(net, w)) fg_fault_box(net, f);
}

void FGFITR(const FlNetwork& net, const FgPass& wc, const FgThermal& th, FgLoop& loop) {
  FgPass w = wc;
  loop.converged = 0;
  GLOR.FRLXCC = 0.0;
  GLOI.NFRLXC = 0;
  GLOI.NRLXMC = 0;
  GLOR.RELXMC = 0.0;
  GLOI.SUMFLL = 0;
  GLOI.SUMTHL = 0;
  w.loopflag = GLOC.QTRSOL == "YES" ? 1 : 0;
  if (w.loopflag != 0) {
    for (int g = 1; g <= w.nlp; ++g) {
      const int s = g == 1 ? 1 : w.loopend(g - 1) + 1;
      double mass = 0.0;
      for (int q = s; q <= w.loopend(g); ++q) {
        const int n = w.perm(q);
        mass += w.rhoold(n) * w.volold(n);
      }
      w.loopmass(g) = mass;
    }
  }
  int fluid_conv = 1, thermal_conv = 1;
  double dqh = 0.0, dqp = 0.0;
  bool first = true;
  const int nf = net.nf;
  for (int pass = 1;; ++pass) {
    GLOI.LOOPCT = pass;
    int thermal_passes = 0;
    double dmaxh = 0.0, dmaxp = 0.0;
    STSOLT("");
    fl_variables1();
    GLOR.FRLXCC = 0.0;
    GLOI.NFRLXC = 0;
    GLOR.RELXMC = 0.0;
    GLOI.NRLXMC = 0;
    if (nf > 0) {
      ++GLOI.SUMFLL;
      ++GLOI.SUMTHL;
      STSOLT("THERMAL");
      fl_variables1();
      // A link a statement has made active is checked before a kernel
      // reads it.
      if (loop.checks != nullptr && !fl_check_activated_links(*loop.checks, net)) return;
      // Energy.
      FCNGTK(net, w);
      int ierr = 0;
      plat::Text<6> routine;
      FHSKS1(w.amat, w.id, w.jl, w.ir, nf, w.perm, w.ju, w.lprof, w.bvec, w.hnew, dmaxh, ierr, routine,
             w.form);
      if (ierr != 0) return fg_give_up(net, w, {FgFault::Kind::kEnthalpyPivot, ierr, 0.0, routine});
      if (const int k = first_not_finite(ro(w.hnew), nf))
        return fg_give_up(net, w, {FgFault::Kind::kEnthalpyNotFinite, k, w.hnew(k)});
      STSOLT("FLUID");
      fl_variables1();
      if (loop.checks != nullptr && !fl_check_activated_links(*loop.checks, net)) return;
      // Momentum and pressure.
      if (net.nl > 0) FCMOMK(net, w);
      FGFIPS(net, w);
      FHSKS1(w.amat, w.id, w.jl, w.ir, nf, w.perm, w.ju, w.lprof, w.bvec, w.pnew, dmaxp, ierr, routine,
             w.form);
      if (ierr != 0) return fg_give_up(net, w, {FgFault::Kind::kPressurePivot, ierr, 0.0, routine});
      if (const int k = first_not_finite(ro(w.pnew), nf))
        return fg_give_up(net, w, {FgFault::Kind::kPressureNotFinite, k, w.pnew(k)});
      // Relaxation factors.
      if (!first) {
        loop.relxp = fg_relax(loop.relxp, dmaxp, dqp);
        loop.relxh = fg_relax(loop.relxh, dmaxh, dqh);
        if (loop.minstep == 0) {
          if (std::isnan(loop.relxp) || loop.relxp < kFgRelaxFloor) loop.relxp = kFgRelaxFloor;
          if (std::isnan(loop.relxh) || loop.relxh < kFgRelaxFloor) loop.relxh = kFgRelaxFloor;
        }
      }
      GLOR.DAMPM = (std::isnan(loop.relxh) || loop.relxp < loop.relxh) ? loop.relxp : loop.relxh;
      const double dampm = GLOR.DAMPM;
      // New flows, under-relaxation, compliance and states.
      if (net.nl > 0) {
        FMCALC(net, w);
        if (const int l = first_flow_not_finite(net))
          return fg_give_up(net, w, {FgFault::Kind::kFlowNotFinite, l, net.m(l)});
      }
      for (int n = 1; n <= nf; ++n) {
        w.hnew(n) = net.fe(n) + (w.hnew(n) - net.fe(n)) * dampm;
        w.pnew(n) = net.p(n) + (w.pnew(n) - net.p(n)) * dampm;
      }
      // The properties take only a state: finite, at a pressure above zero.
      if (const int k = first_unphysical(ro(w.pnew), ro(w.hnew), nf, GLOR.PABS)) {
        if (fl_not_finite(w.hnew(k))) return fg_give_up(net, w, {FgFault::Kind::kEnthalpyNotFinite, k, w.hnew(k)});
        if (fl_not_finite(w.pnew(k))) return fg_give_up(net, w, {FgFault::Kind::kPressureNotFinite, k, w.pnew(k)});
        return fg_give_up(net, w, {FgFault::Kind::kPressureNotAbove, k, w.pnew(k)});
      }
      CVOLSP(net, ro(w.pnew), ro(w.volold), 1, w.vrate);
      FGUPDT(net, w, fluid_conv);
      // A state of a finite enthalpy far outside the fluid's range can come
      // back with a temperature below absolute zero: no state either.
      if (const int k = first_unusable_state(net, w, GLOR.TABS))
        return fg_give_up(net, w, state_fault(net, w, k, GLOR.TABS));
      for (int n = 1; n <= nf; ++n) {
        net.fe(n) = w.hnew(n);
        net.p(n) = w.pnew(n);
      }
      first = false;
    }
    if (net.nt > 0) {
      const int start = GLOI.LOOPCT >= 2 ? fluid_conv : 0;
      FWBKT3(net, th, start, thermal_conv, thermal_passes);
      GLOI.SUMTHL += thermal_passes;
    }
    if (fluid_conv == 1 && thermal_passes <= 1 && thermal_conv == 1) loop.converged = 1;
    if (GLOI.LOOPCT >= GLOI.NLOOP || loop.converged == 1) {
      STSOLT("");
      return;
    }
    dqh = dmaxh;
    dqp = dmaxp;
  }
}
