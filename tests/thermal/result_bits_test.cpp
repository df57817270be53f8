// The results of the thermal solution routines to the bit, against text
// goldens recorded from this build (tests/data/result_bits/<row>.txt). One
// network exercises every path the kernels take: solved nodes with and
// without capacitance (and ones that the Crank-Nicolson routine treats as
// arithmetic), boundaries changed by the user, an "X" neighbour, a tied
// node, fluid neighbours through GL, GR and GF conductors, inactive
// conductors, conductor values and sources changed in VARIABLES1 and an
// activity switched there with the status-changed flag. One row per run:
// every call of VARIABLES2 and OUTPUTS writes a line of the times, the
// solution figures and every temperature, to 17 digits (the bits). A
// VARIABLES2 line keeps its time and folds the rest into one digest; the
// OUTPUTS lines are written in full, so a row that fails names the first
// line that moved, its time, and the figure or node (T<node number>) that
// moved first.
//
// The routines here use +, -, *, / and square roots only, all exact in IEEE
// arithmetic, so the bits do not depend on the mathematical library (except
// the Gear and modal runs, which also call pow and exp: their bits hold for
// the mathematical library they were recorded with). A change of any
// expression, of the order of a sum or of which node sees which
// temperature moves a golden; speed work must leave them where they are.
//
// TNA_REGEN_GOLDENS=1 in the environment rewrites the goldens from this
// build instead of comparing (for a change meant to move the results:
// review the files' differences before committing them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "casedata/status_flag.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "gear_dense_oracle.h"
#include "modeldata/global_arrays.h"
#include "support/network_builder.h"
#include "support/test_model.h"
#include "support/text_golden.h"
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

// The lines of one run, and every temperature, T<node number>.
class Lines : public tna_test::GoldenLines {
 public:
  void temperatures() {
    for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i)
      add("T" + std::to_string(gar_thermalnodenums(i)), gar_thermalnodetemps(i));
  }
};

class ResultBits;

struct BitsRow {
  const char* name;          // and the golden's file name
  void (*run)(ResultBits&);  // the row's constants and the routine, on the model
  int min_calls;             // of VARIABLES2 and OUTPUTS
  int boxes;                 // the warnings the run issues; -1: a cyclic run that ends with MAXCYC
};

class ResultBits : public cn_test::Transient, public ::testing::WithParamInterface<BitsRow> {
 public:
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
    auto figures = [this] {
      lines.add("TIMEN", GLOR.TIMEN);
      lines.add("TIMEO", GLOR.TIMEO);
      lines.add("TIMEM", GLOR.TIMEM);
      lines.add("DTIMEU", GLOR.DTIMEU);
      lines.add("RELXCC", GLOR.RELXCC);
      lines.add("NRLXCC", GLOI.NRLXCC);
      lines.add("LOOPCT", GLOI.LOOPCT);
      lines.add("CSGMIN", GLOR.CSGMIN);
      lines.add("NCSGMN", GLOI.NCSGMN);
      lines.add("DTROCC", GLOR.DTROCC);
      lines.add("NDTROC", GLOI.NDTROC);
      lines.add("ENBALA", GLOR.ENBALA);
      lines.add("ENBALR", GLOR.ENBALR);
      lines.temperatures();
      ++calls;
    };
    tna_test::model.variables2 = [this, figures] {
      figures();
      lines.digest("VARIABLES2");
    };
    tna_test::model.outputs = [this, figures] {
      figures();
      lines.full("OUTPUTS");
    };
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = 60.0;
    GLOR.OUTINT = 10.0;
    GLOR.DTIMEI = 1.0;
    GLOR.RELXCA = 1e-6;
    GLOI.NLOOP = 50;
  }

  using Transient::listing;

  Lines lines;
  int calls = 0;
};

