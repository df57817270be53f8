#include "fluid/pressure_equation.h"

#include <cstdlib>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/continuity.h"
#include "modeldata/entity_codes.h"

namespace {

// Density constant of node n: its new density is rho_const + drdp p.
double rho_const(const FlNetwork& net, const FgPass& w, int n) {
  return (w.hnew(n) - net.fe(n)) * w.drdh(n) + w.rho(n) - net.p(n) * w.drdp(n);
}

// The terms of the links of node i over its link entries, added to diag
// and b (the diagonal and right-hand side of its row, which no other entry
// of the row shares but that of a link from i to itself) and to the other
// entries of the row; false when a link type ends the run (diag and b then
// stored).
template <class Entries, class RhoConst>
bool link_terms(const FlNetwork& net, const FgPass& w, int i, double& diag, double& b, Entries entries,
                RhoConst rhoc) {
  const int r = w.pos(i), d = w.id(r);
  const double drdpi = w.drdp(i), rhoi = rhoc(i);
  auto entry = [&](int off) -> double& { return off == d ? diag : w.amat(off); };
  for (const FlEntry& e : entries) {
    const int j = e.neighbour;
    const int k = e.link();
    if (!net.link_active(k)) continue;
    const int off = d - r + w.pos(j);
    const double cp = w.lnkcp(k), c1 = w.lnkc1(k), c2 = w.lnkc2(k), c0 = w.lnkc0(k);
    const int type = net.ltype(k);
    const bool into = net.second(k) == i;
    if (type == 1) {
      const double rhoj = rhoc(j);
      if (into) {
        diag += cp - c2 * drdpi;
        b += c0 + c2 * rhoi + c1 * rhoj;
        if (net.pressure_held(j)) b += net.p(j) * (cp + w.drdp(j) * c1);
        else entry(off) -= cp + w.drdp(j) * c1;
        if (w.lnkflg(k) == -1) b -= net.m(k);
      } else {
        diag += cp + c1 * drdpi;
        b -= c0 + c2 * rhoj + c1 * rhoi;
        if (net.pressure_held(j)) b += net.p(j) * (cp - c2 * w.drdp(j));
        else entry(off) += c2 * w.drdp(j) - cp;
        if (w.lnkflg(k) == -1) b += net.m(k);
      }
    } else if (type == 2) {
      if (into) {
        diag += cp;
        b += c0;
      } else {
        entry(off) -= cp;
        b -= c0;
      }
    } else {
      w.amat(d) = diag;
      w.bvec(r) = b;
      SETERX("Unrecognised mass flow link type@Allowed types: momentum, evaporative.", 4, 1, "FSUMGP");
      return false;
    }
  }
  return true;
}

// link_terms over a walk of the fluid list, for a pass without its lists.
[[gnu::noinline]] bool walked_link_terms(const FlNetwork& net, const FgPass& w, int i, double& diag, double& b) {
  LoopGuard guard("FSUMGP");
  return link_terms(net, w, i, diag, b, fl_links(net, i, guard), [&](int n) { return rho_const(net, w, n); });
}

// FSUMGP with the density constants rhoc(n) of the nodes.
template <class RhoConst>
void sum_row(const FlNetwork& net, const FgPass& w, int i, RhoConst rhoc) {
  const int r = w.pos(i), d = w.id(r);
  const double v = net.vol(i) / GLOR.DTIMEU;
  // The mass the node's volume change moves: moved + coef (p - P).
  const FgVolumeMass vm = fg_volume_mass(net, w, i);
  if (net.fstat(i).c[0] == 'H' || w.loopflag != 0) {
    w.amat(d) = vm.coef;
    w.bvec(r) = vm.coef * net.p(i) - vm.moved + net.fm(i);
  } else {
    w.amat(d) = w.drdp(i) * v + vm.coef;
    w.bvec(r) = v * (w.rhoold(i) - rhoc(i)) + vm.coef * net.p(i) - vm.moved + net.fm(i);
  }
  // The terms of the links, summed in diag and b.
  double diag = w.amat(d), b = w.bvec(r);
  const bool ok = w.lists != nullptr ? link_terms(net, w, i, diag, b, fg_links(*w.lists, i), rhoc)
                                     : walked_link_terms(net, w, i, diag, b);
  if (!ok) return;
  w.amat(d) = diag;
  w.bvec(r) = b;
  // A row that holds no pressure at all leaves the node's pressure free: no
  // active link carries one (every link inactive or closed) and its storage
  // takes none (no compliance, and no density storage or a density that
  // does not change with pressure). The node keeps its pressure, as an
  // unconnected node of the hydraulic solution does, instead of making the
  // matrix singular. The diagonal is the entry most rows hold.
  if (!SMINDL(diag)) return;
  for (int q = w.jl(r); q <= w.ir(r); ++q) {
    if (!SMINDL(w.amat(d - r + q))) return;
  }
  w.amat(d) = 1.0;
  w.bvec(r) = net.p(i);
}

}  // namespace

void FGFIPS(const FlNetwork& net, const FgPass& w) {
  // Each node's density constant, found once for the rows of its own and
  // of its neighbours (none of which changes what it is found from), when
  // the pass has room to hold it.
  const FlReals held = w.reuse != nullptr ? w.reuse->rholin : FlReals();
  if (held.data() != nullptr) {
    for (int n = 1; n <= net.nf; ++n) held(n) = rho_const(net, w, n);
  }
  for (int i = 1; i <= net.nf; ++i) {
    const int r = w.pos(i);
    if (net.pressure_held(i)) {
      w.amat(w.id(r)) = 1.0;
      w.bvec(r) = net.p(i);
    } else if (held.data() != nullptr) {
      sum_row(net, w, i, [held](int n) { return held(n); });
    } else {
      FSUMGP(net, w, i);
    }
  }
  if (w.loopflag == 0) return;
  LoopGuard guard("FGFIPS");
  for (int g = 1; g <= w.nlp; ++g) {
    const int e = w.loopend(g);
    const int s = g == 1 ? 1 : w.loopend(g - 1) + 1;
    bool held = false;
    for (int q = s; q <= e && !held; ++q) {
      guard.pass();
      held = net.pressure_held(w.perm(q));
    }
    if (held) continue;
    // The loop's mass at the new pressures, linearised about the iterate:
    // each node's VOL rho_new and the mass its volume takes up from P to p;
    // it equals the mass at the start of the step and what the mass
    // sources brought in over it.
    const int de = w.id(e);
    double b = 0.0, sources = 0.0;
    for (int q = w.jl(e); q <= e; ++q) {
      guard.pass();
      const int n = w.perm(q);
      const double coef = fg_volume_mass(net, w, n).coef * GLOR.DTIMEU;
      w.amat(de - e + q) = -(w.drdp(n) * net.vol(n) + coef);
      b += net.vol(n) * rho_const(net, w, n) - coef * net.p(n);
      sources += net.fm(n);
    }
    w.bvec(e) = b - (w.loopmass(g) + sources * GLOR.DTIMEU);
  }
}

void FSUMGP(const FlNetwork& net, const FgPass& w, int i) {
  sum_row(net, w, i, [&](int n) { return rho_const(net, w, n); });
}
