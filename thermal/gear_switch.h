// The switches of the Gear routines (SLGEAR, SLGRDJ): a status or activity
// letter that the user's statements change with the status-changed flag,
// the thermostat of an on/off heater or the regime of a proportional one
// (thermal/letter_watch.h), or a heater's definition, found
// within the step that shows it, the step ended there, the history
// restarted with it, and a switch that undoes itself at once reported.
// As stiff integrators keep their root finding behind its own interface,
// the step (thermal/gear.h) calls this unit at three points only: after
// each VARIABLES1 of a corrector pass (s5_statuses), between two steps
// (s5_between_steps) and when a step is accepted (gear_switch_accepted).
//
// A step is solved with the letters it started with. When a VARIABLES1 of
// its corrector shows other letters, the switch is located within the
// step by the search (gear_search, a function of the step's times, its
// resolution and a probe, which returns an instant): each probe asks
// VARIABLES1 for an instant t of the step what a pass of the step at t
// would present to it:
//   - the temperatures of the step moved on to t (the history's
//     prediction at t and the share of the step's own correction), the
//     tied nodes copied from them (SSNCNT);
//   - the letters the step started with, every on/off heater held at the
//     state it started the step with (those defined during the call too),
//     each heater's decision taken after the user's statements have run,
//     so that a heater measured on a boundary a statement sets sees that
//     instant's boundary;
//   - TIMEO, TIMEN and TIMEM all just below t;
// and afterwards puts back everything the call changed: the letters, the
// temperatures, the heater records (a heater it defined is forgotten), the
// user constants (a one-shot rule's memory), the status-changed flag.
//
// Then, with lo the last instant found without the switch:
//   - lo after the step's start: the step is placed to end at lo with the
//     letters and the history it started with ("located"); a VARIABLES1 of
//     that step that shows the same switch again leaves it to the next
//     step, which takes it from its start without a search;
//   - lo at the step's start: the switch comes in at the start, with the
//     letters and the temperatures the showing VARIABLES1 left (a
//     temperature the step itself gave a node goes back to the accepted
//     solution), and the history restarts there ("taken": order 1, one
//     level, the first step the network as the switch leaves it suggests).
// A switch made between steps (in VARIABLES2, in an output's VARIABLES1,
// or a heater defined or defined again there) is taken at the step's end.
// A heater defined by the statements during a corrector pass comes in at
// the start of that step.
//
// A switch that undoes itself: in the step that took a switch at its start,
// a switch back of the same letter within one resolution of that start
// (found by the first probe, one resolution after the start, on the
// step's own state) holds the taken switch for one resolution: the step
// is placed to end there. When the switch back, taken at the start of the
// next step, is undone again within one resolution, the letter chatters:
// the run ends with the corrector's failure, naming the node, the
// conductor or the heater and the time. Beyond that, more than NLOOP
// restarts of one step's corrector end the run (gear_jacobian.h).
#pragma once

#include <cstdint>
#include <vector>

#include "casedata/heaters.h"

struct GearState;

// ---------------------------------------------------------------------------
// The search.

// A probe: whether VARIABLES1, asked for the instant just before t from the
// step's own state, shows the switch. A reference to a callable, kept for
// the length of one search.
class GearProbe {
 public:
  template <class F>
  explicit GearProbe(F& f) : ctx_(&f), call_([](void* c, double t) { return (*static_cast<F*>(c))(t); }) {}
  bool operator()(double t) const { return call_(ctx_, t); }

 private:
  void* ctx_;
  bool (*call_)(void*, double);
};

// The span searched: the step from t0 to t1, the resolution to which the
// switch is placed, the instant the search starts from (t0, or an instant
// known without the switch) and whether the instant one resolution after
// t0 is asked first (the step took a switch at its start, which the one
// shown may undo).
struct GearSpan {
  double t0 = 0.0, t1 = 0.0, res = 0.0, from = 0.0;
  bool start_first = false;
};

// What the search found: the last instant known without the switch (t0:
// the switch comes in at the step's start), whether an instant within the
// step showed it (when none did, t1 alone did, or nothing: a rule whose
// memory lies outside the letters), and the probes it took.
struct GearFound {
  double lo = 0.0;
  bool seen = false;
  int probes = 0;
};

// Where within the step the switch lies. Asks, at most once each:
//   - with start_first, one resolution after t0;
//   - while kThGearSwitchConfirms tries last, the roundest time (zero, else
//     a multiple of the largest unit 5, 2 or 1 times a power of ten) of the
//     span between the last instant without the switch and the first with
//     it, t0 itself included (tried one resolution after it: a switch at a
//     time that ended the last step); after a time without the switch, the
//     instant one resolution later, so that a switch at a time a statement
//     names is found in two or three probes;
//   - then the roundest time of the middle half of that span (the span at
//     most three quarters as long each time), down to the resolution;
//   - when no instant showed the switch, t1 itself.
// A step no longer than one resolution is not searched: t0.
GearFound gear_search(const GearSpan& span, GearProbe shows);

// How closely a switch is placed within the step from TIMEO to TIMEN:
// DTMIN, or kThGearSwitchShare of the step when DTMIN is smaller.
double gear_switch_resolution();
// The instant one resolution after t (the next double when the resolution
// lies below t's last digit, far from time zero).
double gear_one_after(double t, double res);

