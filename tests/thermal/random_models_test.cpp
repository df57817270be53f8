// Random valid models under every transient routine against the CVODE
// reference (random_models/: the generator, the isolated runs, the
// reference with event location and the bounds each routine is held to).
// A fixed set of seeds runs here; tests/support/random_models/tool.cpp
// (the program random_models) runs thousands.
//
// A failing seed prints its model as a reproducer: the seed (the program
// runs it again: random_models --seed N --routine R --trace), and a listing
// of its nodes, conductors, statements, heaters and constants from which a
// test can build it by hand as the models below are built.
//
// KNOWN FAILURES: the seeds and hand-built models of kKnownFailures fail
// today, each in the class it names (a fault of the routine, not of the
// check). Their test is disabled; run it with
//   test_thermal --gtest_filter='RandomModels.*' --gtest_also_run_disabled_tests
// and move an entry into kPassing (or, when it passes under its routine
// only, into kMended) once its mend lands. A failure of a kind the guides
// state as a limit of the routine's method is listed apart (kLimits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "random_models/check.h"

namespace {

using rmodel::Model;
using rmodel::Routine;

// Seeds whose models pass under every routine (and SOLCYC when periodic),
// chosen so that together they hold every kind of node, load, rule and
// heater the generator makes, and a few of the richest models.
const std::uint64_t kPassing[] = {
    7,   38,  82,  114, 152, 250, 295, 334, 411, 436, 463, 612, 751,
    820, 903, 907, 942, 186, 254, 312, 327, 343, 476, 675, 854,
};

// Seeds whose models the Gear routines failed, one or more for each class
// they were mended of, which now pass under SLGEAR and SLGRDJ (and SOLCYC
// over them when periodic); some still fail under the other routines. A
// proportional heater of high gain whose corrector swung across its band
// (16 259 163 265); a heater defined in VARIABLES1, placed late or early
// (90 25 85 907 73 247); heaters and rules read from tied nodes
// and statement-set boundaries (54 243 65 404 607 1598); rules without a
// band (111 819); a node without capacitance shown across a load's jump
// (2518 13 1531 2239); a node held and released in a window (2989); a
// proportional heater's band crossed within a step, its power decided
// before the statements, or counted by its last pass (40 97 641 3323 1025
// 4905 4942); a switch taken at the start with letters that switch later
// (1802); a restart's first step under a load that follows the time (809);
// heater counts against the crossings' timing (1327); a heater VARIABLES2
// defined, heating an output within its step (4675 2090); an order taken
// too low at once by the order choice, whose steps at that order went
// unchecked until the next choice (1583 1763 3549 3093 3374 480 1062 4590
// 1691 4338); a restart's first steps beside a boundary that follows the
// time, taken at order 1 as if the boundary stood still (421); a restart
// that did not see the node a switched conductor of a tied copy moves
// (6970), or took a node of small time constant as following its balance
// within a step longer than the time left (5485).
const std::uint64_t kPassingGear[] = {
    16,   259,  163,  265,  90,   25,   85,   907,  73,   247,  54,   243,  65,   404,  607, 1598, 111,
    819,  2518, 13,   1531, 2239, 2989, 40,   97,   641,  3323, 1025, 4905, 4942, 1802, 809, 1327, 362,
    3473, 3522, 4675, 2090, 1583, 1763, 3549, 3093, 3374, 480,  1062, 4590, 1691, 4338, 421, 6970, 5485,
};

bool gear(Routine r) { return r == Routine::slgear || r == Routine::slgrdj; }

std::string verdict_text(const Model& m, Routine r, const rmodel::Checked& c) {
  return rmodel::listing(m, r) + "  " + c.verdict.cls + "\n    " + c.verdict.detail + "\n";
}

TEST(RandomModels, FixedSeedsPassUnderEveryRoutine) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  for (const std::uint64_t seed : kPassing) {
    const Model m = rmodel::generate(seed);
    ASSERT_EQ(rmodel::validate(m), "") << "seed " << seed;
    rmodel::ReferenceCache cache;
    for (const Routine r : rmodel::kRoutines) {
      if (r == Routine::solcyc && !m.periodic) continue;
      const rmodel::Checked c = rmodel::check_model(m, r, 60.0, &cache);
      // A periodic model whose state keeps a memory of its start (heat in
      // nodes joined to no boundary) has no periodic reference.
      if (r == Routine::solcyc && c.verdict.rejected &&
          c.verdict.detail.find("a memory of the start") != std::string::npos)
        continue;
      EXPECT_FALSE(c.verdict.rejected) << verdict_text(m, r, c);
      EXPECT_TRUE(c.verdict.pass) << verdict_text(m, r, c);
    }
  }
}

