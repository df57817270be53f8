// Every transient routine under data that change in time, against closed
// forms. A node of 1000 J/K joined by 1 W/K to 0 C, its load rising from
// 0 W at 0 s to 1000 W at 1000 s, follows
//   T(t) = t - 1000 (1 - exp(-t / 1000)),   367.8794 C at 1000 s;
// run again from 0 W every 1000 s, it settles to the periodic state
//   T(1000) = T(0) = 1000 e^-1 / (1 - e^-1) = 581.9767 C.
// The load comes from each kind of time-dependent data VARIABLES1 brings:
// an analysis-case table of type 4 and a periodic one of type 2, a heater's
// time law and a statement of the user's reading TIMEM. The fluid-loop
// routines also run a fluid-node form of the same closed form: the node's
// conductance leads to a fluid node held at 0 C. Each routine, at two step
// sizes, must stay within a bound that follows its order and cut its error
// by its order at the halved step; the Gear routines' outputs show the data
// of the output time; a tied target of a boundary the user sets from the
// time shows its source's value at every output. The step errors that
// docs/GENERATED_PROGRAM.md prints for the time in VARIABLES1 are rerun
// from the guide's own text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "casedata/acd_solution.h"
#include "casedata/heaters.h"
#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "fluid/fluid_fixture.h"
#include "fluid/fluid_services.h"
#include "modeldata/global_arrays.h"
#include "support/fluid_model.h"
#include "support/guide_text.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"
#include "tools/acd_writer.h"
#include "transient_fixture.h"

namespace {

constexpr double kCap = 1000.0;  // J/K; with 1 W/K a time constant of 1000 s
constexpr double kEnd = 1000.0;  // s: the end of the run and of the load's rise

double load_at(double t) { return t; }  // W
double exact(double t) { return t - kCap * (1.0 - std::exp(-t / kCap)); }
double periodic_end() { return kCap * std::exp(-1.0) / (1.0 - std::exp(-1.0)); }

enum class Data { kAcdRamp, kAcdPeriodic, kHeater, kStatement };
const Data kEveryData[] = {Data::kAcdRamp, Data::kAcdPeriodic, Data::kHeater, Data::kStatement};

const char* name_of(Data d) {
  switch (d) {
    case Data::kAcdRamp: return "analysis case of type 4";
    case Data::kAcdPeriodic: return "analysis case of type 2";
    case Data::kHeater: return "heater time law";
    case Data::kStatement: return "statement reading TIMEM";
  }
  return "";
}

// What a run left: the error at its end and the largest at its outputs,
// and whether every output after the start's saw TIMEM just below TIMEN
// (the data of a step that ends at the output's time) and the load of that
// time.
struct Result {
  double end_error = 0.0;
  double worst_output = 0.0;
  int outputs = 0;
  bool outputs_at_their_time = true;
  std::string died;
};

// The fixture of the fluid-loop tests (every fluid control constant set),
// which the fluid-loop routines need, with the analysis case and the
// heaters of a run released after it.
class TimeDependentData : public fluid_test::FluidTest {
 protected:
  void TearDown() override {
    acds_close();
    htr_clear_for_tests();
    fluid_test::FluidTest::TearDown();
  }

