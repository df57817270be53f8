// Run-time constants that are not finite numbers (a TIMEND of 1/0 from a
// parameter case, or 1e308 * 10): every routine that would step towards
// them refuses them before its first step, with a code of its own: a
// constant the routine requires (DTIMEI, where it takes it) with its "not
// specified" message, a time it only reads with "is not a finite number";
// the constants a routine does not take as given do not stop it. An
// undefined time (the marker in its first word) is no such value, whatever
// its second word holds: with the marker in both words, a non-number, it
// runs exactly as with 0 there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"
#include "thermal/steady_state.h"
#include "transient_fixture.h"

namespace {

using cn_test::has_message;
using cn_test::has_reference;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What a run of 1e308 * 10 gives, computed at run time as a user's statement
// would compute it.
double overflowed() {
  volatile double big = 1e308;
  return big * 10.0;
}

class NonFiniteTimes : public cn_test::Transient {
 protected:
  // A node of capacity 5 joined to a boundary; plain run-time constants.
  void fresh_model() {
    SetUp();
    tna_test::Network net;
    net.node(1, 'D', 10.0).node(2, 'B', 0.0);
    net.gl(1, 2, 1.0);
    build(net);
    gar_thermalnodecapacitances(1) = 5.0;
    GLOR.DTIMEI = 0.5;
    GLOR.DTMIN = 1e-3;
    GLOR.DTMAX = 1.0;
    GLOR.OUTINT = 5.0;
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = 10.0;
  }
};

// The value as a refusal shows it.
std::string shown(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0.0 ? "Infinity" : "-Infinity";
}

// The refusal of a time that routine reads but does not require.
std::string not_finite(const std::string& routine, const std::string& name, double v) {
  return routine + ": Control constant " + name + " is not a finite number@" + name + " = " + shown(v) +
         "; see User Manual description of " + routine + " for a list of control constants";
}

// The refusal of a constant routine requires.
std::string not_specified(const std::string& routine, const std::string& name) {
  return routine + ": Control constant " + name + " not specified@See User Manual description of " + routine +
         " for a list of required control constants";
}

double& constant(const std::string& name) {
  if (name == "TIMEO") return GLOR.TIMEO;
  if (name == "TIMEND") return GLOR.TIMEND;
  if (name == "DTIMEI") return GLOR.DTIMEI;
  if (name == "OUTINT") return GLOR.OUTINT;
  if (name == "DTMIN") return GLOR.DTMIN;
  if (name == "DTMAX") return GLOR.DTMAX;
  throw std::logic_error("no such constant " + name);
}

struct Routine {
  const char* name;
  void (*run)();
};

void cyclic() {
  const double tconv = 1e-3, dtconv = 1e10, period = 10.0;
  const int maxcyc = 2;
  SOLCYC("SLCRNC", tconv, dtconv, period, maxcyc, " ", "NONE");
}

TEST_F(NonFiniteTimes, EveryRoutineRefusesTheTimesItSteps) {
  const Routine slcrnc{"SLCRNC", SLCRNC}, slfwbk{"SLFWBK", SLFWBK}, slfrwd{"SLFRWD", SLFRWD},
      slgear{"SLGEAR", SLGEAR}, slgrdj{"SLGRDJ", SLGRDJ}, slmode{"SLMODE", SLMODE}, solcyc{"SOLCYC", cyclic};
  struct Case {
    Routine routine;
    const char* constant;
    double value;
    int code;
  };
  // clang-format off
  const Case cases[] = {
      {slcrnc, "TIMEO", kNaN, 7},    {slcrnc, "TIMEND", kInf, 7},   {slcrnc, "TIMEND", overflowed(), 7},
      {slcrnc, "DTIMEI", kInf, 7},   {slcrnc, "OUTINT", kNaN, 7},   {slcrnc, "DTMIN", -kInf, 7},
      {slcrnc, "DTMAX", kInf, 7},    {slfwbk, "TIMEND", kInf, 7},   {slfwbk, "DTIMEI", kNaN, 7},
      {slfwbk, "DTMAX", kNaN, 7},    {slfrwd, "TIMEND", kInf, 4},   {slfrwd, "OUTINT", kInf, 4},
      {slfrwd, "DTMIN", kNaN, 4},    {slgear, "TIMEND", kInf, 6},   {slgear, "DTMIN", kNaN, 6},
      {slgrdj, "TIMEO", -kInf, 6},   {slgrdj, "OUTINT", kInf, 6},   {slmode, "TIMEND", kInf, 9},
      {slmode, "DTIMEI", kNaN, 9},   {slmode, "DTMAX", kInf, 9},    {solcyc, "TIMEO", kNaN, 5},
      {solcyc, "TIMEO", kInf, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routine.name) + " " + c.constant + " = " + std::to_string(c.value));
    fresh_model();
    const int itop = FLAGS(fw_nextdynamiccoreint), rtop = FLAGS(fw_nextdynamiccorereal);
    int v1 = 0;
    // A routine that took the value would step for ever: stop it early.
    tna_test::model.variables1 = [&] {
      if (++v1 > 2000) throw std::runtime_error("still stepping");
    };
    constant(c.constant) = c.value;
    EXPECT_THROW(c.routine.run(), plat::ProcessExit);
    EXPECT_EQ(v1, 0);  // refused before the first block
    const std::string l = listing();
    const std::string r = c.routine.name;
    // DTIMEI is required by the routines that take it; the others are times
    // they read.
    const bool required = std::string(c.constant) == "DTIMEI";
    EXPECT_TRUE(has_message(l, required ? not_specified(r, c.constant) : not_finite(r, c.constant, c.value))) << l;
    EXPECT_EQ(l.find(required ? "is not a finite number" : "not specified"), std::string::npos) << l;
    EXPECT_TRUE(has_reference(l, r, c.code)) << l;
    EXPECT_NE(l.find("@@@@  FATAL ERROR"), std::string::npos);
    EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), itop);
    EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), rtop);
  }
}