// ---------------------------------------------------------------------------
// The record.

// What a VARIABLES1 may change in a heater record (the update, or a
// definition made again), kept while a probe runs.
struct GearHeaterState {
  double onTemperature, offTemperature, measuredTemperature, heaterPower, demandPower;
  std::int32_t thermostatState, isOn, wasOn;
};

struct GearSwitch {
  // The switch being placed: the positions (thermal/letter_watch.h) whose
  // class, activity or state a VARIABLES1 changed and the letters it left
  // there; by node index from 0, the temperatures to restart from should
  // it come in at the step's start (the accepted solution, with what the
  // statements set) and the part of each solved node's temperature at the
  // step's end that the step's own correction gave (0.0 for the others).
  std::vector<int> changed, scratch;
  std::vector<char> changed_to;
  // The letters at the changed positions of the earliest probe of the
  // search that showed the switch, its instant (+infinity: none) and
  // whether it showed a definition: the switch that probe shows is the one
  // placed (a letter the VARIABLES1 that started the search showed besides,
  // which switches later in the step, or a proportional heater's regime
  // seen past the other edge of its band, is left to the steps that reach
  // it).
  std::vector<char> early_to;
  double early_at = 0.0;
  bool early_defined = false;
  std::vector<double> with_change, correction;

  // The state of the corrector pass that showed the switch, put back after
  // every probe: temperatures and slab 9 by node index from 0, every status
  // and activity letter (nodes, then GL, GR, GF), each heater's record, the
  // last heater of the list, the real and integer user constants.
  std::vector<double> pass_t, pass_given, pass_reals;
  std::vector<std::int32_t> pass_ints;
  std::vector<char> pass_letters;
  std::vector<GearHeaterState> pass_heaters;
  htr_HeaterRecord* pass_last = nullptr;

  // The heaters the statements defined in the VARIABLES1 that showed the
  // switch, taken out of the heater list while the switch is placed (a
  // probe shows the definition when its VARIABLES1 defines a heater):
  // linked as they were defined, null when none. Freed with the record
  // should the run end while they are out.
  htr_HeaterRecord* defined = nullptr;
  // The heaters (of either transient rule) a restart brings in, defined
  // at its instant.
  std::vector<const htr_HeaterRecord*> brought;
  GearSwitch() = default;
  GearSwitch(const GearSwitch&) = delete;
  GearSwitch& operator=(const GearSwitch&) = delete;
  ~GearSwitch() { htr_free(defined); }

  // A switch located ahead: the step was placed to end at located_at with
  // the letters it started with; the next one takes the switch at the
  // `located` positions (and the heaters defined there, when
  // located_definition) from its start (not a number when none).
  double located_at = 0.0;
  std::vector<int> located;
  bool located_definition = false;
  // The switch taken at the start of the step at taken_at (the history
  // restarted there): its positions.
  double taken_at = 0.0;
  std::vector<int> taken;
  // The positions a step held for one resolution against their switch
  // back at its start (`holding`, while the step runs), and, once it is
  // accepted, those the step that ended at held_end held.
  std::vector<int> holding, held;
  double held_end = 0.0;

  // The restart of a history (restart_step): the nodes near the switch,
  // marked (1) and listed; the prediction of the history that ends, by
  // node index from 0; the thermal nodes each conductor joins (two words
  // by conductor position, made when one first switches).
  std::vector<unsigned char> marks;
  std::vector<int> near, ends;
  std::vector<double> first;
};

// ---------------------------------------------------------------------------
// The step's side.

// Sizes the record's scratch for the call (once, before the step loop).
void gear_switch_size(GearState& g);
// A new history from the accepted solution: nothing located or taken.
void gear_switch_forget(GearState& g);
// The VARIABLES1 of a corrector pass: the tied nodes copied from the
// pass's temperatures, then the block, then the proportional heaters
// decided again from the temperatures the statements left (a boundary
// they set from the time: htr_proportional_after_statements), as every
// VARIABLES1 the routines ask (probes and outputs too) is followed.
void s5_variables1(GearState& g);
// Right after each VARIABLES1 of a corrector: compares the status letters
// and the on/off heaters' decisions with the record (a node letter changed
// without the status-changed flag is taken as it is) and, when the flag is
// set, the activity letters too (the flag cleared); takes a heater defined
// by the statements into the record. A switch is placed as the head of this
// file says: true, and the corrector starts again with VARIABLES1 for the
// new step; false when there is none or the step keeps its letters against
// it.
bool s5_statuses(GearState& g);
// After an accepted step (its VARIABLES2 and outputs): a letter switched
// with the status-changed flag, a heater's state that a definition
// changed, or a heater defined there, comes in at the step's end, where
// the history restarts with it.
void s5_between_steps(GearState& g);
// When a step is accepted (before its history update): what it held
// against a switch back, for the next step's start.
void gear_switch_accepted(GearState& g);
// The bound of the next step's end: the switch located ahead when it lies
// between TIMEO and TIMEND (so that a step shortened on its way there does
// not cross it), else TIMEND.
double gear_switch_bound(const GearState& g);