TEST(RandomModels, GearSeedsPassUnderTheGearRoutines) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  for (const std::uint64_t seed : kPassingGear) {
    const Model m = rmodel::generate(seed);
    ASSERT_EQ(rmodel::validate(m), "") << "seed " << seed;
    rmodel::ReferenceCache cache;
    for (const Routine r : {Routine::slgear, Routine::slgrdj, Routine::solcyc}) {
      if (r == Routine::solcyc && !(m.periodic && gear(m.cycled))) continue;
      const rmodel::Checked c = rmodel::check_model(m, r, 60.0, &cache);
      EXPECT_FALSE(c.verdict.rejected) << verdict_text(m, r, c);
      EXPECT_TRUE(c.verdict.pass) << verdict_text(m, r, c);
    }
  }
}

// Models built by hand, as a reproducer's listing is rebuilt in a test.
struct Build {
  Model m;
  Build(double timend, double outint) {
    m.timend = timend;
    m.outint = outint;
  }
  Build& node(rmodel::NodeKind kind, double t0, double cap = 0.0, double qi = 0.0, int source = 0) {
    rmodel::Node n;
    n.num = m.node_count() + 1;
    n.kind = kind;
    n.t0 = t0;
    n.cap = cap;
    n.qi = qi;
    n.source = source;
    m.nodes.push_back(n);
    return *this;
  }
  Build& gl(int a, int b, double g) {
    rmodel::Conductor c;
    c.a = a;
    c.b = b;
    c.g = g;
    m.conductors.push_back(c);
    return *this;
  }
  Build& heater(const char* name, std::vector<int> measured, std::vector<int> power, double on, double off,
                double load, rmodel::Defined defined = rmodel::Defined::before, double at = 0.0) {
    rmodel::Heater h;
    h.name = name;
    h.measured = std::move(measured);
    h.power = std::move(power);
    h.on = on;
    h.off = off;
    h.load = load;
    h.defined = defined;
    h.defined_at = at;
    if (defined != rmodel::Defined::before) {
      // Its latch: a spare conductor between two boundary nodes of its own.
      node(rmodel::NodeKind::fixed_boundary, 0.0).node(rmodel::NodeKind::fixed_boundary, 0.0);
      gl(m.node_count() - 1, m.node_count(), 1.0);
      m.conductors.back().latch = true;
      h.latch = static_cast<int>(m.conductors.size());
    }
    m.heaters.push_back(h);
    return *this;
  }
  Build& rule(rmodel::Rule r) {
    m.rules.push_back(r);
    return *this;
  }
  Build& gear(double relxca, double dtimei, double dtmax) {
    for (rmodel::Constants* c : {&m.gear, &m.grdj}) {
      c->relxca = relxca;
      c->dtimei = dtimei;
      c->dtmax = dtmax;
      c->dtmin = 1e-9;
    }
    m.gear.nloop = 50;
    m.grdj.nloop = 200;
    return *this;
  }
};

using K = rmodel::NodeKind;

// The two-node status model: nodes 1 and 2 of 100 J/K from 0 C, GL 1-2 of
// 1 W/K, node 1 joined by 0.5 W/K and node 2 by 1 W/K to the sink (node 3)
// at 0 C; `load` W into node 1.
Build two_nodes(double load) {
  Build b(1000.0, 50.0);
  b.node(K::diffusion, 0.0, 100.0, load).node(K::diffusion, 0.0, 100.0).node(K::fixed_boundary, 0.0);
  b.gl(1, 2, 1.0).gl(1, 3, 0.5).gl(2, 3, 1.0);
  b.gear(1e-7, 1e-3, 60.0);
  return b;
}

