// The clock of the transient solution routines, thermal and fluid alike:
// the event list a routine pulls its times onto, its output times, and the
// one rule that places a step towards a bound. The clock works on the
// control constants of time (TIMEO, TIMEN, TIMEM, DTIMEU; TIMEOT, TIMENT and
// DTIMUT of the thermal steps of FLTMTS), where the user's blocks see them.
//
// What stays with each routine: its own proposal of a step length, its own
// test of the end of its run, and what it does when a step cannot advance
// (ERROR naming the routine, through sol_require_advance, or a message of
// its own).
//
//   SolClock& c = frame.clock;                 // events taken by the frame
//   sol_first_step(c);                         // first output time and step
//   ... a step from TIMEO to TIMEN ...
//   sol_retry_step(h);                         // rejected: again, shorter
//   sol_outputs_if_due(c);                     // accepted: OUTPUTS when due
//   sol_next_step(c, sol_asked_step(GLOR.DTIMEI));  // TIMEO := TIMEN, place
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

// ---- Steps ------------------------------------------------------------------

// The step the user asks for: h lowered to DTMAX, then raised to DTMIN
// (h = DTIMEI for every routine but the Gear ones, which take DTMAX for an
// undefined DTIMEI).
double sol_asked_step(double h);

// A proposed step: h raised to DTMIN (a value that is not a number, as 0 / 0
// after a step without any change, becomes DTMIN), then lowered to DTMAX.
double sol_limited_step(double h);

// The placement rule. The end of a step of length s from `start` towards
// `bound`: at most two steps ahead (start + 2 s) and never past `bound`,
// pulled back by LEVTIM "TIMESTEP" from `start` onto an event, and, when
// what is left lies more than one step ahead, its half ((end + start) x
// 0.5), so that the rest up to an output or event time is taken in one
// piece or in two equal ones.
double sol_step_end(const SolClock& c, double start, double bound, double s);

// The step from TIMEO of length s towards `bound`: TIMEN := sol_step_end;
// DTIMEU := TIMEN - TIMEO. TIMEM is left to the caller.
void sol_place_step(const SolClock& c, double bound, double s);

// The first step of a run: the first output time (sol_first_output_time);
// DTIMEU := sol_asked_step(DTIMEI); then the step placed towards the output
// time.
void sol_first_step(SolClock& c);

// An accepted step's end becomes the next one's start: TIMEO := TIMEN.
void sol_accept_step();

// The next step after an accepted one, of length s: sol_accept_step;
// DTIMEU := s; then the step placed towards the output time.
void sol_next_step(const SolClock& c, double s);

// A rejected step taken again from the same TIMEO with the step h: DTIMEU
// := h; TIMEN := TIMEO + h; TIMEM := TIMEO + h / 2.
void sol_retry_step(double h);

// TIMEM := (TIMEO + TIMEN) x 0.5, the middle of the step being made: the
// time whose data a trapezoidal or midpoint step takes for the whole step.
void sol_mid_time();

// TIMEM := TIMEN, the end of the step being made: the time at which the
// equations of a backward-difference step hold.
void sol_end_time();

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
