// Status and activity changes while a transient routine runs. The two-node
// model: nodes 1 and 2 of 100 J/K from 0 C, 20 W into node 1, GL 1 W/K
// between them and from node 2 to a sink at 0 C. Over a window of time the
// user's statements hold node 1 (status "B", keeping its temperature or set
// to 50 C) or both nodes (nothing left to solve), make node 1 inactive
// ("X"), or switch the conductor between the nodes off ("I"), each time
// setting the status-changed flag; a heater of 10 W on node 2 may switch
// on in the step of the release. The change is made in VARIABLES1
// (decided by the middle of the step or, under the Gear routines, by TIMEM,
// just below the step's end) or in VARIABLES2, and its window lies on
// output times or between them (so that the Gear routines interpolate
// outputs across its ends). Every routine must follow the exact piecewise
// solution through the change and after it, the cyclic routine its exact
// periodic state. A step in the heat load alone is no status change: the
// Gear routines follow it when the call ends at it. The figures docs/GENERATED_PROGRAM.md prints for a load or a
// status switched at a given time are rerun on this model from the guide's
// own text.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "exact_switching.h"
#include "support/guide_text.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"
#include "transient_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// The exact solution: x = (T1, T2, 1) follows x' = M x, M constant in each
// phase (exact_switching.h).

using exact_switching::advance;
using exact_switching::expm;
using exact_switching::identity;
using exact_switching::Mat;
using exact_switching::multiply;

enum class Change { Hold, HoldAt50, HoldBoth, Inactive, ConductorOff, HeaterAtRelease };

const char* name(Change c) {
  switch (c) {
    case Change::Hold: return "hold";
    case Change::HoldAt50: return "hold at 50 C";
    case Change::HoldBoth: return "both nodes held";
    case Change::Inactive: return "inactive";
    case Change::ConductorOff: return "conductor off";
    case Change::HeaterAtRelease: return "hold, a heater on at the release";
  }
  return "";
}

constexpr double kCap = 100.0, kQ = 20.0, kG = 1.0, kHeld = 50.0, kHeater = 10.0;
constexpr double kEnd = 150.0, kPeriodOfCycle = 150.0;

// The time the change is in force, [from, to).
struct Window {
  double from, to;
  const char* name;
};
constexpr Window kOnOutputs{50.0, 100.0, "on outputs"};
constexpr Window kBetweenOutputs{50.5, 100.5, "between outputs"};

// The rates of the model, with or without the change in force; the heater
// of HeaterAtRelease is on after the change.
Mat rates(Change c, bool changed, bool after = false) {
  const bool node1_solved = !changed || c == Change::ConductorOff;
  const bool node2_solved = !changed || c != Change::HoldBoth;
  // Node 2 sees node 1 unless node 1 is inactive or the conductor is off.
  const double g12 = changed && (c == Change::Inactive || c == Change::ConductorOff) ? 0.0 : kG;
  Mat m{};
  if (node1_solved) m[0] = {-g12 / kCap, g12 / kCap, kQ / kCap};
  if (node2_solved)
    m[1] = {g12 / kCap, -(g12 + kG) / kCap, after && c == Change::HeaterAtRelease ? kHeater / kCap : 0.0};
  return m;
}

// Map of the state over [a, b] (a phase boundary never inside).
Mat phase_map(Change c, const Window& w, double a, double b) {
  return expm(rates(c, a >= w.from && a < w.to, a >= w.to), b - a);
}

// The hold at 50 C sets node 1 to 50 C when the change begins.
Mat at_change(Change c) {
  Mat s = identity();
  if (c == Change::HoldAt50) s[0] = {0.0, 0.0, kHeld};
  return s;
}

// Map of the state from 0 to t. A change made in VARIABLES2 at the start of
// the window shows in an output at that time already (`shown_at_from`), one
// made in VARIABLES1 from the next step on.
Mat exact_map(Change c, const Window& w, double t, bool shown_at_from = false) {
  Mat m = phase_map(c, w, 0.0, std::min(t, w.from));
  if (t > w.from || (shown_at_from && t == w.from)) {
    m = multiply(at_change(c), m);
    m = multiply(phase_map(c, w, w.from, std::min(t, w.to)), m);
  }
  if (t > w.to) m = multiply(phase_map(c, w, w.to, t), m);
  return m;
}

std::array<double, 3> exact(Change c, const Window& w, double t, bool shown_at_from) {
  return advance(exact_map(c, w, t, shown_at_from), {0.0, 0.0, 1.0});
}

// The solution without a change.
std::array<double, 3> unchanged(double t) { return advance(expm(rates(Change::Hold, false), t), {0.0, 0.0, 1.0}); }

// The solution without a change whose 20 W into node 1 stop at time `at`.
std::array<double, 3> load_stopped(double t, double at) {
  const Mat on = rates(Change::Hold, false);
  Mat off = on;
  off[0][2] = 0.0;
  Mat m = expm(on, std::min(t, at));
  if (t > at) m = multiply(expm(off, t - at), m);
  return advance(m, {0.0, 0.0, 1.0});
}

// The periodic state at the start of a period of `period` seconds: x = P x.
std::array<double, 2> periodic(Change c, const Window& w, double period) {
  const Mat p = exact_map(c, w, period);
  const double a = 1.0 - p[0][0], b = -p[0][1], d = -p[1][0], e = 1.0 - p[1][1];
  const double det = a * e - b * d;
  return {(p[0][2] * e - b * p[1][2]) / det, (a * p[1][2] - d * p[0][2]) / det};
}

// ---------------------------------------------------------------------------

struct Out {
  double time, t1, t2;
};

