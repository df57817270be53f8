// SLGRDJ: the Gear method with the point corrector. Analytic decays, the
// stiff pair, agreement with SLGEAR, the growth retry, the DTMIN end and the
// messages naming SLGRDJ.
#include "thermal/slgrdj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "casedata/status_flag.h"
#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "platform/process.h"
#include "platform/units.h"
#include "support/network_builder.h"
#include "support/test_env.h"
#include "support/test_model.h"
#include "thermal/gear.h"
#include "transient_fixture.h"

namespace {

using cn_test::has_message;
using cn_test::has_reference;

struct Out {
  double time;
  std::vector<double> t;
};

class SlgrdjSolution : public thermal_test::ListingTest {
 protected:
  SlgrdjSolution() : ListingTest("slgrdj", "slgrdj_listing") {}
  void SetUp() override {
    reset_run();
    cn_test::slgrdj_constants();
    fresh_listing();
  }
  void build(tna_test::Network& net, std::vector<std::pair<int, double>> caps, int dystor = 4000) {
    cn_test::build_with_caps(net, caps);
    cn_test::give_core(dystor, 1, 20);
  }
  void record_outputs() {
    tna_test::model.outputs = [this] {
      Out o{GLOR.TIMEN, {}};
      for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) o.t.push_back(gar_thermalnodetemps(i));
      outs_.push_back(o);
    };
  }

  std::vector<Out> outs_;
};

TEST_F(SlgrdjSolution, RcDecayWithBoundariesPlacedFirst) {
  // The boundary comes first in node order: increments are still read at
  // each solved node's own position. Coupled only to a boundary, the point
  // iteration is exact after one pass, so every step ends in its second.
  tna_test::Network net;
  net.node(1, 'B', 0.0).node(2, 'D', 100.0);
  net.gl(1, 2, 1.0);
  build(net, {{2, 10.0}});
  record_outputs();
  std::vector<int> loops;
  tna_test::model.variables2 = [&] { loops.push_back(GLOI.LOOPCT); };
  SLGRDJ();
  ASSERT_EQ(outs_.size(), 11u);
  for (const Out& o : outs_) {
    EXPECT_NEAR(o.t[1], 100.0 * std::exp(-o.time / 10.0), 5.0 * 373.15 * GLOR.RELXCA) << o.time;
    EXPECT_EQ(o.t[0], 0.0);
  }
  ASSERT_FALSE(loops.empty());
  for (int l : loops) EXPECT_LE(l, 2);
  EXPECT_EQ(GLOC.MODULE, "SLGRDJ");
  EXPECT_TRUE(GLOC.SOLVER.blank());
  EXPECT_EQ(GLOR.TIMEO, 50.0);
  EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 1);
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 20);
}

