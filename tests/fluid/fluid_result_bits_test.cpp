// The results of the fluid-loop routines to the bit, against text goldens
// recorded from this build (tests/data/result_bits/<row>.txt), in the form
// of the thermal routines' (fluid_golden.h): a line per call of VARIABLES2
// and OUTPUTS, and the listing's counts and digest last. A row that fails
// names the first line that moved, its time, and the figure, node or link.
//
// The runs, each short enough for a machine of two cores:
//  - the example loop (examples/loop, loaded from its database as a run
//    loads it, with the statements of its INITIAL and EXECUTION blocks)
//    over its first hour, under each of the four routines;
//  - the loops of the benchmarks at a small size: the pumped loop of
//    bench_fltnts_loop under FLTNTS, the evaporator and condenser loop of
//    bench_fgenfi_loop under FGENFI;
//  - a compliant loop (a pumped, heated ring with a compliant node, held at
//    one node) under each of the four routines;
//  - a boiling section under FGENFI: a pumped ring of two-phase water
//    heated at one node and cooled at another, with a compliant node.
// (The FGENFI runs through the ends of the property tables and the
// separating and boiling networks are held the same way in
// property_reuse_test.cpp.)
//
// The property tables, the kernels' expressions and the order of their sums
// all reach the bits: a change meant to move the results remakes the
// goldens with TNA_REGEN_GOLDENS=1 in the environment (then review the
// files' differences before committing them); speed work must leave them
// where they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bench/support/fgenfi_loop_model.h"
#include "bench/support/fltnts_loop_model.h"
#include "bench/support/loop_model.h"
#include "examples/loop/loop_database.h"
#include "fluid/fluid_services.h"
#include "fluid_fixture.h"
#include "fluid_golden.h"
#include "platform/process.h"
#include "tools/acd_writer.h"
#include "two_phase_pipe.h"

