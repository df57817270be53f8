/*
 * Turns a pressure solution of the two-phase iteration into new link flows and a flow convergence
 * measure, and moves compliant node volumes. FMCALC resets RELXMC and NRLXMC, sets each active
 * link's flow by its type, records every change through MFCHK, and hands flag -1 links to
 * fl_continuity_flows with balance and residual closures. MFCONS, fg_volume_mass and MFCONT build
 * those node balances. CVOLST at the start of a step and CVOLSP after each pass change VOL and
 * pass it to follow_volume, which reshapes the node. The arrays of net are written through its
 * const reference.
 */
#include "fluid/continuity.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/fluid_constants.h"
#include "fluid/non_finite.h"
#include "modeldata/entity_codes.h"

namespace {

// Linearised new density of node n.
double rho_star(const FlNetwork& net, const FgPass& w, int n) {
  // A first-order expansion about the current state (P, FE): for example rho 1000, pnew - P = 2e5
  // and drdp 5e-7 give 1000.1 before the enthalpy term.
  return w.rho(n) + (w.pnew(n) - net.p(n)) * w.drdp(n) + (w.hnew(n) - net.fe(n)) * w.drdh(n);
}

// Geometry of node i after its volume changed by dv.
void follow_volume(const FlNetwork& net, int i, double dv) {
  const char flag = net.vcf(i).c[0];
  if (flag == 'A' && !SMINDL(net.fl(i))) {
    // Flag "A" keeps the length and lets the area take the volume: vol 2 over fl 4 gives fla 0.5.
    net.fla(i) = net.vol(i) / net.fl(i);
    // A node without volume before the change has no diameter ratio.
    const double before = net.vol(i) - dv;
    // Doubling the volume from 1 to 2 scales fd by about 1.414; a zero old volume would divide by
    // zero, so fd is left as it is.
    if (before != 0.0) net.fd(i) = net.fd(i) * std::sqrt(net.vol(i) / before);
  } else if (flag == 'L' && net.fla(i) != 0.0) {
    net.fl(i) = net.vol(i) / net.fla(i);
  }
}

}  // namespace

void MFCHK(int k, double minflo, double mnew, double mcur, std::int32_t& nrlxmc, double& relxmc) {
  double r = 0.0;
  // Example: mcur 2, mnew 2.5 and minflo 0.01 give r 0.25; when both flows are within minflo, r
  // stays 0 and nothing is recorded.
  if (fl_not_finite(mnew) || fl_not_finite(mcur)) r = std::numeric_limits<double>::infinity();
  else if (std::fabs(mcur) > minflo) r = std::fabs((mnew - mcur) / mcur);
  else if (std::fabs(mnew) > minflo) r = std::fabs((mnew - mcur) / mnew);
  if (r > relxmc) {
    relxmc = r;
    nrlxmc = k;
  }
}

double MFCONS(const FlNetwork& net, int k, int n) {
  double f = net.fm(n);
  LoopGuard guard("MFCONS");
  for (const FlEntry& e : fl_links(net, n, guard)) {
    const int j = e.link();
    // Link k is left out so that the sum is what k must carry; a flow leaves its first node, so it
    // is subtracted when n is that node.
    if (j == k || !net.link_active(j)) continue;
    if (net.first(j) == n) f -= net.m(j);
    else f += net.m(j);
  }
  return f;
}

FgVolumeMass fg_volume_mass(const FlNetwork& net, const FgPass& w, int n) {
  const double dt = GLOR.DTIMEU, v0 = w.volold(n), cmp = net.cmp(n);
  FgVolumeMass vm;
  if (net.vol(n) != v0) vm.moved = w.rhoold(n) * (net.vol(n) - v0) / dt;
  if (cmp != 0.0) vm.coef = w.rho(n) * v0 * cmp / dt;
  return vm;
}

namespace {

// The mass rate node n's volume change moves at its new pressure pnew.
double volume_storage(const FlNetwork& net, const FgPass& w, int n) {
  const FgVolumeMass vm = fg_volume_mass(net, w, n);
  // Without compliance there is no pressure term, only the volume already moved.
  return vm.coef != 0.0 ? vm.moved + vm.coef * (w.pnew(n) - net.p(n)) : vm.moved;
}

}  // namespace

double MFCONT(const FlNetwork& net, const FgPass& w, int k, int n) {
  return MFCONS(net, k, n) -
         ((w.pnew(n) - w.pold(n)) * w.drdp(n) + (w.hnew(n) - w.hold(n)) * w.drdh(n)) * net.vol(n) / GLOR.DTIMEU -
         volume_storage(net, w, n);
}