  // Nodes 1 and 3 (1000 J/K, from 0 C) each joined by 1 W/K to 0 C: the
  // boundary node 2, or (fluid) fluid nodes 101 and 103 of air held at 0 C
  // (status "K"). The modal routine needs two nodes with capacitance.
  void lay(bool fluid) {
    acds_close();
    htr_clear_for_tests();
    tna_test::model.reset();
    tna_test::FluidModel fm;
    fm.thermal(1, 'D', 0.0, kCap).thermal(2, 'B', 0.0).thermal(3, 'D', 0.0, kCap);
    for (int n : {1, 3}) {
      if (!fluid) {
        fm.gl(n, 2, 1.0);
        continue;
      }
      tna_test::FluidNodeSpec& s = fm.fluid(100 + n);
      s.status = 'K';
      s.fluid = "AIR";
      s.p = 1.0e5;
      s.t = 0.0;
      fm.gl(n, 100 + n, 1.0);
    }
    fm.build(200000);
    if (fluid) FINITS(" ", -1);
  }
  // The rising load on the given nodes (1 and 3 unless given) from the
  // given kind of data.
  void load(Data d, const std::vector<int>& nodes = {1, 3}) {
    switch (d) {
      case Data::kAcdRamp:
      case Data::kAcdPeriodic: {
        acdw::Model root;
        root.type = d == Data::kAcdRamp ? 4 : 2;
        root.times = {0.0, kEnd};
        if (d == Data::kAcdRamp) root.wavebands = {1.0e-7, 1.0e-3};
        root.period = kEnd;
        root.flux[acdw::kSolar].nodes = nodes;
        root.flux[acdw::kSolar].rows = {std::vector<double>(nodes.size(), load_at(0.0)),
                                        std::vector<double>(nodes.size(), load_at(kEnd))};
        acdw::write_case("MAIN.acd", root);
        acds_open("MAIN");
        break;
      }
      case Data::kHeater: {
        const int law = points({0.0, load_at(0.0), kEnd, load_at(kEnd)});
        GLOI.MODEL = 1;
        // Always on (on below 1E6 C); each of its n power nodes gets the
        // law's power (weight 1/n, multiplier n).
        std::string spec = "#";
        for (std::size_t k = 0; k < nodes.size(); ++k) spec += (k ? "," : "") + std::to_string(nodes[k]);
        const double n = static_cast<double>(nodes.size());
        htr_define("RAMP", "#1", 1.0e6, 2.0e6, 1, spec, 0, 1, 0.0, law, 0.0, n, 1, 1, 1, 1.0, 1.0, 0.0);
        break;
      }
      case Data::kStatement:
        tna_test::model.variables1 = [nodes] {
          for (const int n : nodes) gar_thermalnodeheatsourcesinternal(n) = load_at(GLOR.TIMEM);
        };
        break;
    }
  }
  // User array 1: a 2 x N real array of (x, y) points.
  static int points(const std::vector<double>& xy) {
    const int m = static_cast<int>(xy.size());
    gar_arraynames.allocate(1);
    gar_arrayinfopointers.allocate(1);
    gar_arrayinfolist.allocate(6);
    gar_arrayvaluesreal.allocate(m);
    gar_arrayinfopointers(1) = 1;
    const int info[6] = {2, m, 1, 2, 2, m / 2};
    for (int k = 0; k < 6; ++k) gar_arrayinfolist(k + 1) = info[k];
    for (int j = 0; j < m; ++j) gar_arrayvaluesreal(j + 1) = xy[static_cast<std::size_t>(j)];
    FLAGS(fw_lenarrayinfolist) = 6;
    FLAGS(fw_numallarrays) = 1;
    FLAGS(fw_numrealarrayelements) = m;
    return 1;
  }
  // A run from 0 to 1000 s, outputs every 100 s, steps of h (the first one
  // too); convergence far below the step errors; the changes and rates of a
  // step unlimited unless `dtpmax` is given; FLTMTS in two fluid sub-steps
  // per thermal step.
  static void controls(double h, double dtpmax = 1.0e10) {
    tna_test::fluid_controls();
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = kEnd;
    GLOR.OUTINT = 100.0;
    GLOR.DTIMEI = h;
    GLOR.DTMAX = h;
    GLOR.DTMIN = 1.0e-3;
    GLOR.RELXCA = 1.0e-9;
    GLOR.FRLXCA = 1.0e-9;
    GLOI.NLOOP = 200;
    GLOI.FSTEPS = 2;
    GLOR.DTPMAX = dtpmax;
    GLOR.DTROCA = 1.0e10;
    GLOR.ARITH = 0.0;
    GLOR.RLCOUR = 1.0;
    GLOR.DTCOUR = 1.0e38;  // no links: no transit time limits the explicit steps
  }
  // Runs `run` after build, load and controls; `periodic`: the answer is
  // the periodic state at 1000 s.
  Result run(void (*routine)(), bool periodic) {
    Result res;
    tna_test::model.outputs = [this, &res] {
      const double t = GLOR.TIMEN;
      ++res.outputs;
      res.worst_output = std::max(res.worst_output, std::fabs(gar_thermalnodetemps(1) - share_ * exact(t)));
      const double q = gar_thermalnodeheatsourcessolar(1) + gar_thermalnodeheatsourcesinternal(1);
      // (The output at the start sees TIMEM = TIMEO.)
      const double seen = res.outputs == 1 ? t : std::nextafter(t, -std::numeric_limits<double>::infinity());
      if (GLOR.TIMEM != seen || (share_ == 1.0 && std::fabs(q - load_at(t)) > 1e-9)) res.outputs_at_their_time = false;
    };
    fresh_listing();
    try {
      routine();
    } catch (const plat::ProcessExit&) {
      res.died = listing();
      return res;
    }
    res.end_error = std::fabs(gar_thermalnodetemps(1) - share_ * (periodic ? periodic_end() : exact(kEnd)));
    return res;
  }
  // The share of the load that reaches node 1 (that of the closed form).
  double share_ = 1.0;
};

void cyclic_gear() { SOLCYC("SLGEAR", 1.0e-4, 1.0e10, kEnd, 60, " ", "NONE"); }
void cyclic_slgrdj() { SOLCYC("SLGRDJ", 1.0e-4, 1.0e10, kEnd, 60, " ", "NONE"); }

struct Routine {
  const char* name;
  void (*run)();
  int order;       // 1 or 2: the error falls as the step to this power
  double bound;    // largest error allowed at a step of 10 s (K); bound x (h / 10)^order at h
  bool thermal;    // runs the model whose boundary is a thermal node
  bool fluid;      // runs the model whose boundary is a fluid node
  bool gear;       // its step and order by its own error control (RELXCA 1E-5), outputs interpolated
  bool cut;        // its steps are cut by DTPMAX
  bool periodic;   // SOLCYC: the answer is the periodic state
};

// The bounds follow each routine's order. The trapezoidal and modal steps
// make 0.0031 K (0.0053 K modal) at 10 s; the explicit ones 1.3 K. The
// Gear routines start at order 1: backward-Euler steps, each leaving about
// h^2 / 2 x T'' = 0.05 K at 10 s (T'' = 1E-3 K/s^2 at the start) until the
// first order choice on the third accepted step; that error, 0.16 K at
// 10 s, decays with the time constant to 0.05 K at 1000 s. The periodic
// state of SOLCYC carries one cycle's end error 1 / (1 - 1/e) times over,
// from a start whose T'' is 1.6 times the ramp's: 0.13 K at 10 s.
// clang-format off
const Routine kRoutines[] = {
    {"SLCRNC", SLCRNC, 2, 0.01, true, false, false, true, false},
    {"SLFWBK", SLFWBK, 2, 0.01, true, false, false, true, false},
    {"SLFRWD", SLFRWD, 1, 1.5, true, false, false, false, false},
    {"SLMODE", SLMODE, 2, 0.01, true, false, false, true, false},
    {"SLGEAR", SLGEAR, 2, 0.2, true, false, true, false, false},
    {"SLGRDJ", SLGRDJ, 2, 0.2, true, false, true, false, false},
    {"FLTNTS", FLTNTS, 2, 0.01, true, true, false, true, false},
    {"FLTNTF", FLTNTF, 1, 1.5, true, true, false, true, false},
    {"FLTMTS", FLTMTS, 2, 0.01, true, true, false, false, false},
    {"FGENFI", FGENFI, 2, 0.01, false, true, false, false, false},  // makes no step without fluid nodes
    {"SOLCYC over SLGEAR", cyclic_gear, 2, 0.25, true, false, true, false, true},
    {"SOLCYC over SLGRDJ", cyclic_slgrdj, 2, 0.25, true, false, true, false, true},
};
// clang-format on

TEST_F(TimeDependentData, EveryRoutineKeepsItsOrder) {
  for (const Routine& r : kRoutines) {
    for (const bool fluid : {false, true}) {
      if (!(fluid ? r.fluid : r.thermal)) continue;
      // Fixed steps, and (where the routine cuts its steps by DTPMAX)
      // steps cut to changes of h / 5 K, which every step from about 230 s
      // on exceeds at first: the step taken again is a shorter one.
      for (const bool cut : {false, true}) {
        if (cut && !r.cut) continue;
        for (const Data d : kEveryData) {
          std::ostringstream row;
          row << r.name << (fluid ? ", fluid boundary, " : ", ") << name_of(d) << (cut ? ", steps cut" : "");
          SCOPED_TRACE(row.str());
          Result res[2];
          const double steps[2] = {20.0, 10.0};
          for (int k = 0; k < 2; ++k) {
            const double h = steps[k];
            lay(fluid);
            load(d);
            controls(h, cut ? h / 5.0 : 1.0e10);
            if (r.gear) GLOR.RELXCA = 1.0e-5;
            res[k] = run(r.run, r.periodic);
            ASSERT_EQ(res[k].died, "");
            const double bound = r.bound * std::pow(h / 10.0, r.order);
            EXPECT_LE(res[k].end_error, bound) << "at h = " << h;
            EXPECT_LE(res[k].worst_output, bound) << "at h = " << h;
            if (!r.periodic) {
              EXPECT_EQ(res[k].outputs, 11) << "at h = " << h;
            }
            if (r.gear) {
              // An interpolated output shows the data of its own time.
              EXPECT_TRUE(res[k].outputs_at_their_time) << "at h = " << h;
            }
          }
          // Halving the step cuts the error by the routine's order.
          const double at_least = r.order == 2 ? 3.0 : 1.8;
          EXPECT_GE(res[0].end_error, at_least * res[1].end_error)
              << res[0].end_error << " at 20 s, " << res[1].end_error << " at 10 s";
        }
      }
    }
  }
}

// The Gear routines from a first step of 10 s, their steps at most 30 s or
// 10 s: within 0.6 K and 0.1 K of the closed form at 1000 s, also through
// a heater.
TEST_F(TimeDependentData, GearRoutinesFollowTheRisingLoad) {
  for (void (*routine)() : {SLGEAR, SLGRDJ}) {
    for (const Data d : {Data::kAcdRamp, Data::kHeater}) {
      for (const double dtmax : {30.0, 10.0}) {
        SCOPED_TRACE(std::string(routine == SLGEAR ? "SLGEAR, " : "SLGRDJ, ") + name_of(d) +
                     ", DTMAX = " + std::to_string(dtmax));
        lay(false);
        load(d);
        controls(dtmax);
        GLOR.DTIMEI = 10.0;
        GLOR.RELXCA = 1.0e-5;
        const Result res = run(routine, false);
        ASSERT_EQ(res.died, "");
        EXPECT_LE(res.end_error, dtmax == 30.0 ? 0.6 : 0.1);
        // The outputs on the way carry the error of the first steps of
        // 10 s at order 1 (0.16 K, falling with the time constant; 0.19 K
        // when the later steps grow to 30 s).
        EXPECT_LE(res.worst_output, dtmax == 30.0 ? 0.6 : 0.2);
      }
    }
  }
}

// A tied target whose source is a boundary that the user's statements set
// from the time (0.1 x TIMEN) shows its source's value at every output,
// under every thermal routine; the Gear routines' outputs every 7 s fall
// between their steps and are interpolated, and show the value of their
// own time.
class TiedToATimedBoundary : public cn_test::Transient {};

TEST_F(TiedToATimedBoundary, TargetShowsItsSourceAtEveryOutput) {
  struct Case {
    const char* name;
    void (*run)();
  };
  const Case cases[] = {{"SLCRNC", SLCRNC}, {"SLFWBK", SLFWBK}, {"SLFRWD", SLFRWD},
                        {"SLMODE", SLMODE}, {"SLGEAR", SLGEAR}, {"SLGRDJ", SLGRDJ}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tna_test::Network net;
    net.node(1, 'D', 0.0).node(2, 'B', 0.0).node(3, 'D', 5.0).node(4, 'D', 0.0);
    net.gl(1, 2, 1.0);
    net.gl(3, 2, 1.0);
    net.tie(2, {4});
    cn_test::build_with_caps(net, {{1, 10.0}, {3, 10.0}});
    cn_test::give_core(8000, 101, 101);
    const int source = net.index(2), target = net.index(4);
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = 70.0;
    GLOR.OUTINT = 7.0;
    GLOR.DTIMEI = 0.5;
    GLOR.DTMAX = 3.0;
    GLOR.RELXCA = 1e-6;
    tna_test::model.variables1 = [source] { gar_thermalnodetemps(source) = 0.1 * GLOR.TIMEN; };
    std::vector<double> times, sources, targets;
    tna_test::model.outputs = [&] {
      times.push_back(GLOR.TIMEN);
      sources.push_back(gar_thermalnodetemps(source));
      targets.push_back(gar_thermalnodetemps(target));
    };
    fresh_listing();
    c.run();
    ASSERT_EQ(times.size(), 11u) << listing();
    for (std::size_t k = 0; k < times.size(); ++k) {
      EXPECT_EQ(targets[k], sources[k]) << "at " << times[k];
      // (The output at the start shows what the VARIABLES1 before it set;
      // some routines place their first step first, and TIMEN is its end
      // there.)
      if (k > 0) {
        EXPECT_DOUBLE_EQ(sources[k], 0.1 * times[k]) << "at " << times[k];
      }
    }
    tna_test::model.reset();
  }
}

// ---------------------------------------------------------------------------
// The figures of the guide's section on TIMEM and TIMEN
// (docs/GENERATED_PROGRAM.md), rerun from its own text: the table of step
// errors on the ramp and the paragraph on a load on a node without
// capacitance. Each figure must be what a run prints: within half a unit
// of its last printed digit.

// The statement of the section's code block: the ramp of 1 W/s on node 1.
#define GUIDE_LOAD_AT_TIMEM gar_thermalnodeheatsourcesinternal(md_thermalnodebase(1) + 1) = GLOR.TIMEM;
// The same statement reading TIMEN, as the table's last column says.
#define LOAD_AT_TIMEN gar_thermalnodeheatsourcesinternal(md_thermalnodebase(1) + 1) = GLOR.TIMEN;
#define GUIDE_TEXT_OF(...) GUIDE_STRINGIFY(__VA_ARGS__)
#define GUIDE_STRINGIFY(...) #__VA_ARGS__

const std::string kTimeSection = "### Time in VARIABLES1: TIMEM and TIMEN";

struct NamedRoutine {
  void (*run)();
  bool fluid;  // FGENFI makes steps only with fluid nodes: the fluid boundary
};

const std::map<std::string, NamedRoutine>& routines_by_name() {
  static const std::map<std::string, NamedRoutine> m = {{"SLCRNC", {SLCRNC, false}}, {"SLFWBK", {SLFWBK, false}},
                                                        {"SLFRWD", {SLFRWD, false}}, {"SLMODE", {SLMODE, false}},
                                                        {"SLGEAR", {SLGEAR, false}}, {"SLGRDJ", {SLGRDJ, false}},
                                                        {"FLTNTS", {FLTNTS, false}}, {"FLTNTF", {FLTNTF, false}},
                                                        {"FLTMTS", {FLTMTS, false}}, {"FGENFI", {FGENFI, true}}};
  return m;
}

// The routines a piece of the guide names (the other names in backticks are
// control constants).
std::vector<std::string> routines_named(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& n : tna_test::guide::quoted_names(text))
    if (routines_by_name().count(n)) out.push_back(n);
  return out;
}

