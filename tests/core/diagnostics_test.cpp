#include "core/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "modeldata/submodel_refs.h"
#include "platform/process.h"
#include "platform/units.h"
#include "support/listing.h"
#include "support/small_model.h"
#include "support/state_test.h"
#include "support/test_env.h"

namespace {

const std::string kBlank = "@" + std::string(26, ' ');

using tna_test::split_lines;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs each case with the listing (unit 6) on a file of a scratch folder,
// the steering constants at their plain values and fresh message counters.
class Diagnostics : public tna_test::StateTest {
 protected:
  void SetUp() override {
    plat::set_exit_throws(true);
    GLOI.MLEVEL = 0;
    GLOI.MSHORT = 0;
    GLOI.TRACE = 0;
    PRTINF(2) = 1;
    reset_message_counters();
    ASSERT_EQ(plat::io::open_unit(6, "listing.txt", plat::io::Form::Formatted, "UNKNOWN"), 0);
  }
  void TearDown() override {
    plat::io::close_unit(6);
    plat::io::close_unit(13);
    plat::set_exit_throws(false);
    GLOI = GloiRecord{};
  }
  // Everything written to the listing since the last call; the listing
  // then starts again on an empty file.
  std::string listing() { return tna_test::take_listing(dir_); }
  // Exit status of a call that must end the process.
  template <class F>
  int exit_status(F f) {
    try {
      f();
    } catch (const plat::ProcessExit& e) {
      return e.status;
    }
    return -1;
  }
  // Text rows of one box: the rows between row 5 and row 10.
  static std::vector<std::string> text_rows(const std::string& box) {
    std::vector<std::string> l = split_lines(box);
    if (l.size() < 10) return {"<short box>"};
    return std::vector<std::string>(l.begin() + 5, l.end() - 5);
  }

