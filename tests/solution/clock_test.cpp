// The clock of the transient routines: the placement of a step towards a
// bound, the output times, the step clamp's rules, a retried step, the
// steps of a thermal routine's run, a step that cannot advance;
// and the frame's end warnings. The routines' own tests hold each routine
// to the clock's times (tests/thermal/transient_frame_test.cpp,
// tests/thermal/frame_contract_test.cpp, tests/fluid/solver_contract_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/control_constants.h"
#include "solution/clock.h"
#include "solution/frame.h"
#include "support/solution_test.h"

namespace {

using tna_test::has_message;
using tna_test::has_reference;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

class Clock : public tna_test::ListingTest {
 protected:
  Clock() : ListingTest("solution_clock") {}
  void SetUp() override {
    reset_run();
    GLOC.OUTIME = "ALL";  // OUTPUTS runs the test's statements
    fresh_listing();
  }
  SolClock clock;  // no event arrays
};

// A step of length s from TIMEO towards a bound: two steps ahead at most,
// the bound when it is nearer, and the rest in two halves when it lies
// between one and two steps ahead.
TEST_F(Clock, PlacesAStepTowardsItsBound) {
  struct Case {
    const char* what;
    double timeo, bound, s, timen;
  };
  // clang-format off
  const Case cases[] = {
      {"bound beyond two steps: one step",         0.0, 100.0, 10.0, 10.0},
      {"bound at two steps: two halves",           0.0, 20.0,  10.0, 10.0},
      {"bound between one and two steps: halves",  0.0, 15.0,  10.0, 7.5},
      {"bound within one step: the bound",         0.0, 8.0,   10.0, 8.0},
      {"bound at one step: the bound",             5.0, 15.0,  10.0, 15.0},
      {"a bound that is not a number: two steps, halved", 0.0, kNan, 10.0, 10.0},
      {"far from time zero",                       1e9, 1e9 + 15.0, 10.0, 1e9 + 7.5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GLOR.TIMEO = c.timeo;
    GLOR.TIMEM = -1.0;
    sol_place_step(clock, c.bound, c.s);
    EXPECT_EQ(GLOR.TIMEN, c.timen);
    EXPECT_EQ(GLOR.DTIMEU, c.timen - c.timeo);
    EXPECT_EQ(GLOR.TIMEM, -1.0) << "TIMEM is the caller's";
    // The rule of FLTMTS's thermal steps is the same one from another start.
    EXPECT_EQ(sol_step_end(clock, c.timeo, c.bound, c.s), c.timen);
  }
}

// A run of steps as a routine makes them: each next step from the end of
// the last one, towards the output time, which advances by OUTINT once it
// is reached and is cut at TIMEND. The outputs fall at 0 (the start), 15,
// 30, 35 (TIMEND) with OUTINT 15 over 35.
TEST_F(Clock, StepsAndOutputTimesOfARun) {
  GLOR.TIMEO = 0.0;
  GLOR.TIMEND = 35.0;
  GLOR.OUTINT = 15.0;
  GLOR.DTIMEI = 10.0;
  GLOR.DTMIN = 1.0;
  GLOR.DTMAX = 100.0;
  std::vector<double> outs;
  tna_test::model.outputs = [&] { outs.push_back(GLOR.TIMEN); };
  sol_clock_at_start();
  sol_outputs_at_start(true);
  sol_first_step(clock);
  EXPECT_EQ(clock.nominal, 15.0);
  EXPECT_EQ(clock.next, 15.0);
  std::vector<double> ends;
  for (int n = 0; n < 20 && GLOR.TIMEO < GLOR.TIMEND; ++n) {
    ends.push_back(GLOR.TIMEN);
    sol_outputs_if_due(clock);
    if (GLOR.TIMEN >= GLOR.TIMEND) break;
    sol_next_step(clock, sol_clamp_step(GLOR.DTIMEI, kSolStepAsked));
  }
  EXPECT_EQ(outs, (std::vector<double>{0.0, 15.0, 30.0, 35.0}));
  EXPECT_EQ(ends, (std::vector<double>{7.5, 15.0, 22.5, 30.0, 35.0}));
  sol_clock_at_end();
  EXPECT_EQ(GLOR.TIMEO, 35.0);
  EXPECT_EQ(GLOR.TIMEN, 35.0);
  EXPECT_EQ(GLOR.TIMEM, 35.0);
}

// The output at the start sees TIMEO as TIMEN (and TIMEM when asked); both
// are put back afterwards.
TEST_F(Clock, OutputAtTheStartSeesTimeo) {
  for (bool with_timem : {false, true}) {
    GLOR.TIMEO = 2.0;
    GLOR.TIMEN = 3.0;
    GLOR.TIMEM = 2.5;
    double timen = 0.0, timem = 0.0;
    tna_test::model.outputs = [&] {
      timen = GLOR.TIMEN;
      timem = GLOR.TIMEM;
    };
    sol_outputs_at_start(with_timem);
    EXPECT_EQ(timen, 2.0);
    EXPECT_EQ(timem, with_timem ? 2.0 : 2.5);
    EXPECT_EQ(GLOR.TIMEN, 3.0);
    EXPECT_EQ(GLOR.TIMEM, 2.5);
  }
}

// The two limits of a step differ where DTMIN > DTMAX and for a value that
// is not a number: the step asked for is lowered to DTMAX first, a proposed
// step raised to DTMIN first (a proposal that is not a number takes DTMIN).
TEST_F(Clock, StepLimits) {
  struct Case {
    double dtmin, dtmax, h, asked, limited;
  };
  // clang-format off
  const Case cases[] = {
      {0.25, 4.0, 1.0, 1.0, 1.0},   {0.25, 4.0, 0.1, 0.25, 0.25}, {0.25, 4.0, -3.0, 0.25, 0.25},
      {0.25, 4.0, 10.0, 4.0, 4.0},  {0.25, 4.0, kNan, kNan, 0.25}, {5.0, 4.0, kNan, kNan, 4.0},
      {5.0, 4.0, 1.0, 5.0, 4.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "DTMIN " << c.dtmin << " DTMAX " << c.dtmax << " h " << c.h);
    GLOR.DTMIN = c.dtmin;
    GLOR.DTMAX = c.dtmax;
    const double asked = sol_clamp_step(c.h, kSolStepAsked);
    if (std::isnan(c.asked)) EXPECT_TRUE(std::isnan(asked));
    else EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(sol_clamp_step(c.h, kSolStepProposed), c.limited);
  }
}

// Each named rule of the one clamp gives what the routines that take it are
// to do, as their own rules state it: in which order a step is lowered to
// DTMAX and raised to DTMIN, whether the second test is made only when the
// first did not move the step, and what a step that is not a number becomes.
// The expected values come from those statements alone, worked out here on
// the numbers (infinities and an empty interval, DTMIN > DTMAX, included);
// a zero's sign and bounds that are not numbers, on which the statements are
// silent, are the rows after it.
TEST_F(Clock, StepClampRules) {
  // One test of a rule: lower the step to DTMAX when it is above it, or
  // raise it to DTMIN when it is below it. A step that is not a number is
  // above and below nothing: it passes a test unchanged, unless the rule
  // says that this test takes it to its bound.
  struct Test {
    bool upper;      // lower to DTMAX; else raise to DTMIN
    bool takes_nan;  // a step that is not a number becomes the bound
  };
  struct Rule {
    const char* statement;
    SolStepRule rule;
    Test first, second;
    bool second_unless_first_moved;  // "..., else ..."
  };
  constexpr Test kLower{true, false}, kRaise{false, false}, kLowerNan{true, true}, kRaiseNan{false, true};
  const Rule rules[] = {
      // The step the user asks for (the transient frame, FLTNTS, FLTMTS's
      // thermal steps): max(DTMIN, min(DTIMEI, DTMAX)). The rules say
      // nothing of a DTIMEI that is not a number (the Gear routines take
      // DTMAX for it before the clamp): it stays what it is.
      {"asked: max(DTMIN, min(DTIMEI, DTMAX))", kSolStepAsked, kLower, kRaise, false},
      // SLCRNC, SLFWBK, SLFRWD, SLMODE: raised to DTMIN, a value that is not
      // a number becoming DTMIN, then lowered to DTMAX.
      {"proposed: raised to DTMIN (NaN becomes DTMIN), then lowered to DTMAX", kSolStepProposed, kRaiseNan, kLower,
       false},
      // The Gear routines' order and step choice: DTMAX if larger than
      // DTMAX, else DTMIN if smaller than DTMIN.
      {"Gear's choice: DTMAX if larger, else DTMIN if smaller", kSolStepGearChoice, kLower, kRaise, true},
      // FLTNTF's first step: max(DTMIN, min(DTIMEI, DTMAX)), the max taking
      // a NaN to DTMIN.
      {"FLTNTF's limit: max(DTMIN, min(h, DTMAX)), NaN to DTMIN", kSolStepExplicitLimit, kLower, kRaiseNan, false},
      // The repeated step of FLTNTS and FLTNTF: max(DTMIN, min(DTMAX,
      // cut)), a NaN intermediate giving DTMAX.
      {"repeat: max(DTMIN, min(DTMAX, cut)), a NaN giving DTMAX", kSolStepRepeat, kLowerNan, kRaise, false},
      // The repeated sub-step of FLTMTS: min(DTMAX, max(DTMIN, cut)), a NaN
      // intermediate giving DTMIN.
      {"sub-step repeat: min(DTMAX, max(DTMIN, cut)), a NaN giving DTMIN", kSolStepSubRepeat, kRaiseNan, kLower,
       false},
      // FGENFI's next step: limited above by DTMAX and below by DTMIN, the
      // upper limit first; a candidate that is not a number drops out of the
      // comparison, so the first limit takes its place.
      {"FGENFI: DTMAX first, then DTMIN; a NaN candidate drops out", kSolStepTwoPhase, kLowerNan, kRaiseNan, false},
  };
  const auto apply = [](const Test& t, double h, double lo, double hi, bool& moved) {
    const double b = t.upper ? hi : lo;
    moved = std::isnan(h) ? t.takes_nan : (t.upper ? h > b : h < b);
    return moved ? b : h;
  };
  const auto expected = [&](const Rule& r, double h, double lo, double hi) {
    bool moved = false;
    h = apply(r.first, h, lo, hi, moved);
    if (r.second_unless_first_moved && moved) return h;
    return apply(r.second, h, lo, hi, moved);
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Bounds {
    double lo, hi;
  };
  // clang-format off
  const Bounds bounds[] = {
      {0.25, 4.0}, {5.0, 4.0}, {4.0, 4.0}, {0.0, 4.0}, {0.0, 0.0}, {1e-314, 1e-314}, {0.25, kInf}, {-kInf, 4.0},
      {4.0, 0.25},
  };
  const double steps[] = {kNan, 0.0, -0.0, 0.1, 0.25, 1.0, 4.0, 4.5, 5.0, 10.0, -3.0, kInf, -kInf, 5e-324};
  // clang-format on
  int differing_answers = 0;
  for (const Bounds& b : bounds) {
    GLOR.DTMIN = b.lo;
    GLOR.DTMAX = b.hi;
    for (double h : steps) {
      for (const Rule& r : rules) {
        SCOPED_TRACE(::testing::Message() << r.statement << ": DTMIN " << b.lo << " DTMAX " << b.hi << " h " << h);
        const double want = expected(r, h, b.lo, b.hi);
        const double got = sol_clamp_step(h, r.rule);
        if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << got;
        else EXPECT_EQ(got, want);
      }
      const double asked = expected(rules[0], h, b.lo, b.hi), proposed = expected(rules[1], h, b.lo, b.hi);
      if (asked != proposed && !(std::isnan(asked) && std::isnan(proposed))) ++differing_answers;
    }
  }
  // The table reaches the cases where the rules differ.
  EXPECT_GT(differing_answers, 0);
}

// Where the statements are silent: the sign of a zero at a bound, and a
// bound that is not a number. The test that takes a step that is not a
// number to its bound (the max or min that the statement writes first for
// it) takes a step equal to that bound to the bound itself, zero's sign
// included, under FLTNTF's limit and the two repeats; elsewhere such a step
// keeps its own. A bound that is not a number moves no step past it, except
// that the test that takes a NaN step makes the step that bound; FGENFI's
// limits that are not numbers drop out.
TEST_F(Clock, StepClampAtSignedZerosAndBoundsThatAreNotNumbers) {
  constexpr double kPos = 0.0, kNeg = -0.0;
  struct Case {
    const char* rule_name;
    SolStepRule rule;
    double lo, hi, h, want;
  };
  // clang-format off
  const Case cases[] = {
      // A step of -0 at a bound of +0 (and of +0 at -0).
      {"asked",          kSolStepAsked,         kPos, 4.0,  kNeg, kNeg},
      {"proposed",       kSolStepProposed,      kPos, 4.0,  kNeg, kNeg},
      {"Gear's choice",  kSolStepGearChoice,    kPos, 4.0,  kNeg, kNeg},
      {"FLTNTF's limit", kSolStepExplicitLimit, kPos, 4.0,  kNeg, kPos},
      {"repeat",         kSolStepRepeat,        kNeg, kPos, kNeg, kPos},
      {"repeat",         kSolStepRepeat,        kPos, 4.0,  kNeg, kNeg},
      {"sub-step repeat", kSolStepSubRepeat,    kPos, 4.0,  kNeg, kPos},
      {"sub-step repeat", kSolStepSubRepeat,    kNeg, kPos, kPos, kNeg},
      {"FGENFI",         kSolStepTwoPhase,      kPos, 4.0,  kNeg, kNeg},
      // DTMAX not a number; a step of 1 and a step that is not a number.
      {"asked",          kSolStepAsked,         0.25, kNan, 1.0,  1.0},
      {"proposed",       kSolStepProposed,      0.25, kNan, 1.0,  1.0},
      {"proposed",       kSolStepProposed,      0.25, kNan, kNan, 0.25},
      {"Gear's choice",  kSolStepGearChoice,    0.25, kNan, 1.0,  1.0},
      {"FLTNTF's limit", kSolStepExplicitLimit, 0.25, kNan, kNan, 0.25},
      {"repeat",         kSolStepRepeat,        0.25, kNan, 1.0,  kNan},
      {"sub-step repeat", kSolStepSubRepeat,    0.25, kNan, kNan, 0.25},
      {"FGENFI",         kSolStepTwoPhase,      0.25, kNan, 1.0,  1.0},
      {"FGENFI",         kSolStepTwoPhase,      0.25, kNan, kNan, 0.25},
      // DTMIN not a number.
      {"asked",          kSolStepAsked,         kNan, 4.0,  1.0,  1.0},
      {"proposed",       kSolStepProposed,      kNan, 4.0,  1.0,  kNan},
      {"Gear's choice",  kSolStepGearChoice,    kNan, 4.0,  1.0,  1.0},
      {"Gear's choice",  kSolStepGearChoice,    kNan, 4.0,  10.0, 4.0},
      {"FLTNTF's limit", kSolStepExplicitLimit, kNan, 4.0,  1.0,  kNan},
      {"repeat",         kSolStepRepeat,        kNan, 4.0,  1.0,  1.0},
      {"repeat",         kSolStepRepeat,        kNan, 4.0,  kNan, 4.0},
      {"sub-step repeat", kSolStepSubRepeat,    kNan, 4.0,  1.0,  kNan},
      {"FGENFI",         kSolStepTwoPhase,      kNan, 4.0,  1.0,  1.0},
      {"FGENFI",         kSolStepTwoPhase,      kNan, 4.0,  kNan, 4.0},
      // Neither bound a number.
      {"FGENFI",         kSolStepTwoPhase,      kNan, kNan, 1.0,  1.0},
      {"FGENFI",         kSolStepTwoPhase,      kNan, kNan, kNan, kNan},
  };
  // clang-format on
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rule_name << ": DTMIN " << c.lo << " DTMAX " << c.hi << " h " << c.h);
    GLOR.DTMIN = c.lo;
    GLOR.DTMAX = c.hi;
    const double got = sol_clamp_step(c.h, c.rule);
    if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(got)) << got;
    else EXPECT_EQ(bits(got), bits(c.want)) << got;
  }
  // The three answers for a step that is not a number, in [0.25, 4].
  GLOR.DTMIN = 0.25;
  GLOR.DTMAX = 4.0;
  EXPECT_TRUE(std::isnan(sol_clamp_step(kNan, kSolStepAsked)));
  EXPECT_EQ(sol_clamp_step(kNan, kSolStepProposed), 0.25);
  EXPECT_EQ(sol_clamp_step(kNan, kSolStepRepeat), 4.0);
  // An empty interval: the bound tested last wins, unless DTMIN's test is
  // skipped for a step above DTMAX.
  GLOR.DTMIN = 5.0;
  EXPECT_EQ(sol_clamp_step(4.5, kSolStepAsked), 5.0);
  EXPECT_EQ(sol_clamp_step(4.5, kSolStepProposed), 4.0);
  EXPECT_EQ(sol_clamp_step(4.5, kSolStepGearChoice), 4.0);
  EXPECT_EQ(sol_clamp_step(3.0, kSolStepGearChoice), 5.0);
}

