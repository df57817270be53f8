// Every transient routine, and SOLCYC over each, on a network with a solved
// node of nearly no capacitance (1E-36 to 1E-3 J/K), against the solution
// with that node in its balance at every instant and against the routine's
// own run with the node's capacitance 0.
//
// The pair: nodes 1 and 2 of 100 J/K from 0 C, GL 1-2 of 1 W/K, node 1
// joined by 0.5 W/K and node 2 by 1 W/K to a sink at 0 C. Node 3, of
// capacitance C3, is joined to node 1 only:
//   - by GL 2 W/K, 40 W held on node 1 (nothing flows through node 3);
//   - by GL 2 W/K, carrying the power of an on/off heater of 40 W measured
//     on node 1 (on at 25 C, off at 30 C), which cycles freely;
//   - by radiation only, GR 0.5 to node 1 and GR 0.2 to deep space, 40 W on
//     node 1;
// under SOLCYC the heater is forced by a load of 0 to 40 W on node 1 with
// the period of the cycles (1,000 s), so that a periodic state exists.
//
// Such a node's time constant (5E-37 s to 5E-4 s) is negligible against
// any step the routines take. Integrated, it made the trapezoid of SLCRNC
// and SLFWBK swing it about its balance from step to step, SLCRNC stop at
// its first step, SLFRWD diverge at DTMIN, SLMODE crawl at DTMIN, SLGRDJ's
// point corrector repeat its neighbour's increments one pass late (the
// growth test then cut every step) and the Gear routines' restart after a
// heater's switch take its rate for the whole network's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "casedata/heaters.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"
#include "transient_fixture.h"

namespace {

constexpr double kCap = 100.0, kLoad = 40.0, kEnd = 1000.0, kPi = 3.141592653589793;
constexpr double kSpace = -270.0;

enum class Node3 { kLinear, kHeater, kRadiation };

struct Network {
  const char* name;
  Node3 join;
  bool forced;  // the load on node 1 follows the period (the heater's under SOLCYC)
};

// The heater's power: 40 W, or 27 W beside the periodic load (so that it
// goes off and on once in each period).
double heater_power(const Network& n) { return n.forced ? 27.0 : kLoad; }

// The pair with node 3 in its balance at every instant: nodes 1 and 2 by
// the classical Runge-Kutta rule with steps of 0.01 s, a heater's switch
// located by halving the step to 1E-12 s. Node 3's capacitance is left out:
// it would lag by C3 x its rate / its conductance, below 2E-4 K.
class Balanced {
 public:
  explicit Balanced(const Network& n) : n_(n) {}

  double t3(double t1, bool on) const {
    if (n_.join == Node3::kLinear) return t1;
    if (n_.join == Node3::kHeater) return t1 + (on ? heater_power(n_) : 0.0) / 2.0;
    const double a1 = t1 + cn_test::kTabs, as = kSpace + cn_test::kTabs;
    const double x4 = (0.5 * a1 * a1 * a1 * a1 + 0.2 * as * as * as * as) / 0.7;
    return std::sqrt(std::sqrt(x4)) - cn_test::kTabs;
  }
  // The heater's state after its thermostat has looked at node 1.
  bool decide(double t1, bool on) const {
    if (n_.join != Node3::kHeater) return false;
    if (t1 <= 25.0) return true;
    if (t1 >= 30.0) return false;
    return on;
  }
  // (t, y, on) advanced to `to`.
  void advance(double& t, std::array<double, 2>& y, bool& on, double to) const {
    constexpr double h = 0.01;
    on = decide(y[0], on);
    while (t < to) {
      const double step = std::min(h, to - t);
      if (decide(rk4(t, y, step, on)[0], on) == on) {
        y = rk4(t, y, step, on);
        t += step;
        continue;
      }
      double lo = 0.0, hi = step;
      while (hi - lo > 1e-12) {
        const double mid = 0.5 * (lo + hi);
        (decide(rk4(t, y, mid, on)[0], on) == on ? lo : hi) = mid;
      }
      y = rk4(t, y, hi, on);
      t += hi;
      on = !on;
    }
  }

