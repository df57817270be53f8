// CSV result tables: heading and rows of node, constant, array and conductor
// items on a small two-submodel model, undefined values, failing items and
// write errors.
//
//   model  thermal index: user number       fluid index: number
//   MAIN   1: 1 "PLATE A", 2: 2, 3: 3, 4: 4   7: 10
//   SUB1   5: 3, 6: 4                         8: 20
//
// T(i) = 10 i (node 2 undefined), C(i) = 100 + i; fluid T 1.5, -0.5 and P
// 1e5, 2e5. GL 1 (3,4) and 2 (3,SUB1:4) of MAIN, GL 3 and 4 (3,4) of SUB1
// (parallel); GV 1 (SUB1:3,SUB1:4) of SUB1; link 1 from fluid 10 to fluid 20
// of MAIN. User constants MAIN: GAIN 2.5, NCOUNT 7, MODE "FAST"; SUB1: GAIN
// -0.5, UNDEF (undefined integer). Real array TAB(3,2) of MAIN, values 0.5 k.
// User entities HEAT (real), ICOUNT (integer), TAG (character).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "gv_bisection.h"
#include "modeldata/global_arrays.h"
#include "modeldata/node_lists.h"
#include "modeldata/submodel_refs.h"
#include "parameters/case_refs.h"
#include "parameters/case_statements.h"
#include "parameters/csv_columns.h"
#include "parameters/csv_conductors.h"
#include "parameters/csv_tables.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/units.h"
#include "support/fluid_model.h"
#include "support/listing.h"
#include "support/small_model.h"
#include "support/state_test.h"
#include "support/test_env.h"

namespace csvtest {

constexpr int kNT = 6, kNF = 2, kNM = 2, kDystor = 200, kCsv = 11;

using tna_test::undefined_real;

inline void build_model() {
  tna_test::SmallModel m;
  m.models = {{"MAIN", 0}, {"SUB1", 1}};
  m.thermal = {{1, 1, "PLATE A", "D"}, {1, 2, nullptr, "D"}, {1, 3, nullptr, "D"},
               {1, 4, nullptr, "D"},   {2, 3, nullptr, "D"}, {2, 4, nullptr, "D"}};
  m.fluid = {{1, 10, "TANK", "F"}, {2, 20, nullptr, "F"}};
  m.gl = {{1, 0.25}, {1, 0.5}, {2, 1.5}, {2, 2.5}};
  m.gv = {{2, 0.75, nullptr, 5, 6}};
  m.links = {{1, 1, 2, 0.125, 4.0}};  // from fluid 1 to fluid 2, listed at both ends
  m.reals = {{1, "GAIN", 2.5}, {2, "GAIN", -0.5}};
  m.ints = {{1, "NCOUNT", 0.0, 7}, {2, "UNDEF", 0.0, 2147483647}};
  m.texts = {{1, "MODE", 0.0, 0, "FAST"}};
  m.arrays = {{1, "TAB", {2, 6, 1, 2, 3, 2}}};  // real TAB(3,2)
  for (int k = 1; k <= 6; ++k) m.array_reals.push_back(0.5 * k);
  m.real_entities = {"HEAT"};
  m.int_entities = {"ICOUNT"};
  m.char_entities = {"TAG"};
  m.dystor = kDystor;
  // The compact thermal lists (neighbour, conductor) and the fluid lists.
  m.compact = {4, 1, 6, 2, 3, 1, 6, 3, 6, 4, 3, 2, 5, 3, 5, 4};
  m.compact_pointers = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0},
                        {5, 1, 0, 0, 0, 0}, {7, 2, 0, 0, 0, 0}, {11, 3, 0, 0, 0, 0}};
  m.fluid_list = {2, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  m.fluid_starts = {1, 7};
  m.local_int_constants = 2;  // NODES, NODESM
  m.lay();

  for (int i = 1; i <= kNT; ++i) {
    gar_thermalnodetemps(i) = 10.0 * i;
    gar_thermalnodecapacitances(i) = 100.0 + i;
    gar_thermalnodeuserentityvalsreal(i, 1) = 0.25 * i;
    gar_thermalnodeuserentityvalsint(i, 1) = 1000 + i;
    gar_thermalnodeuserentityvalschar(i, 1) = "T" + std::to_string(i);
  }
  gar_thermalnodetemps(2) = undefined_real();
  gar_thermalnodeuserentityvalsint(3, 1) = 2147483647;
  for (int j = 1; j <= kNF; ++j) {
    gar_fluidnodetemps(j) = j == 1 ? 1.5 : -0.5;
    gar_fluidnodepressures(j) = 1.0e5 * j;
    gar_fluidnodeuserentityvalsreal(j, 1) = 7.0 * j;
    gar_fluidnodeuserentityvalsint(j, 1) = 2000 + j;
    gar_fluidnodeuserentityvalschar(j, 1) = "F" + std::to_string(j);
  }
  LOCI(1, 1) = 4;
  LOCI(2, 1) = 3;
  LOCI(1, 2) = 2;
  LOCI(2, 2) = 1;
}

