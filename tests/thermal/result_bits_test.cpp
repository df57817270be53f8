// The results of the thermal solution routines to the bit, against values
// recorded from this build. One network exercises every path the kernels
// take: solved nodes with and without capacitance (and ones that the
// Crank-Nicolson routine treats as arithmetic), boundaries changed by the
// user, an "X" neighbour, a tied node, fluid neighbours through GL, GR and
// GF conductors, inactive conductors, conductor values and sources changed
// in VARIABLES1 and an activity switched there with the status-changed
// flag. Every call of VARIABLES2 and OUTPUTS folds the times, the solution
// figures and every temperature into one FNV-1a hash per run.
//
// The routines here use +, -, *, / and square roots only, all exact in IEEE
// arithmetic, so the bits do not depend on the mathematical library (except
// the Gear and modal runs, which also call pow and exp: their bits hold for
// the mathematical library they were recorded with). A
// change of any expression, of the order of a sum or of which node sees
// which temperature moves the hash; speed work must leave it where it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "casedata/status_flag.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "gear_dense_oracle.h"
#include "modeldata/global_arrays.h"
#include "support/network_builder.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"
#include "thermal/steady_state.h"
#include "thermal/thermal_network.h"
#include "transient_fixture.h"

namespace {

class Fnv {
 public:
  void add(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t k = 0; k < n; ++k) {
      h_ ^= b[k];
      h_ *= 1099511628211ULL;
    }
  }
  void add(double d) { add(&d, sizeof d); }
  void add(std::int32_t i) { add(&i, sizeof i); }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 1469598103934665603ULL;
};

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
  return buf;
}

class ResultBits : public cn_test::Transient {
 protected:
  // Builds the network and hooks the blocks; the blocks change the model
  // as the time goes on.
  void model() {
    tna_test::Network net;
    for (int n = 1; n <= 24; ++n) net.node(n, 'D', 10.0 + 3.0 * n, n % 5 == 0 ? 2.0 : 0.0);
    net.node(30, 'B', -270.0).node(31, 'B', 50.0).node(32, 'X', 700.0).node(33, 'C', 0.0);
    net.fluid(101, 30.0).fluid(102, 80.0);
    for (int n = 1; n < 24; ++n)
      if (n % 6 != 0) net.gl(n, n + 1, 0.3 + 0.05 * n);
    for (int n = 1; n + 6 <= 24; ++n) net.gl(n, n + 6, 0.2 + 0.01 * n);
    for (int n = 1; n <= 24; n += 2) net.gr(n, 30, 0.01 + 0.001 * n);
    net.gr(2, 14, 0.03);
    net.gr(8, 20, 0.02);
    net.gr(10, 102, 0.05);
    net.gr(4, 31, 0.04);
    net.gl(3, 101, 0.8);
    net.gl(9, 31, 0.6);
    net.gl(11, 32, 5.0);  // an "X" neighbour counts nothing
    net.gl(13, 19, 0.9, 'I');
    net.gr(15, 21, 0.05, 'I');
    net.gf(101, 4, 0.7);
    net.gf(2, 9, 0.4);
    net.gf(12, 102, 0.5);
    net.gf(16, 17, 0.3, 'I');
    net.tie(1, {33});
    build(net);
    for (int n = 1; n <= 24; ++n) gar_thermalnodecapacitances(net.index(n)) = 5.0 + 0.7 * n;
    gar_thermalnodecapacitances(net.index(5)) = 0.0;
    gar_thermalnodecapacitances(net.index(6)) = 0.05;
    gar_thermalnodecapacitances(net.index(18)) = 0.0;
    const int n7 = net.index(7), n20 = net.index(20), n31 = net.index(31);
    const int gl_changed = net.gl_index(0);
    int switched = 0;
    for (int k = 1; k <= FLAGS(fw_numlinearconds); ++k)
      if (gar_linearcondacts(k).c[0] == 'I') switched = k;
    const int grk = 3;
    tna_test::model.variables1 = [=] {
      const double tm = GLOR.TIMEM;
      gar_thermalnodeheatsourcessolar(n7) = tm < 20.0 ? 3.0 : 0.5;
      gar_thermalnodeheatsourcesalbedo(n20) = 0.1 * tm;
      gar_thermalnodetemps(n31) = 50.0 + 0.5 * tm;
      gar_linearconds(gl_changed) = 0.35 + 0.002 * tm;
      gar_radiativeconds(grk) = tm < 25.0 ? 0.011 : 0.0;
      const char want = tm < 40.0 ? 'I' : 'A';
      if (switched != 0 && gar_linearcondacts(switched).c[0] != want) {
        gar_linearcondacts(switched) = std::string(1, want);
        stat_setstatst(1);
      }
    };
    auto fold = [this] {
      hash_.add(GLOR.TIMEO);
      hash_.add(GLOR.TIMEN);
      hash_.add(GLOR.TIMEM);
      hash_.add(GLOR.DTIMEU);
      hash_.add(GLOR.RELXCC);
      hash_.add(GLOI.NRLXCC);
      hash_.add(GLOI.LOOPCT);
      hash_.add(GLOR.CSGMIN);
      hash_.add(GLOI.NCSGMN);
      hash_.add(GLOR.DTROCC);
      hash_.add(GLOI.NDTROC);
      hash_.add(GLOR.ENBALA);
      hash_.add(GLOR.ENBALR);
      for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) hash_.add(gar_thermalnodetemps(i));
      ++calls_;
    };
    tna_test::model.variables2 = fold;
    tna_test::model.outputs = fold;
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = 60.0;
    GLOR.OUTINT = 10.0;
    GLOR.DTIMEI = 1.0;
    GLOR.RELXCA = 1e-6;
    GLOI.NLOOP = 50;
  }

  // boxes: the warnings the run issues (non-convergence in the runs that
  // are meant to hit it).
  void expect(std::uint64_t want, int min_calls, int boxes = 0) {
    EXPECT_EQ(hex(hash_.value()), hex(want)) << calls_ << " block calls";
    EXPECT_GE(calls_, min_calls);
    EXPECT_EQ(box_count(), boxes) << listing();
  }

  // A SOLCYC run that ends with its MAXCYC warning.
  void expect_cyclic(std::uint64_t want, int min_calls) {
    EXPECT_EQ(hex(hash_.value()), hex(want)) << calls_ << " block calls";
    EXPECT_GE(calls_, min_calls);
    EXPECT_NE(listing().find("SOLCYC: Failed to converge within MAXCYC"), std::string::npos) << listing();
  }

  Fnv hash_;
  int calls_ = 0;
};