// Where the statements make the change: in VARIABLES1, deciding by the
// middle of the step or by TIMEM, or in VARIABLES2, deciding by TIMEN.
enum class Made { ByMiddle, ByTimem, InVariables2 };

const char* name(Made m) {
  switch (m) {
    case Made::ByMiddle: return "in VARIABLES1 by the middle of the step";
    case Made::ByTimem: return "in VARIABLES1 by TIMEM";
    case Made::InVariables2: return "in VARIABLES2";
  }
  return "";
}

// ---------------------------------------------------------------------------
// The guide's sections on the time in VARIABLES1 and on a step in a heat
// load under the Gear routines (docs/GENERATED_PROGRAM.md), whose figures
// the tests below rerun on this model.

const std::string kTimeSection = "### Time in VARIABLES1: TIMEM and TIMEN";
const std::string kGearSection = "### A step in a heat load under SLGEAR and SLGRDJ";

std::string guide_section(const std::string& heading) {
  return tna_test::guide::section(tna_test::guide::read("GENERATED_PROGRAM.md"), heading);
}

// The figures a sentence of the guide gives in the captures of `pattern`
// (over the text with its line breaks made spaces); none when the sentence
// is not there.
std::vector<tna_test::guide::Figure> claim(const std::string& text, const std::string& pattern) {
  const std::string flat = tna_test::guide::flat(text);
  std::smatch m;
  if (!std::regex_search(flat, m, std::regex(pattern))) {
    ADD_FAILURE() << "The guide does not say: " << pattern;
    return {};
  }
  std::vector<tna_test::guide::Figure> out;
  for (std::size_t k = 1; k < m.size(); ++k) {
    const auto f = tna_test::guide::figures(m[k].str());
    out.push_back(f.empty() ? tna_test::guide::Figure{} : f[0]);
  }
  return out;
}

// The section's statement that decides a switch at 50 s by the middle of
// the step.
#define GUIDE_SWITCH_BY_MIDDLE const bool on = 0.5 * (GLOR.TIMEO + GLOR.TIMEN) < 50.0;
// The text of the statements of a macro, as the guide's block must show them.
#define GUIDE_TEXT_OF(...) GUIDE_STRINGIFY(__VA_ARGS__)
#define GUIDE_STRINGIFY(...) #__VA_ARGS__

// How the 20 W into node 1 go: off from 50 s, decided by the middle of the
// step (the guide's statement) or by TIMEM ("on while TIMEM < 50"), or kept.
enum class Load { kOffByMiddle, kOffByTimem, kKept };

// What a run gave: the largest error at the outputs and the error at the
// end, against the exact solution, and the steps it took.
struct RunResult {
  double worst = 0.0, end = 0.0;
  int steps = 0;
};

class StatusChange : public cn_test::Transient {
 protected:
  // The two-node model, with event times at the ends of the window so that
  // steps end there, and the change made where `made` says.
  void model(Change c, Made made, const Window& w = kOnOutputs, bool events = true) {
    net_ = tna_test::Network();
    net_.node(1, 'D', 0.0, kQ).node(2, 'D', 0.0).node(3, 'B', 0.0);
    g12_ = net_.gl(1, 2, kG);
    net_.gl(2, 3, kG);
    build(net_, 20000);
    gar_thermalnodecapacitances(1) = kCap;
    gar_thermalnodecapacitances(2) = kCap;
    g12_ = net_.gl_index(g12_);
    if (events) arrays({{5, {w.from}}, {5, {w.to}}});
    // The change is in force over the step from TIMEO to TIMEN when its
    // middle, or TIMEM, lies inside the window (VARIABLES1), or from the end
    // of the step just accepted on (VARIABLES2); the heater is on after the
    // window up to the end of the run (or of the period).
    if (made == Made::InVariables2) {
      tna_test::model.variables2 = [this, c, w] {
        const double t = GLOR.TIMEN;
        set(c, t >= w.from && t < w.to, t >= w.to && t < kEnd);
      };
    } else {
      tna_test::model.variables1 = [this, c, w, made] {
        const double t = made == Made::ByTimem ? GLOR.TIMEM : 0.5 * (GLOR.TIMEO + GLOR.TIMEN);
        set(c, t >= w.from && t < w.to, t >= w.to);
      };
    }
  }
  // Puts the change in force or takes it back; the flag is set when a
  // letter changed. The heater only sets its node's QI, as the heaters do.
  void set(Change c, bool changed, bool after = false) {
    bool moved = false;
    auto letter = [&](plat::Text<1>& l, const char* want) {
      if (l.trimmed() != want) {
        l = want;
        moved = true;
      }
    };
    switch (c) {
      case Change::Hold:
      case Change::HoldAt50:
      case Change::HeaterAtRelease:
        letter(gar_thermalnodestatuses(1), changed ? "B" : "D");
        // Set once, when the hold begins: the routine must keep it.
        if (moved && changed && c == Change::HoldAt50) gar_thermalnodetemps(1) = kHeld;
        if (c == Change::HeaterAtRelease) gar_thermalnodeheatsourcesinternal(2) = after ? kHeater : 0.0;
        break;
      case Change::HoldBoth:
        letter(gar_thermalnodestatuses(1), changed ? "B" : "D");
        letter(gar_thermalnodestatuses(2), changed ? "B" : "D");
        break;
      case Change::Inactive: letter(gar_thermalnodestatuses(1), changed ? "X" : "D"); break;
      case Change::ConductorOff: letter(gar_linearcondacts(g12_), changed ? "I" : "A"); break;
    }
    if (moved) stat_setstatst(1);
  }
  // A run from 0 to 150 s with outputs every 10 s.
  static void times(double relxca, double dtimei, double dtmax, int nloop = 50) {
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = kEnd;
    GLOR.OUTINT = 10.0;
    GLOR.RELXCA = relxca;
    GLOR.DTIMEI = dtimei;
    GLOR.DTMAX = dtmax;
    GLOR.DTMIN = 1e-6;
    GLOI.NLOOP = nloop;
  }
  void record() {
    tna_test::model.outputs = [this] {
      outs_.push_back({GLOR.TIMEN, gar_thermalnodetemps(1), gar_thermalnodetemps(2)});
    };
  }
  // The largest error of the outputs against the exact solution, and when.
  std::pair<double, double> worst(Change c, const Window& w, bool shown_at_from) const {
    double most = 0.0, when = 0.0;
    for (const Out& o : outs_) {
      const auto x = exact(c, w, o.time, shown_at_from);
      const double e = std::max(std::fabs(o.t1 - x[0]), std::fabs(o.t2 - x[1]));
      if (e > most) {
        most = e;
        when = o.time;
      }
    }
    return {most, when};
  }

