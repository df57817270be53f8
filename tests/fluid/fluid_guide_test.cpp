// The figures the guide (docs/GENERATED_PROGRAM.md, "Fluid loops") gives
// for what a model author of a fluid loop must know, rerun from its own
// text on small loops of the fixture: the friction of a link, the heat a
// single-phase routine balances with the mean specific heat of a link's
// ends, the flow a closed link keeps, and the second TMD file of a second
// solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "bench/support/refrigerant_ring.h"
#include "casedata/status_flag.h"
#include "fluid/fluid_services.h"
#include "fluid/momentum.h"
#include "fluid_fixture.h"
#include "output/tmd_requests.h"
#include "platform/process.h"
#include "properties/properties.h"
#include "support/guide_text.h"
#include "thermal/crank_nicolson.h"
#include "thermal/gear.h"

namespace fluid_test {
namespace {

// The flat text of the guide's section "## Fluid loops".
std::string fluid_loops() {
  return tna_test::guide::flat(
      tna_test::guide::section(tna_test::guide::read("GENERATED_PROGRAM.md"), "## Fluid loops"));
}

// The first match of `pattern` in `text`; the test fails when there is none.
std::smatch said(const std::string& text, const std::string& pattern) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(text, m, std::regex(pattern))) << "the guide no longer says: " << pattern;
  return m;
}

class FluidGuide : public FluidTest {
 protected:
  void SetUp() override {
    FluidTest::SetUp();
    log.install();
  }
  // The step and iteration controls of the guide's open line, for every
  // routine (FLTMTS in one sub-step a step).
  static void line_controls(double timend) {
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = timend;
    GLOR.OUTINT = timend;
    GLOR.DTIMEI = 5.0;
    GLOR.DTMIN = 0.5;
    GLOR.DTMAX = 30.0;
    loop_example_tolerances();
    GLOR.RLCOUR = 0.5;
    GLOI.FSTEPS = 1;
  }
  // A row of n water nodes of 1 m of 10 mm pipe at 20 C and 2 bar, link i
  // from node i to node i + 1: node 1 fed `flow` kg/s at 20 C by its mass
  // source, node n the outlet ("R").
  void open_line(int n, double flow) {
    tna_test::FluidModel fm = tna_test::chain(n);
    for (int k = 0; k < n - 1; ++k) {
      fm.link_spec(k).flow = 0.0;
      fm.link_spec(k).gp = 1.0e20;
    }
    fm.node(1).fm = flow;
    fm.node(1).fr = 20.0;
    fm.node(n).status = 'R';
    build(fm);
    FINITS(" ", -1);
  }

  tna_test::BlockLog log;
};

// A link's wall friction is that of half of each end node's length: on the
// guide's open line each link of two 1 m nodes loses the Hagen-Poiseuille
// drop of 1 m, in every routine, and the guide's figure is that drop.
TEST_F(FluidGuide, LinkFrictionTakesHalfOfEachEndNode) {
  const std::string text = fluid_loops();
  const std::smatch m =
      said(text, R"(lose (\S+) Pa from node 1 to node 2 \(its table\), the Hagen-Poiseuille drop)");
  ASSERT_FALSE(m.empty());
  const tna_test::guide::Figure drop = tna_test::guide::figures(m[1].str())[0];
  const std::smatch lm =
      said(text, R"(loses the Hagen-Poiseuille drop at its fluid's own density and viscosity, to )"
                 R"(within (\S+) % on the open line)");
  ASSERT_FALSE(lm.empty());
  const tna_test::guide::Figure laminar = tna_test::guide::figures(lm[1].str())[0];
  double worst = 0.0;

  const int water = FTYPEI("WATER");
  const double d = 0.01, flow = 0.01;
  const double mu = XVISC(2.0e5, 20.0, 0.0, water, 0), rho = XRHO(2.0e5, 20.0, 0.0, water, 0);
  const double hagen_poiseuille = 128.0 * mu * 1.0 * flow / (std::numbers::pi * rho * std::pow(d, 4));
  EXPECT_TRUE(drop.matches(hagen_poiseuille)) << "Hagen-Poiseuille gives " << hagen_poiseuille << " Pa";

  for (const FluidRoutine& r : kFluidRoutines) {
    SCOPED_TRACE(r.name);
    fresh_listing();
    open_line(5, flow);
    line_controls(600.0);
    r.run();
    for (int l = 1; l <= 4; ++l) {
      EXPECT_NEAR(net.m(l), flow, 1e-6) << "link " << l;
      // Every node is at 20 C: each link loses the same drop.
      EXPECT_NEAR(net.p(l) - net.p(l + 1), drop.value, 0.02) << "link " << l;
    }
    // The whole line: 4 m of friction for 5 m of pipe.
    EXPECT_NEAR(net.p(1) - net.p(5), 4.0 * hagen_poiseuille, 0.08);
    // Each link's drop against Hagen-Poiseuille's at its fluid's own
    // density and viscosity, as the guide gives it.
    for (int l = 1; l <= 4; ++l) {
      const double mu_l = XVISC(net.p(l), net.tf(l), 0.0, water, 0),
                   rho_l = XRHO(net.p(l), net.tf(l), 0.0, water, 0);
      const double hp = 128.0 * mu_l * 1.0 * net.m(l) / (std::numbers::pi * rho_l * std::pow(d, 4));
      worst = std::max(worst, std::fabs((net.p(l) - net.p(l + 1)) / hp - 1.0));
    }
  }
  EXPECT_LE(100.0 * worst, laminar.value + laminar.half_unit)
      << "the drops differ from Hagen-Poiseuille by " << 100.0 * worst << " %";
}

