// The mass of the fluid loops over whole runs of the four fluid-loop
// routines, on models whose volumes move: a compliant volume (CMP) follows
// the pressure from the state its step started from, a user volume rate
// (VDT) grows its node, and the mass either moves is carried by the flows
// of the node's links, so that what the free nodes hold plus what crossed
// into held pressures stays what it was. One table, each model under every
// routine that takes it, with QTRSOL "YES" and "NO":
//
//  - a closed ring of four water nodes (D 0.02 m, about 0.5 m each, 2 bar)
//    with a compliant node (CMP 1E-7 /Pa), a pump of 2 kPa and 200 W into
//    one node, held nowhere: FGENFI keeps its mass, with "YES" by the
//    loop-mass row (which counts the compliant volume) and with "NO" by the
//    nodes' own storage, and both reach the same pressure; the single-phase
//    routines, whose hydraulic solution stores nothing, have no pressure
//    level for it and refuse it before anything is solved;
//  - a compliant tank (CMP 1E-6 /Pa, 3.9 l at 3 bar) draining through a 3
//    mm pipe into a node held at 2 bar: FGENFI drains it; under the
//    single-phase routines the start-up hydraulic solution, which has no
//    storage, sets its pressure and moves no volume, so that it drains
//    nothing and loses nothing;
//  - the same tank at 2 bar behind a held pressure that a statement raises
//    by 1 bar over 10 s: every routine fills it (the single-phase ones
//    store the volume the pressure of a pass makes in that pass: lagged by
//    a pass, the tank's volume outweighs the pipe's conductance over a
//    step and the passes diverge);
//  - a compliant node growing by a user volume rate, fed from a held node;
//  - the heated ring held at one node: with a density storage (FGENFI "NO")
//    its expansion leaves through the held node, and its compliant node
//    follows the pressures the flows set;
//  - a boiling section (FGENFI): a pumped ring of two-phase water, heated at
//    one node and cooled at another, with a compliant node.
//
// Each accepted step is checked as it ends (VARIABLES2) against the state
// it started from:
//  - the mass of the free nodes, sum of rho VOL (where the routine or mode
//    stores no density, the change of VOL at the densities of the step's
//    start), changed only by the mass sources and what crossed into held
//    nodes; the run's sum of the misses against the mass held;
//  - each node's volume on its law, VOL_start (1 + CMP (P - P_start)) +
//    VDT DTIMEU;
//  - the heat balance: for FGENFI the enthalpy of the free nodes, sum of
//    rho VOL FE, less the work sum of VOL dP at the volumes of the step's
//    start, against the heat sources, the conductors and the enthalpy the
//    flows carry across held nodes; for the single-phase routines, which
//    solve temperatures, sum of rho cp VOL dT over every node that stores
//    heat against the heat sources (nothing leaves their loops but what a
//    volume moves, at the temperature of the held node it comes from).
//    FGENFI's enthalpy row less its continuity times h is that balance
//    where each node's continuity carries its change of mass ("NO"); with
//    "YES" none does, and the balance holds only in a closed loop of liquid,
//    whose densities barely change. The boiling section, whose mass moves
//    between its nodes as they boil and condense, holds it to 1E-5 under
//    "NO" (a row that weighed each node's mass change with its enthalpy at
//    the step's start would miss by a first-order share of the step).
// The mass bounds are as tight as each row's passes allow: the tank behind
// a rising held pressure needs the most, as the single-phase routines carry
// the pressure tolerance of their hydraulic solution into every step.
// A closed loop of liquid gives FGENFI the same end with "YES" as with
// "NO".
//
// Apart: a loop that starts to boil under FGENFI with "NO", whose heat
// balance and passes over the run are bounded; which parts of a network
// hold no pressure (the refusal of the single-phase routines), and a link
// switched on by a statement with a value no link may have, refused with
// the box that refuses it at the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fluid/fluid_services.h"
#include "fluid/input_checks.h"
#include "fluid/ordering.h"
#include "fluid_fixture.h"
#include "platform/process.h"
#include "properties/properties.h"
#include "two_phase_pipe.h"