  // The load step of the guide's sections under `routine`, with the event
  // arrays at 50 s and 100 s or without.
  RunResult load_step(void (*routine)(), Load how, bool events, double relxca, double dtimei, double dtmax) {
    SetUp();
    outs_.clear();
    model(Change::Hold, Made::ByMiddle, kOnOutputs, events);
    tna_test::model.variables1 = [how] {
      if (how == Load::kKept) return;
      bool off_by_timem = GLOR.TIMEM >= 50.0;
      GUIDE_SWITCH_BY_MIDDLE
      const bool off = how == Load::kOffByTimem ? off_by_timem : !on;
      gar_thermalnodeheatsourcesinternal(1) = off ? 0.0 : kQ;
    };
    RunResult run;
    tna_test::model.variables2 = [&run] { ++run.steps; };
    record();
    times(relxca, dtimei, dtmax);
    routine();
    EXPECT_EQ(outs_.size(), 16u);
    for (const Out& o : outs_) {
      const auto x = how == Load::kKept ? unchanged(o.time) : load_stopped(o.time, 50.0);
      run.end = std::max(std::fabs(o.t1 - x[0]), std::fabs(o.t2 - x[1]));
      run.worst = std::max(run.worst, run.end);
    }
    EXPECT_EQ(box_count(), 0) << listing();
    TearDown();
    return run;
  }
  // Node 1 held from 50 s to 100 s, decided as `made` says, with event
  // arrays at both times or without.
  RunResult held(void (*routine)(), Made made, double relxca, double dtimei, double dtmax, bool events = true) {
    SetUp();
    outs_.clear();
    model(Change::Hold, made, kOnOutputs, events);
    RunResult run;
    tna_test::model.variables2 = [&run] { ++run.steps; };
    record();
    times(relxca, dtimei, dtmax);
    routine();
    EXPECT_EQ(outs_.size(), 16u);
    run.worst = worst(Change::Hold, kOnOutputs, made == Made::InVariables2).first;
    EXPECT_EQ(box_count(), 0) << listing();
    TearDown();
    return run;
  }

  tna_test::Network net_;
  int g12_ = 0;
  std::vector<Out> outs_;
};

struct Routine {
  const char* name;
  void (*run)();
  double relxca, dtimei, dtmax;
  // Largest error against the exact solution at the outputs (or the exact
  // periodic state): each routine's own error without a change, within a
  // factor of two (SLGEAR and SLGRDJ 1.2E-4 K, reached before 50 s; 2.4E-4 K
  // for the hold at 50 C, whose weights are larger; SLFRWD, explicit and of
  // the first order, 1.2E-3 K and 4.3E-3 K for the hold at 50 C).
  double tol;
  bool cyclic;  // SOLCYC over the routine: its periodic state
  // Follows a change decided by TIMEM within the same error. The Gear
  // routines read just below the step's end: the step that ends at the
  // window's start (an event time) runs without the change, the next one
  // takes it from its start; an output at the window's start shows the
  // state before the change, as that step's end does. A window between
  // outputs is located within the step that crosses it. The other
  // routines take such a change a step early (SLCRNC, whose passes read
  // the step's end) or half a step late.
  bool by_timem;
};

// clang-format off
const Routine kRoutines[] = {
    // The reference, which reads the flag after each VARIABLES1.
    {"SLCRNC", SLCRNC, 1e-9, 0.25, 0.25, 5e-5, false, false},
    {"SLFWBK", SLFWBK, 1e-9, 0.25, 0.25, 5e-5, false, false},
    {"SLFRWD", SLFRWD, 1e-9, 0.05, 0.05, 9e-3, false, false},
    {"SLGEAR", SLGEAR, 1e-7, 1e-3, 5.0, 5e-4, false, true},
    {"SLGRDJ", SLGRDJ, 1e-7, 1e-3, 5.0, 5e-4, false, true},
    // Exact for a linear network whose loads are constant.
    {"SLMODE", SLMODE, 1e-9, 1.0, 5.0, 1e-6, false, false},
    {"SOLCYC over SLGRDJ",
     [] { SOLCYC("SLGRDJ", 1e-6, 1e10, kPeriodOfCycle, 200, " ", "NONE"); }, 1e-7, 1e-3, 5.0, 5e-4, true, true},
};
// clang-format on

constexpr Change kChanges[] = {Change::Hold,     Change::HoldAt50,     Change::HoldBoth,
                               Change::Inactive, Change::ConductorOff, Change::HeaterAtRelease};