 private:
  double load(double t) const {
    if (n_.forced) return 20.0 * (1.0 - std::cos(2.0 * kPi * t / kEnd));
    return n_.join == Node3::kHeater ? 0.0 : kLoad;
  }
  std::array<double, 2> rate(double t, const std::array<double, 2>& y, bool on) const {
    double q1 = load(t) + (y[1] - y[0]) - 0.5 * y[0];
    const double t3v = t3(y[0], on);
    if (n_.join == Node3::kRadiation) {
      const double a1 = y[0] + cn_test::kTabs, a3 = t3v + cn_test::kTabs;
      q1 += cn_test::kSigma * 0.5 * (a3 * a3 * a3 * a3 - a1 * a1 * a1 * a1);
    } else {
      q1 += 2.0 * (t3v - y[0]);
    }
    return {q1 / kCap, ((y[0] - y[1]) - y[1]) / kCap};
  }
  std::array<double, 2> rk4(double t, const std::array<double, 2>& y, double h, bool on) const {
    const auto k1 = rate(t, y, on);
    const auto k2 = rate(t + 0.5 * h, {y[0] + 0.5 * h * k1[0], y[1] + 0.5 * h * k1[1]}, on);
    const auto k3 = rate(t + 0.5 * h, {y[0] + 0.5 * h * k2[0], y[1] + 0.5 * h * k2[1]}, on);
    const auto k4 = rate(t + h, {y[0] + h * k3[0], y[1] + h * k3[1]}, on);
    return {y[0] + h / 6.0 * (k1[0] + 2.0 * k2[0] + 2.0 * k3[0] + k4[0]),
            y[1] + h / 6.0 * (k1[1] + 2.0 * k2[1] + 2.0 * k3[1] + k4[1])};
  }

  Network n_;
};

// A routine and the control constants it runs with (besides TIMEO 0,
// TIMEND 1,000 s, OUTINT 10 s, DTMAX 100 s, DAMPT 1, NLOOP 100): SLCRNC and
// SLFWBK at steps of 1 s (ARITH 0: only the nodes without capacitance are
// arithmetic by the user's choice), SLFRWD and SLMODE at their stability
// limit with DTMIN 1 s, the Gear routines at RELXCA 1E-4.
struct Routine {
  const char* name;
  void (*constants)();
  void (*run)();
};

void crank_nicolson() {
  GLOR.RELXCA = 1e-6;
  GLOR.DTIMEI = 1.0;
  GLOR.DTMIN = 1e-6;
  GLOR.DTPMAX = 1e10;
  GLOR.DTROCA = 1e10;
  GLOR.ARITH = 0.0;
}
void forward_backward() {
  GLOR.RELXCA = 1e-6;
  GLOR.DTIMEI = 1.0;
  GLOR.DTMIN = 1e-6;
  GLOR.DTPMAX = 1e9;
}
void explicit_forward() {
  GLOR.RELXCA = 1e-6;
  GLOR.DTMIN = 1.0;
}
void gear() {
  GLOR.RELXCA = 1e-4;
  GLOR.DTIMEI = 1e-3;
  GLOR.DTMIN = 1e-6;
  GLOI.NLOOP = 50;
}
void modal() {
  GLOR.RELXCA = 1e-6;
  GLOR.DTIMEI = 1.0;
  GLOR.DTMIN = 1.0;
  GLOR.DTPMAX = 1e6;
}

const Routine kRoutines[] = {
    {"SLCRNC", crank_nicolson, SLCRNC},
    {"SLFWBK", forward_backward, SLFWBK},
    {"SLFRWD", explicit_forward, SLFRWD},
    {"SLGEAR", gear, SLGEAR},
    {"SLGRDJ", gear, SLGRDJ},
    {"SLMODE", modal, SLMODE},
};

constexpr double kCapacitances[] = {1e-36, 1e-30, 1e-20, 1e-12, 1e-9, 1e-6, 1e-3};

class NearZeroCapacitance : public cn_test::Transient {
 protected:
  struct Run {
    bool ok = false;  // no fatal end and no box
    long long steps = 0;
    double distance = 0.0;  // the largest distance of nodes 1 to 3 from the balanced solution
  };

