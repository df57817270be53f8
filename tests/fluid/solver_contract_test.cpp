// Contracts the four fluid-loop solution routines (FLTNTS, FLTNTF, FLTMTS,
// FGENFI) share beyond those of the frame every transient routine shares
// (tests/thermal/frame_contract_test.cpp: work space, required and refused
// constants, an undefined OUTINT, an end not after the start), one table
// per contract and one row per case: a clock that cannot advance (output
// times that would never advance, steps of no length) is refused; the
// constants of node kinds the model lacks are not required. Every row
// starts from the model and the constants that routine's own tests start
// from, and each refusal leaves the stack tops as they were.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "fluid/fluid_services.h"
#include "fluid_fixture.h"
#include "platform/process.h"
#include "support/named_rows.h"
#include "two_phase_pipe.h"

namespace fluid_test {
namespace {

struct Solver {
  const char* name;
  void (*run)();
  const char* code;  // SOLVER while it runs
};
const Solver kFltnts{"FLTNTS", FLTNTS, "TRFL1P"};
const Solver kFltntf{"FLTNTF", FLTNTF, "TRFL1P"};
const Solver kFltmts{"FLTMTS", FLTMTS, "TRFL1P"};
const Solver kFgenfi{"FGENFI", FGENFI, "TRFL2P"};

// The fixture of every contract: the run state reset, every fluid control
// constant set, the blocks logged, and the models the rows start from.
class FluidContract : public FluidTest {
 public:
  void SetUp() override {
    FluidTest::SetUp();
    log.install();
  }

  // The constants the routine's own tests run with: those of FLTNTF and
  // FLTMTS limit the explicit step by the stability ratio alone (no link
  // transit limit).
  static void controls(const Solver& s) {
    if (s.run == FLTNTF || s.run == FLTMTS) {
      explicit_fluid_constants();
    } else {
      fluid_constants();
    }
  }
  // Thermal node 1 ("D", capacitance 100 J/K, heated by 10 W, at 0 C)
  // joined by a GL of 1 W/K to boundary node 2 at 0 C.
  void wall(int dystor = 20000) {
    tna_test::FluidModel fm;
    fm.thermal(1, 'D', 0.0, 100.0).thermal(2, 'B', 0.0);
    fm.gl(1, 2, 1.0);
    build(fm, dystor);
    gar_thermalnodeheatsourcesinternal(1) = 10.0;
  }
  // The small two-phase pipe, with thermal node 100 ("D", 20 C, 1 J/K) when
  // `with_wall`.
  void two_phase_pipe(bool with_wall) {
    tna_test::FluidModel fm = small_pipe();
    if (with_wall) fm.thermal(100, 'D', 20.0, 1.0);
    build(fm);
    two_phase_states(net, fm);
  }
  // No node at all.
  void empty() {
    tna_test::FluidModel fm;
    build(fm);
  }

  // For the rows' own further checks.
  using FluidTest::build;
  using FluidTest::expect_tops;
  using FluidTest::net;
  using FluidTest::raise_tops;
  using ListingTest::fresh_listing;
  using ListingTest::listing;

