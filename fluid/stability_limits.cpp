/*
 * Computes the limits set before a fluid-loop step loop: the smallest capacity-to-conductance
 * ratio, one hydraulic solution, the smallest link residence time, and the zeroing of tiny link
 * flows. FFCSGM and CSGHYD share start_limits and differ in where fluid ratios go, whether "H"
 * nodes reach SFGSM, and whether passes add to SUMFLL. FHDYAR lays out the hydraulic arrays, and
 * fl_hydraulic_work binds them onto the dynamic core.
 */
#include "fluid/stability_limits.h"

#include <algorithm>
#include <cmath>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "fluid/conductance_sums.h"
#include "fluid/fluid_constants.h"
#include "fluid/hydraulics.h"
#include "modeldata/entity_codes.h"
#include "modeldata/global_arrays.h"
#include "properties/properties.h"

namespace {

// FFCSGM (csghyd false) and CSGHYD (true).
void start_limits(const FlNetwork& net, const FlOrdering& ord, FlInts hflg, std::string_view present, bool csghyd,
                  FlRunChecks* checks) {
  const char* routine = csghyd ? "CSGHYD" : "FFCSGM";
  const int nf = net.nf, nl = net.nl;
  gar_CoreGuard core;  // both tops go back on every return
  gar_Carver<double> carve(gar_dynamiccorereal, core.take_real(3 * static_cast<std::int64_t>(nf)));
  FlReals vrate = carve.take(nf), hrho = carve.take(nf), hvisc = carve.take(nf);
  // VRATE is zeroed so the hydraulic solution sees no volume change.
  for (int k = 1; k <= nf; ++k) vrate(k) = 0.0;

  // Node indices are not reset, so with no qualifying node they keep their earlier values.
  GLOR.CSGMIN = kFlHuge;
  if (csghyd) GLOR.FCSGMN = kFlHuge;
  LoopGuard guard(routine);
  for (int i = 1; i <= net.nt; ++i) {
    guard.pass();
    // The negated test also skips a capacity that is not a number.
    if (net.tstat(i).c[0] != 'D' || !(std::fabs(net.cap(i)) > kSingleTiny)) continue;
    double g = 0.0, gt = 0.0;
    SRGSUM(net, i, net.t, net.tf, g, gt);
    // A ratio that is not a number fails the comparison and never becomes the minimum.
    if (std::fabs(g) > kSingleTiny && net.cap(i) / g < GLOR.CSGMIN) {
      GLOR.CSGMIN = net.cap(i) / g;
      GLOI.NCSGMN = i;
    }
  }
  if (present.size() >= 2 && present[1] == 'Y') {
    // With fluid nodes but no links it returns before the fluid ratios, the hydraulic solution and
    // DTCOUR.
    if (nl < 1) return;
    double& minimum = csghyd ? GLOR.FCSGMN : GLOR.CSGMIN;
    std::int32_t& node = csghyd ? GLOI.FNCSGM : GLOI.NCSGMN;
    for (int k = 1; k <= nf; ++k) {
      guard.pass();
      // CSGHYD skips "H" nodes before SFGSM; FFCSGM still calls SFGSM for them and drops them
      // afterwards.
      const bool no_capacity = net.fstat(k).c[0] == 'H';
      if (csghyd && no_capacity) continue;
      double g = 0.0, gt = 0.0;
      SFGSM(net, k, net.t, net.tf, g, gt);
      if (!(std::fabs(g) > kSingleTiny) || no_capacity) continue;
      const int f = net.fluid_code(k);
      const double rho = XRHO(net.p(k), net.tf(k), net.vq(k), f, net.global(k));
      const double cp = XCP(net.p(k), net.tf(k), net.vq(k), f, net.global(k));
      const double cap = ((rho * net.fla(k)) * net.fl(k)) * cp;
      if (cap / g < minimum) {
        minimum = cap / g;
        node = net.global(k);
      }
    }
    // The first hydraulic state at the present temperatures, without
    // volume change.
    const int lprof = ord.id(nf);
    const int first = FLAGS(fw_nextdynamiccorereal);
    FlHydraulics w;
    std::int64_t hcp = 0;
    // Reserves the hydraulic arrays above the current real top; resetting FLAGS to first
    // afterwards gives the words back for later takes.
    core.take_real(fl_hydraulic_work(w, nl, nf, lprof, first, hcp) - first);
    w.hrho = hrho;
    w.hvisc = hvisc;
    w.hflg = hflg;
    w.ord = ord;
    w.vrate = vrate;
    w.checks = checks;
    // AMAT must start zeroed for the first assembly.
    for (int j = 1; j <= lprof; ++j) w.amat(j) = 0.0;
    int ierr = 0, converged = 0, passes = 0;
    FLHYSL(net, w, 0, ierr, converged, passes);
    if (!csghyd) GLOI.SUMFLL += passes;
    FLAGS(fw_nextdynamiccorereal) = first;
    GLOR.DTCOUR = kFlHuge;
    SGCOUR(net, GLOR.DTCOUR);
  }
  for (int l = 1; l <= nl; ++l) {
    guard.pass();
    // Flows at or below MINFLO in magnitude are cleared; a flow that is not a number fails the
    // test and is kept.
    if (GLOR.MINFLO >= std::fabs(net.m(l))) net.m(l) = 0.0;
  }
}

}  // namespace

