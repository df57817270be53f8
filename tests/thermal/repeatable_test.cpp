// Repeatability of the solution routines: a second run from the same start
// gives the same bits. Each row runs the routine once and returns the
// values it compares; between the runs the starting control constants are
// put back, the model's blocks emptied and the listing opened afresh,
// nothing more. Each row starts from the control constants that routine's
// own tests start from. The thermal rows build their network anew in each
// run. The fluid-loop rows start each run as a parameter case that starts
// from the initial state does: from the snapshot of the model (RSTCOM),
// which leaves the dynamic core as the first run left it, so that a routine
// that reads work space or keeps a value of the first run shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/control_constants.h"
#include "core/global_records.h"
#include "fluid/fluid_fixture.h"
#include "fluid/fluid_services.h"
#include "fluid/two_phase_pipe.h"
#include "modeldata/global_arrays.h"
#include "modeldata/snapshot.h"
#include "platform/units.h"
#include "support/fluid_model.h"
#include "support/network_builder.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/eigen.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"
#include "transient_fixture.h"

namespace {

using cn_test::cyclic_constants;
using cn_test::gear_constants;
using cn_test::give_core;
using cn_test::modal_constants;
using cn_test::slgrdj_constants;
using cn_test::stepping_constants;
using cn_test::transient_constants;

// A routine that keeps no run state (the eigen-decomposition).
void no_constants() {}

// Every node's temperature, in node order, appended to v.
void push_temps(std::vector<double>& v) {
  for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) v.push_back(gar_thermalnodetemps(i));
}

// Runs a routine and returns the time and temperatures at each accepted
// step's end (VARIABLES2).
std::vector<double> each_step(void (*routine)()) {
  std::vector<double> v;
  tna_test::model.variables2 = [&v] {
    v.push_back(GLOR.TIMEN);
    push_temps(v);
  };
  routine();
  tna_test::model.variables2 = nullptr;
  return v;
}

struct RepeatRow {
  const char* name;
  void (*start)();
  std::vector<double> (*run)();
};

class Repeatable : public thermal_test::ListingTest, public ::testing::WithParamInterface<RepeatRow> {
 public:
  Repeatable() : ListingTest("repeatable") {}
  void SetUp() override {
    reset_run();
    GetParam().start();
    fresh_listing();
  }
};

TEST_P(Repeatable, TwoRunsGiveIdenticalBits) {
  const RepeatRow& row = GetParam();
  const GlorRecord glor = GLOR;
  const GloiRecord gloi = GLOI;
  const std::vector<double> a = row.run();
  GLOR = glor;
  GLOI = gloi;
  tna_test::model.reset();
  fresh_listing();
  const std::vector<double> b = row.run();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
}

// A sine-driven RC node, twice (nodes 1 and 3 to the boundary 2), for the
// cyclic solution: C dT/dt = Q0 sin(w t) - G T.
std::vector<double> cyclic_run() {
  const double c = 10.0, g = 2.0, q0 = 10.0, period = 20.0;
  const double w = 2.0 * std::numbers::pi / period;
  tna_test::Network net;
  net.node(1, 'D', 3.0).node(2, 'B', 0.0).node(3, 'D', 3.0 + 5.0);
  net.gl(1, 2, g);
  net.gl(3, 2, g);
  net.build();
  give_core(20000, 101, 101);
  gar_thermalnodecapacitances(1) = c;
  gar_thermalnodecapacitances(3) = c;
  tna_test::model.variables1 = [=] {
    gar_thermalnodeheatsourcesinternal(1) = q0 * std::sin(w * GLOR.TIMEM);
    gar_thermalnodeheatsourcesinternal(3) = q0 * std::sin(w * GLOR.TIMEM);
  };
  // Small steps so that the repeated routine resolves the sine.
  const double h = 0.05;
  GLOR.DTIMEI = h;
  GLOR.DTMAX = h;
  GLOR.DTMIN = h * 1e-3;
  GLOR.OUTINT = 5.0;
  SOLCYC("SLFWBK", 1e-5, 1e-4, period, 20, " ", "NONE");
  return {gar_thermalnodetemps(1), GLOR.TIMEN, GLOR.TIMEM, GLOR.DTIMEU};
}

// Three solved nodes, one radiating, to a boundary: the time and the
// temperatures at each output of the Gear routines.
std::vector<double> gear_family_run(double radiation, void (*routine)(), bool with_time) {
  tna_test::Network net;
  net.node(1, 'D', 300.0).node(2, 'D', 0.0).node(3, 'B', -50.0);
  net.gr(1, 2, radiation);
  net.gl(2, 3, 0.7);
  cn_test::build_with_caps(net, {{1, 3.0}, {2, 1.0}});
  give_core(4000, 1, 20);
  GLOR.TIMEND = 30.0;
  GLOR.OUTINT = 1.5;
  std::vector<double> v;
  tna_test::model.outputs = [&v, with_time] {
    if (with_time) v.push_back(GLOR.TIMEN);
    push_temps(v);
  };
  routine();
  tna_test::model.outputs = nullptr;
  return v;
}

