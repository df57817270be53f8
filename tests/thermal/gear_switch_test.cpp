// Switches under the Gear routines, as a model author writes them in
// VARIABLES1 with the status-changed flag, against the exact solution. The
// two-node model: nodes 1 and 2 of 100 J/K from 0 C, 20 W into node 1, GL
// 1-2 of 1 W/K switched by the statements, node 1 joined by 0.5 W/K and
// node 2 by 1 W/K to a sink at 0 C; a spare conductor between the sink and
// a second boundary node is the latch of a one-shot rule. Each kind of
// statement decides from TIMEM, the temperatures and the letters as they
// stand, the letters being the only memory: a thermostat with a band, a
// threshold without one (crossed once by a rising temperature), a one-way
// rule and a one-shot toggle on TIMEM (the switch at 100.3 s, not a round
// time), a two-way window on TIMEM and a node held once its temperature
// reaches 15 C. Each runs under SLGEAR and SLGRDJ to 500 s and under SOLCYC
// over SLGRDJ with periods of 500 s (the letters carried from one period
// into the next); the exact solution applies the same rule to the
// closed-form solution between switches (exact_switching.h). A rule that
// its own switch undoes at once (a threshold without a band whose switch
// drives the temperature back) ends the run with a box naming the
// conductor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "casedata/heaters.h"
#include "exact_switching.h"
#include "model/generated_program.h"
#include "thermal/cyclic.h"
#include "thermal/gear.h"
#include "thermal/slgrdj.h"
#include "transient_fixture.h"

