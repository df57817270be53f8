// Switches under the Gear routines as model authors write them beside
// heaters, tied nodes and boundaries that statements set, against the
// exact solutions of tools/gear_switch_reference.py (scipy's solve_ivp
// with event location, gear_probe_reference.h): a light heater beside a GL
// switch; a heater defined during the call; a band rule read from a tied
// node; a heater measured on a tied node and on a boundary a statement
// sets. Each runs under SLGEAR and SLGRDJ and ends with status 0, every
// output within 0.01 K of the exact solution; the periodic one also under
// SOLCYC over both. The search alone (gear_search) is held to a table of
// switches by where they lie in the step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "casedata/heaters.h"
#include "gear_probe_reference.h"
#include "model/generated_program.h"
#include "support/guide_text.h"
#include "thermal/cyclic.h"
#include "thermal/gear.h"
#include "thermal/gear_switch.h"
#include "thermal/slgrdj.h"
#include "transient_fixture.h"

namespace {

namespace ref = gear_probe_reference;

constexpr double kPi = 3.14159265358979323846;

struct Routine {
  const char* name;
  void (*run)();
};
const Routine kRoutines[] = {{"SLGEAR", SLGEAR}, {"SLGRDJ", SLGRDJ}};

class SwitchedModels : public cn_test::Transient {
 protected:
  struct Out {
    double time, t1, t2;
  };

  // Node 2 (capacitance c2: none, or a negligible one) joined by 2 W/K to
  // node 1 (status1: a boundary at 5 C, or 1E5 J/K from 5 C) and by 2 W/K to
  // the sink (node 3) at 0 C: node 2 follows its balance, T2 = (Q + 2 T1) /
  // 4 under a load Q.
  void balance_node(char status1, double c2) {
    tna_test::Network net;
    net.node(1, status1, 5.0).node(2, 'D', 5.0).node(3, 'B', 0.0);
    net.gl(1, 2, 2.0);
    net.gl(2, 3, 2.0);
    build(net, 20000);
    gar_thermalnodecapacitances(1) = 1e5;
    gar_thermalnodecapacitances(2) = c2;
  }

  // Records node `a` and node `b` (indices) at every output, counts the
  // calls of VARIABLES1 (the statements run from `statements`).
  void record(int a, int b) {
    outs_.clear();
    calls_ = 0;
    tna_test::model.outputs = [this, a, b] {
      outs_.push_back({GLOR.TIMEN, gar_thermalnodetemps(a), gar_thermalnodetemps(b)});
    };
    tna_test::model.variables1 = [this] {
      ++calls_;
      if (statements_) statements_();
    };
  }
  static void constants(double end, double relxca, double dtmax, double dtimei, double dtmin) {
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = end;
    GLOR.OUTINT = 100.0;
    GLOR.RELXCA = relxca;
    GLOR.DTIMEI = dtimei;
    GLOR.DTMAX = dtmax;
    GLOR.DTMIN = dtmin;
    GLOI.NLOOP = 50;
  }
  // The status model: nodes 1 and 2 of 100 J/K from 0 C, GL 1-2 of 1 W/K,
  // node 2 joined by 1 W/K to the sink, node 3 at 0 C; node 4 a boundary
  // joined to nothing, node 5 tied to node 1 (no capacitance). The index
  // of GL 1-2.
  int status_model() {
    tna_test::Network net;
    net.node(1, 'D', 0.0).node(2, 'D', 0.0).node(3, 'B', 0.0).node(4, 'B', 0.0).node(5, 'C', 0.0);
    const int g12 = net.gl(1, 2, 1.0);
    net.gl(2, 3, 1.0);
    net.tie(1, {5});
    build(net, 20000);
    gar_thermalnodecapacitances(1) = 100.0;
    gar_thermalnodecapacitances(2) = 100.0;
    return net.gl_index(g12);
  }
  // Runs a routine that must end with status 0 and no box; every output
  // within tol1 (the first node recorded) and tol2 (the second) of the
  // exact one.
  template <std::size_t N>
  void near_exact(void (*run)(), const ref::ReferenceOutput (&exact)[N], double tol1 = 0.01, double tol2 = 0.01) {
    if (!runs(run)) return;
    ASSERT_EQ(outs_.size(), N);
    for (std::size_t k = 0; k < N; ++k) {
      EXPECT_EQ(outs_[k].time, exact[k].time);
      EXPECT_NEAR(outs_[k].t1, exact[k].t1, tol1) << "at " << exact[k].time;
      EXPECT_NEAR(outs_[k].t2, exact[k].t2, tol2) << "at " << exact[k].time;
    }
  }

