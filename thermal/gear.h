// The Gear solution of the thermal network: a variable-order (1 to 6),
// variable-step backward-differentiation integration of
//   C dT/dt = Q + sum G (Tj - Ti) + sum sigma GR (Tj^4 - Ti^4)
// from TIMEO to TIMEND.
//
// The history of accepted solutions is kept as modified divided differences
// in a ring of eight slabs of the work space W (borrowed from the real stack
// of the dynamic core). Each step predicts from the history, corrects (the
// Newton corrector of gear_jacobian.h for SLGEAR, the point iteration of
// slgrdj.h for SLGRDJ), tests a local error estimate and, every k + 2
// accepted steps, chooses a new order and step. Output times are not hit by
// the steps: the outputs are interpolated from the history.
//
// Time-dependent data. The equations of a step hold at its end: every
// VARIABLES1 of the corrector sees TIMEM just below TIMEN, the end of the
// step being attempted (retries included), so that the loads of the
// analysis case, the heaters' time laws and the user's statements stand
// for the time the step solves for, while a switch at the step's end (a
// statement "off while TIMEM >= 100" and a step that ends at 100) comes
// into force in the next step. An interpolated output sees TIMEN at the
// output time and TIMEM just below it, as a step that ends there.
//
// Only nodes of status "D" are integrated; every other node keeps what the
// user's blocks and the node-copy list set. A connection to a fluid node is
// a boundary at that fluid node's temperature.
//
// Switches. Which nodes are solved, which conductors act and which on/off
// heaters heat is read from the letters after each VARIABLES1 of the
// corrector and kept for the rest of the step: the history update, the
// outputs interpolated in the step, the order and step choice and the
// next prediction work on the letters the step was solved with. A switch
// of them is found within the step, the step ended there and the history
// restarted with it: thermal/gear_switch.h, whose record the state holds
// (GearState::sw). An output shows the heaters as the step solved them.
// A temperature the user's statements set in the VARIABLES2 of an
// accepted step (a node held at a value from then on) stands from the
// step's end: the outputs interpolated within the step show the node as
// the step solved it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "solution/clock.h"
#include "thermal/counting_list.h"
#include "thermal/gear_switch.h"
#include "thermal/letter_watch.h"
#include "thermal/sparse_lu.h"
#include "thermal/thermal_network.h"
#include "thermal/thermal_views.h"

// User-callable transient routine (EXECUTION block).
void SLGEAR();

// Everything the step loop and its services work on for one call. The
// control constants are read and written in GLOR/GLOI directly, so that the
// user's blocks see and change them during the integration.
struct GearState {
  // The network: counts, temperatures, capacitances, statuses, conductors
  // and letters, the linked list and its node-copy tail, heat sources.
  ThNetwork net;

  // The work space W(1 .. lenw): slab s holds W(s*nt + 1 .. s*nt + nt);
  // slabs 1..8 history ring (absolute temperatures in the newest,
  // differences in the others), 9 history term, 10 residual / increment, 11
  // error weights, 12 onwards the corrector's matrix or diagonal. Outside
  // the corrector's use of it (from the prediction to the next VARIABLES1
  // of the corrector, and from each corrector update to the next) slab 9
  // holds the temperature the step last gave each solved node, a NaN for
  // every other node: a node whose temperature still equals it was not set
  // by the user's statements since. From the VARIABLES2 of an accepted step
  // to the next prediction it holds, for each node the step solved, how far
  // that VARIABLES2 moved its temperature (0.0 for the other nodes), and
  // moved2 says whether any moved.
  std::int64_t lenw = 0;
  ThReals w;

  // The letters the step is solved with (the record of letter_watch.h):
  // read at the start of the call; a node letter changed without the
  // status-changed flag is taken into it after the VARIABLES1 that shows
  // it, a switch once it is placed (gear_switch.h).
  ThLetterWatch letters;
  // The switches: what is being placed, located ahead, taken at the
  // step's start or held against a switch back (gear_switch.h).
  GearSwitch sw;
  // The step the order and step choice last chose (the first step of the
  // call before it), which placement towards outputs, events and switches
  // leaves alone; accepted steps of the current history.
  double nominal = 0.0;
  int history_steps = 0;

  // The Newton corrector's matrix (gear_jacobian.h): the pattern and order
  // of its factorisation, the nodes they were made for (1 for a solved
  // node, by node index from 0) and, per word of the linked connection
  // list, where the entry of the conductor named there goes among the
  // values (-1 for none). Heap, made when the set of solved nodes changes.
  ThSparseLu lu;
  std::vector<unsigned char> lusolved;
  std::vector<std::int64_t> luslot;
  // The first position of the last factorisation whose pivot was zero or
  // not finite (0 when none), for the report of a pass that failed.
  int pivot = 0;

  // The routine that runs ("SLGEAR" or "SLGRDJ"): names its own messages.
  std::string_view name = "SLGEAR";
  // Slab 10 holds the increments by node index (the point corrector) rather
  // than compacted in solved-node order (the Newton corrector).
  bool bynode = false;

  // The frame's clock, which the steps and outputs of the call move on: its
  // event list and output times. Its output time is the next output the
  // steps interpolate (+infinity after the one at TIMEND); its nominal time
  // is not a number when OUTINT does not advance it.
  SolClock* clock = nullptr;