namespace {

using exact_switching::Mat;
using exact_switching::State;

constexpr double kCap = 100.0, kLoad = 20.0, kG12 = 1.0, kG1Sink = 0.5, kG2Sink = 1.0;
constexpr double kEnd = 500.0;

// The letters the statements switch: GL 1-2 active, node 1 held ("B"), the
// one-shot's latch not yet used.
struct Letters {
  bool on = true, held = false, latch = true;
  bool operator==(const Letters&) const = default;
};

Mat rates(const Letters& l) {
  const double g = l.on ? kG12 : 0.0;
  Mat m{};
  if (!l.held) m[0] = {-(g + kG1Sink) / kCap, g / kCap, kLoad / kCap};
  m[1] = {g / kCap, -(g + kG2Sink) / kCap, 0.0};
  return m;
}

using Rule = Letters (*)(double t, const State& x, const Letters& before);

struct Kind {
  const char* name;
  Rule rule;
  // The most calls of VARIABLES1 a switch may cost over a run whose letters
  // never change: a switch on TIMEM is found at its round time in a few
  // probes; one on a temperature is halved down to DTMIN.
  int calls;
  // Whether it has a periodic state: the band thermostat's own cycle does
  // not fit the period, so that its periods never repeat.
  bool periodic = true;
};

// clang-format off
const Kind kKinds[] = {
    {"band thermostat: off below 25 C, on above 30 C",
     [](double, const State& x, const Letters& l) {
       Letters n = l;
       if (x[0] > 30.0) n.on = true;
       if (x[0] < 25.0) n.on = false;
       return n;
     }, 45, false},
    {"threshold without a band: off while T1 >= 15 C",
     [](double, const State& x, const Letters& l) { Letters n = l; n.on = !(x[0] >= 15.0); return n; }, 45},
    {"one-way: off once TIMEM >= 100.3",
     [](double t, const State&, const Letters& l) { Letters n = l; if (t >= 100.3) n.on = false; return n; }, 35},
    {"one-shot: toggled when TIMEM first reaches 100.3, a latch letter its memory",
     [](double t, const State&, const Letters& l) {
       Letters n = l;
       if (t >= 100.3 && l.latch) {
         n.on = !l.on;
         n.latch = false;
       }
       return n;
     }, 35},
    {"two-way: off while 100 <= TIMEM < 300",
     [](double t, const State&, const Letters& l) { Letters n = l; n.on = !(t >= 100.0 && t < 300.0); return n; }, 35},
    {"node 1 held once T1 reaches 15 C",
     [](double, const State& x, const Letters& l) { Letters n = l; if (x[0] >= 15.0) n.held = true; return n; }, 45},
};
// clang-format on

exact_switching::Switched<Letters> exact_model(Rule rule) { return {rates, rule}; }

void gear_cycles() { SOLCYC("SLGRDJ", 1e-7, 1e10, kEnd, 200, " ", "NONE"); }

struct Routine {
  const char* name;
  void (*run)();
  bool cyclic;
};
const Routine kRoutines[] = {{"SLGEAR", SLGEAR, false}, {"SLGRDJ", SLGRDJ, false}, {"SOLCYC over SLGRDJ", gear_cycles, true}};

// The Gear routines with the Problem row of their corrector's failure.
struct Failing {
  void (*run)();
  const char* failure;
};
const Failing kFailing[] = {{SLGEAR, "SLGEAR: Failed to converge within NLOOP iterations"},
                            {SLGRDJ, "SLGRDJ: Failed to converge within NLOOP iterations"}};

class GearSwitch : public cn_test::Transient {
 protected:
  // The model with `rule` in VARIABLES1 (none: the letters never change);
  // VARIABLES1 calls counted, outputs recorded.
  void model(Rule rule) {
    net_ = tna_test::Network();
    net_.node(1, 'D', 0.0, kLoad).node(2, 'D', 0.0).node(3, 'B', 0.0).node(4, 'B', 0.0);
    const int g12 = net_.gl(1, 2, kG12);
    net_.gl(1, 3, kG1Sink);
    net_.gl(2, 3, kG2Sink);
    const int latch = net_.gl(3, 4, 1.0);
    build(net_, 20000);
    gar_thermalnodecapacitances(1) = kCap;
    gar_thermalnodecapacitances(2) = kCap;
    g12_ = net_.gl_index(g12);
    latch_ = net_.gl_index(latch);
    calls_ = 0;
    tna_test::model.variables1 = [this, rule] {
      ++calls_;
      if (rule == nullptr) return;
      const Letters before = letters();
      const Letters after = rule(GLOR.TIMEM, {gar_thermalnodetemps(1), gar_thermalnodetemps(2), 1.0}, before);
      if (after == before) return;
      gar_linearcondacts(g12_) = after.on ? "A" : "I";
      gar_linearcondacts(latch_) = after.latch ? "A" : "I";
      gar_thermalnodestatuses(1) = after.held ? "B" : "D";
      stat_setstatst(1);
    };
    outs_.clear();
    tna_test::model.outputs = [this] {
      outs_.push_back({GLOR.TIMEN, gar_thermalnodetemps(1), gar_thermalnodetemps(2)});
    };
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = kEnd;
    GLOR.OUTINT = 10.0;
    GLOR.RELXCA = 1e-7;
    GLOR.DTIMEI = 1e-5;
    GLOR.DTMAX = 2.0;
    GLOR.DTMIN = 1e-6;
    GLOI.NLOOP = 50;
  }
  Letters letters() const {
    return {gar_linearcondacts(g12_).c[0] == 'A', gar_thermalnodestatuses(1).c[0] == 'B',
            gar_linearcondacts(latch_).c[0] == 'A'};
  }
  // Every output within 0.01 K of the exact solution from 0 C, `at_end`
  // set to its letters at the last output; the switches it makes after its
  // start.
  template <class L>
  int near_exact(const exact_switching::Switched<L>& exact, L& at_end) {
    EXPECT_EQ(outs_.size(), 51u);
    int switches = 0;
    State x{0.0, 0.0, 1.0};
    double from = 0.0;
    for (const Out& o : outs_) {
      x = exact_switching::run(exact, x, at_end, from, o.time, &switches);
      from = o.time;
      EXPECT_NEAR(o.t1, x[0], 0.01) << "at " << o.time;
      EXPECT_NEAR(o.t2, x[1], 0.01) << "at " << o.time;
    }
    return switches;
  }

  struct Out {
    double time, t1, t2;
  };
  // Runs a routine that should end with its corrector's failure, whose box
  // holds `cause`.
  void ends_naming(const Failing& c, const std::string& cause) {
    EXPECT_THROW(c.run(), plat::ProcessExit);
    const std::string l = listing();
    EXPECT_TRUE(cn_test::has_message(l, c.failure)) << l;
    EXPECT_NE(cn_test::box_text(l).find(cause), std::string::npos) << l;
  }