// A band rule read from a tied node: GL 1-2 off while T < 50 C (once T <=
// 50), on once T > 55 C, read from node 4 tied to node 1; 40 W on node 1.
Model band_read_from_tied_node() {
  Build b = two_nodes(40.0);
  b.node(K::tied, 0.0, 0.0, 0.0, 1);
  rmodel::Rule r;
  r.kind = rmodel::RuleKind::band;
  r.on_rise = false;
  r.lo = 50.0;
  r.hi = 55.0;
  r.reading = 4;
  r.conductor = 1;
  return b.rule(r).m;
}

// Two heaters of one rule on node 1 (20 W each, on 25 C, off 30 C), the
// second defined by a statement once TIMEM >= 100 (VARIABLES1) or TIMEN >=
// 100 (VARIABLES2).
Model two_heaters(rmodel::Defined second) {
  Build b = two_nodes(0.0);
  b.heater("H1", {1}, {1}, 25.0, 30.0, 20.0).heater("H2", {1}, {1}, 25.0, 30.0, 20.0, second, 100.0);
  return b.m;
}

// A heater of `load` W on node 1 measured on a tied node (node 4, tied to
// node 1).
Model heater_read_from_tied_node(double load) {
  Build b = two_nodes(0.0);
  b.node(K::tied, 0.0, 0.0, 0.0, 1);
  return b.heater("H1", {4}, {1}, 25.0, 30.0, load).m;
}

// A heater of `load` W on node 1 measured on a boundary node (4) that a
// statement sets to 20 + 15 sin(2 pi TIMEM / 200) C.
Model heater_read_from_boundary(double load) {
  Build b = two_nodes(0.0);
  b.node(K::timed_boundary, 20.0);
  b.m.nodes.back().boundary = {20.0, 15.0, 200.0, 0.0};
  return b.heater("H1", {4}, {1}, 25.0, 30.0, load).m;
}

// Two thermally independent nodes to a -40 C sink (node 2) by GL 0.5 W/K:
// node 1 of 200 J/K from -40 C with a 5 W heater on at -36 C, off at
// -35.9 C; node 3 of 3000 J/K from 20 C whose GL goes off for good once
// TIMEM >= 1000. The Gear routines with RELXCA `relxca`, DTIMEI 1, DTMAX
// 60, to `end`.
Model light_heater_beside_a_switch(double relxca, double end) {
  Build b(end, end / 20.0);
  b.node(K::diffusion, -40.0, 200.0).node(K::fixed_boundary, -40.0).node(K::diffusion, 20.0, 3000.0);
  b.gl(1, 2, 0.5).gl(3, 2, 0.5);
  b.heater("LIGHT HEATER", {1}, {1}, -36.0, -35.9, 5.0);
  rmodel::Rule r;
  r.kind = rmodel::RuleKind::one_way_time;
  r.t_from = 1000.0;
  r.conductor = 2;
  b.gear(relxca, 1.0, 60.0);
  return b.rule(r).m;
}

// SLCRNC with 10 s steps: an 80 W heater on a 100 J/K node (1) from 25 C,
// band 25-26 C, GL 1.5 W/K to a sink at 20 C, to 600 s.
Model fast_heater_under_long_steps() {
  Build b(600.0, 60.0);
  b.node(K::diffusion, 25.0, 100.0).node(K::fixed_boundary, 20.0).gl(1, 2, 1.5);
  b.heater("H1", {1}, {1}, 25.0, 26.0, 80.0);
  b.m.crnc.dtimei = 10.0;
  b.m.crnc.dtmax = 10.0;
  b.m.crnc.relxca = 1e-5;
  b.m.crnc.arith = 0.5;
  return b.m;
}

}  // namespace