TEST_F(StatusChange, EveryRoutineFollowsTheExactSolutionThroughTheChange) {
  for (const Routine& r : kRoutines) {
    for (Change c : kChanges) {
      for (const Window& w : {kOnOutputs, kBetweenOutputs}) {
        for (Made m : {Made::ByMiddle, Made::ByTimem, Made::InVariables2}) {
          if (m == Made::ByTimem && !r.by_timem) continue;
          SCOPED_TRACE(std::string(r.name) + ", " + name(c) + " " + w.name + " " + name(m));
          SetUp();
          outs_.clear();
          model(c, m, w);
          record();
          times(r.relxca, r.dtimei, r.dtmax);
          try {
            r.run();
          } catch (const plat::ProcessExit&) {
            ADD_FAILURE() << listing();
            TearDown();
            continue;
          }
          if (r.cyclic) {
            // Converged, to the periodic state at the start of the period.
            EXPECT_EQ(box_count(), 0) << listing();
            const auto x = periodic(c, w, kPeriodOfCycle);
            EXPECT_NEAR(gar_thermalnodetemps(1), x[0], r.tol);
            EXPECT_NEAR(gar_thermalnodetemps(2), x[1], r.tol);
            TearDown();
            continue;
          }
          ASSERT_EQ(outs_.size(), 16u);
          const auto [most, when] = worst(c, w, m == Made::InVariables2);
          EXPECT_LT(most, r.tol) << "at " << when;
          TearDown();
        }
      }
    }
  }
}

// The conductor between the two nodes off while 100 <= TIMEM < 300, over
// runs and periods of 500 s at a first step of 1E-5 s, steps of at most
// 2 s and a RELXCA of 1E-7: the Gear routines find each switch within the
// step that crosses it, take a step to it with the conductor as it was and
// start a new history there, so that they neither creep up on it in short
// steps nor take it early. Each row bounds the accepted steps of a run (or
// of a SOLCYC over the routine), with and without event arrays at the
// switch times, at round switch times (found exactly) and at others
// (found to DTMIN); a run follows the exact solution within the routine's
// own error, a SOLCYC meets the exact periodic state within 1E-4 K.
struct SwitchRow {
  const char* name;
  void (*run)();
  bool cyclic;
  bool events;
  Window window;
  int steps;  // at most
};

constexpr Window kRoundSwitch{100.0, 300.0, "at 100 s and 300 s"};
constexpr Window kOtherSwitch{100.3, 300.7, "at 100.3 s and 300.7 s"};
constexpr double kSwitchPeriod = 500.0;

void switch_cycles_slgrdj() { SOLCYC("SLGRDJ", 1e-4, 1e10, kSwitchPeriod, 200, " ", "NONE"); }
void switch_cycles_slgear() { SOLCYC("SLGEAR", 1e-4, 1e10, kSwitchPeriod, 200, " ", "NONE"); }

// clang-format off
const SwitchRow kSwitchRows[] = {
    {"SLGEAR", SLGEAR, false, false, kRoundSwitch, 350},
    {"SLGEAR, event arrays", SLGEAR, false, true, kRoundSwitch, 350},
    {"SLGEAR", SLGEAR, false, false, kOtherSwitch, 350},
    {"SLGRDJ", SLGRDJ, false, false, kRoundSwitch, 350},
    {"SLGRDJ, event arrays", SLGRDJ, false, true, kRoundSwitch, 350},
    {"SLGRDJ", SLGRDJ, false, false, kOtherSwitch, 350},
    // Eleven periods to the limit of 1E-4 K: at most 350 steps each.
    {"SOLCYC over SLGRDJ", switch_cycles_slgrdj, true, false, kRoundSwitch, 3850},
    {"SOLCYC over SLGRDJ, event arrays", switch_cycles_slgrdj, true, true, kRoundSwitch, 3850},
    {"SOLCYC over SLGEAR", switch_cycles_slgear, true, false, kOtherSwitch, 3850},
};
// clang-format on

TEST_F(StatusChange, GearStepsToATimemSwitchWithoutCreeping) {
  for (const SwitchRow& r : kSwitchRows) {
    const Window& w = r.window;
    SCOPED_TRACE(std::string(r.name) + ", switched " + w.name);
    SetUp();
    outs_.clear();
    model(Change::ConductorOff, Made::ByTimem, w, r.events);
    // The end of each accepted step and whether the conductor was off in it.
    std::vector<std::pair<double, bool>> ends;
    tna_test::model.variables2 = [this, &ends] {
      ends.push_back({GLOR.TIMEN, gar_linearcondacts(g12_).c[0] != 'A'});
    };
    record();
    times(1e-7, 1e-5, 2.0);
    GLOR.TIMEND = kSwitchPeriod;
    r.run();
    EXPECT_EQ(box_count(), 0) << listing();
    EXPECT_LE(static_cast<int>(ends.size()), r.steps);
    if (r.cyclic) {
      const auto x = periodic(Change::ConductorOff, w, kSwitchPeriod);
      EXPECT_NEAR(gar_thermalnodetemps(1), x[0], 1e-4);
      EXPECT_NEAR(gar_thermalnodetemps(2), x[1], 1e-4);
      TearDown();
      continue;
    }
    // Each switch: a step ends on it (within DTMIN before a time that is not
    // round) with the conductor as it was, and the next takes the change.
    for (const double at : {w.from, w.to}) {
      SCOPED_TRACE("the switch at " + std::to_string(at));
      std::size_t k = 0;
      while (k + 1 < ends.size() && ends[k + 1].first <= at) ++k;
      ASSERT_LT(k + 1, ends.size());
      EXPECT_LE(ends[k].first, at);
      EXPECT_GE(ends[k].first, at == 100.0 || at == 300.0 ? at : at - GLOR.DTMIN);
      EXPECT_EQ(ends[k].second, at == w.to);
      EXPECT_EQ(ends[k + 1].second, at == w.from);
    }
    ASSERT_EQ(outs_.size(), 51u);
    for (const Out& o : outs_) {
      const auto x = exact(Change::ConductorOff, w, o.time, false);
      EXPECT_NEAR(o.t1, x[0], 3e-4) << o.time;
      EXPECT_NEAR(o.t2, x[1], 3e-4) << o.time;
    }
    TearDown();
  }
}