// ---- The fluid-loop rows ---------------------------------------------------

constexpr int kSnapshotUnit = 2;

// A ring of four water nodes at 2 bar (tna_test::ring, node 1 holding its
// pressure, node 2 compliant), heated by 200 W at node 3, cooled at node 1
// through a wall (thermal node 100, 800 J/K) that loses its heat to a
// boundary (node 101, at 10 C).
tna_test::FluidModel wall_cooled_ring() {
  tna_test::FluidModel fm = tna_test::ring(4, true);
  const double lengths[] = {0.5, 0.3, 0.7, 0.4};
  for (int i = 1; i <= 4; ++i) {
    fm.node(i).fd = 0.02;
    fm.node(i).fl = lengths[i - 1];
  }
  for (int h = 0; h < 4; ++h) fm.link_spec(h).gp = 1.0e20;
  fm.node(2).cmp = 1.0e-7;
  fm.node(3).fq = 200.0;
  fm.thermal(100, 'D', 20.0, 800.0).thermal(101, 'B', 10.0);
  fm.gl(100, 1, 5.0);
  fm.gl(100, 101, 2.0);
  return fm;
}

// The ring built, its fluid states set by FINITS (two-phase: at 1 bar with
// qualities 0.05 to 0.2, heated by 330 W, which keeps it boiling), a pump
// of 2000 Pa on link 1, the routine's constants, a run of 10 s in steps of
// 0.1 s with the history of fluid temperatures kept (TIMELA); then the
// snapshot of it all, on unit 2 as a run with parameter cases has it.
template <void (*constants)(), bool two_phase>
void loop_start() {
  tna_test::FluidModel fm = wall_cooled_ring();
  fm.build();
  SLDINC();
  constants();
  JOBINF.jobname = "MAIN";
  FINITS(" ", -1);
  if (two_phase) {
    const FlNetwork net = fl_network();
    for (int i = 1; i <= 4; ++i) fluid_test::two_phase(net, fm, i, 1.0e5, 0.05 * i);
    gar_fluidnodeheatsources(fm.findex(3)) = 330.0;  // boils as fast as the wall condenses
  }
  gar_massflowlinkpressuresources(1) = 2000.0;
  GLOR.TIMEND = 10.0;
  GLOR.OUTINT = 2.5;
  GLOR.DTIMEI = 0.1;
  GLOI.NLOOPT = 50;
  GLOI.FSTEPS = 2;
  GLOC.TIMELA = "YES";
  ASSERT_EQ(plat::io::open_unit(kSnapshotUnit, "LOOP.COM", plat::io::Form::Unformatted, "UNKNOWN"), 0);
  int status = -1;
  DMPCOM(kSnapshotUnit, status);
  ASSERT_EQ(status, 0);
}

// Every fluid node's temperature, pressure, enthalpy and quality, and every
// link's flow.
void push_fluid(std::vector<double>& v) {
  for (int i = 1; i <= FLAGS(fw_numfluidnodes); ++i) {
    v.push_back(gar_fluidnodetemps(i));
    v.push_back(gar_fluidnodepressures(i));
    v.push_back(gar_fluidnodespecenthalpies(i));
    v.push_back(gar_fluidnodevapourqualities(i));
  }
  for (int k = 1; k <= FLAGS(fw_nummassflowlinks); ++k) v.push_back(gar_massflowlinkflowrates(k));
}

// The model as the snapshot holds it, then the routine: the time, the
// thermal and the fluid state at each accepted step's end.
template <void (*routine)()>
std::vector<double> loop_run() {
  int status = -1;
  RSTCOM(kSnapshotUnit, status);
  EXPECT_EQ(status, 0);
  std::vector<double> v;
  tna_test::model.variables2 = [&v] {
    v.push_back(GLOR.TIMEN);
    push_temps(v);
    push_fluid(v);
  };
  routine();
  tna_test::model.variables2 = nullptr;
  return v;
}

