// The frame of the transient solution routines, thermal (SLCRNC, SLFWBK,
// SLFRWD, SLGEAR, SLGRDJ, SLMODE) and fluid (FLTNTS, FLTNTF, FLTMTS,
// FGENFI): the steps every one of them runs around its own work-space
// layout and its own step loop, each routine in its own order and with its
// own texts where it has them.
//
//   SolFrame f;                                   // records both core tops
//   sol_begin(f, "SLCRNC", "TRTH");               // MODULE, SOLVER
//   sol_settle_undefined_times();                 // undefined times as one value
//   sol_require_end_and_step(f, 7, SolMaxStep::kAtStart);  // TIMEND, DTMAX
//   sol_end_after_start(f, 3, 1);                 // the checks, in the
//   sol_outint_default(f, 2, ...);                //   routine's order
//   sol_required(f, rows);
//   sol_require_finite_times(f.routine, 7, SolDtimei::kRequired);
//   sol_events(f);                                // the event list
//   ... the routine's blocks, reserved through f.core and carved ...
//   (with SolMaxStep::kAfterVariables1: VARIABLES1, then
//    sol_require_max_step(f, 4))
//   sol_first_step(f.clock); ... the step loop on f.clock ...
//   sol_finish(f);                                // final times, SOLVER
//
// A routine's frame record derives from SolFrame and adds its own blocks
// (TrfFrame, FltFrame, FGENFI's). The core tops go back to their entry
// values when the frame goes out of scope (every return path, a fatal end
// that unwinds included).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "modeldata/global_arrays.h"
#include "solution/clock.h"

// State of one call of a transient routine.
struct SolFrame {
  gar_CoreGuard core;       // both tops go back when the frame ends
  SolClock clock;           // event list and output times
  std::string routine;      // MODULE, and the routine every message names
  std::size_t field = 170;  // the message field of the routine's reports
  bool solve = false;       // the steps are to be computed
};

// Whether the run is cyclic: SOLVER begins with "CY" (SOLCYC set it, and
// every solution routine leaves it as it is).
bool sol_cyclic_run();

// MODULE := routine; SOLVER := solver unless the run is cyclic. Every
// solution routine, steady or transient, names itself so.
void sol_name_run(std::string_view routine, std::string_view solver);

// SOLVER blanked unless the run is cyclic: the last act of every solution
// routine, on every return.
void sol_release_solver();

// Frame step 1: the routine's name in the frame (and its clock), the width
// of its message field, then sol_name_run.
void sol_begin(SolFrame& f, std::string_view routine, std::string_view solver, std::size_t field = 170);

// A report of the routine, blank-padded (or cut) to its message field,
// naming the routine; severity 4 ends the run.
void sol_report(const SolFrame& f, std::string_view text, int severity, int code);

// TIMEN not after TIMEO: "<routine>: TIMEND is not greater than TIMEO@See
// Engineering Manual for control constant definitions" with the routine's
// severity and code, and false. True when TIMEO < TIMEND (or either is not
// a number: the finite check refuses those).
bool sol_end_after_start(const SolFrame& f, int severity, int code);

// OUTINT undefined: OUTINT := TIMEND - TIMEO, and true. False (nothing
// changed) when it is defined.
bool sol_outint_defaulted();

// sol_outint_defaulted with the warning "<routine>: Control constant OUTINT
// not specified@Default is TIMEND - TIMEO, see User Manual description of
// <routine> for a list of control constants" (severity 2, code); with
// `sentence` (SLCRNC's wording) "... TIMEND - TIMEO. See User Manual ...".
void sol_outint_default(const SolFrame& f, int code, bool sentence = false);

// A control constant a routine requires: its name, whether it holds the
// undefined marker (false where the model does not need it) and the code of
// its refusal; refuse words the refusal where the routine has its own
// words, else it is the refusal every solution routine shares:
// "<routine>: Control constant <name> not specified@See User Manual
// description of <routine> for a list of required control constants"
// (require_finite_constants).
struct SolRequired {
  std::string_view name;
  bool undefined = false;
  int code = 0;
  void (*refuse)(const SolFrame& f, std::string_view name, int code) = nullptr;
};

// Refuses the first undefined constant of rows, in their order (severity 4
// ends the run); false after a refusal.
bool sol_required(const SolFrame& f, std::span<const SolRequired> rows);

// The shared refusal of a required control constant (SolRequired), severity
// 4 with `code`, naming the routine.
void sol_not_specified(std::string_view routine, std::string_view name, int code);

// The times the clock steps by, TIMEO, TIMEND, DTMIN and DTMAX, when
// undefined (the marker in the first word, whatever the other holds), are
// written in the one form of the undefined value with 0 in its other word,
// a number of about 1E-314: with the marker in both words the value is a
// non-number, on which the clock would never advance or reach TIMEND, and
// the tiny number is what the routines always took for an undefined time.
// A transient routine calls it first, before it compares TIMEO with TIMEND,
// so that both forms run alike.
void sol_settle_undefined_times();