// The turbulent law against Colebrook's equation, over Re = 4000 to 1e8 and
// relative roughnesses 0 to 0.05, and the jumps its step correction would
// make at its bounds without the blends across them: the guide's figures.
TEST_F(FluidGuide, TurbulentFrictionAgainstColebrook) {
  const std::string text = fluid_loops();
  const std::smatch m = said(
      text, R"(the turbulent law lies from (\S+) % below to (\S+) % above over Re = 4000 to 1E8 and relative )"
            R"(roughnesses E / D up to 0.05, the most at Re = 4000: at most (\S+) % above from Re = 1E4 on and )"
            R"((\S+) % from 1E5 on. Band by band, without the blends, the factor would jump upwards at each )"
            R"(bound, by (\S+) to (\S+) %)");
  ASSERT_FALSE(m.empty());
  auto fig = [&](int k) { return tna_test::guide::figures(m[k].str())[0]; };
  const double d = 0.02, a = std::numbers::pi * d * d / 4.0, mu = 1.0e-3;
  auto fanning = [&](double re, double e) {
    double f = 0.0;
    FLFRLS(a, d, re * mu * a / d, e, mu, f);
    return f;
  };
  auto colebrook = [&](double re, double e) {
    double f = 0.005;
    for (int i = 0; i < 200; ++i) {
      const double y = -4.0 * std::log10(e / (3.7 * d) + 1.256 / (re * std::sqrt(f)));
      f = 1.0 / (y * y);
    }
    return f;
  };
  const double roughness[] = {0.0, 1e-6, 1e-5, 1e-4, 5e-4, 1e-3, 5e-3, 1e-2, 2e-2, 5e-2};
  double below = 0.0, above = 0.0, above4 = 0.0, above5 = 0.0;
  for (double ed : roughness)
    for (double re = 4000.0; re <= 1.0e8; re *= 1.01) {
      const double over = fanning(re, ed * d) / colebrook(re, ed * d) - 1.0;
      below = std::min(below, over);
      above = std::max(above, over);
      if (re >= 1.0e4) above4 = std::max(above4, over);
      if (re >= 1.0e5) above5 = std::max(above5, over);
    }
  EXPECT_TRUE(fig(1).matches(-100.0 * below)) << -100.0 * below;
  EXPECT_TRUE(fig(2).matches(100.0 * above)) << 100.0 * above;
  EXPECT_TRUE(fig(3).matches(100.0 * above4)) << 100.0 * above4;
  EXPECT_TRUE(fig(4).matches(100.0 * above5)) << 100.0 * above5;
  // The banded law's jump at each bound X = 10, 20, 40, 100, 1000 that a
  // flow of Re 4000 to 1e8 reaches, for each rough wall: the steps' two
  // constants at the bound's Re.
  const double bounds[] = {10.0, 20.0, 40.0, 100.0, 1000.0};
  const double steps[] = {0.044, 0.029, 0.018, 0.0087, 0.0013, 8.0e-5};
  double least = 1.0, most = 0.0;
  for (double ed : roughness) {
    const double e = ed * d;
    auto x_of = [&](double re) { return e * re / (18.57 * d) + std::log10(re / 5.02); };
    for (int b = 0; b < 5; ++b) {
      if (x_of(4000.0) >= bounds[b] || x_of(1.0e8) <= bounds[b]) continue;
      double lo = 4000.0, hi = 1.0e8;
      for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        (x_of(mid) < bounds[b] ? lo : hi) = mid;
      }
      auto banded = [&](double s) {
        const double y = s + std::log10(lo / (5.02 * bounds[b]));
        return 1.0 / (16.0 * y * y);
      };
      const double jump = banded(steps[b + 1]) / banded(steps[b]) - 1.0;
      least = std::min(least, jump);
      most = std::max(most, jump);
    }
  }
  EXPECT_TRUE(fig(5).matches(100.0 * least)) << 100.0 * least;
  EXPECT_TRUE(fig(6).matches(100.0 * most)) << 100.0 * most;
}