// A rejected step is taken again from TIMEO, TIMEM in its middle.
TEST_F(Clock, RetryFromTheSameStart) {
  GLOR.TIMEO = 10.0;
  GLOR.TIMEN = 20.0;
  sol_retry_step(4.0);
  EXPECT_EQ(GLOR.TIMEO, 10.0);
  EXPECT_EQ(GLOR.TIMEN, 14.0);
  EXPECT_EQ(GLOR.DTIMEU, 4.0);
  EXPECT_EQ(GLOR.TIMEM, 12.0);
}

// A retried step's middle, TIMEO + h / 2 or SLFWBK's (h + 2 TIMEO) x 0.5:
// the same double for normal times (doubling and halving are exact), not
// for a TIMEO near the subnormal range, where h / 2 is rounded and 2 TIMEO
// is not; so SLFWBK keeps its own, bit for bit.
TEST_F(Clock, RetryMiddleOfSlfwbk) {
  const double starts[] = {0.0, -0.0, 1.0, 0.1, 1e9 + 0.3, 3.0e5, -7.25, 1e300, 86400.123456789, 1e-310};
  const double steps[] = {0.0, -0.0, 1.0, 0.1, 1e-3, 3.3, 1e-320, 5e-324, 1e290, 123.456};
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (double t0 : starts)
    for (double h : steps) {
      SCOPED_TRACE(::testing::Message() << "TIMEO " << t0 << " h " << h);
      GLOR.TIMEO = t0;
      sol_retry_step(h, SolRetryMiddle::kDoubledStart);
      EXPECT_EQ(bits(GLOR.TIMEM), bits((h + 2.0 * t0) * 0.5));
      EXPECT_EQ(GLOR.TIMEN, t0 + h);
      EXPECT_EQ(GLOR.DTIMEU, h);
      const double doubled = GLOR.TIMEM;
      sol_retry_step(h);
      EXPECT_EQ(bits(GLOR.TIMEM), bits(t0 + h / 2.0));
      if (t0 != 1e-310) {
        EXPECT_EQ(bits(GLOR.TIMEM), bits(doubled));
      }
    }
  GLOR.TIMEO = 1e-310;
  sol_retry_step(5e-324, SolRetryMiddle::kDoubledStart);
  const double doubled = GLOR.TIMEM;
  sol_retry_step(5e-324);
  EXPECT_NE(bits(GLOR.TIMEM), bits(doubled));
}

