// The contracts of the one frame the ten transient routines share, the six
// thermal ones (SLCRNC, SLFWBK, SLFRWD, SLGEAR, SLGRDJ, SLMODE, and SOLCYC
// repeating one of them) and the four fluid-loop ones (FLTNTS, FLTNTF,
// FLTMTS, FGENFI): one table per contract, one row per routine and case,
// each row asserting every part of the contract.
//
// - WorkSpace: a short dynamic core ends the run naming the missing words
//   in the routine's own words; both stack tops are as they were.
// - RequiredConstant: a required control constant missing, or a time
//   refused as not a finite number, ends the run with the routine's code
//   and text before any block runs (under SOLCYC, before the repeated
//   routine's first), SOLVER already set, both stack tops as they were.
// - UndefinedOutint: OUTINT becomes TIMEND - TIMEO with a warning, and the
//   run outputs at its start and its end only.
// - EndNotAfterStart: TIMEND not after TIMEO computes nothing: no block
//   runs, the clock, the steps and the temperatures stay, both stack tops
//   are back, MODULE names the routine and SOLVER is released (or kept by a
//   routine that ends the run there); one box says so.
//
// Every row starts from the control constants that routine's own tests
// start from (cn_test::transient_constants and its kin in
// transient_fixture.h, fluid_test::fluid_constants and
// explicit_fluid_constants in fluid/fluid_fixture.h). The contracts the
// fluid routines alone have are in tests/fluid/solver_contract_test.cpp,
// the repeatability of the thermal ones in repeatable_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "fluid/fluid_fixture.h"
#include "fluid/fluid_services.h"
#include "fluid/ordering.h"
#include "fluid/two_phase_pipe.h"
#include "modeldata/global_arrays.h"
#include "platform/process.h"
#include "support/fluid_model.h"
#include "support/named_rows.h"
#include "support/network_builder.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "thermal/cyclic.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"
#include "thermal/transient_frame.h"
#include "transient_fixture.h"

namespace {

using cn_test::box_text;
using cn_test::give_core;
using cn_test::has_message;
using cn_test::has_reference;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A routine of the frame: its name, how to run it, the control constants
// its own tests start from, and SOLVER while it runs.
struct Routine {
  const char* name;
  void (*run)();
  void (*constants)();
  const char* solver;
  bool fluid;
  bool repeats;  // SOLCYC repeating a routine: its own blocks run before the routine starts
};

void run_slcrnc() { SLCRNC(); }
void run_slfwbk() { SLFWBK(); }
void run_slfrwd() { SLFRWD(); }
void run_slgear() { SLGEAR(); }
void run_slgrdj() { SLGRDJ(); }
void run_slmode() { SLMODE(); }

const Routine kSlcrnc{"SLCRNC", run_slcrnc, cn_test::transient_constants, "TRTH", false, false};
const Routine kSlfwbk{"SLFWBK", run_slfwbk, cn_test::stepping_constants, "TRTH", false, false};
const Routine kSlfrwd{"SLFRWD", run_slfrwd, cn_test::stepping_constants, "TRTH", false, false};
const Routine kSlgear{"SLGEAR", run_slgear, cn_test::gear_constants, "TRTH", false, false};
const Routine kSlgrdj{"SLGRDJ", run_slgrdj, cn_test::slgrdj_constants, "TRTH", false, false};
const Routine kSlmode{"SLMODE", run_slmode, cn_test::modal_constants, "TRTH", false, false};
// SOLCYC repeating SLCRNC: its own shortage of work space, and the
// repeated routine's refusals (named by the repeated routine).
void run_solcyc() { SOLCYC("SLCRNC", 1.0, 1e10, 1.0, 1, "#1", "NONE"); }
void run_solcyc_slcrnc() { SOLCYC("SLCRNC", 1e-3, 1e10, 10.0, 2, " ", "NONE"); }
const Routine kSolcyc{"SOLCYC", run_solcyc, cn_test::cyclic_constants, "CYTH", false, true};
const Routine kSolcycSlcrnc{"SLCRNC", run_solcyc_slcrnc, cn_test::cyclic_constants, "CYTH", false, true};
const Routine kFltnts{"FLTNTS", FLTNTS, fluid_test::fluid_constants, "TRFL1P", true, false};
const Routine kFltntf{"FLTNTF", FLTNTF, fluid_test::explicit_fluid_constants, "TRFL1P", true, false};
const Routine kFltmts{"FLTMTS", FLTMTS, fluid_test::explicit_fluid_constants, "TRFL1P", true, false};
const Routine kFgenfi{"FGENFI", FGENFI, fluid_test::fluid_constants, "TRFL2P", true, false};

// The fixture of every contract: the run state reset, the row's starting
// constants, the blocks logged, and the listing on a file whose boxes can be
// searched; the thermal networks and fluid models the rows start from.
class FrameContract : public tna_test::ListingTest {
 public:
  FrameContract() : ListingTest("contract") {}

  // The state a row starts from: a cleared run with the routine's own
  // starting constants (for a fluid routine, the defaults of every control
  // constant first, as its fixture has them).
  void start(const Routine& r) {
    reset_run();
    if (r.fluid) {
      SLDINC();
      r.constants();
      JOBINF.jobname = "MAIN";
    } else {
      r.constants();
    }
    fresh_listing();
    log.install();
    tna_test::model.record = true;
  }

  // No block ran: none logged, none recorded by the model's frames.
  bool no_block_ran() const { return log.calls.empty() && tna_test::model.calls.empty(); }

  // ---- Fluid models; the routine's constants are set again after them.

  void build(tna_test::FluidModel& fm, int dystor = 20000) {
    fm.build(dystor);
    fnet = fl_network();
  }
  // Thermal node 1 ("D", capacitance 100 J/K, heated by 10 W, at 0 C)
  // joined by a GL of 1 W/K to boundary node 2 at 0 C.
  void wall(int dystor = 20000) {
    tna_test::FluidModel fm;
    fm.thermal(1, 'D', 0.0, 100.0).thermal(2, 'B', 0.0);
    fm.gl(1, 2, 1.0);
    build(fm, dystor);
    gar_thermalnodeheatsourcesinternal(1) = 10.0;
  }
  // Two water nodes and a link.
  void two_nodes() {
    tna_test::FluidModel fm = tna_test::chain(2);
    build(fm);
  }
  // The small two-phase pipe, with thermal node 100 ("D", 20 C, 1 J/K) when
  // `with_wall`.
  void two_phase_pipe(bool with_wall) {
    tna_test::FluidModel fm = fluid_test::small_pipe();
    if (with_wall) fm.thermal(100, 'D', 20.0, 1.0);
    build(fm);
    fluid_test::two_phase_states(fnet, fm);
  }