  std::vector<Out> outs_;
  int calls_ = 0;
  std::function<void()> statements_;
};

// Defines an on/off heater on node 1 of `load` W, on at `on`, off at
// `off`, measured on `measured`, off at the start.
void heater(const char* name, const char* measured, double on, double off, double load) {
  GLOI.MODEL = 1;
  if (mfirstheater != nullptr && std::string(name) != "SECOND") htr_clear_for_tests();
  htr_define(name, measured, on, off, 1, "#1", 0, 0, load, 0, 0.0, 1.0, 1, 0, 1, 1.0, 1.0, 0.0);
}

// A light heater: node 1 (200 J/K) with 5 W, on at -36 C, off at -35.9 C,
// which its own power carries across the band in 6.7 s; node 3 (3000 J/K)
// whose GL to the sink goes off at 1000 s (a statement on TIMEM) or once
// T3 <= -33 C (a band kept in the letter, on again at -31 C); both from -30
// C to a sink at -40 C by 0.5 W/K, DTMAX 60 s, DTIMEI 1 s, DTMIN 1E-3 s.
// The heater cycles 160 times to 3000 s; the GL switch falls within one of
// its cycles. Every run ends with status 0. Node 3 follows the exact
// solution within the routine's own error (0.011 K at RELXCA 1E-3, 0.0015
// K at 1E-5). Node 1's error is the routine's own too: at 1E-3 that of its
// cooling before the first switch (0.19 K at 200 s), at 1E-5 the phase its
// steps' error gives the heater's 160 cycles (up to 0.040 K, the figures
// of docs/GENERATED_PROGRAM.md below): at 1E-8 both nodes are within
// 0.01 K.
TEST_F(SwitchedModels, ALightHeaterBesideAConductorSwitch) {
  struct Accuracy {
    double relxca, node1, node3;
  };
  for (const Routine& r : kRoutines)
    for (const bool by_band : {false, true})
      for (const Accuracy a :
           {Accuracy{1e-3, 0.2, 0.012}, Accuracy{1e-5, 0.045, 0.002}, Accuracy{1e-8, 0.01, 0.01}}) {
        const double relxca = a.relxca;
        SCOPED_TRACE(std::string(r.name) + (by_band ? ", GL by its band" : ", GL at 1000 s") + ", RELXCA " +
                     std::to_string(relxca));
        SetUp();
        tna_test::Network net;
        net.node(1, 'D', -30.0).node(2, 'B', -40.0).node(3, 'D', -30.0);
        net.gl(1, 2, 0.5);
        const int h3 = net.gl(3, 2, 0.5);
        build(net, 20000);
        const int g3 = net.gl_index(h3);
        gar_thermalnodecapacitances(1) = 200.0;
        gar_thermalnodecapacitances(3) = 3000.0;
        heater("LIGHT HEATER", "#1", -36.0, -35.9, 5.0);
        statements_ = [g3, by_band] {
          char want = gar_linearcondacts(g3).c[0];
          if (!by_band) {
            if (GLOR.TIMEM >= 1000.0) want = 'I';
          } else if (gar_thermalnodetemps(3) <= -33.0) {
            want = 'I';
          } else if (gar_thermalnodetemps(3) >= -31.0) {
            want = 'A';
          }
          if (want == gar_linearcondacts(g3).c[0]) return;
          gar_linearcondacts(g3).c[0] = want;
          stat_setstatst(1);
        };
        record(1, 3);
        constants(3000.0, relxca, 60.0, 1.0, 1e-3);
        near_exact(r.run, by_band ? ref::kLightHeaterBand : ref::kLightHeaterTimem, a.node1, a.node3);
        TearDown();
      }
}

// Rows 2 to 4 run at RELXCA 1E-8: their heaters and rules cycle 6 to 32
// times in 1000 s, and at 1E-5 the phase the steps' error gives the cycles
// takes them 0.029 K to 0.16 K off (the light heater above).
//
// Two heaters of one rule, 20 W each on node 1 of the status model (on at
// 25 C, off at 30 C), the second defined by a statement once TIMEM >= 100
// (VARIABLES1) or TIMEN >= 100 (VARIABLES2): it is held as the first from
// its definition on, so that both switch together. The statement keeps
// its memory in a variable of the program, and a step ends at 100 s (an
// event array); or, in VARIABLES1, in a letter (node 4, joined to nothing,
// made inactive with the status-changed flag), without an event array:
// the definition is then located within the step like any switch.
TEST_F(SwitchedModels, AHeaterDefinedDuringTheCallIsHeld) {
  enum class Memory { kVariables1, kVariables2, kLetter };
  for (const Routine& r : kRoutines)
    for (const Memory memory : {Memory::kVariables1, Memory::kVariables2, Memory::kLetter}) {
      SCOPED_TRACE(std::string(r.name) + (memory == Memory::kVariables2 ? ", defined in VARIABLES2"
                                          : memory == Memory::kLetter  ? ", defined in VARIABLES1, kept in a letter"
                                                                       : ", defined in VARIABLES1"));
      SetUp();
      status_model();
      if (memory != Memory::kLetter) arrays({{5, {100.0}}});
      heater("FIRST", "#1", 25.0, 30.0, 20.0);
      bool defined = false;
      auto define = [&defined](double t) {
        if (defined || t < 100.0) return;
        defined = true;
        heater("SECOND", "#1", 25.0, 30.0, 20.0);
      };
      record(1, 2);
      if (memory == Memory::kVariables2) {
        tna_test::model.variables2 = [define] { define(GLOR.TIMEN); };
      } else if (memory == Memory::kVariables1) {
        statements_ = [define] { define(GLOR.TIMEM); };
      } else {
        statements_ = [] {
          if (gar_thermalnodestatuses(4).c[0] != 'B' || GLOR.TIMEM < 100.0) return;
          heater("SECOND", "#1", 25.0, 30.0, 20.0);
          gar_thermalnodestatuses(4) = "X";
          stat_setstatst(1);
        };
      }
      constants(1000.0, 1e-8, 5.0, 1.0, 1e-3);
      near_exact(r.run, ref::kTwoHeaters);
      ASSERT_NE(mfirstheater->nextHeater, nullptr);
      EXPECT_EQ(mfirstheater->nextHeater->nextHeater, nullptr);
      EXPECT_EQ(mfirstheater->thermostatState, mfirstheater->nextHeater->thermostatState);
      TearDown();
    }
}

// A proportional heater of high gain: 26 W on node 1 (80 J/K from 0 C,
// joined by 0.4 W/K to a sink at 0 C), measured on node 1, on at 20 C,
// off at 20.5 C (52 W/K across its band). Its power, decided by each
// VARIABLES1 from the temperature of the pass before, makes the corrector
// swing across the band at steps above some 1.5 s (DTMAX 10 s): each such
// step is tried again shorter, and the run ends with status 0 within
// 0.01 K of the exact solution: full power until the node reaches 20 C at
// t1 = 200 ln(65 / 45) s, then the balance T* = 1066 / 52.4 C approached
// with the time constant 80 / 52.4 s. NLOOP 50 (the corrector's failure
// at the first step above 1.5 s, before).
TEST_F(SwitchedModels, AProportionalHeaterOfHighGain) {
  const double t1 = 200.0 * std::log(65.0 / 45.0), band = 1066.0 / 52.4;
  auto exact = [t1, band](double t) {
    return t <= t1 ? 65.0 * (1.0 - std::exp(-t / 200.0)) : band + (20.0 - band) * std::exp(-52.4 / 80.0 * (t - t1));
  };
  for (const Routine& r : kRoutines) {
    SCOPED_TRACE(r.name);
    SetUp();
    tna_test::Network net;
    net.node(1, 'D', 0.0).node(3, 'B', 0.0);
    net.gl(1, 3, 0.4);
    build(net, 20000);
    gar_thermalnodecapacitances(1) = 80.0;
    GLOI.MODEL = 1;
    if (mfirstheater != nullptr) htr_clear_for_tests();
    htr_define("PROPORTIONAL", "#1", 20.0, 20.5, 1, "#1", 0, 0, 26.0, 0, 0.0, 1.0, 2, 0, 1, 1.0, 1.0, 0.0);
    record(1, 2);
    constants(700.0, 1e-7, 10.0, 1e-3, 1e-9);
    if (runs(r.run)) {
      ASSERT_EQ(outs_.size(), 8u);
      for (const Out& o : outs_) EXPECT_NEAR(o.t1, exact(o.time), 0.01) << "at " << o.time;
    }
    TearDown();
  }
}

// A history restarted by a switch under a load that follows the time:
// node 1 (10 J/K from 0 C) loses its only conductor (2 W/K to the sink at
// 0 C) at 100 s, "off once TIMEM >= 100" with the status-changed flag,
// while a load of 10 sin(2 pi (t - 100) / 600) W comes onto it from then
// on: T1 = 6000 / (2 pi 10) (1 - cos(2 pi (t - 100) / 600)) C. The rate of
// change right after the switch does not depend on the temperature, only
// on the time; the first step of the new history takes the load's change
// from VARIABLES1 just after the switch, and every output is within
// 0.01 K (DTMAX 50 s); from the heat balances alone it took the step
// last chosen, 50 s at order 1, and was up to 23 K off.
TEST_F(SwitchedModels, ARestartTakesTheLoadsChangeWithTheTime) {
  constexpr double kPeriod = 600.0;
  auto exact = [](double t) {
    return t <= 100.0 ? 0.0 : 6000.0 / (2.0 * kPi * 10.0) * (1.0 - std::cos(2.0 * kPi * (t - 100.0) / kPeriod));
  };
  for (const Routine& r : kRoutines) {
    SCOPED_TRACE(r.name);
    SetUp();
    tna_test::Network net;
    net.node(1, 'D', 0.0).node(3, 'B', 0.0);
    const int h13 = net.gl(1, 3, 2.0);
    build(net, 20000);
    const int g13 = net.gl_index(h13);
    gar_thermalnodecapacitances(1) = 10.0;
    statements_ = [g13] {
      const double t = GLOR.TIMEM;
      gar_thermalnodeheatsourcessolar(1) = t >= 100.0 ? 10.0 * std::sin(2.0 * kPi * (t - 100.0) / kPeriod) : 0.0;
      if (t < 100.0 || gar_linearcondacts(g13).c[0] == 'I') return;
      gar_linearcondacts(g13) = "I";
      stat_setstatst(1);
    };
    record(1, 2);
    constants(400.0, 1e-7, 50.0, 1.0, 1e-9);
    GLOR.OUTINT = 10.0;
    if (runs(r.run)) {
      ASSERT_EQ(outs_.size(), 41u);
      for (const Out& o : outs_) EXPECT_NEAR(o.t1, exact(o.time), 0.01) << "at " << o.time;
    }
    TearDown();
  }
}

// A proportional heater's band entered: 20 W on node 1 (100 J/K from 0
// C, joined by 1 W/K to a sink at 0 C), measured on node 1, on at 10 C,
// off at 12 C. At full power the node reaches 10 C at t1 = 100 ln 2 s;
// within the band the power falls with the temperature (10 W/K), towards
// T* = 120 / 11 C with the time constant 100 / 11 s. The rate of change
// has a kink at t1, which the routines place as a switch (DTMAX 50 s,
// DTIMEI 1 s): every output within 0.01 K (taken across it, up to 0.035 K
// off);
// the heater counts one switch and the whole run on.
TEST_F(SwitchedModels, AProportionalHeatersBandIsPlacedAsASwitch) {
  const double t1 = 100.0 * std::log(2.0), balance = 120.0 / 11.0;
  auto exact = [t1, balance](double t) {
    return t <= t1 ? 20.0 * (1.0 - std::exp(-t / 100.0)) : balance + (10.0 - balance) * std::exp(-0.11 * (t - t1));
  };
  for (const Routine& r : kRoutines) {
    SCOPED_TRACE(r.name);
    SetUp();
    tna_test::Network net;
    net.node(1, 'D', 0.0).node(3, 'B', 0.0);
    net.gl(1, 3, 1.0);
    build(net, 20000);
    gar_thermalnodecapacitances(1) = 100.0;
    GLOI.MODEL = 1;
    if (mfirstheater != nullptr) htr_clear_for_tests();
    htr_define("PROPORTIONAL", "#1", 10.0, 12.0, 1, "#1", 0, 0, 20.0, 0, 0.0, 1.0, 2, 0, 1, 1.0, 1.0, 0.0);
    record(1, 2);
    constants(300.0, 1e-7, 50.0, 1.0, 1e-9);
    GLOR.OUTINT = 10.0;
    if (runs(r.run)) {
      ASSERT_EQ(outs_.size(), 31u);
      for (const Out& o : outs_) EXPECT_NEAR(o.t1, exact(o.time), 0.01) << "at " << o.time;
      EXPECT_EQ(mfirstheater->numSwitches, 1);
      EXPECT_DOUBLE_EQ(mfirstheater->onTime, 300.0);
    }
    TearDown();
  }
}

// A proportional heater measured on a boundary a statement sets: 40 W on
// node 1 of the status model while boundary node 4, at 20 + 15 sin(2 pi
// TIMEM / 200) C, lies below the off temperature 30 C (on at 25 C). Its
// power depends on the time alone: each VARIABLES1 the routines ask
// decides it from the boundary the statements set there, the crossings of
// the band are placed, and each step counts by the side of the off
// temperature it was solved on: on-time 1000 (1 - (pi - 2 asin(2/3)) / (2
// pi)) s to 1000 s within 0.01 s, six switch-ons. (Decided from the
// boundary the VARIABLES1 before had set, the power of SLGRDJ's first pass
// was that of the step's start: its second pass moved node 1 back as far,
// which the point corrector takes for growth, and it cut the steps down to
// DTMIN, where the run ended.)
TEST_F(SwitchedModels, AProportionalHeaterOnABoundaryAStatementSets) {
  const double on_time = 1000.0 * (1.0 - (kPi - 2.0 * std::asin(2.0 / 3.0)) / (2.0 * kPi));
  for (const Routine& r : kRoutines) {
    SCOPED_TRACE(r.name);
    SetUp();
    status_model();
    GLOI.MODEL = 1;
    if (mfirstheater != nullptr) htr_clear_for_tests();
    htr_define("BOUNDARY", "#4", 25.0, 30.0, 1, "#1", 0, 0, 40.0, 0, 0.0, 1.0, 2, 0, 1, 1.0, 1.0, 0.0);
    statements_ = [] { gar_thermalnodetemps(4) = 20.0 + 15.0 * std::sin(2.0 * kPi * GLOR.TIMEM / 200.0); };
    record(1, 2);
    constants(1000.0, 1e-8, 5.0, 1.0, 1e-3);
    if (runs(r.run)) {
      EXPECT_NEAR(mfirstheater->onTime, on_time, 0.01);
      EXPECT_EQ(mfirstheater->numSwitches, 6);
    }
    TearDown();
  }
}

// A load switched at an event time on a node without capacitance, or with
// one negligible within any step (1E-6 J/K, a time constant of 0.25 us):
// node 2 joined by 2 W/K to node 1 (100 J/K) and by 2 W/K to the
// sink at 0 C, 20 W into node 2 from 50 s on ("on while TIMEM >= 50", a
// user array of type 5 ending a step there), outputs every 4 s. Node 2
// follows its load at once: T2 = 5 + T1 / 2, T1 = 10 (1 - exp(-(t - 50) /
// 100)) after 50 s. An output whose polynomial reaches back across the
// jump (the first steps after it) shows node 2's balance at its own time
// with node 1 as interpolated there; through the solution at 50 s it was
// 2 K low at 52 s. (Node 1 carries the kink of its rate in its history,
// 0.01 K at 56 s: the routines' cost of a load switched at an event.)
TEST_F(SwitchedModels, ALoadSwitchedAtAnEventOnANodeThatFollowsItsBalance) {
  auto t1 = [](double t) { return t <= 50.0 ? 0.0 : 10.0 * (1.0 - std::exp(-(t - 50.0) / 100.0)); };
  for (const Routine& r : kRoutines)
    for (const double c2 : {0.0, 1e-6}) {
      SCOPED_TRACE(std::string(r.name) + " C2 " + std::to_string(c2));
      SetUp();
      tna_test::Network net;
      net.node(1, 'D', 0.0).node(2, 'D', 0.0).node(3, 'B', 0.0);
      net.gl(1, 2, 2.0);
      net.gl(2, 3, 2.0);
      build(net, 20000);
      gar_thermalnodecapacitances(1) = 100.0;
      gar_thermalnodecapacitances(2) = c2;
      arrays({{5, {50.0}}});
      statements_ = [] { gar_thermalnodeheatsourcesinternal(2) = GLOR.TIMEM >= 50.0 ? 20.0 : 0.0; };
      record(1, 2);
      constants(120.0, 1e-7, 5.0, 1e-3, 1e-9);
      GLOR.OUTINT = 4.0;
      if (runs(r.run)) {
        ASSERT_EQ(outs_.size(), 31u);
        for (const Out& o : outs_) {
          EXPECT_NEAR(o.t1, t1(o.time), 0.02) << "at " << o.time;
          EXPECT_NEAR(o.t2, o.time <= 50.0 ? 0.0 : 5.0 + 0.5 * o.t1, 1e-6) << "at " << o.time;
        }
      }
      TearDown();
    }
}

// A node that follows its balance, carrying a load faster than the steps:
// node 2 (no capacitance, or 1E-6 J/K) joined by 2 W/K to node 1 and by
// 2 W/K to the sink at 0 C, 10 + 8 sin(2 pi TIMEM / 90) W into it, DTMAX
// 60 s, outputs every 7 s. Node 1 either is a boundary a letter holds (no
// node with capacitance left: nothing but DTMAX bounds the steps) or has
// 1E5 J/K (its time constant of 5E4 s lets the steps grow to DTMAX). At
// every output node 2 stands at its balance with node 1 as the output
// shows it, T2 = (Q + 2 T1) / 4; interpolated through steps of 60 s it was
// up to 1.4E-3 K off (the random model of seed 362, a sine of 220 s on such
// a node between boundaries, 0.10 K).
TEST_F(SwitchedModels, AFastLoadOnANodeThatFollowsItsBalance) {
  const double pi = std::acos(-1.0);
  auto q = [pi](double t) { return 10.0 + 8.0 * std::sin(2.0 * pi * t / 90.0); };
  for (const Routine& r : kRoutines)
    for (const char status1 : {'B', 'D'})
      for (const double c2 : {0.0, 1e-6}) {
        SCOPED_TRACE(std::string(r.name) + " node 1 " + status1 + " C2 " + std::to_string(c2));
        SetUp();
        balance_node(status1, c2);
        statements_ = [q] { gar_thermalnodeheatsourcesinternal(2) = q(GLOR.TIMEM); };
        record(1, 2);
        constants(700.0, 1e-7, 60.0, 1e-3, 1e-9);
        GLOR.OUTINT = 7.0;
        if (runs(r.run)) {
          ASSERT_EQ(outs_.size(), 101u);
          for (const Out& o : outs_) EXPECT_NEAR(o.t2, (q(o.time) + 2.0 * o.t1) / 4.0, 1e-5) << "at " << o.time;
        }
        TearDown();
      }
}

// A heater that VARIABLES2 defines heats from the end of its step: node 2
// (no capacitance, or 1E-6 J/K) joined by 2 W/K to node 1 (a boundary at
// 5 C, or 1E5 J/K from 5 C) and by 2 W/K to the sink at 0 C, an on/off
// heater of 10 W on node 2, always on, defined once TIMEN >= 100 s (no
// event array: the step that passes 100 s ends where DTMAX puts it), DTMAX
// 60 s, outputs every 7 s. Node 2 shows its balance with node 1 at every
// output after the start, T2 = (Q + 2 T1) / 4, Q the heater's 10 W from the definition's
// step end on and 0 W before it; an output within that step showed the
// heater's 10 W, 2.5 K too warm (the random model of seed 4675, 1.03 K).
TEST_F(SwitchedModels, AHeaterDefinedInVariables2HeatsFromItsStepsEnd) {
  for (const Routine& r : kRoutines)
    for (const char status1 : {'B', 'D'})
      for (const double c2 : {0.0, 1e-6}) {
        SCOPED_TRACE(std::string(r.name) + " node 1 " + status1 + " C2 " + std::to_string(c2));
        SetUp();
        balance_node(status1, c2);
        GLOI.MODEL = 1;
        if (mfirstheater != nullptr) htr_clear_for_tests();
        double defined = -1.0;
        tna_test::model.variables2 = [&defined] {
          if (defined >= 0.0 || GLOR.TIMEN < 100.0) return;
          defined = GLOR.TIMEN;
          htr_define("LATE", "#1", 1000.0, 1001.0, 1, "#2", 0, 0, 10.0, 0, 0.0, 1.0, 1, 1, 1, 1.0, 1.0, 0.0);
        };
        record(1, 2);
        constants(400.0, 1e-7, 60.0, 1e-3, 1e-9);
        GLOR.OUTINT = 7.0;
        if (runs(r.run)) {
          ASSERT_GT(defined, 100.0);
          int within = 0;
          for (const Out& o : outs_) {
            if (o.time == 0.0) continue;  // the temperatures given
            const double q = o.time >= defined ? 10.0 : 0.0;
            if (o.time > 100.0 && o.time < defined) ++within;
            EXPECT_NEAR(o.t2, (q + 2.0 * o.t1) / 4.0, 1e-5) << "at " << o.time << ", defined at " << defined;
          }
          EXPECT_GT(within, 0) << "no output within the defining step";
        }
        TearDown();
      }
}

// A band rule read from node 5, tied to node 1 (status "C", no
// capacitance): GL 1-2 off while T5 < 50 C, on once T5 > 55 C, the band
// kept in the letter; 20 W on node 1. Every VARIABLES1 sees node 5 copied
// from node 1 as the pass or the probe has it, not as the last step left
// it.
TEST_F(SwitchedModels, ABandRuleReadFromATiedNode) {
  for (const Routine& r : kRoutines) {
    SCOPED_TRACE(r.name);
    SetUp();
    const int g12 = status_model();
    statements_ = [g12] {
      gar_thermalnodeheatsourcesinternal(1) = 20.0;
      char want = gar_linearcondacts(g12).c[0];
      if (gar_thermalnodetemps(5) < 50.0) want = 'I';
      if (gar_thermalnodetemps(5) > 55.0) want = 'A';
      if (want == gar_linearcondacts(g12).c[0]) return;
      gar_linearcondacts(g12).c[0] = want;
      stat_setstatst(1);
    };
    record(1, 2);
    constants(1000.0, 1e-8, 5.0, 1.0, 1e-3);
    near_exact(r.run, ref::kBandOnTiedNode);
    TearDown();
  }
}

// A heater of 20 W on node 1 measured on node 5, tied to node 1 (on at 25
// C, off at 30 C); and one of 40 W measured on boundary node 4, which a
// statement sets to 20 + 15 sin(2 pi TIMEM / 200) C: its decision is taken
// after the statements, so that it sees the boundary of the instant, and
// its switches depend on the time alone (on-time 670.226 s to 1000 s).
TEST_F(SwitchedModels, HeatersMeasuredOnATiedNodeAndOnABoundaryAStatementSets) {
  for (const Routine& r : kRoutines)
    for (const bool on_boundary : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (on_boundary ? ", on the boundary" : ", on the tied node"));
      SetUp();
      status_model();
      if (on_boundary) {
        heater("BOUNDARY", "#4", 25.0, 30.0, 40.0);
        statements_ = [] { gar_thermalnodetemps(4) = 20.0 + 15.0 * std::sin(2.0 * kPi * GLOR.TIMEM / 200.0); };
      } else {
        heater("TIED", "#5", 25.0, 30.0, 20.0);
      }
      record(1, 2);
      constants(1000.0, 1e-8, 5.0, 1.0, 1e-3);
      near_exact(r.run, on_boundary ? ref::kHeaterOnBoundary : ref::kHeaterOnTiedNode);
      if (on_boundary) {
        EXPECT_NEAR(mfirstheater->onTime, ref::kHeaterOnBoundaryOnTime, 0.01);
      }
      TearDown();
    }
}

