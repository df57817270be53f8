#include "fluid/energy_equation.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/fluid_constants.h"
#include "modeldata/entity_codes.h"
#include "properties/properties.h"
#include "properties/reuse.h"

namespace {

bool holds_enthalpy(const FlNetwork& net, int n) {
  const char c = net.fstat(n).c[0];
  return c == 'K' || c == 'R';
}

// Row of the separation flags and qualities for link k's direction: 1 when
// it draws from its first node (m >= 0), 2 from its second.
int direction(double m) { return m >= 0.0 ? 1 : 2; }

// Quality of a link drawing a separated phase q0 from a node with phase
// figures ph: the share of the available phase when the demand for it is
// larger than the supply.
double separated_quality(double q0, const FgPhases& ph) {
  if (ph.lok == 0) return 1.0 - ph.la * (1.0 - q0) / ph.ld;
  if (ph.vok == 0) return q0 * ph.va / ph.vd;
  return q0;
}

const char* const kBadType = "Unrecognised mass flow link type@Allowed types: momentum, evaporative.";

double square(double x) { return x * x; }

// Temperature of the far end j of a conductor of a fluid node: a thermal
// node, or fluid node j - nt when an inter-model conductor joins two fluid
// nodes.
double conductor_t(const FlNetwork& net, int j) { return j > net.nt ? net.tf(j - net.nt) : net.t(j); }

// The saturation enthalpies XENTHS(P, T, 0 and 1) of node i at its pressure
// and temperature; by_pressure: they depend on the pressure alone
// (prop_saturation_enthalpy_by_pressure of the node's fluid code). Where
// they do, those held for the node's pressure (by the state update, or by
// this routine in an earlier pass) are taken, and those evaluated here are
// held for the passes to come.
void saturation_enthalpies(const FlNetwork& net, const FgPass& w, int i, int code, int node, bool by_pressure,
                           double& hl, double& hv) {
  const double p = net.p(i), t = net.tf(i);
  FgReuse* const r = w.reuse;
  if (r == nullptr || !by_pressure) {
    hl = XENTHS(p, t, 0.0, code, node);
    hv = XENTHS(p, t, 1.0, code, node);
    return;
  }
  if (r->satcode(i) != code || !fg_same_bits(r->satp(i), p)) {
    r->satp(i) = p;
    r->satcode(i) = code;
    r->satheld(i) = 0;
  }
  // The side x (bit `side` of satheld): held, or evaluated and then held.
  std::int32_t& held = r->satheld(i);
  auto side = [&](std::int32_t bit, double x, double& value) -> double {
    if ((held & bit) != 0) return value;
    const PropQuiet call;
    const double h = XENTHS(p, t, x, code, node);
    if (call.quiet()) value = h, held |= bit;
    return h;
  };
  hl = side(1, 0.0, r->sathl(i));
  hv = side(2, 1.0, r->sathv(i));
}

}  // namespace