  // Both stack tops of the dynamic core moved off 1, so that a routine that
  // resets them to 1 instead of to their entry values shows.
  static void raise_tops(int real, int integer) {
    FLAGS(fw_nextdynamiccorereal) = real;
    FLAGS(fw_nextdynamiccoreint) = integer;
  }
  static void expect_tops(int real, int integer) {
    EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), real);
    EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), integer);
  }

  std::vector<double> times_of(const std::string& block) const {
    std::vector<double> out;
    for (const tna_test::BlockCall& c : log.calls)
      if (c.block == block) out.push_back(c.timen);
    return out;
  }

  // For the rows' own further checks.
  using ListingTest::fresh_listing;
  using ListingTest::listing;

  tna_test::Network tnet;
  FlNetwork fnet;
  tna_test::BlockLog log;
};

template <class Row>
class Contract : public FrameContract, public ::testing::WithParamInterface<Row> {
 public:
  void SetUp() override { start(this->GetParam().routine); }
};

using tna_test::PrintTo;
using tna_test::row_name;

// Number of times needle occurs in hay.
int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// ---- The thermal networks -------------------------------------------------

// One node at 100 joined by 2 to a boundary at 0, capacitance 10.
void rc_node(tna_test::Network& net) {
  net.node(1, 'D', 100.0).node(2, 'B', 0.0);
  net.gl(1, 2, 2.0);
  cn_test::build_with_caps(net, {{1, 10.0}});
}

// Two solved nodes of capacitance 1, each joined to a boundary at 0.
void two_nodes_to_boundary(tna_test::Network& net) {
  net.node(1, 'D', 1.0).node(2, 'D', 2.0).node(3, 'B', 0.0);
  net.gl(1, 3, 1.0);
  net.gl(2, 3, 1.0);
  cn_test::build_with_caps(net, {{1, 1.0}, {2, 1.0}});
}

// SLCRNC: a decaying node; the constant named and every later one undefined.
void crnc_network(FrameContract& t) {
  t.tnet.node(1, 'D', 10.0).node(2, 'B', 0.0);
  t.tnet.gl(1, 2, 1.0);
  t.tnet.build();
  give_core(4000, 101, 101);
  GLOI.NLOOP = 100;
  GLOR.DTIMEI = 1.0;
  GLOR.RELXCA = 1e-6;
}

// SLFWBK: an RC node; RELXCA always undefined besides the constant named.
void fwbk_network(FrameContract& t) {
  rc_node(t.tnet);
  give_core(4000, 7, 11);
  GLOI.NLOOP = 50;
  GLOR.DTIMEI = 0.5;
  cn_test::set_undefined(GLOR.RELXCA);
}

// An RC node in a core with tops at 7 and 11 (SLFWBK, SLFRWD).
void rc_in_core(FrameContract& t) {
  rc_node(t.tnet);
  give_core(4000, 7, 11);
}

// SLGEAR, SLGRDJ: an RC node decaying through 1 from 100.
void gear_network(FrameContract& t) {
  t.tnet.node(1, 'D', 100.0).node(2, 'B', 0.0);
  t.tnet.gl(1, 2, 1.0);
  cn_test::build_with_caps(t.tnet, {{1, 10.0}});
  give_core(4000, 1, 20);
}

// SLMODE: two joined nodes; only the constant named undefined.
void modal_network(FrameContract& t) {
  t.tnet.node(1, 'D', 1.0).node(2, 'D', 2.0);
  t.tnet.gl(1, 2, 1.0);
  cn_test::build_with_caps(t.tnet, {{1, 1.0}, {2, 1.0}});
  give_core(4000, 5, 5);
  GLOI.NLOOP = 100;
  GLOR.DTIMEI = 1.0;
  GLOR.RELXCA = 1e-6;
}

// ---- The fluid models, each followed by the routine's constants -----------

template <const Routine& r>
void wall(FrameContract& t) {
  t.wall();
  r.constants();
}
template <const Routine& r>
void two_nodes(FrameContract& t) {
  t.two_nodes();
  r.constants();
}
template <const Routine& r>
void pipe_with_wall(FrameContract& t) {
  t.two_phase_pipe(true);
  r.constants();
}
template <const Routine& r>
void pipe_alone(FrameContract& t) {
  t.two_phase_pipe(false);
  r.constants();
}

// ===========================================================================
// A short dynamic core: the run ends with "Insufficient work space" in the
// routine's words, naming the missing words; the stack tops are as they
// were.

struct WorkSpaceRow {
  const char* name;
  const Routine& routine;
  void (*setup)(FrameContract&);  // the model, its core and constants, falling short
  const char* reference;          // the routine of the reference row
  int code;
  std::string text;              // the message, parts separated by "@"
  int fit_rtop;                  // a real top at which the run fits and completes quietly (0: not tried)
  void (*then)(FrameContract&);  // the routine's own further checks, or null
};

using WorkSpace = Contract<WorkSpaceRow>;

TEST_P(WorkSpace, EndsTheRunNamingTheExtraWords) {
  const WorkSpaceRow& row = GetParam();
  row.setup(*this);
  const int rtop = FLAGS(fw_nextdynamiccorereal), itop = FLAGS(fw_nextdynamiccoreint);
  EXPECT_THROW(row.routine.run(), plat::ProcessExit);
  const std::string l = listing();
  EXPECT_TRUE(has_message(l, row.text)) << l;
  EXPECT_TRUE(has_reference(l, row.reference, row.code)) << l;
  EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), rtop);
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), itop);
  if (row.fit_rtop != 0) {
    fresh_listing();
    row.routine.constants();
    raise_tops(row.fit_rtop, itop);
    row.routine.run();
    EXPECT_EQ(listing(), "");
    expect_tops(row.fit_rtop, itop);
  }
  if (row.then != nullptr) row.then(*this);
}

std::string short_by(const std::string& routine, const char* words) {
  return routine + ": Insufficient work space@An extra " + words +
         " words needed, increase DYSTOR on $EXECUTION record, see User Manual description of $EXECUTION block";
}

// The wall in a dynamic core of 64 words, its tops at rtop and itop.
template <const Routine& r, int rtop, int itop>
void wall_in_64(FrameContract& t) {
  t.wall(64);
  r.constants();
  FrameContract::raise_tops(rtop, itop);
}

