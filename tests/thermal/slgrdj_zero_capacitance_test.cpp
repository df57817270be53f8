// SLGRDJ on networks with solved nodes without capacitance (surface nodes,
// layers of insulation), against SLGEAR, whose Newton corrector solves such
// a node's balance with the rest, and against the exact solution. The pair:
// nodes 1 and 2 of 100 J/K from 0 C, GL 1-2 of 1 W/K, node 1 joined by 0.5
// W/K and node 2 by 1 W/K to a sink at 0 C, 40 W into node 1; node 3
// without capacitance joined to node 1 by GL 2 W/K only, so that T3 = T1
// and nothing flows through it. The point corrector once moved such a node
// from its neighbours' temperatures of the previous pass, repeating their
// increments one pass late, and took the rounding of that repeat for a
// growing iteration: 300 times the steps, or a fatal end at DTMIN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "casedata/heaters.h"
#include "exact_switching.h"
#include "thermal/cyclic.h"
#include "thermal/gear.h"
#include "thermal/slgrdj.h"
#include "transient_fixture.h"

namespace {

constexpr double kCap = 100.0, kLoad = 40.0;
constexpr double kPi = 3.141592653589793;

class ZeroCapacitance : public cn_test::Transient {
 protected:
  struct Run {
    bool ok = false;
    long long steps = 0;
    std::vector<std::vector<double>> outputs;  // temperatures of every thermal node
  };

  // The pair (nodes 1, 2; the sink is node 9), with node 3 when `node3`.
  // A heater (on at 25 C, off at 30 C, measuring node 1) of `heater` W on
  // node `heated` (0: none; then the 40 W are held on node 1).
  void pair(bool node3, int heated = 0, double heater = kLoad) {
    net_ = tna_test::Network();
    net_.node(1, 'D', 0.0, heated == 0 ? kLoad : 0.0).node(2, 'D', 0.0).node(9, 'B', 0.0);
    net_.gl(1, 2, 1.0);
    net_.gl(1, 9, 0.5);
    net_.gl(2, 9, 1.0);
    if (node3) {
      net_.node(3, 'D', 0.0);
      net_.gl(1, 3, 2.0);
    }
    build(net_, 20000);
    caps({{1, kCap}, {2, kCap}});
    if (heated != 0) {
      GLOI.MODEL = 1;
      ndssmd_reset_for_tests();
      htr_define("H1", "#1", 25.0, 30.0, 1, "#" + std::to_string(heated), 0, 0, heater, 0, 0.0, 1.0, 1, 0, 1, 1.0,
                 1.0, 0.0);
    }
    controls(1000.0, 10.0, 1e-7, 100.0);
  }
  // Capacitances by node number (every other node has none).
  void caps(const std::vector<std::pair<int, double>>& list) {
    for (const auto& [num, c] : list) gar_thermalnodecapacitances(net_.index(num)) = c;
  }
  static void controls(double end, double outint, double relxca, double dtmax) {
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = end;
    GLOR.OUTINT = outint;
    GLOR.RELXCA = relxca;
    GLOR.DTIMEI = 1e-5;
    GLOR.DTMAX = dtmax;
    GLOR.DTMIN = 1e-6;
    GLOI.NLOOP = 50;
  }

  // Runs `routine` on the model `make` builds, from its start.
  template <class Make>
  Run run(const Make& make, void (*routine)()) {
    SetUp();
    htr_clear_for_tests();
    make(*this);
    Run r;
    tna_test::model.variables2 = [&r] { ++r.steps; };
    tna_test::model.outputs = [&r] {
      std::vector<double> t;
      for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) t.push_back(gar_thermalnodetemps(i));
      r.outputs.push_back(t);
    };
    r.ok = runs(routine);
    TearDown();
    return r;
  }

  tna_test::Network net_;
};

using Make = void (*)(ZeroCapacitance&);

struct Network {
  const char* name;
  Make make;
};

