// The Newton corrector of SLGEAR and its sparse LU factorisation without
// pivoting.
//
// The factorisation: hand-checked systems; sparse systems of several
// patterns against a dense elimination in the natural order; the fill of
// the minimum-degree order on patterns whose best fill is known; where each
// entry is kept; singular and non-finite pivots; the empty system.
//
// The corrector: in every pass of whole runs (radiation, a heater, boundary
// and inactive nodes, a fluid neighbour, downstream-only fluidic and
// switched-off conductors, status changes with and without the flag) its
// matrix and residuals are those of the dense Jacobian built from the same
// rows, and its increments those of a dense elimination; whole runs take
// the same steps to the same temperatures as the dense corrector; a network
// whose every pair of solved nodes is joined fills exactly the work space
// the check asks for; SLGEAR and SLGRDJ agree on the same network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gear_dense_oracle.h"
#include "thermal/gear.h"
#include "thermal/gear_jacobian.h"
#include "thermal/slgrdj.h"
#include "thermal/sparse_lu.h"
#include "transient_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// The factorisation.

// A matrix row by row, and the solution of A x = b by the dense
// elimination the corrector made before (the oracle).
struct Dense {
  int n = 0;
  std::vector<double> a;
  double& at(int i, int j) { return a[static_cast<std::size_t>(i) * n + j]; }
  double at(int i, int j) const { return a[static_cast<std::size_t>(i) * n + j]; }
};

std::vector<double> dense_solve(Dense m, std::vector<double> b) {
  gear_test::dense_solve(m.n, m.a, b);
  return b;
}

// An undirected graph of n vertices as edge lists, and its compressed rows.
struct Graph {
  int n = 0;
  std::vector<std::pair<int, int>> edges;
  void edge(int a, int b) { edges.push_back({a, b}); }
};