// Ten fluid nodes in a chain: real requirement max(rtop + 10 NF + LPROF +
// 4, rtop + 8 NF + LPROF + 2 NL), a core one word short of it.
void chain_of_10(FrameContract& t) {
  tna_test::FluidModel fm = tna_test::chain(10);
  t.build(fm);
  std::vector<std::int32_t> block(50);
  FlOrdering ord = fl_ordering(FlInts(block.data(), 50), 10);
  FPNTRS(t.fnet, ord);
  const int need = std::max(1 + 100 + ord.lprof + 4, 1 + 80 + ord.lprof + 18);
  t.build(fm, need - 1);
  FINITS(" ", -1);
  kFltnts.constants();
}

// The FGENFI rows: chain(3), 7 x 3 + 2 = 23 integer words; 17 x 3 + 6 x 2 +
// 1 loop + a profile of 8 = 72 real words (no thermal node). Both tops
// start at 1.
template <int dystor>
void fgenfi_chain(FrameContract& t) {
  tna_test::FluidModel fm = tna_test::chain(3);
  t.build(fm);
  FINITS(" ", -1);
  FLAGS(fw_dystor) = dystor;
  kFgenfi.constants();
}

const WorkSpaceRow kWorkSpaceRows[] = {
    {"SLCRNC", kSlcrnc,
     [](FrameContract& t) {
       t.tnet.node(1, 'D', 10.0).node(2, 'B', 0.0).node(3, 'D', 0.0);
       t.tnet.gl(1, 2, 1.0);
       t.tnet.gl(1, 3, 1.0);
       t.tnet.build();
       // Real: 101 + 27 + 1 - 120 = 9; integer: 101 + 3 + 2 - 120 < 0.
       give_core(120, 101, 101);
     },
     "SLCRNC", 6,
     "SLCRNC: Insufficient work space@An extra 9 words needed; increase DYSTOR on $EXECUTION line. See User "
     "Manual description of $EXECUTION block",
     0, [](FrameContract&) { EXPECT_EQ(gar_worktext("SLCRNC", 9, gar_dystor_line).substr(41, 9), "        9"); }},
    {"SLFRWD", kSlfrwd,
     [](FrameContract& t) {
       two_nodes_to_boundary(t.tnet);
       // Real need: rtop + NT + 3 = 30 + 6 = 36 against 34 words.
       give_core(34, 30, 1);
     },
     "SLFRWD", 3, short_by("SLFRWD", "        2"), 0,
     [](FrameContract& t) {
       // The exact fit runs; while it runs the tops stand above its blocks.
       give_core(36, 30, 1);
       int rseen = 0, iseen = 0;
       tna_test::model.variables2 = [&] {
         rseen = FLAGS(fw_nextdynamiccorereal);
         iseen = FLAGS(fw_nextdynamiccoreint);
       };
       t.fresh_listing();
       SLFRWD();
       EXPECT_TRUE(box_text(t.listing()).empty()) << t.listing();
       EXPECT_EQ(rseen, 30 + 3 + 1);
       EXPECT_EQ(iseen, 1 + (1 + 2 + 1 + 3) + 1);  // NGF 0 (extent 1), NGL 2, NGR 0 (1), NT 3
       EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 30);
       EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 1);
     }},
    {"SLFWBK", kSlfwbk,
     [](FrameContract& t) {
       two_nodes_to_boundary(t.tnet);
       // Real need: rtop + 4 NT + 2 = 30 + 14 = 44 against 40 words.
       give_core(40, 30, 1);
     },
     "SLFWBK", 6, short_by("SLFWBK", "        4"), 0,
     [](FrameContract& t) {
       // The exact fit runs.
       give_core(44, 30, 1);
       t.fresh_listing();
       SLFWBK();
       EXPECT_TRUE(box_text(t.listing()).empty()) << t.listing();
     }},
    {"SLGEAR", kSlgear,
     [](FrameContract& t) {
       // 3 solved nodes: 13 NT = 39 words from the real top must fit in DYSTOR.
       t.tnet.node(1, 'D', 10.0).node(2, 'D', 20.0).node(3, 'D', 30.0).node(4, 'B', 0.0);
       t.tnet.gl(1, 2, 1.0);
       t.tnet.gl(2, 3, 1.0);
       t.tnet.gl(3, 4, 1.0);
       cn_test::build_with_caps(t.tnet, {{1, 1.0}, {2, 1.0}, {3, 1.0}});
       give_core(60, 30, 20);  // 30 + 52 - 60 = 22 short
     },
     "SLGEAR", 5, short_by("SLGEAR", "       22"), 0,
     [](FrameContract& t) {
       // Room for 13 NT but not for the matrix (13 NT + ND (ND - 1) = 58 words).
       FLAGS(fw_nextdynamiccorereal) = 8;  // W holds 53 words
       t.fresh_listing();
       EXPECT_THROW(SLGEAR(), plat::ProcessExit);
       const std::string l = t.listing();
       EXPECT_TRUE(has_message(l, std::string(gar_text_slgear_jacobian)));
       EXPECT_TRUE(has_reference(l, "S5JINT", 1));
       EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 8);

       // Exactly enough.
       FLAGS(fw_nextdynamiccorereal) = 3;  // W holds 58 words
       t.fresh_listing();
       GLOR.TIMEO = 0.0;
       GLOR.TIMEND = 5.0;
       SLGEAR();
       EXPECT_EQ(GLOR.TIMEO, 5.0);
       EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 3);
     }},
    {"SLGRDJ", kSlgrdj,
     [](FrameContract& t) {
       // An RC node: 26 words from the real top, 12 short.
       gear_network(t);
       FLAGS(fw_nextdynamiccorereal) = 4000 - 26 + 12;
     },
     "SLGRDJ", 5, short_by("SLGRDJ", "       12"), 0, nullptr},
    {"SLMODE", kSlmode,
     [](FrameContract& t) {
       // NT = 10: 3 x 10 x 11 = 330 words on each stack. With DYSTOR 400 and
       // both tops at 71 the area reaches 71 + 330 = 401: 2 words short.
       for (int i = 1; i <= 10; ++i) t.tnet.node(i, 'D', 1.0);
       t.tnet.gl(1, 2, 1.0);
       cn_test::build_with_caps(t.tnet, {});
       give_core(400, 71, 71);
     },
     "SLMODE", 6, short_by("SLMODE", "        2"), 0, nullptr},
    {"SOLCYC", kSolcyc,
     [](FrameContract& t) {
       t.tnet.node(1, 'D', 5.0).node(2, 'B', 0.0).fluid(1, 0.0);
       t.tnet.gl(1, 2, 1.0);
       t.tnet.build();
       give_core(100, 90, 90);
       gar_thermalnodecapacitances(1) = 1.0;
       // Need: top + 2 (NT + NF) + 2 = 90 + 6 + 2 = 98 words; 97 fall short by 1.
       FLAGS(fw_dystor) = 97;
     },
     "SOLCYC", 1, short_by("SOLCYC", "        1"), 0,
     [](FrameContract& t) {
       // The exact fit passes: SOLCYC's own VARIABLES1 sees the top one word
       // past its blocks; then the repeated routine finds no room above them.
       FLAGS(fw_dystor) = 98;
       int top_seen = 0;
       tna_test::model.variables1 = [&] {
         if (top_seen == 0) top_seen = FLAGS(fw_nextdynamiccorereal);
       };
       t.fresh_listing();
       EXPECT_THROW(SOLCYC("SLCRNC", 1.0, 1e10, 1.0, 1, " ", "NONE"), plat::ProcessExit);
       EXPECT_EQ(top_seen, 97);
       EXPECT_NE(t.listing().find("SLCRNC: Insufficient work space"), std::string::npos) << t.listing();
       EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), 90);
     }},

    // Integer: itop + NEVT + 6 NF + NT + NL = itop + 2 for the wall; a DYSTOR
    // one word short reports 1.
    {"FLTNTS_integer", kFltnts, wall_in_64<kFltnts, 1, 63>, "FLTNTS", 8, short_by("FLTNTS", "        1"), 0,
     nullptr},
    // With itop + 2 = DYSTOR the integer blocks fit; the real requirement
    // max(rtop + 4 NT + 4, rtop + NT) = rtop + 12 is one word short; one
    // word more fits.
    {"FLTNTS_real", kFltnts, wall_in_64<kFltnts, 53, 62>, "FLTNTS", 9, short_by("FLTNTS", "        1"), 52, nullptr},
    // TIMELA "YES" adds 100 (NF + 1) = 1100 words.
    {"FLTNTS_fluid_and_history", kFltnts, chain_of_10, "FLTNTS", 9, short_by("FLTNTS", "        1"), 0,
     [](FrameContract& t) {
       t.fresh_listing();
       kFltnts.constants();
       GLOC.TIMELA = "YES";
       EXPECT_THROW(FLTNTS(), plat::ProcessExit);
       EXPECT_TRUE(has_message(t.listing(), short_by("FLTNTS", "     1101"))) << t.listing();
       t.expect_tops(1, 1);
     }},
    // Integer: itop + 5 NF + NL = itop; real: max(rtop + 3 NT + 3, rtop +
    // NT) = rtop + 9 for the wall.
    {"FLTNTF_integer", kFltntf, wall_in_64<kFltntf, 1, 65>, "FLTNTF", 7, short_by("FLTNTF", "        1"), 0,
     nullptr},
    {"FLTNTF_real", kFltntf, wall_in_64<kFltntf, 56, 64>, "FLTNTF", 8, short_by("FLTNTF", "        1"), 55, nullptr},
    // Real requirement rtop + 5 NT + 5 = rtop + 15; FSTEPS 0 as well: the
    // shortage is reported first.
    {"FLTMTS_real", kFltmts,
     [](FrameContract& t) {
       wall_in_64<kFltmts, 50, 1>(t);
       GLOI.FSTEPS = 0;
     },
     "FLTMTS", 10, short_by("FLTMTS", "        1"), 0,
     [](FrameContract& t) { EXPECT_EQ(t.listing().find("FSTEPS"), std::string::npos); }},
    {"FGENFI_integer", kFgenfi, fgenfi_chain<20>, "FGENFI", 7, short_by("FGENFI", "        4"), 0, nullptr},
    {"FGENFI_real", kFgenfi, fgenfi_chain<70>, "FGENFI", 8,
     "FGENFI: Insufficient work space@An extra         3 words needed: increase DYSTOR on $EXECUTION record. See "
     "User Manual description of $EXECUTION block",
     0,
     [](FrameContract& t) {
       // One word more of each is enough.
       gar_deallocate_all();
       t.fresh_listing();
       tna_test::FluidModel fm = tna_test::chain(3);
       t.build(fm);
       FLAGS(fw_dystor) = 73;
       GLOR.TIMEO = GLOR.TIMEND;
       FGENFI();
       EXPECT_FALSE(has_reference(t.listing(), "FGENFI", 8));
     }},
};

