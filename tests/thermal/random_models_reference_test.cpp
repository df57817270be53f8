// The reference of the random-model check (random_models/reference.h)
// against closed-form solutions: one node of capacitance C joined by G to a
// sink, T = Ts + (T0 - Ts) exp(-t / tau) with tau = C / G, plain; with its
// conductor switched off by a TIMEM window; in series with a
// zero-capacitance node (the pair acts as one conductance G1 G2 / (G1 +
// G2)); warmed by an on/off heater whose switches fall where the
// exponentials reach its band; and its periodic state under a boundary
// that follows a sine, amplitude and lag of the first-order filter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "random_models/reference.h"

namespace {

using rmodel::Conductor;
using rmodel::Heater;
using rmodel::Model;
using rmodel::Node;
using rmodel::NodeKind;
using rmodel::Reference;
using rmodel::Rule;
using rmodel::RuleKind;

constexpr double kC = 200.0, kG = 0.5, kSink = -40.0, kT0 = 20.0, kTau = kC / kG;

// Node 1 of capacitance kC from kT0, node 2 the sink, GL 1-2 of kG.
Model one_node() {
  Model m;
  m.seed = 0;
  Node a;
  a.num = 1;
  a.kind = NodeKind::diffusion;
  a.t0 = kT0;
  a.cap = kC;
  Node b;
  b.num = 2;
  b.kind = NodeKind::fixed_boundary;
  b.t0 = kSink;
  m.nodes = {a, b};
  Conductor c;
  c.a = 1;
  c.b = 2;
  c.g = kG;
  m.conductors = {c};
  m.timend = 1000.0;
  m.outint = 100.0;
  return m;
}

double decay(double from, double to, double t) { return to + (from - to) * std::exp(-t / kTau); }

TEST(RandomModelReference, FollowsClosedFormSolutions) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  const std::vector<double> times{50.0, 250.0, 400.0, 700.0, 1000.0};
  struct Case {
    const char* name;
    Model m;
    double (*exact)(double t);
    int switches;
  };
  // GL 1-2 inactive while 250 <= TIMEM < 600.
  Model window = one_node();
  Rule r;
  r.kind = RuleKind::window;
  r.t_from = 250.0;
  r.t_to = 600.0;
  r.conductor = 1;
  window.rules = {r};
  // Node 3 without capacitance between node 1 and the sink: GL 1-3 of 1.5,
  // GL 3-2 of 0.75, in series 0.5.
  Model series = one_node();
  Node z;
  z.num = 3;
  z.kind = NodeKind::zero_cap;
  z.t0 = 99.0;  // not its balance: the reference balances it
  series.nodes.push_back(z);
  series.conductors[0].b = 3;
  series.conductors[0].g = 1.5;
  Conductor c2;
  c2.a = 3;
  c2.b = 2;
  c2.g = 0.75;
  series.conductors.push_back(c2);
  const Case cases[] = {
      {"plain", one_node(), [](double t) { return decay(kT0, kSink, t); }, 0},
      {"conductor off while 250 <= TIMEM < 600", window,
       [](double t) {
         if (t < 250.0) return decay(kT0, kSink, t);
         const double held = decay(kT0, kSink, 250.0);
         return t < 600.0 ? held : decay(held, kSink, t - 600.0);
       },
       2},
      {"in series with a zero-capacitance node", series, [](double t) { return decay(kT0, kSink, t); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(rmodel::validate(c.m), "");
    const Reference ref = rmodel::solve(c.m, times, c.m.timend);
    ASSERT_EQ(ref.failed, "");
    for (std::size_t k = 0; k < times.size(); ++k)
      EXPECT_NEAR(ref.out_temp[k][0], c.exact(times[k]), 1e-6) << times[k];
    EXPECT_NEAR(ref.final_temp[0], c.exact(1000.0), 1e-6);
    int switched = 0;
    for (const rmodel::Switch& s : ref.switches) switched += s.what.rfind("rule", 0) == 0;
    EXPECT_EQ(switched, c.switches);
  }
  // The zero-capacitance node sits at its balance: (1.5 T1 + 0.75 Ts) / 2.25.
  const Reference ref = rmodel::solve(series, times, series.timend);
  for (std::size_t k = 0; k < times.size(); ++k)
    EXPECT_NEAR(ref.out_temp[k][2], (1.5 * ref.out_temp[k][0] + 0.75 * kSink) / 2.25, 1e-8);
}

// An on/off heater of P on node 1, on at or below `on`, off at or above
// `off`: heating, the node rises towards Ts + P / G and the heater goes off
// at tau ln((Thot - T) / (Thot - off)); cooling, it falls towards Ts and
// comes on at tau ln((off - Ts) / (on - Ts)).
TEST(RandomModelReference, PlacesThermostatSwitchesWhereTheExponentialsMeetTheBand) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  constexpr double kP = 40.0, kOn = 20.0, kOff = 25.0;
  Model m = one_node();
  m.timend = 3000.0;
  Heater h;
  h.name = "H1";
  h.measured = {1};
  h.power = {1};
  h.on = kOn;
  h.off = kOff;
  h.load = kP;
  h.mode = 1;
  h.initial = 1;
  m.heaters = {h};
  ASSERT_EQ(rmodel::validate(m), "");
  const double hot = kSink + kP / kG;
  const double first_off = kTau * std::log((hot - kT0) / (hot - kOff));
  const double cooling = kTau * std::log((kOff - kSink) / (kOn - kSink));
  const double heating = kTau * std::log((hot - kOn) / (hot - kOff));
  std::vector<double> exact{first_off};
  while (exact.back() < m.timend) exact.push_back(exact.back() + (exact.size() % 2 == 1 ? cooling : heating));
  exact.pop_back();
  const Reference ref = rmodel::solve(m, {m.timend}, m.timend);
  ASSERT_EQ(ref.failed, "");
  ASSERT_EQ(ref.switches.size(), exact.size());
  double on_time = 0.0, from = 0.0;
  for (std::size_t k = 0; k < exact.size(); ++k) {
    EXPECT_NEAR(ref.switches[k].t, exact[k], 1e-4) << "switch " << k;
    if (k % 2 == 0) on_time += exact[k] - from;
    from = exact[k];
  }
  if (exact.size() % 2 == 0) on_time += m.timend - from;
  EXPECT_NEAR(ref.heaters[0].on_time, on_time, 1e-3);
  // On at the start (one switch), then on again after every cooling.
  EXPECT_EQ(ref.heaters[0].switches, 1 + static_cast<int>(exact.size()) / 2);
  // Each switch changes the node's rate by P / C.
  EXPECT_NEAR(ref.switches[0].jump, kP / kC, 1e-9);
}

// A boundary at Tm + A sin(w t): the periodic state of the node is Tm + A
// |H| sin(w t + arg H) with H = 1 / (1 + i w tau), at the period's start
// Tm + A |H| sin(arg H).
TEST(RandomModelReference, FindsThePeriodicStateOfASineBoundary) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  constexpr double kMean = 10.0, kAmp = 15.0, kPeriod = 600.0;
  Model m = one_node();
  m.nodes[1].kind = NodeKind::timed_boundary;
  m.nodes[1].boundary = {kMean, kAmp, kPeriod, 0.0};
  m.nodes[1].t0 = kMean;
  m.periodic = true;
  m.period = kPeriod;
  ASSERT_EQ(rmodel::validate(m), "");
  const rmodel::Periodic p = rmodel::periodic_state(m);
  ASSERT_EQ(p.failed, "");
  const double wt = 2.0 * 3.14159265358979323846 / kPeriod * kTau;
  const double gain = 1.0 / std::sqrt(1.0 + wt * wt), lag = -std::atan(wt);
  EXPECT_NEAR(p.state[0], kMean + kAmp * gain * std::sin(lag), 1e-6);
  // The period's map contracts by exp(-period / tau).
  EXPECT_NEAR(p.rho, std::exp(-kPeriod / kTau), 0.02);
}

}  // namespace
