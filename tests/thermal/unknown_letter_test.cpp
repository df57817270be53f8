// Status and activity letters outside their sets while a solution routine
// runs: left in the model before the call, or set by a statement in
// VARIABLES1 that raises the status-changed flag. Each routine reads the
// letters its own way (a mask of 1 and 0, a node class, a test of one
// letter), so a letter of no set would be read differently by each; every
// routine refuses it instead, with the same fatal box naming the entity,
// its model, the array and the letter, its own name in the Reference row
// (code 40), and exit status 1: SOLVFM, the six transient routines,
// SOLCYC through the routine it repeats, and the four fluid-loop routines.
// A statement's letter is refused right after the VARIABLES1 that set it
// (at the rebuild of the masks it calls for, in the first evaluations of a
// run, in a thermal iteration of a fluid step), before any step is accepted
// or any output written with it; under the fluid-loop routines, whose
// kernels read the letters at every pass, also when the statement left
// the flag alone. Letters inside their sets (a tied node's
// "C" among them) pass.
//
// The models: three thermal nodes, 1 ("D", 100 J/K, 20 W) joined by GL 1 to
// 2 ("D", 100 J/K), joined by GL 2 to boundary 3 at 0 C, and node 4 tied to
// node 2 (status "C"); for the fluid routines, liquid water nodes 1 ("F")
// and 2 ("J") joined by a link, wall node 100 ("D", 100 J/K, 10 W) joined
// by GL 1 to fluid node 1 and by GL 2 to boundary 101 at 20 C.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "casedata/status_flag.h"
#include "core/char_pool.h"
#include "core/control_constants.h"
#include "fluid/fluid_fixture.h"
#include "fluid/fluid_services.h"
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
#include "thermal/steady_state.h"
#include "transient_fixture.h"