INSTANTIATE_TEST_SUITE_P(Routines, WorkSpace, ::testing::ValuesIn(kWorkSpaceRows), row_name<WorkSpaceRow>);

// ===========================================================================
// A required constant missing, or a time refused as not a finite number
// (with the text of a required constant for a DTIMEI the routine requires,
// with its own for the others): the run ends with the routine's code and
// text before any block runs, SOLVER already set, the stack tops as they
// were. Where a routine checks its constants in a fixed order and stops at
// the first, that one alone is reported.

struct RequiredRow {
  const char* name;
  const Routine& routine;
  void (*setup)(FrameContract&);  // the model, its core, and the constants left undefined or refused
  int code;
  std::string text;  // the message, parts separated by "@"
  bool only_first;   // no other required constant (codes 3 to 5) is reported
};

using RequiredConstant = Contract<RequiredRow>;

TEST_P(RequiredConstant, EndsTheRunBeforeAnyBlock) {
  const RequiredRow& row = GetParam();
  row.setup(*this);
  const int rtop = FLAGS(fw_nextdynamiccorereal), itop = FLAGS(fw_nextdynamiccoreint);
  EXPECT_THROW(row.routine.run(), plat::ProcessExit);
  const std::string l = listing();
  EXPECT_TRUE(has_message(l, row.text)) << l;
  EXPECT_TRUE(has_reference(l, row.routine.name, row.code)) << l;
  EXPECT_NE(l.find("@@@@  FATAL ERROR"), std::string::npos);
  if (!row.routine.repeats) {
    EXPECT_TRUE(no_block_ran());
  }
  EXPECT_EQ(GLOC.SOLVER.trimmed(), row.routine.solver);
  EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), rtop);
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), itop);
  if (row.only_first) {
    EXPECT_EQ(count_of(box_text(l), "not specified"), 1);
    for (int other = 3; other <= 5; ++other)
      if (other != row.code) {
        EXPECT_FALSE(has_reference(l, row.routine.name, other));
      }
  }
}