// KNOWN FAILURES, by class: each seed's model (or hand-built model) fails
// today under the routine named, for the cause named; the routines' own
// files hold the fault. Enable the test to see which still fail, and move a
// seed to kPassing once its class is mended.
struct Known {
  std::uint64_t seed;  // 0: the hand-built model `build`
  Routine routine;
  const char* cls;  // the class the check prints, and the likely cause
  Model (*build)() = nullptr;
};

// Seed 406 made small: node 3 (3.8 J/K, a load of -2.59 W), taken as
// arithmetic at a step's start (ARITH 2, 17.9 s steps), loses its one
// conductor to a TIMEM window within the step.
Model arithmetic_cut_off() {
  Build b(864.121121, 61.7229372);
  b.node(K::fixed_boundary, -8.37061542).node(K::zero_cap, -30.6841017);
  b.node(K::diffusion, -17.40487, 3.80307618, -2.59140351).node(K::diffusion, -18.2957075, 3986.18903);
  b.gl(4, 3, 1.1848689).gl(4, 2, 0.946869306).gl(2, 1, 0.941574991);
  rmodel::Rule r;
  r.kind = rmodel::RuleKind::window;
  r.t_from = 248.542699;
  r.t_to = 303.116455;
  r.conductor = 1;
  b.rule(r);
  rmodel::Constants& c = b.m.crnc;
  c.relxca = 1e-3;
  c.nloop = 200;
  c.dtimei = 17.935261;
  c.dtmin = 1e-4;
  c.dtmax = 35.8705221;
  c.dtpmax = 2.75535251;
  c.dtroca = 0.30789118;
  c.arith = 2.0;
  return b.m;
}

Model band_read_from_tied() { return band_read_from_tied_node(); }
Model second_heater_in_variables1() { return two_heaters(rmodel::Defined::variables1); }
Model second_heater_in_variables2() { return two_heaters(rmodel::Defined::variables2); }
Model heater_on_tied() { return heater_read_from_tied_node(40.0); }
Model heater_on_boundary() { return heater_read_from_boundary(60.0); }
Model light_heater() { return light_heater_beside_a_switch(1e-5, 20000.0); }
Model fast_heater() { return fast_heater_under_long_steps(); }

// clang-format off
const std::vector<Known> kKnownFailures = {};
// clang-format on