TEST_P(ResultBits, MatchesItsGolden) {
  const BitsRow& row = GetParam();
  model();
  row.run(*this);
  const std::string difference = tna_test::check_text_golden(tna_test::result_bits_path(row.name), lines.text());
  EXPECT_EQ(difference, "") << row.name;
  EXPECT_GE(calls, row.min_calls);
  if (row.boxes >= 0) {
    EXPECT_EQ(box_count(), row.boxes) << listing();
  } else {
    // (The count of boxes is not checked here: the node context of SOLCYC's
    // cycle report depends on the model directory, which other tests of the
    // same process leave behind.)
    EXPECT_NE(listing().find("SOLCYC: Failed to converge within MAXCYC"), std::string::npos) << listing();
  }
}

const BitsRow kBitsRows[] = {
    {"CrankNicolsonWithArithmeticNodesAndStepControl",
     [](ResultBits&) {
       GLOR.ARITH = 1.0;
       GLOR.DTPMAX = 2.0;
       GLOR.DTROCA = 0.5;
       SLCRNC();
     },
     40, 0},
    {"CrankNicolsonVariables1EveryPassDamped",
     [](ResultBits&) {
       GLOI.METHOD = 2;
       GLOR.DAMPT = 0.8;
       GLOI.NLOOP = 200;
       GLOR.ARITH = 0.0;
       GLOR.DTPMAX = 5.0;
       SLCRNC();
     },
     20, 0},
    {"ForwardBackward",
     [](ResultBits&) {
       GLOR.DTPMAX = 2.0;
       SLFWBK();
     },
     30, 0},
    {"ForwardBackwardOneStepZeroCapacitance",
     [](ResultBits&) {
       GLOI.METHOD = 1024;
       GLOR.DAMPT = 0.7;
       GLOR.DTPMAX = 1.0e9;
       SLFWBK();
     },
     60, 0},
    {"ExplicitForward",
     [](ResultBits&) {
       GLOR.TIMEND = 6.0;
       GLOR.OUTINT = 2.0;
       GLOI.NLOOP = 20;
       SLFRWD();
     },
     100, 0},
    {"SteadyState",
     [](ResultBits&) {
       GLOI.NLOOP = 500;
       GLOR.INBALA = 1e30;
       GLOR.INBALR = 1e30;
       SOLVFM();
     },
     2, 0},
    // Crank-Nicolson paths the runs above leave out: a negative RELXCC on
    // entry (raised by the first node of all whose change exceeds it,
    // arithmetic or not), a negative RELXCA (every pass extrapolates until
    // NLOOP) and every node arithmetic.
    {"CrankNicolsonNegativeRelxccOnEntry",
     [](ResultBits& t) {
       // Capacitance on every solved node: the arithmetic nodes (time
       // constant 0) are the boundaries, which do not move.
       for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i)
         if (gar_thermalnodenums(i) == 5 || gar_thermalnodenums(i) == 18) gar_thermalnodecapacitances(i) = 1.0;
       GLOR.ARITH = 0.0;
       // VARIABLES1 sees the figures the start of the step left and makes
       // RELXCC negative again for the next one.
       const auto variables1 = tna_test::model.variables1;
       tna_test::model.variables1 = [&t, variables1] {
         t.lines.add("TIMEM", GLOR.TIMEM);
         t.lines.add("RELXCC", GLOR.RELXCC);
         t.lines.add("NRLXCC", GLOI.NRLXCC);
         t.lines.full("VARIABLES1");
         GLOR.RELXCC = -1.0;
         variables1();
       };
       GLOR.RELXCC = -1.0;
       SLCRNC();
     },
     60, 0},
    // 60 steps without convergence: the first boxes, the rest counted, and
    // the end warning.
    {"CrankNicolsonNegativeRelxca",
     [](ResultBits& t) {
       GLOR.RELXCA = -1.0;
       GLOI.NLOOP = 9;
       GLOR.ARITH = 1.0;
       SLCRNC();
       EXPECT_EQ(tna_test::not_printed(t.listing(), "S9NewT", 2), 60 - kRepeatedBoxes);
     },
     60, kRepeatedBoxes + 1},
    {"CrankNicolsonEveryNodeArithmetic",
     [](ResultBits&) {
       GLOR.ARITH = 1e6;
       SLCRNC();
     },
     60, 0},
    {"ForwardBackwardVariables1EveryPass",
     [](ResultBits&) {
       GLOI.METHOD = 3;
       SLFWBK();
     },
     60, 0},
    {"Gear", [](ResultBits&) { SLGEAR(); }, 80, 0},
    // The dense corrector that the sparse one replaced, kept as the tests'
    // oracle, still gives the bits it gave: the oracle is that corrector.
    // (The sparse factorisation eliminates in another order, so its
    // round-off differs; the steps are the same.)
    {"GearWithDenseCorrector",
     [](ResultBits&) { s5_drive("SLGEAR", gear_test::gear_loop<gear_test::dense_newton>); }, 80, 0},
    {"GearWithJacobian", [](ResultBits&) { SLGRDJ(); }, 80, 0},
    {"Modal",
     [](ResultBits&) {
       GLOR.DTPMAX = 3.0;
       SLMODE();
     },
     1000, 0},
    // The rates of every node after the run (one line, R<node number>).
    {"RatesAfterForwardBackward",
     [](ResultBits& t) {
       GLOR.DTPMAX = 2.0;
       SLFWBK();
       t.lines.clear();
       t.lines.add("TIMEN", GLOR.TIMEN);
       for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) {
         double r = 0.0;
         LPDTTM(th_network(), i, r);
         t.lines.add(("R" + std::to_string(gar_thermalnodenums(i))).c_str(), r);
       }
       t.lines.full("LPDTTM");
     },
     0, 0},
    // SOLCYC over each step routine; MAXCYC cycles without convergence warn
    // once.
    {"CyclicForwardBackward",
     [](ResultBits&) {
       GLOR.DTPMAX = 2.0;
       SOLCYC("SLFWBK", 1e-3, 1e20, 20.0, 4, "", "ALL");
     },
     50, -1},
    {"CyclicCrankNicolson",
     [](ResultBits&) {
       GLOR.ARITH = 1.0;
       SOLCYC("SLCRNC", 1e-3, 1e20, 20.0, 3, "", "ALL");
     },
     60, -1},
    {"CyclicExplicit",
     [](ResultBits&) {
       GLOR.TIMEND = 3.0;
       SOLCYC("SLFRWD", 1e-3, 1e20, 3.0, 2, "", "ALL");
     },
     100, -1},
};

