/*
 * Updates the temperatures of the thermal nodes whose status letter is "D" against their thermal
 * and fluid neighbours. SLOGST first rebuilds the conductor and node masks, which every
 * conductance sum reads. TSTAB2 gives a first estimate for a step, saving the start's net flows in
 * qthold. FWBKT3 then makes damped correction passes until the largest correction is within RELXCA
 * or NLOOPT passes are spent. The cached t3 and t4 powers must follow each temperature change,
 * because the neighbours' radiation sums read t4 rather than recomputing it.
 */
#include "fluid/thermal_update.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "fluid/fluid_constants.h"
#include "fluid/non_finite.h"
#include "model/generated_program.h"
#include "modeldata/list_walks.h"
#include "modeldata/submodel_refs.h"

namespace {

bool is_d(const FlNetwork& net, int i) { return net.tstat(i).c[0] == 'D'; }

// The node's total source: the five q arrays added.
double qsrc(const FlNetwork& net, int i) { return net.qa(i) + net.qe(i) + net.qi(i) + net.qr(i) + net.qs(i); }

double fourth(double x) { return ((x * x) * x) * x; }

// Ends the run for thermal node i, whose temperature the update cannot
// accept, naming `routine`.
void temperature_fatal(int i, const char* routine) {
  // Padded to 255 characters, the field handed to MESBLD with node i's origin before SETERX ends
  // the run.
  std::string msg = "FGENFI: Temperature > 1.0D10 detected@";
  msg.resize(255, ' ');
  MESBLD(nonfinite_origin(i), plat::TextRef(msg));
  SETERX(msg, 4, 1, routine);
}

// Caches the third and fourth powers of the absolute temperature; for example t = 20 with TABS =
// 273.15 gives a = 293.15.
void powers(const FlNetwork& net, const FgThermal& th, int i) {
  const double a = net.t(i) + GLOR.TABS;
  th.t3(i) = (a * a) * a;
  th.t4(i) = th.t3(i) * a;
}

}  // namespace

namespace {

// mask(c) := 1 where the activity letter of conductor c is "A", else 0, for
// c = 1..n: the letters and the mask in separate storage, so that the loop
// vectorises.
void activity_mask(FlCLetters letters, FlInts mask, int n) {
  const char* __restrict const a = letters.data() == nullptr ? nullptr : letters.data()->c;
  std::int32_t* __restrict const m = mask.data();
  static_assert(sizeof(plat::Text<1>) == 1);
  for (int c = 0; c < n; ++c) m[c] = a[c] == 'A' ? 1 : 0;
}

}  // namespace

void SLOGST(const FlNetwork& net, const FgThermal& th) {
  activity_mask(net.gfacts, th.gfmask, net.ngf);
  activity_mask(net.glacts, th.glmask, net.ngl);
  activity_mask(net.gracts, th.grmask, net.ngr);
  for (int i = 1; i <= net.nt; ++i) {
    const char s = net.tstat(i).c[0];
    // Only nodes marked "B" or "D" count as thermal neighbours in the sums.
    th.nodemask(i) = (s == 'B' || s == 'D') ? 1 : 0;
  }
}

namespace {

// SNGSUM and FBTCL3, inline in the node loop of FWBKT3.
[[gnu::always_inline]] inline FgSums sums(const FlNetwork& net, const FgThermal& th, int i, FlCReals tn,
                                          FlCReals tf) {
  FgSums s;
  const double tabs = GLOR.TABS;
  const int nt = net.nt;
  // Linear conductor g to neighbour nb.
  auto linear = [&](double g, int nb) {
    // Neighbours numbered above nt are fluid nodes, found at nb - nt in tf; a thermal neighbour
    // counts only where nodemask is set.
    if (nb > nt) {
      s.gfl += g;
      s.qfl += g * (tf(nb - nt) + tabs);
    } else if (th.nodemask(nb) != 0) {
      s.gth += g;
      s.qth += g * (tn(nb) + tabs);
    }
  };
  // The GL, GR and GF entries of the node, one sub-list after another.
  const std::int32_t* const list = net.cpcs.data() - 1;  // list[q] is cpcs(q)
  {
    // Rows 1-2, 3-4 and 5-6 of cptrs give the first position and count of the GL, GR and GF pairs
    // (neighbour, conductor); GL and GR drop the conductor's sign, and GF skips pairs whose
    // conductor is not positive.
    const int first = net.cptrs(1, i), count = net.cptrs(2, i);
    for (int e = 0; e < count; ++e) {
      const int nb = list[first + 2 * e], c = std::abs(list[first + 2 * e + 1]);
      if (th.glmask(c) != 0) linear(net.gl(c), nb);
    }
  }
  {
    const int first = net.cptrs(3, i), count = net.cptrs(4, i);
    for (int e = 0; e < count; ++e) {
      const int nb = list[first + 2 * e], c = std::abs(list[first + 2 * e + 1]);
      if (th.grmask(c) == 0) continue;
      if (nb > nt) {
        s.grs += net.gr(c);
        s.qrs += net.gr(c) * fourth(tf(nb - nt) + tabs);
      } else if (th.nodemask(nb) != 0) {
        s.grs += net.gr(c);
        // A thermal neighbour's radiation uses its cached t4, so that cache must hold its current
        // temperature.
        s.qrs += net.gr(c) * th.t4(nb);
      }
    }
  }
  {
    const int first = net.cptrs(5, i), count = net.cptrs(6, i);
    for (int e = 0; e < count; ++e) {
      const int nb = list[first + 2 * e], cond = list[first + 2 * e + 1];
      if (cond > 0 && th.gfmask(cond) != 0) linear(net.gf(cond), nb);
    }
  }
  // STEFAN is applied once to the totals instead of once per entry.
  const double stefan = GLOR.STEFAN;
  s.grs *= stefan;
  s.qrs *= stefan;
  return s;
}

}  // namespace

