#include "thermal/modal.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "casedata/status_flag.h"
#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/connection_lists.h"
#include "modeldata/entity_codes.h"
#include "modeldata/global_arrays.h"
#include "modeldata/list_walks.h"
#include "modeldata/status_letters.h"
#include "modeldata/submodel_refs.h"
#include "platform/process.h"
#include "thermal/eigen.h"
#include "thermal/scratch.h"
#include "thermal/steady_kernel.h"
#include "thermal/thermal_constants.h"
#include "thermal/transient_frame.h"

namespace {

// Length of the message fields (blank-padded).
constexpr std::size_t kMessageLength = 170;

template <class T>
plat::Vec1<T> view(std::vector<T>& v, std::int64_t n) {
  return plat::Vec1<T>(v.data(), n);
}

// Absolute temperature of neighbour j (a fluid node above nt).
inline double neighbour_t(const ThNetwork& net, int j, double tabs) {
  return (j > net.nt ? net.tf(j - net.nt) : net.t(j)) + tabs;
}

// The fatal temperature message with the node's identity as its second part.
void hot_node(int node, std::string_view routine) {
  std::string msg = "SLMODE: Temperature > 1.0D10 detected@";
  msg.resize(kMessageLength, ' ');
  MESBLD(nonfinite_origin(node), plat::TextRef(msg));
  SETERX(msg, 4, 1, routine);
}

}  // namespace

// ---------------------------------------------------------------------------
// Driver.

void SLMODE() {
  const SolutionRoutineSummary summary("SLMODE");
  const int nt = FLAGS(fw_numthermalnodes);
  // The work area of the modal layout for N = nt modal nodes; the larger of
  // the two sizes the layout can reach, so that the block always covers it.
  const std::int64_t nt64 = nt > 0 ? nt : 0;
  std::int64_t need = 3 * nt64 * (nt64 + 1);
  if (2 * nt64 * nt64 + 8 * nt64 + 1 > need) need = 2 * nt64 * nt64 + 8 * nt64 + 1;

  TrfFrame f;
  // Both stacks fail when top + need reaches DYSTOR; the real reservation
  // keeps one word in hand by itself, the integer one is asked for one more.
  const TrfFinite finite{9, true, SolMaxStep::kAfterVariables1};
  const bool solve =
      trf_open(f, "SLMODE", false, trf_required_constants(), finite, 6, gar_dystor_record, need, need + 1);
  if (!solve) {
    sol_finish(f);
    return;
  }
  // The area starts one word above each top; both tops rise by need + 2.
  f.core.take_real(2);
  f.core.take_int(1);

  // (An OUTINT that is not a number was refused by the frame.)
  if (!sol_require_positive_outint("SLMODE", 8)) {
    f.solve = false;
    sol_finish(f);
    return;
  }

  // DTMAX is first read by the first step, after VARIABLES1, which may set
  // it.
  sol_clock_at_start();
  trf_start_services(true);
  if (!sol_require_max_step(f, finite.code)) {
    f.solve = false;
    sol_finish(f);
    return;
  }
  GLOR.DTIMEI = kThModalStabilityShare * GLOR.CSGMIN;
  sol_show_step(GLOR.DTIMEI);
  sol_outputs_at_start(false);

  sol_first_step_to_end(f.clock);
  sol_mid_time();

  const ThNetwork net = th_network();
  ThReals area = gar_dynamiccorereal.from(f.real_first + 1, need);
  ThInts ix = gar_dynamiccoreint.from(f.int_first + 1, nt64);
  S8SLVE(f, net, area, ix);

  sol_finish(f);
}

// ---------------------------------------------------------------------------
// Start of the modal system.

