// Fixture of the fluid-loop tests: a cleared run with the listing on a file
// of a scratch directory (tna_test::ListingTest), the character defaults
// and every fluid control constant set (tna_test::fluid_controls), and
// helpers to read fluid-node results by user number.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "fluid/fluid_network.h"
#include "fluid/fluid_services.h"
#include "modeldata/global_arrays.h"
#include "support/fluid_model.h"
#include "support/listing.h"
#include "support/solution_test.h"
#include "support/test_model.h"

namespace fluid_test {

// The fluid-loop routines by name, for tables of cases that run each: the
// three single-phase ones, and all four.
using Routine = void (*)();
struct FluidRoutine {
  const char* name;
  Routine run;
};
inline const FluidRoutine kFltRoutines[] = {{"FLTNTS", FLTNTS}, {"FLTNTF", FLTNTF}, {"FLTMTS", FLTMTS}};
inline const FluidRoutine kFluidRoutines[] = {
    {"FLTNTS", FLTNTS}, {"FLTNTF", FLTNTF}, {"FLTMTS", FLTMTS}, {"FGENFI", FGENFI}};

using tna_test::count_boxes;
using tna_test::has_message;
using tna_test::has_reference;

// The control constants each fluid routine's tests start from, one function
// per kind of routine: the fixtures below and the tables of the contracts
// every routine shares (tests/thermal/frame_contract_test.cpp) both start
// from these.

// FLTNTS and FGENFI: every fluid control constant of a plain run.
inline void fluid_constants() { tna_test::fluid_controls(); }

// FLTNTF and FLTMTS: the same, with the explicit step limited by the
// stability ratio alone (no link transit limit).
inline void explicit_fluid_constants() {
  fluid_constants();
  GLOR.DTCOUR = 1.0e38;
  GLOR.RLCOUR = 1.0;
}

// The tolerances, relaxation and pass limit of the example LOOP's EXECUTION
// block (examples/loop/loop.cpp), as its statements set them; each test sets
// its own times and steps.
inline void loop_example_tolerances() {
  GLOR.DTPMAX = 2.0f;
  GLOI.NLOOP = 100;
  GLOR.RELXCA = 1.0e-3f;
  GLOR.FRLXCA = 1.0e-3f;
  GLOR.RELXMA = 1.0e-4f;
  GLOR.DAMPT = 1.0f;
  GLOR.DAMPM = 0.5f;
  GLOR.MINFLO = 1.0e-6f;
}

// The controls of the runs of the small loops (tests/fluid/loop_mass_test.cpp
// and the goldens of fluid_result_bits_test.cpp): to `timend` in steps of
// at most dt, limited by the stability ratio alone, flows relaxed by half,
// tight tolerances of the fluid iterations. OUTINT is the caller's.
inline void small_loop_controls(double timend, double dt) {
  GLOR.TIMEND = timend;
  GLOR.DTIMEI = dt;
  GLOR.DTMAX = dt;
  GLOR.DTMIN = 1.0e-3;
  GLOR.RLCOUR = 1.0;
  GLOR.DTCOUR = 1.0e38;
  GLOR.DAMPM = 0.5;
  GLOR.FRLXCA = 1.0e-6;
  GLOR.RELXMA = 1.0e-6;
  GLOR.MINFLO = 1.0e-9;
}

class FluidTest : public tna_test::ListingTest {
 protected:
  FluidTest() : ListingTest("fluid") {}
  void SetUp() override {
    reset_run();
    SLDINC();
    fluid_constants();
    JOBINF.jobname = "MAIN";
    fresh_listing();
  }
  // Builds the model and binds the view.
  void build(tna_test::FluidModel& fm, int dystor = 20000) {
    fm.build(dystor);
    net = fl_network();
  }
  // Both stack tops of the dynamic core moved off 1, so that a routine that
  // resets them to 1 instead of to their entry values shows.
  void raise_tops(int real, int integer) {
    FLAGS(fw_nextdynamiccorereal) = real;
    FLAGS(fw_nextdynamiccoreint) = integer;
  }
  void expect_tops(int real, int integer) {
    EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), real);
    EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), integer);
  }

  FlNetwork net;
};

}  // namespace fluid_test