// Where a transient routine asks for DTMAX. A routine that places its first
// step with DTMAX before it runs its first VARIABLES1 (SLCRNC, SLFWBK,
// FLTNTS, FLTMTS) asks at its start: a DTMAX set later could not bound that
// step. The others first read DTMAX after their first VARIABLES1 (SLFRWD,
// SLGEAR, SLGRDJ, SLMODE) or after the two that start them, SOLTYP blank
// and then "THERMAL" (FLTNTF, FGENFI), and ask there
// (sol_require_max_step), so that a model may set DTMAX in VARIABLES1.
enum class SolMaxStep { kAtStart, kAfterVariables1 };

// A transient run steps from TIMEO to TIMEND by steps that every transient
// routine bounds by DTMAX: an undefined TIMEND or DTMAX (either form of the
// marker; settled by then to about 1E-314) would leave a run with no end to
// reach, or steps shrunk to about 1E-314 (forced to DTMIN at best, whatever
// the routine's own step). An undefined TIMEND, then (with
// SolMaxStep::kAtStart) an undefined DTMAX, is refused with the routine's
// "not specified" refusal (SolRequired::refuse, or the shared one), severity
// 4 with `code`; `lower` writes the names in lower case, as FGENFI's texts
// do. A transient routine calls it right after sol_settle_undefined_times,
// before it compares TIMEO with TIMEND. False after a refusal.
bool sol_require_end_and_step(const SolFrame& f, int code, SolMaxStep dtmax, bool lower = false,
                              void (*refuse)(const SolFrame& f, std::string_view name, int code) = nullptr);

// The later ask of SolMaxStep::kAfterVariables1: DTMAX undefined (either
// form of the marker) when the routine is about to read it is refused as
// sol_require_end_and_step refuses it. A run without steps never gets here
// and needs no DTMAX. False after a refusal.
bool sol_require_max_step(const SolFrame& f, int code, bool lower = false,
                          void (*refuse)(const SolFrame& f, std::string_view name, int code) = nullptr);

// The refusal of control constant `name`, defined and not a finite number
// v, severity 4 with `code`, naming the routine: a constant the routine
// requires with the shared refusal (require_finite_constants, "... not
// specified@..."), one it reads but does not require with "<routine>:
// Control constant <name> is not a finite number@<name> = NaN; see User
// Manual description of <routine> for a list of control constants"
// (Infinity or -Infinity in place of NaN as v is). `lower` writes the name
// in lower case, as FGENFI's texts do. False.
bool sol_refuse_not_finite(std::string_view routine, int code, std::string_view name, double v, bool required,
                           bool lower = false);

// How a transient routine takes DTIMEI: not at all (it makes its own first
// step), as a constant it requires, or as one it reads when it is defined.
enum class SolDtimei { kNotRead, kRequired, kRead };

// Refuses, in the order TIMEO, TIMEND, DTIMEI (as `dtimei` says), OUTINT,
// DTMIN, DTMAX, the first of them that is defined and not a finite number
// (sol_refuse_not_finite with `code` and `lower`): only a required DTIMEI
// gets the shared "not specified" text. A time that is not finite is never
// reached and an infinite step never ends a run, so such a value would make
// the routine step for ever. An undefined one is not tested: the times the
// clock steps by are settled before (sol_settle_undefined_times), OUTINT is
// defaulted and a required DTIMEI refused as undefined. True when all pass.
bool sol_require_finite_times(std::string_view routine, int code, SolDtimei dtimei, bool lower = false);

// An OUTINT of zero or less would never move the output time on: it is
// refused with "<routine>: Control constant OUTINT is not greater than
// zero@Output times would never advance, see User Manual description of
// <routine> for a list of control constants" (severity 4, `code`; the run
// ends). True when OUTINT > 0.
bool sol_require_positive_outint(std::string_view routine, int code);

// The event list at the integer top of the frame's core (take_event_list);
// false after its shortage.
bool sol_events(SolFrame& f);

// The last frame step, on every return: the clock at TIMEND when the steps
// ran (sol_clock_at_end), then SOLVER released. (The core tops go back when
// f goes out of scope.)
void sol_finish(const SolFrame& f);

// End warning of a condition counted `count` times over `steps` steps:
// "<prefix>: <what> exceeded in up to 10% of time steps" (code code_low)
// when count / steps < `share`, else "... in more than 10% of time steps"
// (code code_low + 1); severity 2, blank-padded to `field` characters,
// naming `routine`. Returns the code it issued; nothing, and 0, when count
// <= 0.
int sol_end_warning(std::string_view prefix, std::string_view what, int count, int steps, int code_low,
                    std::string_view routine, std::size_t field = 170, double share = 0.1);