  tna_test::BlockLog log;
};

template <class Row>
class Contract : public FluidContract, public ::testing::WithParamInterface<Row> {};

using tna_test::PrintTo;
using tna_test::row_name;

// Models.
void wall(FluidContract& t) { t.wall(); }
void pipe_alone(FluidContract& t) { t.two_phase_pipe(false); }
void empty(FluidContract& t) { t.empty(); }

void undefined_relxma() { GLOR.RELXMA = tna_test::undefined_real(); }
void undefined_frlxca() { GLOR.FRLXCA = tna_test::undefined_real(); }
void undefined_relxca() { GLOR.RELXCA = tna_test::undefined_real(); }

// ---------------------------------------------------------------------------
// A clock that cannot advance: output times that would never advance,
// steps of no length. Each ends the run with its own code and text, SOLVER
// still set; the tops are as they were. (An end not after the start is a row of the frame's
// table EndNotAfterStart.)

struct ClockRow {
  const char* name;
  Solver solver;
  void (*model)(FluidContract&);
  void (*set)();
  int code;
  std::string text;
  bool steps_tried;  // the refusal comes at a step, after the blocks ran
};

using ClockCannotAdvance = Contract<ClockRow>;

TEST_P(ClockCannotAdvance, IsRefused) {
  const ClockRow& row = GetParam();
  row.model(*this);
  controls(row.solver);
  row.set();
  const double timeo = GLOR.TIMEO;
  raise_tops(5, 7);
  EXPECT_THROW(row.solver.run(), plat::ProcessExit);
  const std::string l = listing();
  EXPECT_TRUE(has_message(l, row.text)) << l;
  EXPECT_TRUE(has_reference(l, row.solver.name, row.code)) << l;
  EXPECT_NE(l.find("@@@@  FATAL ERROR"), std::string::npos) << l;
  if (!row.steps_tried) {
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(GLOR.TIMEO, timeo);
  }
  EXPECT_EQ(GLOC.SOLVER.trimmed(), row.solver.code);
  expect_tops(5, 7);
}

void no_step_length() {
  GLOR.DTIMEI = 0.0;
  GLOR.DTMIN = 0.0;
}

std::string outint_not_positive(const std::string& routine) {
  return routine +
         ": Control constant OUTINT is not greater than zero@Output times would never advance, see User Manual "
         "description of " +
         routine + " for a list of control constants";
}
std::string no_length(const std::string& routine) {
  return routine +
         ": Control constant DTIMEI is not greater than zero@With DTMIN not greater than zero either, the time step "
         "would have no length; see User Manual description of " +
         routine + " for a list of control constants";
}

const ClockRow kClockRows[] = {
    {"FLTNTS_OUTINT_zero", kFltnts, wall, [] { GLOR.OUTINT = 0.0; }, 11, outint_not_positive("FLTNTS"), false},
    {"FLTNTS_OUTINT_negative", kFltnts, wall, [] { GLOR.OUTINT = -1.0; }, 11, outint_not_positive("FLTNTS"), false},
    {"FLTNTS_no_step_length", kFltnts, wall, no_step_length, 29, no_length("FLTNTS"), false},

    {"FLTNTF_OUTINT_zero", kFltntf, wall, [] { GLOR.OUTINT = 0.0; }, 10, outint_not_positive("FLTNTF"), false},
    // FLTNTF sets its steps without DTIMEI: it names DTMAX.
    {"FLTNTF_no_step_length", kFltntf, wall,
     [] {
       no_step_length();
       GLOR.DTMAX = 0.0;
     },
     29, "FLTNTF: Control constant DTMAX is not greater than zero@", false},

    {"FLTMTS_OUTINT_negative", kFltmts, wall, [] { GLOR.OUTINT = -1.0; }, 13, outint_not_positive("FLTMTS"), false},
    {"FLTMTS_no_step_length", kFltmts, wall,
     [] {
       no_step_length();
       GLOR.DTMAX = 0.0;
     },
     29, "FLTMTS: Control constant DTIMEI is not greater than zero@", false},

    {"FGENFI_no_step_length", kFgenfi, pipe_alone, no_step_length, 29, no_length("FGENFI"), false},
    {"FGENFI_OUTINT_zero", kFgenfi, pipe_alone, [] { GLOR.OUTINT = 0.0; }, 10,
     "FGENFI: Control constant outint is not greater than zero@Output times cannot advance; see User Manual "
     "description of Fgenfi for a list of control constants",
     false},
    {"FGENFI_OUTINT_negative", kFgenfi, pipe_alone, [] { GLOR.OUTINT = -5.0; }, 10,
     "FGENFI: Control constant outint is not greater than zero", false},
    // Without DTIMEI the step RLCOUR x DTCOUR (RLCOUR 0 here) is found to
    // have no length at the first step.
    {"FGENFI_step_of_zero_length", kFgenfi, pipe_alone,
     [] {
       GLOR.DTIMEI = tna_test::undefined_real();
       GLOR.DTMIN = 0.0;
     },
     11,
     "FGENFI: Time step of zero length at TIMEO = 0.00000 @Check control constants DTIMEI, DTMIN, DTMAX, RLCOUR and "
     "OUTINT",
     true},
};

INSTANTIATE_TEST_SUITE_P(FluidRoutines, ClockCannotAdvance, ::testing::ValuesIn(kClockRows), row_name<ClockRow>);

// ---------------------------------------------------------------------------
// The constants of node kinds the model lacks are not required: without
// fluid nodes RELXMA and FRLXCA (not so for FLTMTS), without thermal nodes
// RELXCA. The run completes.

struct NotRequiredRow {
  const char* name;
  Solver solver;
  void (*model)(FluidContract&);
  void (*set)();  // the constants left undefined
  bool quiet;     // the listing stays empty
};

using NotRequired = Contract<NotRequiredRow>;

TEST_P(NotRequired, RunCompletes) {
  const NotRequiredRow& row = GetParam();
  row.model(*this);
  controls(row.solver);
  row.set();
  row.solver.run();
  EXPECT_EQ(GLOR.TIMEO, GLOR.TIMEND);
  if (row.quiet) {
    EXPECT_EQ(listing(), "");
  }
}

void no_fluid_constants() {
  undefined_relxma();
  undefined_frlxca();
}

const NotRequiredRow kNotRequiredRows[] = {
    {"FLTNTS_without_fluid_nodes", kFltnts, wall, no_fluid_constants, true},
    {"FLTNTS_without_any_node", kFltnts, empty,
     [] {
       undefined_relxca();
       undefined_relxma();
     },
     true},
    {"FLTNTF_without_fluid_nodes", kFltntf, wall, no_fluid_constants, true},
    {"FGENFI_without_thermal_nodes", kFgenfi, pipe_alone, undefined_relxca, false},
};

INSTANTIATE_TEST_SUITE_P(FluidRoutines, NotRequired, ::testing::ValuesIn(kNotRequiredRows),
                         row_name<NotRequiredRow>);

}  // namespace
}  // namespace fluid_test
