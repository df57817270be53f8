/*
 * Computes the Newton corrections of a forward-backward pass, node by node. s4_newton_pass walks
 * the solved nodes in index order, sums each node's conductances with S1GSUM at the current
 * temperatures, and hands them to S4TCLC2. S4TCLC2 picks the correction by the node's kind,
 * applies it damped by DAMPT, and raises relxcc/nrlxcc. Temperatures are changed in place, so each
 * node sees the corrections already made to the nodes before it.
 */
#include "thermal/fwbk_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "modeldata/list_walks.h"
#include "modeldata/submodel_refs.h"
#include "thermal/thermal_constants.h"

void S4TCLC2(const FbPass& p, int i, double g, double gt, double r, double rt, double& relxcc, int& nrlxcc) {
  // The record's fields as locals: relxcc and nrlxcc, and the calls of
  // MTDTST, then need not be taken as changing them.
  const ThNetwork& net = p.net;
  const ThCInts zcapmask = p.zcapmask;
  const ThCReals qsum = p.qsum, core = p.core;
  const int fstepold = p.fstepold, tstepold = p.tstepold, nloop = p.nloop;
  const double dampt = p.dampt, dtimeu = p.dtimeu, relxca = p.relxca;
  const ThCReals caps = net.cap;
  const ThReals t = net.t;
  const double tabs = net.tabs();
  const double x = t(i) + tabs;
  const double q = qsum(i);
  const double xx = (q + gt) + rt;
  double d;
  if (zcapmask(i) == 0) {
    const double dd = r * ((x * x) * x);
    const double w = caps(i) / dtimeu;
    // Element i of a block whose first word is at `fstepold` is core(fstepold + i - 1); with
    // fstepold = 101 and i = 3 that is core(103).
    const double f0 = core(fstepold + i - 1);
    const double t0 = core(tstepold + i - 1);
    d = (0.5 * ((gt + rt) + f0) + q + (tabs + t0) * w - x * (0.5 * (g + dd) + w)) / ((2.0 * dd + w) + 0.5 * g);
  } else if (std::fabs(g) < kThZero && std::fabs(r) < kThZero) {
    d = std::fabs(q) > kThZero ? kThNoConductorJump : 0.0;
  } else if (std::fabs(g) < kThZero) {
    d = std::sqrt(std::sqrt((q + rt) / r)) - x;
  } else if (std::fabs(r) < kThZero) {
    d = (q + gt) / g - x;
  } else if (MTDTST(1024)) {
    const double s = r * ((x * x) * x);
    d = dampt * (xx - x * (s + g)) / (g + 4.0 * s);
  } else {
    // The neighbours are held while y iterates; each iterate already carries the damping.
    double y = t(i);
    int count = 0;
    for (;;) {
      const double xy = y + tabs;
      const double s = r * ((xy * xy) * xy);
      const double e = (xx - xy * (s + g)) / (4.0 * s + g);
      y += dampt * e;
      ++count;
      // A value that is not a number ends the iteration as an overflow does.
      if (count >= nloop || std::fabs(e) <= kThInnerNewtonFactor * relxca || y > kThMaxTemperature ||
          !std::isfinite(y))
        break;
    }
    d = y - t(i);
  }
  // RELXCC records the correction before damping, so it measures how far the node is from balance
  // rather than how far it moved.
  const double change = std::fabs(d);
  t(i) += dampt * d;
  if (change > relxcc) {
    relxcc = change;
    nrlxcc = i;
  }
  // In magnitude: a correction that diverged below absolute zero too.
  if (!(std::fabs(t(i)) <= kThMaxTemperature)) {
    std::string msg = "Temperature > 1.0D10 detected@";
    // The text is padded with blanks to 255 characters before the node's identity is built into
    // it.
    msg.resize(255, ' ');
    MESBLD(nonfinite_origin(i), plat::TextRef(msg));
    SETERX(msg, 4, 1, "S4TCLC2");
  }
}

void s4_newton_pass(const FbPass& p, double& relxcc, int& nrlxcc) {
  const ThNetwork& net = p.net;
  const ThCountingList& list = p.list;
  const ThCInts dnodemask = p.dnodemask;
  for (int i = 1; i <= net.nt; ++i) {
    if (dnodemask(i) != 1) continue;
    double g = 0.0, gt = 0.0, r = 0.0, rt = 0.0;
    S1GSUM(net, list, i, net.t, g, gt, r, rt);
    S4TCLC2(p, i, g, gt, r, rt, relxcc, nrlxcc);
  }
}