namespace {

// PHSCHT over the link entries `links` of node i.
template <class Links>
FgPhases phases(const FlNetwork& net, int i, double h, double hl, double hv, double mass, Links links) {
  FgPhases ph;
  const double dt = GLOR.DTIMEU;
  double fin = 0.0, hin = 0.0;
  if (net.fm(i) > 0.0) {
    fin = net.fm(i);
    hin = net.fm(i) * net.fh(i);
  }
  for (const FlEntry& e : links) {
    const int k = e.link();
    if (!net.link_active(k)) continue;
    const double m = net.m(k), am = std::fabs(m);
    const int type = net.ltype(k);
    if ((m > 0.0 && net.second(k) == i) || (m < 0.0 && net.first(k) == i)) {
      fin += am;
      if (type == 1) hin += am * net.lh(k);
      else if (type == 2) hin += am * hv;
    } else {
      const int d = direction(m);
      if (net.psflags(d, k) != 0 && type == 1) {
        const double q0 = net.psvq(d, k);
        ph.ld += (1.0 - q0) * am * dt;
        ph.vd += q0 * am * dt;
        ph.s = 1;
      }
    }
  }
  if (holds_enthalpy(net, i)) {
    ph.la = ph.va = kFgUnlimited;
    ph.lok = ph.vok = 1;
    if (h < hl || h > hv) ph.s = 0;
    return ph;
  }
  const double mt = fin * dt + mass;
  const double hm = std::fabs(fin) < kSingleTiny ? h : (hin * dt + mass * h) / mt;
  double xm = (hm - hl) / (hv - hl);
  if (xm < 0.0) xm = 0.0;
  if (xm > 1.0) xm = 1.0;
  ph.la = (1.0 - xm) * mt;
  ph.va = xm * mt;
  if (hm < hl || hm > hv) {
    ph.s = 0;
    ph.lok = ph.vok = 1;
  } else {
    ph.lok = ph.la - ph.ld >= -kFgPhaseSlack * ph.la ? 1 : 0;
    ph.vok = ph.va - ph.vd >= -kFgPhaseSlack * ph.va ? 1 : 0;
  }
  return ph;
}

// MHXSET over the link entries `links` of node i.
template <class Links>
void carried_states(const FlNetwork& net, int i, double hl, double hv, const FgPhases& ph, Links links) {
  for (const FlEntry& e : links) {
    const int k = e.link();
    if (!net.link_active(k)) continue;
    const double m = net.m(k);
    if (!((m >= 0.0 && net.first(k) == i) || (m < 0.0 && net.second(k) == i))) continue;
    const int d = direction(m);
    if (ph.s == 0 || net.psflags(d, k) == 0) {
      net.lh(k) = net.fe(i);
      net.lvq(k) = net.vq(i);
    } else {
      const double xs = separated_quality(net.psvq(d, k), ph);
      net.lvq(k) = xs;
      net.lh(k) = hl + xs * (hv - hl);
    }
  }
}

// Whether an active link among `links` has a separation flag set: only
// then may the node have a separating outflow (PHSCHT's S).
template <class Links>
bool may_separate(const FlNetwork& net, Links links) {
  for (const FlEntry& e : links) {
    const int k = e.link();
    if ((net.psflags(1, k) != 0 || net.psflags(2, k) != 0) && net.link_active(k)) return true;
  }
  return false;
}

[[gnu::noinline]] bool walked_may_separate(const FlNetwork& net, int i) {
  LoopGuard guard("PHSCHK");
  return may_separate(net, fl_links(net, i, guard));
}

}  // namespace

FgPhases PHSCHT(const FlNetwork& net, int i, double h, double hl, double hv, double mass, const FgLists* lists) {
  if (lists != nullptr) return phases(net, i, h, hl, hv, mass, fg_links(*lists, i));
  LoopGuard guard("PHSCHK");
  return phases(net, i, h, hl, hv, mass, fl_links(net, i, guard));
}

void MHXSET(const FlNetwork& net, int i, double hl, double hv, const FgPhases& ph, const FgLists* lists) {
  if (lists != nullptr) return carried_states(net, i, hl, hv, ph, fg_links(*lists, i));
  LoopGuard guard("MHXSET");
  carried_states(net, i, hl, hv, ph, fl_links(net, i, guard));
}

