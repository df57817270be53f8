// The reference solution of a random model (model.h): SUNDIALS CVODE
// (BDF, dense Newton, relative tolerance 1E-9, absolute 1E-8 K) on the heat balance of the
// nodes with capacitance,
//   C dT/dt = Q(t) + sum G (Tj - Ti) + sum sigma GR (Tj^4 - Ti^4),
// with the zero-capacitance nodes solved as algebraic balances inside the
// right-hand side (Newton on their small dense system), tied nodes as their
// source, boundaries at their value or their statement's function of time,
// and every switch located: a rule or thermostat crossing its limit by
// CVODE's root finding, a time of a window, a load or a heater's definition
// as a stop time; at each the letters and heater states are decided as the
// model's statements decide them and the integration starts again from
// there (CVodeReInit). Between switches the right-hand side is smooth.
// CVODE's steps are kept to a twentieth of the shortest wave of a load or
// boundary: its root finding sees a crossing only by the sign at its steps'
// ends, and a reading that moves by itself may cross and come back within
// one step.
//
// Built when SUNDIALS was found (TNA_HAVE_SUNDIALS); otherwise solve()
// reports that it cannot.
#pragma once

#include <string>
#include <vector>

#include "random_models/harness.h"
#include "random_models/model.h"

namespace rmodel {

struct Switch {
  double t = 0.0;
  std::string what;   // "rule 2", "heater H1", ...
  double jump = 0.0;  // the largest change of a node's rate dT/dt the switch makes
  // A switch a reading decided (a temperature crossing a limit): the
  // reading's rate |d reading / dt| there and the nodes it reads; a reading
  // off by e moves the switch by e / rate. 0 and none for the others.
  double slope = 0.0;
  std::vector<int> read;
  // A proportional heater's reading crossing a limit of its band: the
  // band's width (its power moves by `jump` x C over the band, not at
  // once). 0 for a switch at an instant.
  double band = 0.0;
};

// A heater's reading crossing its on or off temperature (the limit its
// thermostat watched): when, and how fast, |dT/dt| just before.
struct Crossing {
  double t = 0.0;
  std::size_t heater = 0;  // index into Model::heaters
  double rate = 0.0;
};

struct Reference {
  std::string failed;  // not empty: no reference (why)
  // Every node's temperature at each time asked for, and at a time of a
  // switch the temperatures the switch leaves (an output there may show
  // either).
  std::vector<std::vector<double>> out_temp, out_right;
  std::vector<double> final_temp;
  std::vector<Switch> switches;  // after the start
  std::vector<Crossing> crossings;
  double max_rate = 0.0;         // largest |dT/dt| of a node with capacitance
  std::vector<double> lo, hi;    // per node (index num - 1): the range its temperature covers after the start
  std::vector<HeaterCounters> heaters;
  std::vector<double>
      heater_gap;               // per heater: the shortest time between two of its switches (1e30: fewer than two)
  std::vector<double> in_band;  // per proportional heater: the time its reading spends within its band
  // Per heater: near[k][j] the time its reading spends within kNearFirst
  // 2^j K of a limit it switches at (on/off: either; proportional: its off
  // temperature, below which it gives power), the crossings included.
  std::vector<std::vector<double>> near;
  long steps = 0;
};

constexpr double kNearFirst = 1e-3;
constexpr int kNearBins = 24;
// The time heater k's reading spends within e K of a limit it switches at
// (the next wider bin's: at least e).
double near_time(const Reference& r, std::size_t k, double e);

// The solution from 0 to t_end with the temperatures at `times` (each in
// (0, t_end]); `defined_at` gives per heater defined by a VARIABLES2
// statement the instant the run defined it (NaN: the model's own time).
Reference solve(const Model& m, const std::vector<double>& times, double t_end,
                const std::vector<double>& defined_at = {});

struct Periodic {
  std::string failed;
  std::vector<double> state;  // every node's temperature at the start (and end) of the periodic period
  // Every node's temperature just before the period's end, with the
  // letters, heaters and loads of that instant: where one of them switches
  // at the period's end, a node that follows its balance at once (without
  // capacitance, or tied to one) stands otherwise there than at the start.
  std::vector<double> end;
  double rho = 0.0;           // contraction of the period's map (ratio of successive changes)
  int cycles = 0;
  Reference last;   // the last period, its switches and rates
  Reference first;  // the first period, its switches and rates
  // Nodes a rule holds for the whole last period: their temperature is the
  // one they were held at, a memory of the periods before.
  std::vector<int> frozen;
};

// The periodic state of a periodic model over its period, letters and
// heater states carried from one period into the next. There is none (the
// state keeps a memory of the start, its heat) when a group of nodes joins
// no boundary during the period.
Periodic periodic_state(const Model& m);

bool reference_available();

}  // namespace rmodel