void analyse(ThSparseLu& lu, const Graph& g) {
  std::vector<std::int64_t> start(static_cast<std::size_t>(g.n) + 1, 0);
  for (const auto& [a, b] : g.edges) {
    ++start[static_cast<std::size_t>(a) + 1];
    ++start[static_cast<std::size_t>(b) + 1];
  }
  for (int v = 0; v < g.n; ++v) start[static_cast<std::size_t>(v) + 1] += start[static_cast<std::size_t>(v)];
  std::vector<int> adj(static_cast<std::size_t>(start.back()));
  std::vector<std::int64_t> fill(start.begin(), start.end() - 1);
  for (const auto& [a, b] : g.edges) {
    adj[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b;
    adj[static_cast<std::size_t>(fill[static_cast<std::size_t>(b)]++)] = a;
  }
  th_lu_analyse(lu, g.n, start, adj);
}

// The pattern of a dense matrix: an edge wherever a(i, j) or a(j, i) is
// not zero.
Graph pattern(const Dense& m) {
  Graph g;
  g.n = m.n;
  for (int i = 0; i < m.n; ++i)
    for (int j = i + 1; j < m.n; ++j)
      if (m.at(i, j) != 0.0 || m.at(j, i) != 0.0) g.edge(i, j);
  return g;
}

// The matrix m written into the value array of lu (every non-zero entry
// must have a slot).
std::vector<double> values(const ThSparseLu& lu, const Dense& m) {
  std::vector<double> v(static_cast<std::size_t>(std::max<std::int64_t>(lu.entries(), 1)), 0.0);
  for (int i = 0; i < m.n; ++i)
    for (int j = 0; j < m.n; ++j) {
      if (m.at(i, j) == 0.0 && i != j) continue;
      const std::int64_t s = th_lu_slot(lu, i, j);
      EXPECT_GE(s, 0) << i << " " << j;
      if (s >= 0) v[static_cast<std::size_t>(s)] = m.at(i, j);
    }
  return v;
}

// Solves m x = b by the sparse factorisation; status is the factor's.
std::vector<double> sparse_solve(const Dense& m, std::vector<double> b, int* status = nullptr) {
  ThSparseLu lu;
  analyse(lu, pattern(m));
  std::vector<double> v = values(lu, m);
  const int st = th_lu_factor(lu, v.data());
  if (status != nullptr) *status = st;
  th_lu_solve(lu, v.data(), b.data());
  return b;
}

TEST(GearSparseLu, HandCheckedSystems) {
  struct Case {
    Dense m;
    std::vector<double> b, x;
  } cases[] = {
      {{1, {4.0}}, {2.0}, {0.5}},
      {{2, {4.0, 1.0, 2.0, 3.0}}, {6.0, 8.0}, {1.0, 2.0}},
      {{3, {2.0, -1.0, 0.0, -1.0, 2.0, -1.0, 0.0, -1.0, 2.0}}, {1.0, 0.0, 1.0}, {1.0, 1.0, 1.0}},
      // Unsymmetric: the solve must be with A, not its transpose.
      {{3, {3.0, 1.0, 0.0, 0.0, 2.0, 1.0, 1.0, 0.0, 4.0}}, {4.0, 3.0, 5.0}, {1.0, 1.0, 1.0}},
      // An entry on one side only (a fluidic conductor acts downstream).
      {{3, {2.0, 0.0, 0.0, -1.0, 2.0, 0.0, 0.0, -1.0, 2.0}}, {2.0, 1.0, 1.0}, {1.0, 1.0, 1.0}},
  };
  for (auto& c : cases) {
    int status = -1;
    const std::vector<double> x = sparse_solve(c.m, c.b, &status);
    EXPECT_EQ(status, 0);
    for (int a = 0; a < c.m.n; ++a)
      EXPECT_NEAR(x[static_cast<std::size_t>(a)], c.x[static_cast<std::size_t>(a)], 1e-15);
  }
}

// Patterns of the networks the corrector meets.
Graph chain(int n) {
  Graph g;
  g.n = n;
  for (int v = 0; v + 1 < n; ++v) g.edge(v, v + 1);
  return g;
}
Graph star(int n, int hub) {
  Graph g;
  g.n = n;
  for (int v = 0; v < n; ++v)
    if (v != hub) g.edge(hub, v);
  return g;
}
Graph grid(int rows, int cols) {
  Graph g;
  g.n = rows * cols;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int v = r * cols + c;
      if (c + 1 < cols) g.edge(v, v + 1);
      if (r + 1 < rows) g.edge(v, v + cols);
    }
  return g;
}
Graph binary_tree(int n) {
  Graph g;
  g.n = n;
  for (int v = 1; v < n; ++v) g.edge((v - 1) / 2, v);
  return g;
}
// A grid whose first k vertices are also joined to each other (an
// enclosure), with repeated edges and self-loops in the list.
Graph grid_and_clique(int rows, int cols, int k) {
  Graph g = grid(rows, cols);
  for (int a = 0; a < k; ++a)
    for (int b = a + 1; b < k; ++b) g.edge(a, b);
  g.edge(0, 1);
  g.edge(3, 3);
  return g;
}
Graph random_graph(int n, int per_vertex, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, n - 1);
  Graph g;
  g.n = n;
  for (int v = 0; v < n; ++v)
    for (int k = 0; k < per_vertex; ++k) {
      const int u = pick(rng);
      if (u != v) g.edge(v, u);
    }
  return g;
}

// Random unsymmetric values on a pattern, each row diagonally dominant.
Dense dominant(const Graph& g, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Dense m{g.n, std::vector<double>(static_cast<std::size_t>(g.n) * g.n, 0.0)};
  for (const auto& [a, b] : g.edges) {
    if (a == b) continue;
    m.at(a, b) = u(rng);
    m.at(b, a) = u(rng);
  }
  for (int i = 0; i < g.n; ++i) {
    double row = 0.0;
    for (int j = 0; j < g.n; ++j) row += std::fabs(m.at(i, j));
    m.at(i, i) = row + 0.5 + std::fabs(u(rng));
  }
  return m;
}