namespace {

using tna_test::has_message;
using tna_test::has_reference;

// ---- The routines ---------------------------------------------------------

struct Routine {
  const char* name;
  void (*run)();
  void (*constants)();
  bool fluid;
  const char* reference;  // the routine the box names
  // A VARIABLES1 call well into the run (a thermal iteration of a fluid
  // step, a pass of a later step), besides the first calls.
  int late;
};

void run_solcyc() { SOLCYC("SLCRNC", 1e-3, 1e10, 10.0, 3, " ", "NONE"); }
void run_solcyc_fltnts() { SOLCYC("FLTNTS", 1e-3, 1e10, 10.0, 3, " ", "NONE"); }
void fluid_constants() {
  SLDINC();
  fluid_test::fluid_constants();
  JOBINF.jobname = "MAIN";
}
void explicit_fluid_constants() {
  SLDINC();
  fluid_test::explicit_fluid_constants();
  JOBINF.jobname = "MAIN";
}

const Routine kRoutines[] = {
    {"SOLVFM", SOLVFM, cn_test::steady_constants, false, "SOLVFM", 4},
    {"SLCRNC", SLCRNC, cn_test::transient_constants, false, "SLCRNC", 15},
    {"SLFWBK", SLFWBK, cn_test::stepping_constants, false, "SLFWBK", 15},
    {"SLFRWD", SLFRWD, cn_test::stepping_constants, false, "SLFRWD", 6},
    {"SLGEAR", SLGEAR, cn_test::gear_constants, false, "SLGEAR", 20},
    {"SLGRDJ", SLGRDJ, cn_test::slgrdj_constants, false, "SLGRDJ", 15},
    {"SLMODE", SLMODE, cn_test::modal_constants, false, "SLMODE", 6},
    {"SOLCYC_SLCRNC", run_solcyc, cn_test::cyclic_constants, false, "SLCRNC", 15},
    {"FLTNTS", FLTNTS, fluid_constants, true, "FLTNTS", 9},
    {"FLTNTF", FLTNTF, explicit_fluid_constants, true, "FLTNTF", 9},
    {"FLTMTS", FLTMTS, explicit_fluid_constants, true, "FLTMTS", 12},
    {"FGENFI", FGENFI, fluid_constants, true, "FGENFI", 15},
    {"SOLCYC_FLTNTS", run_solcyc_fltnts, fluid_constants, true, "FLTNTS", 9},
};

// ---- The letters ------------------------------------------------------------

enum class Entity { kThermalNode, kConductor, kFluidNode, kLink };

struct Letter {
  const char* name;
  Entity entity;
  const char* letter;
  // The Info row of the box (for a thermal node what it has; "" for a
  // letter inside its set).
  std::string info;
};

const std::string kThermalSet =
    "\"D\" (solved), \"B\" (boundary) or \"X\" (inactive); \"C\" (tied) is the load's, for the nodes the "
    "same-node list ties";
const std::string kFluidSet = R"("F", "J", "R", "H", "U", "I", "O", "Q", "S", "V" or "K")";
const std::string kActivitySet = "\"A\" (active) or \"I\" (inactive)";

// The entity each model gives a letter (thermal node 1 or 100, GL 1, fluid
// node 1, link 1) and what the box says it has.
std::string thermal_node_info(bool fluid, const std::string& has) {
  return std::string("Node ") + (fluid ? "100" : "1") + " in main model " + has +
         "; gar_thermalnodestatuses gives each thermal node " + kThermalSet;
}
std::string conductor_info(const std::string& has) {
  return "GL conductor 1 in main model " + has + "; gar_linearcondacts gives each GL conductor " + kActivitySet;
}
std::string fluid_node_info(const std::string& has) {
  return "Node 1 in main model " + has + "; gar_fluidnodestatuses gives each fluid node " + kFluidSet;
}
std::string link_info(const std::string& has) {
  return "Link 1 in main model " + has + "; gar_massflowlinkstatuses gives each link " + kActivitySet;
}

// What users write by mistake: a letter of the other kind of node, a
// lower-case letter, a blank, a letter of no set; and a "C" on a node no
// group ties. For a thermal node, whose number differs between the models,
// `info` holds what the box says the node has.
const Letter kBad[] = {
    {"fluid letter on a thermal node", Entity::kThermalNode, "Q", "has the status letter \"Q\""},
    {"lower-case on a thermal node", Entity::kThermalNode, "d", "has the status letter \"d\""},
    {"blank on a thermal node", Entity::kThermalNode, " ", "has a blank status letter"},
    {"no letter's on a thermal node", Entity::kThermalNode, "Z", "has the status letter \"Z\""},
    {"tied on a node no group ties", Entity::kThermalNode, "C", "has the status letter \"C\""},
    {"no letter's on a conductor", Entity::kConductor, "Z", conductor_info("has the activity letter \"Z\"")},
    {"lower-case on a conductor", Entity::kConductor, "a", conductor_info("has the activity letter \"a\"")},
    {"lower-case on a fluid node", Entity::kFluidNode, "r", fluid_node_info("has the status letter \"r\"")},
    {"thermal letter on a fluid node", Entity::kFluidNode, "X", fluid_node_info("has the status letter \"X\"")},
    {"blank on a fluid node", Entity::kFluidNode, " ", fluid_node_info("has a blank status letter")},
    {"node letter on a link", Entity::kLink, "B", link_info("has the status letter \"B\"")},
    {"lower-case on a link", Entity::kLink, "i", link_info("has the status letter \"i\"")},
};

// Letters inside their sets, set the same way: the routine runs to its end.
const Letter kGood[] = {
    {"boundary", Entity::kThermalNode, "B", ""},
    {"inactive conductor", Entity::kConductor, "I", ""},
    {"pressure held", Entity::kFluidNode, "J", ""},
    {"inactive link", Entity::kLink, "I", ""},
};

// ---- The fixture ------------------------------------------------------------

class UnknownLetter : public tna_test::ListingTest, public ::testing::WithParamInterface<Routine> {
 protected:
  UnknownLetter() : ListingTest("letters") {}

  // The routine's model and constants, the blocks logged.
  void start(const Routine& r) {
    reset_run();
    r.constants();
    fresh_listing();
    log = tna_test::BlockLog();
    log.install();
    if (r.fluid) {
      tna_test::FluidModel fm = tna_test::chain(2);
      fm.node(2).status = 'J';
      fm.thermal(100, 'D', 20.0, 100.0).thermal(101, 'B', 20.0);
      fm.gl(100, 1, 1.0);
      fm.gl(100, 101, 1.0);
      fm.build();
      r.constants();
      FINITS(" ", -1);
      gar_thermalnodeheatsourcesinternal(fm.tindex(100)) = 10.0;
    } else {
      tna_test::Network net;
      net.node(1, 'D', 0.0, 20.0).node(2, 'D', 0.0).node(3, 'B', 0.0).node(4, 'D', 0.0);
      net.gl(1, 2, 1.0);
      net.gl(2, 3, 1.0);
      net.tie(2, {4});
      cn_test::build_with_caps(net, {{1, 100.0}, {2, 100.0}});
      cn_test::give_core(4000, 1, 1);
    }
  }

