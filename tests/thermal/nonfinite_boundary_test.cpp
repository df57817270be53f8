// A boundary's temperature that a statement sets to a value that is not a
// number spreads through the balances of the solved nodes joined to it; the
// run ends with the box of the first update that meets it. That box names
// the boundary that holds the value, under every thermal routine, not the
// solved node the value reached first (which is named when the fault is
// the node's own: here a conductor that is not a number).
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/listing.h"
#include "support/network_builder.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "thermal/explicit_forward.h"
#include "thermal/forward_backward.h"
#include "thermal/gear.h"
#include "thermal/modal.h"
#include "thermal/slgrdj.h"
#include "thermal/steady_state.h"
#include "transient_fixture.h"

namespace {

using cn_test::has_message;
using cn_test::has_reference;

class NonFiniteBoundary : public cn_test::Transient {};

struct Row {
  const char* name;
  void (*run)();
  const char* problem;    // the box's first part
  const char* reference;  // its routine (code 1, SOLVFM's code 2)
  // The node named when a conductor of node 2 is not a number (nullptr: that
  // run ends otherwise).
  const char* own_fault;
};

TEST_F(NonFiniteBoundary, IsNamedAtTheBoundaryByEveryRoutine) {
  // Solved nodes 1 and 2 (5 J/K each) in a row, node 2 joined to the
  // boundary 7; from the third VARIABLES1 on, a statement sets node 7's
  // temperature (or the GL from node 2 to it) to NaN.
  const char* const gear_own = "A value in the node's balance is not a finite number";
  const char* const gear_held = "The temperature of this boundary node is not a finite number";
  const Row rows[] = {
      {"SOLVFM", SOLVFM, "SOLVFM: Temperature > 1.0D10 detected", "S3slve", nullptr},
      {"SLCRNC", SLCRNC, "SLCRNC: Temperature > 1.0D10 detected", "S9NewT", "Node 2"},
      {"SLFWBK", SLFWBK, "SLFWBK: Temperature > 1.0D10 detected", "S4LOP1", "Node 2"},
      {"SLFRWD", SLFRWD, "SLFRWD: Temperature > 1.0E10 detected", "S7DIFF", "Node 2"},
      {"SLGEAR", SLGEAR, "SLGEAR: Failed to converge within NLOOP iterations", "S5CONV", "Node 2"},
      {"SLGRDJ", SLGRDJ, "SLGRDJ: Failed to converge within NLOOP iterations", "S6CONV", "Node 2"},
      // Every mode takes the boundary in: node 1 is the first to go.
      {"SLMODE", SLMODE, "SLMODE: Temperature > 1.0D10 detected", "S8CTMP", "Node 1"},
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Row& r : rows) {
    for (const bool held : {true, false}) {
      if (!held && r.own_fault == nullptr) continue;
      SCOPED_TRACE(std::string(r.name) + (held ? ", boundary" : ", conductor"));
      reset_run();
      cn_test::transient_constants();
      fresh_listing();
      tna_test::Network net;
      net.node(1, 'D', 20.0).node(2, 'D', 20.0).node(7, 'B', 10.0);
      net.gl(1, 2, 1.0);
      const int to_boundary = net.gl(2, 7, 1.0);
      build(net);
      for (int n : {1, 2}) gar_thermalnodecapacitances(net.index(n)) = 5.0;
      const int boundary = net.index(7), gl = net.gl_index(to_boundary);
      int calls = 0;
      tna_test::model.variables1 = [=, &calls] {
        if (++calls < 3) return;
        if (held) gar_thermalnodetemps(boundary) = nan;
        else gar_linearconds(gl) = nan;
      };
      EXPECT_THROW(r.run(), plat::ProcessExit);
      tna_test::model.variables1 = nullptr;
      const std::string l = listing();
      const std::string named = std::string(held ? "Node 7" : r.own_fault) + " in main model";
      const bool gear = std::string(r.reference).rfind("S5", 0) == 0 || std::string(r.reference).rfind("S6", 0) == 0;
      const std::string cause = gear ? std::string(" ") + (held ? gear_held : gear_own) : "";
      EXPECT_TRUE(has_message(l, r.problem + cause)) << l;
      EXPECT_NE(cn_test::box_text(l).find(named), std::string::npos) << l;
      EXPECT_TRUE(has_reference(l, r.reference, std::string(r.name) == "SOLVFM" ? 2 : 1)) << l;
      EXPECT_NE(l.find("@@@@  FATAL ERROR"), std::string::npos) << l;
    }
  }
}

}  // namespace