namespace fluid_test {
namespace {

class FluidBits;

struct FluidBitsRow {
  const char* name;           // and the golden's file name
  void (*model)(FluidBits&);  // the model, its state and the controls of the run
  void (*run)();              // the routine
  int min_calls;              // of VARIABLES2 and OUTPUTS
};

class FluidBits : public FluidTest, public ::testing::WithParamInterface<FluidBitsRow> {
 public:
  using FluidTest::build;
  using FluidTest::listing;
};

// ---- The example loop ------------------------------------------------------

// LOOP as its generated program runs it: the sizes of its MAIN__, the
// database of loop_files, FINITS and the pump of its INITIAL block, the
// statements of its EXECUTION block; the run ends after the first hour.
void example_loop(FluidBits&) {
  const bool loaded = bench::write_and_load("LOOP", [] {
    loop_example::database().write("LOOP.MDB");
    acdw::write_empty_case("LOOP.acd");
    // FLAGS of examples/loop/loop.cpp.
    static constexpr int words[41] = {
        2, 4,  0,  4,  0,   3, 0,   0,      0, 0,  // words 1-10
        2, 0,  49, 25, 16,  3, 92,  0,      0, 0,  // words 11-20
        0, 0,  0,  30, 2,   1, 133, 100000, 1, 0,  // words 21-30
        0, 10, 10, 0,  106, 1, 0,   0,      0, 0,  // words 31-40
        0                                          // word 41
    };
    FLAGS = FlagsRecord{};
    for (int i = 1; i <= 41; ++i) FLAGS(i) = words[i - 1];
    SPRSIZ = SprsizRecord{};
    SPRSIZ(1) = 1;
    SPRSIZ(2) = 3;
  });
  ASSERT_TRUE(loaded);
  auto user = [](int k) { return gar_userconstvaluesreal(md_realuserconstbase(1) + k); };
  // INITIAL
  FINITS(" ", -1);
  gar_massflowlinkpressuresources(md_massflowlinkbase(1) + 1) = user(2);
  // EXECUTION
  gar_thermalnodeheatsourcesinternal(md_thermalnodebase(1) + 1) = user(1);
  GLOR.TIMEND = user(3) / 4;
  GLOR.OUTINT = GLOR.TIMEND / 4;
  GLOR.DTIMEI = 20.0f;
  GLOR.DTMIN = 1.0f;
  GLOR.DTMAX = 60.0f;
  loop_example_tolerances();
  GLOC.OUTIME = "ALL";
}

// ---- The benchmarks' loops ---------------------------------------------------

// The loop of bench_fltnts_loop at 10 fluid nodes (99 panel nodes), as the
// benchmark starts it, 20 steps of 10 s with an output every 50 s.
void fltnts_bench_loop(FluidBits&) {
  ASSERT_TRUE(bench::write_and_load("BLOOP", [] { bench::write_fltnts_loop("BLOOP", 10); }));
  bench::start_loop_run(20, 2.0e4);
  GLOI.MLEVEL = 0;
  // No progress monitor, and a step count from 0 (the benchmark's blocks
  // have neither; its database leaves STEPCT undefined).
  GLOI.PRGFBK = 0;
  GLOI.STEPCT = 0;
  GLOR.OUTINT = 50.0;
  GLOC.OUTIME = "ALL";
}

// The loop of bench_fgenfi_loop at 20 fluid nodes, as the benchmark starts
// it, 20 steps of 10 s with an output every 50 s.
void fgenfi_bench_loop(FluidBits&) {
  ASSERT_TRUE(bench::write_and_load("TPLOOP", [] { bench::write_fgenfi_loop("TPLOOP", 20); }));
  bench::start_loop_run(20, 5.0e4);
  GLOI.MLEVEL = 0;
  GLOI.PRGFBK = 0;
  GLOI.STEPCT = 0;
  GLOC.QTRSOL = "NO";
  GLOR.OUTINT = 50.0;
  GLOC.OUTIME = "ALL";
}

// ---- A compliant loop and a boiling section -----------------------------

// The compliant ring held at node 1, a pump of 2 kPa, 200 s in steps of 2 s.
void compliant_loop(FluidBits& t) {
  tna_test::FluidModel fm = tna_test::compliant_ring(true);
  t.build(fm);
  FINITS(" ", -1);
  gar_massflowlinkpressuresources(1) = 2000.0;
  small_loop_controls(200.0, 2.0);
  GLOR.OUTINT = 50.0;
}

// A ring of two-phase water at 1 bar (qualities 0.05 to 0.2), 300 W into
// node 1, cooled at node 3 through 20 W/K by a wall at 90 C, node 2
// compliant (CMP 1.0E-6 /Pa), held nowhere; a pump of 50 Pa; 20 s in steps
// of 1 s, the densities stored (QTRSOL "NO").
void boiling_section(FluidBits& t) {
  tna_test::FluidModel fm = heated_ring(false, 300.0, 20.0, 90.0);
  fm.node(2).cmp = 1.0e-6;
  t.build(fm);
  const FlNetwork net = fl_network();
  for (int i = 1; i <= 4; ++i) two_phase(net, fm, i, 1.0e5, 0.05 * i);
  gar_massflowlinkpressuresources(1) = 50.0;
  GLOC.QTRSOL = "NO";
  small_loop_controls(20.0, 1.0);
  GLOR.OUTINT = 5.0;
}

TEST_P(FluidBits, MatchesItsGolden) {
  const FluidBitsRow& row = GetParam();
  reset_message_counters();
  row.model(*this);
  if (HasFatalFailure()) return;
  fresh_listing();
  reset_message_counters();
  FluidGolden golden;
  golden.record();
  try {
    row.run();
  } catch (const plat::ProcessExit&) {
    ADD_FAILURE() << "the run ended\n" << listing();
  }
  tna_test::model.reset();
  golden.listing(listing());
  EXPECT_EQ(golden.check(row.name), "") << row.name;
  EXPECT_GE(golden.calls, row.min_calls);
}

const FluidBitsRow kRows[] = {
    {"FltntsExampleLoop", example_loop, FLTNTS, 40},       {"FltntfExampleLoop", example_loop, FLTNTF, 40},
    {"FltmtsExampleLoop", example_loop, FLTMTS, 40},       {"FgenfiExampleLoop", example_loop, FGENFI, 40},
    {"FltntsBenchLoop", fltnts_bench_loop, FLTNTS, 20},    {"FgenfiBenchLoop", fgenfi_bench_loop, FGENFI, 20},
    {"FltntsCompliantLoop", compliant_loop, FLTNTS, 100},  {"FltntfCompliantLoop", compliant_loop, FLTNTF, 100},
    {"FltmtsCompliantLoop", compliant_loop, FLTMTS, 100},  {"FgenfiCompliantLoop", compliant_loop, FGENFI, 100},
    {"FgenfiBoilingSection", boiling_section, FGENFI, 20},
};

INSTANTIATE_TEST_SUITE_P(Runs, FluidBits, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FluidBitsRow>& info) {
                           return std::string(info.param.name);
                         });

// A run that moved says where: the compliant loop under FLTNTS with a pump
// of 2,001 Pa against the golden of 2,000 names its first line, the output
// at the start, and the first figure of it that moved, with its golden and
// its new value.
TEST_F(FluidBits, MovedRunNamesTheFirstLineFigureAndNode) {
  if (std::getenv("TNA_REGEN_GOLDENS") != nullptr) GTEST_SKIP() << "the goldens are being made";
  compliant_loop(*this);
  gar_massflowlinkpressuresources(1) = 2001.0;
  FluidGolden golden;
  golden.record();
  FLTNTS();
  tna_test::model.reset();
  golden.listing(listing());
  const std::string moved = golden.check("FltntsCompliantLoop");
  const std::string where = "first line that moved: line 1, OUTPUTS at TIMEN=0: ";
  ASSERT_EQ(moved.rfind(where, 0), 0u) << moved;
  const std::string key = moved.substr(where.size(), moved.find(' ', where.size()) - where.size());
  EXPECT_NE(golden.lines.text().find(" " + key + "="), std::string::npos) << moved;
  EXPECT_NE(moved.find(key + " golden "), std::string::npos) << moved;
  EXPECT_NE(moved.find(", now "), std::string::npos) << moved;
}

}  // namespace
}  // namespace fluid_test