// "<routine>: Control constant <name> not specified@See User Manual
// description of <manual> for a list of <list>".
std::string not_specified(const std::string& routine, const std::string& name, const std::string& manual,
                          const std::string& list = "required control constants") {
  return routine + ": Control constant " + name + " not specified@See User Manual description of " + manual +
         " for a list of " + list;
}
std::string required(const std::string& routine, const std::string& name) {
  return not_specified(routine, name, routine);
}
// FLTNTF's own words for its first two constants.
std::string fltntf_shortened(const std::string& name) {
  return not_specified("FLTNTF", name, "FLTNTF", "control connstants");
}
// FGENFI's: the undefined ones in lower case, naming the manual "Fgenfi".
std::string fgenfi_undefined(const std::string& name) { return not_specified("FGENFI", name, "Fgenfi"); }
// A time or step the routine reads but does not require, defined and not a
// finite number, says so (FGENFI's names in lower case).
std::string not_finite(const std::string& routine, const std::string& name, const std::string& value) {
  return routine + ": Control constant " + name + " is not a finite number@" + name + " = " + value +
         "; see User Manual description of " + routine + " for a list of control constants";
}

// The fluid rows: the model and the routine's constants, the change, and
// both tops raised off 1.
template <void (*model)(FrameContract&), void (*change)()>
void fluid_case(FrameContract& t) {
  model(t);
  change();
  FrameContract::raise_tops(3, 4);
}

void undefined_nloop() { GLOI.NLOOP = SKUNDF(); }
void undefined_dtimei() { GLOR.DTIMEI = tna_test::undefined_real(); }
void undefined_relxma() { GLOR.RELXMA = tna_test::undefined_real(); }
void undefined_frlxca() { GLOR.FRLXCA = tna_test::undefined_real(); }
void undefined_relxca() { GLOR.RELXCA = tna_test::undefined_real(); }
void undefined_fsteps() { GLOI.FSTEPS = SKUNDF(); }
void undefined_timend() { GLOR.TIMEND = tna_test::undefined_real(); }
void undefined_timend_both_words() { GLOR.TIMEND = tna_test::undefined_real_both_words(); }
void undefined_dtmax() { GLOR.DTMAX = tna_test::undefined_real(); }
void undefined_dtmax_both_words() { GLOR.DTMAX = tna_test::undefined_real_both_words(); }
void timend_nan() { GLOR.TIMEND = kNaN; }
void timeo_minus_inf() { GLOR.TIMEO = -kInf; }
void dtmax_inf() { GLOR.DTMAX = kInf; }
void dtimei_inf() { GLOR.DTIMEI = kInf; }
void dtimei_nan() { GLOR.DTIMEI = kNaN; }
void outint_nan() { GLOR.OUTINT = kNaN; }
void outint_inf() { GLOR.OUTINT = kInf; }
void dtmin_nan() { GLOR.DTMIN = kNaN; }
void fsteps_zero() { GLOI.FSTEPS = 0; }