TEST(GearSparseLu, SparseSystemsAgreeWithDenseElimination) {
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"chain", chain(40)},
      {"star, hub first", star(30, 0)},
      {"star, hub last", star(30, 29)},
      {"grid", grid(12, 12)},
      {"tree", binary_tree(63)},
      {"grid with an enclosure", grid_and_clique(10, 10, 25)},
      {"random", random_graph(60, 3, 7u)},
      {"no edges", Graph{5, {}}},
  };
  unsigned seed = 1;
  for (const auto& c : cases) {
    const Dense m = dominant(c.g, ++seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    std::vector<double> b(static_cast<std::size_t>(m.n));
    for (double& v : b) v = u(rng);
    int status = -1;
    const std::vector<double> x = sparse_solve(m, b, &status), xd = dense_solve(m, b);
    EXPECT_EQ(status, 0) << c.name;
    for (int i = 0; i < m.n; ++i) {
      const auto si = static_cast<std::size_t>(i);
      EXPECT_NEAR(x[si], xd[si], 1e-12 * std::max(1.0, std::fabs(xd[si]))) << c.name << " " << i;
      double r = -b[si];
      for (int j = 0; j < m.n; ++j) r += m.at(i, j) * x[static_cast<std::size_t>(j)];
      EXPECT_LT(std::fabs(r), 1e-10) << c.name << " " << i;
    }
  }
}

TEST(GearSparseLu, MinimumDegreeKeepsTheFactorsSparse) {
  // A chain, a tree and a star (whatever the hub's number) eliminate
  // without fill: one entry per edge. A grid of 10,000 vertices fills far
  // below the dense 5E7 entries of each triangle.
  const struct {
    const char* name;
    Graph g;
    std::int64_t most;
  } cases[] = {
      {"chain", chain(1000), 999},
      {"tree", binary_tree(1023), 1022},
      {"star, hub first", star(1000, 0), 999},
      {"star, hub in the middle", star(1000, 500), 999},
      {"grid", grid(100, 100), 400000},
  };
  for (const auto& c : cases) {
    ThSparseLu lu;
    analyse(lu, c.g);
    EXPECT_LE(lu.lower, c.most) << c.name;
    EXPECT_EQ(lu.entries(), c.g.n + 2 * lu.lower) << c.name;
    // The order is a permutation and where is its inverse.
    std::vector<int> seen(static_cast<std::size_t>(c.g.n), 0);
    for (int p = 0; p < c.g.n; ++p) {
      const int v = lu.order[static_cast<std::size_t>(p)];
      ++seen[static_cast<std::size_t>(v)];
      EXPECT_EQ(lu.where[static_cast<std::size_t>(v)], p) << c.name;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), c.g.n) << c.name;
  }
}

TEST(GearSparseLu, EachEntryHasItsOwnSlot) {
  // A chain 0 - 1 - 2 - 3: the diagonal at each vertex's position, the two
  // entries of an edge in different slots, and no slot for a pair that
  // neither an edge nor the fill joins.
  ThSparseLu lu;
  analyse(lu, chain(4));
  ASSERT_EQ(lu.entries(), 4 + 2 * 3);
  std::vector<std::int64_t> slots;
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(th_lu_slot(lu, v, v), lu.where[static_cast<std::size_t>(v)]);
    slots.push_back(th_lu_slot(lu, v, v));
  }
  for (int v = 0; v + 1 < 4; ++v) {
    slots.push_back(th_lu_slot(lu, v, v + 1));
    slots.push_back(th_lu_slot(lu, v + 1, v));
  }
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(std::unique(slots.begin(), slots.end()), slots.end());
  EXPECT_EQ(slots.front(), 0);
  EXPECT_EQ(slots.back(), lu.entries() - 1);
  EXPECT_EQ(th_lu_slot(lu, 0, 3), -1);
  EXPECT_EQ(th_lu_slot(lu, 3, 0), -1);
}