// The networks, each with solved nodes without capacitance.
class Networks : public ZeroCapacitance {
 public:
  static void with_node3(ZeroCapacitance& f) { static_cast<Networks&>(f).pair(true); }
  static void heater_on_node1(ZeroCapacitance& f) { static_cast<Networks&>(f).pair(true, 1); }
  static void heater_on_node3(ZeroCapacitance& f) { static_cast<Networks&>(f).pair(true, 3); }
  // Node 3 between nodes 1 and 2 (in place of GL 1-2).
  static void between(ZeroCapacitance& f) {
    Networks& n = static_cast<Networks&>(f);
    n.net_ = tna_test::Network();
    n.net_.node(1, 'D', 0.0, kLoad).node(2, 'D', 0.0).node(3, 'D', 0.0).node(9, 'B', 0.0);
    n.net_.gl(1, 3, 2.0);
    n.net_.gl(3, 2, 1.0);
    n.net_.gl(1, 9, 0.5);
    n.net_.gl(2, 9, 1.0);
    n.build(n.net_, 20000);
    n.caps({{1, kCap}, {2, kCap}});
    controls(1000.0, 10.0, 1e-7, 100.0);
  }
  // Node 3 with 5 W of its own joined to nodes 1, 2, 4 (50 J/K), the sink
  // and a fluid node at 40 C, and radiating to node 4.
  static void several(ZeroCapacitance& f) {
    Networks& n = static_cast<Networks&>(f);
    n.net_ = tna_test::Network();
    n.net_.node(1, 'D', 0.0, kLoad).node(2, 'D', 0.0).node(3, 'D', 0.0, 5.0).node(4, 'D', 0.0).node(9, 'B', 0.0);
    n.net_.fluid(50, 40.0);
    n.net_.gl(1, 2, 1.0);
    n.net_.gl(1, 9, 0.5);
    n.net_.gl(2, 9, 1.0);
    n.net_.gl(1, 3, 2.0);
    n.net_.gl(2, 3, 1.0);
    n.net_.gl(3, 4, 1.5);
    n.net_.gl(3, 9, 0.2);
    n.net_.gl(3, 50, 0.4);
    n.net_.gl(4, 9, 0.2);
    n.net_.gr(3, 4, 0.3);
    n.build(n.net_, 20000);
    n.caps({{1, kCap}, {2, kCap}, {4, 50.0}});
    controls(1000.0, 10.0, 1e-7, 100.0);
  }
  // Node 3 joined by radiation only, to node 1 and to deep space.
  static void radiating(ZeroCapacitance& f) {
    Networks& n = static_cast<Networks&>(f);
    n.net_ = tna_test::Network();
    n.net_.node(1, 'D', 0.0, kLoad).node(2, 'D', 0.0).node(3, 'D', 0.0).node(9, 'B', -270.0);
    n.net_.gl(1, 2, 1.0);
    n.net_.gl(2, 9, 0.2);
    n.net_.gr(1, 3, 0.5);
    n.net_.gr(3, 9, 0.2);
    n.net_.gr(2, 9, 0.1);
    n.build(n.net_, 20000);
    n.caps({{1, kCap}, {2, kCap}});
    controls(1000.0, 10.0, 1e-7, 100.0);
  }
  // Insulation: five layers without capacitance (nodes 2 to 6, GR 0.03
  // between neighbours and a seam GL 0.002) between a plate (node 1, 2,000
  // J/K, 60 W) and a radiator (node 7, 1,500 J/K) that sees deep space and
  // the sun of an orbit of 5,400 s (up to 200 W); a strap GL 0.3 joins the
  // plate to the radiator.
  static void insulation(ZeroCapacitance& f) {
    Networks& n = static_cast<Networks&>(f);
    n.net_ = tna_test::Network();
    n.net_.node(1, 'D', 20.0, 60.0);
    for (int k = 2; k <= 7; ++k) n.net_.node(k, 'D', 20.0);
    n.net_.node(9, 'B', -270.0);
    for (int k = 1; k <= 6; ++k) {
      n.net_.gr(k, k + 1, 0.03);
      n.net_.gl(k, k + 1, 0.002);
    }
    n.net_.gl(1, 7, 0.3);
    n.net_.gr(7, 9, 0.8);
    n.build(n.net_, 20000);
    n.caps({{1, 2000.0}, {7, 1500.0}});
    const int radiator = n.net_.index(7);
    tna_test::model.variables1 = [radiator] {
      gar_thermalnodeheatsourcessolar(radiator) = 200.0 * std::max(0.0, std::cos(2.0 * kPi * GLOR.TIMEM / 5400.0));
    };
    controls(10800.0, 100.0, 1e-5, 100.0);
  }
  // The pair with node 3 carrying a heater of 27 W and a load of 0 to 40 W
  // into node 1 of period 1,000 s: the heater goes off once and on once in
  // every period.
  static void forced_heater(ZeroCapacitance& f) {
    Networks& n = static_cast<Networks&>(f);
    n.pair(true, 3, 27.0);
    const int node1 = n.net_.index(1);
    tna_test::model.variables1 = [node1] {
      gar_thermalnodeheatsourcesother(node1) = 20.0 * (1.0 - std::cos(2.0 * kPi * GLOR.TIMEM / 1000.0));
    };
    GLOR.TIMEND = 3000.0;
  }
};

