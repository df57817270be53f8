// An open liquid line under FGENFI: refrigerant liquid pushed by a held
// pressure difference through a smooth friction pipe, with no heat anywhere.
// The only energy the liquid takes on is the work of its own friction, and
// in a liquid (nearly incompressible) that work is the pressure drop over
// the density: the outlet can be no warmer than the inlet by more than
// dP / (rho cp). Property tables whose enthalpies and temperatures disagree
// show here as an outlet that heats far past that, or boils, or a flow that
// turns back.
//
// The line: four nodes of 1.5 m and 3 mm bore with a smooth wall (a rough
// one puts the turbulent friction law next to a jump of its step constant,
// where the flow never converges). Node 1 ("R") holds 20 bar and 0 C, node 4
// ("J") holds 10 bar (PABS 0: the pressures are absolute); nodes 2 and 3
// start at 0 C on the straight line of pressures between them. A minute is
// many times the time the liquid takes to pass (under a second).
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <limits>
#include <numbers>

#include "fluid/fluid_services.h"
#include "fluid_fixture.h"
#include "platform/process.h"
#include "properties/properties.h"
#include "support/named_rows.h"

namespace fluid_test {
namespace {

using tna_test::PrintTo;
using tna_test::row_name;

struct Fluid {
  const char* name;
};
const Fluid kFluids[] = {{"R21"}, {"R22"}, {"R502"}};

constexpr int kNodes = 4;
constexpr double kLength = 1.5, kBore = 3.0e-3;
constexpr double kPin = 2.0e6, kPout = 1.0e6, kTin = 0.0, kTimend = 60.0;
// Slack of the bound, K: the density and cp of the liquid change a little
// along the line, and FGENFI stops within its convergence criteria.
constexpr double kSlack = 0.05;

class LiquidLine : public FluidTest, public ::testing::WithParamInterface<Fluid> {
 protected:
  void SetUp() override {
    FluidTest::SetUp();
    log.install();
  }
  // Builds the line of `fluid`, completes its states and sets a run of
  // kTimend seconds with one output at its end.
  void line(const char* fluid) {
    tna_test::FluidModel fm = tna_test::chain(kNodes);
    const double area = 0.25 * std::numbers::pi * kBore * kBore;
    for (int i = 1; i <= kNodes; ++i) {
      tna_test::FluidNodeSpec& n = fm.node(i);
      n.fluid = fluid;
      n.t = kTin;
      n.p = kPin + (kPout - kPin) * (i - 1) / (kNodes - 1);
      n.fd = kBore;
      n.fl = kLength;
      n.ff = 0.0;
      n.vol = area * kLength;
    }
    fm.node(1).status = 'R';
    fm.node(kNodes).status = 'J';
    for (int k = 0; k < kNodes - 1; ++k) fm.link_spec(k).gp = 1.0e20;  // no fitting loss
    build(fm);
    FINITS(" ", 1);
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = kTimend;
    GLOR.OUTINT = kTimend;
  }

  tna_test::BlockLog log;
};

TEST_P(LiquidLine, FrictionWarmsTheLiquidByNoMoreThanItsWork) {
  const char* fluid = GetParam().name;
  line(fluid);
  // The smallest link flow at the end of any step.
  double least = std::numeric_limits<double>::infinity();
  log.variables2 = [&] {
    for (int l = 1; l <= net.nl; ++l) least = std::min(least, net.m(l));
  };
  try {
    FGENFI();
  } catch (const plat::ProcessExit&) {
    FAIL() << fluid << ": the run ended:\n" << listing();
  }
  EXPECT_EQ(GLOR.TIMEO, kTimend);
  ASSERT_GT(log.count("VARIABLES2"), 0);

  const int code = FTYPEI(fluid);
  const double work = (kPin - kPout) / (XRHO(kPin, kTin, 0.0, code, 0) * XCP(kPin, kTin, 0.0, code, 0));
  const double bound = work + kSlack;
  const double rise = net.tf(kNodes) - net.tf(1);
  EXPECT_LE(rise, bound) << std::setprecision(4) << fluid << ": the outlet rises by " << rise
                         << " K, above the bound dP / (rho cp) + " << kSlack << " = " << bound << " K";
  EXPECT_EQ(net.vq(kNodes), 0.0) << fluid << ": the outlet is no longer liquid (quality " << net.vq(kNodes) << ")";
  for (int l = 1; l <= net.nl; ++l) EXPECT_GT(net.m(l), 0.0) << fluid << ": link " << l << " at the end";
  EXPECT_GT(least, 0.0) << fluid << ": a link stopped or turned back during the run";
}

INSTANTIATE_TEST_SUITE_P(Refrigerants, LiquidLine, ::testing::ValuesIn(kFluids), row_name<Fluid>);

}  // namespace
}  // namespace fluid_test
