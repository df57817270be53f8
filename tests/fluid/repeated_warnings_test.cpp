// Warnings repeated at every pass of a fluid-loop run: the first boxes of
// each as they always were, the rest counted and summed up when the routine
// returns, so that a run whose states stay out of a property range writes a
// listing of bounded length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "core/diagnostics.h"
#include "fluid/fluid_services.h"
#include "fluid_fixture.h"
#include "modeldata/submodel_refs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "properties/library.h"
#include "properties/library_constants.h"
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
// properties at every pass: tens of thousands of warnings in two seconds
// (millions when the integral of the specific heat warned at each of its
// samples), each of which was a box of its own. The listing keeps to the
// first boxes of each and the counts.
TEST_F(RepeatedWarnings, DriedOutTwoPhaseLoopWritesABoundedListing) {
  tna_test::FluidModel fm = tna_test::drying_ring();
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
  EXPECT_GT(held, 20'000);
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

// The property messages that name no node (a gas, vapour, liquid or
// saturation routine given a value out of its range) count under their
// routine and code alone, whatever value their text gives, and the summary
// gives the lowest and highest absolute values of the calls it sums up
// with the routine's valid range where it has one (before: the first
// call's text alone, "temperature = -105.56" for 285 calls of 29
// temperatures). Each row: 29 values, ten calls of each.
TEST_F(RepeatedWarnings, PropertyMessagesWithoutANodeGiveTheRangeOfTheirValues) {
  const auto& r22 = prop_const::kLiquidR22;
  struct Row {
    const char* routine;
    int code;
    std::function<void(int)> call;                     // with the j-th value, j = 0 .. 28
    double lowest, highest;                            // absolute, in the unit of the summary
    const char* quantity_and_unit;                     // "temperature K"
    const char* valid;                                 // what follows ", " after the values, when given
    double second_lowest = 0.0, second_highest = 0.0;  // a second value, when its text follows
    const char* second = "";
  };
  const Row rows[] = {
      {"PRHO00", 1, [](int j) { PRHO00(1e5, 0.0, -272.5 - 0.01 * j, 273.15); }, 273.15 - 272.5 - 0.28,
       273.15 - 272.5, "temperature K", "valid from 1 K"},
      {"PROS02", 1, [](int j) { PROS02(0.0, 2e7 + 1e5 * j, 0.0, 700.0); }, 2e7, 2.28e7, "pressure Pa",
       "valid up to 1e+07 Pa"},
      {"PROS02", 2, [](int j) { PROS02(0.0, 500.0, 273.15, -10.0 - j); }, 273.15 - 38.0, 273.15 - 10.0,
       "temperature K", "valid range 273.15 to 1073.15 K"},
      {"PROS02", 3, [](int j) { PROS02(0.0, 1e5, 273.15, 900.0 + j); }, 1173.15, 1201.15, "temperature K",
       "valid range 273.15 to 1073.15 K"},
      {"PROS02", 5, [](int j) { PROS02(0.0, 1e6, 0.0, 350.0 - 0.5 * j); }, 1e6, 1e6, "pressure Pa", "", 336.0, 350.0,
       "temperature K"},
      {"PSAT02", 1, [](int j) { PSAT02(0.0, 273.15, 400.0 + j); }, 673.15, 701.15, "temperature K",
       "valid range 0 to 647.25 K"},
      {"PSAT02", 2, [](int j) { PSAT02(0.0, 273.15, -300.0 - j); }, 273.15 - 328.0, 273.15 - 300.0, "temperature K",
       "valid range 0 to 647.25 K"},
      {"PSAT04", 2, [](int j) { PSAT04(0.0, 273.15, 250.0 + j); }, 523.15, 551.15, "temperature K",
       "valid range 0 to 471.15 K"},
      {"PSAT16", 1, [](int j) { PSAT16(0.0, 273.15, 150.0 + j); }, 423.15, 451.15, "temperature K",
       "valid range 0 to 405.4 K"},
      {"PRHOL", 1, [&](int j) { PRHOL(r22.omega, 6e6, r22.pc, 4.9e6, r22.tc + j, r22.tc, 1.0 / 600.0); }, r22.tc,
       r22.tc + 28.0, "temperature K", "valid up to 369.3 K"},
      {"PRHOL", 2, [&](int j) { PRHOL(r22.omega, 7e6 + 1e4 * j, r22.pc, 4.97e6, 369.2, r22.tc, 1.0 / 600.0); }, 7e6,
       7.28e6, "pressure Pa", "", 369.2, 369.2, "temperature K"},
      {"PB16", 1, [](int j) { PB16(0, -100.0 - j, 273.15); }, 273.15 - 128.0, 273.15 - 100.0, "temperature K",
       "valid range 195 to 700 K"},
  };
  auto values = [](double lowest, double highest, std::string_view quantity_and_unit) {
    const std::size_t blank = quantity_and_unit.find(' ');
    std::string text(quantity_and_unit.substr(0, blank));
    text += " " + general(lowest);
    if (general(highest) != general(lowest)) text += " to " + general(highest);
    return text + " " + std::string(quantity_and_unit.substr(blank + 1));
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.routine) + " " + std::to_string(row.code));
    reset_message_counters();
    fresh_listing();
    {
      const SolutionRoutineSummary summary("FLTNTS");
      for (int k = 0; k < 290; ++k) row.call(k % 29);
    }
    const std::string l = listing();
    EXPECT_EQ(count_boxes(l), static_cast<std::size_t>(kRepeatedBoxes)) << l;
    EXPECT_EQ(tna_test::not_printed(l, row.routine, row.code), 290 - kRepeatedBoxes) << l;
    std::string range = "; " + values(row.lowest, row.highest, row.quantity_and_unit);
    if (*row.valid != '\0') range += std::string(", ") + row.valid;
    if (*row.second != '\0') range += "; " + values(row.second_lowest, row.second_highest, row.second);
    EXPECT_NE(tna_test::squeezed(l).find(range + " "), std::string::npos) << range << "\n" << l;
  }
}

}  // namespace
}  // namespace fluid_test