TEST_F(ResultBits, CrankNicolsonWithArithmeticNodesAndStepControl) {
  model();
  GLOR.ARITH = 1.0;
  GLOR.DTPMAX = 2.0;
  GLOR.DTROCA = 0.5;
  SLCRNC();
  expect(0xb09062e752538804ULL, 40);
}

TEST_F(ResultBits, CrankNicolsonVariables1EveryPassDamped) {
  model();
  GLOI.METHOD = 2;
  GLOR.DAMPT = 0.8;
  GLOI.NLOOP = 200;
  GLOR.ARITH = 0.0;
  GLOR.DTPMAX = 5.0;
  SLCRNC();
  expect(0x1dc50d1c17c19bdfULL, 20);
}

TEST_F(ResultBits, ForwardBackward) {
  model();
  GLOR.DTPMAX = 2.0;
  SLFWBK();
  expect(0x458727a5a86ddeebULL, 30);
}

TEST_F(ResultBits, ForwardBackwardOneStepZeroCapacitance) {
  model();
  GLOI.METHOD = 1024;
  GLOR.DAMPT = 0.7;
  GLOR.DTPMAX = 1.0e9;
  SLFWBK();
  expect(0xbb83b1694cc7326eULL, 60);
}

TEST_F(ResultBits, ExplicitForward) {
  model();
  GLOR.TIMEND = 6.0;
  GLOR.OUTINT = 2.0;
  GLOI.NLOOP = 20;
  SLFRWD();
  expect(0x6e65655d467980bdULL, 100);
}

TEST_F(ResultBits, SteadyState) {
  model();
  GLOI.NLOOP = 500;
  GLOR.INBALA = 1e30;
  GLOR.INBALR = 1e30;
  SOLVFM();
  expect(0xdac15fbb32d70e03ULL, 2);
}