// A time the clock steps by, undefined with the marker in both words (a
// non-number), is taken as its twin with 0 in the second word (a number of
// about 1E-314): the same steps to the same temperatures, or the same end
// of the run, with the same boxes. The cyclic routine takes an undefined
// start time so too.
TEST_F(NonFiniteTimes, UndefinedTimesRunAsTheirTwins) {
  const Routine routines[] = {{"SLCRNC", SLCRNC}, {"SLFWBK", SLFWBK}, {"SLFRWD", SLFRWD}, {"SLGEAR", SLGEAR},
                              {"SLGRDJ", SLGRDJ}, {"SLMODE", SLMODE}, {"SOLCYC", cyclic}};
  auto undefined = [](std::int32_t second) {
    const std::int32_t words[2] = {2147483647, second};
    double v = 0.0;
    std::memcpy(&v, words, sizeof v);
    return v;
  };
  for (const Routine& r : routines) {
    for (const char* name : {"TIMEO", "TIMEND", "DTMIN", "DTMAX"}) {
      SCOPED_TRACE(std::string(r.name) + " " + name);
      struct End {
        int exit = 0;           // exit status, 0: none
        std::string listing;    // every box
        int steps = 0;          // accepted steps (VARIABLES2)
        std::vector<double> t;  // temperatures, then TIMEO
      };
      std::vector<End> ends;
      for (const std::int32_t second : {2147483647, 0}) {
        // Two nodes of capacity 5 and 3 in a chain to a boundary.
        SetUp();
        tna_test::Network net;
        net.node(1, 'D', 10.0).node(2, 'D', 20.0).node(3, 'B', 0.0);
        net.gl(1, 2, 1.0);
        net.gl(2, 3, 2.0);
        build(net);
        gar_thermalnodecapacitances(1) = 5.0;
        gar_thermalnodecapacitances(2) = 3.0;
        GLOR.TIMEO = -1.0;
        GLOR.TIMEND = 1.0;
        GLOR.DTIMEI = 0.1;
        GLOR.DTMIN = 0.01;
        GLOR.DTMAX = 0.5;
        GLOR.OUTINT = 0.5;
        constant(name) = undefined(second);
        End end;
        tna_test::model.variables2 = [&] {
          if (++end.steps > 100000) throw std::runtime_error("still stepping");
        };
        try {
          r.run();
        } catch (const plat::ProcessExit& e) {
          end.exit = e.status;
        }
        tna_test::model.variables2 = nullptr;
        end.listing = listing();
        for (int i = 1; i <= 2; ++i) end.t.push_back(gar_thermalnodetemps(i));
        end.t.push_back(GLOR.TIMEO);
        ends.push_back(end);
      }
      // An undefined start or smallest step leaves a run that ends at
      // TIMEND. An undefined end time or largest step is refused, in both
      // forms alike, except the end time by the cyclic routine, whose
      // cycles end at the start plus the period.
      const bool refused = (std::string(name) == "TIMEND" && std::string(r.name) != "SOLCYC") ||
                           std::string(name) == "DTMAX";
      if (refused) {
        EXPECT_EQ(ends[1].exit, 1);
        const std::string routine = std::string(r.name) == "SOLCYC" ? "SLCRNC" : r.name;  // the one it repeats
        EXPECT_TRUE(has_message(ends[1].listing, not_specified(routine, name))) << ends[1].listing;
        EXPECT_EQ(ends[1].steps, 0);
      } else {
        EXPECT_EQ(ends[1].exit, 0) << ends[1].listing;
        EXPECT_GT(ends[1].steps, 0);
        // SOLCYC sets the clock back to the start, the tiny number for an
        // undefined TIMEO.
        const double start = std::string(name) == "TIMEO" ? undefined(0) : -1.0;
        EXPECT_EQ(ends[1].t.back(), std::string(r.name) == "SOLCYC" ? start : 1.0);
      }
      EXPECT_EQ(ends[0].exit, ends[1].exit);
      EXPECT_EQ(ends[0].listing, ends[1].listing);
      EXPECT_EQ(ends[0].steps, ends[1].steps);
      EXPECT_EQ(std::memcmp(ends[0].t.data(), ends[1].t.data(), ends[0].t.size() * sizeof(double)), 0);
    }
  }
}