// Classes the check found under SLCRNC, SLFWBK and SLFRWD (and SOLCYC over
// them), mended: one or two seeds (or hand-built models) of each, which
// pass under the routine named. The routines' faults are mended in
// thermal/; the bounds the check held them to, where those were wrong for
// what the scheme applies, in random_models/check.cpp (check.h says why).
const Known kMended[] = {
    // The heaters' counters count what the steps applied; the on-time is
    // held to a step per switch and the reading's error, whether the band
    // is crossed within a step or not (the bound was one step in all).
    {64, Routine::slcrnc, "heater on-time: its band crossed within a step"},
    {50, Routine::slfwbk, "heater on-time: its band crossed within a step"},
    {119, Routine::slfrwd, "heater on-time: its band crossed within a step"},
    {196, Routine::slfrwd, "heater on-time: 26 switches under steps of 56 s"},
    {0, Routine::slfrwd, "heater on-time: its band crossed within a step", fast_heater},
    {90, Routine::slfrwd, "heater on-time of a heater defined during the call"},
    {715, Routine::slcrnc, "on-time of a proportional heater: its reading crosses slowly"},
    {1244, Routine::slfrwd, "switch count of a heater cycling by itself: its lags add up"},
    // The bound of the temperatures: a switch a reading decides moves with
    // the reading's error; a proportional heater's band; the reference's
    // crossings of a reading that moves by itself.
    {1605, Routine::slcrnc, "a heater switch moved by its reading's error"},
    // Under the Gear routines, by their reading's drift: a slow crossing, a
    // rule whose reading lingers at its limit (545 switches).
    {2908, Routine::slgear, "a switch moved by its reading's drift: a slow crossing"},
    {2503, Routine::slgrdj, "a switch moved by its reading's drift: a slow crossing"},
    {1504, Routine::slgear, "a switch moved by its reading's drift"},
    {3070, Routine::slgrdj, "a rule whose reading lingers at its limit"},
    {6588, Routine::slgear, "switch count of a proportional heater whose reading settles on its off limit"},
    {2556, Routine::slcrnc, "a heater reading a statement-set boundary: crossings within a step of CVODE"},
    // The routines.
    {0, Routine::slcrnc, "fatal (S9Arth): an arithmetic node loses its conductors within the step",
     arithmetic_cut_off},
    {3739, Routine::slcrnc, "fatal (S9Arth): an arithmetic node loses its conductors within the step"},
    {5293, Routine::slcrnc, "4E6 K: a group of arithmetic nodes cut off from every other node within the step"},
    {373, Routine::slfrwd, "unstable after a switch adds a conductor: the step is that of the network before it"},
    {805, Routine::slfrwd, "unrecoverable: unstable after a switch adds a conductor"},
    {34, Routine::slfrwd, "unrecoverable: a proportional heater of high gain under the explicit step"},
    {2847, Routine::slfrwd, "the first step from a zero-capacitance node's stored temperature"},
    // SOLCYC over them: cycles that take switches at step ends need not
    // settle within the tolerance when the period's bound exceeds it.
    {2289, Routine::solcyc, "SOLCYC over SLCRNC does not converge within MAXCYC"},
    // Over the Gear routines: the last cycles change by their own error
    // over a period, within its bound.
    {401, Routine::solcyc, "SOLCYC over SLGRDJ does not converge within MAXCYC"},
    {3483, Routine::solcyc, "SOLCYC over SLGEAR does not converge within MAXCYC"},
    // A node without capacitance whose load's window closes with the
    // period: the cycle's end holds its balance with the load, the next
    // period's start without it; either is the periodic state.
    {195, Routine::solcyc, "SOLCYC over SLGEAR: periodic state beyond the bound at a zero-capacitance node"},
    {3971, Routine::solcyc, "SOLCYC over SLGEAR: periodic state beyond the bound at a zero-capacitance node"},
    {282, Routine::solcyc, "SOLCYC over SLGRDJ: periodic state beyond the bound at a zero-capacitance node"},
    // A node held for the whole period keeps the temperature the first
    // period held it at: the bound of that period.
    {807, Routine::solcyc, "SOLCYC over SLFRWD: periodic state beyond the bound (a node held for good)"},
};

TEST(RandomModels, MendedClassesPass) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  for (const Known& k : kMended) {
    const Model m = k.build != nullptr ? k.build() : rmodel::generate(k.seed);
    const rmodel::Checked c = rmodel::check_model(m, k.routine);
    EXPECT_TRUE(c.verdict.pass && !c.verdict.rejected) << "mended (" << k.cls << "):\n"
                                                       << verdict_text(m, k.routine, c);
  }
}

// Failures the check lists apart as limits of the routines' method that
// the guides state (docs/HEATERS_AND_CYCLES.md, "How long a step a
// thermostat allows"; docs/GENERATED_PROGRAM.md, "Limits of the steps of
// SLCRNC, SLFWBK and SLFRWD" and "What the Gear routines do not follow"),
// each of its class; and a periodic model
// whose heat is a memory of its start, which has no periodic reference.
struct Limit {
  std::uint64_t seed;
  Routine routine;
  const char* cls;  // the class the check gives it (empty: rejected)
};
const Limit kLimits[] = {
    {34, Routine::slfwbk, "SLFWBK: limit: a heater crosses its band by its own power within a step"},
    {1900, Routine::slfrwd, "SLFRWD: limit: a heater crosses its band by its own power within a step"},
    {920, Routine::solcyc, "SLFWBK: limit: a heater crosses its band by its own power within a step"},
    {9, Routine::slcrnc, "SLCRNC: limit: a load or boundary swings within ten steps"},
    {4099, Routine::slfrwd, "SLFRWD: limit: a load or boundary swings within ten steps"},
    {138, Routine::slcrnc, "SLCRNC: limit: a node with capacitance taken as arithmetic"},
    {1850, Routine::slfwbk, "SLFWBK: limit: a reading passes a switch's limit within the bound"},
    {968, Routine::slgear, "SLGEAR: limit: a TIMEM window shorter than a step, without events, not seen"},
    {2556, Routine::solcyc, "SLGEAR: limit: a TIMEM window shorter than a step, without events, not seen"},
    {1579, Routine::solcyc, ""},  // no conductor to a boundary in the period
    {859, Routine::slgrdj, "SLGRDJ: limit: a switch a boundary decides comes and goes within a step"},
    {3265, Routine::slgear, "SLGEAR: limit: a boundary passes a switch's limit and back within a step"},
    {2353, Routine::slgear, "SLGEAR: limit: its own accuracy, without any rule or heater"},
    {4296, Routine::slgear,
     "SLGEAR: limit: a proportional heater's gain magnifies its reading's error at a node without capacitance"},
};