// The heater on the boundary under SOLCYC over each Gear routine, periods
// of 200 s: the periodic state within 0.01 K.
TEST_F(SwitchedModels, TheHeaterOnTheBoundaryUnderSolcyc) {
  for (const char* routine : {"SLGEAR", "SLGRDJ"}) {
    SCOPED_TRACE(routine);
    SetUp();
    status_model();
    heater("BOUNDARY", "#4", 25.0, 30.0, 40.0);
    statements_ = [] { gar_thermalnodetemps(4) = 20.0 + 15.0 * std::sin(2.0 * kPi * GLOR.TIMEM / 200.0); };
    record(1, 2);
    constants(200.0, 1e-5, 5.0, 1.0, 1e-3);
    try {
      SOLCYC(routine, 1e-5, 1e10, 200.0, 500, " ", "NONE");
    } catch (const plat::ProcessExit&) {
      ADD_FAILURE() << listing();
    }
    EXPECT_EQ(box_count(), 0) << listing();
    EXPECT_NEAR(gar_thermalnodetemps(1), ref::kHeaterOnBoundaryPeriodic[0], 0.01);
    EXPECT_NEAR(gar_thermalnodetemps(2), ref::kHeaterOnBoundaryPeriodic[1], 0.01);
    TearDown();
  }
}