// A control constant a piece of the guide sets ("`RELXCA` 1E-5"), or `otherwise`.
double setting(const std::string& text, const std::string& name, double otherwise) {
  const std::string key = "`" + name + "` ";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return otherwise;
  const auto f = tna_test::guide::figures(text.substr(at + key.size()));
  return f.empty() ? otherwise : f[0].value;
}

// Where a load reaches node 1 from: the analysis-case table or the heater
// (at TIMEM), or a statement of the user's.
enum class Source { kAcd, kHeater, kStatementAtTimem, kStatementAtTimen };

const char* name_of(Source s) {
  switch (s) {
    case Source::kAcd: return "analysis-case table";
    case Source::kHeater: return "heater time law";
    case Source::kStatementAtTimem: return "the guide's statement";
    case Source::kStatementAtTimen: return "the statement reading TIMEN";
  }
  return "";
}

class GuideFigures : public TimeDependentData {
 protected:
  void SetUp() override {
    TimeDependentData::SetUp();
    section_ = tna_test::guide::section(tna_test::guide::read("GENERATED_PROGRAM.md"), kTimeSection);
    ASSERT_NE(section_, "") << kTimeSection;
  }
  // The load of `source` on `node`: node 1 (the statements are the guide's,
  // which load node 1) or the node without capacitance.
  void load_from(Source source, int node) {
    switch (source) {
      case Source::kAcd: load(Data::kAcdRamp, {node}); break;
      case Source::kHeater: load(Data::kHeater, {node}); break;
      case Source::kStatementAtTimem:
        if (node == 1) {
          tna_test::model.variables1 = [] { GUIDE_LOAD_AT_TIMEM };
        } else {
          load(Data::kStatement, {node});
        }
        break;
      case Source::kStatementAtTimen: tna_test::model.variables1 = [] { LOAD_AT_TIMEN }; break;
    }
  }
  // The end error of one run of the ramp at steps of h.
  double end_error(const std::string& routine, Source source, double h, double relxca) {
    const NamedRoutine& r = routines_by_name().at(routine);
    lay(r.fluid);
    load_from(source, 1);
    controls(h);
    GLOR.RELXCA = relxca;
    const Result res = run(r.run, false);
    EXPECT_EQ(res.died, "");
    EXPECT_EQ(res.outputs, 11);
    return res.end_error;
  }

