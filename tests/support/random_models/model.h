// Random valid thermal models, described by what a model author writes:
// the nodes and conductors of the database, the loads and boundary
// temperatures the VARIABLES1 statements set as functions of TIMEM, the
// switch rules of those statements (each kept in a letter: a conductor's
// activity or a node's status, the status-changed flag set with it),
// heaters of the heater manager, and the control constants of the routine
// that runs it. One seed gives one model (generate), the same on every
// machine: the draws come from splitmix64 and are mapped to numbers by the
// code below, not by the standard library's distributions.
//
// What makes a model valid (validate): a connected network with a sink, so
// that its temperatures stay bounded; every zero-capacitance node joined to
// a node with capacitance or a boundary by a conductor no rule switches;
// tied nodes tied to a node with capacitance, with no conductor to their
// own group; rules and on/off heaters that read nodes whose temperature is
// a continuous function of time (nodes with capacitance, tied copies of
// them, boundaries), so that no switch carries its own reading across its
// band at once; a rule without a band (a threshold) that switches nothing
// its reading's rate depends on at once, so that it cannot hold its reading
// on its limit by switching back and forth; heater power only on solved
// nodes.
//
//   rmodel::Model m = rmodel::generate(1234);
//   std::string text = rmodel::listing(m);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rmodel {

