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
// Heaters. The thermostat state of an on/off heater (htr_define, transient
// mode 1) switches a heat source as a letter switches a conductor, with the
// state as the rule's memory; the routines hold the heaters defined when
// their step loop starts (htr_update heats by the state the step is solved
// with and leaves the rule's decision) and treat each state as a letter of
// their record, without the status-changed flag: placed, kept and reported
// as below. An output shows the heaters as the step solved them.
//
// Status changes. Which nodes are solved is read from the status letters
// after each VARIABLES1 of the corrector and kept for the rest of the step:
// the history update, the outputs interpolated in the step, the order and
// step choice and the next prediction work on the nodes the step was solved
// for. The history of a node that was not solved holds its past
// temperatures, not differences, and a history that spans a change of the
// network holds the kink of the change; so when the status-changed flag is
// set and a node's status class (solved, boundary, absent) or a
// conductor's activity did change, the corrector that sees it first places
// the switch within the step (s5_statuses of gear.cpp: the search there
// states what it reads and writes back): VARIABLES1 is asked for the state
// at instants within the step, each from the letters the step started with
// and the temperatures of the step moved on to the instant, and the step
// is placed to end at the last instant without the switch, solved with the
// letters and the history it started with; the next step, from there,
// takes the switch from its start and keeps it. A switch at the step's
// start (within the resolution of the search), or one made in VARIABLES2
// or in an output's VARIABLES1 (in force from the end of the step just
// accepted), restarts the history from the last accepted solution: order
// 1, one level, the first step the network as the switch leaves it
// suggests. The temperatures the step itself gave the nodes (prediction,
// corrector passes, probes) go back to the accepted solution; a
// temperature the user's statements set with the switch stays, while what
// they set in the probes of a search that placed the step before it goes
// back. The restarted step's corrector passes count from the first again;
// a VARIABLES1 of it that switches back a letter it took from its start is
// overruled when one probe shows the switch back at the step's start (the
// first time in the step; a switch back later in the step is placed as any
// switch), and the start of the next step that switches it back again
// ends the run with the corrector's failure naming the node, conductor or
// heater whose switch chatters. The step from a located switch takes it
// from its start; one of heaters alone only when their rules give it one
// resolution after that start (a band defined again between the steps may
// not). A flag that changed no letter is cleared and
// costs nothing; more than NLOOP restarts of one step end the run with the
// corrector's failure.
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
  // it, a change with the flag once it is placed (s5_statuses).
  ThLetterWatch letters;
  // The change being placed: the positions whose class or activity a
  // VARIABLES1 changed, the letters it left there and, by node index from
  // 0, the temperatures to restart from should the change come in at the
  // step's start (the accepted solution, with what the statements set) and
  // the part of each solved node's temperature at the step's end that the
  // step's own correction gave (0.0 for the others). Positions outside the
  // change that a probe of the search moved go back through `extra`. Heap,
  // sized once per call.
  std::vector<int> changed, extra;
  std::vector<char> changed_to;
  std::vector<double> with_change, correction;
  // The temperatures and slab 9 of the corrector pass that showed the
  // change, by node index from 0, while probes run (place_change).
  std::vector<double> pass_t, pass_given;
  // A switch located within a step: that step was placed to end at
  // switch_lo with the letters it started with, which it keeps against a
  // VARIABLES1 that shows the switch at the `located` positions again; the
  // next one takes the change from its start (not a number when none is
  // located).
  double switch_lo = 0.0;
  std::vector<int> located;
  // A change taken from the start of the step at taken_at (the history
  // restarted there): its positions, which the step keeps; a VARIABLES1 of
  // the step that switches one back is overruled (overruled set). When the
  // step is accepted they become kept_before, kept_since (taken_at) and
  // kept_end (the next step's start): a change at that start that switches one of them back, after
  // the step overruled it, is a switch that chatters.
  double taken_at = 0.0, kept_since = 0.0, kept_end = 0.0;
  std::vector<int> kept, kept_before;
  bool overruled = false, overruled_before = false;
  // The restart of a history after a switch (restart_step of gear.cpp):
  // the nodes near the switch, marked (1) and listed; the prediction of the
  // history that ends, by node index from 0; the thermal nodes each
  // conductor joins (two words by conductor position, made when one first
  // switches). Heap, sized once per call.
  std::vector<unsigned char> marks;
  std::vector<int> near, ends;
  std::vector<double> first;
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
  // Point corrector (slgrdj.h): the solved nodes without capacitance,
  // balanced within each pass; the temperatures at the pass's start (by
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
// the node is interpolated through the value the step gave it.
void S5OUTP(GearState& g);
// Order and step choice.
void S5ORDR(GearState& g);

// History set-up of a step loop: the solved nodes from the status letters
// (the status-changed flag cleared), slab 1 from the temperatures, weights
// 1.0, differences 0.0, order 1, empty coefficient store (the history times
// are set by the caller).
void s5_start(GearState& g);
// Right after each VARIABLES1 of a corrector: compares the status letters
// and the held heaters' thermostat states with the record (a node letter
// changed without the status-changed flag is taken as it is) and, when the
// flag is set, the activity letters too (the flag cleared). A change is
// placed: the step is placed to end at the last instant without it, found
// by asking VARIABLES1 at instants of the step (the history kept), or the
// change comes in at the step's start, where the history restarts with
// it; true, and the corrector starts again with VARIABLES1 for the new
// step. A VARIABLES1 that switches back a letter the step took from its
// start is overruled when a probe shows that switch back at the step's
// start (false, or true after the probe: the pass again from the same
// temperatures); one that does so at the start of the next step after it
// was overruled ends the run, naming the node, conductor or heater whose
// switch chatters.
bool s5_statuses(GearState& g);
// After an accepted step (its VARIABLES2 and outputs): a letter switched
// with the status-changed flag, or a heater's state that VARIABLES2
// changed (a heater defined again), comes in at the step's end, where the
// history restarts with it.
void s5_between_steps(GearState& g);
// Passes of prediction, the given corrector and the error test until
// TIMEND or a stop; after pass 2,000,000,001 the fatal message names the
// routine in g.name and reports from `loop`.
void s5_passes(GearState& g, void (*corrector)(GearState&), std::string_view loop);

// The driver shared by SLGEAR and SLGRDJ: entry checks, event list, work
// space, start output and first step, then the step loop; restores both
// dynamic-core tops and SOLVER on every return.
void s5_drive(std::string_view name, void (*loop)(GearState&));