  std::string section_;
};

// The section's statement is the one these runs take.
TEST_F(GuideFigures, StatementIsTheSectionsCode) {
  const auto blocks = tna_test::guide::code_blocks(section_, "cpp");
  EXPECT_TRUE(tna_test::guide::stands_in(blocks, GUIDE_TEXT_OF(GUIDE_LOAD_AT_TIMEM)))
      << GUIDE_TEXT_OF(GUIDE_LOAD_AT_TIMEM);
}

// Every cell of the table of step errors: each routine a row names at
// 20 s and 10 s steps, the load at TIMEM from the analysis-case table, the
// heater's time law and the guide's statement (all alike), and the
// statement reading TIMEN ("the same" where it reads the data of TIMEM).
TEST_F(GuideFigures, TableOfStepErrorsIsThatOfRuns) {
  const auto rows = tna_test::guide::table_rows(section_, "Routines");
  ASSERT_GE(rows.size(), 4u);
  std::size_t routines = 0;
  for (const auto& [first, cells] : rows) {
    SCOPED_TRACE(first);
    ASSERT_EQ(cells.size(), 2u);
    const auto at_timem = tna_test::guide::figures(cells[0]);
    const bool same = cells[1].rfind("the same", 0) == 0;
    const auto at_timen = same ? at_timem : tna_test::guide::figures(cells[1]);
    ASSERT_EQ(at_timem.size(), 2u) << cells[0];
    ASSERT_EQ(at_timen.size(), 2u) << cells[1];
    const double relxca = setting(first, "RELXCA", 1.0e-9);
    const auto names = routines_named(first);
    ASSERT_FALSE(names.empty());
    routines += names.size();
    for (const std::string& routine : names) {
      for (const Source source :
           {Source::kAcd, Source::kHeater, Source::kStatementAtTimem, Source::kStatementAtTimen}) {
        const auto& printed = source == Source::kStatementAtTimen ? at_timen : at_timem;
        for (int k = 0; k < 2; ++k) {
          const double h = k == 0 ? 20.0 : 10.0;
          const double e = end_error(routine, source, h, relxca);
          EXPECT_TRUE(printed[k].matches(e)) << routine << ", " << name_of(source) << ", h = " << h << ": " << e
                                             << " K, printed " << printed[k].value;
        }
      }
    }
  }
  // Every routine of the section has its row.
  EXPECT_EQ(routines, routines_by_name().size());

  // The Gear routines' outputs near the start carry the error of their
  // first steps, taken at order 1 (at the RELXCA of their row).
  const std::string text = tna_test::guide::flat(section_);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m, std::regex(R"re(\((\S+) K at the outputs near the start, with `DTIMEI` (\S+) s\))re")));
  const auto near_start = tna_test::guide::figures(m[1].str());
  const double h = std::stod(m[2].str());
  for (const char* routine : {"SLGEAR", "SLGRDJ"}) {
    lay(false);
    load_from(Source::kAcd, 1);
    controls(h);
    GLOR.RELXCA = setting(section_, "RELXCA", 1.0e-9);
    const Result res = run(routines_by_name().at(routine).run, false);
    EXPECT_TRUE(near_start[0].matches(res.worst_output)) << routine << ": " << res.worst_output << " K";
  }
}