void FCNGTK(const FlNetwork& net, const FgPass& w) {
  const double dt = GLOR.DTIMEU, gz = GLOR.GRAVZ, tabs = GLOR.TABS, stefan = GLOR.STEFAN;
  // Saturation enthalpies held at another PABS are not those of this one.
  if (FgReuse* const held = w.reuse; held != nullptr && !fg_same_bits(held->satpabs, GLOR.PABS)) {
    for (int i = 1; i <= net.nf; ++i) held->satheld(i) = 0;
    held->satpabs = GLOR.PABS;
  }
  // No thermal neighbour to pass over: the entries read straight.
  const bool no_x = w.lists != nullptr && fg_no_x(net.tstat);
  // Whether the saturation enthalpies of the fluid code by_pressure_code
  // depend on the pressure alone, asked again when the code changes.
  int by_pressure_code = -1;
  bool by_pressure = false;
  for (int i = 1; i <= net.nf; ++i) {
    const int r = w.pos(i), d = w.id(r);
    const int code = net.fluid_code(i), node = net.global(i);
    const double h = net.fe(i), tfl = net.tf(i);
    if (code != by_pressure_code) {
      by_pressure_code = code;
      by_pressure = prop_saturation_enthalpy_by_pressure(code);
    }
    double hl, hv;
    saturation_enthalpies(net, w, i, code, node, by_pressure, hl, hv);
    // The phase figures, where a link may draw a separated phase or the node
    // sets the states its links carry; elsewhere no separating outflow
    // (PHSCHT prints nothing, so that nothing is lost).
    const bool phases = holds_enthalpy(net, i) || (w.lists != nullptr ? may_separate(net, fg_links(*w.lists, i))
                                                                      : walked_may_separate(net, i));
    const double mass = w.rho(i) * net.vol(i);
    const FgPhases ph = phases ? PHSCHT(net, i, h, hl, hv, mass, w.lists) : FgPhases{};

    if (holds_enthalpy(net, i)) {
      w.amat(d) = 1.0;
      w.bvec(r) = h;
      MHXSET(net, i, hl, hv, ph, w.lists);
      continue;
    }

    // The row over the entries of node i; false when a link type ends the
    // run.
    auto row = [&](auto entries) -> bool {

    const bool stores = net.fstat(i).c[0] != 'H';
    const double cs = stores ? net.vol(i) / dt : 0.0;
    const double rho = w.rho(i), a = net.fla(i), len = net.fl(i);
    // Storage of enthalpy and pressure work. Where the node's continuity
    // stores its density (no loop-mass row), the row less that continuity
    // times h is the balance of rho VOL h less volold dP over the step only
    // with the mass and volume of the step's start: RHOOLD volold (h - HOLD)
    // and volold (P - POLD). Under the loop-mass row no continuity carries
    // the node's change of mass, and the iterate's mass stays.
    const double vs = stores ? (w.loopflag != 0 ? net.vol(i) : w.volold(i)) / dt : 0.0;
    const double rs = w.loopflag != 0 ? rho : w.rhoold(i);
    double diag = vs * rs;
    double b = (net.p(i) - w.pold(i)) * vs + w.hold(i) * vs * rs + net.fq(i);

    // Net outflow of the node (its continuity balance).
    const double fm = net.fm(i);
    double out = -fm;
    // What leaves the node: its mass and the kinetic and potential energy
    // it takes (per second), for the make-up of a held pressure below.
    double out_mass = 0.0, out_mech = 0.0;
    if (fm > 0.0) {
      b += net.fh(i) * fm + 0.5 * fm * square(fm / (rho * a));
    } else if (fm < 0.0) {
      diag += std::fabs(fm);
      const double ke = 0.5 * std::fabs(fm) * square(fm / (rho * a));
      b -= ke;
      out_mass += std::fabs(fm);
      out_mech += ke;
    }
    double g = 0.5 * std::fabs(fm), gold = 0.0;

    for (const FlEntry& e : entries) {
      const int kind = e.kind, cond = e.cond, j = e.neighbour;
      if (kind == 1) {
        const int k = std::abs(cond);
        if (!net.link_active(k)) continue;
        const double m = net.m(k), am = std::fabs(m);
        const int n1 = net.first(k), n2 = net.second(k);
        // Elevation of the face between the two nodes.
        double zf = net.fz(n1);
        if (std::fabs(net.fl(i)) >= kSingleTiny || std::fabs(net.fl(j)) >= kSingleTiny)
          zf = net.fz(n1) + (net.fz(n2) - net.fz(n1)) * net.fl(n1) / (net.fl(n1) + net.fl(n2));
        // Displacement of the face by a node whose length follows its volume.
        double disp = 0.0;
        if (net.vcf(i).c[0] == 'L') {
          double rhof = rho;
          if (std::fabs(len) >= kSingleTiny || std::fabs(net.fl(j)) >= kSingleTiny)
            rhof = (w.rho(j) * len + rho * net.fl(j)) / (net.fl(j) + len);
          disp = 0.5 * rhof * w.vrate(i);
        }
        g += 0.5 * am;
        gold += 0.5 * std::fabs(w.mold(k));
        const int type = net.ltype(k);
        const double dz = (zf - net.fz(i)) * gz;
        if ((m >= 0.0 && i == n2) || (m < 0.0 && i != n2)) {
          const double q = am - disp;
          out -= q;
          if (type == 1) {
            const double uj = am / (w.rho(j) * net.fla(j));
            b += am * (dz + 0.5 * uj * uj);
            const int dj = m > 0.0 ? 1 : (m < 0.0 ? 2 : 0);
            if (dj != 0 && net.psflags(dj, k) != 0 && std::fabs(net.lvq(k) - net.vq(j)) >= kSingleTiny) {
              b += q * net.lh(k);
            } else if (holds_enthalpy(net, j)) {
              b += q * net.fe(j);
            } else {
              w.amat(d - r + w.pos(j)) -= q;
            }
          } else if (type == 2) {
            b += q * hv;
          } else {
            SETERX(kBadType, 4, 1, "FCNGTK");
            return false;
          }
        } else {
          const double qo = am + disp;
          out += qo;
          const int dk = direction(m);
          if (ph.s == 0 || net.psflags(dk, k) == 0) {
            diag += qo;
            net.lh(k) = h;
            net.lvq(k) = net.vq(i);
          } else {
            const double xs = separated_quality(net.psvq(dk, k), ph);
            net.lvq(k) = xs;
            net.lh(k) = hl + xs * (hv - hl);
            b -= net.lh(k) * qo;
          }
          out_mass += qo;
          if (type == 1) {
            const double mech = am * (dz + 0.5 * square(am / (rho * a)));
            b -= mech;
            out_mech += mech;
          }
        }
      } else if (kind == 2) {
        const int c = std::abs(cond);
        if (net.glacts(c).c[0] == 'A') b += (conductor_t(net, j) - tfl) * net.gl(c);
      } else if (kind == 3) {
        const int c = std::abs(cond);
        if (net.gracts(c).c[0] == 'A') {
          const double tj = conductor_t(net, j) + tabs, ti = tfl + tabs;
          b += (((tj * tj) * tj) * tj - ((ti * ti) * ti) * ti) * net.gr(c) * stefan;
        }
      } else if (kind == 4) {
        if (cond > 0 && net.gfacts(cond).c[0] == 'A') b += (conductor_t(net, j) - tfl) * net.gf(cond);
      } else {
        break;
      }
    }
    // Kinetic energy stored over the step.
    gold += 0.5 * std::fabs(w.fmold(i));
    const double stored = 0.5 * cs * (g * g / (rho * (a * a)) - gold * gold / (square(w.flaold(i)) * w.rhoold(i)));
    b -= stored;

    // A node that holds its pressure takes in the mass its flows do not
    // balance, as from an accumulator outside the model. That make-up enters
    // at the node's enthalpy, which the continuity subtraction below
    // cancels, and brings, for its share of the outflow, the kinetic and
    // potential energy per kilogram that the outflows take and the kinetic
    // energy the node's fluid gains: the accumulator's pressure does that
    // work. A node that only feeds its outflows then keeps its state, where
    // it would otherwise lose that energy at every step and cool without
    // end. A node that gives mass back (a net inflow) gets no make-up.
    if (out > 0.0 && out_mass > 0.0 && net.pressure_held(i))
      b += (out < out_mass ? out / out_mass : 1.0) * (out_mech + stored);

    const double dd = diag - out;
    if (std::fabs(dd) < kSingleTiny) {
      w.amat(d) = 1.0;
      w.bvec(r) = h;
    } else {
      w.amat(d) = dd;
      w.bvec(r) = b;
    }
    return true;
    };
    if (w.lists != nullptr) {
      if (!(no_x ? row(fg_all_entries(*w.lists, i)) : row(fg_entries(*w.lists, net, i)))) return;
    } else {
      LoopGuard guard("FCNGTK");
      if (!row(fl_entries(net, i, guard))) return;
    }
  }
}