const Network kNetworks[] = {
    {"the pair with node 3", Networks::with_node3},
    {"the heater on node 1", Networks::heater_on_node1},
    {"the heater on node 3", Networks::heater_on_node3},
    {"node 3 between nodes 1 and 2", Networks::between},
    {"node 3 joined to four nodes and a fluid node", Networks::several},
    {"node 3 joined by radiation only", Networks::radiating},
    {"five layers of insulation", Networks::insulation},
    {"a heater forced by a periodic load", Networks::forced_heater},
};

// Every network under SLGRDJ as under SLGEAR: status 0 and no box, at most
// 1.5 times SLGEAR's steps, every output within 1E-4 K of SLGEAR's.
TEST_F(Networks, SlgrdjFollowsSlgear) {
  for (const Network& n : kNetworks) {
    SCOPED_TRACE(n.name);
    const Run gear = run(n.make, SLGEAR);
    const Run grdj = run(n.make, SLGRDJ);
    ASSERT_TRUE(gear.ok && grdj.ok);
    EXPECT_LE(grdj.steps, 1.5 * static_cast<double>(gear.steps)) << gear.steps;
    ASSERT_EQ(grdj.outputs.size(), gear.outputs.size());
    double d = 0.0;
    for (std::size_t k = 0; k < gear.outputs.size(); ++k)
      for (std::size_t i = 0; i < gear.outputs[k].size(); ++i)
        d = std::max(d, std::fabs(grdj.outputs[k][i] - gear.outputs[k][i]));
    EXPECT_LE(d, 1e-4);
  }
}

// The pair with node 3 against its exact solution: node 3 stays at node 1's
// temperature, and nodes 1 and 2 follow the closed form of the pair (to
// 1E-3 K: the method's own error at RELXCA 1E-7 stays below 2E-4 K).
TEST_F(Networks, ThePairWithNode3IsExact) {
  const Run r = run(Networks::with_node3, SLGRDJ);
  ASSERT_TRUE(r.ok);
  exact_switching::Mat m{};
  m[0] = {-(1.0 + 0.5) / kCap, 1.0 / kCap, kLoad / kCap};
  m[1] = {1.0 / kCap, -(1.0 + 1.0) / kCap, 0.0};
  ASSERT_EQ(r.outputs.size(), 101u);
  for (std::size_t k = 0; k < r.outputs.size(); ++k) {
    const double t = 10.0 * static_cast<double>(k);
    const exact_switching::State x = exact_switching::advance(exact_switching::expm(m, t), {0.0, 0.0, 1.0});
    // Node order: 1, 2, 3, 9.
    EXPECT_NEAR(r.outputs[k][0], x[0], 1e-3) << t;
    EXPECT_NEAR(r.outputs[k][1], x[1], 1e-3) << t;
    EXPECT_NEAR(r.outputs[k][2], x[0], 1e-3) << t;
  }
}

// SOLCYC over SLGRDJ reaches the periodic state of the forced heater and of
// the insulation under its orbit (no MAXCYC warning: runs() sees no box),
// that of SOLCYC over SLGEAR.
TEST_F(Networks, SolcycOverSlgrdjReachesThePeriodicState) {
  struct Cycle {
    const char* name;
    Make make;
    double period;
  };
  for (const Cycle& c : {Cycle{"forced heater", Networks::forced_heater, 1000.0},
                         Cycle{"insulation", Networks::insulation, 5400.0}}) {
    SCOPED_TRACE(c.name);
    static double period;
    period = c.period;
    const Run gear = run(c.make, [] { SOLCYC("SLGEAR", 1e-4, 1e10, period, 50, " ", "ALL"); });
    const Run grdj = run(c.make, [] { SOLCYC("SLGRDJ", 1e-4, 1e10, period, 50, " ", "ALL"); });
    ASSERT_TRUE(gear.ok && grdj.ok);
    ASSERT_FALSE(gear.outputs.empty() || grdj.outputs.empty());
    for (std::size_t i = 0; i < gear.outputs.back().size(); ++i)
      EXPECT_NEAR(grdj.outputs.back()[i], gear.outputs.back()[i], 1e-4) << i;
  }
}

}  // namespace
