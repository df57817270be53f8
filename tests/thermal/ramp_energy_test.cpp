// The heat of a load that rises with time, through the thermal and the
// fluid-loop transient routines: in each step the change of sum C T over
// the solved nodes is the heat the load supplied less the heat that flowed
// out to the boundary, each weighed as the routine weighs it. A load taken
// at a time other than the routine's own (half a step late, say) puts the
// heat of the load's rise over that half step into every step, which a
// constant load cannot show; a load that bends shows which of a step's
// times the routine weighs.
//
// The time each routine takes its load at (VARIABLES1 sees it as TIMEM):
//   - SLCRNC: both ends of the step, with the trapezoidal rule (the start's
//     at the step start, the end's in its passes);
//   - SLFWBK, SLFRWD, SLMODE, FLTNTS, FLTNTF, FGENFI: the middle of the
//     step, held over it;
//   - FLTMTS: the middle of the thermal step, for the thermal nodes;
//   - SLGEAR, SLGRDJ: the end of the step, where the equations of a
//     backward-difference step hold; over the steps of a run they integrate
//     the load itself, within their own error.
// And the flows: at both ends of a step (the trapezoidal balance of SLCRNC,
// SLFWBK, FLTNTS, FLTMTS and FGENFI, and as the integral of the flows for
// SLMODE, exact on the step, and for the Gear routines), or at its start
// (the forward steps of SLFRWD and FLTNTF).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/control_constants.h"
#include "core/global_records.h"
#include "fluid/fluid_fixture.h"
#include "fluid/fluid_services.h"
#include "modeldata/global_arrays.h"
#include "support/fluid_model.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"
#include "transient_fixture.h"

namespace {

// How a routine weighs the load over a step: its values at the two ends,
// at the middle, or its integral.
enum class Load { kEnds, kMiddle, kIntegral };
// How it weighs the flows to the boundary: the mean of the step's two ends,
// or at its start.
enum class Flows { kEnds, kStart };

struct Routine {
  const char* name;
  void (*run)();
  void (*constants)();  // the constants the routine's own tests start from
  Load load;
  Flows flows;
  // Largest miss of the heat (J): of each step, or with `over_run` of the
  // sum over the run.
  double tol;
  bool over_run;
  // FLTMTS: a step of the balance is a thermal step (TIMEOT to TIMENT), the
  // fluid sub-steps within it interpolating the thermal nodes.
  bool thermal_steps;
};

// The tolerances. A load half a step off puts 1.5 x 0.1 W/s x 10 s x 5 s =
// 7.5 J into every step, 750 J into the run; the bend of the bending ramp
// weighed at the middle for both ends of a step, 1.5 x 1E-4 W/s2 x (10 s)3
// / 4 = 0.04 J into every step. The routines whose weighing is exact meet
// the balance of every step to their convergence (RELXCA 1E-9 K on 1000
// J/K: 1E-10 J), SLMODE to the mean of a step's flows against their
// integral over it (0.02 J). The Gear routines' first steps are of order 1,
// about 8 J off each, which the run carries: 26 to 34 J over it.
// clang-format off
const Routine kRoutines[] = {
    {"SLCRNC", SLCRNC, cn_test::transient_constants,        Load::kEnds,     Flows::kEnds,  1e-4, false, false},
    {"SLFWBK", SLFWBK, cn_test::stepping_constants,         Load::kMiddle,   Flows::kEnds,  1e-4, false, false},
    {"SLFRWD", SLFRWD, cn_test::stepping_constants,         Load::kMiddle,   Flows::kStart, 1e-4, false, false},
    {"SLMODE", SLMODE, cn_test::modal_constants,            Load::kMiddle,   Flows::kEnds,  0.05, false, false},
    {"SLGEAR", SLGEAR, cn_test::gear_constants,             Load::kIntegral, Flows::kEnds,  150,  true,  false},
    {"SLGRDJ", SLGRDJ, cn_test::slgrdj_constants,           Load::kIntegral, Flows::kEnds,  150,  true,  false},
    {"FLTNTS", FLTNTS, fluid_test::fluid_constants,          Load::kMiddle,   Flows::kEnds,  1e-4, false, false},
    {"FLTNTF", FLTNTF, fluid_test::explicit_fluid_constants, Load::kMiddle,   Flows::kStart, 1e-4, false, false},
    {"FLTMTS", FLTMTS, fluid_test::explicit_fluid_constants, Load::kMiddle,   Flows::kEnds,  1e-4, false, true},
    {"FGENFI", FGENFI, fluid_test::fluid_constants,          Load::kMiddle,   Flows::kEnds,  1e-4, false, false},
};
// clang-format on

// The load, W, on node 1 (QI) and half of it on node 2 (QE): a t + b t².
struct Shape {
  const char* name;
  double a, b;
  double at(double t) const { return a * t + b * t * t; }
  double integral(double t0, double t1) const {
    return a * (t1 * t1 - t0 * t0) / 2.0 + b * (t1 * t1 * t1 - t0 * t0 * t0) / 3.0;
  }
};
const Shape kShapes[] = {{"ramp", 0.1, 0.0}, {"bending ramp", 0.1, 1e-4}};
constexpr double kShare2 = 0.5;  // node 2's share of the load

// Two solved nodes (1: 1000 J/K at 20 C, 2: 500 J/K at 10 C) joined by a
// GL of 2 W/K, each joined to the boundary node 3 at 5 C (by 1 and 0.5
// W/K): time constants of 200 s and more, steps of 10 s. Apart from them a
// short water pipe at rest (FGENFI solves no model without fluid nodes).
constexpr double kC1 = 1000.0, kC2 = 500.0, kG13 = 1.0, kG23 = 0.5;

class RampEnergy : public thermal_test::ListingTest, public ::testing::WithParamInterface<Routine> {
 public:
  RampEnergy() : ListingTest("ramp") {}