const RepeatRow kRepeatRows[] = {
    {"SLCRNC", transient_constants,
     [] {
       tna_test::Network net;
       net.node(1, 'D', 300.0, 5.0).node(2, 'D', 20.0).node(3, 'B', -100.0).node(4, 'D', 50.0);
       net.gl(1, 2, 0.7);
       net.gr(1, 3, 0.02);
       net.gr(2, 4, 0.05);
       net.gl(4, 3, 0.1);
       net.build();
       give_core(4000, 101, 101);
       gar_thermalnodecapacitances(1) = 30.0;
       gar_thermalnodecapacitances(2) = 12.0;
       gar_thermalnodecapacitances(4) = 0.01;  // arithmetic with ARITH = 1
       GLOR.ARITH = 1.0;
       GLOR.DTPMAX = 2.0;
       GLOR.DTROCA = 0.5;
       GLOR.DTIMEI = 5.0;
       GLOR.TIMEND = 60.0;
       GLOR.OUTINT = 20.0;
       GLOR.RELXCA = 1e-6;
       SLCRNC();
       std::vector<double> out;
       for (int i = 1; i <= 4; ++i) out.push_back(gar_thermalnodetemps(i));
       out.push_back(GLOR.DTIMEU);
       out.push_back(GLOR.CSGMIN);
       return out;
     }},
    {"SOLCYC", cyclic_constants, cyclic_run},
    {"SLFRWD", stepping_constants,
     [] {
       tna_test::Network net;
       net.node(1, 'D', 80.0, 20.0).node(2, 'D', 10.0).node(3, 'D', 30.0).node(4, 'B', -20.0);
       net.gl(1, 2, 0.5);
       net.gr(2, 3, 3.0);
       net.gl(3, 4, 0.4);
       net.gl(1, 4, 0.1);
       cn_test::build_with_caps(net, {{1, 60.0}, {2, 15.0}});
       give_core(4000, 7, 11);
       GLOR.TIMEO = 0.0;
       GLOR.TIMEND = 300.0;
       GLOR.OUTINT = 7.0;
       return each_step(SLFRWD);
     }},
    {"SLFWBK", stepping_constants,
     [] {
       tna_test::Network net;
       net.node(1, 'D', 80.0, 3.0).node(2, 'D', 10.0).node(3, 'D', 0.0).node(4, 'B', -40.0);
       net.gl(1, 2, 0.7);
       net.gr(2, 4, 1.5);
       net.gl(2, 3, 0.2);
       net.gl(3, 4, 0.9);
       cn_test::build_with_caps(net, {{1, 5.0}, {2, 8.0}});
       give_core(4000, 7, 11);
       GLOR.TIMEO = 0.0;
       GLOR.TIMEND = 60.0;
       GLOR.OUTINT = 7.0;
       GLOR.DTPMAX = 0.5;
       GLOR.DTIMEI = 3.0;
       return each_step(SLFWBK);
     }},
    {"SLGEAR", gear_constants, [] { return gear_family_run(0.2, SLGEAR, true); }},
    {"SLGRDJ", slgrdj_constants, [] { return gear_family_run(0.002, SLGRDJ, false); }},
    {"SLMODE", modal_constants,
     [] {
       tna_test::Network net;
       net.node(1, 'D', 80.0, 1.0).node(2, 'D', 20.0).node(3, 'D', 5.0).node(4, 'D', 0.0, 0.5).node(5, 'B', -50.0);
       net.gl(1, 2, 0.8);
       net.gl(2, 3, 0.6);
       net.gr(3, 5, 0.3);
       net.gl(4, 1, 0.2);
       net.gl(4, 5, 0.1);
       cn_test::build_with_caps(net, {{1, 3.0}, {2, 2.0}, {3, 1.0}});
       give_core(4000, 5, 5);
       GLOR.TIMEND = 20.0;
       GLOR.OUTINT = 1.7;
       std::vector<double> trace;
       tna_test::model.variables2 = [&] {
         for (int i = 1; i <= 4; ++i) trace.push_back(gar_thermalnodetemps(net.index(i)));
       };
       SLMODE();
       tna_test::model.variables2 = nullptr;
       return trace;
     }},
    {"LEIGEN", no_constants,
     [] {
       // The generalised problem of a 20-node tridiagonal Laplacian (2 on
       // the diagonal, -1 beside it) with graded capacitances.
       const int n = 20;
       std::vector<double> c(static_cast<std::size_t>(n)), k(static_cast<std::size_t>(n * n), 0.0);
       for (int i = 0; i < n; ++i) {
         c[static_cast<std::size_t>(i)] = 1.0 + 0.37 * i;
         k[static_cast<std::size_t>(i * n + i)] = 2.0;
         if (i > 0) k[static_cast<std::size_t>(i * n + i - 1)] = k[static_cast<std::size_t>((i - 1) * n + i)] = -1.0;
       }
       std::vector<double> phi(static_cast<std::size_t>(n * n), -7.0);
       int status = -1;
       LEIGEN({c.data(), n}, n, {k.data(), n * n}, {phi.data(), n * n}, status);
       EXPECT_EQ(status, 0);
       std::vector<double> v(k.begin(), k.begin() + n);  // the eigenvalues
       v.insert(v.end(), phi.begin(), phi.end());
       return v;
     }},
    {"FLTNTS", loop_start<fluid_test::fluid_constants, false>, loop_run<FLTNTS>},
    {"FLTNTF", loop_start<fluid_test::explicit_fluid_constants, false>, loop_run<FLTNTF>},
    {"FLTMTS", loop_start<fluid_test::explicit_fluid_constants, false>, loop_run<FLTMTS>},
    {"FGENFI", loop_start<fluid_test::fluid_constants, true>, loop_run<FGENFI>},
};

INSTANTIATE_TEST_SUITE_P(Routines, Repeatable, ::testing::ValuesIn(kRepeatRows),
                         [](const ::testing::TestParamInfo<RepeatRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