TEST(GearSparseLu, SingularAndNonFinitePivotsAreReported) {
  const double nan = std::nan("");
  const Dense cases[] = {
      {1, {0.0}},
      {2, {0.0, 1.0, 1.0, 0.0}},  // needs pivoting, which is not done
      {2, {1.0, 1.0, 1.0, 1.0}},  // rank 1
      {3, {1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 1.0, 0.0, 1.0}},
      {2, {nan, 1.0, 1.0, 2.0}},
      {2, {1.0, 1.0, 1.0, nan}},
  };
  for (const Dense& m : cases) {
    int status = 0;
    const std::vector<double> x = sparse_solve(m, std::vector<double>(static_cast<std::size_t>(m.n), 1.0), &status);
    EXPECT_GE(status, 1) << m.n;
    EXPECT_LE(status, m.n) << m.n;
    // The solve then gives values that are not finite, never a silent answer.
    bool finite = true;
    for (double v : x) finite = finite && std::isfinite(v);
    EXPECT_FALSE(finite) << m.n;
  }
}

TEST(GearSparseLu, EmptySystemIsNoWork) {
  ThSparseLu lu;
  analyse(lu, Graph{});
  EXPECT_EQ(lu.entries(), 0);
  double v = 1.0, b = 3.0;
  EXPECT_EQ(th_lu_factor(lu, &v), 0);
  th_lu_solve(lu, &v, &b);
  EXPECT_EQ(b, 3.0);
}

// ---------------------------------------------------------------------------
// The corrector against the dense Jacobian of the same equations.

// What the checking Newton step found over a run.
struct Check {
  int passes = 0;
  double matrix = 0.0;       // largest difference of a matrix entry
  double residual = 0.0;     // largest difference of a residual
  double increment = 0.0;    // largest difference of an increment, relative to max(1, |increment|)
  std::int64_t largest = 0;  // most values the factors held
};
Check g_check;

// The corrector's own Newton step, checked against the dense one in each
// pass; the run goes on with the corrector's increments.
void checked_newton(GearState& g) {
  Dense j{g.nd, {}};
  std::vector<double> f;
  gear_test::dense_rows(g, j.a, f);
  s5_pattern(g);
  S5JCLC(g);
  const double* v = s5_values(g);
  for (int a = 0; a < g.nd; ++a) {
    g_check.residual = std::max(g_check.residual, std::fabs(g.slab(10, a + 1) - f[static_cast<std::size_t>(a)]));
    for (int b = 0; b < g.nd; ++b) {
      const std::int64_t s = th_lu_slot(g.lu, a, b);
      const double e = s >= 0 ? v[s] : 0.0;
      g_check.matrix = std::max(g_check.matrix, std::fabs(e - j.at(a, b)));
    }
  }
  const std::vector<double> x = dense_solve(j, f);
  int status = 0;
  S5FACT(g, status);
  S5MATS(g);
  for (int q = 1; q <= g.nd; ++q) {
    const double d = x[static_cast<std::size_t>(q - 1)];
    g_check.increment = std::max(g_check.increment, std::fabs(g.slab(10, q) - d) / std::max(1.0, std::fabs(d)));
  }
  g_check.largest = std::max(g_check.largest, g.lu.entries());
  ++g_check.passes;
}

// A run as the user's blocks see it.
struct Record {
  int steps = 0;
  std::vector<double> ends;  // of the accepted steps
  std::vector<double> times;
  std::vector<std::vector<double>> temps;  // at each output
};

// The status changes the user's statements make in the rich network.
enum class Changes { None, Flagged, Unflagged };

class GearCorrector : public cn_test::Transient {
 protected:
  void SetUp() override {
    Transient::SetUp();
    GLOR.RELXCA = 1e-4;
    GLOI.NLOOP = 50;
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = 300.0;
    GLOR.OUTINT = 25.0;
    GLOR.DTIMEI = 0.1;
    GLOR.DTMIN = 1e-6;
    GLOR.DTMAX = 20.0;
  }