const RequiredRow kRequiredRows[] = {
    {"SLCRNC_NLOOP", kSlcrnc,
     [](FrameContract& t) {
       crnc_network(t);
       GLOI.NLOOP = SKUNDF();
       cn_test::set_undefined(GLOR.DTIMEI);
       cn_test::set_undefined(GLOR.RELXCA);
     },
     3, required("SLCRNC", "NLOOP"), true},
    {"SLCRNC_DTIMEI", kSlcrnc,
     [](FrameContract& t) {
       crnc_network(t);
       cn_test::set_undefined(GLOR.DTIMEI);
       cn_test::set_undefined(GLOR.RELXCA);
     },
     4, required("SLCRNC", "DTIMEI"), true},
    {"SLCRNC_RELXCA", kSlcrnc,
     [](FrameContract& t) {
       crnc_network(t);
       cn_test::set_undefined(GLOR.RELXCA);
     },
     5, required("SLCRNC", "RELXCA"), true},
    {"SLFWBK_NLOOP", kSlfwbk,
     [](FrameContract& t) {
       fwbk_network(t);
       GLOI.NLOOP = kUndefined;
     },
     3, required("SLFWBK", "NLOOP"), true},
    {"SLFWBK_DTIMEI", kSlfwbk,
     [](FrameContract& t) {
       fwbk_network(t);
       cn_test::set_undefined(GLOR.DTIMEI);
     },
     4, required("SLFWBK", "DTIMEI"), true},
    {"SLFWBK_RELXCA", kSlfwbk, fwbk_network, 5, required("SLFWBK", "RELXCA"), true},
    {"SLGEAR_NLOOP", kSlgear,
     [](FrameContract& t) {
       gear_network(t);
       GLOI.NLOOP = kUndefined;
       cn_test::set_undefined(GLOR.RELXCA);
     },
     3, required("SLGEAR", "NLOOP"), false},
    {"SLGEAR_RELXCA", kSlgear,
     [](FrameContract& t) {
       gear_network(t);
       cn_test::set_undefined(GLOR.RELXCA);
     },
     4, required("SLGEAR", "RELXCA"), false},
    {"SLGRDJ_NLOOP", kSlgrdj,
     [](FrameContract& t) {
       gear_network(t);
       GLOI.NLOOP = kUndefined;
     },
     3, required("SLGRDJ", "NLOOP"), false},
    {"SLGRDJ_RELXCA", kSlgrdj,
     [](FrameContract& t) {
       gear_network(t);
       cn_test::set_undefined(GLOR.RELXCA);
     },
     4, required("SLGRDJ", "RELXCA"), false},
    {"SLMODE_NLOOP", kSlmode,
     [](FrameContract& t) {
       modal_network(t);
       GLOI.NLOOP = kUndefined;
     },
     3, required("SLMODE", "NLOOP"), false},
    {"SLMODE_DTIMEI", kSlmode,
     [](FrameContract& t) {
       modal_network(t);
       cn_test::set_undefined(GLOR.DTIMEI);
     },
     4, required("SLMODE", "DTIMEI"), false},
    {"SLMODE_RELXCA", kSlmode,
     [](FrameContract& t) {
       modal_network(t);
       cn_test::set_undefined(GLOR.RELXCA);
     },
     5, required("SLMODE", "RELXCA"), false},
    // The end time and the largest step, undefined in either form of the
    // marker: with about 1E-314 (or a non-number settled to it) for TIMEND
    // the clock would run to no end, for DTMAX every routine's steps would
    // shrink to it. Refused before anything else, with the code of the
    // routine's refused times; the cyclic routine leaves it to the routine
    // it repeats (its own end time is the start plus the period). SLFRWD,
    // the Gear routines and SLMODE read DTMAX first after their first
    // VARIABLES1, which may set it, and ask for it there:
    // tests/thermal/dtmax_from_variables1_test.cpp.
    {"SLCRNC_TIMEND", kSlcrnc,
     [](FrameContract& t) {
       crnc_network(t);
       cn_test::set_undefined(GLOR.TIMEND);
     },
     7, required("SLCRNC", "TIMEND"), true},
    {"SLCRNC_DTMAX_both_words", kSlcrnc,
     [](FrameContract& t) {
       crnc_network(t);
       GLOR.DTMAX = tna_test::undefined_real_both_words();
     },
     7, required("SLCRNC", "DTMAX"), true},
    {"SLFWBK_TIMEND_both_words", kSlfwbk,
     [](FrameContract& t) {
       fwbk_network(t);
       GLOR.RELXCA = 1e-9;
       GLOR.TIMEND = tna_test::undefined_real_both_words();
     },
     7, required("SLFWBK", "TIMEND"), true},
    {"SLFWBK_DTMAX", kSlfwbk,
     [](FrameContract& t) {
       fwbk_network(t);
       GLOR.RELXCA = 1e-9;
       cn_test::set_undefined(GLOR.DTMAX);
     },
     7, required("SLFWBK", "DTMAX"), true},
    {"SLFRWD_TIMEND", kSlfrwd,
     [](FrameContract& t) {
       two_nodes_to_boundary(t.tnet);
       give_core(4000, 30, 1);
       cn_test::set_undefined(GLOR.TIMEND);
     },
     4, required("SLFRWD", "TIMEND"), true},
    {"SLGEAR_TIMEND_both_words", kSlgear,
     [](FrameContract& t) {
       gear_network(t);
       GLOR.TIMEND = tna_test::undefined_real_both_words();
     },
     6, required("SLGEAR", "TIMEND"), true},
    {"SLGRDJ_TIMEND", kSlgrdj,
     [](FrameContract& t) {
       gear_network(t);
       cn_test::set_undefined(GLOR.TIMEND);
     },
     6, required("SLGRDJ", "TIMEND"), true},
    {"SLMODE_TIMEND", kSlmode,
     [](FrameContract& t) {
       modal_network(t);
       cn_test::set_undefined(GLOR.TIMEND);
     },
     9, required("SLMODE", "TIMEND"), true},
    // Under SOLCYC the routine it repeats refuses, with its own code.
    {"SOLCYC_SLCRNC_DTMAX", kSolcycSlcrnc,
     [](FrameContract& t) {
       crnc_network(t);
       cn_test::set_undefined(GLOR.DTMAX);
     },
     7, required("SLCRNC", "DTMAX"), true},

    {"FLTNTS_NLOOP", kFltnts, fluid_case<wall<kFltnts>, undefined_nloop>, 3, required("FLTNTS", "NLOOP"), false},
    {"FLTNTS_DTIMEI", kFltnts, fluid_case<wall<kFltnts>, undefined_dtimei>, 4, required("FLTNTS", "DTIMEI"), false},
    {"FLTNTS_RELXMA", kFltnts, fluid_case<two_nodes<kFltnts>, undefined_relxma>, 5, required("FLTNTS", "RELXMA"),
     false},
    {"FLTNTS_FRLXCA", kFltnts, fluid_case<two_nodes<kFltnts>, undefined_frlxca>, 6, required("FLTNTS", "FRLXCA"),
     false},
    {"FLTNTS_RELXCA", kFltnts, fluid_case<wall<kFltnts>, undefined_relxca>, 7, required("FLTNTS", "RELXCA"), false},
    {"FLTNTS_TIMEND_not_a_number", kFltnts, fluid_case<wall<kFltnts>, timend_nan>, 10,
     not_finite("FLTNTS", "TIMEND", "NaN"), false},
    {"FLTNTS_TIMEO_infinite", kFltnts, fluid_case<wall<kFltnts>, timeo_minus_inf>, 10,
     not_finite("FLTNTS", "TIMEO", "-Infinity"), false},
    {"FLTNTS_DTMAX_infinite", kFltnts, fluid_case<wall<kFltnts>, dtmax_inf>, 10,
     not_finite("FLTNTS", "DTMAX", "Infinity"), false},
    {"FLTNTS_DTIMEI_infinite", kFltnts, fluid_case<wall<kFltnts>, dtimei_inf>, 10, required("FLTNTS", "DTIMEI"),
     false},
    {"FLTNTS_OUTINT_not_a_number", kFltnts, fluid_case<wall<kFltnts>, outint_nan>, 10,
     not_finite("FLTNTS", "OUTINT", "NaN"), false},

    {"FLTNTF_NLOOP", kFltntf, fluid_case<wall<kFltntf>, undefined_nloop>, 3, fltntf_shortened("NLOOP"), false},
    {"FLTNTF_RELXCA", kFltntf, fluid_case<wall<kFltntf>, undefined_relxca>, 4, fltntf_shortened("RELXCA"), false},
    {"FLTNTF_RELXMA", kFltntf, fluid_case<two_nodes<kFltntf>, undefined_relxma>, 5, required("FLTNTF", "RELXMA"),
     false},
    {"FLTNTF_FRLXCA", kFltntf, fluid_case<two_nodes<kFltntf>, undefined_frlxca>, 6, required("FLTNTF", "FRLXCA"),
     false},
    {"FLTNTF_TIMEND_not_a_number", kFltntf, fluid_case<wall<kFltntf>, timend_nan>, 9,
     not_finite("FLTNTF", "TIMEND", "NaN"), false},

    // FLTMTS requires codes 3 to 8 whatever the nodes (a thermal model here).
    {"FLTMTS_NLOOP", kFltmts, fluid_case<wall<kFltmts>, undefined_nloop>, 3, required("FLTMTS", "NLOOP"), false},
    {"FLTMTS_RELXMA", kFltmts, fluid_case<wall<kFltmts>, undefined_relxma>, 4, required("FLTMTS", "RELXMA"), false},
    {"FLTMTS_FRLXCA", kFltmts, fluid_case<wall<kFltmts>, undefined_frlxca>, 5, required("FLTMTS", "FRLXCA"), false},
    {"FLTMTS_FSTEPS", kFltmts, fluid_case<wall<kFltmts>, undefined_fsteps>, 6, required("FLTMTS", "FSTEPS"), false},
    {"FLTMTS_RELXCA", kFltmts, fluid_case<wall<kFltmts>, undefined_relxca>, 7, required("FLTMTS", "RELXCA"), false},
    {"FLTMTS_DTIMEI", kFltmts, fluid_case<wall<kFltmts>, undefined_dtimei>, 8, required("FLTMTS", "DTIMEI"), false},
    {"FLTMTS_DTMAX_infinite", kFltmts, fluid_case<wall<kFltmts>, dtmax_inf>, 12,
     not_finite("FLTMTS", "DTMAX", "Infinity"), false},
    {"FLTMTS_DTIMEI_not_a_number", kFltmts, fluid_case<wall<kFltmts>, dtimei_nan>, 12, required("FLTMTS", "DTIMEI"),
     false},
    // FSTEPS not above zero is refused after the work space is taken.
    {"FLTMTS_FSTEPS_zero", kFltmts, fluid_case<wall<kFltmts>, fsteps_zero>, 11,
     "FLTMTS: Control constant FSTEPS must be greater than zero", false},

    {"FGENFI_NLOOP", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, undefined_nloop>, 1, fgenfi_undefined("nloop"),
     false},
    {"FGENFI_RELXCA", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, undefined_relxca>, 2, fgenfi_undefined("relxca"),
     false},
    {"FGENFI_FRLXCA", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, undefined_frlxca>, 3, fgenfi_undefined("frlxca"),
     false},
    {"FGENFI_RELXMA", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, undefined_relxma>, 4, fgenfi_undefined("relxma"),
     false},
    {"FGENFI_TIMEND_not_a_number", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, timend_nan>, 9,
     not_finite("FGENFI", "timend", "NaN"), false},
    {"FGENFI_TIMEO_infinite", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, timeo_minus_inf>, 9,
     not_finite("FGENFI", "timeo", "-Infinity"), false},
    {"FGENFI_DTIMEI_not_a_number", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, dtimei_nan>, 9,
     not_finite("FGENFI", "dtimei", "NaN"), false},
    {"FGENFI_OUTINT_infinite", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, outint_inf>, 9,
     not_finite("FGENFI", "outint", "Infinity"), false},
    {"FGENFI_DTMIN_not_a_number", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, dtmin_nan>, 9,
     not_finite("FGENFI", "dtmin", "NaN"), false},
    {"FGENFI_DTMAX_infinite", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, dtmax_inf>, 9,
     not_finite("FGENFI", "dtmax", "Infinity"), false},

    // The end time, and the largest step that bounds every routine's step,
    // undefined in either form of the marker: refused first, with the code
    // of the routine's refused times. (FLTNTF and FGENFI read DTMAX first
    // after their two VARIABLES1 at the start, which may set it, and ask
    // for it there: tests/thermal/dtmax_from_variables1_test.cpp.)
    {"FLTNTS_TIMEND_undefined", kFltnts, fluid_case<wall<kFltnts>, undefined_timend>, 10,
     required("FLTNTS", "TIMEND"), false},
    {"FLTNTS_DTMAX_undefined_both_words", kFltnts, fluid_case<two_nodes<kFltnts>, undefined_dtmax_both_words>, 10,
     required("FLTNTS", "DTMAX"), false},
    {"FLTNTF_TIMEND_undefined_both_words", kFltntf, fluid_case<two_nodes<kFltntf>, undefined_timend_both_words>, 9,
     required("FLTNTF", "TIMEND"), false},
    {"FLTMTS_TIMEND_undefined_both_words", kFltmts, fluid_case<wall<kFltmts>, undefined_timend_both_words>, 12,
     required("FLTMTS", "TIMEND"), false},
    {"FLTMTS_DTMAX_undefined", kFltmts, fluid_case<two_nodes<kFltmts>, undefined_dtmax>, 12,
     required("FLTMTS", "DTMAX"), false},
    {"FGENFI_TIMEND_undefined", kFgenfi, fluid_case<pipe_with_wall<kFgenfi>, undefined_timend>, 9,
     fgenfi_undefined("timend"), false},
};