TEST(RandomModels, StatedLimitsAreListedApart) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  for (const Limit& k : kLimits) {
    const Model m = rmodel::generate(k.seed);
    const rmodel::Checked c = rmodel::check_model(m, k.routine);
    const std::string cls = k.cls;
    if (cls.empty()) {
      EXPECT_TRUE(c.verdict.rejected) << verdict_text(m, k.routine, c);
    } else {
      EXPECT_TRUE(!c.verdict.pass && c.verdict.limit && c.verdict.cls == cls) << verdict_text(m, k.routine, c);
    }
  }
}

// The hand-built models of the Gear routines' failures, which they now
// pass.
TEST(RandomModels, GearHandBuiltModelsPass) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  const std::pair<const char*, Model (*)()> models[] = {
      {"a band rule read from a tied node", band_read_from_tied},
      {"the second heater defined in VARIABLES1", second_heater_in_variables1},
      {"the second heater defined in VARIABLES2", second_heater_in_variables2},
      {"a heater reading a tied node", heater_on_tied},
      {"a heater reading a statement-set boundary", heater_on_boundary},
      {"a light heater's counters beside a switch on TIMEM", light_heater},
  };
  for (const auto& [what, build] : models) {
    const Model m = build();
    ASSERT_EQ(rmodel::validate(m), "") << what;
    rmodel::ReferenceCache cache;
    for (const Routine r : {Routine::slgear, Routine::slgrdj}) {
      const rmodel::Checked c = rmodel::check_model(m, r, 60.0, &cache);
      EXPECT_TRUE(c.verdict.pass && !c.verdict.rejected) << what << ":\n" << verdict_text(m, r, c);
    }
  }
}

// A node without capacitance (2) joined only to a sink at 0 C by 2 W/K,
// with 5 W while 60 <= TIMEM < 100 (event arrays at both edges); node 1
// of 100 J/K with 1 W, 0.5 W/K to the sink.
// Period 100 s: the load ends at the period's end, so the cycle's last
// step ends with node 2 at its balance with the load, 2.5 C, and the next
// period starts from 0 C there; node 1's periodic state is 2 C.
Model load_ends_with_the_period(Routine cycled) {
  Build b(300.0, 50.0);
  b.node(K::diffusion, 10.0, 100.0, 1.0).node(K::zero_cap, 0.0).node(K::fixed_boundary, 0.0);
  b.gl(1, 3, 0.5).gl(2, 3, 2.0);
  rmodel::Node& z = b.m.nodes[1];
  z.has_qs = z.qs_window = true;
  z.qs.a = 5.0;
  z.window_from = 60.0;
  z.window_to = 100.0;
  b.m.events = {{6, 60.0}, {6, 100.0}};
  b.gear(1e-7, 1e-3, 60.0);
  b.m.periodic = true;
  b.m.period = 100.0;
  b.m.cycled = cycled;
  return b.m;
}

