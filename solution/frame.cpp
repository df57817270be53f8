/*
 * Carries out the frame steps that the transient solution routines share: naming the run in MODULE
 * and SOLVER, checking and defaulting the time control constants, taking the event list, closing
 * the run, and the end-of-run warnings. Each check reports through SETERX, naming the frame's
 * routine. It returns false after a refusal, so the caller can return at once. A cyclic run
 * (SOLVER beginning "CY") keeps its SOLVER both on entry and on release. sol_begin has to come
 * first, because the reports take f.routine and f.field from the frame, and sol_finish comes last.
 */
#include "solution/frame.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "modeldata/event_arrays.h"

// A SOLVER shorter than two characters gives a shorter view here, so it never compares equal to
// "CY".
bool sol_cyclic_run() { return GLOC.SOLVER.view().substr(0, 2) == "CY"; }

void sol_name_run(std::string_view routine, std::string_view solver) {
  GLOC.MODULE = routine;
  if (!sol_cyclic_run()) GLOC.SOLVER = solver;
}

void sol_release_solver() {
  if (!sol_cyclic_run()) GLOC.SOLVER = "";
}

void sol_begin(SolFrame& f, std::string_view routine, std::string_view solver, std::size_t field) {
  // The routine name is copied into the frame first. The clock's string_view then points at the
  // frame's own string and not at the caller's argument.
  f.routine = std::string(routine);
  f.clock.routine = f.routine;
  f.field = field;
  sol_name_run(f.routine, solver);
}

void sol_report(const SolFrame& f, std::string_view text, int severity, int code) {
  std::string t(text);
  // resize pads with blanks up to the routine's field width, or cuts a longer text down to it.
  t.resize(f.field, ' ');
  SETERX(t, severity, code, f.routine);
}

bool sol_end_after_start(const SolFrame& f, int severity, int code) {
  // The negated test also passes a NaN TIMEO or TIMEND, leaving those to the finite check. Equal
  // times fail it: with TIMEO = TIMEND = 0 the report is issued.
  if (!(GLOR.TIMEO >= GLOR.TIMEND)) return true;
  sol_report(
      f, f.routine + ": TIMEND is not greater than TIMEO@See Engineering Manual for control constant definitions",
      severity, code);
  return false;
}

bool sol_outint_defaulted() {
  if (!SDUNDF(GLOR.OUTINT)) return false;
  // For example, TIMEO 0 and TIMEND 3600 give OUTINT 3600, so the run's only output interval spans
  // the whole run.
  GLOR.OUTINT = GLOR.TIMEND - GLOR.TIMEO;
  return true;
}

void sol_outint_default(const SolFrame& f, int code, bool sentence) {
  if (!sol_outint_defaulted()) return;
  const std::string& r = f.routine;
  sol_report(f,
             r + ": Control constant OUTINT not specified@Default is TIMEND - TIMEO" +
                 (sentence ? ". See" : ", see") + " User Manual description of " + r +
                 " for a list of control constants",
             2, code);
}

void sol_not_specified(std::string_view routine, std::string_view name, int code) {
  // The shared refusal of a control constant, given a value it refuses.
  const RequiredValue value{name, std::numeric_limits<double>::quiet_NaN()};
  require_finite_constants(routine, std::span<const RequiredValue>(&value, 1), code);
}

bool sol_required(const SolFrame& f, std::span<const SolRequired> rows) {
  for (const SolRequired& r : rows) {
    // Defined rows are passed over, so an empty span, or one with nothing undefined, returns true.
    // Only the first undefined row is refused.
    if (!r.undefined) continue;
    // A row's own refusal takes the whole frame, while the shared one needs only the routine's
    // name.
    if (r.refuse != nullptr) r.refuse(f, r.name, r.code);
    else sol_not_specified(f.routine, r.name, r.code);
    return false;
  }
  return true;
}

void sol_settle_undefined_times() {
  // The loop goes through pointers into GLOR, so each undefined time is rewritten in place.
  for (double* t : {&GLOR.TIMEO, &GLOR.TIMEND, &GLOR.DTMIN, &GLOR.DTMAX})
    if (SDUNDF(*t)) *t = undefined_real();
}