// splitmix64: the same numbers on every machine.
struct Draw {
  std::uint64_t s;
  explicit Draw(std::uint64_t seed) : s(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double uniform(double a, double b) { return a + (b - a) * unit(); }
  double log_uniform(double a, double b);
  int integer(int a, int b) { return a + static_cast<int>(unit() * (b - a + 1)); }  // [a, b]
  bool chance(double p) { return unit() < p; }
};

enum class NodeKind { diffusion, zero_cap, fixed_boundary, timed_boundary, tied };

// A + B sin(2 pi t / period + phase); B = 0 for a constant.
struct Wave {
  double a = 0.0, b = 0.0, period = 1.0, phase = 0.0;
  double at(double t) const;
};

struct Node {
  int num = 0;  // user number = global index (nodes are numbered 1, 2, ...)
  NodeKind kind = NodeKind::diffusion;
  double t0 = 0.0;   // initial temperature (a boundary's fixed value)
  double cap = 0.0;  // capacitance (diffusion nodes)
  double qi = 0.0;   // constant internal source, set once before the call
  Wave boundary;     // timed boundary: its temperature at TIMEM
  // A solar load set by the statements at TIMEM: a wave, or (window) the
  // value qs.a while window_from <= TIMEM < window_to and 0 outside.
  bool has_qs = false, qs_window = false;
  Wave qs;
  double window_from = 0.0, window_to = 0.0;
  int source = 0;  // tied nodes: the node whose temperature they copy
};

struct Conductor {
  bool radiative = false;  // GR (value in m2, times STEFAN) or GL (W/K)
  int a = 0, b = 0;
  double g = 0.0;
  bool active0 = true;  // activity letter at the start
  bool latch = false;   // a spare conductor whose letter is a statement's memory
};

enum class RuleKind {
  band,          // state 1 once the reading passes `hi` one way, 0 once it passes `lo` the other
  threshold,     // state 1 while the reading is on one side of `hi`
  window,        // state 1 while t_from <= TIMEM < t_to
  one_way_time,  // state 1 once TIMEM >= t_from, never back
  one_way_temp   // state 1 once the reading passes `hi`, never back
};

// A switch rule of the VARIABLES1 statements. Its state (0 or 1) is kept
// in one letter: conductor `conductor` has the other activity than it
// started with in state 1, or node `node` is held ("B") in state 1. Every
// rule starts in state 0.
struct Rule {
  RuleKind kind = RuleKind::window;
  bool on_rise = true;  // the reading rising through its limit makes state 1 (else falling)
  int reading = 0;      // node read (temperature rules)
  double lo = 0.0, hi = 0.0, t_from = 0.0, t_to = 0.0;
  int conductor = 0;  // index into Model::conductors + 1, or 0
  int node = 0;       // held node, or 0
  // The state a reading `temp` at time `t` gives from state `before`.
  int decide(double t, double temp, int before) const;
  bool reads_temperature() const {
    return kind == RuleKind::band || kind == RuleKind::threshold || kind == RuleKind::one_way_temp;
  }
};

enum class Defined { before, variables1, variables2 };

// A heater of the heater manager, power type 0 (a constant nominal load).
struct Heater {
  std::string name;
  std::vector<int> measured, power;  // node numbers
  int method = 1;                    // 1 mean, 2 minimum, 3 maximum
  double on = 0.0, off = 0.0, load = 0.0;
  int mode = 1;  // transient mode: 1 on/off, 2 proportional
  int initial = 0;
  Defined defined = Defined::before;
  double defined_at = 0.0;  // TIMEM (VARIABLES1) or TIMEN (VARIABLES2) from which the statement defines it
  int latch = 0;            // its latch conductor (Model::conductors index + 1) when defined during the call
  // The node lists as htr_define takes them ("#1,4").
  std::string measured_spec() const;
  std::string power_spec() const;
  // The thermostat state the reading gives from `before`, and the factor.
  int decide(double temp, int before) const;
  double factor(double temp) const;  // mode 2: 1 below on, 0 above off, linear between
  // Its reading from temp(num), the temperature of measured node num: their
  // mean, minimum or maximum by its method.
  template <class Temp>
  double reading(Temp&& temp) const {
    double v = method == 1 ? 0.0 : temp(measured[0]);
    for (int x : measured) {
      const double y = temp(x);
      if (method == 1) v += y;
      if (method == 2) v = y < v ? y : v;
      if (method == 3) v = y > v ? y : v;
    }
    return method == 1 ? v / static_cast<double>(measured.size()) : v;
  }
};

enum class Routine { slcrnc, slfwbk, slfrwd, slgear, slgrdj, solcyc };
const char* name(Routine r);
constexpr Routine kRoutines[] = {Routine::slcrnc, Routine::slfwbk, Routine::slfrwd,
                                 Routine::slgear, Routine::slgrdj, Routine::solcyc};

// The control constants of one routine's run.
struct Constants {
  double dtimei = 1.0, dtmin = 1e-6, dtmax = 1e6, dtpmax = 1e10, dtroca = 1e10, relxca = 1e-6, arith = 0.0;
  int nloop = 100;
};

struct Model {
  std::uint64_t seed = 0;
  std::vector<Node> nodes;
  std::vector<Conductor> conductors;
  std::vector<Rule> rules;
  std::vector<Heater> heaters;
  // Event arrays (user arrays of one value): type 5 pulls step ends onto
  // the time, type 6 step ends and output times. A load switched in time is
  // given its edges so (as a model author gives them); a rule on TIMEM
  // sometimes.
  struct Event {
    int type;
    double time;
  };
  std::vector<Event> events;
  double timend = 1000.0, outint = 100.0;
  // Periodic models: every load and boundary repeats with `period`, and
  // no rule or heater keeps a memory that the period does not renew.
  bool periodic = false;
  double period = 0.0;
  Routine cycled = Routine::slcrnc;  // the routine SOLCYC repeats
  int maxcyc = 400;                  // its largest number of cycles
  Constants crnc, fwbk, frwd, gear, grdj;
  int node_count() const { return static_cast<int>(nodes.size()); }
  const Node& node(int num) const { return nodes[static_cast<std::size_t>(num - 1)]; }
  // The node whose temperature node `num` has (its source for a tied node).
  int effective(int num) const {
    const Node& n = node(num);
    return n.kind == NodeKind::tied ? n.source : num;
  }
  const Constants& constants(Routine r) const;
};

// The model of a seed.
Model generate(std::uint64_t seed);
// Empty when the model is valid, else what breaks it.
std::string validate(const Model& m);
// A readable listing: nodes, conductors, statements, heaters, constants.
std::string listing(const Model& m, Routine r);
// Smaller models of the same kind: each drops one rule, heater, load,
// boundary wave, conductor or node (the valid ones only), for the search of
// a small reproducer.
std::vector<Model> reductions(const Model& m);
// Tags of what the model holds ("heater-mode1", "tied-reading", ...), for
// the summary of a class.
std::vector<std::string> features(const Model& m);

}  // namespace rmodel