// "A second transient in one EXECUTION block": a second routine that only
// continues in time (TIMEND raised) writes its TMD slices to a second file
// of the base, as a restart does, since its output at the start repeats the
// time of the first routine's last slice; an OUTPUTS statement that skips
// a time it wrote keeps the run in one file. The fluid routines on the open
// line, the thermal ones on a node cooling through a conductor.
TEST_F(FluidGuide, ContinuedSolutionWritesASecondTmdFile) {
  const std::string text = tna_test::guide::flat(tna_test::guide::section(
      tna_test::guide::read("GENERATED_PROGRAM.md"), "### A second transient in one EXECUTION block"));
  ASSERT_FALSE(said(text, R"(writes its TMD slices to a new file of the same base \(`PLATE.TMD2` after )"
                          R"(`PLATE.TMD`\), the continuation too: every routine, thermal or fluid, writes an )"
                          R"(output at its start)")
                   .empty());
  const FluidRoutine routines[] = {{"FLTNTS", FLTNTS}, {"FLTNTF", FLTNTF}, {"FLTMTS", FLTMTS},
                            {"FGENFI", FGENFI}, {"SLCRNC", SLCRNC}, {"SLGEAR", SLGEAR}};
  for (const FluidRoutine& r : routines) {
    for (const bool skip_repeats : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (skip_repeats ? ", repeated time skipped" : ""));
      SetUp();
      if (r.name[0] == 'S') {
        tna_test::FluidModel fm;
        fm.thermal(1, 'D', 50.0, 100.0).thermal(2, 'B', 0.0);
        fm.gl(1, 2, 1.0);
        build(fm);
      } else {
        open_line(3, 0.01);
      }
      line_controls(100.0);
      GLOR.OUTINT = 50.0;
      GLOR.DTROCA = 1.0e10;
      // A base name of its own: the scratch folder keeps the files of the
      // cases before.
      const std::string base = std::string(r.name) + (skip_repeats ? "1" : "2");
      std::vector<double> slices;
      double written = -1.0e38;
      log.outputs = [&] {
        if (skip_repeats && GLOR.TIMEN <= written) return;
        DMPTMD(" ", "NODES(T)", 1, base);
        slices.push_back(GLOR.TIMEN);
        written = GLOR.TIMEN;
      };
      r.run();
      GLOR.TIMEND = 200.0;
      r.run();
      tmd_requests_reset_for_tests();
      EXPECT_EQ(listing(), "");
      EXPECT_TRUE(dir_.exists(base + ".TMD"));
      EXPECT_EQ(dir_.exists(base + ".TMD2"), !skip_repeats);
      const std::vector<double> once = {0.0, 50.0, 100.0, 150.0, 200.0};
      std::vector<double> want = once;
      if (!skip_repeats) want.insert(want.begin() + 3, 100.0);
      EXPECT_EQ(slices, want);
      TearDown();
    }
  }
}

