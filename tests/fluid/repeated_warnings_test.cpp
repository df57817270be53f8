// Warnings repeated at every pass of a fluid-loop run: the first boxes of
// each as they always were, the rest counted and summed up when the routine
// returns, so that a run whose states stay out of a property range writes a
// listing of bounded length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include "core/diagnostics.h"
#include "fluid/fluid_services.h"
#include "fluid_fixture.h"
#include "modeldata/submodel_refs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "properties/properties.h"

namespace fluid_test {
namespace {

std::string general(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

class RepeatedWarnings : public FluidTest {
 protected:
  void SetUp() override {
    FluidTest::SetUp();
    log.install();
  }
  tna_test::BlockLog log;
};

// A heated pipe under FLTNTS whose VARIABLES1 block asks for the specific
// heat of liquid water at node 3 at 400 C + TIMEM, beyond the table's
// 624.66 K: one warning at each of its calls, and nothing else.
TEST_F(RepeatedWarnings, UserBlockOutOfRangeAtEveryPassIsCountedExactly) {
  tna_test::FluidModel fm = tna_test::chain(5);
  fm.node(1).status = 'R';
  fm.node(1).p = 2.0e5 + 200.0;
  fm.node(5).status = 'J';
  for (int i = 2; i <= 5; ++i) fm.node(i).fq = 40.0;
  for (int h = 0; h < fm.nl(); ++h) fm.link_spec(h).gp = 1.0e20;
  build(fm);
  FINITS(" ", -1);
  const int node = fm.global(3);
  plat::Text<500> message("Temperature out of range for specific heat function@");
  MESBLD(node, message);
  const std::string first = tna_test::seterx_box_alone(message.view(), 2, 1, "PCP01 ");
  fresh_listing();

  const int water = FTYPEI("WATER");
  int calls = 0;
  double lowest = std::numeric_limits<double>::max(), highest = 0.0;
  log.variables1 = [&] {
    const double t = 400.0 + GLOR.TIMEM;
    XCP(2.0e5, t, 0.0, water, node);
    ++calls;
    lowest = std::min(lowest, t + GLOR.TABS);
    highest = std::max(highest, t + GLOR.TABS);
  };
  GLOR.TIMEND = 20.0;
  GLOR.OUTINT = 20.0;
  GLOR.DTIMEI = GLOR.DTMAX = 0.5;
  FLTNTS();
  const std::string l = listing();
  ASSERT_GT(calls, 4 * kRepeatedBoxes);

  // The first boxes as before, numbered 1 to 5; no other box.
  std::string boxes;
  for (int k = 1; k <= kRepeatedBoxes; ++k) boxes += tna_test::renumbered(first, k);
  EXPECT_EQ(l.substr(0, boxes.size()), boxes);
  EXPECT_EQ(count_boxes(l), static_cast<std::size_t>(kRepeatedBoxes)) << l;
  // Every other call counted, with the temperatures it was given.
  EXPECT_EQ(tna_test::not_printed(l, "PCP01", 1), calls - kRepeatedBoxes);
  EXPECT_NE(l.find("Repeated messages at the return of FLTNTS"), std::string::npos) << l;
  EXPECT_NE(
      tna_test::squeezed(l).find("specific heat function; Node 3 in main model; temperature " + general(lowest) +
                                 " to " + general(highest) + " K, valid range 273.16 to 624.66 K"),
      std::string::npos)
      << l;
  // The message counter counted every call: the next box is number calls + 1.
  log.variables1 = nullptr;
  fresh_listing();
  SETERX("Next", 1, 1, "TEST");
  const std::string next = listing();
  char counter[32];
  std::snprintf(counter, sizeof counter, "| MESSAGE %4d |", calls + 1);
  EXPECT_NE(next.find(counter), std::string::npos) << next;
}

// The pumped two-phase water loop whose weak pump lets the heated section
// dry out: eight nodes in a ring at 2 bar, node 1 holding the pressure, a
// pump of 2 kPa, 15 kW into each of nodes 3, 4 and 5, nodes 7 and 8 cooled
// to a sink at 20 C. The flow falls from 0.046 kg/s to some 0.0024 kg/s and
// the vapour of nodes 3 to 6 runs far past the tables of the water-vapour
// properties at every pass: millions of warnings in two seconds, each of
// which was a box of its own. The listing keeps to the first boxes of each
// and the counts.
TEST_F(RepeatedWarnings, DriedOutTwoPhaseLoopWritesABoundedListing) {
  tna_test::FluidModel fm = tna_test::ring(8, true);
  for (int i = 1; i <= 8; ++i) {
    fm.node(i).fst = "P&VQ";
    fm.node(i).p = 2.0e5;
    fm.node(i).vq = 0.0;
    fm.node(i).fl = 0.1;
  }
  for (int k = 0; k < 8; ++k) {
    fm.link_spec(k).gp = 1.0e20;
    fm.link_spec(k).flow = 0.046;
  }
  for (const int i : {3, 4, 5}) fm.node(i).fq = 15000.0;
  fm.thermal(100, 'B', 20.0);
  fm.gl(100, 7, 500.0);
  fm.gl(100, 8, 500.0);
  build(fm);
  FINITS(" ", -1);
  GLOC.QTRSOL = "YES";
  gar_massflowlinkpressuresources(1) = 2000.0;
  GLOR.DTIMEI = 0.1;
  GLOR.TIMEND = 2.0;
  GLOR.OUTINT = 2.0;
  try {
    FGENFI();
  } catch (const plat::ProcessExit&) {
    FAIL() << "the run ended:\n" << listing();
  }
  EXPECT_LT(net.m(1), 0.005);
  const std::string l = listing();

  // Each message prints its first boxes only: no box text, its number
  // aside, more than kRepeatedBoxes times.
  std::map<std::string, int> texts;
  std::string text;
  for (const std::string& line : tna_test::split_lines(l)) {
    if (line.find(" | MESSAGE ") != std::string::npos) {
      text.clear();
    } else if (line.rfind("@---", 0) == 0) {
      ++texts[text];
    } else {
      text += line + "\n";
    }
  }
  EXPECT_GT(texts.size(), 4u);
  for (const auto& [box, count] : texts) EXPECT_LE(count, kRepeatedBoxes) << box;
  long long held = 0;
  for (const char* routine : {"PCP02", "PVSC02", "PCND02", "PROS02"})
    for (int code = 1; code <= 5; ++code) held += tna_test::not_printed(l, routine, code);
  EXPECT_GT(held, 1'000'000);
  EXPECT_GT(tna_test::not_printed(l, "PCP02", 1), 0);
  EXPECT_LT(l.size(), std::size_t{64} << 10) << l.size() << " bytes";
  EXPECT_NE(tna_test::squeezed(l).find("Temperature out of range for specific heat function; Node 5 in main model"),
            std::string::npos);

  // The end of the run sums up the same counts, the run being this one call.
  fresh_listing();
  print_repeated_messages_of_run();
  const std::string end = listing();
  EXPECT_NE(end.find("Repeated messages at the end of the run"), std::string::npos);
  long long held_in_run = 0;
  for (const char* routine : {"PCP02", "PVSC02", "PCND02", "PROS02"})
    for (int code = 1; code <= 5; ++code) held_in_run += tna_test::not_printed(end, routine, code);
  EXPECT_EQ(held_in_run, held);
}

}  // namespace
}  // namespace fluid_test