// The same switch far from time zero (a run from 1E12 s, a first step of
// 1E-3 s), where DTMIN lies below the last digit of the time: the steps
// still end on each switch, with the conductor as it was, in about as many
// steps as from 0.
TEST_F(StatusChange, GearMeetsASwitchFarFromTimeZero) {
  for (void (*routine)() : {SLGEAR, SLGRDJ}) {
    SCOPED_TRACE(routine == SLGEAR ? "SLGEAR" : "SLGRDJ");
    std::size_t steps[2] = {0, 0};
    for (int far = 0; far < 2; ++far) {
      const double from = far ? 1e12 : 0.0;
      const Window w{from + 100.0, from + 300.0, "far"};
      SetUp();
      model(Change::ConductorOff, Made::ByTimem, w, false);
      std::vector<std::pair<double, bool>> ends;
      tna_test::model.variables2 = [this, &ends] {
        ends.push_back({GLOR.TIMEN, gar_linearcondacts(g12_).c[0] != 'A'});
      };
      times(1e-7, 1e-3, 2.0);
      GLOR.TIMEO = from;
      GLOR.TIMEND = from + kSwitchPeriod;
      try {
        routine();
      } catch (const plat::ProcessExit&) {
        ADD_FAILURE() << listing();
      }
      EXPECT_EQ(box_count(), 0) << listing();
      for (const double at : {w.from, w.to}) {
        std::size_t k = 0;
        while (k + 1 < ends.size() && ends[k].first < at) ++k;
        ASSERT_LT(k + 1, ends.size());
        EXPECT_EQ(ends[k].first, at);
        EXPECT_EQ(ends[k].second, at == w.to);
        EXPECT_EQ(ends[k + 1].second, at == w.from);
      }
      steps[far] = ends.size();
      TearDown();
    }
    EXPECT_NEAR(static_cast<double>(steps[1]), static_cast<double>(steps[0]), 0.1 * static_cast<double>(steps[0]));
  }
}

// The Gear routines restart their history only for a real change: a flag
// set at every VARIABLES1 without a letter changing leaves every output to
// the bit. A restarted step counts its corrector passes from the first: the
// least NLOOP that carries the run without a change (two passes of the
// Newton corrector, three of the point iteration) carries it through the
// hold and the release too. Letters that change at every call (node 1 held
// and released in turn) never let a step converge: the first step takes
// the hold from its start and keeps it one resolution against its
// release, the next one takes the release from its start and the hold
// comes back at once: the run ends there with the corrector's own message
// naming node 1, after a few calls, not after NLOOP restarts of a step.
TEST_F(StatusChange, GearRestartsForRealChangesOnly) {
  struct Case {
    const char* name;
    void (*run)();
    int least_nloop;
    const char* failure;
    const char* routine;
  };
  const Case cases[] = {
      {"SLGEAR", SLGEAR, 2, "SLGEAR: Failed to converge within NLOOP iterations", "S5CONV"},
      {"SLGRDJ", SLGRDJ, 3, "SLGRDJ: Failed to converge within NLOOP iterations", "S6CONV"},
  };
  constexpr int kNloop = 20;
  auto setup = [] { times(1e-7, 1e-3, 5.0, kNloop); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Out> runs[2];
    for (int flagged = 0; flagged < 2; ++flagged) {
      SetUp();
      outs_.clear();
      model(Change::Hold, Made::ByMiddle);
      tna_test::model.variables1 = flagged ? std::function<void()>([] { stat_setstatst(1); }) : nullptr;
      record();
      setup();
      c.run();
      runs[flagged] = outs_;
      TearDown();
    }
    ASSERT_EQ(runs[0].size(), 16u);
    ASSERT_EQ(runs[1].size(), runs[0].size());
    for (std::size_t k = 0; k < runs[0].size(); ++k) {
      EXPECT_EQ(runs[1][k].t1, runs[0][k].t1) << runs[0][k].time;
      EXPECT_EQ(runs[1][k].t2, runs[0][k].t2) << runs[0][k].time;
    }

    for (bool changed : {false, true}) {
      SCOPED_TRACE(changed ? "hold" : "no change");
      SetUp();
      outs_.clear();
      model(Change::Hold, Made::ByMiddle);
      if (!changed) tna_test::model.variables1 = nullptr;
      record();
      times(1e-7, 1e-3, 5.0, c.least_nloop);
      try {
        c.run();
      } catch (const plat::ProcessExit&) {
        ADD_FAILURE() << listing();
        TearDown();
        continue;
      }
      EXPECT_EQ(box_count(), 0) << listing();
      ASSERT_EQ(outs_.size(), 16u);
      const auto [most, when] = worst(Change::Hold, kOnOutputs, false);
      if (changed) {
        EXPECT_LT(most, 5e-4) << "at " << when;
      }
      TearDown();
    }

    SetUp();
    model(Change::Hold, Made::ByMiddle);
    int calls = 0;
    tna_test::model.variables1 = [&calls] {
      ++calls;
      gar_thermalnodestatuses(1) = gar_thermalnodestatuses(1).c[0] == 'D' ? "B" : "D";
      stat_setstatst(1);
    };
    setup();
    EXPECT_THROW(c.run(), plat::ProcessExit);
    const std::string l = listing();
    EXPECT_TRUE(cn_test::has_message(l, c.failure)) << l;
    EXPECT_TRUE(cn_test::has_reference(l, c.routine, 1)) << l;
    EXPECT_NE(cn_test::box_text(l).find("switch the node's status back and forth"), std::string::npos) << l;
    EXPECT_NE(cn_test::box_text(l).find("Node 1 in main model"), std::string::npos) << l;
    EXPECT_LE(calls, 12);
    TearDown();
  }
}

