/*
 * Moves the run's clock, held in GLOR: each step runs from TIMEO to TIMEN, TIMEM is set to the
 * evaluation time, and DTIMEU is the step length. SolClock tracks output times. nominal advances
 * by OUTINT on a fixed grid, and next is nominal capped at TIMEND and then handed to LEVTIM with
 * the clock's events. A proposed step is clamped to DTMIN and DTMAX, and its end is kept at or
 * before the next output time. Callers that save times with the *_before and thermal mid-time
 * calls must put them back with the matching *_back call.
 */
#include "solution/clock.h"

#include <cmath>
#include <limits>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "model/generated_program.h"
#include "modeldata/event_arrays.h"

// ---- Output times -----------------------------------------------------------

void sol_aim_output(SolClock& c, double from) {
  // For example, with TIMEO 0, OUTINT 3 and TIMEND 10, nominal 12 gives a next output time of 10,
  // so the last output falls on the end time.
  c.next = c.nominal <= GLOR.TIMEND ? c.nominal : GLOR.TIMEND;
  LEVTIM(c.events, "OUTPUT", c.nev, from, c.next);
}

void sol_first_output_time(SolClock& c) {
  c.nominal = GLOR.TIMEO + GLOR.OUTINT;
  sol_aim_output(c, GLOR.TIMEO);
}

void sol_next_output_time(SolClock& c, double reached, double from) {
  // nominal advances only after it has been reached. An earlier output, where LEVTIM placed next
  // ahead of nominal, leaves the grid unchanged.
  if (reached >= c.nominal) c.nominal += GLOR.OUTINT;
  sol_aim_output(c, from);
}

void sol_outputs_if_due(SolClock& c) {
  // Because the test is negated, a NaN in TIMEN or next produces no output.
  if (!(GLOR.TIMEN >= c.next)) return;
  OUTPUT();
  sol_next_output_time(c, GLOR.TIMEN, GLOR.TIMEN);
}

// OUTPUT sees the start time and, when with_timem is set, also TIMEM equal to the start time; both
// are restored afterwards.
void sol_outputs_at_start(bool with_timem) {
  const double timen = GLOR.TIMEN, timem = GLOR.TIMEM;
  GLOR.TIMEN = GLOR.TIMEO;
  if (with_timem) GLOR.TIMEM = GLOR.TIMEO;
  OUTPUT();
  GLOR.TIMEN = timen;
  if (with_timem) GLOR.TIMEM = timem;
}

// ---- Steps ------------------------------------------------------------------

namespace {

// The test of one bound b (DTMAX when upper, else DTMIN): whether it moves
// the step h to b. takes_nan: the test that takes a NaN step to its bound.
bool moves(double h, double b, bool upper, bool takes_nan, const SolStepRule& r) {
  if (r.nan_bound_skipped && std::isnan(b)) return false;
  // Plain comparisons are false for a NaN step, so that step keeps its value.
  if (!takes_nan) return upper ? b < h : b > h;
  // The negated comparisons move a NaN step to the bound. With bound_zero, a step equal to the
  // bound also counts as moved, which stops kMaxElseMin from testing DTMIN.
  if (r.bound_zero) return upper ? !(h < b) : !(h > b);
  return upper ? !(h <= b) : !(h >= b);
}

}  // namespace

double sol_clamp_step(double h, SolStepRule rule) {
  const double lo = GLOR.DTMIN, hi = GLOR.DTMAX;
  const bool nan_lo = rule.nan == SolStepNan::kToMin || rule.nan_bound_skipped;
  const bool nan_hi = rule.nan == SolStepNan::kToMax || rule.nan_bound_skipped;
  const auto hold = [&](bool upper) {
    const bool m = upper ? moves(h, hi, true, nan_hi, rule) : moves(h, lo, false, nan_lo, rule);
    if (m) h = upper ? hi : lo;
    return m;
  };
  switch (rule.order) {
    case SolStepOrder::kMaxThenMin:
      hold(true);
      hold(false);
      break;
    case SolStepOrder::kMinThenMax:
      hold(false);
      hold(true);
      break;
    case SolStepOrder::kMaxElseMin:
      // When DTMAX < DTMIN, a step above DTMAX ends at DTMAX and is not raised to DTMIN.
      if (!hold(true)) hold(false);
      break;
  }
  return h;
}

double sol_step_end(const SolClock& c, double start, double bound, double s) {
  const double ahead = start + 2.0 * s;
  double end = bound < ahead ? bound : ahead;
  LEVTIM(c.events, "TIMESTEP", c.nev, start, end);
  // Halving makes the two remaining steps equal. For example, start 0, s 4 and bound 7 give 3.5
  // rather than 4 followed by 3.
  if (end > start + s) end = (end + start) * 0.5;
  return end;
}

