// The box of a step whose passes run out (NLOOP) in SLCRNC and SLFWBK:
// besides the routine's own text, the largest change of the last pass, the
// step's time and the node of that change.
#include <gtest/gtest.h>

#include <string>

#include "thermal/crank_nicolson.h"
#include "thermal/forward_backward.h"
#include "transient_fixture.h"

namespace {

using cn_test::box_text;

class NloopBox : public cn_test::Transient {
 protected:
  tna_test::Network net_;
};

// A step whose passes run out (NLOOP 2, RELXCA far below what two passes
// reach): the box of SLCRNC and SLFWBK names the largest change of the last
// pass, the step's time and the node of that change (node 7, the only
// solved node, beside the boundary 8) by its number.
TEST_F(NloopBox, NamesTheNodeAndTheStep) {
  struct Case {
    void (*run)();
    const char* problem;
  };
  const Case cases[] = {
      {SLCRNC, "SLCRNC: Solution failed to converge@NLOOP exceeded@Largest change of the last pass "},
      {SLFWBK,
       "SLFWBK: Solution failed to converge for this time step@NLOOP count exceeded@Largest change "
       "of the last pass "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    SetUp();
    net_ = tna_test::Network();
    net_.node(7, 'D', 0.0, 10.0).node(8, 'B', 0.0);
    net_.gr(7, 8, 1.0);
    build(net_, 20000);
    gar_thermalnodecapacitances(net_.index(7)) = 1.0;
    GLOR.DTIMEI = 5.0;
    GLOR.DTMAX = 5.0;
    GLOR.TIMEND = 10.0;
    GLOR.OUTINT = 10.0;
    GLOR.RELXCA = 1e-300;
    GLOI.NLOOP = 2;
    c.run();
    std::string problem = c.problem;
    for (char& ch : problem)
      if (ch == '@') ch = ' ';
    const std::string text = box_text(listing());
    const std::size_t at = text.find(cn_test::squeezed(problem));
    ASSERT_NE(at, std::string::npos) << listing();
    // The box, up to its reference row.
    const std::string box = text.substr(at, text.find(" (S", at) - at);
    EXPECT_NE(box.find("K (RELXCA 1e-300) in the step from TIMEO = 0 to TIMEN = 5"), std::string::npos) << box;
    EXPECT_NE(box.find("Node 7 in main model"), std::string::npos) << box;
    TearDown();
  }
}

}  // namespace