FgSums SNGSUM(const FlNetwork& net, const FgThermal& th, int i, FlCReals tn, FlCReals tf) {
  return sums(net, th, i, tn, tf);
}

void TSTAB2(const FlNetwork& net, const FgThermal& th, FlCReals tfold) {
  const double tabs = GLOR.TABS, dt = GLOR.DTIMEU;
  // Reset so that the first capacitive node sets the smallest time constant c / gl, with NCSGMN
  // naming the node.
  GLOR.CSGMIN = kFlHuge;
  FlCReals tthold(th.tthold.data(), th.tthold.size());
  for (int i = 1; i <= net.nt; ++i) {
    if (!is_d(net, i) || std::fabs(net.cap(i)) < kThTiny) continue;
    const FgSums s = SNGSUM(net, th, i, tthold, tfold);
    const double c = net.cap(i);
    const double g = s.gth + s.gfl;
    // Net inflow at the step-start temperatures, kept in qthold for the correction's averaged
    // balance.
    const double q0 = s.qth + s.qfl + s.qrs - (th.tthold(i) + tabs) * g - th.t4(i) * s.grs;
    th.qthold(i) = q0;
    // Equals tthold + (q0 + q) dt / c; for example c = 100, dt = 10 and q0 + q = 5 give a rise of
    // 0.5.
    const double estimate = (q0 + th.tthold(i) * c / dt + qsrc(net, i)) / (c / dt);
    if (fl_not_finite(estimate)) return temperature_fatal(i, "Tstab2");
    net.t(i) = estimate;
    const double gl = g + 4.0 * s.grs * th.t3(i);
    if (std::fabs(gl) >= kThTiny && c / gl < GLOR.CSGMIN) {
      GLOR.CSGMIN = c / gl;
      GLOI.NCSGMN = i;
    }
  }
  // Powers refreshed only after every capacitive estimate, so the pass below sees all of them.
  for (int i = 1; i <= net.nt; ++i)
    if (is_d(net, i) && std::fabs(net.cap(i)) >= kThTiny) powers(net, th, i);
  FlCReals t(net.t.data(), net.t.size());
  for (int i = 1; i <= net.nt; ++i) {
    // Nodes without capacitance get a steady balance, each refreshing its powers at once so that
    // later nodes use the new value.
    if (!is_d(net, i) || std::fabs(net.cap(i)) >= kThTiny) continue;
    const FgSums s = SNGSUM(net, th, i, t, tfold);
    const double g = s.gth + s.gfl, q = qsrc(net, i);
    const bool no_g = std::fabs(g) < kThTiny, no_r = std::fabs(s.grs) < kThTiny;
    double estimate = net.t(i);
    if (no_g && no_r) {
      // Without conductors, a node with a source jumps by kThJump; one without a source stays as
      // it was.
      if (std::fabs(q) > kThTiny) estimate += kThJump;
    } else if (no_g) {
      // Radiation alone: T^4 = (q + qrs) / grs.
      estimate = std::pow((q + s.qrs) / s.grs, 0.25) - tabs;
    } else if (no_r) {
      estimate = (q + s.qth + s.qfl) / g - tabs;
    } else {
      const double t0 = th.tthold(i) + tabs;
      estimate += (s.qrs + s.qth + s.qfl + q - t0 * (g + s.grs * th.t3(i))) / (4.0 * s.grs * th.t3(i) + g);
    }
    // Radiation alone with a sink larger than its input has no balance: the
    // fourth root of a negative number.
    if (fl_not_finite(estimate)) return temperature_fatal(i, "Tstab2");
    net.t(i) = estimate;
    powers(net, th, i);
  }
}

