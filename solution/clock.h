// The clock of the transient solution routines, thermal and fluid alike:
// the event list a routine pulls its times onto, its output times, and the
// one rule that places a step towards a bound, the one clamp of a step to
// [DTMIN, DTMAX]. The clock works on the control constants of time (TIMEO,
// TIMEN, TIMEM, DTIMEU; TIMEOT, TIMENT and DTIMUT of the thermal steps of
// FLTMTS), where the user's blocks see them.
//
// What stays with each routine: its own proposal of a step length, its own
// test of the end of its run, and what it does when a step cannot advance
// (ERROR naming the routine, through sol_require_advance, or a message of
// its own).
//
//   SolClock& c = frame.clock;                 // events taken by the frame
//   sol_first_step_to_end(c);                  // first output time and step
//   sol_mid_time();                            // TIMEM where the step's data is
//   ... a step from TIMEO to TIMEN ...
//   sol_retry_step(sol_clamp_step(h, kSolStepProposed));  // rejected: shorter
//   sol_outputs_if_due(c);                     // accepted: OUTPUTS when due
//   sol_next_proposed_step(c, h);              // TIMEO := TIMEN, the next step
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/array.h"

// The clock of one call of a transient routine: its event list, the
// nominal output time (TIMEO + k OUTINT) and the output time the steps aim
// at (the nominal one cut at TIMEND, pulled back onto an event); routine is
// named when a step cannot advance.
struct SolClock {
  plat::Vec1<const std::int32_t> events;  // numbers of the event arrays
  int nev = 0;
  double nominal = 0.0;
  double next = 0.0;
  std::string_view routine;
};

// ---- Output times -----------------------------------------------------------

// The output time the steps aim at: next := nominal cut at TIMEND (TIMEND
// also when nominal is not a number), pulled back by LEVTIM "OUTPUT" from
// `from`.
void sol_aim_output(SolClock& c, double from);

// The first output time of a run: nominal := TIMEO + OUTINT, then
// sol_aim_output from TIMEO.
void sol_first_output_time(SolClock& c);

// The output time after an output: the nominal time advances by OUTINT once
// when `reached` has reached it; then sol_aim_output from `from`.
void sol_next_output_time(SolClock& c, double reached, double from);

// The outputs of an accepted step: when TIMEN has reached c.next, OUTPUTS,
// then sol_next_output_time with TIMEN as OUTPUTS left it (both reached and
// from).
void sol_outputs_if_due(SolClock& c);

// The output at the start of a run: OUTPUTS with TIMEN (and TIMEM when
// with_timem is true) set to TIMEO, then both put back.
void sol_outputs_at_start(bool with_timem);

// ---- The step clamp -----------------------------------------------------------
//
// A step is held to [DTMIN, DTMAX] by one clamp, sol_clamp_step, under a
// rule that names what the routines' old tests differed in, so that each
// keeps its own answers: what a step that is not a number becomes; the
// order of the two tests, which decides the answer when DTMIN > DTMAX (the
// bound tested last wins, or with kMaxElseMin the test of DTMIN is skipped
// for a step above DTMAX); and whether a step equal to the bound that takes
// a NaN gets the bound's own value (the sign of its zero). The other test
// only ever moves a step beyond its bound: a NaN passes it, a step equal to
// its bound keeps its own value.

// What a step that is not a number becomes: kept, or taken by the test of
// DTMIN or of DTMAX to that bound (and then held by the other test).
enum class SolStepNan : unsigned char { kKept, kToMin, kToMax };

// The order of the two tests: DTMAX then DTMIN, DTMIN then DTMAX, or DTMAX
// and DTMIN only for a step not above DTMAX.
enum class SolStepOrder : unsigned char { kMaxThenMin, kMinThenMax, kMaxElseMin };

struct SolStepRule {
  SolStepNan nan = SolStepNan::kKept;
  SolStepOrder order = SolStepOrder::kMaxThenMin;
  // The test that takes a NaN also takes a step equal to its bound to the
  // bound's own value (without it, such a step keeps its own).
  bool bound_zero = false;
  // A bound that is not a number holds nothing, and a NaN step goes on to
  // the other bound; otherwise the test that takes a NaN to its bound makes
  // the step that NaN bound.
  bool nan_bound_skipped = false;
};