  // Method state.
  int k = 1;          // order
  int r = 1;          // ring level of the newest accepted solution
  int hist = 0;       // 1 once a step has been accepted
  int evalcount = 0;  // accepted steps since the last order and step choice
  int converged = 0;  // set by the corrector
  int stop = 0;       // set when a step cannot be retried
  int nd = 0;         // solved nodes (counted by the corrector)
  double th[9] = {};  // history times TH(1..8)
  double c[9] = {};   // coefficients c(1..8)
  double alpha = 0.0;
  double prev = 0.0;    // point corrector: largest increment of the previous pass
  // The solved nodes that follow their balance (s5_follows_balance), as
  // the point corrector balances them within each pass and an output after
  // a jump does (both routines; sized once per call). Point corrector
  // (slgrdj.h): the temperatures at the pass's start (by
  // node index from 0); the absolute temperature of each thermal node and
  // then each fluid node, and its fourth power, for the pass; the entries
  // of the compact connection list that count under the letters of
  // `letters_seen` (the node statuses, then the GL, GR and GF activities,
  // as the pass found them), and the masks they were made with; the
  // history term of the step being corrected (by node index from 0), with
  // the alpha and the TIMEN it was formed with (S6JINT). Heap, sized once
  // per call.
  std::vector<int> steady;
  std::vector<double> pass_start, abs_t, abs_t4;
  ThCountingStore counting_store;
  ThCountingList counting;
  std::vector<std::int32_t> counting_masks;
  std::vector<char> letters_seen;
  bool counting_made = false;
  std::vector<double> history_term;
  double history_alpha = 0.0, history_timen = 0.0;
  bool moved2 = false;  // the VARIABLES2 of the step just accepted moved a solved node's temperature
  // The last heater of the list before the VARIABLES2 of the step just
  // accepted (null: none), and whether that VARIABLES2 defined heaters
  // after it: they heat from the step's end.
  const htr_HeaterRecord* heater_before2 = nullptr;
  bool defined2 = false;
  // The newest time of the history at which the heat flows may have jumped
  // (the start of a history restarted with a switch, or the end of a step
  // placed on an event time): the solved nodes without capacitance, whose
  // temperatures follow them at once, are not interpolated across it (not
  // a number: none).
  double jump = 0.0;

  // Helpers.
  static int ring(int x) { return ((x - 1) % 8 + 8) % 8 + 1; }
  double& TH(int i) { return th[i]; }
  double& C(int i) { return c[i]; }
  // Value i of slab s.
  double& slab(int s, int i) { return w(static_cast<std::int64_t>(s) * net.nt + i); }
  bool solved(int i) const { return letters.is_solved(i); }
};

// Step loop of SLGEAR: sets up the history and runs passes of prediction,
// correction and error test until TIMEND (or a stop).
void S5SLVE(GearState& g);
// Prediction of the step to TIMEN from the history (nothing before the first
// accepted step).
void S5PRED(GearState& g);
// Error test after the corrector: accepts (VARIABLES2, S5STUP) or sets up a
// shorter retry (S5TSET).
void S5CHCK(GearState& g);
// Retry of a rejected step with the proposed step h (fatal at DTMIN).
void S5TSET(GearState& g, double h);
// After an accepted step: history update, outputs due, weights, order and
// step choice, and the next step end.
void S5STUP(GearState& g);
// History update with the accepted solution at TIMEN.
void S5STAK(GearState& g);
// Interpolated output at the next output time, its VARIABLES1 and OUTPUTS
// with TIMEN at that time and TIMEM just below it (as a step that ends
// there sees them); tied targets take their sources' temperatures at
// it (interpolated, or set by that VARIABLES1). A temperature that the step's
// VARIABLES2 set on a node the step solved stands from the step's end on:
// the node is interpolated through the value the step gave it. A solved
// node without capacitance is brought to its balance at the output's time
// when the polynomial reaches back across a jump of the heat flows
// (GearState::jump).
void S5OUTP(GearState& g);
// Order and step choice.
void S5ORDR(GearState& g);

// Temperatures of every node back to the newest accepted solution;
// `routine` names the loop guard.
void s5_restore_temperatures(GearState& g, std::string_view routine);
// Slab 9 from the temperatures the step has just given the solved nodes (a
// NaN for the others), so that a restart can tell them from temperatures
// the user's statements set afterwards.
void s5_note_step_temperatures(GearState& g);
// The next step end from TIMEO with the step s, placed towards `limit` by
// the clock's rule, and TIMEM just below it.
void s5_next_step_end(GearState& g, double limit, double s);
// The history from the accepted solution at TIMEO, one level deep: slab 1
// from the temperatures, weights 1.0, differences 0.0, order 1, an empty
// coefficient store; nothing located or taken. The letters are left as
// the record holds them.
void s5_start_history(GearState& g);

// History set-up of a step loop: the solved nodes from the status letters
// (the status-changed flag cleared), slab 1 from the temperatures, weights
// 1.0, differences 0.0, order 1, empty coefficient store (the history times
// are set by the caller).
void s5_start(GearState& g);
// Passes of prediction, the given corrector and the error test until
// TIMEND or a stop; after pass 2,000,000,001 the fatal message names the
// routine in g.name and reports from `loop`.
void s5_passes(GearState& g, void (*corrector)(GearState&), std::string_view loop);

// The driver shared by SLGEAR and SLGRDJ: entry checks, event list, work
// space, start output and first step, then the step loop; restores both
// dynamic-core tops and SOLVER on every return.
void s5_drive(std::string_view name, void (*loop)(GearState&));