// Two switches on TIMEM on the status model (20 W into node 1, GL 1-2 off
// while 100 <= TIMEM < 300, or from 100.3 s to 300.7 s; runs of 500 s,
// RELXCA 1E-7, DTIMEI 1E-5 s, DTMAX 2 s): each routine asks at most 70
// calls of VARIABLES1 more than on the same run without them (46 and 61
// under SLGEAR, 30 and 45 under SLGRDJ; 88 and 72 from 100.3 s before
// times of few digits were each tried just after).
TEST_F(SwitchedModels, TwoTimemSwitchesCostFewCalls) {
  for (const Routine& r : kRoutines)
    for (const double from : {100.0, 100.3}) {
      SCOPED_TRACE(std::string(r.name) + ", from " + std::to_string(from));
      int calls[2] = {0, 0};
      for (int switched = 0; switched < 2; ++switched) {
        SetUp();
        const int g12 = status_model();
        const double to = from == 100.0 ? 300.0 : 300.7;
        statements_ = [g12, switched, from, to] {
          gar_thermalnodeheatsourcesinternal(1) = 20.0;
          if (switched == 0) return;
          const char want = GLOR.TIMEM >= from && GLOR.TIMEM < to ? 'I' : 'A';
          if (want == gar_linearcondacts(g12).c[0]) return;
          gar_linearcondacts(g12).c[0] = want;
          stat_setstatst(1);
        };
        record(1, 2);
        constants(500.0, 1e-7, 2.0, 1e-5, 1e-6);
        EXPECT_TRUE(runs(r.run));
        calls[switched] = calls_;
        TearDown();
      }
      EXPECT_LE(calls[1] - calls[0], 70) << calls[1] << " calls against " << calls[0];
    }
}