  // Node 3 of capacitance c3 (0: none), starting in its balance.
  void make(const Network& n, double c3) {
    tna_test::Network net;
    net.node(1, 'D', 0.0).node(2, 'D', 0.0).node(3, 'D', 0.0).node(9, 'B', 0.0);
    net.gl(1, 2, 1.0);
    net.gl(1, 9, 0.5);
    net.gl(2, 9, 1.0);
    if (n.join == Node3::kRadiation) {
      net.node(8, 'B', kSpace);
      net.gr(1, 3, 0.5);
      net.gr(3, 8, 0.2);
    } else {
      net.gl(1, 3, 2.0);
    }
    build(net, 40000);
    i1_ = net.index(1);
    i2_ = net.index(2);
    i3_ = net.index(3);
    gar_thermalnodecapacitances(i1_) = kCap;
    gar_thermalnodecapacitances(i2_) = kCap;
    gar_thermalnodecapacitances(i3_) = c3;
    const Balanced b(n);
    gar_thermalnodetemps(i3_) = b.t3(0.0, b.decide(0.0, false));
    GLOI.MODEL = 1;
    ndssmd_reset_for_tests();
    if (n.join == Node3::kHeater)
      htr_define("H1", "#1", 25.0, 30.0, 1, "#3", 0, 0, heater_power(n), 0, 0.0, 1.0, 1, 0, 1, 1.0, 1.0, 0.0);
    const int i1 = i1_;
    if (n.forced) {
      tna_test::model.variables1 = [i1] {
        gar_thermalnodeheatsourcesinternal(i1) = 20.0 * (1.0 - std::cos(2.0 * kPi * GLOR.TIMEM / kEnd));
      };
    } else if (n.join != Node3::kHeater) {
      gar_thermalnodeheatsourcesinternal(i1) = kLoad;
    }
  }

  // The routine on the network from its start; with `cyclic`, SOLCYC over
  // it with periods of 1,000 s until the temperatures change by less than
  // 1E-4 K from one period to the next, compared at the end of the last.
  // Steps are the accepted ones (VARIABLES2).
  Run run(const Routine& r, const Network& n, double c3, bool cyclic) {
    SetUp();
    htr_clear_for_tests();
    make(n, c3);
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = kEnd;
    GLOR.OUTINT = 10.0;
    GLOR.DTMAX = 100.0;
    GLOR.DAMPT = 1.0;
    GLOI.NLOOP = 100;
    r.constants();
    Run out;
    struct Output {
      double t, node[3];
    };
    std::vector<Output> outputs;
    tna_test::model.variables2 = [&out] { ++out.steps; };
    tna_test::model.outputs = [&] {
      outputs.push_back(
          {GLOR.TIMEN, {gar_thermalnodetemps(i1_), gar_thermalnodetemps(i2_), gar_thermalnodetemps(i3_)}});
    };
    static std::string name;
    name = r.name;
    try {
      if (cyclic) SOLCYC(name, 1e-4, 1e10, kEnd, 50, " ", "ALL");
      else r.run();
      out.ok = box_count() == 0;
    } catch (const plat::ProcessExit&) {
      out.ok = false;
    }
    if (!out.ok) ADD_FAILURE() << listing();
    const Balanced b(n);
    std::array<double, 2> y{0.0, 0.0};
    bool on = false;
    double t = 0.0;
    if (cyclic) {
      // The periodic state, at the end of a period.
      for (int k = 0; k < 200; ++k) {
        const std::array<double, 2> y0 = y;
        t = 0.0;
        b.advance(t, y, on, kEnd);
        if (std::fabs(y[0] - y0[0]) < 1e-9 && std::fabs(y[1] - y0[1]) < 1e-9) break;
      }
      if (!outputs.empty()) outputs.erase(outputs.begin(), outputs.end() - 1);
    }
    for (const Output& o : outputs) {
      if (!cyclic) b.advance(t, y, on, o.t);
      // (At the end of a period the heater is as its thermostat decides
      // there, as the output shows it.)
      const double exact[3] = {y[0], y[1], b.t3(y[0], cyclic ? b.decide(y[0], on) : on)};
      // A freely cycling heater's node 3 jumps by 20 K at each switch: its
      // nodes 1 and 2 show how closely the cycles follow.
      const int nodes = n.join == Node3::kHeater && !n.forced ? 2 : 3;
      for (int k = 0; k < nodes; ++k) out.distance = std::max(out.distance, std::fabs(o.node[k] - exact[k]));
    }
    TearDown();
    return out;
  }