  tna_test::ScratchDir dir_{"diag"};
};

TEST_F(Diagnostics, MissingNloopOfSteadyStateIsTheExactBoxAndEndsWithStatusOne) {
  const std::string msg =
      "SOLVFM: Control constant NLOOP not specified@See User Manual description of SOLVFM for a list of "
      "required control constants";
  plat::Text<255> field(msg);
  const int status = exit_status([&] { SETERX(field.view(), 4, 1, "SOLVFM"); });
  EXPECT_EQ(status, 1);
  // The fatal end closed the listing; the box is complete in the file.
  EXPECT_EQ(dir_.read("listing.txt"), read_file(tna_test::data_path("diagnostics/solvfm_nloop_missing.txt")));
  EXPECT_EQ(PRTINF(2), 1 + 13);
}

TEST_F(Diagnostics, PartsLabelsNewLinesAndWrapping) {
  const std::string P = "@     Problem............: ";
  const std::string A = "@     Current action.....: ";
  const std::string I = "@     Info...............: ";
  const std::string C = "@     Context............: ";
  const std::string x45(45, 'x');
  struct Case {
    const char* what;
    std::string message;
    std::vector<std::string> rows;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"no @: Problem only", "Alpha", {P + "Alpha"}},
      {"one @: second part continues the Problem", "Alpha@Beta", {P + "Alpha", kBlank + "Beta"}},
      {"two @: own labels", "A@B@C", {P + "A", A + "B", I + "C"}},
      {"text after a fourth @ is dropped", "A@B@C@D@E", {P + "A", A + "B", I + "C", C + "D"}},
      {"an empty part prints nothing", "A@@C", {P + "A", I + "C"}},
      {"a part beginning with <NL> loses its label", "A@<NL>B@C", {P + "A", kBlank + "B", I + "C"}},
      {"two <NL> in a row give no empty line", "A<NL><NL>B", {P + "A", kBlank + "B"}},
      {"<NL> starts a new line", "A<NL>B@C", {P + "A", kBlank + "B", kBlank + "C"}},
      {"a blank message prints no text row", std::string(80, ' '), {}},
      {"44 characters print whole", std::string(20, 'a') + " " + std::string(23, 'b'),
       {P + std::string(20, 'a') + " " + std::string(23, 'b')}},
      {"45 characters are still cut at the last blank", std::string(40, 'a') + " " + "bbbb",
       {P + std::string(40, 'a') + " ", kBlank + "bbbb"}},
      {"no blank among characters 2..45: hard cut", x45 + "yyyyy", {P + x45, kBlank + "yyyyy"}},
      {"a blank in position 1 does not count", " " + x45 + "z", {P + " " + std::string(44, 'x'), kBlank + "xz"}},
      {"further blanks stay at the start of the next line", std::string(44, 'a') + "  bbbbb",
       {P + std::string(44, 'a') + " ", kBlank + " bbbbb"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    reset_message_counters();
    SETERX(c.message, 1, 7, "TESTER");
    EXPECT_EQ(text_rows(listing()), c.rows) << c.what;
  }
}

TEST_F(Diagnostics, FrameRowsCounterAndCode) {
  SETERX("First", 2, 1234, "ROUT  ");
  SETERX("Second", 3, -5, "R");
  const std::vector<std::string> l = split_lines(listing());
  ASSERT_EQ(l.size(), 22u);
  EXPECT_EQ(l[1], "@" + std::string(52, '-') + " | MESSAGE    1 |-");
  EXPECT_EQ(l[3], "@@@@  WARNING" + std::string(14, ' '));
  EXPECT_EQ(l[7], "@     Reference..........: (ROUT  , ***)");  // trailing blanks of the name kept
  EXPECT_EQ(l[12], "@" + std::string(52, '-') + " | MESSAGE    2 |-");
  EXPECT_EQ(l[14], "@@@@  FAILURE" + std::string(14, ' '));
  EXPECT_EQ(l[18], "@     Reference..........: (R,  -5)");
  EXPECT_EQ(l[20], "@" + std::string(70, '-'));
  EXPECT_EQ(PRTINF(2), 1 + 22);
}

TEST_F(Diagnostics, NumberFieldsAgreeWithFortranEditDescriptors) {
  // Golden I4 (counter) and I3 (code) fields written by gfortran.
  std::istringstream in(read_file(tna_test::data_path("diagnostics/int_fields.txt")));
  std::string row;
  int checked = 0;
  while (std::getline(in, row)) {
    const auto bar = row.find(" |");
    const int value = std::stoi(row.substr(0, bar));
    const std::string i3 = row.substr(bar + 2 + 11 + 1 + 4 + 1, 3);
    SETERX("X", 1, value, "R");
    const std::vector<std::string> l = split_lines(listing());
    EXPECT_EQ(l.at(7), "@     Reference..........: (R, " + i3 + ")") << value;
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

// The box number in four columns, as it always was; a longer one takes its
// columns from the dashes, so that the row keeps its length and each box
// its own number (before: "****" for every number past 9999). Both boxes,
// SETERX's (71 characters) and ERRNEW's (79).
TEST_F(Diagnostics, MessageNumberOfAnyLengthKeepsItsRow) {
  struct Row {
    long long number;
    const char* field;  // the number as the row shows it
  };
  const Row rows[] = {{1, "   1"},      {999, " 999"},      {9999, "9999"},
                      {10000, "10000"}, {123456, "123456"}, {99999999999LL, "99999999999"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    const std::size_t wider = std::string(row.field).size() - 4;
    diag_detail::seterx_calls = row.number - 1;
    SETERX("Numbered", 2, 1, "R");
    const std::string seterx_row = split_lines(listing()).at(1);
    EXPECT_EQ(seterx_row, "@" + std::string(52 - wider, '-') + " | MESSAGE " + row.field + " |-");
    EXPECT_EQ(seterx_row.size(), 71u);
    if (row.number > 123456) continue;  // as many file-error boxes before it would take long
    // ERRNEW's counter has no seam: its boxes before this one go nowhere.
    reset_message_counters();
    ASSERT_EQ(plat::io::open_discarding_unit(6, plat::io::Form::Formatted), 0);
    for (long long i = 1; i < row.number; ++i) ERRNEW("Before", 1, 1, "R");
    ASSERT_EQ(plat::io::open_unit(6, "listing.txt", plat::io::Form::Formatted, "UNKNOWN"), 0);
    ERRNEW("Numbered", 1, 1, "R");
    const std::string errnew_row = split_lines(listing()).at(1);
    EXPECT_EQ(errnew_row, "@" + std::string(60 - wider, '-') + " | MESSAGE " + row.field + " |-");
    EXPECT_EQ(errnew_row.size(), 79u);
  }
}

TEST_F(Diagnostics, MlevelSuppressesButTheNumberIsUsedUp) {
  GLOI.MLEVEL = 3;
  SETERX("Warning text", 2, 1, "R");
  SETERX("Failure text", 3, 1, "R");
  EXPECT_EQ(listing(), "");
  EXPECT_EQ(PRTINF(2), 1);
  GLOI.MLEVEL = 1;
  SETERX("Diagnostic text", 1, 1, "R");  // severity 1 <= MLEVEL: not printed
  SETERX("Warning again", 2, 1, "R");
  const std::vector<std::string> l = split_lines(listing());
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[1], "@" + std::string(52, '-') + " | MESSAGE    4 |-");
  // A fatal message is printed whatever MLEVEL says.
  GLOI.MLEVEL = 3;
  EXPECT_EQ(exit_status([] { SETERX("Fatal", 4, 1, "R"); }), 1);
  const std::vector<std::string> f = split_lines(dir_.read("listing.txt"));
  ASSERT_EQ(f.size(), 11u);
  EXPECT_EQ(f[1], "@" + std::string(52, '-') + " | MESSAGE    5 |-");
}

TEST_F(Diagnostics, MlevelOutsideItsRangeIsResetToZero) {
  for (const int bad : {-1, 4, kUndefined}) {
    GLOI.MLEVEL = bad;
    SETERX("Info", 1, 1, "R");
    EXPECT_EQ(GLOI.MLEVEL, 0) << bad;
    EXPECT_EQ(split_lines(listing()).size(), 11u) << bad;
  }
}

TEST_F(Diagnostics, MshortPrintsOnlyTheProblem) {
  GLOI.MSHORT = 1;
  SETERX("Problem text@second part@third@fourth", 3, 2, "R");
  EXPECT_EQ(text_rows(listing()), std::vector<std::string>{"@     Problem............: Problem text"});
  // A single "@" does not bring the second part back either.
  SETERX("Problem text@continuation", 3, 2, "R");
  EXPECT_EQ(text_rows(listing()), std::vector<std::string>{"@     Problem............: Problem text"});
}

TEST_F(Diagnostics, SeverityOutsideOneToFourIsFatal) {
  for (const int sev : {0, 5, -3}) {
    plat::io::remove_file("listing.txt");
    ASSERT_EQ(plat::io::open_unit(6, "listing.txt", plat::io::Form::Formatted, "UNKNOWN"), 0);
    EXPECT_EQ(exit_status([&] { SETERX("Odd severity", sev, 1, "R"); }), 1) << sev;
    EXPECT_EQ(split_lines(dir_.read("listing.txt")).at(3), "@@@@  FATAL ERROR" + std::string(10, ' ')) << sev;
  }
}

TEST_F(Diagnostics, TraceSendsBoxesToTheTraceFileOnceItIsOpen) {
  GLOI.TRACE = 1;
  // Before the trace file is open the box goes to the listing, not nowhere.
  SETERX("Early", 2, 1, "R");
  EXPECT_EQ(split_lines(listing()).size(), 11u);

  ASSERT_EQ(plat::io::open_unit(13, "run.TRA", plat::io::Form::Formatted, "UNKNOWN"), 0);
  SETERX("Traced", 2, 1, "R");
  EXPECT_EQ(exit_status([] { SETERX("Traced fatal", 4, 9, "R"); }), 1);
  EXPECT_EQ(dir_.read("listing.txt"), "");
  const std::vector<std::string> t = split_lines(dir_.read("run.TRA"));
  ASSERT_EQ(t.size(), 22u);
  EXPECT_EQ(t[5], "@     Problem............: Traced");
  EXPECT_EQ(t[11 + 3], "@@@@  FATAL ERROR" + std::string(10, ' '));
  EXPECT_EQ(t[11 + 7], "@     Reference..........: (R,   9)");
}

TEST_F(Diagnostics, FileErrorBoxHasItsOwnWidthLabelsAndCounter) {
  GLOI.MLEVEL = 3;  // never filters ERRNEW
  GLOI.MSHORT = 1;
  GLOI.TRACE = 1;
  ASSERT_EQ(plat::io::open_unit(13, "run.TRA", plat::io::Form::Formatted, "UNKNOWN"), 0);
  SETERX("uses up SETERX number 1", 2, 1, "R");
  const std::string second = std::string(52, 'w') + " tail";  // 57 characters: cut at the blank
  ERRNEW("Cannot open file@Opening unit 10@" + second + "@ctx", 1, 2, "SOPSQ ");
  ERRNEW(std::string(60, 'q'), 7, 3, "X");  // unknown type counts as 1
  const std::vector<std::string> l = split_lines(listing());
  ASSERT_EQ(l.size(), 15u + 12u);
  EXPECT_EQ(l[1], "@" + std::string(60, '-') + " | MESSAGE    1 |-");
  EXPECT_EQ(l[1].size(), 79u);
  EXPECT_EQ(l[3], "@@@@  SYSTEM ERROR" + std::string(9, ' '));
  EXPECT_EQ(l[5], "@     Problem............: Cannot open file");
  EXPECT_EQ(l[6], "@     Current action.....: Opening unit 10");
  EXPECT_EQ(l[7], "@     Comment............: " + std::string(52, 'w') + " ");
  EXPECT_EQ(l[8], kBlank + "tail");
  EXPECT_EQ(l[9], "@     Additional info....: ctx");
  EXPECT_EQ(l[11], "@     Reference..........: (SOPSQ ,   2)");
  EXPECT_EQ(l[13], "@" + std::string(78, '-'));
  EXPECT_EQ(l[15 + 1], "@" + std::string(60, '-') + " | MESSAGE    2 |-");
  EXPECT_EQ(l[15 + 3], "@@@@  SYSTEM ERROR" + std::string(9, ' '));
  EXPECT_EQ(l[15 + 5], "@     Problem............: " + std::string(53, 'q'));
  EXPECT_EQ(l[15 + 6], kBlank + std::string(7, 'q'));
  EXPECT_EQ(PRTINF(2), 1);  // the file-error box does not count lines
  for (const auto& [type, header] : std::vector<std::pair<int, std::string>>{
           {2, "@@@@  SYNTAX ERROR"}, {3, "@@@@  SEMANTIC ERROR"}, {4, "@@@@  WARNING"}}) {
    ERRNEW("m", type, 1, "R");
    EXPECT_EQ(split_lines(listing()).at(3), header + std::string(27 - header.size(), ' '));
  }
}

TEST_F(Diagnostics, UnrecoverableErrorPrintsItsTextAndEndsWithStatusOne) {
  EXPECT_EQ(exit_status([] { ERROR("SLNLEN"); }), 1);
  const std::vector<std::string> expected = {
      "",
      "",
      "",
      " @@@@ Unrecoverable error condition in module SLNLEN @@@@",
      "",
      "             @@@@ Program will terminate @@@@",
      "",
      "",
      "    @@@@ Check log file for further messages and @@@@",
      "",
      "  @@@@ Consult Norvek Program Central Support if required @@@@ ",
  };
  EXPECT_EQ(split_lines(dir_.read("listing.txt")), expected);
}

// The close-down a run driver registers as the fatal end: it records what it
// finds when it is called and returns, so the diagnostics' own exit follows.
namespace fatal_seam {
int calls = 0;
long long lines_at_call = 0;
bool on_listing_at_call = false;
void close_down() {
  ++calls;
  lines_at_call = PRTINF(2);
  on_listing_at_call = plat::io::file_name(6).find("listing.txt") != std::string::npos;
}
}  // namespace fatal_seam

TEST_F(Diagnostics, FatalPathsEndThroughTheRegisteredCloseDownOnce) {
  struct Unregister {
    ~Unregister() { set_fatal_end(nullptr); }
  } unregister;
  set_fatal_end(fatal_seam::close_down);
  struct Case {
    const char* what;
    std::function<void()> call;
    bool fatal;
    bool on_listing;  // unit 6 at the close-down: SETERX leaves the listing open, ERROR closes it first
  };
  const std::vector<Case> cases = {
      {"severity 4", [] { SETERX("Fatal@action", 4, 1, "R"); }, true, true},
      {"severity 7", [] { SETERX("Odd severity", 7, 2, "R"); }, true, true},
      {"severity 3", [] { SETERX("Failure only", 3, 3, "R"); }, false, true},
      {"ERROR", [] { ERROR("SLNLEN"); }, true, false},
  };
  for (const Case& c : cases) {
    listing();  // unit 6 on the listing file again after an exit closed it
    fatal_seam::calls = 0;
    PRTINF(2) = 1;
    EXPECT_EQ(exit_status(c.call), c.fatal ? 1 : -1) << c.what;
    EXPECT_EQ(fatal_seam::calls, c.fatal ? 1 : 0) << c.what;
    if (!c.fatal) continue;
    // The box or text was complete before the close-down started.
    EXPECT_EQ(fatal_seam::lines_at_call, PRTINF(2)) << c.what;
    EXPECT_EQ(fatal_seam::on_listing_at_call, c.on_listing) << c.what;
  }
  // Nothing registered: the same exit status without a close-down.
  set_fatal_end(nullptr);
  fatal_seam::calls = 0;
  listing();
  EXPECT_EQ(exit_status([] { SETERX("Fatal", 4, 1, "R"); }), 1);
  EXPECT_EQ(exit_status([] { fatal_end(); }), 1);
  EXPECT_EQ(fatal_seam::calls, 0);
}

// ---- Repeated messages ---------------------------------------------------

std::size_t lines_of(const std::string& text) { return split_lines(text).size(); }

// Of a message repeated n times the first kRepeatedBoxes boxes are printed
// as they always were; the rest are counted, and the count is printed when
// the solution routine returns. The message counter counts every call, and
// every line printed counts on the page.
TEST_F(Diagnostics, RepeatedMessagePrintsItsFirstBoxesAndCountsTheRest) {
  const std::string message = "Temperature out of range for specific heat function@ Node 5 in main model";
  const std::string first = tna_test::seterx_box(dir_, message, 2, 1, "PCP01 ");
  for (const int n : {1, kRepeatedBoxes, kRepeatedBoxes + 1, 40}) {
    SCOPED_TRACE(n);
    reset_message_counters();
    listing();
    PRTINF(2) = 1;
    {
      const SolutionRoutineSummary summary("FLTNTS");
      for (int i = 0; i < n; ++i) SETERX(message, 2, 1, "PCP01 ", 5);
    }
    const std::string out = listing();
    const int printed = std::min(n, kRepeatedBoxes);
    std::string boxes;
    for (int k = 1; k <= printed; ++k) boxes += tna_test::renumbered(first, k);
    EXPECT_EQ(out.substr(0, boxes.size()), boxes);
    EXPECT_EQ(tna_test::count_boxes(out), static_cast<std::size_t>(printed));
    EXPECT_EQ(tna_test::not_printed(out, "PCP01", 1), n - printed);
    const std::vector<std::string> summary(split_lines(out.substr(boxes.size())));
    if (n > kRepeatedBoxes) {
      ASSERT_EQ(summary.size(), 5u) << out;
      EXPECT_EQ(summary[0], "");
      EXPECT_EQ(summary[1],
                "    Repeated messages at the return of FLTNTS, not printed since the last summary (only the "
                "first 5 boxes of each are printed):");
      EXPECT_EQ(summary[2], "    Routine  Code  Severity   Not printed  Message");
      char row[160];
      std::snprintf(row, sizeof row, "    PCP01       1  WARNING   %12d  %s", n - printed,
                    "Temperature out of range for specific heat function; Node 5 in main model");
      EXPECT_EQ(summary[3], row);
      EXPECT_EQ(summary[4], "");
    } else {
      EXPECT_EQ(summary, std::vector<std::string>{});
    }
    EXPECT_EQ(PRTINF(2), 1 + static_cast<int>(lines_of(out)));
    SETERX("Next", 2, 9, "R");
    EXPECT_EQ(listing(), tna_test::renumbered(tna_test::seterx_box_alone("Next", 2, 9, "R"), n + 1));
  }
}

// One call that stands for n failures prints and counts exactly what n
// calls would (boxes, numbers, summary and the next box's number), at any
// MLEVEL; a count of 10^12 costs no more than its printed boxes.
TEST_F(Diagnostics, MessageMadeManyTimesOverIsThatManyCalls) {
  const std::string message = "Error searching node pair list@Contact Central Support";
  auto run = [&](long long n, bool one_call) {
    reset_message_counters();
    listing();
    {
      const SolutionRoutineSummary summary("SLCRNC");
      if (one_call) {
        SETERX(message, 3, 1, "PARGGV", n);
      } else {
        for (long long i = 0; i < n; ++i) SETERX(message, 3, 1, "PARGGV");
      }
    }
    SETERX("Next", 2, 9, "R");
    return listing();
  };
  for (const int mlevel : {0, 3}) {
    for (const long long n : {0LL, 1LL, 5LL, 6LL, 7LL, 1000LL}) {
      SCOPED_TRACE(testing::Message() << "MLEVEL " << mlevel << ", " << n << " failures");
      GLOI.MLEVEL = mlevel;
      const std::string calls = run(n, false);
      EXPECT_EQ(run(n, true), calls);
    }
  }
  GLOI.MLEVEL = 0;
  const std::string out = run(1000000000000LL, true);
  EXPECT_EQ(tna_test::count_boxes(out), static_cast<std::size_t>(kRepeatedBoxes) + 1);
  EXPECT_EQ(tna_test::not_printed(out, "PARGGV", 1), 1000000000000LL - kRepeatedBoxes);
}

// The summary's columns line up under their headings whatever the rows
// hold: the severity "DIAGNOSTIC" fills its column (before, it pushed the
// count and the message of its row one place right), and a routine name or
// a count wider than its column widens the column for every row.
TEST_F(Diagnostics, SummaryRowsLineUpUnderTheirHeadings) {
  struct Repeat {
    const char* message;
    int severity, code;
    const char* routine;
    long long not_printed;
  };
  struct Case {
    const char* what;
    std::vector<Repeat> repeats;
    std::vector<std::string> lines;  // heading and rows
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"each severity",
       {{"A note", 1, 3, "PCP01", 7}, {"A warning", 2, 12, "SLCRNC", 40}, {"A failure", 3, 1, "PARGGV", 123456}},
       {"    Routine  Code  Severity   Not printed  Message",
        "    PCP01       3  DIAGNOSTIC           7  A note",
        "    SLCRNC     12  WARNING             40  A warning",
        "    PARGGV      1  FAILURE         123456  A failure"}},
      {"a long routine name and a count of twelve digits",
       {{"Entity name invalid", 3, 3, "ParseGffEntityList", 995}, {"A note", 1, 1, "PCP01", 999999999995LL}},
       {"    Routine            Code  Severity    Not printed  Message",
        "    ParseGffEntityList    3  FAILURE             995  Entity name invalid",
        "    PCP01                 1  DIAGNOSTIC 999999999995  A note"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_message_counters();
    listing();
    {
      const SolutionRoutineSummary summary("SLCRNC");
      for (const Repeat& r : c.repeats)
        SETERX(r.message, r.severity, r.code, r.routine, r.not_printed + kRepeatedBoxes);
    }
    const std::vector<std::string> lines = split_lines(listing());
    ASSERT_GE(lines.size(), c.lines.size() + 1) << c.what;
    // The summary ends the listing: its heading and rows, then an empty line.
    const std::vector<std::string> summary(lines.end() - static_cast<std::ptrdiff_t>(c.lines.size()) - 1,
                                           lines.end() - 1);
    EXPECT_EQ(summary, c.lines);
    const std::string& heading = c.lines.front();
    const std::size_t count_end = heading.find("Not printed") + std::string("Not printed").size();
    const std::size_t text = heading.find("Message");
    for (std::size_t i = 0; i < c.repeats.size() && i + 1 < summary.size(); ++i) {
      const std::string& row = summary[i + 1];
      const std::string count = std::to_string(c.repeats[i].not_printed);
      EXPECT_EQ(row.substr(count_end - count.size(), count.size()), count) << row;
      EXPECT_EQ(row.substr(text), c.repeats[i].message) << row;
    }
  }
}

// A repeat is the same routine, code and node (whatever numbers the text
// holds: the first text stands for them), or, for a message that names no
// node, the same routine, code and text.
TEST_F(Diagnostics, RepeatsAreToldApartByRoutineCodeAndNodeOrText) {
  struct Call {
    const char* what;
    std::function<void(int)> call;
    const char* routine;
    int code;
  };
  const std::vector<Call> calls = {
      {"node 5", [](int) { SETERX("Cold@ Node 5 in main model", 2, 1, "PCP01 ", 5); }, "PCP01", 1},
      {"node 6", [](int) { SETERX("Cold@ Node 6 in main model", 2, 1, "PCP01 ", 6); }, "PCP01", 1},
      {"code 2", [](int) { SETERX("Hot@ Node 5 in main model", 2, 2, "PCP01 ", 5); }, "PCP01", 2},
      {"other routine", [](int) { SETERX("Cold@ Node 5 in main model", 2, 1, "PCP02 ", 5); }, "PCP02", 1},
      {"numbers of one node", [](int i) { SETERX("Pressure = " + std::to_string(i), 2, 1, "PROS02", 0); }, "PROS02",
       1},
      {"text A", [](int) { SETERX("Text A", 3, 1, "R"); }, "R", 1},
      {"text B", [](int) { SETERX("Text B", 3, 1, "R"); }, "R", 1},
  };
  const int rounds = kRepeatedBoxes + 2;
  {
    const SolutionRoutineSummary summary("SLCRNC");
    for (int i = 0; i < rounds; ++i)
      for (const Call& c : calls) c.call(i);
  }
  const std::string out = listing();
  EXPECT_EQ(tna_test::count_boxes(out), calls.size() * kRepeatedBoxes);
  EXPECT_EQ(tna_test::not_printed(out, "PCP01", 1), 4);
  EXPECT_EQ(tna_test::not_printed(out, "PCP01", 2), 2);
  EXPECT_EQ(tna_test::not_printed(out, "PCP02", 1), 2);
  EXPECT_EQ(tna_test::not_printed(out, "PROS02", 1), 2);
  EXPECT_EQ(tna_test::not_printed(out, "R", 1), 4);
  // The repeats of one node stand under the text of their first call.
  EXPECT_NE(out.find("  Pressure = 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  FAILURE              2  Text B\n"), std::string::npos) << out;
  // Summed up in the order of their first held-back call.
  EXPECT_LT(out.find("Cold; Node 5"), out.find("Cold; Node 6"));
}

// A box that MLEVEL suppresses is no repeat; a fatal box is always printed;
// the summary of the run comes once, before the box that ends it.
TEST_F(Diagnostics, RepeatsLeaveMlevelAndFatalBoxesAsTheyWere) {
  GLOI.MLEVEL = 2;
  for (int i = 0; i < 10; ++i) SETERX("Quiet", 2, 1, "R");
  EXPECT_EQ(listing(), "");
  GLOI.MLEVEL = 0;
  for (int i = 0; i < 10; ++i) SETERX("Quiet", 2, 1, "R");
  std::string out = listing();
  EXPECT_EQ(tna_test::count_boxes(out), static_cast<std::size_t>(kRepeatedBoxes));
  EXPECT_NE(out.find(" | MESSAGE   11 |"), std::string::npos);  // the first printed after the ten suppressed

  out.clear();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(exit_status([] { SETERX("Quiet", 4, 1, "R"); }), 1);
    out += listing();  // the exit closed the listing: it is opened again
  }
  EXPECT_EQ(tna_test::count_boxes(out), 3u);
  const std::size_t summary = out.find("Repeated messages at the end of the run");
  ASSERT_NE(summary, std::string::npos) << out;
  EXPECT_LT(summary, out.find("@@@@  FATAL ERROR"));
  EXPECT_EQ(out.find("Repeated messages", summary + 1), std::string::npos);
  EXPECT_EQ(tna_test::not_printed(out, "R", 1), 10 - kRepeatedBoxes);
  print_repeated_messages_of_run();  // the close-down after it prints nothing more
  EXPECT_EQ(listing(), "");
}

// A caller that composes its message only when it is printed asks first:
// the answer is no while its boxes are still printed (the caller then calls
// SETERX), yes for a repeat held back or a box MLEVEL quiets (counted as
// SETERX counts them), never for a fatal one.
TEST_F(Diagnostics, CountingWithoutTheMessageAgreesWithSeterx) {
  auto warn = [](double tk) {
    const OutOfRange range{"pressure", "Pa", tk, 611.0, 2.2e7};
    if (!seterx_without_box(2, 1, "PTS02 ", 7, &range)) SETERX("Pressure out of range", 2, 1, "PTS02 ", 7, &range);
  };
  {
    const SolutionRoutineSummary summary("FLTNTS");
    for (int i = 0; i < 12; ++i) warn(3.0e7 + 1000.0 * i);
    GLOI.MLEVEL = 2;
    for (int i = 0; i < 4; ++i) warn(1.0);  // quieted: no repeat, no range
    GLOI.MLEVEL = 0;
  }
  EXPECT_FALSE(seterx_without_box(4, 1, "PTS02 ", 7));
  const std::string out = listing();
  EXPECT_EQ(tna_test::count_boxes(out), static_cast<std::size_t>(kRepeatedBoxes));
  EXPECT_EQ(tna_test::not_printed(out, "PTS02", 1), 12 - kRepeatedBoxes);
  EXPECT_NE(tna_test::squeezed(out).find(
                "Pressure out of range; pressure 3e+07 to 3.0011e+07 Pa, valid range 611 to 2.2e+07 Pa"),
            std::string::npos)
      << out;
  SETERX("Next", 2, 9, "R");
  EXPECT_NE(listing().find(" | MESSAGE   17 |"), std::string::npos);
}

// The summary comes when the outermost solution routine returns, with what
// was held back since the summary before it; the run's end sums up the whole
// run. A value out of range is given with its lowest and highest values.
// The summary goes where the boxes go.
TEST_F(Diagnostics, SummariesAtTheOutermostReturnAndAtTheEndOfTheRun) {
  const std::string message = "Temperature out of range for specific heat function@ Node 5 in main model";
  auto warn = [&](double tk) {
    const OutOfRange range{"temperature", "K", tk, 273.16, 624.66};
    SETERX(message, 2, 1, "PCP01 ", 5, &range);
  };
  {
    const SolutionRoutineSummary cyclic("SOLCYC");
    for (int cycle = 0; cycle < 3; ++cycle) {
      const SolutionRoutineSummary inner("FGENFI");
      for (int i = 0; i < 7; ++i) warn(650.0 + cycle * 10 + i);
    }
    EXPECT_EQ(listing().find("Repeated"), std::string::npos);  // not before SOLCYC returns
  }
  std::string out = listing();
  EXPECT_NE(out.find("at the return of SOLCYC"), std::string::npos) << out;
  EXPECT_EQ(tna_test::not_printed(out, "PCP01", 1), 3 * 7 - kRepeatedBoxes);
  EXPECT_NE(tna_test::squeezed(out).find(
                "function; Node 5 in main model; temperature 650 to 676 K, valid range 273.16 to 624.66 K"),
            std::string::npos)
      << out;

  {
    const SolutionRoutineSummary again("FGENFI");
    warn(700.0);
    warn(630.5);
  }
  out = listing();
  EXPECT_EQ(tna_test::not_printed(out, "PCP01", 1), 2);
  EXPECT_NE(tna_test::squeezed(out).find("; temperature 630.5 to 700 K, valid range"), std::string::npos) << out;

  // Nothing held back: no summary.
  { const SolutionRoutineSummary quiet("SOLVFM"); }
  EXPECT_EQ(listing(), "");
  // Left by an exception (a fatal end in a test): no summary either.
  try {
    const SolutionRoutineSummary thrown("FGENFI");
    warn(800.0);
    throw plat::ProcessExit{1};
  } catch (const plat::ProcessExit&) {
  }
  EXPECT_EQ(listing(), "");

  GLOI.TRACE = 1;
  ASSERT_EQ(plat::io::open_unit(13, "run.TRA", plat::io::Form::Formatted, "UNKNOWN"), 0);
  print_repeated_messages_of_run();
  EXPECT_EQ(listing(), "");
  plat::io::close_unit(13);
  out = dir_.read("run.TRA");
  EXPECT_NE(out.find("at the end of the run, not printed in the whole run"), std::string::npos) << out;
  EXPECT_EQ(tna_test::not_printed(out, "PCP01", 1), 3 * 7 + 3 - kRepeatedBoxes);
  EXPECT_NE(tna_test::squeezed(out).find("; temperature 630.5 to 800 K, valid range"), std::string::npos) << out;
}

// A listing of its own (a parameter case's) shows the first boxes of each
// message again, as a reader of that listing alone needs them; the counts
// of the run go on, and the end of the run sums up what was held back on
// every listing.
TEST_F(Diagnostics, NewListingPrintsTheFirstBoxesAgain) {
  auto calls = [] {
    for (int i = 0; i < 7; ++i) SETERX("Repeated", 2, 1, "R");
    for (int i = 0; i < 2; ++i) SETERX("Twice", 2, 2, "R");
    for (int i = 0; i < 7; ++i) SETERX("About node 3 at step " + std::to_string(i), 2, 3, "R", 3);
  };
  for (int listing_number = 0; listing_number < 3; ++listing_number) {
    SCOPED_TRACE(listing_number);
    if (listing_number > 0) start_new_listing();
    calls();
    const std::string out = listing();
    EXPECT_EQ(tna_test::count_boxes(out), 2u * kRepeatedBoxes + 2u) << out;
    EXPECT_TRUE(tna_test::has_message(out, "About node 3 at step 0")) << out;
  }
  print_repeated_messages_of_run();
  const std::string end = listing();
  EXPECT_EQ(tna_test::not_printed(end, "R", 1), 3 * (7 - kRepeatedBoxes));
  EXPECT_EQ(tna_test::not_printed(end, "R", 2), 0);
  EXPECT_EQ(tna_test::not_printed(end, "R", 3), 3 * (7 - kRepeatedBoxes));
}

// The counts of repeated messages take bounded memory: a message whose text
// changes at every call (it gives the time) is forgotten once 4096 others
// came after it, instead of being kept for the whole run (before: some 200
// bytes each, 20 MB for 100,000 calls). A message that comes back within
// that many others is still counted as before; one that came back later
// prints its first boxes again.
TEST_F(Diagnostics, RepeatCountsTakeBoundedMemory) {
  constexpr std::size_t kBound = 2 * 4096 + 2;
  std::string out;
  int time = 0;
  // `n` messages each of its own, on a listing that keeps nothing.
  auto others = [&](int n) {
    out += listing();
    ASSERT_EQ(plat::io::open_discarding_unit(6, plat::io::Form::Formatted), 0);
    for (int i = 0; i < n; ++i) {
      SETERX("Warning at time " + std::to_string(time++), 2, 1, "USER");
      if (i % 512 == 0) {
        ASSERT_LE(diag_detail::remembered_messages(), kBound);
      }
    }
    ASSERT_EQ(plat::io::open_unit(6, "listing.txt", plat::io::Form::Formatted, "UNKNOWN"), 0);
  };
  SETERX("Comes back late", 2, 2, "USER");
  for (int round = 0; round < 7; ++round) {
    SETERX("Comes back within 4000", 2, 3, "USER");
    others(4000);
  }
  others(8000);
  SETERX("Comes back late", 2, 2, "USER");
  EXPECT_LE(diag_detail::remembered_messages(), kBound);
  print_repeated_messages_of_run();
  out += listing();
  std::size_t within = 0, late = 0;
  for (const tna_test::Box& b : tna_test::boxes_of(out)) {
    within += b.problem == "Comes back within 4000";
    late += b.problem == "Comes back late";
  }
  EXPECT_EQ(within, static_cast<std::size_t>(kRepeatedBoxes));
  EXPECT_EQ(tna_test::not_printed(out, "USER", 3), 7 - kRepeatedBoxes);
  EXPECT_EQ(late, 2u);
}

// A main model with two thermal nodes and a submodel SUB1 (level 1) holding
// thermal node 30 and fluid node 7, and SUB2 below SUB1 holding node 5.
class NodeContext : public Diagnostics {
 protected:
  void SetUp() override {
    Diagnostics::SetUp();
    FLAGS = FlagsRecord{};
    FLAGS(fw_numthermalnodes) = 4;  // thermal nodes
    FLAGS(fw_numfluidnodes) = 1;    // fluid nodes
    FLAGS(fw_numsubmodels) = 3;     // models
    gar_ArraySizes c;
    c.mdrows = 18;
    c.nf = 1;  // fluid nodes
    c.nm = 3;  // models
    c.nt = 4;  // thermal nodes
    gar_allocate(c);
    tna_test::set_column(md_level, {0, 1, 2});
    tna_test::set_column(md_subtreesize, {3, 2, 1});
    tna_test::set_column(md_thermalnodebase, {0, 2, 3, 4});
    tna_test::set_column(md_fluidnodebase, {0, 0, 1, 1});
    gar_modelnames(1) = "MAIN";
    gar_modelnames(2) = "SUB1";
    gar_modelnames(3) = "SUB2";
    const int nums[4] = {1, 2, 30, 5};
    for (int i = 1; i <= 4; ++i) gar_thermalnodenums(i) = nums[i - 1];
    gar_fluidnodenums(1) = 7;
    ndssmd_reset_for_tests();
  }
  void TearDown() override {
    ndssmd_reset_for_tests();
    gar_deallocate_all();
    FLAGS = FlagsRecord{};
    Diagnostics::TearDown();
  }
};

TEST_F(NodeContext, IdentityJoinsTheMessageOneBlankAfterItsText) {
  struct Case {
    int node;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {2, "Too hot@at Node 2 in main model"},
      {3, "Too hot@at Node 30 in model SUB1 (MAIN:SUB1)"},
      {4, "Too hot@at Node 5 in model SUB2 (MAIN:SUB1:SUB2)"},
      {5, "Too hot@at Node 7 in model SUB1 (MAIN:SUB1)"},
      {0, "Too hot@at"},
  };
  for (const Case& c : cases) {
    plat::Text<100> msg("Too hot@at");
    MESBLD(c.node, msg);
    EXPECT_EQ(msg.trimmed(), c.expected) << c.node;
  }
  // Cut at the end of the message; the text never spills over.
  plat::Text<20> small("Too hot@at");
  MESBLD(3, small);
  EXPECT_EQ(small.view(), "Too hot@at Node 30 i");
  plat::Text<11> full("Too hot@at");
  MESBLD(3, full);
  EXPECT_EQ(full.view(), "Too hot@at ");
}

TEST_F(NodeContext, LongPathEndsInDots) {
  // Eleven nested models with 24-character names: a path of 274 characters.
  gar_deallocate_all();
  FLAGS(fw_numthermalnodes) = 11;
  FLAGS(fw_numfluidnodes) = 0;
  FLAGS(fw_numsubmodels) = 11;
  gar_ArraySizes c;
  c.mdrows = 18;
  c.nm = 11;
  c.nt = 11;
  gar_allocate(c);
  for (int m = 1; m <= 11; ++m) {
    md_level(m) = m - 1;
    md_subtreesize(m) = 12 - m;
    gar_modelnames(m) = std::string(23, static_cast<char>('A' + m - 1)) + "x";
    gar_thermalnodenums(m) = 100 + m;
  }
  for (int m = 1; m <= 12; ++m) md_thermalnodebase(m) = m - 1;
  ndssmd_reset_for_tests();
  plat::Text<400> msg("Hot");
  MESBLD(11, msg);
  const std::string_view t = msg.trimmed();
  const std::string head = "Hot Node 111 in model " + std::string(23, 'K') + "x (";
  ASSERT_EQ(t.substr(0, head.size()), head);
  const std::string_view path = t.substr(head.size(), t.size() - head.size() - 1);
  EXPECT_EQ(path.size(), 256u);
  EXPECT_EQ(path.substr(253), "...");
  EXPECT_EQ(path.substr(0, 25), std::string(23, 'A') + "x:");
  EXPECT_EQ(t.back(), ')');
}

TEST_F(NodeContext, NodeNumberAndSubmodelQueries) {
  EXPECT_EQ(NODNUM(3), 30);
  EXPECT_EQ(NODNUM(5), 7);
  EXPECT_EQ(SUBMDN(4, "ALL"), "MAIN:SUB1:SUB2");
  EXPECT_EQ(SUBMDN(4, " "), "MAIN:SUB1:SUB2");
  EXPECT_EQ(SUBMDN(4, "ROOT"), "MAIN:SUB1");
  EXPECT_EQ(SUBMDN(1, "ROOT"), "MAIN");  // the main model's own name
  EXPECT_EQ(SUBMDN(5, "SUBMODEL"), "SUB1");
  EXPECT_EQ(SUBMDN(4, "PARENT"), "SUBMDN: Invalid argument ATTRIB");
  EXPECT_EQ(SUBMDN(6, "ALL"), "SUBMDN: Invalid node number");
  EXPECT_EQ(listing(), "");
  EXPECT_EQ(NODNUM(0), 0);  // a warning box
  const std::vector<std::string> l = split_lines(listing());
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[3], "@@@@  WARNING" + std::string(14, ' '));
  EXPECT_EQ(l[5], "@     Problem............: Invalid node number - out of range");
  EXPECT_EQ(l[7], "@     Reference..........: (NODNUM,   1)");
}

}  // namespace