class CsvTest : public tna_test::StateTest {
 protected:
  void SetUp() override {
    plat::set_exit_throws(true);
    GLOI = GloiRecord{};
    GLOR = GlorRecord{};
    SLDINC();
    GLOI.MODEL = 1;
    GLOR.TIMEN = 1000.0;
    GLOC.PARNAM = "Hot case";
    tna_test::set_print_job("CSVJOB");
    ASSERT_EQ(plat::io::open_unit(6, "listing.txt", plat::io::Form::Formatted, "UNKNOWN"), 0);
    ASSERT_EQ(plat::io::open_unit(kCsv, "table.csv", plat::io::Form::Formatted, "UNKNOWN"), 0);
    build_model();
    reset_message_counters();
  }
  void TearDown() override {
    plat::io::close_unit(kCsv);
    plat::io::close_unit(6);
    FLAGS = FlagsRecord{};
    SPRSIZ = SprsizRecord{};
    GLOI = GloiRecord{};
    GLOR = GlorRecord{};
    SLDINC();
    plat::set_exit_throws(false);
  }
  std::string listing() { return tna_test::take_listing(dir_); }
  // The boxes SETERX prints for these messages as the first ones of a run.
  struct Msg {
    std::string text;
    int code;
    std::string routine;
    int severity = 3;
  };
  std::string boxes(const std::vector<Msg>& msgs) {
    const std::string s = tna_test::printed(dir_, [&] {
      for (const Msg& m : msgs) SETERX(m.text, m.severity, m.code, m.routine);
    });
    reset_message_counters();
    return s;
  }
  std::string table() {
    plat::io::close_unit(kCsv);
    return dir_.read("table.csv");
  }
  void check_top() { EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 1) << "work space given back"; }
  // The status of the heading of `list`, or of a row of it in a table whose
  // heading was written for another list, so that the row resolves every
  // item itself (a row of the heading's own list writes only the items the
  // heading wrote).
  int heading_or_row(const std::string& list, bool header) {
    int ierr = -1;
    if (header) {
      PARHDC(list, 1, kCsv, ierr);
      return ierr;
    }
    PARHDC("()", 1, kCsv, ierr);
    PARCSV(list, 1, 1, kCsv, ierr);
    return ierr;
  }

  // A fresh table holding the heading of `list` and a row of it, then a
  // heading of no item and a row that resolves the list's items itself; the
  // statuses of the heading and the two rows.
  struct HeadingAndRows {
    int heading = -1, row = -1, free_row = -1;
  };
  HeadingAndRows heading_and_rows(const std::string& list) {
    HeadingAndRows st;
    EXPECT_EQ(plat::io::open_unit(kCsv, "table.csv", plat::io::Form::Formatted, "UNKNOWN"), 0);
    listing();
    reset_message_counters();
    int empty = -1;
    PARHDC(list, 1, kCsv, st.heading);
    PARCSV(list, 1, 1, kCsv, st.row);
    PARHDC("()", 1, kCsv, empty);
    PARCSV(list, 2, 1, kCsv, st.free_row);
    return st;
  }

  tna_test::ScratchDir dir_{"csv"};
};

// The listing printed so far must equal the boxes of these messages (read first).
#define EXPECT_BOXES(msgs) \
  do { \
    const std::string got_ = listing(); \
    EXPECT_EQ(got_, boxes(msgs)); \
  } while (0)

