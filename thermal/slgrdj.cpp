#include "thermal/slgrdj.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "model/generated_program.h"
#include "thermal/gear_jacobian.h"
#include "thermal/scratch.h"
#include "thermal/thermal_constants.h"

void S6JINT(GearState& g, bool again) {
  const int nt = g.net.nt;
  double* const h = g.history_term.data();  // node j at h[j - 1]
  // The history term depends on the history, the order and the step's end
  // alone, none of which a pass changes: formed at the first pass of a
  // step, it is taken again at the others (unless the user's statements
  // moved TIMEN).
  if (again && GLOR.TIMEN == g.history_timen) {
    for (int j = 1; j <= nt; ++j) g.slab(9, j) = h[j - 1];
    g.alpha = g.history_alpha;
    return;
  }
  s5_history(g, true);
  for (int j = 1; j <= nt; ++j) h[j - 1] = g.slab(9, j);
  g.history_alpha = g.alpha;
  g.history_timen = GLOR.TIMEN;
}

namespace {

// The residual of a row in this corrector's order of summation.
double residual(const S5RowSums& s) {
  const double ti2 = s.ti * s.ti;
  return (((s.sa + s.q) - s.sb * s.ti) + s.sc) - (ti2 * ti2) * s.sd;
}

// Whether the letters that decide which entries of the compact list count
// (the node statuses and the activities of GL, GR and GF conductors) are
// still those the counting list was made with; when not, the record takes
// them.
bool letters_unchanged(GearState& g) {
  const ThNetwork& net = g.net;
  char* seen = g.letters_seen.data();
  bool same = g.counting_made;
  const auto part = [&](const plat::Text<1>* live, int n) {
    if (n <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(n);
    if (std::memcmp(seen, live, bytes) != 0) {
      std::memcpy(seen, live, bytes);
      same = false;
    }
    seen += bytes;
  };
  part(net.tstat.data(), net.nt);
  part(net.glacts.data(), net.ngl);
  part(net.gracts.data(), net.ngr);
  part(net.gfacts.data(), net.ngf);
  return same;
}

// The counting list under the letters of the record: a neighbour counts
// unless its status is "X" or "C" (a fluid neighbour always), a conductor
// when its activity is "A" (a GF conductor at its downstream end only):
// the entries s5_row's walk of the linked list sums, in its order.
void make_counting_list(GearState& g) {
  const ThNetwork& net = g.net;
  const int nt = net.nt, ngl = net.ngl, ngr = net.ngr, ngf = net.ngf;
  std::int32_t* mask = g.counting_masks.data();
  const char* seen = g.letters_seen.data();
  const auto view = [](std::int32_t* p, int n) { return ThCInts(p, n); };
  for (int i = 0; i < nt; ++i) mask[i] = seen[i] != 'X' && seen[i] != 'C' ? 1 : 0;
  const ThCInts nodes = view(mask, nt);
  mask += nt;
  seen += nt;
  for (int m = 0; m < ngl + ngr + ngf; ++m) mask[m] = seen[m] == 'A' ? 1 : 0;
  const ThCInts gl = view(mask, ngl), gr = view(mask + ngl, ngr), gf = view(mask + ngl + ngr, ngf);
  th_build_counting_list(net, gf, gl, gr, nodes, g.counting);
  g.counting_made = true;
}

// The sums of the row of solved node i over its entries of the counting
// list: s5_row's terms in s5_row's order, with the absolute temperatures
// and their fourth powers of the pass.
S5RowSums counting_row(GearState& g, int i) {
  const ThNetwork& net = g.net;
  const ThCountingList& list = g.counting;
  const double stefan = GLOR.STEFAN;
  // Zero-based: node j at ta[j - 1], conductor m at gl[m - 1], entry e's
  // pair at pairs[2 e - 2], pairs[2 e - 1].
  const double* const ta = g.abs_t.data();
  const double* const ta4 = g.abs_t4.data();
  const std::int32_t* const pairs = list.pairs.data();
  const double* const gl = net.gl.data();
  const double* const gr = net.gr.data();
  const double* const gf = net.gf.data();
  const double ti = ta[i - 1];
  const double ac = g.alpha * net.cap(i);
  const double q = ((((net.qa(i) + net.qe(i)) + net.qi(i)) + net.qr(i)) + net.qs(i)) + ac * (g.slab(9, i) - ti);
  const double ti3 = ti * ti * ti;
  double d = ac, sa = 0.0, sb = 0.0, sc = 0.0, sd = 0.0;
  const std::int32_t* e = pairs + 2 * (list.gl_begin(i) - 1);
  for (const std::int32_t* const end = pairs + 2 * (list.gr_begin(i) - 1); e != end; e += 2) {
    const double gv = gl[e[1] - 1];
    if (gv == 0.0) continue;
    d = d + gv;
    sa = sa + gv * ta[e[0] - 1];
    sb = sb + gv;
  }
  for (const std::int32_t* const end = pairs + 2 * (list.gf_begin(i) - 1); e != end; e += 2) {
    const double sg = stefan * gr[e[1] - 1];
    d = d + 4.0 * sg * ti3;
    sc = sc + sg * ta4[e[0] - 1];
    sd = sd + sg;
  }
  for (const std::int32_t* const end = pairs + 2 * (list.end(i) - 1); e != end; e += 2) {
    const double gv = gf[e[1] - 1];
    if (gv == 0.0) continue;
    d = d + gv;
    sa = sa + gv * ta[e[0] - 1];
    sb = sb + gv;
  }
  return {ti, q, sa, sb, sc, sd, d};
}

// The row of solved node i at the temperatures of abs_t and abs_t4: over
// the counting list, or over the linked list for a node that was a tied
// copy when the model was loaded (the compact list holds no pairs of its
// own for it).
S5RowSums row(GearState& g, int i) {
  return g.net.cptrs(1, i) != 0 ? counting_row(g, i) : s5_row(g, i, [](int, int, double) {});
}

// The absolute temperature of thermal node j and its fourth power into
// abs_t and abs_t4, in the products s5_row forms them with.
void note_absolute(GearState& g, int j) {
  const std::size_t u = static_cast<std::size_t>(j - 1);
  const double tj = g.net.t(j) + GLOR.TABS;
  const double tj2 = tj * tj;
  g.abs_t[u] = tj;
  g.abs_t4[u] = tj2 * tj2;
}

// A node without capacitance has no equation of its own in time: its
// temperature is the one that balances the heat flows into it. A point
// iteration that moves it from its neighbours' temperatures of the
// previous pass makes it repeat, one pass late, what they did: its
// increment in a pass is theirs of the pass before, so the largest
// increment of the passes stops falling and, by rounding, grows, and the
// step is cut for a growth that is none. So each pass, after the increments
// of the nodes with capacitance (slab 10), brings these nodes to their
// balance with those new temperatures, in sweeps from the first such node
// to the last, each from the latest values (a chain of them settles
// together), until a sweep moves none by more than a hundredth of RELXCA
// or NLOOP sweeps have run; slab 10 takes their whole move. The
// temperatures are left as the pass found them, for S6CONV to add the
// increments.
void balance_steady_nodes(GearState& g) {
  const int nt = g.net.nt;
  for (int i = 1; i <= nt; ++i) {
    const double t = g.net.t(i);
    g.pass_start[static_cast<std::size_t>(i - 1)] = t;
    if (g.solved(i)) g.net.t(i) = t + g.slab(10, i);
  }
  for (const int z : g.steady) g.net.t(z) = g.pass_start[static_cast<std::size_t>(z - 1)];
  for (int i = 1; i <= nt; ++i) note_absolute(g, i);
  const bool finite = s5_balance(
      g, g.steady, "S6CORR",
      [&g](int z) {
        const S5RowSums s = row(g, z);
        return residual(s) / s.d;
      },
      [&g](int z) { note_absolute(g, z); });
  for (const int z : g.steady) {
    const std::size_t u = static_cast<std::size_t>(z - 1);
    // A balance that is not a finite number leaves the node's own
    // increment, which is not one either: the pass reports it.
    if (finite) g.slab(10, z) = g.net.t(z) - g.pass_start[u];
  }
  for (int i = 1; i <= nt; ++i) g.net.t(i) = g.pass_start[static_cast<std::size_t>(i - 1)];
}

}  // namespace

void S6JCLC(GearState& g) {
  const ThNetwork& net = g.net;
  const int nt = net.nt;
  const double tabs = GLOR.TABS;
  // The absolute temperature of every node, thermal and fluid, and its
  // fourth power, once for the pass, in the products s5_row forms them
  // with.
  const int nall = nt + static_cast<int>(net.tf.size());
  for (int j = 1; j <= nall; ++j) {
    const std::size_t u = static_cast<std::size_t>(j - 1);
    const double tj = (j <= nt ? net.t(j) : net.tf(j - nt)) + tabs;
    const double tj2 = tj * tj;
    g.abs_t[u] = tj;
    g.abs_t4[u] = tj2 * tj2;
  }
  if (!letters_unchanged(g)) make_counting_list(g);
  g.steady.clear();
  LoopGuard guard("S6JCLC");
  for (int i = 1; i <= nt; ++i) {
    guard.pass();
    if (!g.solved(i)) continue;
    // The diagonal of the Newton corrector's row; the off-diagonal entries
    // enter only through the residual, summed in this corrector's order.
    const S5RowSums s = row(g, i);
    // A node that follows its balance within the time 1 / alpha over which
    // the step weighs capacitances (the step itself at order 1) repeats its
    // neighbours' increments one pass late when iterated: it is balanced.
    if (s5_follows_balance(g, i, s, 1.0 / g.alpha)) g.steady.push_back(i);
    g.slab(12, i) = s.d;
    g.slab(10, i) = residual(s);
  }
}

// A pass whose largest increment grew beyond the previous pass's ends the
// corrector unconverged (the step is retried shorter), also at the NLOOP-th
// pass: only NLOOP passes without growth are a failure.
void S6CONV(GearState& g, int& done) { s5_conv(g, done, "S6CONV", g.prev); }

void S6CORR(GearState& g) {
  g.prev = kThGrdjFirstIncrement;
  LoopGuard guard("S6CORR");
  int restarts = 0;
  for (int p = 1;; ++p) {
    guard.pass();
    GLOI.LOOPCT = (p == 1 ? 0 : GLOI.LOOPCT) + 1;
    s5_variables1(g);
    if (s5_statuses(g)) {
      // A new step, whose passes count from the first again and start from
      // no previous increment. Letters that change at every pass never let
      // a step converge: more than NLOOP restarts in one corrector end the
      // run.
      g.prev = kThGrdjFirstIncrement;
      if (++restarts <= GLOI.NLOOP) {
        p = 0;
        continue;
      }
      s5_failed(g, "S6CONV");
      return;
    }
    S6JINT(g, p > 1);
    S6JCLC(g);
    for (int i = 1; i <= g.net.nt; ++i) g.slab(10, i) = g.solved(i) ? g.slab(10, i) / g.slab(12, i) : 0.0;
    if (!g.steady.empty()) balance_steady_nodes(g);
    int done = 0;
    S6CONV(g, done);
    if (g.prev < GLOR.RELXCC) return;
    if (done != 0) return;
    g.prev = GLOR.RELXCC;
  }
}

void S6SLVE(GearState& g) {
  // Increments, residuals and diagonals stay at each node's own position.
  g.bynode = true;
  th_take_scratch(g.pass_start, g.net.nt);
  // Thermal, then fluid nodes.
  const std::int64_t nodes = static_cast<std::int64_t>(g.net.nt) + g.net.tf.size();
  th_take_scratch(g.abs_t, nodes);
  th_take_scratch(g.abs_t4, nodes);
  th_take_scratch(g.history_term, g.net.nt);
  const std::int64_t letters = static_cast<std::int64_t>(g.net.nt) + g.net.ngl + g.net.ngr + g.net.ngf;
  th_take_scratch(g.letters_seen, letters);
  th_take_scratch(g.counting_masks, letters);
  g.counting = th_counting_list(g.net, g.counting_store);
  g.counting_made = false;
  s5_start(g);
  s5_passes(g, S6CORR, "S6SLVE");
}

void SLGRDJ() { s5_drive("SLGRDJ", S6SLVE); }