// The cycle's end time is the start plus the period: a period that is not
// finite is refused as the end time, by the cyclic routine itself.
TEST_F(NonFiniteTimes, CyclicRefusesAnEndTimeThatIsNotFinite) {
  for (const double period : {kInf, kNaN}) {
    fresh_model();
    const double tconv = 1e-3, dtconv = 1e10;
    const int maxcyc = 2;
    EXPECT_THROW(SOLCYC("SLCRNC", tconv, dtconv, period, maxcyc, " ", "NONE"), plat::ProcessExit);
    const std::string l = listing();
    EXPECT_TRUE(has_message(l, not_finite("SOLCYC", "TIMEND", period))) << l;
    EXPECT_TRUE(has_reference(l, "SOLCYC", 5));
    EXPECT_FALSE(has_reference(l, "SLCRNC", 7));
  }
}

// An undefined OUTINT is defaulted to TIMEND - TIMEO first; with an infinite
// TIMEND the message names TIMEND, the constant the user gave.
TEST_F(NonFiniteTimes, DefaultedOutputIntervalDoesNotHideTheEndTime) {
  fresh_model();
  cn_test::set_undefined(GLOR.OUTINT);
  GLOR.TIMEND = kInf;
  EXPECT_THROW(SLCRNC(), plat::ProcessExit);
  const std::string l = listing();
  EXPECT_TRUE(has_reference(l, "SLCRNC", 2));  // the default's warning
  EXPECT_TRUE(has_message(l, not_finite("SLCRNC", "TIMEND", kInf))) << l;
  EXPECT_FALSE(has_message(l, "SLCRNC: Control constant OUTINT is not a finite number"));
}

// Constants a routine does not step by leave it alone: SLFRWD computes its
// own DTIMEI, the Gear routines take a DTIMEI that is not a number as DTMAX,
// and the steady state reads no time at all.
TEST_F(NonFiniteTimes, ConstantsARoutineDoesNotTakeAsGivenDoNotStopIt) {
  struct Case {
    Routine routine;
    const char* constant;
    double value;
  };
  const Case cases[] = {{{"SLFRWD", SLFRWD}, "DTIMEI", kNaN}, {{"SLFRWD", SLFRWD}, "DTIMEI", kInf},
                        {{"SLGEAR", SLGEAR}, "DTIMEI", kNaN}, {{"SLGRDJ", SLGRDJ}, "DTIMEI", kInf},
                        {{"SOLVFM", SOLVFM}, "TIMEND", kInf}, {{"SOLVFM", SOLVFM}, "TIMEO", kNaN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routine.name) + " " + c.constant);
    fresh_model();
    GLOR.RELXCA = 1e-6;
    constant(c.constant) = c.value;
    int v1 = 0;
    tna_test::model.variables1 = [&] {
      if (++v1 > 100000) throw std::runtime_error("still stepping");
    };
    ASSERT_NO_THROW(c.routine.run()) << listing();
    EXPECT_GT(v1, 0);
    EXPECT_EQ(listing().find("@@@@  FATAL ERROR"), std::string::npos);
    if (std::string(c.routine.name) != "SOLVFM") {
      EXPECT_EQ(GLOR.TIMEO, 10.0);
    }
  }
}

}  // namespace