namespace fluid_test {
namespace {

struct Named {
  const char* name;
  Routine run;
  bool fgenfi;
};
const Named kRoutines[] = {
    {"FGENFI", FGENFI, true}, {"FLTNTS", FLTNTS, false}, {"FLTNTF", FLTNTF, false}, {"FLTMTS", FLTMTS, false}};
constexpr unsigned kFgenfi = 1, kFlt = 2 | 4 | 8, kAll = kFgenfi | kFlt;

// The tank: node 1, 3.9 l at 3 bar, CMP 1E-6 /Pa; node 2, a 3 mm pipe of 1 m
// held at 2 bar; no flow at the start.
void tank(tna_test::FluidModel& fm) {
  fm = tna_test::chain(2);
  fm.node(1).fd = 0.1;
  fm.node(1).fl = 0.5;
  fm.node(1).fla = 3.9e-3 / 0.5;
  fm.node(1).p = 3.0e5;
  fm.node(1).cmp = 1.0e-6;
  fm.node(2).fd = 0.003;
  fm.node(2).fl = 1.0;
  fm.node(2).status = 'J';
  fm.link_spec(0).gp = 1.0e20;
  fm.link_spec(0).flow = 0.0;
}

// A ring of 24 nodes of 1 m of 20 mm pipe, water at 2 bar and 118 C
// flowing at 0.05 kg/s, node 1 held; 800 W into each of nodes 2..12, nodes
// 13..23 cooled by GL of 20 W/K to a sink at 40 C (thermal node 1000).
void boiling_loop(tna_test::FluidModel& fm) {
  const int n = 24;
  fm = tna_test::ring(n, true);
  fm.thermal(1000, 'B', 40.0);
  for (int i = 1; i <= n; ++i) {
    fm.node(i).fd = 0.02;
    fm.node(i).fl = 1.0;
    fm.node(i).t = 118.0;
    if (i >= 2 && i <= n / 2) fm.node(i).fq = 800.0;
    if (i > n / 2 && i < n) fm.gl(1000, i, 20.0);
  }
  for (int h = 0; h < n; ++h) {
    fm.link_spec(h).gp = 1.0e20;
    fm.link_spec(h).flow = 0.05;
  }
}

struct Row {
  const char* model;
  std::function<void(tna_test::FluidModel&)> shape;  // the model, before build()
  // Statements after FINITS, and of VARIABLES1.
  std::function<void(const FlNetwork&, const tna_test::FluidModel&)> after;
  std::function<void()> variables1;
  double timend, dt;
  unsigned routines;  // bit i: kRoutines[i]
  bool refused;       // by the single-phase routines: a loop that no held pressure holds
  bool closed;        // a loop that no held pressure holds
  bool agree;         // FGENFI ends where it ends with either QTRSOL
  // Largest miss of the mass over the run, relative to the mass moved (by
  // the volumes, across held nodes and by the sources), beyond 1E-9 of the
  // mass held.
  double mass_tol;
  // Largest miss of the heat balance, relative to the heat moved, and at
  // least to the heat that warms the fluid held by 1 K (0: not checked).
  double heat_tol;
};

std::vector<Row> rows() {
  const auto pump = [](const FlNetwork&, const tna_test::FluidModel&) {
    gar_massflowlinkpressuresources(1) = 2000.0;
  };
  return {
      {"closed compliant ring", [](tna_test::FluidModel& fm) { fm = tna_test::compliant_ring(false); }, pump,
       nullptr, 200.0, 2.0, kFgenfi, false, true, true, 1e-8, 1e-4},
      {"closed compliant ring", [](tna_test::FluidModel& fm) { fm = tna_test::compliant_ring(false); }, pump,
       nullptr, 200.0, 2.0, kFlt, true, true, false, 0.0, 0.0},
      {"draining tank", tank, nullptr, nullptr, 100.0, 10.0, kAll, false, false, false, 1e-8, 1e-5},
      {"tank behind a rising held pressure",
       [](tna_test::FluidModel& fm) {
         tank(fm);
         fm.node(1).p = 2.0e5;
       },
       nullptr, [] { gar_fluidnodepressures(2) = 2.0e5 + 1.0e4 * std::min(GLOR.TIMEN, 10.0); }, 20.0, 1.0, kAll,
       false, false, false, 3e-6, 1e-4},
      {"user volume rate",
       [](tna_test::FluidModel& fm) {
         tank(fm);
         fm.node(1).p = 2.0e5;
         fm.node(1).cmp = 1.0e-7;
         fm.node(1).vdt = 2.0e-6;
       },
       nullptr, nullptr, 100.0, 5.0, kAll, false, false, false, 1e-7, 1e-5},
      {"held-pressure node", [](tna_test::FluidModel& fm) { fm = tna_test::compliant_ring(true); }, pump, nullptr,
       200.0, 2.0, kAll, false, false, false, 1e-8, 1e-4},
      {"boiling section",
       [](tna_test::FluidModel& fm) {
         fm = heated_ring(false, 300.0, 20.0, 90.0);
         fm.node(2).cmp = 1.0e-6;
       },
       [](const FlNetwork& net, const tna_test::FluidModel& fm) {
         for (int i = 1; i <= 4; ++i) two_phase(net, fm, i, 1.0e5, 0.05 * i);
         gar_massflowlinkpressuresources(1) = 50.0;
       },
       nullptr, 20.0, 1.0, kFgenfi, false, true, false, 1e-8, 1e-5},
  };
}

// The state of the fluid nodes a step's end is compared with.
struct State {
  std::vector<double> p, t, vq, vol, fe, rho;
  double time = 0.0;
};

// What a run gave.
struct Result {
  int status = 0, steps = 0;
  double mass_miss = 0.0, mass = 0.0;  // sum of the steps' misses; the mass held at the end
  double moved = 0.0;                  // the mass the volumes, held nodes and sources moved
  double heat_miss = 0.0, heat = 0.0;  // sum of the steps' misses; the heat moved (in, out and across)
  double heat_1k = 0.0;                // the heat that warms the fluid held by 1 K
  long long passes = 0;                // passes of the iteration (FGENFI), and its first VARIABLES1
  double law_miss = 0.0;               // largest relative miss of a volume on its law
  std::vector<double> p;
};

class LoopMass : public FluidTest {
 protected:
  void TearDown() override { tna_test::model.reset(); }

