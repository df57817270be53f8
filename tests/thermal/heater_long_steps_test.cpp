// Heaters under steps longer than their band allows, in SLCRNC, SLFWBK,
// SLFRWD and SOLCYC over each: an on/off heater of 80 W on a node of
// 100 J/K, on at 25 C, off at 26 C, which its own power carries across its
// band in about 1.3 s, under steps of 10 s.
//
// The counters of htr_status must count the heat the steps applied, however
// coarse the steps: the heat each routine's steps applied is read from the
// temperatures alone (what the nodes stored, and what they lost to the sink
// by the routine's own quadrature of the step's losses: half of the start
// and half of the end for the trapezoids of SLCRNC and SLFWBK, the start for
// the explicit steps of SLFRWD), and the on-time times the power must be
// that heat. Under SLCRNC a step that starts with the heater on and ends
// with it off applies half the power; such a step counted as off before
// (the one-node model then reported no switch and a duty cycle of 0).
//
// A step that carries the measured temperature across the band is reported
// once per run (SOLCYC's cycles are one run), naming the heater, the step
// and a step length that would hold the band; steps of that length make no
// report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "casedata/heaters.h"
#include "model/generated_program.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "transient_fixture.h"

namespace {

using cn_test::box_text;
using cn_test::has_message;

constexpr double kCap = 100.0, kPower = 80.0, kOn = 25.0, kOff = 26.0, kEnd = 600.0;
constexpr const char* kCrossing = "Heater band crossed within one time step";

void crnc_cycles() { SOLCYC("SLCRNC", 1e-9, 1e10, kEnd, 3, " ", "NONE"); }
void fwbk_cycles() { SOLCYC("SLFWBK", 1e-9, 1e10, kEnd, 3, " ", "NONE"); }
void frwd_cycles() { SOLCYC("SLFRWD", 1e-9, 1e10, kEnd, 3, " ", "NONE"); }

struct Routine {
  const char* name;
  void (*run)();
  // The share of a step's start in the routine's quadrature of the losses.
  double start_share;
  // The name in the routine's messages.
  const char* prefix;
  bool cyclic;
  // Whether a step whose largest change exceeds DTPMAX is made again
  // shorter (SLFRWD has no DTPMAX), and whether the steps so cut hold the
  // band: SLFWBK's do; SLCRNC's need not, for a step cut to a change of
  // DTPMAX may still start with the heater on and end with it off, the
  // trapezoid's half power keeping its change small.
  bool dtpmax, cut_steps_hold;
  // Whether a step starts from the foil's balance of the step before (its
  // start's share of the foil's power comes a step late), but for the first
  // step of a call, which balances the foil with its own power first.
  bool foil_lags;
};
const Routine kRoutines[] = {
    {"SLCRNC", SLCRNC, 0.5, "SLCRNC", false, true, false, false},
    {"SLFWBK", SLFWBK, 0.5, "SLFWBK", false, true, true, true},
    {"SLFRWD", SLFRWD, 1.0, "SLFRWD", false, false, false, true},
    {"SOLCYC over SLCRNC", crnc_cycles, 0.5, "SLCRNC", true, true, false, false},
    {"SOLCYC over SLFWBK", fwbk_cycles, 0.5, "SLFWBK", true, true, true, true},
    {"SOLCYC over SLFRWD", frwd_cycles, 1.0, "SLFRWD", true, false, false, true},
};
// SOLCYC's cycles in these runs (MAXCYC; TCONV is never reached).
constexpr int kCycles = 3;

// The steps: DTIMEI = DTMAX, and DTPMAX (1.0E10: no limit).
struct Steps {
  double step, dtpmax;
};
constexpr Steps kLong{10.0, 1e10}, kShort{0.5, 1e10}, kCut{10.0, 0.25};

// The models: node 1 measured (and heated), joined by 1 W/K to the sink
// (node 99) directly or through node 2 of 100 J/K; the heater defined
// before the call or by a VARIABLES1 statement once TIMEM reaches 100 s;
// or its power on a foil without capacitance on node 1. The foil's
// neighbours take its power late (by half a step in the trapezoid of
// SLFWBK, which takes its start from the balance of the step before, by a
// step in the explicit SLFRWD), but at the first step of a call, which
// starts from the foil balanced with the first step's power: the heat then
// matches the on-time to 5 % and that share of one step's power (the
// first step's power less the last's, in each call); and
// in SLCRNC's passes node 1 takes the foil's power at the step's end alone,
// half of it in the trapezoid, so that its swing and the step length the
// box proposes are off by up to a factor 4. Under SLCRNC with 10 s steps
// the foil gives nothing at all: the heater is on at every step's start and
// off at its end, whose balance alone reaches node 1, which stays at its
// sink's 24 C below the band; the counters say so, and the box.
struct Model {
  const char* name;
  bool two_nodes;
  double t0, sink;
  bool defined_during_call;
  // The heater's power on node 3, without capacitance, joined to node 1
  // by 10 W/K (a heater foil on its block).
  bool foil = false;
  // The on-time times the power against the heat applied, as a share of
  // it; the box's step length against the time the heater takes across
  // the band at 25.5 C, as a factor either way.
  double heat_share() const { return foil ? 0.05 : 1e-3; }
  double hold_factor() const { return foil ? 4.0 : 3.0; }
};
const Model kModels[] = {
    {"one node, sink at 24 C", false, 24.0, 24.0, false},
    {"two nodes, sink at 0 C", true, 20.0, 0.0, false},
    {"two nodes, heater defined at 100 s", true, 20.0, 0.0, true},
    {"one node heated through a foil without capacitance", false, 24.0, 24.0, false, true},
};

class HeaterLongSteps : public cn_test::Transient {
 protected:
  void model(const Model& m, Steps steps) {
    const double step = steps.step;
    net_ = tna_test::Network();
    net_.node(1, 'D', m.t0).node(99, 'B', m.sink);
    if (m.two_nodes) {
      net_.node(2, 'D', m.t0);
      net_.gl(1, 2, 1.0);
      net_.gl(2, 99, 1.0);
    } else {
      net_.gl(1, 99, 1.0);
    }
    if (m.foil) {
      net_.node(3, 'D', m.t0);
      net_.gl(3, 1, 10.0);
    }
    build(net_, 20000);
    solved_ = {net_.index(1)};
    if (m.two_nodes) solved_.push_back(net_.index(2));
    for (int i : solved_) gar_thermalnodecapacitances(i) = kCap;
    sink_ = m.sink;
    lossy_ = solved_.back();
    GLOI.MODEL = 1;
    htr_clear_for_tests();
    const char* power = m.foil ? "#3" : "#1";
    auto define = [power] {
      htr_define("H", "#1", kOn, kOff, 1, power, 0, 0, kPower, 0, 0.0, 1.0, 1, 0, 1, 1.0, 1.0, 0.0);
    };
    if (m.defined_during_call) {
      tna_test::model.variables1 = [define] {
        if (GLOR.TIMEM >= 100.0 && mfirstheater == nullptr) define();
      };
    } else {
      define();
    }
    start_ = temperatures();
    ends_.clear();
    tna_test::model.variables2 = [this] { ends_.push_back({GLOR.DTIMEU, temperatures()}); };
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = kEnd;
    GLOR.OUTINT = 100.0;
    GLOR.DTIMEI = step;
    GLOR.DTMAX = step;
    GLOR.DTMIN = 1e-3;
    GLOR.DTPMAX = steps.dtpmax;
    GLOR.RELXCA = 1e-9;
    GLOI.NLOOP = 100;
  }
  std::vector<double> temperatures() const {
    std::vector<double> t;
    for (int i : solved_) t.push_back(gar_thermalnodetemps(i));
    return t;
  }
  // The heat the accepted steps applied, from the temperatures: what the
  // solved nodes stored plus what the last one lost to the sink, each
  // step's loss by the routine's quadrature.
  double heat_applied(const Routine& r) const {
    double heat = 0.0;
    std::vector<double> before = start_;
    const std::size_t k = before.size() - 1;
    for (const Step& s : ends_) {
      for (std::size_t i = 0; i < before.size(); ++i) heat += kCap * (s.t[i] - before[i]);
      heat += s.dt * (r.start_share * (before[k] - sink_) + (1.0 - r.start_share) * (s.t[k] - sink_));
      before = s.t;
    }
    return heat;
  }
  double elapsed() const {
    double e = 0.0;
    for (const Step& s : ends_) e += s.dt;
    return e;
  }
  int crossings() { return static_cast<int>(count_of(box_text(listing()), kCrossing)); }
  static std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  struct Step {
    double dt;
    std::vector<double> t;
  };
  tna_test::Network net_;
  std::vector<int> solved_;
  int lossy_ = 0;
  double sink_ = 0.0;
  std::vector<double> start_;
  std::vector<Step> ends_;
};

struct Status {
  double measured = 0.0, power = 0.0, ontime = 0.0, duty = 0.0;
  int on = 0, switches = 0;
};
Status status() {
  Status s;
  htr_status("H", 1, s.measured, s.on, s.power, s.switches, s.ontime, s.duty);
  return s;
}

// Every routine on every model, with steps of 10 s, of 0.5 s, and of 10 s
// made again shorter while their largest change exceeds DTPMAX = 0.25 K:
// the on-time times the power is the heat the steps applied (to 1E-3 of it;
// with the foil to 5 % and the foil's lag), switches are counted when the
// heater gave heat, and the duty cycle is the on-time over the elapsed time. With 10 s steps the
// band is crossed within a step: one box per run, naming the heater and the
// step, whose step that would hold the band is one in which the heater's
// power carries the node across the band (1.3 s at 25.5 C for 80 W against
// up to 25.5 W of loss: within a third of that and three times it). With
// 0.5 s steps, no box; nor with the steps DTPMAX cuts under SLFWBK, though
// their first attempts crossed the band (SLCRNC's cut steps may still cross
// it, each judged by its own attempt).
TEST_F(HeaterLongSteps, CountersCountTheHeatTheStepsApplied) {
  const std::regex hold(R"(steps shorter than about (\S+) s would hold it)");
  for (const Routine& r : kRoutines) {
    for (const Model& m : kModels) {
      for (const Steps steps : {kLong, kShort, kCut}) {
        // The foil's neighbours take the mean of its power in the step
        // before and in this one: under steps of lengths as unequal as
        // those DTPMAX cuts, that is no longer the heat the heater gave.
        if (m.foil && steps.dtpmax < 1e10) continue;
        SCOPED_TRACE(std::string(r.name) + ", " + m.name + ", steps of " + std::to_string(steps.step) +
                     " s, DTPMAX " + std::to_string(steps.dtpmax));
        SetUp();
        model(m, steps);
        try {
          r.run();
        } catch (const plat::ProcessExit&) {
          ADD_FAILURE() << listing();
          TearDown();
          continue;
        }
        const Status s = status();
        const double heat = heat_applied(r);
        double lag = 0.0;
        if (m.foil && r.foil_lags)
          for (const Step& x : ends_) lag = std::max(lag, r.start_share * kPower * x.dt * (r.cyclic ? kCycles : 1));
        EXPECT_NEAR(s.ontime * kPower, heat, std::max(m.heat_share() * heat, 1.0) + lag) << s.ontime << " s on";
        EXPECT_EQ(s.switches > 0, s.ontime > 0.0) << s.switches << " switches";
        if (!m.defined_during_call) {
          EXPECT_NEAR(s.duty, s.ontime / elapsed(), 1e-12);
        }
        const std::string l = listing();
        // Under SLCRNC the steps DTPMAX cuts may cross the band or not.
        const bool cut = steps.dtpmax < 1e10 && r.dtpmax;
        const int boxes = crossings();
        if (cut && !r.cut_steps_hold) {
          EXPECT_LE(boxes, 1) << l;
        } else {
          EXPECT_EQ(boxes, steps.step == 10.0 && !(cut && r.cut_steps_hold) ? 1 : 0) << l;
        }
        if (boxes == 1) {
          const std::string text = box_text(l);
          EXPECT_NE(text.find(std::string(r.prefix) + ": " + kCrossing), std::string::npos) << l;
          EXPECT_NE(text.find("The measured temperature of heater H ranged from"), std::string::npos) << l;
          EXPECT_NE(text.find("Heater: H"), std::string::npos) << l;
          std::smatch found;
          if (std::regex_search(text, found, hold)) {
            const double crossing = kCap * (kOff - kOn) / (kPower - (0.5 * (kOn + kOff) - m.sink));
            EXPECT_GT(std::stod(found[1]), crossing / m.hold_factor());
            EXPECT_LT(std::stod(found[1]), crossing * m.hold_factor());
          } else {
            ADD_FAILURE() << l;
          }
        }
        TearDown();
      }
    }
  }
}

// The one-node model under SLCRNC with 10 s steps, as it stood: every step
// that starts with the heater on ends with it off (its first passes carry
// the node across the band), and the trapezoid applies half its power
// there. The counters now say so: a switch on for each such step after one
// ending off, half of each such step on, and the duty cycle the heat over
// the power and the elapsed time. The box names the first step, 0 to 10 s.
TEST_F(HeaterLongSteps, AStepOnAtItsStartAndOffAtItsEndCountsHalf) {
  model(kModels[0], kLong);
  std::vector<int> start_on, end_on;
  // The update at a step's start (the frame's at 0 s, then the step's own).
  tna_test::model.variables1 = [&] {
    if (GLOR.TIMEM != GLOR.TIMEO) return;
    start_on.resize(end_on.size() + 1);
    start_on.back() = mfirstheater->isOn;
  };
  const auto record = tna_test::model.variables2;
  tna_test::model.variables2 = [&] {
    record();
    end_on.push_back(mfirstheater->isOn);
  };
  SLCRNC();
  ASSERT_EQ(start_on.size(), end_on.size());
  int halves = 0, wholes = 0, switches = 0, was = 0;
  for (std::size_t k = 0; k < end_on.size(); ++k) {
    if (start_on[k] != end_on[k]) ++halves;
    else if (end_on[k] == 1) ++wholes;
    if (start_on[k] == 1 && was == 0) ++switches;
    if (end_on[k] == 1 && start_on[k] == 0) ++switches;
    was = end_on[k];
  }
  // The fault: every step on at its start is off at its end.
  EXPECT_GT(halves, 0);
  EXPECT_EQ(wholes, 0);
  const Status s = status();
  EXPECT_EQ(s.switches, switches);
  EXPECT_GT(s.switches, 0);
  EXPECT_DOUBLE_EQ(s.ontime, 5.0 * halves);
  EXPECT_NEAR(s.duty, heat_applied(kRoutines[0]) / (kPower * kEnd), 1e-6);
  EXPECT_TRUE(
      has_message(listing(), "SLCRNC: Heater band crossed within one time step@Step from TIMEO = 0 to TIMEN = 10"))
      << listing();
}

// Once per run: a second call of the routine (or of SOLCYC) reports the
// heater again, once.
TEST_F(HeaterLongSteps, EachRunReportsTheCrossingOnce) {
  for (const Routine& r : kRoutines) {
    SCOPED_TRACE(r.name);
    SetUp();
    model(kModels[0], kLong);
    r.run();
    EXPECT_EQ(crossings(), 1);
    if (!r.cyclic) GLOR.TIMEND = GLOR.TIMEO + kEnd;
    r.run();
    EXPECT_EQ(crossings(), 2) << listing();
    TearDown();
  }
}

}  // namespace