  // A panel of 4 x 4 solved nodes (1..16) joined by GL, radiating to deep
  // space (node 30, "B") and across the panel by GR; a downstream-only GF
  // chain along its first row; a conductor switched off; an inactive node
  // (20, "X") joined to the panel; a boundary at 15 C (21) and a fluid
  // node at 40 C (50) each joined to a corner; two tied nodes. In
  // VARIABLES1: a solar load on the first row following an orbit of 200 s
  // (read at TIMEM), a thermostatic heater of 15 W on node 6 (on below 5 C,
  // off above 10 C) and, by `changes`, node 11 held ("B") from 60 to 120 s
  // and node 16 inactive ("X") from 150 s on, with the status-changed flag
  // or without. With `events`, event times at 60, 120 and 150 s end the
  // steps there and the changes are decided by the middle of the step,
  // which lies on one side of an event time in every step, so that each
  // comes in the step that starts at its event time; without, by TIMEM,
  // wherever the steps fall.
  void rich(Changes changes, bool events) {
    tna_test::Network net;
    for (int k = 1; k <= 16; ++k) net.node(k, 'D', 20.0 - k);
    net.node(20, 'X', 100.0).node(21, 'B', 15.0).node(30, 'B', -270.0).fluid(50, 40.0);
    net.node(40, 'C', 0.0).node(41, 'C', 0.0).tie(1, {40, 41});
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        const int k = 4 * r + c + 1;
        if (c < 3) net.gl(k, k + 1, 0.5 + 0.1 * k);
        if (r < 3) net.gl(k, k + 4, 0.8);
        net.gr(k, 30, 0.02);
        if (k <= 8) net.gr(k, 17 - k, 0.01 + 0.001 * k);
      }
    net.gf(1, 2, 0.3);
    net.gf(2, 3, 0.3);
    net.gl(1, 16, 2.0, 'I');
    net.gl(5, 20, 1.0);
    net.gl(4, 21, 1.5);
    net.gl(13, 50, 0.7);
    std::vector<std::pair<int, double>> caps;
    for (int k = 1; k <= 16; ++k) caps.push_back({k, 20.0 + 5.0 * (k % 5)});
    cn_test::build_with_caps(net, caps);
    cn_test::give_core(13 * 30 + 16 * 16 + 200, 1, 20);
    if (events) tna_test::user_arrays({{5, {60.0}}, {5, {120.0}}, {5, {150.0}}});
    heater_on_ = false;
    tna_test::model.variables1 = [this, changes, events, n6 = net.index(6), n11 = net.index(11), n16 = net.index(16),
                                  first = net.index(1)] {
      const double t = GLOR.TIMEM, when = events ? 0.5 * (GLOR.TIMEO + GLOR.TIMEN) : t;
      for (int k = 0; k < 4; ++k)
        gar_thermalnodeheatsourcessolar(first + k) =
            8.0 * std::max(0.0, std::sin(2.0 * 3.141592653589793 * t / 200.0));
      if (gar_thermalnodetemps(n6) < 5.0) heater_on_ = true;
      if (gar_thermalnodetemps(n6) > 10.0) heater_on_ = false;
      gar_thermalnodeheatsourcesinternal(n6) = heater_on_ ? 15.0 : 0.0;
      if (changes == Changes::None) return;
      auto set = [&](int i, const char* letter) {
        if (gar_thermalnodestatuses(i) == letter) return;
        gar_thermalnodestatuses(i) = letter;
        if (changes == Changes::Flagged) stat_setstatst(1);
      };
      set(n11, when >= 60.0 && when < 120.0 ? "B" : "D");
      set(n16, when >= 150.0 ? "X" : "D");
    };
  }

  // Runs the routine on the rich network and records the steps and the
  // outputs.
  Record run(Changes changes, bool events, void (*routine)()) {
    rich(changes, events);
    Record r;
    tna_test::model.variables2 = [&r] {
      ++r.steps;
      r.ends.push_back(GLOR.TIMEN);
    };
    tna_test::model.outputs = [&r] {
      r.times.push_back(GLOR.TIMEN);
      std::vector<double> t;
      for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) t.push_back(gar_thermalnodetemps(i));
      r.temps.push_back(t);
    };
    routine();
    tna_test::model.variables2 = nullptr;
    tna_test::model.outputs = nullptr;
    return r;
  }

  // Largest temperature difference of two runs at their outputs (both must
  // have the same outputs).
  static double apart(const Record& a, const Record& b) {
    double d = 0.0;
    EXPECT_EQ(a.times.size(), b.times.size());
    for (std::size_t o = 0; o < std::min(a.times.size(), b.times.size()); ++o) {
      EXPECT_EQ(a.times[o], b.times[o]) << o;
      for (std::size_t i = 0; i < a.temps[o].size(); ++i) d = std::max(d, std::fabs(a.temps[o][i] - b.temps[o][i]));
    }
    return d;
  }

  bool heater_on_ = false;
};