  State state() const {
    State s;
    for (int k = 1; k <= net.nf; ++k) {
      s.p.push_back(net.p(k));
      s.t.push_back(net.tf(k));
      s.vq.push_back(net.vq(k));
      s.vol.push_back(net.vol(k));
      s.fe.push_back(net.fe(k));
      s.rho.push_back(XRHO(net.p(k), net.tf(k), net.vq(k), net.fluid_code(k), net.global(k)));
    }
    s.time = GLOR.TIMEN;
    return s;
  }
  bool held(int k) const { return net.fstat(k).c[0] == 'J' || net.fstat(k).c[0] == 'R'; }
  // The mass the routine keeps: with a density storage (FGENFI with "NO",
  // or with the loop-mass row of a closed loop) that of the densities, else
  // the volumes' at the densities of each step's start.
  static bool storage(const Row& row, const Named& r, const char* qtrsol) {
    return r.fgenfi && (std::string(qtrsol) == "NO" || row.closed);
  }
  // Heat into fluid node k through its GL conductors at the temperatures of
  // now.
  double conducted(int k) const {
    double q = 0.0;
    LoopGuard guard("test");
    for (const FlEntry& e : fl_entries(net, k, guard))
      if (e.kind == 2) q += net.gl(std::abs(e.cond)) * (net.t(e.neighbour) - net.tf(k));
    return q;
  }