// A step in a heat load made by a statement within one call is a kink the
// Gear history spans for the next steps; the error test, which measures
// the corrector's last increment, never sees it (0.12 K off under SLGEAR,
// 0.23 K under SLGRDJ with these constants). Ending the call at the step
// and starting a second one there starts a new history, as the guide
// advises in its code block, run here as it stands (and with SLGRDJ for
// SLGEAR): both routines then follow the exact solution within the error
// the guide prints, that of a load that does not change, the second call
// starting with an output at the step.
#define GUIDE_SPLIT_CALL(ROUTINE) \
  GLOR.TIMEND = 50.0f; \
  ROUTINE(); \
  gar_thermalnodeheatsourcesinternal(md_thermalnodebase(1) + 1) = 0.0; \
  GLOR.TIMEND = 150.0f; \
  ROUTINE();

TEST_F(StatusChange, GearFollowsALoadStepAtTheEndOfACall) {
  const std::string text = guide_section(kGearSection);
  const auto blocks = tna_test::guide::code_blocks(text, "cpp");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string ours = GUIDE_TEXT_OF(GUIDE_SPLIT_CALL(SLGEAR));
  EXPECT_EQ(tna_test::guide::flat(blocks[0]), ours + " ");
  const auto figures = claim(text, R"re(takes the two nodes back to (\S+) K)re");
  ASSERT_EQ(figures.size(), 1u);
  const auto back_to = figures[0];
  constexpr double kLoadStop = 50.0;
  for (const Routine& r : kRoutines) {
    if (std::string_view(r.name) != "SLGEAR" && std::string_view(r.name) != "SLGRDJ") continue;
    SCOPED_TRACE(r.name);
    SetUp();
    outs_.clear();
    model(Change::Hold, Made::ByMiddle);
    tna_test::model.variables1 = nullptr;
    record();
    times(r.relxca, r.dtimei, r.dtmax);
    if (std::string_view(r.name) == "SLGEAR") {
      GUIDE_SPLIT_CALL(SLGEAR)
    } else {
      GUIDE_SPLIT_CALL(SLGRDJ)
    }
    ASSERT_EQ(outs_.size(), 17u);
    double most = 0.0;
    for (std::size_t n = 0; n < outs_.size(); ++n) {
      const Out& o = outs_[n];
      EXPECT_EQ(o.time, 10.0 * static_cast<double>(n <= 5 ? n : n - 1));
      const auto x = load_stopped(o.time, kLoadStop);
      most = std::max({most, std::fabs(o.t1 - x[0]), std::fabs(o.t2 - x[1])});
    }
    EXPECT_TRUE(back_to.matches(most)) << most << " K, printed " << back_to.value;
    EXPECT_EQ(box_count(), 0) << listing();
    TearDown();
  }
}

// The modal routine under a change limit of 0.15 K per step (DTPMAX), node
// 1 held at 50 C by a statement that sets it at every VARIABLES1 of the
// hold: the held node takes no part in the modes of the hold, so no step
// sees it move and none is cut for it. The run takes about the steps of
// the run without the change and follows the exact solution.
TEST_F(StatusChange, ModalStepsAreNotCutForAHeldNode) {
  int steps[2] = {0, 0};
  for (int changed = 0; changed < 2; ++changed) {
    SCOPED_TRACE(changed ? "hold at 50 C" : "no change");
    SetUp();
    outs_.clear();
    model(Change::HoldAt50, Made::ByMiddle);
    tna_test::model.variables1 = [this, changed] {
      const double mid = 0.5 * (GLOR.TIMEO + GLOR.TIMEN);
      const bool held = changed && mid >= kOnOutputs.from && mid < kOnOutputs.to;
      set(Change::Hold, held);
      if (held) gar_thermalnodetemps(1) = kHeld;
    };
    tna_test::model.variables2 = [&] { ++steps[changed]; };
    record();
    times(1e-9, 1.0, 5.0);
    GLOR.DTPMAX = 0.15;
    SLMODE();
    ASSERT_EQ(outs_.size(), 16u);
    for (const Out& o : outs_) {
      const auto x = changed ? exact(Change::HoldAt50, kOnOutputs, o.time, false) : unchanged(o.time);
      EXPECT_NEAR(o.t1, x[0], 1e-6) << o.time;
      EXPECT_NEAR(o.t2, x[1], 1e-6) << o.time;
    }
    TearDown();
  }
  EXPECT_LT(steps[1], 2 * steps[0]) << steps[0];
}