// SOLCYC leaves the state of its last cycle's end: a node without
// capacitance in balance with the load of that instant, which switches off
// at the period's end. The periodic reference has both sides.
TEST(RandomModels, PeriodicStateAtALoadEndingWithThePeriod) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  for (const Routine cycled : {Routine::slgear, Routine::slgrdj}) {
    const Model m = load_ends_with_the_period(cycled);
    ASSERT_EQ(rmodel::validate(m), "");
    const rmodel::Periodic p = rmodel::periodic_state(m);
    ASSERT_EQ(p.failed, "");
    const double start[] = {2.0, 0.0, 0.0}, end[] = {2.0, 2.5, 0.0};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(p.state[i], start[i], 1e-6) << "node " << i + 1;
      EXPECT_NEAR(p.end[i], end[i], 1e-6) << "node " << i + 1;
    }
    const rmodel::Checked c = rmodel::check_model(m, Routine::solcyc);
    EXPECT_TRUE(c.verdict.pass && !c.verdict.rejected) << verdict_text(m, Routine::solcyc, c);
    // The cycles stop when one changes no node by more than the tolerance:
    // node 1, whose period contracts by rho = exp(-0.5 * 100 / 100), stands
    // up to that times rho / (1 - rho) from its periodic state.
    const double rho = std::exp(-0.5);
    const double settle = rmodel::kCycleTolerance * rho / (1.0 - rho) + 1e-5;
    ASSERT_EQ(c.run.final_temp.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(c.run.final_temp[i], end[i], settle) << rmodel::name(cycled) << ", node " << i + 1;
  }
}

TEST(RandomModels, DISABLED_KnownFailuresPass) {
  if (!rmodel::reference_available()) GTEST_SKIP() << "built without SUNDIALS";
  for (const Known& k : kKnownFailures) {
    const Model m = k.build != nullptr ? k.build() : rmodel::generate(k.seed);
    const rmodel::Checked c = rmodel::check_model(m, k.routine);
    EXPECT_TRUE(c.verdict.pass && !c.verdict.rejected) << "known failure (" << k.cls << "):\n"
                                                       << verdict_text(m, k.routine, c);
  }
}

// The figures of the hand-built models under every routine against the
// reference: status, largest error and the heaters' counters.
TEST(RandomModels, DISABLED_HandBuiltFigures) {
  const std::pair<const char*, Model> models[] = {
      {"band read from a tied node", band_read_from_tied_node()},
      {"two heaters, the second in VARIABLES1", two_heaters(rmodel::Defined::variables1)},
      {"two heaters, the second in VARIABLES2", two_heaters(rmodel::Defined::variables2)},
      {"heater read from a tied node", heater_read_from_tied_node(40.0)},
      {"heater read from a boundary", heater_read_from_boundary(60.0)},
      {"light heater beside a switch, RELXCA 1E-3", light_heater_beside_a_switch(1e-3, 20000.0)},
      {"light heater beside a switch, RELXCA 1E-5", light_heater_beside_a_switch(1e-5, 20000.0)},
      {"fast heater under long steps", fast_heater_under_long_steps()},
  };
  for (const auto& [name, m] : models) {
    ASSERT_EQ(rmodel::validate(m), "") << name;
    const rmodel::Reference ref = rmodel::solve(m, {m.timend}, m.timend);
    std::printf("%s: reference T1 %.4f at %g s, %zu switches", name, ref.final_temp[0], m.timend,
                ref.switches.size());
    for (const auto& h : ref.heaters) std::printf(", heater %d switch-ons, on-time %.3f s", h.switches, h.on_time);
    std::printf("\n");
    for (const Routine r : rmodel::kRoutines) {
      if (r == Routine::solcyc) continue;
      const rmodel::Checked c = rmodel::check_model(m, r);
      std::printf("  %s: %s %s; T1 %.4f", rmodel::name(r), c.verdict.pass ? "pass" : "FAIL",
                  c.verdict.detail.c_str(), c.run.final_temp.empty() ? 0.0 : c.run.final_temp[0]);
      for (const auto& h : c.run.heaters)
        std::printf(", heater %d switch-ons, on-time %.3f s", h.switches, h.on_time);
      std::printf("; %ld VARIABLES1 calls\n", c.run.v1_calls);
    }
  }
}
