// DTMAX asked where each transient routine first reads it. A routine that
// places its first step before its first VARIABLES1 (SLCRNC, SLFWBK, FLTNTS,
// FLTMTS) needs DTMAX at its start and refuses an undefined one there,
// before any block runs; the others (SLFRWD, SLGEAR, SLGRDJ, SLMODE after
// their first VARIABLES1, FLTNTF and FGENFI after their two, SOLTYP blank
// and "THERMAL") ask for it only then, so that a model may set DTMAX in
// VARIABLES1: such a run is the run with DTMAX in the database, bit for bit.
// SOLCYC runs its own VARIABLES1 before the routine it repeats, which then
// finds DTMAX set. A run without steps (TIMEND = TIMEO) of a routine that
// asks late never asks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "fluid/fluid_network.h"
#include "fluid/fluid_services.h"
#include "modeldata/global_arrays.h"
#include "modeldata/submodel_refs.h"
#include "platform/process.h"
#include "support/fluid_model.h"
#include "support/listing.h"
#include "support/small_model.h"
#include "support/solution_test.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"

namespace {

using tna_test::box_text;
using tna_test::has_message;
using tna_test::has_reference;

// The largest step of the runs: shorter than every other limit of the
// routines on these models (the stability figures, DTIMEI, the transit
// times, the output interval), so that it bounds the longest step.
constexpr double kDtmax = 0.25;

// The calls before a late ask: one VARIABLES1, or two, SOLTYP blank, then
// "THERMAL".
constexpr const char* kOne = "VARIABLES1 ;";
constexpr const char* kPair = "VARIABLES1 ;VARIABLES1 THERMAL;";

// Where the routine asks for DTMAX.
enum class Ask { kAtStart, kAfterBlocks };

// Two nodes of capacitance 5 and 3 in a chain of 1 and 2 W/K to a boundary
// at 0 C (smallest C / G: 1 s).
void thermal_chain(tna_test::FluidModel& fm) {
  fm.thermal(1, 'D', 10.0, 5.0).thermal(2, 'D', 20.0, 3.0).thermal(3, 'B', 0.0);
  fm.gl(1, 2, 1.0);
  fm.gl(2, 3, 2.0);
}

// A subcooled water pipe of three nodes, 200 Pa from its inlet (node 1,
// "R") to its outlet (node 3, "J"), whose middle node a wall (thermal node
// 100 at 60 C, 100 J/K) heats through a GL of 5 W/K.
void heated_pipe(tna_test::FluidModel& fm) {
  fm = tna_test::chain(3);
  fm.node(1).status = 'R';
  fm.node(1).p = 2.0e5 + 200.0;
  fm.node(3).status = 'J';
  for (int h = 0; h < fm.nl(); ++h) fm.link_spec(h).gp = 1.0e20;
  fm.thermal(100, 'D', 60.0, 100.0);
  fm.gl(100, 2, 5.0);
}

void cyclic() { SOLCYC("SLCRNC", 1e-3, 1e10, 10.0, 2, " ", "NONE"); }

struct Row {
  const char* name;
  void (*run)();
  void (*model)(tna_test::FluidModel&);
  Ask ask;
  const char* routine;  // the routine that asks (SOLCYC: the one it repeats)
  int code;             // of its refusal
  const char* blocks;   // the calls before a late ask ("<block> <SOLTYP>;")
};

const Row kRows[] = {
    {"SLCRNC", SLCRNC, thermal_chain, Ask::kAtStart, "SLCRNC", 7, ""},
    {"SLFWBK", SLFWBK, thermal_chain, Ask::kAtStart, "SLFWBK", 7, ""},
    {"SLFRWD", SLFRWD, thermal_chain, Ask::kAfterBlocks, "SLFRWD", 4, kOne},
    {"SLGEAR", SLGEAR, thermal_chain, Ask::kAfterBlocks, "SLGEAR", 6, kOne},
    {"SLGRDJ", SLGRDJ, thermal_chain, Ask::kAfterBlocks, "SLGRDJ", 6, kOne},
    {"SLMODE", SLMODE, thermal_chain, Ask::kAfterBlocks, "SLMODE", 9, kOne},
    {"FLTNTS", FLTNTS, heated_pipe, Ask::kAtStart, "FLTNTS", 10, ""},
    {"FLTNTF", FLTNTF, heated_pipe, Ask::kAfterBlocks, "FLTNTF", 9, kPair},
    {"FLTMTS", FLTMTS, heated_pipe, Ask::kAtStart, "FLTMTS", 12, ""},
    {"FGENFI", FGENFI, heated_pipe, Ask::kAfterBlocks, "FGENFI", 9, kPair},
    // SOLCYC's own VARIABLES1 comes before SLCRNC's start.
    {"SOLCYC_SLCRNC", cyclic, thermal_chain, Ask::kAfterBlocks, "SLCRNC", 7, kOne},
};

// The refusal of an undefined DTMAX (FGENFI's in its own words).
std::string refusal(const std::string& routine) {
  if (routine == "FGENFI")
    return "FGENFI: Control constant dtmax not specified@See User Manual description of Fgenfi for a list of "
           "required control constants";
  return routine + ": Control constant DTMAX not specified@See User Manual description of " + routine +
         " for a list of required control constants";
}

// DTMAX undefined in the database, with the marker in its first word and 0
// (or the marker) in the second.
double undefined(bool both_words) {
  return both_words ? tna_test::undefined_real_both_words() : tna_test::undefined_real();
}

// What a run left: how it ended, what it printed, the blocks it called
// (with SOLTYP, TIMEO and TIMEN), every thermal and fluid state and the
// clock at its end.
struct RunEnd {
  int exit = 0;  // exit status of a run that ended, 0: none
  std::string listing;
  std::string blocks;          // "<block> <soltyp>;" per call
  std::vector<double> times;   // TIMEO, TIMEN per call
  std::vector<double> steps;   // TIMEN - TIMEO at each VARIABLES2
  std::vector<double> states;  // T, then TF, P, FE, VQ, M, then TIMEO, TIMEN, TIMEM, DTIMEU
};

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class DtmaxTest : public tna_test::ListingTest {
 protected:
  DtmaxTest() : ListingTest("dtmax") {}

  // One run of row's routine on its model from a cleared run state: the
  // fluid states completed by FINITS, DTMAX in the database as `database`,
  // VARIABLES1 running `in_block`, TIMEND as given.
  RunEnd run(const Row& row, double database, void (*in_block)(), double timend) {
    reset_run();
    SLDINC();
    tna_test::fluid_controls();
    JOBINF.jobname = "MAIN";
    ndssmd_reset_for_tests();
    fresh_listing();
    tna_test::FluidModel fm;
    row.model(fm);
    fm.build();
    if (fm.nf() > 0) FINITS(" ", -1);
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = timend;
    GLOR.OUTINT = 2.5;
    GLOR.DTIMEI = 1.0;
    GLOR.DTMIN = 1e-3;
    GLOR.DTROCA = 1e10;
    GLOR.RLCOUR = 1.0;
    GLOI.NLOOP = 200;
    GLOR.DTMAX = database;
    FLAGS(fw_nextdynamiccorereal) = 3;
    FLAGS(fw_nextdynamiccoreint) = 4;

    RunEnd r;
    tna_test::BlockLog log;
    log.install();
    log.variables1 = in_block;
    log.variables2 = [&r] { r.steps.push_back(GLOR.TIMEN - GLOR.TIMEO); };
    try {
      row.run();
    } catch (const plat::ProcessExit& e) {
      r.exit = e.status;
    }
    tna_test::model.reset();
    r.listing = listing();
    for (const tna_test::BlockCall& c : log.calls) {
      r.blocks += c.block + " " + c.soltyp + ";";
      r.times.push_back(c.timeo);
      r.times.push_back(c.timen);
    }
    const FlNetwork net = fl_network();
    for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) r.states.push_back(gar_thermalnodetemps(i));
    for (int k = 1; k <= net.nf; ++k)
      for (const double v : {net.tf(k), net.p(k), net.fe(k), net.vq(k)}) r.states.push_back(v);
    for (int l = 1; l <= net.nl; ++l) r.states.push_back(net.m(l));
    for (const double v : {GLOR.TIMEO, GLOR.TIMEN, GLOR.TIMEM, GLOR.DTIMEU}) r.states.push_back(v);
    return r;
  }
  // The stack tops the runs start from, back after a refusal.
  void expect_tops_back() {
    EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 3);
    EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 4);
  }
};

