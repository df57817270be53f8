#include "fluid/state_update.h"

#include <cmath>
#include <limits>

#include "core/control_constants.h"
#include "fluid/fluid_constants.h"
#include "fluid/fluid_state.h"
#include "fluid/non_finite.h"
#include "modeldata/global_arrays.h"
#include "properties/properties.h"
#include "properties/reuse.h"

namespace {

bool single_phase(double x) { return std::fabs(x) < kStTiny || std::fabs(1.0 - x) < kStTiny; }

// XDRHO, taking what the caller holds: sat, the saturation values of the
// node's quality at P (or null); and handing back the specific heat XCP(P,
// T, X) of a single-phase node in cp, cp_held set when its evaluation
// printed nothing, and rho_held set when the density's XRHO(P, T, X)
// printed nothing.
void density_state(double h, int ifluid, int node, double pabs, double p, double x, double tabs, double t,
                   const FlSaturation* sat, double& drdh, double& drdp, double& rho, double& cp, bool& cp_held,
                   bool& rho_held) {
  cp_held = false;
  if (single_phase(x)) {
    const PropPoint pt = prop_single_phase_point(p, t, x, ifluid, node);
    rho = pt.rho;
    rho_held = pt.rho_quiet;
    cp = pt.cp;
    cp_held = pt.cp_quiet;
    drdh = -(1.0 + rho * pt.jt * cp) * rho / ((t + tabs) * cp);
    drdp = cp * pt.jt * drdh + rho * pt.kt;
    return;
  }
  const PropMixture m = prop_mixture_densities(p, t, x, ifluid, node);
  rho = m.rho;
  rho_held = m.rho_quiet;
  const double rl = m.rhol, rv = m.rhov;
  // At the quality's own saturation temperature the saturation enthalpies
  // are those the quality was found with.
  const bool at_ts = sat != nullptr && t == sat->ts;
  const double hl = at_ts && sat->hl_held ? sat->hl : XENTHS(p, t, 0.0, ifluid, node);
  const double hv = at_ts && sat->hv_held ? sat->hv : XENTHS(p, t, 1.0, ifluid, node);
  drdh = rho * rho * (rv - rl) / ((hv - hl) * rv * rl);
  double delta = kStDpFraction * (pabs + p);
  if (x < kStDpQuality) delta = -delta;
  const double p2 = p + delta;
  double t2, hl2, hv2;
  if (!prop_saturation_line(p2, ifluid, t2, hl2, hv2)) {
    t2 = XTEMPS(p2, ifluid, node);
    hl2 = XENTHS(p2, t2, 0.0, ifluid, node);
    hv2 = XENTHS(p2, t2, 1.0, ifluid, node);
  }
  const double x2 = (h - hl2) / (hv2 - hl2);
  const double rho2 = XRHO(p2, t2, x2, ifluid, node);
  drdp = (rho2 - rho) / delta;
}

}  // namespace

void FGUPDT(const FlNetwork& net, const FgPass& w, int& converged) {
  converged = 1;
  GLOR.FRLXCC = 0.0;
  GLOI.NFRLXC = 0;
  const double pabs = GLOR.PABS, tabs = GLOR.TABS, dampm = GLOR.DAMPM;
  FgReuse* const reuse = w.reuse;
  if (reuse != nullptr) reuse->satpabs = pabs;
  for (int i = 1; i <= net.nf; ++i) {
    const double p = w.pnew(i), h = w.hnew(i);
    const int code = net.fluid_code(i), node = net.global(i);
    FlSaturation sat;
    const double x = fl_quality(p, h, code, node, sat);
    net.vq(i) = x;
    double t;
    if (single_phase(x)) {
      const bool held = sat.ts_held && (x == 0.0 ? sat.hl_held : x == 1.0 && sat.hv_held);
      t = held ? prop_temperature_given(p, h, x, code, node, sat.ts, x == 0.0 ? sat.hl : sat.hv)
               : XTEMP(p, h, x, code, node);
      net.frg(i) = std::fabs(x) >= kStTiny ? "VAP" : "LIQ";
    } else {
      t = sat.ts_held ? sat.ts : XTEMPS(p, code, node);
      net.frg(i) = "HEM";
    }
    net.tf(i) = t;
    double cp = 0.0;
    bool cp_held = false, rho_held = false;
    density_state(h, code, node, pabs, p, x, tabs, t, &sat, w.drdh(i), w.drdp(i), w.rho(i), cp, cp_held,
                  rho_held);
    if (!cp_held) cp = XCP(p, t, x, code, node);
    double v = std::fabs(h - net.fe(i)) / (dampm * cp);
    // A state that is not a number is no converged state, whatever the
    // comparisons with the tolerance say.
    if (fl_not_finite(v) || fl_not_finite(p) || fl_not_finite(x) || fl_not_finite(t) || fl_not_finite(w.rho(i)) ||
        fl_not_finite(w.drdh(i)) || fl_not_finite(w.drdp(i)))
      v = std::numeric_limits<double>::infinity();
    if (v > GLOR.FRLXCC) {
      GLOR.FRLXCC = v;
      GLOI.NFRLXC = i;
    }
    if (reuse != nullptr) {
      reuse->satp(i) = p;
      reuse->satcode(i) = code;
      reuse->sathl(i) = sat.hl;
      reuse->sathv(i) = sat.hv;
      reuse->satheld(i) = (sat.hl_held ? 1 : 0) | (sat.hv_held ? 2 : 0);
      reuse->rhop(i) = p;
      reuse->rhot(i) = t;
      reuse->rhox(i) = x;
      reuse->rhoval(i) = w.rho(i);
      reuse->rhocode(i) = rho_held ? code : 0;
    }
  }
  converged = (GLOR.FRLXCC < GLOR.FRLXCA && GLOR.RELXMC < GLOR.RELXMA) ? 1 : 0;
}

void XDRHO(double h, int ifluid, int node, double pabs, double p, double x, double tabs, double t, double& drdh,
           double& drdp, double& rho) {
  double cp = 0.0;
  bool cp_held = false, rho_held = false;
  density_state(h, ifluid, node, pabs, p, x, tabs, t, nullptr, drdh, drdp, rho, cp, cp_held, rho_held);
}

int SMODND(int i) { return gar_fluidnodemodelnums(i); }
