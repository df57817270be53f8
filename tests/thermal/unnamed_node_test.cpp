// Every routine that takes a "#" node list warns of an item that names no
// node, with its own name in the Reference row: the heater's measured and
// power lists (htr_define), the node table (PRNDTB), the TMD file
// (DMPTMD), the fluid-state initialisation (FINITS) and the nodes whose
// changes end the cycles (SOLCYC). The selection stays as it is (the rest
// of the list), and a second call with the same list says nothing again.
//
// The models: liquid water nodes 1 ("F") and 2 ("J") joined by a link, wall
// node 100 ("D", 100 J/K) joined to fluid node 1 and to boundary 101; for
// SOLCYC three thermal nodes, 1 and 2 ("D", 100 J/K) in a row to boundary
// 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casedata/heaters.h"
#include "fluid/fluid_fixture.h"
#include "fluid/fluid_services.h"
#include "modeldata/global_arrays.h"
#include "modeldata/node_lists.h"
#include "output/node_tables.h"
#include "output/tmd_requests.h"
#include "support/fluid_model.h"
#include "support/listing.h"
#include "support/network_builder.h"
#include "thermal/cyclic.h"
#include "transient_fixture.h"

namespace {

class UnnamedNode : public tna_test::ListingTest {
 protected:
  UnnamedNode() : ListingTest("unnamed") {}

  void fluid_model() {
    reset_run();
    fluid_test::fluid_constants();
    JOBINF.jobname = "MAIN";
    fresh_listing();
    tna_test::FluidModel fm = tna_test::chain(2);
    fm.node(2).status = 'J';
    fm.thermal(100, 'D', 20.0, 100.0).thermal(101, 'B', 20.0);
    fm.gl(100, 1, 1.0);
    fm.gl(100, 101, 1.0);
    fm.build();
    fluid_test::fluid_constants();
    JOBINF.jobname = "MAIN";
    GLOI.MODEL = 1;  // the main model's statements
  }

  // The warnings of unnamed nodes printed since the last call: routine and
  // Problem row.
  std::vector<std::pair<std::string, std::string>> warnings() {
    const std::string all = listing();
    std::vector<std::pair<std::string, std::string>> w;
    for (const tna_test::Box& b : tna_test::boxes_of(all.substr(std::min(seen_, all.size()))))
      if (b.header == "WARNING" && b.code == kUnnamedNodeCode) w.emplace_back(b.routine, b.problem);
    seen_ = all.size();
    return w;
  }
  std::size_t seen_ = 0;
};

void define_heater(const char* measured, const char* power) {
  htr_define("H1", measured, 10.0, 20.0, 1, power, 0, 0, 5.0, 0, 0.0, 1.0, 1, 0, 1, 1.0, 1.0, 0.0);
}

TEST_F(UnnamedNode, EveryRoutineThatTakesAListWarnsOnce) {
  fluid_model();
  using W = std::vector<std::pair<std::string, std::string>>;
  define_heater("#100,55", "#100,56");
  EXPECT_EQ(warnings(), (W{{"htr_Define", "Node list names no thermal node: 56"},
                           {"htr_Define", "Node list names no thermal node: 55"}}));
  // The heater takes node 100 for both lists.
  const htr_HeaterRecord* h = mfirstheater;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->numPowerNodes, 1);
  EXPECT_EQ(h->numMeasuredNodes, 1);

  PRNDTB("#100,1,57", "T", 1);
  EXPECT_EQ(warnings(), (W{{"PRNDTB", "Node list names no node: 57"}}));
  DMPTMD("#100,58", "NODES", 1, "UNNAMED");
  EXPECT_EQ(warnings(), (W{{"DMPTMD", "Node list names no node: 58"}}));
  FINITS("#1,2,100", -1);  // thermal node 100 is no fluid node
  EXPECT_EQ(warnings(), (W{{"FINITS", "Node list names no fluid node: 100"}}));

  // The same lists again: nothing more.
  define_heater("#100,55", "#100,56");
  PRNDTB("#100,1,57", "T", 1);
  GLOR.TIMEN += 1.0;
  DMPTMD("#100,58", "NODES", 1, "UNNAMED");
  FINITS("#1,2,100", -1);
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(listing().find("FATAL"), std::string::npos);
}

TEST_F(UnnamedNode, SolcycWarnsOfItsList) {
  reset_run();
  cn_test::cyclic_constants();
  fresh_listing();
  tna_test::Network net;
  net.node(1, 'D', 0.0, 20.0).node(2, 'D', 0.0).node(3, 'B', 0.0);
  net.gl(1, 2, 1.0);
  net.gl(2, 3, 1.0);
  cn_test::build_with_caps(net, {{1, 100.0}, {2, 100.0}});
  cn_test::give_core(4000, 1, 1);
  SOLCYC("SLCRNC", 1e-3, 1e10, 10.0, 2, "#1-2,9", "NONE");
  using W = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(warnings(), (W{{"SOLCYC", "Node list names no node: 9"}}));
}

}  // namespace