  // The row's model, completed by FINITS and the row's statements, with the
  // controls of its run.
  void setup(const Row& row, const char* qtrsol) {
    gar_deallocate_all();
    fresh_listing();
    tna_test::FluidModel fm;
    row.shape(fm);
    build(fm);
    tna_test::fluid_controls();
    FINITS(" ", -1);
    if (row.after) row.after(net, fm);
    GLOC.QTRSOL = qtrsol;
    small_loop_controls(row.timend, row.dt);
    GLOR.OUTINT = row.timend;
  }

  // Runs `r` on the row's model, checking every accepted step.
  Result run(const Row& row, const Named& r, const char* qtrsol) {
    setup(row, qtrsol);
    const bool stores = storage(row, r, qtrsol);
    Result out;
    // The single-phase routines' start-up hydraulic solution, before the
    // output at TIMEO, has no storage: it may set pressures, but what it
    // moves of the volumes is mass lost. The steps start from its end.
    State prev = state();
    bool started = false;
    tna_test::model.outputs = [&] {
      if (started) return;
      started = true;
      const State s = state();
      for (int k = 1; k <= net.nf; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        if (!held(k)) out.mass_miss += prev.rho[i] * (s.vol[i] - prev.vol[i]);
      }
      prev = s;
    };
    tna_test::model.variables1 = [&] {
      if (plat::trimmed(GLOC.SOLTYP.view()).empty()) ++out.passes;
      if (row.variables1) row.variables1();
    };
    tna_test::model.variables2 = [&] {
      const State s = state();
      const double dt = s.time - prev.time;
      double dm = 0.0, sources = 0.0, de = 0.0, heat = 0.0, carried = 0.0;
      for (int k = 1; k <= net.nf; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        // The volume on its law.
        const double law = prev.vol[i] * (1.0 + net.cmp(k) * (s.p[i] - prev.p[i])) + net.vdt(k) * dt;
        out.law_miss = std::max(out.law_miss, std::fabs(s.vol[i] - law) / law);
        const bool free = !held(k);
        if (free) {
          if (stores) dm += s.rho[i] * s.vol[i] - prev.rho[i] * prev.vol[i];
          else dm += prev.rho[i] * (s.vol[i] - prev.vol[i]);
          sources += net.fm(k);
          out.moved += std::fabs(prev.rho[i] * (s.vol[i] - prev.vol[i])) + std::fabs(net.fm(k) * dt);
        }
        // Heat: FGENFI's enthalpy over the free nodes, the single-phase
        // routines' temperatures over every node that stores heat.
        const double q = net.fq(k) + conducted(k);
        if (r.fgenfi && free) {
          de += s.rho[i] * s.vol[i] * s.fe[i] - prev.rho[i] * prev.vol[i] * prev.fe[i] - prev.vol[i] * (s.p[i] - prev.p[i]);
          heat += q;
        } else if (!r.fgenfi && net.fstat(k).c[0] != 'K' && net.fstat(k).c[0] != 'R') {
          const int code = net.fluid_code(k);
          const double rho = XRHO(s.p[i], prev.t[i], prev.vq[i], code, 0);
          const double cp = XCP(s.p[i], prev.t[i], prev.vq[i], code, 0);
          de += rho * cp * prev.vol[i] * (s.t[i] - prev.t[i]);
          heat += q;
        }
      }
      // What crossed into held nodes, with the enthalpy of each link's
      // upstream node.
      double crossed = 0.0;
      for (int l = 1; l <= net.nl; ++l) {
        const int a = net.first(l), b = net.second(l);
        if (!net.link_active(l) || held(a) == held(b)) continue;
        const double m = held(b) ? net.m(l) : -net.m(l);
        crossed += m;
        const double h = s.fe[static_cast<std::size_t>((net.m(l) >= 0.0 ? a : b) - 1)];
        if (r.fgenfi) carried += m * h;
      }
      out.mass_miss += dm + (crossed - sources) * dt;
      out.moved += std::fabs(crossed * dt);
      out.heat_miss += de - (heat - carried) * dt;
      out.heat += (std::fabs(heat) + std::fabs(carried)) * dt;
      prev = s;
      ++out.steps;
    };
    try {
      r.run();
    } catch (const plat::ProcessExit& e) {
      out.status = e.status;
    }
    tna_test::model.reset();
    for (int k = 1; k <= net.nf; ++k) {
      out.p.push_back(net.p(k));
      if (held(k)) continue;
      const int code = net.fluid_code(k);
      const double m = XRHO(net.p(k), net.tf(k), net.vq(k), code, 0) * net.vol(k);
      out.mass += m;
      out.heat_1k += m * XCP(net.p(k), net.tf(k), net.vq(k), code, 0);
    }
    return out;
  }
};

TEST_F(LoopMass, EveryRoutineKeepsTheMassItsVolumesMove) {
  for (const Row& row : rows()) {
    for (std::size_t ri = 0; ri < std::size(kRoutines); ++ri) {
      if ((row.routines & (1u << ri)) == 0) continue;
      const Named& r = kRoutines[ri];
      std::vector<double> ends[2];
      int mode = 0;
      for (const char* qtrsol : {"YES", "NO"}) {
        SCOPED_TRACE(std::string(row.model) + ", " + r.name + ", QTRSOL " + qtrsol);
        if (row.refused) {
          // Refused before the first solve: the box of the zero pivot the
          // hydraulic solution would meet, naming the loop's last node in
          // the solver order, and nothing of the model changed.
          setup(row, qtrsol);
          std::vector<double> before;
          for (FlReals v : {net.p, net.vol, net.m}) before.insert(before.end(), v.begin(), v.end());
          int fluid_passes = 0, status = 0;
          tna_test::model.variables1 = [&] { fluid_passes += plat::trimmed(GLOC.SOLTYP.view()) == "FLUID"; };
          try {
            r.run();
          } catch (const plat::ProcessExit& e) {
            status = e.status;
          }
          tna_test::model.reset();
          std::vector<double> after;
          for (FlReals v : {net.p, net.vol, net.m}) after.insert(after.end(), v.begin(), v.end());
          EXPECT_EQ(status, 1);
          const std::string out = listing();
          EXPECT_EQ(count_boxes(out), 1u) << out;
          EXPECT_TRUE(has_message(out, std::string(r.name) + ": Zero divide in matrix solution for pressure")) << out;
          EXPECT_TRUE(has_message(out, "Error ocurred in routine FHSFCT : Check boundary node definitions")) << out;
          EXPECT_TRUE(has_message(out, ",Node=        3")) << out;
          EXPECT_TRUE(has_reference(out, "FLHYAS", 1)) << out;
          EXPECT_EQ(after, before);
          EXPECT_EQ(fluid_passes, 1);  // the start-up solution's first, which solves nothing
          continue;
        }
        const Result res = run(row, r, qtrsol);
        EXPECT_EQ(res.status, 0) << listing();
        EXPECT_EQ(listing(), "");
        EXPECT_GE(res.steps, static_cast<int>(row.timend / row.dt));
        EXPECT_LE(std::fabs(res.mass_miss), row.mass_tol * res.moved + 1e-9 * res.mass)
            << res.mass_miss << " of " << res.moved;
        EXPECT_LE(res.law_miss, 1e-14);
        // FGENFI's heat balance holds where each node's continuity carries
        // its change of mass; with "YES" only in a closed loop of liquid.
        if (row.heat_tol > 0.0 && (!r.fgenfi || std::string(qtrsol) == "NO" || row.agree)) {
          EXPECT_LE(std::fabs(res.heat_miss), row.heat_tol * std::max(res.heat, res.heat_1k))
              << res.heat_miss << " of " << res.heat;
        }
        ends[mode++] = res.p;
      }
      // A closed loop of liquid: the same end whichever QTRSOL.
      if (row.agree) {
        for (std::size_t k = 0; k < ends[0].size(); ++k) {
          EXPECT_NEAR(ends[0][k], ends[1][k], 1e-4 * ends[1][k]) << row.model << " node " << k + 1;
        }
      }
    }
  }
}

TEST_F(LoopMass, LoopThatStartsToBoilKeepsItsHeatInBoundedPasses) {
  // A pumped ring of 24 pipe nodes of water, 2 K below saturation and held
  // at node 1, heated along its first half and cooled along its second:
  // its evaporator boils within the run and its condenser takes the vapour
  // back. With "NO" its heat balance holds where the enthalpy row weighs
  // each node's storage with the mass of the step's start, and the
  // iteration converges in a bounded number of passes over the run. That
  // count is a figure of the step control, which a change in the last bits
  // of a pass can move by thousands (a step that misses NLOOP is halved and
  // the steps after it grow back slowly): over pump heads of 4,980 to 5,050
  // Pa it ranged from 577 to 6,091 passes, some 4,000 on average, 6,091 at
  // 5,000 Pa. Weighed with the iterate's mass, the row gains heat with
  // every step the mass of a node changes: the evaporator dries out and its
  // vapour passes 1,000 K, with range warnings on the listing, in 9,061
  // passes.
  int most_two_phase = 0;
  const auto pump = [](const FlNetwork&, const tna_test::FluidModel&) {
    gar_massflowlinkpressuresources(1) = 5000.0;
  };
  const auto watch = [&] {
    int n = 0;
    for (int k = 1; k <= net.nf; ++k) n += net.vq(k) > 0.0 && net.vq(k) < 1.0;
    most_two_phase = std::max(most_two_phase, n);
  };
  const Row row = {
      "loop that starts to boil", boiling_loop, pump, watch, 200.0, 5.0, kFgenfi, false, false, false, 1e-5, 1e-5};
  const Result res = run(row, kRoutines[0], "NO");
  EXPECT_EQ(res.status, 0) << listing();
  EXPECT_EQ(listing(), "");
  EXPECT_GE(most_two_phase, 10);
  EXPECT_LE(std::fabs(res.mass_miss), row.mass_tol * res.moved + 1e-9 * res.mass) << res.mass_miss;
  EXPECT_LE(std::fabs(res.heat_miss), row.heat_tol * std::max(res.heat, res.heat_1k))
      << res.heat_miss << " of " << res.heat;
  EXPECT_LE(res.passes, 7000);
}

TEST_F(LoopMass, PartsThatNoHeldPressureHolds) {
  // Nodes 1-2-3 a ring held by node 2 ("J"); 4-5 joined by an active link,
  // held by nothing; 6-7 joined only by a closed link (GP 0); 8-9 only by an
  // inactive one; 10 alone. Only 4-5 is a part with a free pressure level,
  // named by its node of the higher solver position.
  tna_test::FluidModel fm;
  for (int i = 1; i <= 10; ++i) fm.fluid(i);
  fm.node(2).status = 'J';
  fm.link(1, 2, 0.01);
  fm.link(2, 3, 0.01);
  fm.link(3, 1, 0.01);
  fm.link(4, 5, 0.01);
  fm.link_spec(fm.link(6, 7, 0.01)).gp = 0.0;
  fm.link(8, 9, 0.01, 'I');
  for (int h = 0; h < fm.nl(); ++h)
    if (h != 4) fm.link_spec(h).gp = 1.0;
  build(fm);
  std::vector<std::int32_t> block(5 * 10);
  FlOrdering ord = fl_ordering(FlInts(block.data(), static_cast<std::int64_t>(block.size())), net.nf);
  FPNTRS(net, ord);
  FlRunChecks checks;
  fl_run_checks_start(checks, "FLTNTS", net);
  const int named = fl_unheld_part(checks, net, ord.pos);
  EXPECT_EQ(named, ord.pos(4) > ord.pos(5) ? 4 : 5);
  // Held once node 5 holds its pressure; the closed link opened, 6-7 is not.
  gar_fluidnodestatuses(5) = "R";
  EXPECT_EQ(fl_unheld_part(checks, net, ord.pos), 0);
  gar_massflowlinkfittinglosses(5) = 1.0;
  const int opened = fl_unheld_part(checks, net, ord.pos);
  EXPECT_TRUE(opened == 6 || opened == 7) << opened;
  // The inactive link switched on: 8-9 too, once 6-7 is held.
  gar_fluidnodestatuses(6) = "J";
  gar_massflowlinkstatuses(6) = "A";
  const int switched = fl_unheld_part(checks, net, ord.pos);
  EXPECT_TRUE(switched == 8 || switched == 9) << switched;
}

TEST_F(LoopMass, LinkSwitchedOnByAStatementIsCheckedAsAtTheStart) {
  // The held ring with a fifth link, 2 -> 4, inactive at the start with a
  // value no link may have; VARIABLES1 switches it on after 5 s. Each routine
  // refuses it there with the box of the check at the start; the same link
  // with valid values runs to the end.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Bad {
    const char* what;
    double gp, m;
    std::vector<std::string> box;
  };
  const Bad bads[] = {
      {"GP negative", -1.0, 0.0, {"GP = -1.00000", "a fitting loss must not be negative"}},
      {"M not a number", 1.0e20, kNaN, {"M = NaN", "must be a finite number"}},
      {"valid", 1.0e20, 0.0, {}},
  };
  for (const Named& r : kRoutines) {
    for (const Bad& bad : bads) {
      SCOPED_TRACE(std::string(r.name) + ": " + bad.what);
      gar_deallocate_all();
      fresh_listing();
      tna_test::FluidModel fm;
      fm = tna_test::compliant_ring(true);
      const int h = fm.link(2, 4, bad.m, 'I');
      fm.link_spec(h).gp = bad.gp;
      build(fm);
      tna_test::fluid_controls();
      FINITS(" ", -1);
      gar_massflowlinkpressuresources(1) = 2000.0;
      GLOR.TIMEND = 10.0;
      GLOR.OUTINT = 10.0;
      GLOR.DTIMEI = 1.0;
      GLOR.DTMAX = 1.0;
      GLOR.RLCOUR = 1.0;
      GLOR.DTCOUR = 1.0e38;
      GLOR.DAMPM = 0.5;
      GLOR.MINFLO = 1.0e-9;
      const int l = fm.link_index(h);
      tna_test::model.variables1 = [&] {
        if (GLOR.TIMEN > 5.0) gar_massflowlinkstatuses(l) = "A";
      };
      int status = 0;
      try {
        r.run();
      } catch (const plat::ProcessExit& e) {
        status = e.status;
      }
      tna_test::model.reset();
      const std::string out = listing();
      if (bad.box.empty()) {
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(GLOR.TIMEO, 10.0);
        continue;
      }
      EXPECT_EQ(status, 1);
      EXPECT_GT(GLOR.TIMEO, 4.0);
      EXPECT_EQ(count_boxes(out), 1u) << out;
      EXPECT_TRUE(has_message(out, "Mass-flow link value impossible")) << out;
      EXPECT_TRUE(has_message(out, "Link 5 in main model")) << out;
      for (const std::string& part : bad.box) EXPECT_TRUE(has_message(out, part)) << part << "\n" << out;
      EXPECT_TRUE(has_reference(out, r.name, 25)) << out;
    }
  }
}

}  // namespace
}  // namespace fluid_test