std::string golden(const std::string& name) {
  std::ifstream f(tna_test::data_path("params/" + name), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

constexpr std::string_view kList =
    "(T3,T2,T:SUB1:4,P:*,C:'PLATE',L1,FT10,HEAT4,ICOUNT3,TAG:SUB1:3,GAIN,SUB1:GAIN,NCOUNT,SUB1:UNDEF,MODE,TIMEN,"
    "PARNAM,NODES,SUB1:NODES,TAB(*,2),TAB(2,1),GL(*),GL:SUB1:(3,4,2),GL(3,SUB1:4),GV(*),M(*),GP(*))";

// Heading and two rows of every kind of item, against the committed table.
TEST_F(CsvTest, HeadingAndRowsOfEveryItemKind) {
  int ierr = -1;
  PARHDC(kList, 1, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  check_top();
  PARCSV(kList, 3, 1, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  check_top();
  // Values change between rows; the base case writes 0 and a blank name an empty field.
  gar_thermalnodetemps(3) = -0.5;
  gar_linearconds(4) = undefined_real();
  GLOR.TIMEN = 0.0;
  GLOC.PARNAM = "";
  PARCSV(kList, 0, 1, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(listing(), "");
  EXPECT_EQ(table(), golden("csv_table.csv"));
}

// The columns of a table are those of its heading, whatever the references
// select when a row is written: a case renames a node chosen by its label,
// or changes the character constant that holds a node set, between the
// heading and the row. A column whose node or conductor is no longer
// selected gets "U"; a newly selected one gets no column, and the first row
// that meets it warns; items the heading did not reach get no values. Every
// case writes two rows after its change, the second one alike and silent.
TEST_F(CsvTest, ColumnsStayThoseOfTheHeading) {
  auto label = [](int node, const char* text) { gar_thermalnodelabels(node) = text; };
  auto set_mode = [](const char* text) {
    std::string pool = text;
    pool.push_back('\0');
    gar_userconstvalueschar(1) = pool;
  };
  const std::string warning =
      "Item selects entities without a column in the CSV table@Their values are not written@";
  struct Case {
    std::string list;
    std::function<void()> before, change;
    std::string header, values;  // after the three fixed columns
    std::vector<Msg> messages;
  };
  // clang-format off
  const std::vector<Case> cases = {
      // Node 3 renamed: its column keeps its place with "U", T3 and NCOUNT stay under their names.
      {"(C:'PLATE',T3,NCOUNT)", [&] { label(3, "PLATE B"); }, [&] { label(3, "PLAIN B"); },
       ",C1,C3,T3,NCOUNT", ", 1.010000E+02,U, 3.000000E+01,         7", {}},
      // A character constant that holds the node set changes.
      {"(T:MODE,GAIN)", [&] { set_mode("#3-4"); }, [&] { set_mode("#4"); },
       ",T3,T4,GAIN", ",U, 4.000000E+01, 2.500000E+00", {}},
      // A fluid node leaves the selection; the thermal one stays.
      {"(T:'TANK')", [&] { label(4, "TANK 4"); }, [] { gar_fluidnodelabels(1) = "DRAIN"; },
       ",T4,T10", ", 4.000000E+01,U", {}},
      // A node joins the selection: no column, one warning.
      {"(C:'PLATE',GAIN)", [] {}, [&] { label(4, "PLATE D"); },
       ",C1,GAIN", ", 1.010000E+02, 2.500000E+00", {{warning + "C:'PLATE'", 4, "PRCNOD", 2}}},
      // A heading that selected no node gives the item no column at all.
      {"(T:'NONE',GAIN)", [] {}, [&] { label(2, "NONE"); },
       ",GAIN", ", 2.500000E+00", {{warning + "T:'NONE'", 4, "PRCNOD", 2}}},
      // The conductor of a column is found from its other end now: its value
      // stays in its column; the one no longer selected gets "U".
      {"(GL('EDGE',*),GAIN)", [&] { label(3, "EDGE"); }, [&] { label(3, "X"), label(4, "EDGE"); },
       ",\"GL(3,4)\",\"GL(3,SUB1:4)\",GAIN", ", 2.500000E-01,U, 2.500000E+00", {}},
      {"(GL('EDGE',*))", [&] { label(4, "EDGE"); }, [&] { label(3, "EDGE"); },
       ",\"GL(4,3)\"", ", 2.500000E-01", {{warning + "GL('EDGE',*)", 4, "PRCCND", 2}}},
      // A heading that stopped at an item: its rows stop there too.
      {"(T1,ENBNDM,T3)", [] {}, [] {},
       ",T1", ", 1.000000E+01",
       {{"Unrecognised entity reference@ENBNDM", 4, "PRHCST"}, {"Error processing CSV_ENTITIES at @ENBNDM", 3, "PARHDC"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    build_model();
    listing();
    reset_message_counters();
    ASSERT_EQ(plat::io::open_unit(kCsv, "table.csv", plat::io::Form::Formatted, "UNKNOWN"), 0);
    c.before();
    int ierr = -1;
    PARHDC(c.list, 1, kCsv, ierr);
    c.change();
    for (int row = 1; row <= 2; ++row) {
      int st = -1;
      PARCSV(c.list, row, 1, kCsv, st);
      EXPECT_EQ(st, 0);
    }
    check_top();
    const std::string got = listing();
    EXPECT_EQ(got, boxes(c.messages));
    const std::string fixed = "Parameter case number,Parameter case name,Time";
    EXPECT_EQ(table(), "NORVEK 2020;  MODEL CSVJOB;  TIME 10 December 2026  13:46:52\n\n" + fixed + c.header +
                           "\n1,Hot case, 1.0000E+03" + c.values + "\n2,Hot case, 1.0000E+03" + c.values + "\n");
  }
}

// A new heading, as a table per case starts, takes the selection as it is
// then; the rows of the list of another heading are written as they resolve.
TEST_F(CsvTest, EachHeadingFixesItsOwnColumns) {
  constexpr std::string_view kLabels = "(C:'PLATE')";
  int ierr = -1;
  PARHDC(kLabels, 1, kCsv, ierr);
  gar_thermalnodelabels(4) = "PLATE D";
  PARCSV(kLabels, 1, 1, kCsv, ierr);
  listing();
  PARHDC(kLabels, 1, kCsv, ierr);
  PARCSV(kLabels, 2, 1, kCsv, ierr);
  PARCSV("(C:'PLATE',T1)", 3, 1, kCsv, ierr);
  EXPECT_EQ(listing(), "");
  const std::string heading = "NORVEK 2020;  MODEL CSVJOB;  TIME 10 December 2026  13:46:52\n\n";
  const std::string fixed = "Parameter case number,Parameter case name,Time";
  EXPECT_EQ(table(), heading + fixed + ",C1\n1,Hot case, 1.0000E+03, 1.010000E+02\n" + heading + fixed +
                         ",C1,C4\n2,Hot case, 1.0000E+03, 1.010000E+02, 1.040000E+02\n"
                         "3,Hot case, 1.0000E+03, 1.010000E+02, 1.040000E+02, 1.000000E+01\n");
}

TEST_F(CsvTest, EmptyListsAndEmptyItemsGiveTheFixedColumnsOnly) {
  int ierr = -1;
  PARHDC("(,T1,,)", 1, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  PARCSV("()", 1234, 1, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(table(),
            "NORVEK 2020;  MODEL CSVJOB;  TIME 10 December 2026  13:46:52\n\n"
            "Parameter case number,Parameter case name,Time,T1\n"
            "1234,Hot case, 1.0000E+03\n");
}

// A header item that fails ends the header line; a row item that fails
// leaves that row short and the next row is whole.
TEST_F(CsvTest, FailingItemsCutTheHeaderAndTheRowShort) {
  int ierr = -1;
  PARHDC("(T1,ENBNDM,T3)", 1, kCsv, ierr);
  EXPECT_EQ(ierr, 3);
  EXPECT_BOXES((std::vector<Msg>{{"Unrecognised entity reference@ENBNDM", 4, "PRHCST"},
                                 {"Error processing CSV_ENTITIES at @ENBNDM", 3, "PARHDC"}}));
  // The status letter D is a fluid-only code for the heading, an invalid one for a row.
  PARCSV("(T1,D10,T3)", 5, 1, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_BOXES((std::vector<Msg>{{"Invalid or unrecognised entity type@D10", 2, "PRCNOD"}}));
  PARCSV("(T1,T3)", 6, 1, kCsv, ierr);
  EXPECT_EQ(table(),
            "NORVEK 2020;  MODEL CSVJOB;  TIME 10 December 2026  13:46:52\n\n"
            "Parameter case number,Parameter case name,Time,T1\n"
            "5,Hot case, 1.0000E+03, 1.000000E+01\n"
            "6,Hot case, 1.0000E+03, 1.000000E+01, 3.000000E+01\n");
  check_top();
}

// Messages of the item writers, each with its text, code and routine.
TEST_F(CsvTest, ItemWriterMessages) {
  struct Case {
    std::string list;
    bool header;
    std::vector<Msg> expect;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"(NOSUB:GAIN)", true,
       {{"Unrecognised submodel name@NOSUB:GAIN", 1, "PRHCST"},
        {"Error processing CSV_ENTITIES at @NOSUB:GAIN", 3, "PARHDC"}}},
      {"(INBNDM)", false, {{"Unrecognised constant name - INBNDM", 1, "PRCCCT"}}},
      {"(NOARR(1))", true,
       {{"Unrecognised array name@NOARR(1)", 3, "PRHARR"}, {"Error processing CSV_ENTITIES at @NOARR(1)", 3, "PARHDC"}}},
      {"(NOSUB:TAB(1,1))", false, {{"Unrecognised submodel name@NOSUB:TAB(1,1)", 1, "PRCARR"}}},
      {"(T(1,2))", true,
       {{"Invalid entity type - not a conductor", 1, "PRHCND"},
        {"No matching conductors found@T(1,2)", 2, "PRHCND"},
        {"Error processing CSV_ENTITIES at @T(1,2)", 3, "PARHDC"}}},
      {"(T(1,2))", false, {{"Invalid entity type - not a conductor@T(1,2)", 1, "PRCCND"}}},
      {"(GL(3,4,2))", true,
       {{"No matching conductors found@GL(3,4,2)", 2, "PRHCND"},
        {"Error processing CSV_ENTITIES at @GL(3,4,2)", 3, "PARHDC"}}},
      {"(GL(3,4,2))", false, {{"No matching conductors found@GL(3,4,2)", 3, "PRCCND"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    listing();
    reset_message_counters();
    EXPECT_EQ(heading_or_row(c.list, c.header), c.header ? 3 : 0) << c.list;
    const std::string got = listing();
    EXPECT_EQ(got, boxes(c.expect)) << c.list;
    check_top();
  }
}

// A name field holds 18 characters: a longer name names no constant or
// array, even when its first 18 characters are another one's whole name.
TEST_F(CsvTest, NamesLongerThanANameFieldNameNothing) {
  gar_userconstnames(1) = "GAINABCDEFGHIJKLMN";
  gar_arraynames(1) = "TABABCDEFGHIJKLMNO";
  int ierr = -1;
  PARHDC("(GAINABCDEFGHIJKLMN,TABABCDEFGHIJKLMNO(1,2))", 1, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  PARCSV("(GAINABCDEFGHIJKLMN,TABABCDEFGHIJKLMNO(1,2))", 1, 1, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(listing(), "");

  struct Case {
    std::string list;
    bool header;
    std::vector<Msg> expect;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"(GAINABCDEFGHIJKLMNX)", true,
       {{"Unrecognised entity reference@GAINABCDEFGHIJKLMNX", 4, "PRHCST"},
        {"Error processing CSV_ENTITIES at @GAINABCDEFGHIJKLMNX", 3, "PARHDC"}}},
      {"(GAINABCDEFGHIJKLMNX)", false, {{"Unrecognised constant name - GAINABCDEFGHIJKLMNX", 1, "PRCCCT"}}},
      {"(NLOOPXXXXXXXXXXXXXXX)", false, {{"Unrecognised constant name - NLOOPXXXXXXXXXXXXXXX", 1, "PRCCCT"}}},
      {"(TABABCDEFGHIJKLMNOX(1,2))", true,
       {{"Unrecognised array name@TABABCDEFGHIJKLMNOX(1,2)", 3, "PRHARR"},
        {"Error processing CSV_ENTITIES at @TABABCDEFGHIJKLMNOX(1,2)", 3, "PARHDC"}}},
      {"(TABABCDEFGHIJKLMNOX(1,2))", false, {{"Unrecognised array name@TABABCDEFGHIJKLMNOX(1,2)", 3, "PRCARR"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    listing();
    reset_message_counters();
    EXPECT_EQ(heading_or_row(c.list, c.header), c.header ? 3 : 0) << c.list;
    const std::string got = listing();
    EXPECT_EQ(got, boxes(c.expect)) << c.list;
    check_top();
  }
  EXPECT_NE(table().find("\"TABABCDEFGHIJKLMNO(1,2)\"\n1,Hot case, 1.0000E+03, 2.500000E+00, 2.000000E+00\n"),
            std::string::npos);
}

// A GF runs from its first node to its second, and the connection lists hold
// it negated at its first node. A table's GF item names the first node first
// and selects the same conductors in its heading and in its rows, whether the
// ends are thermal or fluid nodes; the item named the other way round selects
// nothing in either. GF(*) gives each GF one column.
TEST_F(CsvTest, GfItemsSelectTheSameConductorsInHeadingAndRow) {
  tna_test::FluidModel fm;
  fm.thermal(1, 'D', 10.0).thermal(2, 'D', 20.0);
  fm.fluid(10);
  fm.fluid(20);
  fm.gf(1, 2, 0.5);
  fm.gf(10, 1, 0.25);
  fm.gf(2, 20, 0.125);
  fm.build(kDystor);
  struct Case {
    std::string item;
    std::string header, values;  // after the three fixed columns; empty: nothing selected
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"GF(1,2)", ",\"GF(1,2)\"", ", 5.000000E-01"},
      {"GF(10,1)", ",\"GF(10,1)\"", ", 2.500000E-01"},
      {"GF(2,20)", ",\"GF(2,20)\"", ", 1.250000E-01"},
      {"GF('',*)", ",\"GF(10,1)\",\"GF(1,2)\",\"GF(2,20)\"", ", 2.500000E-01, 5.000000E-01, 1.250000E-01"},
      {"GF(*)", ",\"GF(10,1)\",\"GF(1,2)\",\"GF(2,20)\"", ", 2.500000E-01, 5.000000E-01, 1.250000E-01"},
      {"GF(2,1)", "", ""},
      {"GF(1,10)", "", ""},
      {"GF(20,2)", "", ""},
      {"GF(1,2,2)", "", ""},
  };
  // clang-format on
  const std::string heading = "NORVEK 2020;  MODEL CSVJOB;  TIME 10 December 2026  13:46:52\n\n";
  const std::string fixed = "Parameter case number,Parameter case name,Time";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const HeadingAndRows st = heading_and_rows("(" + c.item + ")");
    EXPECT_EQ(st.row, 0);
    EXPECT_EQ(st.free_row, 0);
    check_top();
    const bool none = c.header.empty();
    EXPECT_EQ(st.heading, none ? 3 : 0);
    const std::string got = listing();
    EXPECT_EQ(got, none ? boxes({{"No matching conductors found@" + c.item, 2, "PRHCND"},
                                 {"Error processing CSV_ENTITIES at @" + c.item, 3, "PARHDC"},
                                 {"No matching conductors found@" + c.item, 3, "PRCCND"}})
                        : "");
    EXPECT_EQ(table(), heading + fixed + c.header + "\n1,Hot case, 1.0000E+03" + c.values + "\n" + heading + fixed +
                           "\n2,Hot case, 1.0000E+03" + c.values + "\n");
  }
}

// A conductor item of a table and a statement with the same reference take
// the same conductors: the heading names them, a row of the heading's list
// and a row that resolves the item itself hold their values (never "U"), and
// a CHANGE changes exactly them. Each form gives the item, the names of its
// columns and, where it is not CHANGE <item> = -1.0, the statement lines
// (a GF is named from its second node in a statement). number_items() gives
// every item of every kind its own index as its value, so that a row tells
// which items it wrote.
struct ConductorForm {
  std::string item;
  std::string columns;  // after the three fixed columns
  std::string statement = "";
};

class ConductorFormsTest : public CsvTest {
 protected:
  void expect_forms_agree(const std::vector<ConductorForm>& forms, const std::function<void()>& number_items);
};

void ConductorFormsTest::expect_forms_agree(const std::vector<ConductorForm>& forms,
                                            const std::function<void()>& number_items) {
  const std::string fixed = "Parameter case number,Parameter case name,Time";
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  };
  for (const ConductorForm& f : forms) {
    SCOPED_TRACE(f.item);
    number_items();
    const HeadingAndRows st = heading_and_rows("(" + f.item + ")");
    EXPECT_EQ(st.heading, 0);
    EXPECT_EQ(st.row, 0);
    EXPECT_EQ(st.free_row, 0);
    check_top();
    EXPECT_EQ(listing(), "") << "no message";
    const std::vector<std::string> rows = lines(table());
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[2], fixed + f.columns);
    const std::string start1 = "1,Hot case, 1.0000E+03", start2 = "2,Hot case, 1.0000E+03";
    ASSERT_EQ(rows[3].substr(0, start1.size()), start1);
    ASSERT_EQ(rows[7].substr(0, start2.size()), start2);
    const std::string values = rows[3].substr(start1.size());
    EXPECT_EQ(rows[7].substr(start2.size()), values) << "the row of the heading's list and the free row";
    std::vector<int> written;
    for (std::size_t at = 0; at < values.size();) {
      const std::size_t next = values.find(',', at + 1);
      const std::string v = values.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      written.push_back(v == "U" ? -1 : static_cast<int>(std::stod(v)));
      at = next == std::string::npos ? values.size() : next;
    }
    // The statement.
    const std::string statement = f.statement.empty() ? "CHANGE " + f.item + " = -1.0\n" : f.statement;
    plat::io::close_unit(3);
    { std::ofstream("CASES.PAR", std::ios::binary) << statement; }
    ASSERT_EQ(plat::io::open_unit(3, "CASES.PAR", plat::io::Form::Formatted, "OLD"), 0);
    int nerr = -1, eof = 0, length = 0;
    plat::Text<256> next;
    PARAMC(3, 6, nerr, eof, next.ref(), length);
    plat::io::close_unit(3);
    EXPECT_EQ(nerr, 0);
    listing();
    std::string name;
    const plat::Array1<double>* kinds[] = {&gar_linearconds,           &gar_radiativeconds,
                                           &gar_fluidicconds,          &gar_vfacconds,
                                           &gar_massflowlinkflowrates, &gar_massflowlinkfittinglosses};
    const int code = csv::classify(f.item, name).code;
    ASSERT_TRUE(code >= 42 && code <= 47);
    const plat::Array1<double>& kind = *kinds[code - 42];
    std::vector<int> changed;
    for (int k = 1; k <= kind.size(); ++k)
      if (kind(k) == -1.0) changed.push_back(k);
    std::sort(written.begin(), written.end());
    EXPECT_EQ(changed, written) << "the statement's conductors and the table's";
  }
}

// The sequence number of a conductor counts the conductors between the same
// two nodes owned by the model whose conductors the reference searches: one
// model, whatever models the node references span, as a reference with a
// sequence number never searches more. Thermal and fluid ends, GL, GR, GF,
// mass-flow links, with and without submodel paths, node ranges and the
// wildcard forms. MAIN: thermal 1, 2, 3 and fluid 50, 51; SUB1: thermal 11,
// 12 and fluid 60, 61. The connection lists come from the model-data
// builders, which keep a node's conductors in the order of the pairs: the
// third GL (1,2) follows a GL (1,3) in node 1's list, and so is the first of
// a new run.
TEST_F(ConductorFormsTest, ConductorReferencesSelectAlikeOverSeveralModels) {
  tna_test::FluidModel fm;
  const int sub = fm.submodel("SUB1");
  fm.thermal(1, 'D', 0.0).thermal(2, 'D', 0.0).thermal(3, 'D', 0.0);
  fm.thermal(11, 'D', 0.0, 0.0, sub).thermal(12, 'D', 0.0, 0.0, sub);
  fm.fluid(50);
  fm.fluid(51);
  fm.fluid(60, sub);
  fm.fluid(61, sub);
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{
           {1, 2}, {1, 2}, {1, 3}, {1, 2}, {2, 3}, {3, 50}, {3, 50}, {1, 11}, {1, 11}, {11, 12}, {11, 12}, {12, 60}})
    fm.gl(a, b, 0.0);
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{{1, 2}, {1, 2}, {11, 12}, {11, 12}}) fm.gr(a, b, 0.0);
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{{1, 2}, {1, 2}, {50, 3}, {50, 3}, {11, 12}, {11, 12}})
    fm.gf(a, b, 0.0);
  fm.link(50, 51, 0.0);
  fm.link(50, 51, 0.0);
  fm.link(60, 61, 0.0);
  fm.build(kDystor);
  auto number_items = [] {
    for (auto* v : {&gar_linearconds, &gar_radiativeconds, &gar_fluidicconds, &gar_massflowlinkflowrates,
                    &gar_massflowlinkfittinglosses})
      for (int k = 1; k <= v->size(); ++k) (*v)(k) = k;
  };
  // clang-format off
  const std::vector<ConductorForm> forms = {
      {"GL(1,2)", ",\"GL(1,2)\",\"GL(1,2,2)\",\"GL(1,2)\""},
      {"GL(1,2,2)", ",\"GL(1,2,2)\""},
      {"GL(2,1,2)", ",\"GL(2,1,2)\""},
      {"GL(1,SUB1:11,2)", ",\"GL(1,SUB1:11,2)\""},
      {"GL(*,*,2)", ",\"GL(1,SUB1:11,2)\",\"GL(1,2,2)\",\"GL(3,50,2)\""},
      {"GL('#1-3',*,2)", ",\"GL(1,SUB1:11,2)\",\"GL(1,2,2)\",\"GL(3,50,2)\""},
      {"GL(*,'#11-12;SUB1:11-12',2)", ",\"GL(1,SUB1:11,2)\""},
      {"GL:SUB1:(11,12,2)", ",\"GL:SUB1:(11,12,2)\""},
      {"GL:SUB1:(*,*,2)", ",\"GL:SUB1:(11,12,2)\""},
      {"GL:SUB1:(11,12,2)", ",\"GL:SUB1:(11,12,2)\"", "GET SUB1\nCHANGE GL(11,12,2) = -1.0\n"},
      {"GL(*)", ",\"GL(1,SUB1:11)\",\"GL(1,SUB1:11,2)\",\"GL(1,2)\",\"GL(1,2,2)\",\"GL(1,3)\",\"GL(1,2)\",\"GL(2,3)\","
                "\"GL(3,50)\",\"GL(3,50,2)\",\"GL:SUB1:(11,12)\",\"GL:SUB1:(11,12,2)\",\"GL:SUB1:(12,60)\""},
      {"GL(*-ONLY)", ",\"GL(1,SUB1:11)\",\"GL(1,SUB1:11,2)\",\"GL(1,2)\",\"GL(1,2,2)\",\"GL(1,3)\",\"GL(1,2)\","
                     "\"GL(2,3)\",\"GL(3,50)\",\"GL(3,50,2)\""},
      // A fluid end: the conductor is found from the thermal node and from the fluid node.
      {"GL(3,50,2)", ",\"GL(3,50,2)\""},
      {"GL(50,3,2)", ",\"GL(50,3,2)\""},
      {"GL:SUB1:(60,12)", ",\"GL:SUB1:(60,12)\""},
      {"GR(1,2,2)", ",\"GR(1,2,2)\""},
      {"GR(*)", ",\"GR(1,2)\",\"GR(1,2,2)\",\"GR:SUB1:(11,12)\",\"GR:SUB1:(11,12,2)\""},
      {"GF(1,2,2)", ",\"GF(1,2,2)\"", "CHANGE GF(2,1,2) = -1.0\n"},
      {"GF(50,3,2)", ",\"GF(50,3,2)\"", "CHANGE GF(3,50,2) = -1.0\n"},
      {"GF:SUB1:(11,12,2)", ",\"GF:SUB1:(11,12,2)\"", "CHANGE GF:SUB1:(12,11,2) = -1.0\n"},
      {"GF(*)", ",\"GF(1,2)\",\"GF(1,2,2)\",\"GF(50,3)\",\"GF(50,3,2)\",\"GF:SUB1:(11,12)\",\"GF:SUB1:(11,12,2)\""},
      {"M(50,51,2)", ",\"M(50,51,2)\""},
      {"M(*)", ",\"M(50,51)\",\"M(50,51,2)\",\"M:SUB1:(60,61)\""},
      {"M:SUB1:(*,*)", ",\"M:SUB1:(60,61)\""},
      {"GP(50,51)", ",\"GP(50,51)\",\"GP(50,51,2)\""},
      {"GP(*,*,2)", ",\"GP(50,51,2)\""},
  };
  // clang-format on
  expect_forms_agree(forms, number_items);
}

// Conductors of several models between the same two nodes, and view-factor
// pairs of several models. MAIN holds SUB1, which holds SUB2; thermal nodes
// MAIN 1, 2, SUB1 3, 4, SUB2 5. Between SUB1:3 and SUB1:SUB2:5 run a GL of
// MAIN and two GL of SUB1, met in one run of each node's list: a column is
// named from its owner's model and numbered among that model's conductors,
// so that its name, as an item or a statement, selects it alone. GV: MAIN
// (1,2), (2,1), (SUB1:4,1), SUB1 (SUB1:3,SUB1:4) twice. Over both models the
// pairs are not in ascending order; the two-key bisection that searches them
// still finds SUB1's pairs, in the heading, the rows and the statements
// alike, while MAIN's (SUB1:4,1) lies where none of its searches can find it
// and is found only over MAIN's own pairs.
TEST_F(ConductorFormsTest, ConductorsOfSeveralModelsBetweenTheSameNodes) {
  tna_test::SmallModel m;
  m.models = {{"MAIN", 0}, {"SUB1", 1}, {"SUB2", 2}};
  m.thermal = {
      {1, 1, nullptr, "D"}, {1, 2, nullptr, "D"}, {2, 3, nullptr, "D"}, {2, 4, nullptr, "D"}, {3, 5, nullptr, "D"}};
  m.gl = {{1, 0.0}, {2, 0.0}, {2, 0.0}};
  m.gv = {{1, 0.0, nullptr, 1, 2},
          {1, 0.0, nullptr, 2, 1},
          {1, 0.0, nullptr, 4, 1},
          {2, 0.0, nullptr, 3, 4},
          {2, 0.0, nullptr, 3, 4}};
  m.compact = {5, 1, 5, 2, 5, 3, 3, 1, 3, 2, 3, 3};
  m.compact_pointers = {
      {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 3, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {7, 3, 0, 0, 0, 0}};
  m.dystor = kDystor;
  m.lay();
  auto number_items = [] {
    for (auto* v : {&gar_linearconds, &gar_vfacconds})
      for (int k = 1; k <= v->size(); ++k) (*v)(k) = k;
  };
  // clang-format off
  const std::vector<ConductorForm> forms = {
      {"GL(*)", ",\"GL(SUB1:3,SUB1:SUB2:5)\",\"GL:SUB1:(3,SUB2:5)\",\"GL:SUB1:(3,SUB2:5,2)\""},
      {"GL(*-ONLY)", ",\"GL(SUB1:3,SUB1:SUB2:5)\""},
      {"GL(SUB1:3,SUB1:SUB2:5)", ",\"GL(SUB1:3,SUB1:SUB2:5)\""},
      {"GL:SUB1:(3,SUB2:5)", ",\"GL:SUB1:(3,SUB2:5)\",\"GL:SUB1:(3,SUB2:5,2)\""},
      {"GL:SUB1:(3,SUB2:5,2)", ",\"GL:SUB1:(3,SUB2:5,2)\""},
      {"GL:SUB1:(SUB2:5,3,2)", ",\"GL:SUB1:(SUB2:5,3,2)\""},
      {"GV(*)", ",\"GV(1,2)\",\"GV(2,1)\",\"GV(SUB1:3,SUB1:4)\",\"GV(SUB1:3,SUB1:4,2)\""},
      {"GV(*-ONLY)", ",\"GV(1,2)\",\"GV(2,1)\",\"GV(SUB1:4,1)\""},
      {"GV(SUB1:4,1)", ",\"GV(SUB1:4,1)\""},
      {"GV:SUB1:(*)", ",\"GV:SUB1:(3,4)\",\"GV:SUB1:(3,4,2)\""},
      {"GV:SUB1:(3,4,2)", ",\"GV:SUB1:(3,4,2)\""},
  };
  // clang-format on
  expect_forms_agree(forms, number_items);
}

// The heading of a GV item and the search of its rows and statements take
// the same view factors in the same order, and both take what the two-key
// bisection of every pair (a, b) of A x B finds over the table's pairs (from
// the first of the equal pairs where it ends, the group, or the seq-th pair
// when it is the same pair), on random tables: ascending as one model's, or several ascending
// runs as over several models (out of order over the whole range, where the
// bisection misses some pairs); long tables against short lists and short
// tables against long ones; node lists in any order with repeats; sequence
// numbers; sub-ranges. The nodes are the fixture's, named from MAIN.
TEST_F(CsvTest, ViewFactorHeadingAndRowsTakeWhatTheBisectionOfEachPairFinds) {
  const std::vector<std::string> node_names = {"", "1", "2", "3", "4", "SUB1:3", "SUB1:4", "10", "SUB1:20"};
  std::mt19937 rng(4747);
  auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 1500; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const bool several = trial % 2 == 1, long_table = trial % 3 == 0;
    std::vector<int> pairs;
    for (int run = several ? r(2, 6) : 1; run > 0; --run) {
      std::vector<std::pair<int, int>> own(static_cast<std::size_t>(long_table ? r(20, 120) : r(1, 12)));
      for (auto& p : own) p = {r(1, kNT + kNF), r(1, kNT + kNF)};
      std::sort(own.begin(), own.end());
      for (const auto& [x, y] : own) pairs.insert(pairs.end(), {x, y});
    }
    std::vector<int> a(static_cast<std::size_t>(long_table ? r(1, 3) : r(1, 12)));
    std::vector<int> b(static_cast<std::size_t>(long_table ? r(1, 3) : r(1, 12)));
    for (int& x : a) x = r(1, kNT + kNF);
    for (int& y : b) y = r(1, kNT + kNF);
    const int n = static_cast<int>(pairs.size() / 2);
    const bool whole = trial % 4 < 2;
    const int first = whole ? 1 : r(1, n), last = whole ? n : r(first, n), seq = r(0, 3);

    std::vector<int> items;
    std::string names;
    for (const auto& [item, k] : params_test::gv_by_bisection(pairs, a, b, seq, first, last)) {
      items.push_back(item);
      names += ",\"GV(" + node_names[static_cast<std::size_t>(pairs[2 * item - 2])] + "," +
               node_names[static_cast<std::size_t>(pairs[2 * item - 1])] + (k == 1 ? "" : "," + std::to_string(k)) +
               ")\"";
    }
    const ParCondSearch search = params_test::search_of(a, b, seq, first, last);
    const plat::Vec1<const int> table_pairs(pairs.data(), static_cast<int>(pairs.size()));

    std::vector<int> out(items.size() + 1, 0);
    int nout = 0, status = -1;
    PARGGV(search, table_pairs, plat::Vec1<int>(out.data(), static_cast<int>(out.size())), nout, status);
    EXPECT_EQ(status, 0);
    out.resize(static_cast<std::size_t>(nout));
    EXPECT_EQ(out, items) << "the rows' search";

    ASSERT_EQ(plat::io::open_unit(kCsv, "table.csv", plat::io::Form::Formatted, "UNKNOWN"), 0);
    std::vector<int> columns;
    int ierr = -1, found = 0;
    PRHGGV(search, table_pairs, 1, "GV", kCsv, ierr, found, &columns);
    plat::io::end_line(kCsv);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(found, items.empty() ? 0 : 1);
    EXPECT_EQ(columns, items) << "the heading's columns";
    EXPECT_EQ(table(), names + "\n");
  }
  EXPECT_EQ(listing(), "");
}

// GV over a model without view-factor conductors: one message per pair searched.
TEST_F(CsvTest, ViewFactorSearchInAModelWithoutAny) {
  int ierr = 0;
  PARHDC("(GV(1,2))", 1, kCsv, ierr);
  EXPECT_EQ(ierr, 3);
  EXPECT_BOXES((std::vector<Msg>{{"Error searching node pair list@Contact Central Support", 3, "PRHGGV"},
                                 {"No matching conductors found@GV(1,2)", 2, "PRHCND"},
                                 {"Error processing CSV_ENTITIES at @GV(1,2)", 3, "PARHDC"}}));
}

TEST_F(CsvTest, ListsWithoutBracketsAreRefused) {
  int ierr = 0;
  PARHDC("T1,T2", 1, kCsv, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_BOXES((std::vector<Msg>{{"Entity list must be enclosed in brackets", 1, "PARHDC"}}));
  PARCSV("(T1,T2", 1, 1, kCsv, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_BOXES((std::vector<Msg>{{"Entity list must be enclosed in brackets@(T1,T2", 1, "PARCSV"}}));
  // The heading lines are written whatever the list; a refused row writes nothing.
  EXPECT_EQ(table(), "NORVEK 2020;  MODEL CSVJOB;  TIME 10 December 2026  13:46:52\n\n");
}

TEST_F(CsvTest, WriteErrorsAreReportedWithTheirStatus) {
  plat::io::close_unit(kCsv);
  const std::string code = "      5003";
  int ierr = 0;
  PARCSV("(T1)", 1, 1, kCsv, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_BOXES(
      (std::vector<Msg>{{"Error writing to csv file@Fortran I/O error code" + code + " returned", 2, "PARCSV"}}));
  PARHDC("(T1)", 1, kCsv, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_BOXES(
      (std::vector<Msg>{{"Error writing to csv file@Fortran I/O error code" + code + " returned", 2, "PARHDC"}}));
  // Field writers use the long form.
  PRCCCR(1.0, kCsv, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_BOXES(
      (std::vector<Msg>{{"Error writing to csv file@Fortran I/O error code" + code +
                             " returned. Possible causes are network error, disc full, or record being written "
                             "is too long.",
                         1, "PRCCCR"}}));
}

// A table on a stream whose writes fail (a full device): WRITEH only adds
// to the pending line, so the failure shows when a line is ended and handed
// to the file; the heading and the row report it with the status of the
// failed write (before: status 0 and no message, the lines lost), and every
// later piece of the failed unit is refused at once. Each box names the
// table's file in its Info part (a unit connected to no file, above, names
// none).
TEST_F(CsvTest, TableOnAFailingStreamReportsItsLines) {
  const std::string full =
      "Error writing to csv file@Fortran I/O error code        28 returned@File name = \"/dev/full\"";
  struct Case {
    const char* name;
    bool heading;  // the heading first, else a row on a fresh table
  } const cases[] = {{"heading", true}, {"row", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(plat::io::open_unit(kCsv, "/dev/full", plat::io::Form::Formatted, "UNKNOWN"), 0);
    int ierr = 0;
    if (c.heading) {
      PARHDC("(T1,GAIN)", 1, kCsv, ierr);
      EXPECT_EQ(ierr, 2);
      EXPECT_BOXES((std::vector<Msg>{{full, 2, "PARHDC"}}));
    }
    PARCSV("(T1,GAIN)", 1, 1, kCsv, ierr);
    EXPECT_EQ(ierr, 2);
    EXPECT_BOXES((std::vector<Msg>{{full, 2, "PARCSV"}}));
    int ios = 0;
    WRITEH(kCsv, ",x", ios, 2);
    EXPECT_EQ(ios, 28);
    PRCCCR(1.0, kCsv, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_BOXES(
        (std::vector<Msg>{{"Error writing to csv file@Fortran I/O error code        28 returned. Possible "
                           "causes are network error, disc full, or record being written is too long.@File "
                           "name = \"/dev/full\"",
                           1, "PRCCCR"}}));
    check_top();
  }
}

TEST_F(CsvTest, WorkSpaceShortage) {
  FLAGS(fw_nextdynamiccoreint) = kDystor - kNT - kNF;  // one word short of the node list
  int ierr = 0;
  PRHNOD("T", "1", 1, kCsv, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_BOXES((std::vector<Msg>{{"Insufficient dynamic core@Increase DYSTOR", 1, "PRHNOD"}}));
  PRCNOD(2, "1", "T1", 1, kCsv, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_BOXES((std::vector<Msg>{
      {"Insufficient dynamic core@Increase DYSTOR - another         1locations required", 1, "PRCNOD"}}));
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), kDystor - kNT - kNF);
}

// An empty stored text (its delimiter right at its start) is a value like any
// other: written as two adjacent double quotes, and skipped by its length 0.
TEST_F(CsvTest, EmptyCharacterValuesAreWrittenAsEmptyTexts) {
  std::string stored;
  stored.push_back('\0');
  gar_userconstvalueschar(1) = stored;  // MODE holds the empty text
  int ierr = -1;
  PRCCST("MODE", 1, kCsv, ierr);
  EXPECT_EQ(ierr, 0);

  // A character array of three texts "AB", "" and "CD", as its pool holds them.
  std::string texts = "AB";
  texts.push_back('\0');
  texts.push_back('\0');
  texts += "CD";
  texts.push_back('\0');
  PoolElement pool[1];
  pool[0] = texts;
  const PoolView view(pool, 1);
  const int all[6] = {1, 3, 1, 1, 1, 1};
  PRCZA2(3, 1, 1, plat::Vec1<const int>(all, 6), 1, 1, view, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  PRCZA1(2, 1, 1, view, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  PRCZA1(3, 1, 1, view, kCsv, ierr);
  EXPECT_EQ(ierr, 0);
  plat::write_formatted(kCsv, "(1X)");
  EXPECT_EQ(listing(), "");
  EXPECT_EQ(table(), ",\"\",\"AB\",\"\",\"CD\",\"\",\"CD\"\n");
}

}  // namespace csvtest