  tna_test::Network net_;
  int g12_ = 0, latch_ = 0;
  int calls_ = 0;
  std::vector<Out> outs_;
};

// Every kind of switch under every routine: status 0, the temperatures at
// every output within 0.01 K of the exact ones (or the periodic state
// within 1E-4 K), the letters at the end those of the exact solution, and
// each switch costing no more calls of VARIABLES1 than its kind's bound
// over the same run with letters that never change.
TEST_F(GearSwitch, EveryKindFollowsTheExactSolution) {
  for (const Routine& r : kRoutines) {
    int plain = 0;
    if (!r.cyclic) {
      SetUp();
      model(nullptr);
      r.run();
      plain = calls_;
      TearDown();
    }
    for (const Kind& k : kKinds) {
      if (r.cyclic && !k.periodic) continue;
      SCOPED_TRACE(std::string(r.name) + ", " + k.name);
      SetUp();
      model(k.rule);
      if (!runs(r.run)) {
        TearDown();
        continue;
      }
      const auto exact = exact_model(k.rule);
      if (r.cyclic) {
        const State x = exact_switching::periodic(exact, Letters{}, kEnd);
        EXPECT_NEAR(gar_thermalnodetemps(1), x[0], 1e-4);
        EXPECT_NEAR(gar_thermalnodetemps(2), x[1], 1e-4);
        TearDown();
        continue;
      }
      Letters l;
      const int switches = near_exact(exact, l);
      EXPECT_TRUE(letters() == l);
      EXPECT_LE(calls_ - plain, k.calls * switches) << switches << " switches, " << calls_ << " calls against " << plain;
      TearDown();
    }
  }
}

// An on/off heater of the heater manager on node 1 in place of the 20 W
// (its update sets the node's QI), measured on node 1: 40 W, on at 25 C and
// below, off at 30 C and above, off before the first update. Its thermostat
// state is its memory; each step of DTMAX carries node 1 across the band
// several times over (it heats at up to 0.4 K/s).
constexpr double kHeaterPower = 40.0;

struct Heating {
  bool on = false;
  bool operator==(const Heating&) const = default;
};

exact_switching::Switched<Heating> exact_heater(double on_at, double off_at) {
  return {[](const Heating& h) {
            Mat m = rates(Letters{});
            m[0][2] = h.on ? kHeaterPower / kCap : 0.0;
            return m;
          },
          [on_at, off_at](double, const State& x, const Heating& h) {
            Heating n = h;
            if (x[0] <= on_at) n.on = true;
            else if (x[0] >= off_at) n.on = false;
            return n;
          }};
}

class GearHeater : public GearSwitch {
 protected:
  void heater_model(double on_at, double off_at) {
    model(nullptr);
    gar_thermalnodeheatsourcesinternal(1) = 0.0;
    GLOI.MODEL = 1;
    htr_clear_for_tests();
    htr_define("H1", "#1", on_at, off_at, 1, "#1", 0, 0, kHeaterPower, 0, 0.0, 1.0, 1, 0, 1, 1.0, 1.0, 0.0);
  }
  static const htr_HeaterRecord& heater() { return *mfirstheater; }
  // Whether the heater follows its rule in a plain VARIABLES1 update (no
  // routine holds it): node 1 at 100 C switches it off.
  static bool follows_its_rule() {
    GLOC.SOLVER = "TRTH";
    gar_thermalnodetemps(1) = 100.0;
    V10001();
    GLOC.SOLVER = "";
    return heater().thermostatState == 0 && gar_thermalnodeheatsourcesinternal(1) == 0.0;
  }
};

// The heater under SLGEAR and SLGRDJ with steps up to 100 s, against the
// exact solution: status 0, every output within 0.01 K, the heater's state
// and its count of switches on at the end those of the exact solution. Each
// switch is placed where the temperature crosses the band, not flipped at
// every corrector pass; with a band of 0.5 K, which the first step after a
// switch may cross again, too. That band cycles 49 times in the run, each
// cycle carrying the phase error of the last on: RELXCA 1E-8 there (the
// steps' error, 1E-7 of the 303 K weights, would take it 0.018 K off). After
// the call the heater follows its rule again.
TEST_F(GearHeater, SwitchesWhereTheTemperatureCrossesItsBand) {
  struct Band {
    double on_at, off_at, relxca;
  };
  for (const Routine& r : kRoutines) {
    if (r.cyclic) continue;
    for (const Band b : {Band{25.0, 30.0, 1e-7}, Band{29.5, 30.0, 1e-8}}) {
      SCOPED_TRACE(std::string(r.name) + ", band " + std::to_string(b.on_at) + " to " + std::to_string(b.off_at));
      SetUp();
      heater_model(b.on_at, b.off_at);
      GLOR.DTMAX = 100.0;
      GLOR.RELXCA = b.relxca;
      if (!runs(r.run)) {
        TearDown();
        continue;
      }
      Heating h;
      const int switches = near_exact(exact_heater(b.on_at, b.off_at), h);
      EXPECT_EQ(heater().thermostatState, h.on ? 1 : 0);
      // Switched on at the start, then once every second switch.
      EXPECT_EQ(heater().numSwitches, 1 + switches / 2) << switches << " switches";
      EXPECT_TRUE(follows_its_rule());
      TearDown();
    }
  }
}

// With RELXCA 1E-3 the first step after a switch is long enough to carry
// node 1 across the band of 0.5 K again: that switch back is placed as a
// switch of its own, not kept against the heater as a rule that undoes
// itself at once (which would end the run with the box of a heater that
// cannot hold its band). The run ends with status 0 and node 1 holds its
// band at every output once it has reached it (to 1E-3 K: a step placed
// at a switch ends within its error of the band's edge).
TEST_F(GearHeater, ASwitchBackWithinTheNextStepIsPlaced) {
  for (const Routine& r : kRoutines) {
    if (r.cyclic) continue;
    SCOPED_TRACE(r.name);
    SetUp();
    heater_model(29.5, 30.0);
    GLOR.DTMAX = 100.0;
    GLOR.RELXCA = 1e-3;
    if (!runs(r.run)) {
      TearDown();
      continue;
    }
    double strays = 0.0;
    bool reached = false;
    for (const Out& o : outs_) {
      reached = reached || o.t1 >= 29.5;
      if (reached) strays = std::max({strays, 29.5 - o.t1, o.t1 - 30.0});
    }
    EXPECT_TRUE(reached);
    EXPECT_LE(strays, 1e-3);
    TearDown();
  }
}

// A heater whose band cannot be held: node 1 without capacitance, whose
// temperature the heater's power sets at once (60 W take it to 40 C, above
// the band; off, it falls to 0 C, below). The run ends with the
// corrector's failure, whose box names the heater, within a few calls of
// VARIABLES1, not after NLOOP passes; the heater is let go.
TEST_F(GearHeater, AHeaterThatCannotHoldItsBandIsNamed) {
  for (const Failing& c : kFailing) {
    SCOPED_TRACE(c.failure);
    SetUp();
    model(nullptr);
    gar_thermalnodeheatsourcesinternal(1) = 0.0;
    gar_thermalnodecapacitances(1) = 0.0;
    GLOI.MODEL = 1;
    htr_define("H1", "#1", 25.0, 30.0, 1, "#1", 0, 0, 60.0, 0, 0.0, 1.0, 1, 0, 1, 1.0, 1.0, 0.0);
    GLOR.DTMAX = 100.0;
    ends_naming(c, "thermostat of heater H1 switches back and forth");
    EXPECT_LE(calls_, 40);
    EXPECT_TRUE(follows_its_rule());
    TearDown();
  }
}

// A threshold without a band whose own switch drives the temperature back
// across it (GL 1-2 on while T1 >= 15 C drains node 1 below 15 C at once):
// the letter would flip at every pass. The run ends with the corrector's
// failure, naming the conductor and the time of the switch (T1 = 40 (1 -
// exp(-t / 200)) reaches 15 C at 94.0 s), within a few calls of VARIABLES1
// of the first switch (each restart asks one more, for how the sources
// change after it), not after NLOOP restarts.
TEST_F(GearSwitch, ASwitchThatChattersNamesItsConductor) {
  const Rule chatters = [](double, const State& x, const Letters& l) {
    Letters n = l;
    n.on = x[0] >= 15.0;
    return n;
  };
  for (const Failing& c : kFailing) {
    SCOPED_TRACE(c.failure);
    SetUp();
    model(chatters);
    double first = 0.0;
    const auto statement = tna_test::model.variables1;
    tna_test::model.variables1 = [&] {
      statement();
      if (first == 0.0 && letters().on) first = calls_;
    };
    ends_naming(c, "GL conductor between nodes 1 and 2 back and forth at TIMEM = 94.0");
    EXPECT_NE(first, 0.0);
    EXPECT_LE(calls_ - first, 66);
    TearDown();
  }
}

}  // namespace