 protected:
  void start(const Shape& shape) {
    reset_run();
    tna_test::FluidModel fm;
    fm.thermal(1, 'D', 20.0, kC1).thermal(2, 'D', 10.0, kC2).thermal(3, 'B', 5.0);
    fm.gl(1, 2, 2.0);
    fm.gl(1, 3, kG13);
    fm.gl(2, 3, kG23);
    fm.fluid(10);
    fm.fluid(11).status = 'J';
    fm.link_spec(fm.link(10, 11, 0.0)).gp = 1.0e20;
    fm.build();
    FINITS(" ", -1);
    SLDINC();
    GetParam().constants();
    JOBINF.jobname = "MAIN";
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = 1000.0;
    GLOR.OUTINT = 250.0;
    GLOR.DTIMEI = 10.0;
    GLOR.DTMAX = 10.0;
    GLOR.DTMIN = 1e-3;
    GLOR.DTPMAX = 1e9;
    GLOR.DTROCA = 1e10;
    GLOR.RELXCA = GetParam().over_run ? 1e-5 : 1e-9;
    GLOR.ARITH = 0.0;
    GLOR.DAMPT = 1.0;
    GLOI.NLOOP = 100;
    GLOI.NLOOPT = 100;
    GLOI.METHOD = 0;
    GLOI.FSTEPS = 2;
    fresh_listing();
    tna_test::model.variables1 = [shape] {
      gar_thermalnodeheatsourcesinternal(1) = shape.at(GLOR.TIMEM);
      gar_thermalnodeheatsourcesplanet(2) = kShare2 * shape.at(GLOR.TIMEM);
    };
  }
  static double stored() { return kC1 * gar_thermalnodetemps(1) + kC2 * gar_thermalnodetemps(2); }
  static double to_boundary() {
    const double tb = gar_thermalnodetemps(3);
    return kG13 * (tb - gar_thermalnodetemps(1)) + kG23 * (tb - gar_thermalnodetemps(2));
  }
};

TEST_P(RampEnergy, StoredHeatIsTheLoadLessTheFlowsAsTheRoutineWeighsThem) {
  const Routine& r = GetParam();
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    start(shape);
    // The start of the step of the balance that ends next.
    double t0 = GLOR.TIMEO, s0 = stored(), b0 = to_boundary();
    double worst = 0.0, miss = 0.0;
    int steps = 0;
    tna_test::model.variables2 = [&] {
      if (r.thermal_steps && GLOR.TIMEN < GLOR.TIMENT) return;
      const double t1 = GLOR.TIMEN, h = t1 - t0, s1 = stored(), b1 = to_boundary();
      const double total = 1.0 + kShare2;
      double load = 0.0;
      switch (r.load) {
        case Load::kEnds: load = total * 0.5 * (shape.at(t0) + shape.at(t1)) * h; break;
        case Load::kMiddle: load = total * shape.at(0.5 * (t0 + t1)) * h; break;
        case Load::kIntegral: load = total * shape.integral(t0, t1); break;
      }
      const double flows = r.flows == Flows::kEnds ? 0.5 * (b0 + b1) * h : b0 * h;
      const double step_miss = (s1 - s0) - (load + flows);
      worst = std::max(worst, std::fabs(step_miss));
      miss += step_miss;
      ++steps;
      t0 = t1;
      s0 = s1;
      b0 = b1;
    };
    r.run();
    tna_test::model.variables2 = nullptr;
    EXPECT_EQ(GLOR.TIMEO, 1000.0);
    EXPECT_GE(steps, 100) << "steps of 10 s";
    EXPECT_LE(steps, 120);
    if (r.over_run) EXPECT_LT(std::fabs(miss), r.tol) << "over the run; worst step " << worst;
    else EXPECT_LT(worst, r.tol) << "the run " << miss;
    EXPECT_EQ(listing(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, RampEnergy, ::testing::ValuesIn(kRoutines),
                         [](const ::testing::TestParamInfo<Routine>& info) { return std::string(info.param.name); });

}  // namespace
