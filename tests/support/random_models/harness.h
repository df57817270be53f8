// One run of a random model (model.h) under one routine, as a model's
// program makes it: the model laid into the global arrays as a load leaves
// them, its statements in the test model's blocks, the heaters defined in
// EXECUTION before the call or by the statements during it, the routine
// called. What the run shows is recorded: the temperatures at each output,
// the heaters' counters at the end, when the statements defined a heater,
// the largest step, the calls of the blocks, and the boxes the listing
// holds.
//
// A routine's fatal end stops the process; run_isolated runs the model in
// a child process (fork), so that a fatal end, a crash or a run that takes
// too long (killed after `timeout` seconds of processor time) ends the
// child only and is reported as such.
#pragma once

#include <string>
#include <vector>

#include "random_models/model.h"

namespace rmodel {

struct HeaterCounters {
  bool exists = false;
  int switches = 0, is_on = 0;
  double on_time = 0.0, elapsed = 0.0, duty = 0.0;
};

struct BoxSeen {
  std::string header, problem, routine;
  int code = 0;
};

struct RunResult {
  enum End { normal = 0, fatal = 1, killed = 2, timeout = 3, lost = 4 } end = normal;
  int signal = 0;
  std::string stop;  // a consistency stop's text (standard error), or the exception caught
  std::vector<BoxSeen> boxes;
  std::string box_text;  // the text of every box, squeezed
  std::vector<double> out_time;
  std::vector<std::vector<double>> out_temp;  // every node's temperature at each output
  std::vector<double> final_temp;
  std::vector<HeaterCounters> heaters;  // in the model's order
  std::vector<double> defined_at;       // per heater: the TIMEM / TIMEN its statement defined it at (NaN: not)
  long v1_calls = 0, v2_calls = 0;
  int cycles = 0;         // SOLCYC: the periods run (accepted steps that ended one)
  std::vector<double> cycle_change;  // SOLCYC: each cycle's largest change of a temperature, from its listing
  double max_step = 0.0;  // largest DTIMEU of an accepted step
  double seconds = 0.0;   // processor time of the run
};

// The run in this process (a fatal end is caught: exits throw). Leaves the
// process-wide state as the run left it.
RunResult run_in_process(const Model& m, Routine r);
// The run in a child process.
RunResult run_isolated(const Model& m, Routine r, double timeout = 60.0);

// SOLCYC's tolerance on the temperatures.
constexpr double kCycleTolerance = 1e-3;

}  // namespace rmodel