// The steps of a thermal routine's run: the first one placed towards the
// output time, each next one from the routine's proposal clamped to [DTMIN,
// DTMAX] (a NaN proposal taking DTMIN), on to TIMEND, where the routine is
// done; a step that cannot advance while TIMEND is still ahead ends the run.
TEST_F(Clock, ProposedStepsOfARunToTimend) {
  GLOR.TIMEO = 0.0;
  GLOR.TIMEND = 20.0;
  GLOR.OUTINT = 20.0;
  GLOR.DTIMEI = 3.0;
  GLOR.DTMIN = 2.0;
  GLOR.DTMAX = 8.0;
  clock.routine = "SLTEST";
  sol_clock_at_start();
  sol_first_step_to_end(clock);
  const double proposals[] = {kNan, 100.0, 0.5, 8.0};
  std::vector<double> ends{GLOR.TIMEN};
  for (double h : proposals) {
    if (GLOR.TIMEN >= GLOR.TIMEND) break;
    sol_next_proposed_step(clock, h);
    ends.push_back(GLOR.TIMEN);
  }
  // DTIMEI 3 (the first half of two steps up to 6), then DTMIN for the NaN
  // (half of 3..7), DTMAX for 100 (half of 5..20), DTMIN for 0.5 (half of
  // 12.5..16.5), and 8 takes the rest.
  EXPECT_EQ(ends, (std::vector<double>{3.0, 5.0, 12.5, 14.5, 20.0}));
  EXPECT_EQ(GLOR.DTIMEU, 5.5);
  // At TIMEND the routine is done: a step that does not advance is no error.
  sol_next_proposed_step(clock, 8.0);
  EXPECT_EQ(GLOR.TIMEO, 20.0);
  // Short of TIMEND with an output time that does not move on: fatal.
  GLOR.TIMEO = GLOR.TIMEN = 10.0;
  clock.next = 10.0;
  EXPECT_THROW(sol_next_proposed_step(clock, 8.0), plat::ProcessExit);
  EXPECT_NE(listing().find("Unrecoverable error condition in module SLTEST"), std::string::npos);
}