// The step the user asks for (DTIMEI; the Gear routines take DTMAX for an
// undefined one, and for FLTMTS it is the thermal step): lowered to DTMAX,
// then raised to DTMIN; a NaN stays.
inline constexpr SolStepRule kSolStepAsked{SolStepNan::kKept, SolStepOrder::kMaxThenMin, false, false};

// A step proposed from the changes of the last one (SLCRNC, SLFWBK, SLFRWD,
// SLMODE): raised to DTMIN, then lowered to DTMAX. A NaN, as 0 / 0 after a
// step without any change, becomes DTMIN.
inline constexpr SolStepRule kSolStepProposed{SolStepNan::kToMin, SolStepOrder::kMinThenMax, false, false};

// The Gear routines' new step after an order and step choice: DTMAX when
// above it, else DTMIN when below it; a NaN stays.
inline constexpr SolStepRule kSolStepGearChoice{SolStepNan::kKept, SolStepOrder::kMaxElseMin, false, false};

// The step FLTNTF shows at its start (its explicit limit as DTIMEI):
// max(DTMIN, min(h, DTMAX)), so that a NaN, and a step equal to DTMIN,
// becomes DTMIN.
inline constexpr SolStepRule kSolStepExplicitLimit{SolStepNan::kToMin, SolStepOrder::kMaxThenMin, true, false};

// The repeated step of FLTNTS and FLTNTF: min(h, DTMAX) with a NaN, and a
// step equal to DTMAX, taking DTMAX; then raised to DTMIN.
inline constexpr SolStepRule kSolStepRepeat{SolStepNan::kToMax, SolStepOrder::kMaxThenMin, true, false};

// The repeated sub-step of FLTMTS: max(h, DTMIN) with a NaN, and a step
// equal to DTMIN, taking DTMIN; then lowered to DTMAX.
inline constexpr SolStepRule kSolStepSubRepeat{SolStepNan::kToMin, SolStepOrder::kMinThenMax, true, false};

// FGENFI's next step: lowered to DTMAX, then raised to DTMIN; a bound that
// is not a number drops out, and a NaN step takes the first bound that is
// a number.
inline constexpr SolStepRule kSolStepTwoPhase{SolStepNan::kToMax, SolStepOrder::kMaxThenMin, false, true};

// h held to [DTMIN, DTMAX] under the rule.
double sol_clamp_step(double h, SolStepRule rule);

// ---- Steps ------------------------------------------------------------------
//
// The times of the steps, TIMEO, TIMEN, TIMEM and DTIMEU (and FLTMTS's
// TIMEOT, TIMENT and DTIMUT), are written here and nowhere else in the
// library but where a routine's own rule needs it
// (each such line says why): FGENFI's marks of DTIMEU before its first step,
// and the Gear routines' order and step choice.

// The placement rule. The end of a step of length s from `start` towards
// `bound`: at most two steps ahead (start + 2 s) and never past `bound`,
// pulled back by LEVTIM "TIMESTEP" from `start` onto an event, and, when
// what is left lies more than one step ahead, its half ((end + start) x
// 0.5), so that the rest up to an output or event time is taken in one
// piece or in two equal ones.
double sol_step_end(const SolClock& c, double start, double bound, double s);

// The step from TIMEO to `end`: TIMEN := end; DTIMEU := TIMEN - TIMEO.
// TIMEM is left to the caller.
void sol_step_to(double end);

// The step from TIMEO of length s towards `bound`: sol_step_to(sol_step_end).
void sol_place_step(const SolClock& c, double bound, double s);

// The first step of a run: the first output time (sol_first_output_time);
// DTIMEU := DTIMEI clamped as kSolStepAsked; then the step placed towards
// the output time.
void sol_first_step(SolClock& c);

// The first step of a thermal routine: sol_first_step, then
// sol_require_advance with the routine done once TIMEO has reached TIMEND
// (a step end not after TIMEO while TIMEND is still ahead: a step of zero
// length, one lost in the rounding of TIMEO, a zero or negative OUTINT, a
// time that is not a number). TIMEM is left to the caller.
void sol_first_step_to_end(SolClock& c);

// An accepted step's end becomes the next one's start: TIMEO := TIMEN.
void sol_accept_step();