// The figures "A step in a heat load under SLGEAR and SLGRDJ"
// (docs/GENERATED_PROGRAM.md) gives for a heater's cycles and for a
// heater defined without an event array, rerun on the models above.
TEST_F(SwitchedModels, TheGuidesFiguresAreThoseOfRuns) {
  const std::string flat = tna_test::guide::flat(tna_test::guide::section(
      tna_test::guide::read("GENERATED_PROGRAM.md"), "### A step in a heat load under SLGEAR and SLGRDJ"));
  auto figures = [&flat](const std::string& pattern) {
    std::smatch m;
    std::vector<tna_test::guide::Figure> out;
    if (!std::regex_search(flat, m, std::regex(pattern))) {
      ADD_FAILURE() << "The guide does not say: " << pattern;
      return out;
    }
    for (std::size_t k = 1; k < m.size(); ++k) out.push_back(tna_test::guide::figures(m[k].str()).at(0));
    return out;
  };
  const auto light = figures(
      R"re(is at 3000 s up to (\S+) K off with `RELXCA` 1E-5, (\S+) K with 1E-6, (\S+) K with 1E-7 and (\S+) K with 1E-8; with 1E-3 the routines' own error before the first switch is (\S+) K\. A node switched beside it \(its conductor off at 1000 s\) is within (\S+) K and (\S+) K at 1E-3 and 1E-5)re");
  ASSERT_EQ(light.size(), 7u);
  const double relxcas[] = {1e-5, 1e-6, 1e-7, 1e-8, 1e-3};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE("RELXCA " + std::to_string(relxcas[k]));
    SetUp();
    tna_test::Network net;
    net.node(1, 'D', -30.0).node(2, 'B', -40.0).node(3, 'D', -30.0);
    net.gl(1, 2, 0.5);
    const int h3 = net.gl(3, 2, 0.5);
    build(net, 20000);
    const int g3 = net.gl_index(h3);
    gar_thermalnodecapacitances(1) = 200.0;
    gar_thermalnodecapacitances(3) = 3000.0;
    heater("LIGHT HEATER", "#1", -36.0, -35.9, 5.0);
    statements_ = [g3] {
      if (GLOR.TIMEM < 1000.0 || gar_linearcondacts(g3).c[0] == 'I') return;
      gar_linearcondacts(g3).c[0] = 'I';
      stat_setstatst(1);
    };
    record(1, 3);
    constants(3000.0, relxcas[k], 60.0, 1.0, 1e-3);
    if (runs(SLGEAR)) {
      double node1 = 0.0, node3 = 0.0;
      for (std::size_t q = 0; q < outs_.size(); ++q) {
        node1 = std::fmax(node1, std::fabs(outs_[q].t1 - ref::kLightHeaterTimem[q].t1));
        node3 = std::fmax(node3, std::fabs(outs_[q].t2 - ref::kLightHeaterTimem[q].t2));
      }
      EXPECT_TRUE(light[static_cast<std::size_t>(k)].matches(node1)) << node1;
      if (k == 4) {
        EXPECT_TRUE(light[5].matches(node3)) << node3;
      }
      if (k == 0) {
        EXPECT_TRUE(light[6].matches(node3)) << node3;
      }
    }
    TearDown();
  }
  const auto early = figures(R"re(node 1 (\S+) K warm at 100 s with `DTMAX` (\S+) s)re");
  ASSERT_EQ(early.size(), 2u);
  SetUp();
  status_model();
  heater("FIRST", "#1", 25.0, 30.0, 20.0);
  bool defined = false;
  statements_ = [&defined] {
    if (defined || GLOR.TIMEM < 100.0) return;
    defined = true;
    heater("SECOND", "#1", 25.0, 30.0, 20.0);
  };
  record(1, 2);
  constants(1000.0, 1e-8, early[1].value, 1.0, 1e-3);
  if (runs(SLGEAR)) {
    ASSERT_GT(outs_.size(), 1u);
    EXPECT_TRUE(early[0].matches(outs_[1].t1 - ref::kTwoHeaters[1].t1)) << outs_[1].t1 - ref::kTwoHeaters[1].t1;
  }
  TearDown();
}