// The paragraph on a load on a node without capacitance: node 1 joined
// through node 4 (status "D", C = 0; 2 W/K on each side) to the boundary,
// the ramp on node 4. Node 1 then takes half the closed form; the error at
// 1000 s, at 20 s and 10 s, is as printed for every routine named.
TEST_F(GuideFigures, LoadOnANodeWithoutCapacitanceIsAsPrinted) {
  const std::string text = tna_test::guide::flat(section_);
  const std::size_t at = text.find("(2 W/K on each side, the load on it)");
  ASSERT_NE(at, std::string::npos);
  const std::string paragraph = text.substr(at, text.find("Give such a node", at) - at);
  // "3.1 K and 1.6 K under `SLFWBK` and `FLTNTS`, ..."
  static const std::regex claim(R"(([0-9.E-]+) K and ([0-9.E-]+) K under ((?:`[A-Z0-9]+`(?: and |, )?)+))");
  std::size_t claims = 0;
  share_ = 0.5;
  for (auto it = std::sregex_iterator(paragraph.begin(), paragraph.end(), claim); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    const auto printed = tna_test::guide::figures(m[1].str() + " " + m[2].str());
    ASSERT_EQ(printed.size(), 2u) << m.str();
    for (const std::string& routine : routines_named(m[3].str())) {
      ++claims;
      for (const Source source : {Source::kAcd, Source::kHeater, Source::kStatementAtTimem}) {
        for (int k = 0; k < 2; ++k) {
          const double h = k == 0 ? 20.0 : 10.0;
          acds_close();
          htr_clear_for_tests();
          tna_test::model.reset();
          tna_test::FluidModel fm;
          fm.thermal(1, 'D', 0.0, kCap).thermal(2, 'B', 0.0).thermal(3, 'D', 0.0, kCap).thermal(4, 'D', 0.0, 0.0);
          fm.gl(1, 4, 2.0);
          fm.gl(4, 2, 2.0);
          fm.gl(3, 2, 1.0);  // the modal routine needs two nodes with capacitance
          fm.build(200000);
          load_from(source, 4);
          controls(h);
          // The Gear routines at the RELXCA of their row of the table above.
          if (routine == "SLGEAR" || routine == "SLGRDJ") GLOR.RELXCA = setting(section_, "RELXCA", 1.0e-9);
          const Result res = run(routines_by_name().at(routine).run, false);
          ASSERT_EQ(res.died, "") << routine;
          EXPECT_TRUE(printed[k].matches(res.end_error))
              << routine << ", " << name_of(source) << ", h = " << h << ": " << res.end_error << " K, printed "
              << printed[k].value;
        }
      }
    }
  }
  EXPECT_EQ(claims, 7u) << paragraph;
}