// "The heat a flow carries": the single-phase routines balance a heated
// link with the mean specific heat of its ends, FGENFI with the enthalpy.
// On a line of R22 liquid (a mass source, the heated nodes, a held node)
// every figure of the guide's paragraph is rerun: the rise of the heated
// node under each routine, the enthalpy the liquid carries off against the
// heat, at two heats and with the heat spread over four nodes. The
// figures follow the property tables of R22: when those change, this test
// names the figures the library now gives.
TEST_F(FluidGuide, SinglePhaseRoutinesBalanceAHeatedLinkWithTheMeanCp) {
  const std::string text = fluid_loops();
  const std::smatch m = said(
      text, R"(R22 liquid at (\S+) bar fed (\S+) kg/s at (\S+) C \(a mass source\) to a node heated by (\S+) W, )"
            R"(a node held \("R"\) after it, leaves that node (\S+) K warmer under the single-phase routines and )"
            R"((\S+) K under `FGENFI`; the enthalpy it carries off, M \(h2 - h1\) at those temperatures, is (\S+) W, )"
            R"((\S+) % short of the heat, under the single-phase routines and the heat itself under `FGENFI`\. At )"
            R"((\S+) W \(a rise of (\S+) K\) the single-phase routines miss (\S+) %, and the (\S+) W spread over )"
            R"(four nodes in a row, (\S+) K a link, (\S+) % (short|over))");
  ASSERT_FALSE(m.empty());
  auto figure = [&](int k) { return tna_test::guide::figures(m[k].str())[0]; };
  const double p = 1.0e5 * figure(1).value, flow = figure(2).value, t_in = figure(3).value;
  const double q = figure(4).value, q_low = figure(9).value;
  ASSERT_EQ(figure(12).value, q);

  // The rise of the last heated node and the enthalpy the liquid carries
  // off it, relative to the heat less 1 (negative: short of it).
  struct Result {
    double rise, carried, miss;
  };
  auto run = [&](Routine routine, double heat, int heated) {
    SetUp();
    const int n = heated + 2;
    tna_test::FluidModel fm = tna_test::chain(n);
    for (int i = 1; i <= n; ++i) {
      fm.node(i).fluid = "R22";
      fm.node(i).p = p;
      fm.node(i).t = t_in;
    }
    for (int k = 0; k < n - 1; ++k) {
      fm.link_spec(k).flow = 0.0;
      fm.link_spec(k).gp = 1.0e20;
    }
    fm.node(1).fm = flow;
    fm.node(1).fr = t_in;
    for (int i = 2; i <= heated + 1; ++i) fm.node(i).fq = heat / heated;
    fm.node(n).status = 'R';
    build(fm);
    FINITS(" ", -1);
    line_controls(600.0);
    routine();
    EXPECT_EQ(listing(), "");
    const int r22 = FTYPEI("R22");
    const int out = heated + 1;
    const double carried =
        net.m(heated) * (XENTH(net.p(out), net.tf(out), 0.0, r22, 0) - XENTH(net.p(1), net.tf(1), 0.0, r22, 0));
    const Result res{net.tf(out) - net.tf(1), carried, carried / heat - 1.0};
    TearDown();
    return res;
  };
  const Result fgenfi = run(FGENFI, q, 1);
  EXPECT_TRUE(figure(6).matches(fgenfi.rise)) << "FGENFI: the node rises by " << fgenfi.rise << " K";
  EXPECT_NEAR(fgenfi.miss, 0.0, 1e-5) << "FGENFI carries off " << fgenfi.carried << " W of " << q << " W";
  for (const FluidRoutine& r : kFluidRoutines) {
    if (r.run == FGENFI) continue;
    SCOPED_TRACE(r.name);
    const Result one = run(r.run, q, 1), low = run(r.run, q_low, 1), four = run(r.run, q, 4);
    EXPECT_TRUE(figure(5).matches(one.rise)) << "the node rises by " << one.rise << " K";
    EXPECT_TRUE(figure(7).matches(one.carried)) << "the liquid carries off " << one.carried << " W";
    EXPECT_TRUE(figure(8).matches(-100.0 * one.miss)) << "short by " << -100.0 * one.miss << " %";
    EXPECT_TRUE(figure(10).matches(low.rise)) << "at " << q_low << " W the node rises by " << low.rise << " K";
    EXPECT_TRUE(figure(11).matches(-100.0 * low.miss)) << "at " << q_low << " W short by " << -100.0 * low.miss << " %";
    EXPECT_TRUE(figure(13).matches(four.rise / 4.0)) << "four nodes rise by " << four.rise / 4.0 << " K a link";
    const double four_short = m[15].str() == "short" ? -100.0 * four.miss : 100.0 * four.miss;
    EXPECT_TRUE(figure(14).matches(four_short)) << "four nodes short by " << -100.0 * four.miss << " %";
  }
}