bool sol_require_end_and_step(const SolFrame& f, int code, SolMaxStep dtmax, bool lower,
                              void (*refuse)(const SolFrame& f, std::string_view name, int code)) {
  // SDUNDF returns an int, so it is compared with zero to fill the bool field. `lower` chooses
  // only the spelling of the name.
  const SolRequired end{lower ? "timend" : "TIMEND", SDUNDF(GLOR.TIMEND) != 0, code, refuse};
  if (!sol_required(f, std::span<const SolRequired>(&end, 1))) return false;
  // With kAfterVariables1 this call accepts DTMAX as it stands; the routine asks for it later
  // through sol_require_max_step.
  return dtmax != SolMaxStep::kAtStart || sol_require_max_step(f, code, lower, refuse);
}

bool sol_require_max_step(const SolFrame& f, int code, bool lower,
                          void (*refuse)(const SolFrame& f, std::string_view name, int code)) {
  const SolRequired step{lower ? "dtmax" : "DTMAX", SDUNDF(GLOR.DTMAX) != 0, code, refuse};
  return sol_required(f, std::span<const SolRequired>(&step, 1));
}

bool sol_refuse_not_finite(std::string_view routine, int code, std::string_view name, double v, bool required,
                           bool lower) {
  std::string n(name);
  if (lower)
    for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (required) {
    // A constant the routine requires is refused through the shared text, with the name already
    // lowered if asked.
    const RequiredValue named{n, v};
    return require_finite_constants(routine, std::span<const RequiredValue>(&named, 1), code);
  }
  const std::string r(routine);
  std::string text = r + ": Control constant " + n + " is not a finite number@" + n + " = " +
                     (std::isnan(v) ? "NaN" : (v > 0.0 ? "Infinity" : "-Infinity")) +
                     "; see User Manual description of " + r + " for a list of control constants";
  // The width is fixed at 170 here, since only the routine's name is passed in and not its frame.
  text.resize(170, ' ');
  SETERX(text, 4, code, r);
  return false;
}

bool sol_require_finite_times(std::string_view routine, int code, SolDtimei dtimei, bool lower) {
  struct Time {
    const char* name;
    double value;
    bool read;
  };
  // The values are copied when the array is built, so the checks see the constants as they stand
  // at this call.
  const Time all[] = {{"TIMEO", GLOR.TIMEO, true},
                      {"TIMEND", GLOR.TIMEND, true},
                      {"DTIMEI", GLOR.DTIMEI, dtimei != SolDtimei::kNotRead},
                      {"OUTINT", GLOR.OUTINT, true},
                      {"DTMIN", GLOR.DTMIN, true},
                      {"DTMAX", GLOR.DTMAX, true}};
  for (const Time& t : all) {
    // A constant passes if it is not read, is undefined (so the finite test never sees the
    // marker), or is finite. The first one that fails ends the loop. For example, DTMIN =
    // +Infinity gives "DTMIN = Infinity".
    if (!t.read || SDUNDF(t.value) || std::isfinite(t.value)) continue;
    const bool required = std::string_view(t.name) == "DTIMEI" && dtimei == SolDtimei::kRequired;
    return sol_refuse_not_finite(routine, code, t.name, t.value, required, lower);
  }
  return true;
}

bool sol_require_positive_outint(std::string_view routine, int code) {
  // A NaN OUTINT also fails this comparison, so it is refused with the same text.
  if (GLOR.OUTINT > 0.0) return true;
  const std::string r(routine);
  std::string text = r +
                     ": Control constant OUTINT is not greater than zero@Output times would never advance, see "
                     "User Manual description of " +
                     r + " for a list of control constants";
  text.resize(170, ' ');
  SETERX(text, 4, code, r);
  return false;
}

// The clock's event list and its count are handed over to be filled from the frame's core.
bool sol_events(SolFrame& f) { return take_event_list(f.core, f.routine, f.clock.events, f.clock.nev); }

void sol_finish(const SolFrame& f) {
  // The clock is moved to TIMEND only when steps were to be computed.
  if (f.solve) sol_clock_at_end();
  sol_release_solver();
}

int sol_end_warning(std::string_view prefix, std::string_view what, int count, int steps, int code_low,
                    std::string_view routine, std::size_t field, double share) {
  if (count <= 0) return 0;
  // Example: 3 of 50 steps gives 0.06 < 0.1, so code_low is issued. With steps 0 and count above
  // 0, the division gives +infinity, which is never below share, so the "more than" text is
  // chosen.
  const bool few = static_cast<double>(count) / static_cast<double>(steps) < share;
  std::string text = std::string(prefix) + ": " + std::string(what) +
                     (few ? " exceeded in up to 10% of time steps" : " exceeded in more than 10% of time steps");
  text.resize(field, ' ');
  const int code = few ? code_low : code_low + 1;
  SETERX(text, 2, code, routine);
  return code;
}