// A step end not after TIMEO ends the run naming the clock's routine,
// unless the routine is done.
TEST_F(Clock, StepThatCannotAdvance) {
  clock.routine = "SLTEST";
  GLOR.TIMEO = 5.0;
  GLOR.TIMEN = 5.0;
  sol_require_advance(clock, true);
  GLOR.TIMEN = 6.0;
  sol_require_advance(clock, false);
  GLOR.TIMEN = kNan;
  EXPECT_THROW(sol_require_advance(clock, false), plat::ProcessExit);
  const std::string l = listing();
  EXPECT_NE(l.find("Unrecoverable error condition in module SLTEST"), std::string::npos) << l;
}

// The end warnings: the share of the steps that decides, the message field
// and the codes.
TEST_F(Clock, EndWarnings) {
  struct Case {
    int count, steps;
    double share;
    int code;
    const char* tail;
  };
  // clang-format off
  const Case cases[] = {
      {1, 11, 0.1, 5, "in up to 10% of time steps"},
      {1, 10, 0.1, 6, "in more than 10% of time steps"},
      {1, 10, static_cast<double>(0.1f), 5, "in up to 10% of time steps"},  // 0.1f lies above 0.1
  };
  // clang-format on
  for (const Case& c : cases) {
    fresh_listing();
    EXPECT_EQ(sol_end_warning("SLCRNC", "DTPMAX", c.count, c.steps, 5, "S9Slve", 170, c.share), c.code);
    const std::string l = listing();
    EXPECT_TRUE(has_message(l, std::string("SLCRNC: DTPMAX exceeded ") + c.tail)) << l;
    EXPECT_TRUE(has_reference(l, "S9Slve", c.code));
  }
  fresh_listing();
  EXPECT_EQ(sol_end_warning("SLCRNC", "DTPMAX", 0, 10, 5, "S9Slve"), 0);
  EXPECT_EQ(listing().find("DTPMAX"), std::string::npos);
  // A shorter field cuts the text there.
  fresh_listing();
  sol_end_warning("FLTNTS", "RELXCA", 1, 2, 1, "FLTSIT", 20);
  const std::string l = listing();
  EXPECT_TRUE(has_message(l, "FLTNTS: RELXCA excee")) << l;
  EXPECT_FALSE(has_message(l, "FLTNTS: RELXCA exceeded")) << l;
}

}  // namespace