// The work of a pump is not in the fluid's energy: the guide's R12 ring of
// 10 nodes, driven by 20 kPa, run to its steady state (20000 s in steps of
// 10 s) under FLTNTS and FGENFI: its sink takes the heaters' 300 W, to the
// tolerances of the iterations, and nothing of the pump's 11 W of work.
TEST_F(FluidGuide, PumpWorkIsNotInTheFluidsEnergy) {
  const std::string text = fluid_loops();
  const std::smatch m =
      said(text, R"(driven by 20 kPa carries (\S+) kg/s: the pump does (\S+) W of work on it \(the )"
                 R"(head times the volume flow\), and at its steady state the sink takes (\S+) W, the )"
                 R"(heaters' 300 W, under `FLTNTS` and `FGENFI` alike)");
  ASSERT_FALSE(m.empty());
  auto fig = [&](int k) { return tna_test::guide::figures(m[k].str())[0]; };
  for (const FluidRoutine& r : {kFluidRoutines[0], kFluidRoutines[3]}) {
    SCOPED_TRACE(r.name);
    gar_deallocate_all();
    bench::RefrigerantRing ring = bench::kRefrigerantRings[1];
    ring.nodes = 10;
    ASSERT_TRUE(bench::load_refrigerant_ring("RING", ring));
    net = fl_network();
    bench::start_refrigerant_ring(2.0e4, 20000.0);
    GLOR.DTIMEI = 10.0;
    GLOI.PRGFBK = 0;
    fresh_listing();
    r.run();
    EXPECT_EQ(listing(), "");
    const double flow = net.m(1);
    const double work = 2.0e4 * flow / XRHO(net.p(1), net.tf(1), net.vq(1), net.fluid_code(1), 0);
    // The sink (thermal node 11) takes the heat of the cooled walls 6 to 9,
    // each through its GL of 300 W / 10 K / 4.
    double sink = 0.0;
    for (int i = 6; i <= 9; ++i)
      sink += ring.heat / bench::kRingSinkBelow / 4.0 * (gar_thermalnodetemps(i) - gar_thermalnodetemps(11));
    EXPECT_TRUE(fig(1).matches(flow)) << flow << " kg/s";
    EXPECT_TRUE(fig(2).matches(work)) << work << " W of work";
    EXPECT_TRUE(fig(3).matches(sink)) << sink << " W into the sink";
    EXPECT_NEAR(sink, ring.heat, 0.05);  // 0.03 W: RELXCA = 1.0E-3 K at the four walls' 30 W/K
    EXPECT_GT(work, 100.0 * std::fabs(sink - ring.heat));
  }
}

// A link a statement shuts (status "I") carries nothing in every solution
// but keeps in M the flow it had: the guide's branched line, both branches'
// valves shut at 60 s, under every routine. The flows it prints are those
// the two links carried when they were shut; every other link stops.
TEST_F(FluidGuide, ShutLinkKeepsItsFlow) {
  const std::string text = fluid_loops();
  const std::smatch m =
      said(text, R"(shut the link from node 2 to node 3 and the link from node 4 to node 5 at (\S+) s stop the )"
                 R"(whole line, and the two keep the (\S+) and (\S+) kg/s they carried to the end of the run, under )"
                 R"(every routine, while every other link's flow is 0)");
  ASSERT_FALSE(m.empty());
  const double at = std::stod(m[1].str());
  const tna_test::guide::Figure kept[] = {tna_test::guide::figures(m[2].str())[0],
                                          tna_test::guide::figures(m[3].str())[0]};
  for (const FluidRoutine& r : kFluidRoutines) {
    SCOPED_TRACE(r.name);
    SetUp();
    // branch(): links 1 to 6 join 1-2, 2-3, 2-4, 3-5, 4-5 and 5-6.
    tna_test::FluidModel fm = tna_test::branch();
    fm.node(1).p = 2.01e5;
    fm.node(4).fd = 0.008;
    for (int k = 0; k < 6; ++k) fm.link_spec(k).gp = 1.0e20;
    build(fm);
    FINITS(" ", -1);
    line_controls(2.0 * at);
    GLOR.OUTINT = at;
    const int shut[] = {2, 5};
    double before[2] = {0.0, 0.0};
    log.variables1 = [&] {
      if (GLOR.TIMEM < at || gar_massflowlinkstatuses(shut[0]).trimmed() == "I") return;
      for (int k = 0; k < 2; ++k) {
        before[k] = net.m(shut[k]);
        gar_massflowlinkstatuses(shut[k]) = "I";
      }
      stat_setstatst(1);
    };
    r.run();
    EXPECT_EQ(listing(), "");
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(net.m(shut[k]), before[k]) << "link " << shut[k];
      EXPECT_TRUE(kept[k].matches(net.m(shut[k]))) << "link " << shut[k] << " keeps " << net.m(shut[k]) << " kg/s";
    }
    for (const int l : {1, 3, 4, 6}) EXPECT_NEAR(net.m(l), 0.0, 1e-12) << "link " << l;
    TearDown();
  }
}

}  // namespace
}  // namespace fluid_test