  // Where the letter goes: thermal node 1 (100 in the fluid model), GL 1,
  // fluid node 1, link 1.
  static plat::Text<1>& target(Entity e) {
    switch (e) {
      case Entity::kThermalNode: return gar_thermalnodestatuses(1);
      case Entity::kConductor: return gar_linearcondacts(1);
      case Entity::kFluidNode: return gar_fluidnodestatuses(1);
      case Entity::kLink: return gar_massflowlinkstatuses(1);
    }
    return gar_thermalnodestatuses(1);
  }

  // The letter set by a statement in VARIABLES1 call number `call` (the
  // flag raised when `flagged`), or before the routine (`call` 0, no flag).
  void set_letter(const Letter& l, int call, bool flagged = true) {
    if (call == 0) {
      target(l.entity) = l.letter;
      return;
    }
    log.variables1 = [this, l, call, flagged] {
      if (++v1_ != call) return;
      target(l.entity) = l.letter;
      if (flagged) stat_setstatst(1);
      set_at_ = static_cast<int>(log.calls.size());
    };
  }

  // Blocks of `name` logged after the statement (all of them for a letter
  // set before the call).
  int after_statement(const std::string& name) const {
    int n = 0;
    for (std::size_t k = static_cast<std::size_t>(set_at_); k < log.calls.size(); ++k)
      if (log.calls[k].block == name) ++n;
    return n;
  }

  tna_test::BlockLog log;
  int v1_ = 0;
  int set_at_ = 0;
};

bool applies(const Routine& r, const Letter& l) {
  return r.fluid || l.entity == Entity::kThermalNode || l.entity == Entity::kConductor;
}

std::string expected_info(const Routine& r, const Letter& l) {
  return l.entity == Entity::kThermalNode ? thermal_node_info(r.fluid, l.info) : l.info;
}

TEST_P(UnknownLetter, EndsTheRunWithTheSameBoxInEveryRoutine) {
  const Routine& r = GetParam();
  for (const Letter& l : kBad) {
    if (!applies(r, l)) continue;
    // Before the call; by a statement in the first evaluations, and well
    // into the run; under the fluid-loop routines, whose kernels read the
    // letters at every pass, by a statement without the flag as well.
    for (const int call : {0, 1, 2, 3, r.late}) {
      for (const bool flagged : {true, false}) {
        if (!flagged && (call == 0 || !r.fluid)) continue;
        SCOPED_TRACE(std::string(l.name) + ", " +
                     (call == 0 ? "before the call" : "by a statement in VARIABLES1 call " + std::to_string(call)) +
                     (flagged ? "" : " without the flag"));
        v1_ = set_at_ = 0;
        start(r);
        set_letter(l, call, flagged);
        int status = -1;
        try {
          r.run();
        } catch (const plat::ProcessExit& e) {
          status = e.status;
        }
        EXPECT_EQ(status, 1);
        const std::string got = listing();
        const std::string problem =
            l.entity == Entity::kConductor ? "Unknown activity letter" : "Unknown status letter";
        EXPECT_TRUE(has_message(
            got, problem + "@Taking the status and activity letters of the model@" + expected_info(r, l)))
            << got;
        EXPECT_TRUE(has_reference(got, r.reference, 40)) << got;
        EXPECT_EQ(tna_test::count_boxes(got), 1u) << got;
        // Refused before any step is accepted or any output written with the
        // letter (for a letter left before the call, at all).
        if (call != 0) {
          EXPECT_GT(set_at_, 0);
        }
        EXPECT_EQ(after_statement("VARIABLES2"), 0);
        EXPECT_EQ(after_statement("OUTPUTS"), 0);
        TearDown();
      }
    }
  }
}

TEST_P(UnknownLetter, LettersOfTheSetsPass) {
  const Routine& r = GetParam();
  for (const Letter& l : kGood) {
    for (const bool flagged : {true, false}) {
      if (!applies(r, l) || (!flagged && !r.fluid)) continue;
      SCOPED_TRACE(std::string(l.name) + (flagged ? "" : " without the flag"));
      v1_ = set_at_ = 0;
      start(r);
      set_letter(l, r.late, flagged);
      r.run();
      EXPECT_GT(set_at_, 0);
      const std::string got = listing();
      EXPECT_EQ(got.find("letter"), std::string::npos) << got;
      EXPECT_EQ(got.find("FATAL"), std::string::npos) << got;
      // The tied node keeps the "C" the load gave it.
      if (!r.fluid) {
        EXPECT_EQ(gar_thermalnodestatuses(4), "C");
      }
      TearDown();
    }
  }
}

std::string routine_name(const ::testing::TestParamInfo<Routine>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Routines, UnknownLetter, ::testing::ValuesIn(kRoutines), routine_name);

}  // namespace