// Crank-Nicolson paths the runs above leave out: a negative RELXCC on entry
// (raised by the first node of all whose change exceeds it, arithmetic or
// not), a negative RELXCA (every pass extrapolates until NLOOP) and every
// node arithmetic.
TEST_F(ResultBits, CrankNicolsonNegativeRelxccOnEntry) {
  model();
  // Capacitance on every solved node: the arithmetic nodes (time constant
  // 0) are the boundaries, which do not move.
  for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i)
    if (gar_thermalnodenums(i) == 5 || gar_thermalnodenums(i) == 18) gar_thermalnodecapacitances(i) = 1.0;
  GLOR.ARITH = 0.0;
  // VARIABLES1 sees the figures the start of the step left and makes
  // RELXCC negative again for the next one.
  const auto variables1 = tna_test::model.variables1;
  tna_test::model.variables1 = [this, variables1] {
    hash_.add(GLOR.RELXCC);
    hash_.add(GLOI.NRLXCC);
    GLOR.RELXCC = -1.0;
    variables1();
  };
  GLOR.RELXCC = -1.0;
  SLCRNC();
  expect(0x7d0f03461bd98350ULL, 60);
}

TEST_F(ResultBits, CrankNicolsonNegativeRelxca) {
  model();
  GLOR.RELXCA = -1.0;
  GLOI.NLOOP = 9;
  GLOR.ARITH = 1.0;
  SLCRNC();
  // 60 steps without convergence: the first boxes, the rest counted, and
  // the end warning.
  expect(0x10a0e95733275318ULL, 60, kRepeatedBoxes + 1);
  EXPECT_EQ(tna_test::not_printed(listing(), "S9NewT", 2), 60 - kRepeatedBoxes);
}

TEST_F(ResultBits, CrankNicolsonEveryNodeArithmetic) {
  model();
  GLOR.ARITH = 1e6;
  SLCRNC();
  expect(0xa29627a6e5e908deULL, 60);
}

TEST_F(ResultBits, ForwardBackwardVariables1EveryPass) {
  model();
  GLOI.METHOD = 3;
  SLFWBK();
  expect(0x64d4b1dd535f90c2ULL, 60);
}

TEST_F(ResultBits, Gear) {
  model();
  SLGEAR();
  expect(0x0b5e0730360ee681ULL, 80);
}

// The dense corrector that the sparse one replaced, kept as the tests'
// oracle, still gives the bits it gave: the oracle is that corrector. (The
// sparse factorisation eliminates in another order, so its round-off
// differs; the steps are the same.)
TEST_F(ResultBits, GearWithDenseCorrector) {
  model();
  s5_drive("SLGEAR", gear_test::gear_loop<gear_test::dense_newton>);
  expect(0x01785a87a5e80edaULL, 80);
}

TEST_F(ResultBits, GearWithJacobian) {
  model();
  SLGRDJ();
  expect(0xc347841f10d1a94aULL, 80);
}

TEST_F(ResultBits, Modal) {
  model();
  GLOR.DTPMAX = 3.0;
  SLMODE();
  expect(0xbf532963b8f2e33fULL, 1000);
}

TEST_F(ResultBits, RatesAfterForwardBackward) {
  model();
  GLOR.DTPMAX = 2.0;
  SLFWBK();
  Fnv rates;
  for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) {
    double r = 0.0;
    LPDTTM(th_network(), i, r);
    rates.add(r);
  }
  EXPECT_EQ(hex(rates.value()), hex(0x8a97a719591ada64ULL));
}

// SOLCYC over each step routine; MAXCYC cycles without convergence warn
// once.
// (The count of boxes is not checked here: the node context of SOLCYC's
// cycle report depends on the model directory, which other tests of the
// same process leave behind.)
TEST_F(ResultBits, CyclicForwardBackward) {
  model();
  GLOR.DTPMAX = 2.0;
  SOLCYC("SLFWBK", 1e-3, 1e20, 20.0, 4, "", "ALL");
  expect_cyclic(0x48e5afb8219be69bULL, 50);
}

TEST_F(ResultBits, CyclicCrankNicolson) {
  model();
  GLOR.ARITH = 1.0;
  SOLCYC("SLCRNC", 1e-3, 1e20, 20.0, 3, "", "ALL");
  expect_cyclic(0x814dcb25102520a3ULL, 60);
}

TEST_F(ResultBits, CyclicExplicit) {
  model();
  GLOR.TIMEND = 3.0;
  SOLCYC("SLFRWD", 1e-3, 1e20, 3.0, 2, "", "ALL");
  expect_cyclic(0xb174da5d62f6a446ULL, 100);
}

}  // namespace