// The guide's switched load under SLCRNC: decided by TIMEM, the step
// beside the switch takes the other side's value at one of its ends, an
// error of the first order in the step; decided by the middle of the step
// with an event array at the switch (the section's statement), SLCRNC keeps
// its own error, of the second order. Each figure as the guide prints it.
TEST_F(StatusChange, CrankNicolsonFollowsASwitchedLoadAsTheGuideSays) {
  const std::string text = guide_section(kTimeSection);
  EXPECT_TRUE(
      tna_test::guide::stands_in(tna_test::guide::code_blocks(text, "cpp"), GUIDE_TEXT_OF(GUIDE_SWITCH_BY_MIDDLE)));
  const auto f = claim(
      text,
      R"re(`SLCRNC` at steps of (\S+) s is up to (\S+) K off at the outputs with "on while `TIMEM` < 50" \((\S+) K at the end\), (\S+) K at (\S+) s, an error of the first order in the step, against (\S+) K and (\S+) K deciding by the middle)re");
  ASSERT_EQ(f.size(), 7u);
  const double steps[2] = {f[0].value, f[4].value};
  const tna_test::guide::Figure by_timem[2] = {f[1], f[3]}, by_middle[2] = {f[5], f[6]};
  RunResult runs[2][2];
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("steps of " + std::to_string(steps[k]) + " s");
    const double h = steps[k];
    runs[k][0] = load_step(SLCRNC, Load::kOffByTimem, true, 1e-9, h, h);
    runs[k][1] = load_step(SLCRNC, Load::kOffByMiddle, true, 1e-9, h, h);
    EXPECT_TRUE(by_timem[k].matches(runs[k][0].worst)) << runs[k][0].worst;
    EXPECT_TRUE(by_middle[k].matches(runs[k][1].worst)) << runs[k][1].worst;
  }
  EXPECT_TRUE(f[2].matches(runs[0][0].end)) << runs[0][0].end;
  // The orders: the step a fifth, the error a fifth by TIMEM and a 25th by
  // the middle; by the middle over a hundred times smaller.
  const double ratio = steps[0] / steps[1];
  EXPECT_NEAR(runs[0][0].worst / runs[1][0].worst, ratio, 0.2 * ratio);
  EXPECT_NEAR(runs[0][1].worst / runs[1][1].worst, ratio * ratio, 0.2 * ratio * ratio);
  EXPECT_GT(runs[0][0].worst, 100.0 * runs[0][1].worst);
}

// Every figure and control setting of the Gear section's load step: with
// and without an event array at the switch, the load kept, a RELXCA of
// 1E-3, and smaller DTMAX, under both routines; decided by TIMEM, the
// runs with the event array are those deciding by the middle, to the bit:
// the step that ends at the switch keeps the load.
TEST_F(StatusChange, GearLoadStepFiguresAreThoseOfRuns) {
  const std::string text = guide_section(kGearSection);
  const auto f = claim(
      text,
      R"re(\(`RELXCA` (\S+), `DTMAX` (\S+) s, `DTIMEI` (\S+) s, outputs every 10 s up to 150 s\), the temperatures are up to (\S+) K off at the outputs under `SLGEAR` \((\S+) K under `SLGRDJ`\) when an event array \(a user array of type 5\) ends a step at 50 s, and (\S+) K off without one, against (\S+) K when the load does not change \((\S+) K with a `DTIMEI` of (\S+) s\))re");
  ASSERT_EQ(f.size(), 9u);
  const double relxca = f[0].value, dtmax = f[1].value, dtimei = f[2].value;
  const auto loose = claim(
      text,
      R"re(With a `RELXCA` of (\S+) or more the routines' own error on that model, about (\S+) K with `DTMAX` (\S+) s, is as large as the kink's)re");
  ASSERT_EQ(loose.size(), 3u);
  EXPECT_NE(tna_test::guide::flat(text).find(
                R"(Decided by "on while `TIMEM` < 50" they are the same to the last digit, also with a smaller `DTMAX` (below))"),
            std::string::npos);
  const auto smaller =
      claim(text, R"re(\((\S+) K with `DTMAX` (\S+) s, (\S+) K with (\S+) s, at twenty times the steps)re");
  ASSERT_EQ(smaller.size(), 4u);
  struct Case {
    const char* name;
    void (*run)();
    tna_test::guide::Figure with_event;
  };
  for (const Case& c : {Case{"SLGEAR", SLGEAR, f[3]}, Case{"SLGRDJ", SLGRDJ, f[4]}}) {
    SCOPED_TRACE(c.name);
    const RunResult event = load_step(c.run, Load::kOffByMiddle, true, relxca, dtimei, dtmax);
    EXPECT_TRUE(c.with_event.matches(event.worst)) << event.worst;
    const RunResult no_event = load_step(c.run, Load::kOffByMiddle, false, relxca, dtimei, dtmax);
    EXPECT_TRUE(f[5].matches(no_event.worst)) << no_event.worst;
    const RunResult kept = load_step(c.run, Load::kKept, true, relxca, dtimei, dtmax);
    EXPECT_TRUE(f[6].matches(kept.worst)) << kept.worst;
    const RunResult kept_first_step = load_step(c.run, Load::kKept, true, relxca, f[8].value, dtmax);
    EXPECT_TRUE(f[7].matches(kept_first_step.worst)) << kept_first_step.worst;
    // "About" 0.1 K: the routines' own error at a RELXCA of 1E-3, as large
    // as the kink's with the event array.
    const RunResult coarse = load_step(c.run, Load::kKept, true, loose[0].value, dtimei, loose[2].value);
    EXPECT_TRUE(loose[1].matches(coarse.worst)) << coarse.worst;
    const RunResult coarse_kink = load_step(c.run, Load::kOffByMiddle, true, loose[0].value, dtimei, loose[2].value);
    EXPECT_GT(coarse.worst, 0.5 * coarse_kink.worst) << coarse_kink.worst;
    // Decided by TIMEM, at DTMAX 5 s, 1 s and 0.1 s, the same steps and
    // errors as by the middle; by the middle at the last two as printed, in
    // about twenty times the steps at 0.1 s.
    const RunResult timem = load_step(c.run, Load::kOffByTimem, true, relxca, dtimei, dtmax);
    EXPECT_EQ(timem.worst, event.worst);
    EXPECT_EQ(timem.steps, event.steps);
    for (int k = 0; k < 2; ++k) {
      const double small = smaller[1 + 2 * k].value;
      SCOPED_TRACE("DTMAX " + std::to_string(small));
      const RunResult t = load_step(c.run, Load::kOffByTimem, true, relxca, dtimei, small);
      const RunResult m = load_step(c.run, Load::kOffByMiddle, true, relxca, dtimei, small);
      EXPECT_TRUE(smaller[2 * k].matches(m.worst)) << m.worst;
      EXPECT_EQ(t.worst, m.worst);
      EXPECT_EQ(t.steps, m.steps);
      if (k == 1) {
        EXPECT_NEAR(static_cast<double>(m.steps) / event.steps, 20.0, 3.0) << m.steps << " against " << event.steps;
      }
    }
  }
}