void S8SLVE(TrfFrame& frame, const ThNetwork& net, ThReals real_area, ThInts ix) {
  V10001();

  S8Work w;
  w.net = net;
  w.frame = &frame;
  w.ix = ix;
  w.area = real_area;
  // The node of each modal number and the absolute temperatures of the
  // modal nodes: sized for every node, so that a new decomposition after a
  // status change needs no new storage.
  std::vector<std::int32_t> node_of;
  std::vector<double> tabsolute, t0_loads;
  th_take_scratch(node_of, net.nt);
  th_take_scratch(tabsolute, net.nt);
  th_take_scratch(t0_loads, net.nt);
  w.node_of_all = plat::Vec1<std::int32_t>(node_of.data(), net.nt);
  w.tabsolute_all = view(tabsolute, net.nt);
  w.t0_loads = view(t0_loads, net.nt);
  // The letters as they stand after this VARIABLES1 are the ones the
  // decomposition is made with.
  if (stat_getstatst() != 0) stat_setstatst(0);
  require_known_letters("SLMODE");
  w.letters.start(net);
  if (!s8_decompose(w, true)) return;

  S8TMST(w);

  sol_end_warning("SLMODE", "RELXCA", w.nr, w.ns, 4, "S8SLVE", kMessageLength, kThModalRelxcaShare);
  sol_end_warning("SLMODE", "DTPMAX", w.np, w.ns, 6, "S8SLVE", kMessageLength, kThFrequentShare);
}

bool s8_decompose(S8Work& w, bool first) {
  const ThNetwork& net = w.net;
  const int nt = net.nt;
  // The nodes whose time constant is negligible within the shortest step
  // are held in their balance, unless that left the first decomposition
  // fewer than two modes: the network is then decomposed as it stands.
  S8PTST(nt, net.tstat, net.cap, w.ix, w.n, &net);
  if (first && w.n < 2) S8PTST(nt, net.tstat, net.cap, w.ix, w.n);
  const int n = w.n;
  const std::int64_t nn = static_cast<std::int64_t>(n) * n;

  // Carve the layout; views of length 0 when there is no modal node.
  const auto part = [&](std::int64_t offset, std::int64_t length) {
    return length > 0 ? w.area.from(offset + 1, length) : ThReals();
  };
  w.k = part(0, nn);
  w.cv = part(nn, n);
  w.phi = part(nn + n, nn);
  w.p = part(2 * nn + n, n);
  w.a = part(2 * nn + 2 * n, n);
  w.kw = part(2 * nn + 3 * n, nn);
  {
    LoopGuard guard("S8SLVE");
    for (int i = 1; i <= nt; ++i) {
      guard.pass();
      if (w.ix(i) != 0) w.node_of_all(w.ix(i)) = i;
    }
  }
  w.node_of = ThCInts(w.node_of_all.data(), n);
  w.tabsolute = ThReals(w.tabsolute_all.data(), n);

  // Assembly.
  const plat::Mat2<double> K(w.k.data(), n, n);
  for (int k = 1; k <= n; ++k) {
    const int i = w.node_of(k);
    S8RCLC(net, w.ix, i, k, n, K.col(k), w.cv(k), w.p(k));
  }

  if (first || n >= 2) {
    int st = 0;
    SCOPYD(w.k, static_cast<int>(nn), st, w.kw);
    if (st != 0) {
      SETERX("SLMODE: Error copying conductance array to work space", 4, 2, "S8SLVE");
      return false;
    }
    LEIGEN(w.cv, n, w.kw, w.phi, st);
    if (st != 0) return false;
  } else if (n == 1) {
    // A single modal node left by a status change: its one mode directly.
    w.kw(1) = w.k(1) / w.cv(1);
    w.phi(1) = 1.0 / std::sqrt(w.cv(1));
  }

  // The tail of Kw, free once the eigenvalues stand in its first n words.
  w.a0 = part(2 * nn + 4 * n, n);
  w.t0 = part(2 * nn + 5 * n, nt);
  w.dk = part(2 * nn + 5 * n + nt, n);
  w.scratch = part(2 * nn + 6 * n + nt + 1, n);

  S8PMLT(n, w.phi, w.p, w.scratch);
  S8CSVL(n, w.node_of, net.t, GLOR.TABS, w.cv, w.phi, w.a);
  for (int i = 1; i <= nt; ++i) w.t0_loads(i) = net.t(i);
  return true;
}

void S8PTST(int nt, ThCLetters statuses, ThCReals caps, ThInts ix, int& nd, const ThNetwork* held) {
  nd = 0;
  LoopGuard guard("S8PTST");
  const auto below_dtmin = [held](int i) {
    if (held == nullptr) return false;
    double g = 0.0;
    SDGSUM(*held, i, held->t, g);
    return trf_below_dtmin(held->cap(i), g);
  };
  for (int i = 1; i <= nt; ++i) {
    guard.pass();
    if (statuses(i).c[0] == 'D' && std::fabs(caps(i)) >= kSingleTiny && !below_dtmin(i)) {
      ++nd;
      ix(i) = nd;
    } else {
      ix(i) = 0;
    }
  }
}