// The search alone, on steps of 60 s at a resolution of 1E-3 s: a table of
// switches by the kind of statement (one at a time it names, found by
// trying the instant just after each time of few digits; one at another
// time, halved down to the resolution; a rule whose memory lies outside the letters, which shows
// nothing at the trial instants; the step having taken a switch at its
// start, which the one shown undoes), by where it lies in the step (at the
// start or within one resolution of it, early, in the middle, late, within
// one resolution of the end) and by the probes it may take. The
// instant found is the last without the switch: the switch lies within one
// resolution after it (a named time: it is that time); a switch within one
// resolution of the start comes in at the start.
TEST(GearSearch, FindsTheLastInstantWithoutTheSwitch) {
  constexpr double res = 1e-3;
  const double kNever = std::nan("");
  struct Row {
    const char* kind;
    double t0;         // the step from t0 to t0 + 60
    double at;         // the first instant with the switch (NaN: none at a trial instant)
    bool start_first;  // the step took a switch at its start
    int probes;        // at most
  };
  // clang-format off
  const Row rows[] = {
      {"named time, at the start", 100.0, 100.0, false, 2},
      {"named time, early", 97.3, 100.0, false, 3},
      {"named time, in the middle", 70.2, 100.0, false, 3},
      {"named time, late", 40.7, 100.0, false, 3},
      {"named time, within one resolution of the end", 40.0005, 100.0, false, 21},
      {"named time with decimals, early", 100.0, 100.3, false, 13},
      {"named time with decimals, in the middle", 100.0, 131.42, false, 19},
      {"named time with decimals, late", 100.0, 157.7, false, 17},
      {"other time, within one resolution of the start", 100.0, 100.0004, false, 1},
      {"other time, early", 100.0, 100.31234, false, 28},
      {"other time, in the middle", 100.0, 131.41593, false, 28},
      {"other time, late", 100.0, 157.76543, false, 28},
      {"other time, within one resolution of the end", 100.0, 159.9995, false, 28},
      {"memory outside the letters", 100.0, kNever, false, 28},
      {"a switch back of one taken at the start, at once", 100.0, 100.0005, true, 1},
      {"a switch back of one taken at the start, later", 100.0, 112.34567, true, 28},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    const double t1 = r.t0 + 60.0;
    int asked = 0;
    auto shows = [&](double t) {
      ++asked;
      EXPECT_GT(t, r.t0);
      EXPECT_LE(t, t1);
      // The instant just before t: a switch from `at` on shows after it.
      return !std::isnan(r.at) && t > r.at;
    };
    GearSpan span;
    span.t0 = r.t0;
    span.t1 = t1;
    span.res = res;
    span.from = r.t0;
    span.start_first = r.start_first;
    const GearFound f = gear_search(span, GearProbe(shows));
    EXPECT_EQ(f.probes, asked);
    EXPECT_LE(f.probes, r.probes);
    if (std::isnan(r.at) || r.at - r.t0 < res) {
      // At the start: shown one resolution after it, or never.
      EXPECT_EQ(f.lo, r.t0);
      EXPECT_EQ(f.seen, !std::isnan(r.at));
      continue;
    }
    EXPECT_LE(f.lo, r.at);
    EXPECT_LT(r.at - f.lo, res);
    // Within the last resolution the step's end alone shows it.
    EXPECT_EQ(f.seen, r.at < t1 - res);
    // A time a statement names is found itself.
    if (std::string(r.kind).rfind("named", 0) == 0 && r.at - r.t0 < 60.0 - res) {
      EXPECT_EQ(f.lo, r.at);
    }
  }
  // A step no longer than one resolution is not searched.
  int asked = 0;
  auto never = [&asked](double) {
    ++asked;
    return true;
  };
  GearSpan tiny;
  tiny.t0 = 100.0;
  tiny.t1 = 100.0 + 0.5 * res;
  tiny.res = res;
  tiny.from = tiny.t0;
  EXPECT_EQ(gear_search(tiny, GearProbe(never)).lo, tiny.t0);
  EXPECT_EQ(asked, 0);
}

}  // namespace
