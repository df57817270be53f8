// The pumped liquid rings of bench/support/refrigerant_ring.h at a small
// size: every fluid's ring runs to its end under FGENFI and FLTNTS; a ring
// whose flow sits at a bound of the turbulent friction correlation runs
// through it; and a ring whose criterion FGENFI cannot meet ends early with
// a box that says which criterion and by how much.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "bench/support/refrigerant_ring.h"
#include "core/char_pool.h"
#include "core/diagnostics.h"
#include "fluid/fluid_services.h"
#include "fluid_fixture.h"
#include "platform/process.h"
#include "properties/properties.h"

namespace fluid_test {
namespace {

class RefrigerantRing : public FluidTest {
 protected:
  void SetUp() override {
    FluidTest::SetUp();
    log.install();
  }
  // Loads `ring` at n fluid nodes and starts its run: a pump of `head` Pa,
  // `seconds` of run (bench::start_refrigerant_ring).
  void start(bench::RefrigerantRing ring, int n, double head, double seconds) {
    ring.nodes = n;
    ASSERT_TRUE(bench::load_refrigerant_ring("RING", ring));
    net = fl_network();
    bench::start_refrigerant_ring(head, seconds);
    GLOI.PRGFBK = 0;
    fresh_listing();
    reset_message_counters();
  }
  // Runs `routine`; true when it reached its end, false when it ended the
  // run.
  bool run(Routine routine) {
    try {
      routine();
    } catch (const plat::ProcessExit&) {
      return false;
    }
    return true;
  }
  // The X of the turbulent friction correlation at node n for the flow m:
  // X = E Re / (18.57 D) + log10(Re / 5.02).
  double correlation_x(int n, double m) const {
    const double mu = XVISC(net.p(n), net.tf(n), net.vq(n), net.fluid_code(n), 0);
    const double re = std::fabs(m) / net.fla(n) * net.fd(n) / mu;
    return net.ff(n) * re / (18.57 * net.fd(n)) + std::log10(re / 5.02);
  }

  tna_test::BlockLog log;
};

// Every ring at 10 nodes, 100 s of a 20 kPa pump, under both routines:
// each reaches its end without a word, in steps of 1 s (FGENFI: none
// rejected, the minimum never reached).
TEST_F(RefrigerantRing, EveryFluidRunsToItsEnd) {
  for (const bench::RefrigerantRing& ring : bench::kRefrigerantRings) {
    for (const FluidRoutine& r : {kFluidRoutines[0], kFluidRoutines[3]}) {
      gar_deallocate_all();
      start(ring, 10, 2.0e4, 100.0);
      std::vector<double> steps;
      log.variables2 = [&] { steps.push_back(GLOR.DTIMEU); };
      EXPECT_TRUE(run(r.run)) << ring.fluid << " " << r.name << "\n" << listing();
      EXPECT_EQ(steps.size(), 100u) << ring.fluid << " " << r.name;
      for (double dt : steps) EXPECT_EQ(dt, 1.0) << ring.fluid << " " << r.name;
      EXPECT_EQ(listing(), "") << ring.fluid << " " << r.name;
    }
  }
}

// R12 at 50 C, 10 nodes, a pump of 5 kPa: the flow of about 0.37 kg/s sits
// where the correlation's X passes 10 along the ring (its viscosity falls
// as it warms), one of the bounds of its step correction. Were the factor
// to jump there (by 0.8 %, upwards), no flow would balance the ring: the
// iteration swings across the bound, steps are cut towards DTMIN, and 200 s
// took 1548 steps and 189548 passes, 189 steps at the minimum. With the
// factor continuous across the bound the run makes its 200 steps of 1 s.
TEST_F(RefrigerantRing, FlowAtAFrictionBoundRunsThrough) {
  bench::RefrigerantRing ring = bench::kRefrigerantRings[1];
  ASSERT_STREQ(ring.fluid, "R12");
  ring.temperature = 50.0;
  start(ring, 10, 5.0e3, 200.0);
  std::vector<double> steps;
  int straddling = 0;  // steps whose end has links on both sides of X = 10
  log.variables2 = [&] {
    steps.push_back(GLOR.DTIMEU);
    bool below = false, above = false;
    for (int k = 1; k <= net.nl; ++k)
      for (int n : {net.first(k), net.second(k)}) {
        const double x = correlation_x(n, net.m(k));
        below = below || x < 10.0;
        above = above || x > 10.0;
      }
    straddling += below && above;
  };
  ASSERT_TRUE(run(FGENFI)) << listing();
  EXPECT_GT(straddling, 50);
  EXPECT_EQ(steps.size(), 200u);
  for (double dt : steps) EXPECT_EQ(dt, 1.0);
  EXPECT_EQ(listing(), "");
}

// The R12 ring at 24 C with a flow criterion no iteration meets (RELXMA
// 1.0E-15, the last bits of the flows): the steps are cut to DTMIN and,
// once 100 of them in a row have been held there, the rest of the 2000 s
// is far more than 10,000 such steps away: the run ends, within 2 x 120 x
// NLOOP passes, with a fatal box that names RELXMC against RELXMA, how
// many times it, and its link.
TEST_F(RefrigerantRing, CriterionOutOfReachEndsTheRunEarly) {
  start(bench::kRefrigerantRings[1], 10, 2.0e4, 2000.0);
  GLOR.RELXMA = 1.0e-15;
  int passes = 0;
  log.variables1 = [&] { passes += GLOC.SOLTYP.trimmed().empty() && GLOI.LOOPCT > 0; };
  EXPECT_FALSE(run(FGENFI));
  const std::string l = listing();
  EXPECT_LT(GLOR.TIMEN, 10.0);
  EXPECT_LE(passes, 2 * 120 * GLOI.NLOOP);
  EXPECT_TRUE(has_reference(l, "FFITST", 2)) << l;
  const std::string boxes = tna_test::box_text(l);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      boxes, m,
      std::regex("FGENFI: No progress, the time step is held at the minimum Ending the run: 100 steps in a row .* "
                 "at that pace TIMEND = 2000.00 is (\\S+) steps away Out of reach: RELXMC = (\\S+) against RELXMA "
                 "= 0.100000E-14 \\((\\S+) times it\\).* never below (\\S+) times its criterion .* Link (\\d+) in "
                 "main model")))
      << boxes;
  EXPECT_GT(std::stod(m[1]), 1.0e6);  // 2000 s at about DTMIN a step
  EXPECT_NEAR(std::stod(m[3]), std::stod(m[2]) / 1.0e-15, 1e-5 * std::stod(m[3]));
  EXPECT_GT(std::stod(m[4]), 1.0);
  EXPECT_LE(std::stod(m[4]), std::stod(m[3]));
  EXPECT_GE(std::stoi(m[5]), 1);
  EXPECT_LE(std::stoi(m[5]), 10);
}

}  // namespace
}  // namespace fluid_test