// An output at the very time of a switch, as the guide's paragraph on it
// ("Time in VARIABLES1: TIMEM and TIMEN") prints it: a load "on while
// TIMEM < 500" shows on at the output of 500 s under every routine but
// SLCRNC, whose last passes of the step that ends there read TIMEM = 500 s
// and whose temperature has taken the switched load over half of that
// step; decided by the middle of the step, on under every routine, and
// SLCRNC's temperature that of SLFWBK.
TEST_F(TimeDependentData, OutputAtASwitchShowsTheSideItsRoutineRead) {
  const std::string text = tna_test::guide::flat(tna_test::guide::section(
      tna_test::guide::read("GENERATED_PROGRAM.md"), "### Time in VARIABLES1: TIMEM and TIMEN"));
  std::smatch m;
  static const std::regex said(
      R"re(with a load of (\S+) W "on while `TIMEM` < (\S+)" and steps of (\S+) s, prints at \S+ s a `QI` of \S+ W )re"
      R"re(under the Gear routines.*?it prints 0 W under `SLCRNC`.*?whose temperature there, (\S+) C against (\S+) C )re"
      R"re(under `SLFWBK`.*?the load prints \S+ W at \S+ s under every routine, and `SLCRNC` (\S+) C there)re");
  ASSERT_TRUE(std::regex_search(text, m, said)) << "the guide no longer gives the output at a switch";
  const double q = std::stod(m[1].str()), at = std::stod(m[2].str()), h = std::stod(m[3].str());
  auto figure = [&](int k) { return tna_test::guide::figures(m[k].str())[0]; };
  for (const bool by_middle : {false, true}) {
    for (const Routine& r : kRoutines) {
      if (r.periodic) continue;
      SCOPED_TRACE(std::string(r.name) + (by_middle ? ", decided by the middle of the step" : ""));
      lay(!r.thermal);
      controls(h);
      if (r.gear) GLOR.RELXCA = 1.0e-5;
      tna_test::model.variables1 = [=] {
        const double t = by_middle ? 0.5 * (GLOR.TIMEO + GLOR.TIMEN) : GLOR.TIMEM;
        gar_thermalnodeheatsourcesinternal(1) = t < at ? q : 0.0;
      };
      double shown = -1.0, temperature = 0.0;
      tna_test::model.outputs = [&] {
        if (GLOR.TIMEN != at) return;
        shown = gar_thermalnodeheatsourcesinternal(1);
        temperature = gar_thermalnodetemps(1);
      };
      fresh_listing();
      r.run();
      const bool slcrnc = std::string(r.name) == "SLCRNC";
      EXPECT_EQ(shown, slcrnc && !by_middle ? 0.0 : q);
      if (slcrnc) {
        EXPECT_TRUE(figure(by_middle ? 6 : 4).matches(temperature)) << temperature << " C";
      }
      if (std::string(r.name) == "SLFWBK") {
        EXPECT_TRUE(figure(5).matches(temperature)) << temperature << " C";
      }
    }
  }
}

}  // namespace