void sol_step_to(double end) {
  GLOR.TIMEN = end;
  GLOR.DTIMEU = GLOR.TIMEN - GLOR.TIMEO;
}

void sol_place_step(const SolClock& c, double bound, double s) {
  sol_step_to(sol_step_end(c, GLOR.TIMEO, bound, s));
}

void sol_first_step(SolClock& c) {
  sol_first_output_time(c);
  GLOR.DTIMEU = sol_clamp_step(GLOR.DTIMEI, kSolStepAsked);
  sol_place_step(c, c.next, GLOR.DTIMEU);
}

void sol_first_step_to_end(SolClock& c) {
  sol_first_step(c);
  // When TIMEO has already reached TIMEND, a step that does not advance is not an error.
  sol_require_advance(c, GLOR.TIMEO >= GLOR.TIMEND);
}

void sol_accept_step() { GLOR.TIMEO = GLOR.TIMEN; }

void sol_next_step(const SolClock& c, double s) {
  // The step is accepted first, so the new step starts at the old end.
  sol_accept_step();
  GLOR.DTIMEU = s;
  sol_place_step(c, c.next, s);
}

void sol_next_proposed_step(const SolClock& c, double h) {
  sol_next_step(c, sol_clamp_step(h, kSolStepProposed));
  sol_require_advance(c, GLOR.TIMEO >= GLOR.TIMEND);
}

void sol_retry_step(double h, SolRetryMiddle middle) {
  GLOR.DTIMEU = h;
  GLOR.TIMEN = GLOR.TIMEO + h;
  // The two forms are equal in exact arithmetic, but they may round differently.
  GLOR.TIMEM = middle == SolRetryMiddle::kHalfStep ? GLOR.TIMEO + h / 2.0 : (h + 2.0 * GLOR.TIMEO) * 0.5;
}

void sol_mid_time() { GLOR.TIMEM = (GLOR.TIMEO + GLOR.TIMEN) * 0.5; }

void sol_show_step(double h) { GLOR.DTIMEU = h; }

void sol_end_time() { GLOR.TIMEM = GLOR.TIMEN; }

// This is the largest double below TIMEN.
void sol_before_end_time() { GLOR.TIMEM = std::nextafter(GLOR.TIMEN, -std::numeric_limits<double>::infinity()); }

void sol_start_time() { GLOR.TIMEM = GLOR.TIMEO; }

void sol_thermal_step_from(double t) { GLOR.TIMEOT = t; }

void sol_place_thermal_step(const SolClock& c, double s) {
  GLOR.TIMENT = sol_step_end(c, GLOR.TIMEOT, c.next, s);
  GLOR.DTIMUT = GLOR.TIMENT - GLOR.TIMEOT;
}

double sol_thermal_mid_time() {
  const double kept = GLOR.TIMEM;
  GLOR.TIMEM = (GLOR.TIMEOT + GLOR.TIMENT) * 0.5;
  // Returns the old TIMEM, to be passed to sol_mid_time_back.
  return kept;
}

void sol_mid_time_back(double timem) { GLOR.TIMEM = timem; }

SolTimes sol_times_before(double t) {
  const SolTimes kept{GLOR.TIMEN, GLOR.TIMEM};
  GLOR.TIMEN = t;
  sol_before_end_time();
  return kept;
}

void sol_times_back(const SolTimes& kept) {
  GLOR.TIMEN = kept.timen;
  GLOR.TIMEM = kept.timem;
}

SolInstant sol_instant_before(double t) {
  const SolInstant kept{GLOR.TIMEO, sol_times_before(t)};
  // The result is a zero-length step just before t; sol_instant_back restores the clock.
  GLOR.TIMEN = GLOR.TIMEM;
  GLOR.TIMEO = GLOR.TIMEM;
  return kept;
}

void sol_instant_back(const SolInstant& kept) {
  GLOR.TIMEO = kept.timeo;
  sol_times_back(kept.times);
}

void sol_start_at(double t) { GLOR.TIMEO = t; }

void sol_clock_at_start() {
  GLOR.TIMEN = GLOR.TIMEO;
  GLOR.TIMEM = GLOR.TIMEO;
}

void sol_clock_at_end() {
  GLOR.TIMEM = GLOR.TIMEND;
  GLOR.TIMEN = GLOR.TIMEND;
  GLOR.TIMEO = GLOR.TIMEND;
}

void sol_require_advance(const SolClock& c, bool done) {
  // Because the test is negated, NaN times also raise the error.
  if (!(GLOR.TIMEN > GLOR.TIMEO) && !done) ERROR(c.routine);
}