  int i1_ = 0, i2_ = 0, i3_ = 0;
};

class EachRoutine : public NearZeroCapacitance, public testing::WithParamInterface<Routine> {};

// The routine, on each network and each capacitance of node 3, ends with
// status 0 and no box, and within its own accuracy of the balanced
// solution: its distance with node 3 of capacitance 0 (held in its balance
// by every routine's own rule), by half again and 0.01 K. SLGRDJ takes at
// most 1.5 times SLGEAR's steps, and both Gear routines keep within 0.1 K
// of the balanced solution, except where a freely cycling heater's
// switches are shifted by their own accuracy (RELXCA 1E-4: 2 to 5 K at
// times, as with node 3 of capacitance 0).
TEST_P(EachRoutine, EndsWithinItsAccuracyAtEveryCapacitance) {
  const Routine& r = GetParam();
  const bool gear = r.run == SLGEAR || r.run == SLGRDJ;
  const Network networks[] = {
      {"node 3 by GL, 40 W on node 1", Node3::kLinear, false},
      {"node 3 by GL carrying a heater", Node3::kHeater, false},
      {"node 3 by radiation only, 40 W on node 1", Node3::kRadiation, false},
  };
  const Network periodic[] = {
      {"node 3 by GL, 40 W on node 1", Node3::kLinear, false},
      {"node 3 by GL carrying a heater forced by a periodic load", Node3::kHeater, true},
      {"node 3 by radiation only, 40 W on node 1", Node3::kRadiation, false},
  };
  for (const bool cyclic : {false, true}) {
    for (int k = 0; k < 3; ++k) {
      const Network& n = cyclic ? periodic[k] : networks[k];
      SCOPED_TRACE(std::string(cyclic ? "SOLCYC over " : "") + r.name + ", " + n.name);
      const Run zero = run(r, n, 0.0, cyclic);
      const double tolerance = 1.5 * zero.distance + 0.01;
      for (const double c3 : kCapacitances) {
        SCOPED_TRACE(testing::Message() << "C3 = " << c3);
        const Run x = run(r, n, c3, cyclic);
        EXPECT_TRUE(x.ok);
        EXPECT_LE(x.distance, tolerance) << zero.distance;
        if (gear && (n.join != Node3::kHeater || n.forced)) {
          EXPECT_LE(x.distance, 0.1);
        }
        // The explicit and modal steps follow the other nodes, as with node 3
        // without capacitance (those of SLCRNC and SLFWBK are DTIMEI).
        if (!gear) EXPECT_LE(x.steps, 1.5 * static_cast<double>(zero.steps)) << zero.steps;
        if (r.run == SLGRDJ) {
          const Run newton = run(kRoutines[3], n, c3, cyclic);
          EXPECT_LE(x.steps, 1.5 * static_cast<double>(newton.steps)) << newton.steps;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, EachRoutine, testing::ValuesIn(kRoutines),
                         [](const testing::TestParamInfo<Routine>& info) { return std::string(info.param.name); });

}  // namespace
