// The check of one run of a random model against its reference, and the
// bounds it holds each routine to.
//
// The Gear routines (SLGEAR, SLGRDJ) place every switch within their steps,
// so their temperatures must lie within 0.01 K of the reference at every
// output, whatever the switches, beyond what they are off without any
// switch: each step's error estimate is held to RELXCA of its weight (the
// largest absolute temperature, Tabs), so N steps may drift by N RELXCA
// Tabs; kGearDrift times that covers the outputs interpolated from the
// history and the steps the order choice grows (on 300 models without
// rules or heaters the largest drift seen was 1.6 times N RELXCA Tabs).
// A load switched in time (the window of a statement, its edges given as
// event times) is no letter: the routines end a step on it but carry their
// history across it, so it costs them what it costs the others (below).
// The generated Gear runs use RELXCA 1E-7.
//
// SLCRNC, SLFWBK and SLFRWD take a switch at a step's start or end: a
// switch that falls within a step of length h comes in up to h late or
// early. At the switch every node's rate dT/dt jumps by at most J (the
// reference measures J at each switch, before and after it), so a switch
// misplaced by up to h leaves the temperatures off by at most h J; the
// network conducts heat from hot to cold (its conductance matrix is an
// M-matrix), so such an offset spreads without growing, and the offsets of
// several switches add. The scheme itself is off by a step's worth of the
// fastest change as well (the explicit step is of first order; the
// generated SLCRNC runs take no node with capacitance as arithmetic): h R
// with R the largest |dT/dt| of the reference (nodes without capacitance
// included). So at time t
//   |T - Tref| <= 0.01 K + h R + sum over the reference's switches up to
//   t + h of h J,
// h the largest step the run took. A node never needs more than the range
// its reference temperature covers plus 2 h R (a switch one step off can
// carry it one step beyond), which bounds the sum where many switches
// come.
//
// Heaters: under the Gear routines the on-time must match the reference's
// to 1 s plus 0.1 % of the heater's life plus, for each switch of the
// heater, the time its reading takes to cross the routine's temperature
// bound at the rate the reference's reading crosses the band there (the
// routines place a switch where their own temperatures cross: a reading
// crossing at r K/s comes up to bound / r early or late, 15 s for a
// crossing at 1E-3 K/s), and the switch count must match to one more for
// each of the heater's cycles that allowance spans (a thermostat cycling
// 1811 times in 4796 s, its instants shifted by the steps' error, may gain
// or lose a few); under the others the on-time must lie within 5 % of the
// reference's plus one step per switch that is more than two steps from
// the next (a heater whose band is crossed within a step has its switches
// counted as the step applied them, so only its on-time is held), and the
// count to one where every gap between switches exceeds two steps. A
// proportional heater whose reading stays within its band for more than
// 1 % of its life regulates: it counts as on while it gives any power, so
// a solution that dithers about its off temperature switches it on and off
// at will; its counters are not held.
//
// A routine's fatal end, a crash, a run killed for taking too long, or a
// heater the statements defined that the run lost, is a failure whatever
// the temperatures.
//
// Two classes of the Gear routines' temperatures are limits of their method
// that docs/GENERATED_PROGRAM.md states, told from the others: a TIMEM
// window of a rule shorter than the run's longest step, without an event
// array at its edges (a step may pass over it with no VARIABLES1 inside:
// nothing shows the switch), and a model that the routine takes beyond the
// bound without its rules and heaters too (its own accuracy: its error
// test never rejects a step, and on some networks its error outgrows
// kGearDrift N RELXCA Tabs, up to 45 times N RELXCA Tabs on 5,000 models
// without rules or heaters).
#pragma once

#include <string>
#include <vector>

#include "random_models/harness.h"
#include "random_models/model.h"
#include "random_models/reference.h"

namespace rmodel {

constexpr double kGearDrift = 3.0;

struct Verdict {
  bool pass = true;
  bool rejected = false;  // the model has no reference: not a verdict on the routine
  std::string cls;        // the failure's class
  std::string detail;     // the worst exceedance, readable
  double ratio = 0.0;     // the largest |T - Tref| / bound of the run's temperatures
};

// The check of a run (r under routine `routine`) against the reference.
Verdict check(const Model& m, Routine routine, const RunResult& r, const Reference& ref);
// SOLCYC's run against the periodic state.
Verdict check_cyclic(const Model& m, const RunResult& r, const Periodic& p);

// The whole check of one model under one routine: the run isolated, the
// reference, the verdict.
struct Checked {
  RunResult run;
  Verdict verdict;
};
// The references one model needs under its routines: every routine writes
// its outputs at the same times, so one reference serves all of them but
// those whose statements defined a heater in VARIABLES2 at another step
// end. A cache is for one model.
struct ReferenceCache {
  std::vector<std::pair<RunResult, Reference>> kept;  // the run's times and definitions, and their reference
  const Reference* find(const RunResult& r) const;
};
Checked check_model(const Model& m, Routine routine, double timeout = 60.0, ReferenceCache* cache = nullptr);

}  // namespace rmodel