constexpr Changes kAllChanges[] = {Changes::None, Changes::Flagged, Changes::Unflagged};

TEST_F(GearCorrector, EveryPassMatchesTheDenseJacobian) {
  for (const Changes c : kAllChanges) {
    g_check = Check{};
    rich(c, true);
    s5_drive("SLGEAR", gear_test::gear_loop<checked_newton>);
    EXPECT_EQ(GLOR.TIMEO, 300.0);
    EXPECT_GT(g_check.passes, 50);
    // The same rows placed in the same entries, summed in the same order.
    EXPECT_EQ(g_check.matrix, 0.0);
    EXPECT_EQ(g_check.residual, 0.0);
    EXPECT_LT(g_check.increment, 1e-12);
    // The factors of these 16 (15, 14) solved nodes hold fewer values than
    // the dense matrix.
    EXPECT_LT(g_check.largest, 16 * 16);
    TearDown();
    SetUp();
  }
}

// Without event times: with them, the rule that places the next step (two
// halves of the way to an event within two steps) meets the event after
// the first half within the last bit of the step, so that a difference in
// round-off may add a step there; that is the rule's, whatever the
// corrector. The same rule meets TIMEND so: after a step that took half
// the way there, the rest is one step of DTIMEU to round-off, and one run
// may take it in two halves. Both runs take the same steps up to that last
// stretch, and their outputs before it agree to round-off.
TEST_F(GearCorrector, WholeRunsTakeTheDenseCorrectorsStepsToItsTemperatures) {
  for (const Changes c : kAllChanges) {
    const Record sparse = run(c, false, SLGEAR);
    TearDown();
    SetUp();
    const Record dense = run(c, false, [] { s5_drive("SLGEAR", gear_test::gear_loop<gear_test::dense_newton>); });
    EXPECT_GT(sparse.steps, 20);
    ASSERT_EQ(sparse.times.size(), 13u);
    // The steps agree up to the end of the shorter list, where only the
    // halves of the last stretch to TIMEND may differ.
    const Record& more = sparse.steps >= dense.steps ? sparse : dense;
    const Record& fewer = sparse.steps >= dense.steps ? dense : sparse;
    ASSERT_LE(more.steps - fewer.steps, 1);
    ASSERT_GE(fewer.ends.size(), 2u);
    const std::size_t same = fewer.ends.size() - 1;
    for (std::size_t n = 0; n < same; ++n) EXPECT_NEAR(more.ends[n], fewer.ends[n], 1e-9 * more.ends[n]) << n;
    EXPECT_EQ(more.ends.back(), fewer.ends.back());
    if (more.steps > fewer.steps) {
      // The extra end halves the last stretch.
      const double from = fewer.ends[same - 1], to = fewer.ends[same];
      EXPECT_NEAR(more.ends[same], 0.5 * (from + to), 1e-9 * to);
    }
    // Round-off apart, far inside the corrector's tolerance, at every
    // output before that last stretch.
    Record a = sparse, b = dense;
    while (!a.times.empty() && a.times.back() > fewer.ends[same - 1]) {
      a.times.pop_back();
      a.temps.pop_back();
      b.times.pop_back();
      b.temps.pop_back();
    }
    EXPECT_GE(a.times.size(), 12u);
    EXPECT_LT(apart(a, b), 1e-3 * GLOR.RELXCA);
    TearDown();
    SetUp();
  }
}