namespace {

[[gnu::always_inline]] inline void correction(const FlNetwork& net, const FgThermal& th, int i, const FgSums& s,
                                              int start) {
  const double n = net.t(i) + GLOR.TABS;
  const double k = s.grs * th.t3(i);
  const double g = s.gfl + s.gth;
  const double q = qsrc(net, i);
  // Derivative of the fluid coupling with the node's temperature, from the
  // previous pass.
  double o = 0.0;
  // o estimates how the fluid inflow changes with this node's temperature, from the change since
  // the previous pass; it is used only when start is 1 and the node moved, and a negative or NaN
  // value is clipped to 0.
  const double dtp = net.t(i) - th.tthprv(i);
  if (start == 1 && std::fabs(dtp) >= kThTiny) {
    o = (s.gfl - th.gflprv(i)) / dtp * n - (s.qfl - th.qflprv(i)) / dtp;
    if (!(o >= 0.0)) o = 0.0;
  }
  double r;
  const double c = net.cap(i);
  // Capacitive node: the residual of a balance that averages the present flows with those of the
  // step start (qthold), divided by its slope 2k + w + (g + o) / 2.
  if (std::fabs(c) >= kThTiny) {
    const double w = c / GLOR.DTIMEU;
    const double t0 = th.tthold(i) + GLOR.TABS;
    r = (q + 0.5 * (s.qth + s.qfl + s.qrs + th.qthold(i)) + t0 * w - n * (0.5 * (g + k) + w)) /
        (2.0 * k + w + 0.5 * (g + o));
  } else if (std::fabs(g) >= kThTiny) {
    if (std::fabs(s.grs) < kThTiny) r = (q + s.qth + s.qfl - n * g) / (o + g);
    else r = (q + s.qth + s.qfl + s.qrs - n * (g + k)) / (o + g + 4.0 * k);
  } else if (std::fabs(s.grs) < kThTiny) {
    r = std::fabs(q) > kThTiny ? kThJump : 0.0;
  } else {
    r = std::pow((s.qrs + q) / s.grs, 0.25) - n;
  }
  // RELXCC keeps the largest undamped correction of the pass, which FWBKT3 compares to RELXCA.
  if (std::fabs(r) > GLOR.RELXCC) {
    GLOR.RELXCC = std::fabs(r);
    GLOI.NRLXCC = i;
  }
  // DAMPT scales only the applied change, not the convergence measure.
  const double tnew = net.t(i) + GLOR.DAMPT * r;
  // A correction that is not a number never counts as converged: it ends
  // the run as a runaway does.
  if (fl_not_finite(tnew) || tnew > kThMaxT) return temperature_fatal(i, "Fbtcl3");
  net.t(i) = tnew;
}

}  // namespace

void FBTCL3(const FlNetwork& net, const FgThermal& th, int i, const FgSums& s, int start) {
  correction(net, th, i, s, start);
}

void FWBKT3(const FlNetwork& net, const FgThermal& th, int start, int& converged, int& passes) {
  STSOLT("THERMAL");
  FlCReals t(net.t.data(), net.t.size());
  FlCReals tf(net.tf.data(), net.tf.size());
  converged = 0;
  for (int p = 1;; ++p) {
    passes = p;
    GLOR.RELXCC = 0.0;
    // The caller's start flag applies only to the first pass; later passes always use the previous
    // pass's saved sums.
    const int flag = p == 1 ? start : 1;
    fl_variables1();
    SLOGST(net, th);
    // Nodes in order, reading the live temperatures, so each correction sees the neighbours
    // already corrected in this pass; fluid temperatures stay fixed.
    for (int i = 1; i <= net.nt; ++i) {
      if (is_d(net, i)) {
        const FgSums s = sums(net, th, i, t, tf);
        const double before = net.t(i);
        correction(net, th, i, s, flag);
        th.gflprv(i) = s.gfl;
        th.qflprv(i) = s.qfl;
        th.tthprv(i) = before;
      }
      powers(net, th, i);
    }
    // At least one pass runs; after NLOOPT passes without convergence, converged stays 0.
    converged = GLOR.RELXCA >= GLOR.RELXCC ? 1 : 0;
    if (converged != 0 || p >= GLOI.NLOOPT) break;
  }
  STSOLT("");
}