void S8RCLC(const ThNetwork& net, ThCInts ix, int node, int k, int n, ThReals column, double& cap, double& load) {
  for (int m = 1; m <= n; ++m) column(m) = 0.0;
  cap = net.cap(node);
  load = net.qa(node) + net.qe(node) + net.qi(node) + net.qr(node) + net.qs(node);
  const double tabs = net.tabs(), sigma = net.stefan();
  const double ti = net.t(node) + tabs;
  int sublist = 0, pos = 0, cond = 0, j = 0;
  LoopGuard guard("S8RCLC");
  for (;;) {
    guard.pass();
    sunpak_next(0, net.nt, node, net.tstat, net.pcs, net.ptrs, sublist, pos, cond, j);
    if (pos == 0) break;
    const double tj = neighbour_t(net, j, tabs);
    double v = 0.0;
    if (sublist == 1) {
      const int m = std::abs(cond);
      if (net.glacts(m).c[0] == 'A') v = net.gl(m);
    } else if (sublist == 2) {
      const int m = std::abs(cond);
      if (net.gracts(m).c[0] == 'A') v = ((net.gr(m) * sigma) * (ti * ti + tj * tj)) * (tj + ti);
    } else {
      if (cond > 0 && net.gfacts(cond).c[0] == 'A') v = net.gf(cond);
    }
    column(k) += v;
    // Conductors between modal nodes stay in K (symmetric); fluidic ones and
    // those to any other node act through the load.
    if (j <= net.nt && ix(j) != 0 && sublist != 3) column(ix(j)) -= v;
    else load += v * tj;
  }
}

void S8PMLT(int n, ThCReals phi, ThReals p, ThReals scratch) {
  const plat::Mat2<const double> P(phi.data(), n, n);
  LoopGuard guard("S8PMLT");
  for (int m = 1; m <= n; ++m) {
    guard.pass();
    const double* col = &P(1, m);
    double s = 0.0;
    for (int k = 1; k <= n; ++k) s += col[k - 1] * p(k);
    scratch(m) = s;
  }
  for (int m = 1; m <= n; ++m) p(m) = scratch(m);
}

void S8CSVL(int n, ThCInts node_of, ThCReals t, double tabs, ThCReals cv, ThCReals phi, ThReals a) {
  const plat::Mat2<const double> P(phi.data(), n, n);
  LoopGuard guard("S8CSVL");
  for (int m = 1; m <= n; ++m) {
    guard.pass();
    const double* col = &P(1, m);
    double s = 0.0;
    for (int k = 1; k <= n; ++k) s += ((t(node_of(k)) + tabs) * cv(k)) * col[k - 1];
    a(m) = s;
  }
}

// ---------------------------------------------------------------------------
// The steps.

void S8TMST(S8Work& w) {
  const int nt = w.net.nt;
  LoopGuard steps("S8TMST");
  w.done = false;
  while (!w.done) {
    steps.pass();
    // (The load update after a status change may have made a new
    // decomposition with another number of modes.)
    const int n = w.n;
    for (int i = 1; i <= nt; ++i) w.t0(i) = w.net.t(i);
    for (int m = 1; m <= n; ++m) w.a0(m) = w.a(m);
    LoopGuard attempts("S8TMST");
    do {
      attempts.pass();
      S8CTMP(n, w.node_of, w.kw, w.p, GLOR.DTIMEU, GLOR.TABS, w.phi, w.a, w.net.t, w.scratch);
      S8ARTH(w.net, w.ix);
      double dmax = 0.0;
      SRCOMP(nt, w.net.t, w.t0, dmax);
      S8TIME(w, dmax);
    } while (!w.accept);
    S5CSGM(w.net, w.net.t, GLOR.CSGMIN, GLOI.NCSGMN, trf_held_tau());
    ++w.ns;
    S8RHSV(w);
  }
}