INSTANTIATE_TEST_SUITE_P(Runs, ResultBits, ::testing::ValuesIn(kBitsRows),
                         [](const ::testing::TestParamInfo<BitsRow>& info) { return std::string(info.param.name); });

// A row that fails says where: the first line that moved, its label and
// time, and the figure or node that moved with its golden and new values;
// after a digest line, the first later full line that moved as well; a run
// of other length, the first line one has beyond the other.
struct DifferenceCase {
  const char* what;
  const char* golden;
  const char* now;
  const char* says;
};

TEST(GoldenDifference, NamesTheFirstLineThatMovedItsTimeAndFigure) {
  const char* const golden =
      "VARIABLES2 TIMEN=1 digest=0x00000000000000aa\n"
      "VARIABLES2 TIMEN=2 digest=0x00000000000000bb\n"
      "OUTPUTS TIMEN=2 TIMEO=2 T1=10.5 T7=3\n"
      "VARIABLES2 TIMEN=3 digest=0x00000000000000cc\n"
      "OUTPUTS TIMEN=4 TIMEO=4 T1=11.5 T7=4\n";
  const DifferenceCase cases[] = {
      {"the same", golden, golden, ""},
      {"a full line", golden,
       "VARIABLES2 TIMEN=1 digest=0x00000000000000aa\n"
       "VARIABLES2 TIMEN=2 digest=0x00000000000000bb\n"
       "OUTPUTS TIMEN=2 TIMEO=2 T1=10.5 T7=3.0000000000000004\n"
       "VARIABLES2 TIMEN=3 digest=0x00000000000000cc\n"
       "OUTPUTS TIMEN=4 TIMEO=4 T1=11.5 T7=4\n",
       "first line that moved: line 3, OUTPUTS at TIMEN=2: T7 golden 3, now 3.0000000000000004"},
      {"a digest, then a full line", golden,
       "VARIABLES2 TIMEN=1 digest=0x00000000000000aa\n"
       "VARIABLES2 TIMEN=2 digest=0x00000000000000b0\n"
       "OUTPUTS TIMEN=2 TIMEO=2 T1=10.5 T7=3\n"
       "VARIABLES2 TIMEN=3 digest=0x00000000000000c0\n"
       "OUTPUTS TIMEN=4 TIMEO=4 T1=11.499999999999998 T7=4\n",
       "first line that moved: line 2, VARIABLES2 at TIMEN=2: digest golden 0x00000000000000bb, now "
       "0x00000000000000b0\n"
       "first full line after it that moved: line 5, OUTPUTS at TIMEN=4: T1 golden 11.5, now 11.499999999999998"},
      {"a digest alone", golden,
       "VARIABLES2 TIMEN=1 digest=0x00000000000000a0\n"
       "VARIABLES2 TIMEN=2 digest=0x00000000000000bb\n"
       "OUTPUTS TIMEN=2 TIMEO=2 T1=10.5 T7=3\n"
       "VARIABLES2 TIMEN=3 digest=0x00000000000000cc\n"
       "OUTPUTS TIMEN=4 TIMEO=4 T1=11.5 T7=4\n",
       "first line that moved: line 1, VARIABLES2 at TIMEN=1: digest golden 0x00000000000000aa, now "
       "0x00000000000000a0"},
      {"the time", golden,
       "VARIABLES2 TIMEN=1 digest=0x00000000000000aa\n"
       "VARIABLES2 TIMEN=2 digest=0x00000000000000bb\n"
       "OUTPUTS TIMEN=2.5 TIMEO=2 T1=10.5 T7=3\n"
       "VARIABLES2 TIMEN=3 digest=0x00000000000000cc\n"
       "OUTPUTS TIMEN=4 TIMEO=4 T1=11.5 T7=4\n",
       "first line that moved: line 3, OUTPUTS at TIMEN=2: TIMEN golden 2, now 2.5"},
      {"another line", golden,
       "VARIABLES2 TIMEN=1 digest=0x00000000000000aa\n"
       "OUTPUTS TIMEN=1 TIMEO=1 T1=10 T7=2\n",
       "first line that moved: line 2, VARIABLES2 at TIMEN=2: golden \"VARIABLES2 TIMEN=2 "
       "digest=0x00000000000000bb\", now \"OUTPUTS TIMEN=1 TIMEO=1 T1=10 T7=2\""},
      {"a shorter run", golden,
       "VARIABLES2 TIMEN=1 digest=0x00000000000000aa\n"
       "VARIABLES2 TIMEN=2 digest=0x00000000000000bb\n"
       "OUTPUTS TIMEN=2 TIMEO=2 T1=10.5 T7=3\n",
       "the run gave 3 lines, the golden has 5: first line missing: line 4, VARIABLES2 at TIMEN=3"},
      {"a longer run", "OUTPUTS TIMEN=2 TIMEO=2 T1=10.5 T7=3\n",
       "OUTPUTS TIMEN=2 TIMEO=2 T1=10.5 T7=3\nOUTPUTS TIMEN=4 TIMEO=4 T1=11.5 T7=4\n",
       "the run gave 2 lines, the golden has 1: first line beyond it: line 2, OUTPUTS at TIMEN=4"},
  };
  for (const DifferenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tna_test::golden_difference(c.golden, c.now), c.says);
  }
}

// A golden that is not there says so and how to make it.
TEST(GoldenDifference, MissingGoldenSaysHowToMakeIt) {
  if (std::getenv("TNA_REGEN_GOLDENS") != nullptr) GTEST_SKIP() << "the goldens are being made";
  const std::string path = tna_test::result_bits_path("no_such_row");
  EXPECT_EQ(tna_test::check_text_golden(path, "OUTPUTS TIMEN=0\n"),
            "no golden " + path + " (TNA_REGEN_GOLDENS=1 makes it)");
}

}  // namespace