INSTANTIATE_TEST_SUITE_P(Routines, RequiredConstant, ::testing::ValuesIn(kRequiredRows), row_name<RequiredRow>);

// ===========================================================================
// OUTINT undefined: it becomes TIMEND - TIMEO with a warning, and the run
// outputs at its start and its end only.

struct OutintRow {
  const char* name;
  const Routine& routine;
  void (*setup)(FrameContract&);  // the model, its core and the run's constants
  double timend;
  int code;
  std::string text;  // the message, parts separated by "@"
};

using UndefinedOutint = Contract<OutintRow>;

TEST_P(UndefinedOutint, OutputsAtTheStartAndTheEndOnly) {
  const OutintRow& row = GetParam();
  row.setup(*this);
  GLOR.OUTINT = tna_test::undefined_real();
  GLOR.TIMEND = row.timend;
  row.routine.run();
  EXPECT_EQ(GLOR.OUTINT, row.timend);
  EXPECT_EQ(times_of("OUTPUTS"), (std::vector<double>{0.0, row.timend}));
  const std::string l = listing();
  EXPECT_TRUE(has_message(l, row.text)) << l;
  EXPECT_TRUE(has_reference(l, row.routine.name, row.code)) << l;
  EXPECT_NE(l.find("@@@@  WARNING"), std::string::npos);
}

std::string outint_default(const std::string& routine) {
  return routine +
         ": Control constant OUTINT not specified@Default is TIMEND - TIMEO, see User Manual description of " +
         routine + " for a list of control constants";
}

const OutintRow kOutintRows[] = {
    {"SLCRNC", kSlcrnc,
     [](FrameContract& t) {
       t.tnet.node(1, 'D', 10.0).node(2, 'B', 0.0);
       t.tnet.gl(1, 2, 1.0);
       t.tnet.build();
       give_core(4000, 101, 101);
       gar_thermalnodecapacitances(1) = 5.0;
     },
     4.0, 2,
     "SLCRNC: Control constant OUTINT not specified@Default is TIMEND - TIMEO. See User Manual description of "
     "SLCRNC for a list of control constants"},
    {"SLFRWD", kSlfrwd, rc_in_core, 10.0, 2, outint_default("SLFRWD")},
    {"SLFWBK", kSlfwbk, rc_in_core, 10.0, 2, outint_default("SLFWBK")},
    {"SLGEAR", kSlgear, gear_network, 50.0, 2, outint_default("SLGEAR")},
    {"SLGRDJ", kSlgrdj, gear_network, 50.0, 2, outint_default("SLGRDJ")},
    {"SLMODE", kSlmode,
     [](FrameContract& t) {
       t.tnet.node(1, 'D', 1.0).node(2, 'D', 2.0).node(3, 'B', 0.0);
       t.tnet.gl(1, 2, 1.0);
       t.tnet.gl(2, 3, 1.0);
       cn_test::build_with_caps(t.tnet, {{1, 1.0}, {2, 1.0}});
       give_core(4000, 5, 5);
     },
     10.0, 2, outint_default("SLMODE")},
    {"FLTNTS", kFltnts, wall<kFltnts>, 3.0, 2, outint_default("FLTNTS")},
    {"FLTNTF", kFltntf, wall<kFltntf>, 3.0, 2, outint_default("FLTNTF")},
    {"FLTMTS", kFltmts, wall<kFltmts>, 3.0, 2, outint_default("FLTMTS")},
    {"FGENFI", kFgenfi, pipe_alone<kFgenfi>, 10.0, 6,
     "FGENFI: Control constant outint not specified@Default is timend - TIMEO; see User Manual description of "
     "Fgenfi for a list of control constants"},
};