class DtmaxFromVariables1 : public DtmaxTest, public ::testing::WithParamInterface<Row> {};

void sets_dtmax() { GLOR.DTMAX = kDtmax; }

// DTMAX undefined in the database and set by VARIABLES1. A routine that
// asks after its first VARIABLES1 runs as with DTMAX in the database: the
// same blocks at the same times, the same boxes, the same states to the
// bit, in both forms of the marker, DTMAX bounding the longest step. One
// that asks at its start refuses before any block.
TEST_P(DtmaxFromVariables1, SetInTheBlockRunsAsFromTheDatabase) {
  const Row& row = GetParam();
  if (row.ask == Ask::kAtStart) {
    const RunEnd r = run(row, undefined(false), sets_dtmax, 5.0);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(has_message(r.listing, refusal(row.routine))) << r.listing;
    EXPECT_TRUE(has_reference(r.listing, row.routine, row.code)) << r.listing;
    EXPECT_EQ(r.blocks, "");
    expect_tops_back();
    return;
  }
  const RunEnd database = run(row, kDtmax, nullptr, 5.0);
  ASSERT_EQ(database.exit, 0) << database.listing;
  ASSERT_GT(database.steps.size(), 10u);
  double longest = 0.0;
  for (const double s : database.steps) longest = s > longest ? s : longest;
  EXPECT_NEAR(longest, kDtmax, 1e-12);
  EXPECT_LE(longest, kDtmax * (1.0 + 1e-12));
  for (const bool both_words : {false, true}) {
    SCOPED_TRACE(both_words ? "marker in both words" : "marker in the first word");
    const RunEnd block = run(row, undefined(both_words), sets_dtmax, 5.0);
    EXPECT_EQ(block.exit, 0);
    EXPECT_EQ(block.listing, database.listing);
    EXPECT_EQ(block.blocks, database.blocks);
    EXPECT_TRUE(same_bits(block.times, database.times));
    EXPECT_TRUE(same_bits(block.steps, database.steps));
    EXPECT_TRUE(same_bits(block.states, database.states));
  }
}

