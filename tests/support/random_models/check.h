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
// A switch a reading decides comes where the run's own reading crosses
// the limit; that reading may stand off the reference's by its drift (the
// bound less the 0.01 K), so the switch may come that drift over the
// reading's rate r early or late, its offset that time J (below, without
// the step: they locate it). The generated Gear runs use RELXCA 1E-7.
//
// SLCRNC, SLFWBK and SLFRWD take a switch at a step's start or end: a
// switch that falls within a step of length h comes in up to h late or
// early. At the switch every node's rate dT/dt jumps by at most J (the
// reference measures J at each switch, before and after it), so a switch
// misplaced by up to h leaves the temperatures off by at most h J; the
// network conducts heat from hot to cold (its conductance matrix is an
// M-matrix), so such an offset spreads without growing, and the offsets of
// several switches add. A switch that a reading decides (a temperature
// crossing a limit) comes where the run's reading crosses: that reading
// stands off the reference's by up to the bound e of its nodes at the
// switch, so the switch may come e / r later or earlier besides, r the
// reading's rate there (the reference measures it); its offset is then
// (h + e / r) J, the move never beyond the run's end. A proportional
// heater's power moves across its band, continuously: the reference counts
// its reading's crossing of a limit of the band as a switch whose J is the
// heater's power over its power node's capacitance, of which a step that
// decides the power once takes the share its reading crosses in that time.
// The scheme itself is off by a step's worth of the fastest change as well
// (the explicit step is of first order): h R with R the largest |dT/dt| of
// the reference (nodes without capacitance included). So at time t
//   |T - Tref| <= 0.01 K + h R + sum over the reference's switches up to
//   t + h of (h + e / r) J,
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
// or lose a few); where the reference's reading lingers within the run's
// drift of a limit for more than 1 % of the heater's life (a proportional
// heater's reading settling on its off temperature), the run may switch it
// at any step, and its count is not held. Under the others the counters count what the steps applied
// (heater_long_steps_test holds them to that heat), which the reference's
// switch times bound: each of the heater's n switches may come a step
// late or early, and a reading off by e moves them by the time the
// reference's reading spends within e of a limit it switches at (near_time);
// so the on-time must lie within 5 % of the reference's plus h (1 + n) plus
// that time, whether the band is crossed within a step or not. A heater that
// switches itself on and off lags at most a step at each switch, and the
// lags add up: where every gap between its switches exceeds two steps its
// count must match to one plus n h over the shortest gap plus one switch a
// step while its reading stands within e of a limit. A proportional heater
// whose reading stays within its band for more than 1 % of its life
// regulates: it counts as on while it gives any power, so a solution that
// dithers about its off temperature switches it on and off at will; its
// counters are not held.
//
// SOLCYC: the state after the cycles must lie within the per-period bound
// of its routine, carried over the periods as the reference's contraction
// says; a routine that takes switches at step ends may move a period's end
// by that bound from one cycle to the next, so where the bound exceeds the
// cycles' tolerance its cycles need not settle within MAXCYC (the state is
// still held to the bound). The Gear routines choose each cycle's steps
// from where it starts, so the period's end moves from cycle to cycle by
// their own error over it (the loads switched in time included, which
// they carry their history across): their cycles need not settle where
// the largest change of the last ten cycles stays within the period's
// bound (on 12 of the 16 such runs of 5,000 models, 0.013 K to 5.4 K, all
// within it), and fail to where it exceeds it. A node a rule holds for the whole period keeps
// the temperature an earlier period held it at: it is held to the bound of
// the first period, and its error reaches the other nodes as a boundary's
// would. SOLCYC leaves the state its last cycle ended with, as the last
// step solved it, with the loads, letters and heaters of the instant just
// before the period's end; the next period starts with those of its start.
// Where one of them switches at the period's end (a load's window that
// closes with the period), a node that follows its balance at once (no
// capacitance) stands otherwise at the two: the state is held to the
// nearer of them (the three such nodes the check found stood 0.85 K to
// 9.1 K from the start's balance, within 0.02 K of the end's). A group of
// nodes joined to no boundary during the period has no periodic state of
// its own (its heat is a memory of the start): no reference.
//
// Limits: a failure under SLCRNC, SLFWBK or SLFRWD of one of these kinds is
// a limit of the routines' method that the guides state, listed apart
// (Verdict::limit): a heater whose own power carries its reading across
// its whole band within a step of the run (its thermostat, decided once a
// step, swings the node instead of holding it); a load or boundary wave
// shorter than ten steps (the steps sample it); a node with capacitance
// whose time constant falls within ARITH x the step under SLCRNC (balanced
// as if it had none); and a reading that passes a switch's limit within
// the bound (the reference switches otherwise with every limit moved by the
// bound either way): the run may take the other branch.
//
// A routine's fatal end, a crash, a run killed for taking too long, or a
// heater the statements defined that the run lost, is a failure whatever
// the temperatures.
//
// Classes of the Gear routines' temperatures that are limits of their
// method that docs/GENERATED_PROGRAM.md states, told from the others: a
// TIMEM window of a rule shorter than the run's longest step, without an
// event array at its edges (a step may pass over it with no VARIABLES1
// inside: nothing shows the switch); a switch that a boundary the
// statements set decides and that the same rule or heater makes again
// within less than the run's longest step (likewise: the steps see the
// letters only at their own VARIABLES1, and a solution that the switches
// leave smooth asks for no shorter step), or that a boundary decides alone
// where it passes the limit and is back over it within that step (a band
// keeps the new state after it; the step may pass over the excursion),
// listed apart, the first two also
// where they take SOLCYC's periodic state over a Gear routine beyond its
// bound (a step that passes over a window in every cycle leaves the state
// of a model without it); and a model that
// the routine takes beyond the bound without its rules and heaters too
// (a conductor that a rule switches for good at the start taken with its
// letter switched: that is the network the run solves; its own accuracy:
// its error test never rejects a step, and on some networks its error
// outgrows kGearDrift N RELXCA Tabs, up to 6 times N RELXCA Tabs on
// 5,000 models without rules or heaters), listed apart
// where the run with them is off by at most kOwnAccuracySwitched times
// what the network alone is. Where every switch the model can make falls
// at a known instant (no heater, no rule that reads a temperature), an
// output after the last of them within 0.01 K of the reference shows the
// switches placed: from there the run integrates the network alone, with
// its letters fixed, from the reference's state, and an error that grows
// after that output is the routine's own accuracy too, listed apart,
// whatever the network without its rules does (its steps, and so its
// error, differ from the run's). A failure at a node without capacitance
// that a proportional heater heats while its reading stands within its
// band, within the bound plus the heater's gain (its power over its band,
// over the node's conductance sum) times the run's error of the reading
// there, is listed apart too: the gain magnifies an error of the reading
// that lies within its bound.
#pragma once

#include <string>
#include <vector>

#include "random_models/harness.h"
#include "random_models/model.h"
#include "random_models/reference.h"

namespace rmodel {

constexpr double kGearDrift = 3.0;
// A Gear run off by up to this many times what its network alone (without
// rules and heaters) is off, where that is beyond the bound too, is taken
// as the routine's own accuracy (the largest of the 13 such runs of
// 5,000 models: 2.5).
constexpr double kOwnAccuracySwitched = 3.0;

struct Verdict {
  bool pass = true;
  bool rejected = false;  // the model has no reference: not a verdict on the routine
  std::string cls;        // the failure's class
  std::string detail;     // the worst exceedance, readable
  double ratio = 0.0;     // the largest |T - Tref| / bound of the run's temperatures
  double t = -1.0;        // the time of the worst exceedance of the temperatures (-1: none)
  bool limit = false;     // a failure of a kind the guides state as a limit of the routine's method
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