INSTANTIATE_TEST_SUITE_P(Routines, UndefinedOutint, ::testing::ValuesIn(kOutintRows), row_name<OutintRow>);

// ===========================================================================
// TIMEND not after TIMEO: the routine says so and computes nothing. No
// block runs; the clock, the steps and the temperatures stay as they were;
// both stack tops are back, the event list included; MODULE names the
// routine, and SOLVER is released: blank after a run of the routine's own,
// untouched inside a cyclic run. FLTNTS and FLTNTF end the run there (with
// SOLVER still theirs); the others return, a failure the run survives.

struct EndCase {
  const char* what;
  double timeo, timend;
  const char* solver;        // SOLVER before the call
  const char* solver_after;  // and after it
};

// The thermal routines are tried after a steady state and inside a cyclic
// run; the fluid ones from their own tests' start.
const std::vector<EndCase> kThermalEnds = {
    {"TIMEND = TIMEO, after a steady state", 5.0, 5.0, "SSTH", ""},
    {"TIMEND before TIMEO, in a cyclic run", 5.0, 4.0, "CYTH", "CYTH"},
};
const std::vector<EndCase> kFluidEndsTheRun = {{"TIMEND = TIMEO", 0.0, 0.0, "", "TRFL1P"}};
const std::vector<EndCase> kFluidReturns = {{"TIMEND = TIMEO", 5.0, 5.0, "", ""}};

struct EndRow {
  const char* name;
  const Routine& routine;
  void (*setup)(FrameContract&);  // the model and its core
  const std::vector<EndCase>& cases;
  int code;
  const char* timend;  // the routine's name for TIMEND in its text
  bool ends_run;
  bool keeps_dtimeu;  // FGENFI sets DTIMEU to 0 as it begins, before it looks at the times
  void (*then)();     // the routine's own further checks, or null
};

using EndNotAfterStart = Contract<EndRow>;

TEST_P(EndNotAfterStart, ComputesNothingAndReleasesSolver) {
  const EndRow& row = GetParam();
  const std::string text = std::string(row.name) + ": " + row.timend +
                           " is not greater than TIMEO@See Engineering Manual for control constant definitions";
  for (const EndCase& c : row.cases) {
    SCOPED_TRACE(c.what);
    start(row.routine);
    tnet = tna_test::Network{};
    row.setup(*this);
    tna_test::user_arrays({{6, {1.0}}});  // an event list to take and give back
    GLOR.TIMEO = c.timeo;
    GLOR.TIMEND = c.timend;
    GLOR.TIMEN = 7.0;
    GLOR.TIMEM = 8.0;
    GLOR.DTIMEU = 0.25;
    const double dtimei = GLOR.DTIMEI;
    GLOC.SOLVER = c.solver;
    const int rtop = FLAGS(fw_nextdynamiccorereal), itop = FLAGS(fw_nextdynamiccoreint);
    std::vector<double> temps;
    for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) temps.push_back(gar_thermalnodetemps(i));

    if (row.ends_run) {
      EXPECT_THROW(row.routine.run(), plat::ProcessExit);
    } else {
      row.routine.run();  // returns
    }

    EXPECT_TRUE(no_block_ran());
    EXPECT_EQ(GLOR.TIMEO, c.timeo);
    EXPECT_EQ(GLOR.TIMEND, c.timend);
    EXPECT_EQ(GLOR.TIMEN, 7.0);
    EXPECT_EQ(GLOR.TIMEM, 8.0);
    EXPECT_EQ(GLOR.DTIMEU, row.keeps_dtimeu ? 0.25 : 0.0);
    EXPECT_EQ(GLOR.DTIMEI, dtimei);
    std::vector<double> after;
    for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i) after.push_back(gar_thermalnodetemps(i));
    EXPECT_EQ(after, temps);
    EXPECT_EQ(FLAGS(fw_nextdynamiccorereal), rtop);
    EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), itop);
    EXPECT_EQ(GLOC.MODULE.trimmed(), row.name);
    EXPECT_EQ(GLOC.SOLVER.trimmed(), c.solver_after);
    const std::string l = listing();
    EXPECT_TRUE(has_message(l, text)) << l;
    EXPECT_TRUE(has_reference(l, row.name, row.code)) << l;
    EXPECT_NE(l.find(row.ends_run ? "@@@@  FATAL ERROR" : "@@@@  FAILURE"), std::string::npos) << l;
    EXPECT_EQ(tna_test::count_boxes(l), 1u) << l;
    if (row.then != nullptr) row.then();
  }
}

const EndRow kEndRows[] = {
    {"SLCRNC", kSlcrnc, crnc_network, kThermalEnds, 1, "TIMEND", false, true, nullptr},
    {"SLFWBK", kSlfwbk, rc_in_core, kThermalEnds, 1, "TIMEND", false, true, nullptr},
    {"SLFRWD", kSlfrwd,
     [](FrameContract& t) {
       rc_in_core(t);
       GLOI.NLOOP = kUndefined;
     },
     kThermalEnds, 1, "TIMEND", false, true,
     [] {
       // An undefined NLOOP still becomes one pass, RELXCA 1.0E10 with it.
       EXPECT_EQ(GLOI.NLOOP, 1);
       EXPECT_EQ(GLOR.RELXCA, 1.0e10);
     }},
    {"SLGEAR", kSlgear, gear_network, kThermalEnds, 1, "TIMEND", false, true, nullptr},
    {"SLGRDJ", kSlgrdj, gear_network, kThermalEnds, 1, "TIMEND", false, true, nullptr},
    {"SLMODE", kSlmode, modal_network, kThermalEnds, 1, "TIMEND", false, true, nullptr},
    {"FLTNTS", kFltnts, wall<kFltnts>, kFluidEndsTheRun, 1, "TIMEND", true, true, nullptr},
    {"FLTNTF", kFltntf, wall<kFltntf>, kFluidEndsTheRun, 1, "TIMEND", true, true, nullptr},
    {"FLTMTS", kFltmts, wall<kFltmts>, kFluidReturns, 1, "TIMEND", false, true, nullptr},
    {"FGENFI", kFgenfi, pipe_alone<kFgenfi>, kFluidReturns, 5, "timend", false, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Routines, EndNotAfterStart, ::testing::ValuesIn(kEndRows), row_name<EndRow>);

}  // namespace