// The next step after an accepted one, of length s: sol_accept_step;
// DTIMEU := s; then the step placed towards the output time.
void sol_next_step(const SolClock& c, double s);

// The next step of a thermal routine from the length h it proposes:
// sol_next_step with h clamped as kSolStepProposed, then the test of
// sol_first_step_to_end. TIMEM is left to the caller.
void sol_next_proposed_step(const SolClock& c, double h);

// Where a retried step puts TIMEM, its middle: TIMEO + h / 2, or SLFWBK's
// (h + 2 TIMEO) x 0.5. Doubling and halving are exact for normal numbers,
// so the two are the same double but for a TIMEO near the subnormal range
// (h / 2 rounded there, 2 TIMEO not) or above half the largest double
// (where 2 TIMEO overflows); SLFWBK keeps its own for those.
enum class SolRetryMiddle : unsigned char { kHalfStep, kDoubledStart };

// A rejected step taken again from the same TIMEO with the step h: DTIMEU
// := h; TIMEN := TIMEO + h; TIMEM := the middle.
void sol_retry_step(double h, SolRetryMiddle middle = SolRetryMiddle::kHalfStep);

// DTIMEU := h without a step placed: the step the output at a routine's
// start shows (the stability figure, or the step the routine will take).
void sol_show_step(double h);

// TIMEM := (TIMEO + TIMEN) x 0.5, the middle of the step being made: the
// time whose data a trapezoidal or midpoint step takes for the whole step.
void sol_mid_time();

// TIMEM := TIMEN, the end of the step being made: the time whose data the
// passes of a Crank-Nicolson step take for the step's end.
void sol_end_time();

// TIMEM := the double just below TIMEN: the end of the step being made,
// where the equations of a backward-difference step hold, seen from within
// the step. Data that follow the time smoothly take their value at the end;
// a switch at the end (a rule "off while TIMEM >= 100" and a step that ends
// at 100) is not in force yet in that step, and is from the next one on.
void sol_before_end_time();

// TIMEM := TIMEO, the start of the step being made: the time of the data
// the start of a Crank-Nicolson step is evaluated with.
void sol_start_time();

// The thermal step of FLTMTS, which its sub-steps cover: TIMEOT := t, its
// start; then TIMENT from TIMEOT with the step s towards c.next by the
// clock's rule (sol_step_end); DTIMUT := TIMENT - TIMEOT.
void sol_thermal_step_from(double t);
void sol_place_thermal_step(const SolClock& c, double s);

// TIMEM := (TIMEOT + TIMENT) x 0.5, the middle of FLTMTS's thermal step,
// whose data the thermal update takes for the whole of it; returns the
// TIMEM it replaced (the sub-step's), which sol_mid_time_back puts back.
double sol_thermal_mid_time();
void sol_mid_time_back(double timem);

// The step times an evaluation between steps sees: TIMEN := t and TIMEM
// := the double just below t (an output interpolated at t, which sees the
// data of the step that ends there); returns the times it replaced, which
// sol_times_back puts back.
struct SolTimes {
  double timen = 0.0;
  double timem = 0.0;
};
SolTimes sol_times_before(double t);
void sol_times_back(const SolTimes& kept);

// The step times VARIABLES1 sees when a routine asks it for the state at
// the instant just before t, within a step: TIMEO, TIMEN and TIMEM all the
// double just below t (DTIMEU kept), so that a statement deciding by any
// of them or by the middle of the step answers for that instant; returns
// the times it replaced, which sol_instant_back puts back.
struct SolInstant {
  double timeo = 0.0;
  SolTimes times;
};
SolInstant sol_instant_before(double t);
void sol_instant_back(const SolInstant& kept);

// TIMEO := t: a run that starts again from t (each cycle of a cyclic run,
// and the start time given back after the last).
void sol_start_at(double t);

// TIMEN := TIMEM := TIMEO: the clock at the start, before any step is
// placed.
void sol_clock_at_start();

// TIMEM := TIMEN := TIMEO := TIMEND: the clock after a run.
void sol_clock_at_end();

// A step end that does not lie after TIMEO while the routine is not done
// (a step of zero length, one lost in the rounding of TIMEO, a time that is
// not a number) would repeat the same step for ever: the run ends there
// through ERROR naming c.routine. `done` is the routine's own end test.
void sol_require_advance(const SolClock& c, bool done);