double fl_low_resistance_step(double m, double residual, double mindp, double minflo) {
  const double direction = residual != 0.0 ? residual : m;
  // The negated test also sends a NaN flow to the restart.
  if (!(std::fabs(m) >= minflo)) return std::copysign(std::fabs(kCoRestartFactor * minflo), direction);
  const double rise = (std::fabs(residual) - mindp) / kCoResidualScale;
  const bool along = (m >= 0.0) == (direction >= 0.0);
  // With rise 0.5, a flow of 4 goes to 6 when it points along the residual and to 2 when it points
  // against it.
  return m * (along ? 1.0 + rise : 1.0 - rise);
}

void FMCALC(const FlNetwork& net, const FgPass& w) {
  GLOR.RELXMC = 0.0;
  GLOI.NRLXMC = 0;
  const double dampm = GLOR.DAMPM, minflo = GLOR.MINFLO;
  // Each node's new density, found once for the links at both its ends
  // (the new flows change none of what it is found from), when the pass
  // has room to hold it.
  const FlReals held = w.reuse != nullptr ? w.reuse->rholin : FlReals();
  // Filled for every node before the link loop, so each link reads its two end values without
  // recomputing them.
  if (held.data() != nullptr) {
    for (int n = 1; n <= net.nf; ++n) held(n) = rho_star(net, w, n);
  }
  auto rho_new = [&](int n) { return held.data() != nullptr ? held(n) : rho_star(net, w, n); };
  bool continuity = false;
  for (int k = 1; k <= net.nl; ++k) {
    if (!net.link_active(k)) continue;
    const int type = net.ltype(k);
    if (type == 1) {
      const int flag = w.lnkflg(k);
      if (flag == 1) {
        const int a = net.first(k), b = net.second(k);
        const double m =
            w.lnkcp(k) * (w.pnew(a) - w.pnew(b)) + w.lnkc1(k) * rho_new(a) + w.lnkc2(k) * rho_new(b) + w.lnkc0(k);
        MFCHK(k, minflo, m, net.m(k), GLOI.NRLXMC, GLOR.RELXMC);
        // Relaxed by DAMPM squared: with dampm 0.5, an old flow of 10 and a new one of 14 give 11.
        net.m(k) = net.m(k) + dampm * dampm * (m - net.m(k));
      } else if (flag == 0) {
        MFCHK(k, minflo, 0.0, net.m(k), GLOI.NRLXMC, GLOR.RELXMC);
        net.m(k) = 0.0;
      } else {
        // Only marked here; these links are solved after every other link has its new flow.
        continuity = true;
      }
    } else if (type == 2) {
      const double m = w.lnkc2(k);
      MFCHK(k, minflo, m, net.m(k), GLOI.NRLXMC, GLOR.RELXMC);
      net.m(k) = net.m(k) + dampm * dampm * (m - net.m(k));
    } else {
      SETERX("Unrecognised mass flow link type@Allowed types: momentum, evaporative.", 4, 1, "FMCALC");
      return;
    }
  }
  if (!continuity) return;

  auto low = [&](int k) { return net.link_active(k) && net.ltype(k) == 1 && w.lnkflg(k) == -1; };
  auto supply = [&](int k, int n) {
    // Under the loop-mass flag, density storage is left out and only the volume's moved mass is
    // subtracted.
    return w.loopflag != 0 ? MFCONS(net, k, n) - volume_storage(net, w, n) : MFCONT(net, w, k, n);
  };
  auto residual = [&](int k) {
    const int a = net.first(k), b = net.second(k);
    return w.lnkc1(k) * rho_new(a) + w.lnkc2(k) * rho_new(b) + (w.pnew(a) - w.pnew(b)) + w.lnkc0(k);
  };
  fl_continuity_flows(net, dampm, minflo, GLOR.MINDP, low, supply, residual);
}

void CVOLSP(const FlNetwork& net, FlCReals pnew, FlCReals vol0, int rate_flag, FlReals vrate) {
  if (rate_flag == 0) {
    for (int i = 1; i <= net.nf; ++i) follow_volume(net, i, 0.0);
    return;
  }
  const double dt = GLOR.DTIMEU;
  for (int i = 1; i <= net.nf; ++i) {
    // dv is taken from vol0 and not from the current VOL, so the passes of a step add up to one
    // change from the start state.
    const double dv = (pnew(i) - net.p(i)) * net.cmp(i) * vol0(i);
    net.vol(i) += dv;
    follow_volume(net, i, dv);
    vrate(i) += dv / dt;
  }
}

void CVOLST(const FlNetwork& net, FlReals vrate) {
  const double dt = GLOR.DTIMEU;
  for (int i = 1; i <= net.nf; ++i) {
    const double dv = net.vdt(i) * dt;
    net.vol(i) += dv;
    follow_volume(net, i, dv);
    // Assigned rather than added: CVOLST opens the step's rate, and CVOLSP adds to it.
    vrate(i) = net.vdt(i);
  }
}
