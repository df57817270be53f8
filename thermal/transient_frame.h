// What the thermal transient routines (SLCRNC, SLFWBK, SLFRWD, SLGEAR,
// SLGRDJ, SLMODE) share beyond the frame of solution/frame.h: their frame
// record, TrfFrame (the shared frame with the first words of the routine's
// own blocks), their order of the frame's checks and work space (trf_open),
// the services at the start of a run (VARIABLES1, the node copies, the
// stability figure: trf_start_services) and S5CSGM, the smallest time
// constant C / sum G (CSGMIN, NCSGMN).
//
// Each routine moves the clock itself, on f.clock, through
// solution/clock.h: its first step (sol_first_step_to_end), TIMEM where its
// method takes its data (sol_start_time, sol_mid_time, sol_end_time), a
// rejected step again (sol_retry_step), the outputs of an accepted step
// (sol_outputs_if_due) and the next step from its proposal
// (sol_next_proposed_step). The event arrays (SGTEVT, LEVTIM) live in
// modeldata/event_arrays.h, the node-copy list (SSNCNT) in
// modeldata/node_copies.h, the linked-list walks (SUNPAK, SUNPAK2) in
// modeldata/list_walks.h.
//
//   TrfFrame f;                                  // records both core tops
//   const auto req = trf_required_constants();   // NLOOP, DTIMEI, RELXCA
//   if (!trf_open(f, "SLCRNC", true, req, {7}, 6, gar_dystor_line, 9 * nt,
//                 nt + ngf + ngl + ngr)) { sol_finish(f); return; }
//   // blocks: gar_dynamiccorereal.from(f.real_first, ...), ...int.from(f.int_first, ...)
//   sol_first_step_to_end(f.clock); sol_start_time();
//   trf_start_services(); sol_outputs_at_start(false);
//   ... steps: after each accepted step V20001(); sol_outputs_if_due(f.clock);
//       sol_next_proposed_step(f.clock, h); ... at the end sol_end_warning(...)
//   sol_finish(f);                               // final times, SOLVER
//
// The core tops go back to their entry values when the TrfFrame goes out of
// scope (every return path, a fatal end included).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "core/control_constants.h"
#include "solution/frame.h"
#include "thermal/thermal_constants.h"
#include "thermal/thermal_network.h"
#include "thermal/thermal_views.h"

// ---- Services ---------------------------------------------------------

// CSGMIN = 1.0E38, then the smallest C(i) / g over the solved ("D") nodes
// with |C| and |g| at least 1e-37, g the node's linearised conductance sum
// at the temperatures t (SDGSUM); NCSGMN its node index (first smallest
// wins; unchanged when no node qualifies). Fluid neighbours count as
// boundaries at their temperatures. A node whose C / g is at most `held`
// (the routines whose step is this figure: trf_held_tau, below which they
// hold a node in its balance) takes no part; a `held` that is not a number
// leaves every node in.
void S5CSGM(const ThNetwork& net, ThCReals t, double& csgmin, int& ncsgmn,
            double held = std::numeric_limits<double>::quiet_NaN());

// Whether the explicit and modal routines (SLFRWD, SLMODE), whose step is
// the network's smallest time constant, hold a node of capacitance c and
// linearised conductance sum g in its balance as a node without
// capacitance: its time constant c / g is negligible within the shortest
// step the run may take, at most kThNegligibleTauShare of DTMIN. Their
// steps would otherwise shrink to that time constant (a crawl of many
// orders of magnitude), or, at DTMIN, swing the node away from its balance
// until the run ends.
inline double trf_held_tau() { return kThNegligibleTauShare * GLOR.DTMIN; }
inline bool trf_below_dtmin(double c, double g) { return std::fabs(c) <= trf_held_tau() * g; }

// ---- Frame helpers ----------------------------------------------------

// The run-time constants (TIMEO, TIMEND, DTIMEI, OUTINT, DTMIN, DTMAX) that
// a transient routine refuses when they are defined and not finite numbers
// (sol_require_finite_times), and the code of that fatal message (also
// the code of an undefined TIMEND or DTMAX, sol_require_end_and_step). dtimei is
// true for the routines that require DTIMEI, false for those that do not
// take it as given: SLFRWD computes its own, the Gear routines take one
// that is undefined or not a number as DTMAX. max_step says where DTMAX is
// asked for: at the start (SLCRNC, SLFWBK, which place their first step
// before their first VARIABLES1), or after that block (SLFRWD, SLGEAR,
// SLGRDJ, SLMODE, right after trf_start_services: sol_require_max_step).
struct TrfFinite {
  int code;
  bool dtimei = true;
  SolMaxStep max_step = SolMaxStep::kAtStart;
};

// The thermal routine's frame: the shared frame (core, clock, checks) with
// the first words of the routine's own real and integer blocks.
struct TrfFrame : SolFrame {
  int real_first = 0;  // first word of the routine's real blocks
  int int_first = 0;   // first word of the routine's integer blocks (after the events)
};

// NLOOP (code 3), DTIMEI (4) and RELXCA (5) as they stand: the required
// constants of SLCRNC, SLFWBK and SLMODE.
std::array<SolRequired, 3> trf_required_constants();

// Frame steps 1 to 4: MODULE = routine, SOLVER = "TRTH" unless it begins
// with "CY"; the undefined times settled (sol_settle_undefined_times); the
// checks (TIMEND undefined, and DTMAX where finite.max_step asks for it
// now: severity 4 with finite.code, sol_require_end_and_step; TIMEND not after TIMEO: severity 3, code 1, the run
// goes on without steps; OUTINT undefined: defaulted to TIMEND - TIMEO with
// the severity-2 message, code 2, worded as SLCRNC words it when
// crnc_wording is true; the first undefined constant of `required`:
// severity 4 with its code; then the first run-time constant of `finite`
// defined, not finite); the event list at the integer top; the work space of
// nreal real and nint integer words above it (shortage: severity 4 with
// work_code and the text ending work_ending). Every message names the
// routine. Returns f.solve: true when the steps are to be computed.
bool trf_open(TrfFrame& f, std::string_view routine, bool crnc_wording, std::span<const SolRequired> required,
              TrfFinite finite, int work_code, std::string_view work_ending, std::int64_t nreal, std::int64_t nint);

// VARIABLES1, SSNCNT on the temperatures, S5CSGM on the model (CSGMIN,
// NCSGMN); with `hold`, the nodes trf_below_dtmin holds take no part.
void trf_start_services(bool hold = false);

// A message padded with blanks to n characters (the routines' message
// fields).
std::string trf_padded(std::string_view text, std::size_t n);

// The report that a step's passes ran out (NLOOP): `text`, its Problem and
// Current action parts, then as its Info part the largest change of the
// last pass (RELXCC, against RELXCA) and the step (TIMEO to TIMEN), and as
// its Context the node of that change (NRLXCC, MESBLD); in a field of 255
// characters, severity 3. Its repeats are counted as one message's.
void trf_nloop_report(std::string_view text, int code, std::string_view routine);