// Every figure and control setting of the Gear section's status switch:
// node 1 held from 50 s to 100 s at each DTIMEI printed, with the event
// arrays (decided by the middle of the step or by TIMEM: the same steps to
// the same temperatures) and without (both located at the round times),
// the steps they take, SOLCYC's periods with the conductor switched off by
// TIMEM, and SLCRNC.
TEST_F(StatusChange, GearStatusSwitchFiguresAreThoseOfRuns) {
  const std::string text = guide_section(kGearSection);
  const auto f = claim(
      text,
      R"re(node 1 held from 50 s to 100 s \(`RELXCA` (\S+), `DTMAX` (\S+) s\), the temperatures are up to (\S+) K, (\S+) K and (\S+) K off at the outputs with `DTIMEI` (\S+) s, (\S+) s and (\S+) s, in (\S+), (\S+) and (\S+) steps under `SLGEAR`, with event arrays at both times, deciding by the middle or by `TIMEM` alike; without the event arrays (\S+) K, (\S+) K and (\S+) K, in (\S+), (\S+) and (\S+) steps; `SLGRDJ` the same within two steps)re");
  ASSERT_EQ(f.size(), 17u);
  const double relxca = f[0].value, dtmax = f[1].value;
  for (void (*routine)() : {SLGEAR, SLGRDJ}) {
    const bool gear = routine == SLGEAR;
    SCOPED_TRACE(gear ? "SLGEAR" : "SLGRDJ");
    for (int k = 0; k < 3; ++k) {
      const double dtimei = f[5 + k].value;
      SCOPED_TRACE("DTIMEI " + std::to_string(dtimei));
      // The steps as printed under SLGEAR, within two under SLGRDJ.
      auto steps_as_printed = [gear](int steps, const tna_test::guide::Figure& printed) {
        const int p = static_cast<int>(printed.value);
        if (gear) {
          EXPECT_EQ(steps, p);
        } else {
          EXPECT_LE(std::abs(steps - p), 2) << steps << " against " << p;
        }
      };
      const RunResult middle = held(routine, Made::ByMiddle, relxca, dtimei, dtmax);
      EXPECT_TRUE(f[2 + k].matches(middle.worst)) << middle.worst;
      steps_as_printed(middle.steps, f[8 + k]);
      const RunResult timem = held(routine, Made::ByTimem, relxca, dtimei, dtmax);
      EXPECT_EQ(timem.worst, middle.worst);
      EXPECT_EQ(timem.steps, middle.steps);
      for (const Made made : {Made::ByTimem, Made::ByMiddle}) {
        SCOPED_TRACE(std::string("without event arrays, ") + name(made));
        const RunResult located = held(routine, made, relxca, dtimei, dtmax, false);
        EXPECT_TRUE(f[11 + k].matches(located.worst)) << located.worst;
        steps_as_printed(located.steps, f[14 + k]);
      }
    }
  }

  // SOLCYC over either routine, the conductor between the nodes off from
  // 50 s to 100 s by TIMEM: the periods converge in the cycles printed, to
  // the exact periodic state within the figure printed.
  const auto cyc = claim(
      text,
      R"re(decided by `TIMEM`, `DTIMEI` (\S+) s\), the periods meet a convergence limit of (\S+) K \(the rates not checked\) in (\S+) cycles under `SLGEAR` and (\S+) under `SLGRDJ`, the periodic state within (\S+) K of the exact one)re");
  ASSERT_EQ(cyc.size(), 5u);
  constexpr int kCycles = 80;
  for (const char* routine : {"SLGEAR", "SLGRDJ"}) {
    const bool gear = std::string_view(routine) == "SLGEAR";
    SCOPED_TRACE(std::string("SOLCYC over ") + routine);
    SetUp();
    model(Change::ConductorOff, Made::ByTimem);
    int cycles = 0;
    tna_test::model.variables2 = [&cycles] {
      if (GLOR.TIMEN == kPeriodOfCycle) ++cycles;
    };
    times(relxca, cyc[0].value, dtmax);
    SOLCYC(routine, cyc[1].value, 1e10, kPeriodOfCycle, kCycles, " ", "NONE");
    EXPECT_EQ(box_count(), 0) << "not converged: " << listing();
    EXPECT_EQ(cycles, static_cast<int>(cyc[gear ? 2 : 3].value));
    const auto x = periodic(Change::ConductorOff, kOnOutputs, kPeriodOfCycle);
    EXPECT_LE(std::fabs(gar_thermalnodetemps(1) - x[0]), cyc[4].value);
    EXPECT_LE(std::fabs(gar_thermalnodetemps(2) - x[1]), cyc[4].value);
    TearDown();
  }

  const auto cn = claim(
      text,
      R"re(`SLCRNC`, which reads the step's end in its passes, is up to (\S+) K off at steps of (\S+) s deciding by `TIMEM` and (\S+) K deciding by the middle)re");
  ASSERT_EQ(cn.size(), 3u);
  const double h = cn[1].value;
  const RunResult timem = held(SLCRNC, Made::ByTimem, 1e-9, h, h);
  EXPECT_TRUE(cn[0].matches(timem.worst)) << timem.worst;
  const RunResult middle = held(SLCRNC, Made::ByMiddle, 1e-9, h, h);
  EXPECT_TRUE(cn[2].matches(middle.worst)) << middle.worst;
}

}  // namespace