TEST_F(SlgrdjSolution, AgreesWithSlgearOnASmoothRadiatingNetwork) {
  std::vector<Out> runs[2];
  for (int n = 0; n < 2; ++n) {
    outs_.clear();
    SetUp();
    tna_test::Network net;
    net.node(1, 'D', 200.0).node(2, 'D', 50.0).node(3, 'B', -20.0);
    net.gr(1, 2, 2e-3);
    net.gl(2, 3, 0.2);
    net.gl(1, 3, 0.05);
    build(net, {{1, 4.0}, {2, 6.0}});
    GLOR.RELXCA = 1e-6;
    GLOR.TIMEND = 100.0;
    GLOR.OUTINT = 10.0;
    record_outputs();
    if (n == 0) SLGEAR();
    else SLGRDJ();
    runs[n] = outs_;
    TearDown();
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (std::size_t k = 0; k < runs[0].size(); ++k)
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(runs[0][k].t[i], runs[1][k].t[i], 0.05) << runs[0][k].time;
}

// The point corrector sums each row over the entries of the compact
// connection list that count under the letters the pass finds, made again
// whenever a letter changed. A conductor switched off by a statement
// without the status-changed flag counts no more from the pass that sees
// it: node 1 (10 J/K, 20 W) joined to a sink at 0 C by two GL of 1 W/K,
// one of them off once TIMEM reaches 25 s, ends at 20 C (10 C while both
// are on).
TEST_F(SlgrdjSolution, AConductorSwitchedWithoutTheFlagCountsNoMore) {
  tna_test::Network net;
  net.node(1, 'D', 0.0, 20.0).node(2, 'B', 0.0);
  net.gl(1, 2, 1.0);
  const int off = net.gl(1, 2, 1.0);
  build(net, {{1, 10.0}});
  const int k = net.gl_index(off);
  GLOR.RELXCA = 1e-7;
  GLOR.TIMEND = 200.0;
  GLOR.OUTINT = 200.0;
  record_outputs();
  tna_test::model.variables1 = [k] {
    if (GLOR.TIMEM >= 25.0) gar_linearcondacts(k) = "I";
  };
  SLGRDJ();
  ASSERT_EQ(outs_.size(), 2u);
  EXPECT_NEAR(outs_[1].t[0], 20.0, 1e-3);
}

// A node that was a tied copy ("C") when the model was loaded has no pairs
// in the compact list; solved later (status "D"), its row is summed over
// the linked list. Nodes 1 and 2 of 10 J/K, node 1 with 5 W, GL 1-2 and GL
// 2-3 of 1 W/K to a sink at 0 C, node 2 loaded as "C": the temperatures
// follow the closed form of the pair.
TEST_F(SlgrdjSolution, ANodeLoadedAsACopySolvedLater) {
  tna_test::Network net;
  net.node(1, 'D', 0.0, 5.0).node(2, 'C', 0.0).node(3, 'B', 0.0);
  net.gl(1, 2, 1.0);
  net.gl(2, 3, 1.0);
  build(net, {{1, 10.0}, {2, 10.0}});
  gar_thermalnodestatuses(net.index(2)) = "D";
  GLOR.RELXCA = 1e-8;
  GLOR.TIMEND = 50.0;
  record_outputs();
  SLGRDJ();
  ASSERT_EQ(outs_.size(), 11u);
  // x' = M x with x = (T1, T2): eigenvalues (-3 +- sqrt 5) / 20 of
  // M = [[-0.1, 0.1], [0.1, -0.2]], the steady state (10, 5).
  for (const Out& o : outs_) {
    const double s5 = std::sqrt(5.0), l1 = (-3.0 + s5) / 20.0, l2 = (-3.0 - s5) / 20.0;
    // x - x_ss = a v1 e^(l1 t) + b v2 e^(l2 t), v = (1, 1 + 10 l), from -x_ss at 0.
    const double v1 = 1.0 + 10.0 * l1, v2 = 1.0 + 10.0 * l2;
    const double b = (-5.0 + 10.0 * v1) / (v2 - v1), a = -10.0 - b;
    const double t1 = 10.0 + a * std::exp(l1 * o.time) + b * std::exp(l2 * o.time);
    const double t2 = 5.0 + a * v1 * std::exp(l1 * o.time) + b * v2 * std::exp(l2 * o.time);
    EXPECT_NEAR(o.t[0], t1, 1e-3) << o.time;
    EXPECT_NEAR(o.t[1], t2, 1e-3) << o.time;
  }
}

// A corrector that stopped because its increments grew arrives at the
// error test unconverged: the step is retried at 0.9 RELXCA / RELXCC of its
// length from the temperatures of the step start, and refused once the
// step is already at DTMIN.
TEST_F(SlgrdjSolution, UnconvergedCorrectorRetriesShorterOrEndsAtDtmin) {
  std::vector<double> w(13 * 2 + 1, 0.0);
  std::vector<double> t = {55.0, 66.0};
  std::vector<plat::Text<1>> st(2);
  st[0] = "D";
  st[1] = "B";
  GearState g;
  g.net.nt = 2;
  g.bynode = true;
  g.lenw = static_cast<std::int64_t>(w.size());
  g.w = ThReals(w.data(), g.lenw);
  g.net.t = ThReals(t.data(), 2);
  g.net.tstat = ThCLetters(st.data(), 2);
  g.r = 3;
  g.slab(3, 1) = 10.0 + GLOR.TABS;
  g.slab(3, 2) = 20.0 + GLOR.TABS;
  g.converged = 0;
  GLOR.TIMEO = 4.0;
  GLOR.TIMEN = 6.0;
  GLOR.DTIMEU = 2.0;
  GLOR.TIMEND = 100.0;
  GLOR.DTMIN = 1e-4;
  GLOR.RELXCA = 1e-3;
  GLOR.RELXCC = 0.5;
  S5CHCK(g);
  EXPECT_EQ(g.stop, 0);
  EXPECT_NEAR(GLOR.DTIMEU, (1e-3 / 0.5) * 0.9 * 2.0, 1e-14);
  EXPECT_DOUBLE_EQ(GLOR.TIMEN, 4.0 + (1e-3 / 0.5) * 0.9 * 2.0);
  EXPECT_EQ(GLOR.TIMEM, std::nextafter(GLOR.TIMEN, 0.0));  // the retried step's data: those of its end
  EXPECT_NEAR(t[0], 10.0, 1e-12);
  EXPECT_NEAR(t[1], 20.0, 1e-12);
  // Again and again: never below DTMIN, then refused.
  int retries = 0;
  EXPECT_THROW(
      for (;;) {
        S5CHCK(g);
        ++retries;
        EXPECT_GE(GLOR.DTIMEU, 1e-4 * (1 - 1e-9));
      },
      plat::ProcessExit);
  EXPECT_EQ(g.stop, 1);
  EXPECT_GT(retries, 0);
  const std::string l = listing();
  EXPECT_TRUE(has_message(l, "SLGEAR: Required timestep is less than DTMIN"));
  EXPECT_TRUE(has_reference(l, "S5TSET", 1));
}

// The frame's refusals of SLGRDJ (an undefined NLOOP or RELXCA, a short
// work space) are rows of tests/thermal/frame_contract_test.cpp; the
// corrector's own failure to converge names SLGRDJ too, and leaves the real
// top as it was.
TEST_F(SlgrdjSolution, NonConvergenceNamesSlgrdj) {
  tna_test::Network net;
  net.node(1, 'D', 100.0).node(2, 'B', 0.0);
  net.gl(1, 2, 1.0);
  build(net, {{1, 10.0}});
  GLOI.NLOOP = 1;
  const int top = FLAGS(fw_nextdynamiccorereal);
  try {
    SLGRDJ();
  } catch (const plat::ProcessExit&) {
  }
  const std::string l = listing();
  EXPECT_TRUE(has_message(l, "SLGRDJ: Failed to converge within NLOOP iterations")) << l;
  EXPECT_TRUE(has_reference(l, "S6CONV", 1)) << l;
  EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), top);
}

}  // namespace