TEST_F(GearCorrector, CompleteNetworkFillsExactlyTheCheckedWorkSpace) {
  // Every pair of the six solved nodes joined (GL and GR): the factors are
  // dense, ND^2 values, which with every node solved is exactly the room
  // of 13 NT + ND (ND - 1) words the check asks for. Words past DYSTOR
  // keep their values.
  tna_test::Network net;
  for (int k = 1; k <= 6; ++k) net.node(k, 'D', 10.0 * k);
  for (int a = 1; a <= 6; ++a)
    for (int b = a + 1; b <= 6; ++b) {
      net.gl(a, b, 0.1 * a);
      net.gr(a, b, 1e-3 * b);
    }
  std::vector<std::pair<int, double>> caps;
  for (int k = 1; k <= 6; ++k) caps.push_back({k, 3.0 + k});
  cn_test::build_with_caps(net, caps);
  const int need = 13 * 6 + 6 * 5, top = 11;
  cn_test::give_core(top - 1 + need + 8, top, 20);
  FLAGS(fw_dystor) = top - 1 + need;
  for (int k = 1; k <= 8; ++k) gar_dynamiccorereal(top - 1 + need + k) = -7.0;
  GLOR.TIMEND = 50.0;
  SLGEAR();
  EXPECT_EQ(GLOR.TIMEO, 50.0);
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(gar_dynamiccorereal(top - 1 + need + k), -7.0) << k;
  // Heat flows only between the nodes: sum C T stays.
  double e = 0.0, e0 = 0.0;
  for (int k = 1; k <= 6; ++k) {
    e += (3.0 + k) * gar_thermalnodetemps(net.index(k));
    e0 += (3.0 + k) * 10.0 * k;
  }
  EXPECT_NEAR(e, e0, 1e-9 * e0);
}

TEST_F(GearCorrector, SlgrdjReachesSlgearsTemperatures) {
  // The point corrector on the same network, heater and changes (with the
  // flag: letters changed without it leave a history that is not one of
  // differences, which each corrector then meets in its own way), the
  // changes at event times so that both routines see them in the same
  // step: the same outputs; on the same steps, the temperatures within
  // 0.01 K, far inside the local error the step control lets through (10
  // RELXCA of the largest absolute temperature, about 0.3 K here). Near an
  // event time the rule that places the steps (see above) may halve the
  // last step before it for one routine and not for the other, as the
  // round-off of the step's end falls; each then takes its own steps, a
  // few more or fewer, and their outputs differ by up to their own errors
  // at the kinks of the orbit's load and the heater's switch (some 0.2 K),
  // within that local error.
  for (const Changes c : {Changes::None, Changes::Flagged}) {
    SCOPED_TRACE(c == Changes::None ? "no change" : "changes with the flag");
    const Record gear = run(c, true, SLGEAR);
    TearDown();
    SetUp();
    const Record grdj = run(c, true, SLGRDJ);
    EXPECT_GT(grdj.steps, 20);
    EXPECT_LE(std::abs(gear.steps - grdj.steps), gear.steps / 10);
    EXPECT_LT(apart(gear, grdj), gear.ends == grdj.ends ? 0.01 : 0.3);
    TearDown();
    SetUp();
  }
}

}  // namespace