void S8CTMP(int n, ThCInts node_of, ThCReals lambda, ThCReals p, double dt, double tabs, ThCReals phi, ThReals a,
            ThReals t, ThReals acc) {
  LoopGuard guard("S8CTMP");
  for (int m = 1; m <= n; ++m) {
    guard.pass();
    const double l = lambda(m);
    if (std::fabs(l) < kSingleTiny) {
      a(m) = a(m) + p(m) * dt;
    } else {
      // 1 - e taken as -expm1(-lambda dt): exact also when lambda dt is
      // tiny (the mode of a floating group, whose eigenvalue comes out at
      // the rounding level of the decomposition), where 1 - exp() would
      // lose the load.
      const double e = std::exp(-l * dt);
      a(m) = p(m) * -std::expm1(-l * dt) / l + a(m) * e;
    }
  }
  // T(node of k) = sum over m of Phi(k, m) a(m), summed by columns of Phi in
  // ascending m for every k.
  const plat::Mat2<const double> P(phi.data(), n, n);
  for (int k = 1; k <= n; ++k) acc(k) = 0.0;
  for (int m = 1; m <= n; ++m) {
    const double am = a(m);
    const double* col = &P(1, m);
    for (int k = 1; k <= n; ++k) acc(k) += col[k - 1] * am;
  }
  for (int k = 1; k <= n; ++k) t(node_of(k)) = acc(k) - tabs;
  // Checked once every node has its value: a boundary that is not a finite
  // number reaches every mode, and is found over the nodes it reached.
  for (int k = 1; k <= n; ++k)
    if (!std::isfinite(t(node_of(k)))) hot_node(node_of(k), "S8CTMP");
}

void S8GSUM(const ThNetwork& net, int node, double& gs, double& gt, double& rs, double& rt) {
  gs = gt = rs = rt = 0.0;
  const double tabs = net.tabs();
  int sublist = 0, pos = 0, cond = 0, j = 0;
  LoopGuard guard("S8GSUM");
  for (;;) {
    guard.pass();
    sunpak_next(0, net.nt, node, net.tstat, net.pcs, net.ptrs, sublist, pos, cond, j);
    if (pos == 0) break;
    const double tj = neighbour_t(net, j, tabs);
    if (sublist == 1) {
      const int m = std::abs(cond);
      if (net.glacts(m).c[0] == 'A') {
        gs += net.gl(m);
        gt += net.gl(m) * tj;
      }
    } else if (sublist == 2) {
      const int m = std::abs(cond);
      if (net.gracts(m).c[0] == 'A') {
        rs += net.gr(m);
        rt += net.gr(m) * (((tj * tj) * tj) * tj);
      }
    } else if (cond > 0 && net.gfacts(cond).c[0] == 'A') {
      gs += net.gf(cond);
      gt += net.gf(cond) * tj;
    }
  }
  rs = net.stefan() * rs;
  rt = net.stefan() * rt;
}

void S8ARTH(const ThNetwork& net, ThCInts ix) {
  LoopGuard passes("S8ARTH");
  for (int p = 1;; ++p) {
    passes.pass();
    GLOI.LOOPCT = p;
    GLOR.RELXCC = 0.0;
    for (int i = 1; i <= net.nt; ++i) {
      if (net.tstat(i).c[0] != 'D' || ix(i) != 0) continue;
      double gs = 0.0, gt = 0.0, rs = 0.0, rt = 0.0;
      S8GSUM(net, i, gs, gt, rs, rt);
      const double tabs = net.tabs();
      const double e = net.qa(i) + net.qe(i) + net.qi(i) + net.qr(i) + net.qs(i);
      const double ti = net.t(i) + tabs;
      const bool nog = std::fabs(gs) < kSingleTiny, nor = std::fabs(rs) < kSingleTiny;
      double d = 0.0;
      if (nog && nor) {
        // Isolated: a load has nowhere to go.
        if (std::fabs(e) > kSingleTiny) {
          net.t(i) = net.t(i) + kThModalNoConductorJump;
          d = kThModalNoConductorJump;
        }
      } else if (nog) {
        const double tn = std::sqrt(std::sqrt((e + rt) / rs));
        d = std::fabs(tn - tabs - net.t(i));
        net.t(i) = tn - tabs;
      } else if (nor) {
        const double told = net.t(i);
        net.t(i) = (e + gt) / gs - tabs;
        d = std::fabs(net.t(i) - told);
      } else {
        const double jr = rs * ((ti * ti) * ti);
        const double delta = (e + gt + rt - ti * (gs + jr)) / (gs + 4.0 * jr);
        net.t(i) = net.t(i) + delta;
        d = std::fabs(delta);
      }
      if (!std::isfinite(net.t(i)) || net.t(i) > kThMaxTemperature) hot_node(i, "S8ARTH");
      if (d > GLOR.RELXCC) {
        GLOR.RELXCC = d;
        GLOI.NRLXCC = i;
      }
    }
    if (!(GLOI.LOOPCT <= GLOI.NLOOP && GLOR.RELXCC > GLOR.RELXCA)) return;
  }
}