// DTMAX undefined in the database and in VARIABLES1, in both forms of the
// marker: refused where the routine asks, after its VARIABLES1 calls (with
// SOLTYP blank, then "THERMAL", for the fluid-loop routines), before any
// step or output.
TEST_P(DtmaxFromVariables1, UndefinedEverywhereIsRefusedWhereAsked) {
  const Row& row = GetParam();
  for (const bool both_words : {false, true}) {
    SCOPED_TRACE(both_words ? "marker in both words" : "marker in the first word");
    const RunEnd r = run(row, undefined(both_words), nullptr, 5.0);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(has_message(r.listing, refusal(row.routine))) << r.listing;
    EXPECT_TRUE(has_reference(r.listing, row.routine, row.code)) << r.listing;
    EXPECT_EQ(tna_test::count_boxes(r.listing), 1u) << r.listing;
    EXPECT_EQ(r.blocks, row.blocks);
    expect_tops_back();
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, DtmaxFromVariables1, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A run with TIMEND = TIMEO makes no step: a routine that asks for DTMAX
// after its first VARIABLES1 never gets there and needs none. The thermal
// routines and FGENFI say the end is not after the start and return; FLTNTF
// refuses that end.
struct NoStepRow {
  const char* name;
  void (*run)();
  void (*model)(tna_test::FluidModel&);
  const char* text;  // the box of the end not after the start
  int severity;
  int code;
};

const NoStepRow kNoStepRows[] = {
    {"SLFRWD", SLFRWD, thermal_chain, "SLFRWD: TIMEND is not greater than TIMEO", 3, 1},
    {"SLGEAR", SLGEAR, thermal_chain, "SLGEAR: TIMEND is not greater than TIMEO", 3, 1},
    {"SLGRDJ", SLGRDJ, thermal_chain, "SLGRDJ: TIMEND is not greater than TIMEO", 3, 1},
    {"SLMODE", SLMODE, thermal_chain, "SLMODE: TIMEND is not greater than TIMEO", 3, 1},
    {"FLTNTF", FLTNTF, heated_pipe, "FLTNTF: TIMEND is not greater than TIMEO", 4, 1},
    {"FGENFI", FGENFI, heated_pipe, "FGENFI: timend is not greater than TIMEO", 3, 5},
};

class DtmaxWithoutSteps : public DtmaxTest, public ::testing::WithParamInterface<NoStepRow> {};

TEST_P(DtmaxWithoutSteps, NoStepNeedsNoDtmax) {
  const NoStepRow& row = GetParam();
  const Row as_row{row.name, row.run, row.model, Ask::kAfterBlocks, row.name, 0, ""};
  const RunEnd r = run(as_row, undefined(true), nullptr, 0.0);
  EXPECT_EQ(r.exit, row.severity == 4 ? 1 : 0) << r.listing;
  EXPECT_TRUE(
      has_message(r.listing, std::string(row.text) + "@See Engineering Manual for control constant definitions"))
      << r.listing;
  EXPECT_TRUE(has_reference(r.listing, row.name, row.code)) << r.listing;
  EXPECT_EQ(tna_test::count_boxes(r.listing), 1u) << r.listing;
  EXPECT_EQ(box_text(r.listing).find("not specified"), std::string::npos) << r.listing;
  EXPECT_EQ(r.blocks, "");
  // The clock stays where it was.
  EXPECT_EQ(GLOR.TIMEO, 0.0);
  expect_tops_back();
}

INSTANTIATE_TEST_SUITE_P(Routines, DtmaxWithoutSteps, ::testing::ValuesIn(kNoStepRows),
                         [](const ::testing::TestParamInfo<NoStepRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