// Example: top 100, lprof 10, nf 4, nl 3 gives o1 = o4 = 100, o2 = 110, o3 = 114, o5 = 117, o6 =
// 120 and top 124.
void FHDYAR(int nl, int nf, int lprof, int& top, int& o1, int& o2, int& o3, int& o4, int& o5, int& o6) {
  const int t = top;
  o4 = t;
  o1 = t;
  o2 = t + lprof;
  o3 = o2 + nf;
  o5 = o3 + nl;
  o6 = o5 + nl;
  top = o6 + nf;
}

std::int64_t fl_hydraulic_work(FlHydraulics& w, int nl, int nf, int lprof, std::int64_t top, std::int64_t& hcp) {
  // The 64-bit top is narrowed to int for FHDYAR; o4 is computed but not used here.
  int t = static_cast<int>(top), o1 = 0, o2 = 0, o3 = 0, o4 = 0, o5 = 0, o6 = 0;
  FHDYAR(nl, nf, lprof, t, o1, o2, o3, o4, o5, o6);
  w.amat = gar_dynamiccorereal.from(o1, lprof);
  w.hpsol = gar_dynamiccorereal.from(o2, nf);
  w.hcp = gar_dynamiccorereal.from(o3, nl);
  w.hc0 = gar_dynamiccorereal.from(o5, nl);
  w.bvec = gar_dynamiccorereal.from(o6, nf);
  hcp = o3;
  return t;
}

void SGCOUR(const FlNetwork& net, double& dtcour) {
  LoopGuard guard("SGCOUR");
  for (int l = 1; l <= net.nl; ++l) {
    guard.pass();
    const double flow = std::fabs(net.m(l));
    if (flow < kSingleTiny) continue;
    const int a = net.first(l), b = net.second(l);
    const double rhoa = XRHO(net.p(a), net.tf(a), net.vq(a), net.fluid_code(a), net.global(a));
    const double rhob = XRHO(net.p(b), net.tf(b), net.vq(b), net.fluid_code(b), net.global(b));
    // Example: FL 2 and 4, rho 900 and 1100, min FLA 0.01, flow 5 give 3 x 1000 x 0.01 / 5 = 6.
    const double t = 0.5 * (net.fl(a) + net.fl(b)) * (0.5 * (rhoa + rhob)) * std::min(net.fla(a), net.fla(b)) / flow;
    if (t < dtcour) dtcour = t;
  }
}

void FFCSGM(const FlNetwork& net, const FlOrdering& ord, FlInts hflg, std::string_view present,
            FlRunChecks* checks) {
  start_limits(net, ord, hflg, present, false, checks);
}

void CSGHYD(const FlNetwork& net, const FlOrdering& ord, FlInts hflg, std::string_view present,
            FlRunChecks* checks) {
  start_limits(net, ord, hflg, present, true, checks);
}