void SRCOMP(int nt, ThCReals t, ThCReals t0, double& dmax) {
  dmax = 0.0;
  LoopGuard guard("SRCOMP");
  for (int i = 1; i <= nt; ++i) {
    guard.pass();
    const double d = std::fabs(t(i) - t0(i));
    if (d > dmax) dmax = d;
  }
}

void S8TIME(S8Work& w, double dmax) {
  w.accept = true;
  if (dmax > GLOR.DTPMAX) {
    if (GLOR.DTIMEU > kThModalMinStepMargin * GLOR.DTMIN) {
      sol_retry_step(sol_clamp_step(GLOR.DTIMEU * kThModalStepCut * GLOR.DTPMAX / dmax, kSolStepProposed));
      for (int i = 1; i <= w.net.nt; ++i) w.net.t(i) = w.t0(i);
      for (int m = 1; m <= w.n; ++m) w.a(m) = w.a0(m);
      // The shorter step holds its load constant too: the load of its own
      // middle, not of the middle of the step it replaces.
      V10001();
      s8_loads(w);
      w.accept = false;
      return;
    }
    ++w.np;
  }
  V20001();
  sol_outputs_if_due(w.frame->clock);
  if (GLOR.RELXCC > GLOR.RELXCA) ++w.nr;
  if (GLOR.TIMEN >= GLOR.TIMEND) {
    w.done = true;
    return;
  }
  // Every step starts again from DTIMEI (the clamp of a proposal is the
  // same when made twice).
  sol_next_proposed_step(w.frame->clock, GLOR.DTIMEI);
  sol_mid_time();
}

void S8RHSV(S8Work& w) {
  V10001();
  // A status or activity changed: the modes of the old network no longer
  // hold (a held node would go on moving with them). The nodes are
  // classified again and the decomposition made again from the
  // temperatures as they stand, with the loads of the next step. A flag
  // that changed no letter costs nothing.
  if (stat_getstatst() != 0) {
    stat_setstatst(0);
    require_known_letters("SLMODE");
    const bool nodes = w.letters.read_nodes(w.net);
    const bool conductors = w.letters.read_conductors(w.net);
    if (nodes || conductors) {
      s8_decompose(w, false);
      return;
    }
  }
  for (int i = 1; i <= w.net.nt; ++i) w.t0_loads(i) = w.t0(i);
  s8_loads(w);
}

void s8_loads(S8Work& w) {
  const int n = w.n;
  const double tabs = GLOR.TABS;
  for (int q = 1; q <= n; ++q) w.tabsolute(q) = w.net.t(w.node_of(q)) + tabs;
  LoopGuard guard("S8RHSV");
  for (int k = 1; k <= n; ++k) {
    guard.pass();
    const int i = w.node_of(k);
    double cn = 0.0, pn = 0.0, dc = 0.0;
    S8RCLC(w.net, w.ix, i, k, n, w.dk, cn, pn);
    S8LCFM(n, k, w.k, w.cv, cn, w.dk, dc);
    // The change over the step just finished, divided by the length of the
    // step about to be taken.
    S8CFFN(n, i, pn, dc, w.dk, w.tabsolute, w.net.t, w.t0_loads, GLOR.DTIMEU, w.p(k));
  }
  S8PMLT(n, w.phi, w.p, w.scratch);
}

void S8LCFM(int n, int k, ThCReals kstart, ThCReals cv, double cn, ThReals dk, double& dc) {
  const plat::Mat2<const double> K(kstart.data(), n, n);
  dc = cn - cv(k);
  LoopGuard guard("S8LCFM");
  for (int m = 1; m <= n; ++m) {
    guard.pass();
    dk(m) = dk(m) - K(k, m);
  }
}

void S8CFFN(int n, int node, double pn, double dc, ThCReals dk, ThCReals tabsolute, ThCReals t, ThCReals t0,
            double h, double& pk) {
  double s = 0.0;
  LoopGuard guard("S8CFFN");
  for (int q = 1; q <= n; ++q) {
    guard.pass();
    s += dk(q) * tabsolute(q);
  }
  pk = pn - dc * (t(node) - t0(node)) / h - s;
}
