// The statements of one case read from the case file: command words and
// their abbreviations, comments, the split into reference and value, the
// kinds of reference and what each applier changes, with the exact echo,
// messages and error count.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "case_fixture.h"
#include "casedata/status_flag.h"
#include "core/char_pool.h"
#include "core/control_constants.h"
#include "modeldata/global_arrays.h"
#include "modeldata/node_lists.h"
#include "parameters/case_appliers.h"
#include "parameters/case_statements.h"

namespace paramcases_test {
namespace {

using Messages = std::vector<std::tuple<std::string, int, int, std::string>>;

// One row of the statement table: the row's text is read as a whole case, and its echo and
// messages must match the printed output exactly.
struct StatementCase {
  std::string lines;  // the case's statement lines
  std::string echo;   // the echo lines expected before the messages
  Messages messages;  // the diagnostics, in order
  // Number of errors PARAMC must report. The rows show that a message whose first number is 2 is
  // printed but not counted (the C:* and 2+1 rows expect 0), while each message with 3 counts one.
  int nerr;
  // Left null where only the output and the count matter. When set, it runs after those checks,
  // against the fixture as built for this row plus whatever the statements changed.
  std::function<void()> check;  // what the statements changed
  // Needed only when an echo is printed after the message boxes. In the GET NOSUCH row, the CHANGE
  // T1 echo follows the submodel message.
  std::string after{};          // echo lines expected after the messages
};

// Characters first..first+n-1 (one-based pool positions) of a text pool.
std::string pool_text(const plat::Array1<plat::Text<133>>& pool, int first, int n) {
  // Pool positions are one-based across 133-character records: position p is record (p-1)/133+1,
  // character (p-1)%133. For example, 134 is the first character of record 2.
  std::string s;
  for (int p = first; p < first + n; ++p) s.push_back(pool((p - 1) / 133 + 1).c[(p - 1) % 133]);
  return s;
}

// Builds on CaseTest, which supplies the case input, the fixture builder, printed() and the
// message box formatting used throughout.
class StatementsTest : public CaseTest {
 protected:
  // Reads the case from `lines` and returns what it printed.
  std::string run(const std::string& lines, int& nerr, int& eof, std::string& next) {
    // Every run goes through the text given to open_cases, and PARAMC is always called with the
    // same leading arguments 3 and 6, so rows differ only in their lines.
    open_cases(lines);
    plat::Text<256> line;
    // Starts at -1 so that if PARAMC leaves the length unset, `next` stays empty instead of taking
    // a slice of an unset buffer.
    int length = -1;
    // The returned string is everything printed while PARAMC runs: statement echoes and message
    // boxes, in the order they were written.
    const std::string out = printed([&] { PARAMC(3, 6, nerr, eof, line.ref(), length); });
    // The cast is needed because substr takes a size_t; only the first `length` characters of the
    // 256-character buffer are the kept line.
    next = length >= 0 ? std::string(line.view().substr(0, static_cast<std::size_t>(length))) : "";
    return out;
  }
};

// Each table row is run on a freshly built fixture, so the expected values in the checks are
// fixture values changed only by that row's statements.
TEST_F(StatementsTest, TableOfStatements) {
  const std::vector<StatementCase> cases = {
      // Command words, abbreviations, blanks and comments.
      {"CHANGE T1 = 2*3\n", " CHANGE  T1=2*3\n", {}, 0, [] { EXPECT_EQ(gar_thermalnodetemps(1), 6.0); }},
      {"CHA T1 = 3\n", " CHANGE  T1=3\n", {}, 0, [] { EXPECT_EQ(gar_thermalnodetemps(1), 3.0); }},
      {"C T 1=4\n", " CHANGE  T1=4\n", {}, 0, [] { EXPECT_EQ(gar_thermalnodetemps(1), 4.0); }},
      {"\n      \n  # a comment\n   S T2 * 1.5   # half as much again\n",
       " SCALE   T2*1.5\n",
       {},
       0,
       [] { EXPECT_EQ(gar_thermalnodetemps(2), 30.0); }},
      // A tab is not a blank: neither before the command nor after it.
      {"\tS T2 * 1.5\n", "", {{"Unrecognised Parameter Case command@\tS T2 * 1.5", 3, 2, "PARRD"}}, 1, nullptr},
      {"S\tT2 * 1.5\n", "", {{"Unrecognised Parameter Case command@S\tT2 * 1.5", 3, 2, "PARRD"}}, 1, nullptr},
      {"CHANGET1=3\n",
       "",
       {{"Unrecognised Parameter Case command@CHANGET1=3", 3, 2, "PARRD"}},
       1,
       [] { EXPECT_EQ(gar_thermalnodetemps(1), 10.0); }},
      {"change T1=3\n", "", {{"Unrecognised Parameter Case command@change T1=3", 3, 2, "PARRD"}}, 1, nullptr},
      {"O GL(1,2)\n", "", {{"Unrecognised Parameter Case command@O GL(1,2)", 3, 2, "PARRD"}}, 1, nullptr},
      {"ONX GL(1,2)\n", "", {{"Unrecognised Parameter Case command@ONX GL(1,2)", 3, 2, "PARRD"}}, 1, nullptr},
      {"CHANGE T1\n", " CHANGE  T1\n", {{"Invalid statement@T1", 3, 3, "PARAMC"}}, 1, nullptr},
      {"SCALE T1 = 2\n", " SCALE   T1=2\n", {{"Invalid statement@T1=2", 3, 3, "PARAMC"}}, 1, nullptr},
      // Conductors: ON, OFF and values.
      {"OF GL(1,2)\n",
       " OFF     GL(1,2)\n",
       {},
       0,
       [] {
         // OF is accepted as OFF. GL(1,2) matches both conductors joining nodes 1 and 2, so
         // entries 1 and 2 become inactive while conductor 3 stays active.
         EXPECT_EQ(gar_linearcondacts(1), "I");
         EXPECT_EQ(gar_linearcondacts(2), "I");
         EXPECT_EQ(gar_linearcondacts(3), "A");
       }},
      {"OFF GL(2,3)\nON GL(2,3)\n",
       " OFF     GL(2,3)\n ON      GL(2,3)\n",
       {},
       0,
       [] { EXPECT_EQ(gar_linearcondacts(3), "A"); }},
      {"CHANGE GL(1,2) = OFF\n", " CHANGE  GL(1,2)=OFF\n", {}, 0, [] { EXPECT_EQ(gar_linearcondacts(2), "I"); }},
      {"ON GV(1,2)\n", " ON      GV(1,2)\n", {{"Cannot change status of GVs", 3, 9, "PARCND"}}, 1, nullptr},
      {"GET SUB1\nOFF GP('#12',13)\n",
       " GET     SUB1\n OFF     GP('#12',13)\n",
       {{"Cannot change status of GPs", 3, 10, "PARCND"}},
       1,
       [] { EXPECT_EQ(gar_massflowlinkstatuses(1), "A"); }},
      {"OFF GP(1,2)\n", " OFF     GP(1,2)\n", {{"Cannot change status of GPs", 3, 10, "PARCND"}}, 1, nullptr},
      // Node 12 of SUB1 is a thermal node; its fluid node 12 needs the "#" list.
      {"GET SUB1\nOFF M(12,13)\n",
       " GET     SUB1\n OFF     M(12,13)\n",
       {{"No matching conductors found", 3, 11, "PARCND"}},
       1,
       nullptr},
      {"GET SUB1\nOFF M('#12',13)\n",
       " GET     SUB1\n OFF     M('#12',13)\n",
       {},
       0,
       [] { EXPECT_EQ(gar_massflowlinkstatuses(1), "I"); }},
      {"OFF GL(1,3)\n", " OFF     GL(1,3)\n", {{"No matching conductors found", 3, 11, "PARCND"}}, 1, nullptr},
      {"OFF GL\n", " OFF     GL\n", {{"Invalid conductor reference@GL", 3, 2, "PARAMC"}}, 1, nullptr},
      {"CHANGE GL(1,2) = 7\n",
       " CHANGE  GL(1,2)=7\n",
       {},
       0,
       [] {
         // A two-index reference sets every conductor between the pair. Conductor 3, which joins
         // nodes 2 and 3, keeps its fixture value 1.5.
         EXPECT_EQ(gar_linearconds(1), 7.0);
         EXPECT_EQ(gar_linearconds(2), 7.0);
         EXPECT_EQ(gar_linearconds(3), 1.5);
       }},
      {"CHANGE GL(1,2,2) = 9\n",
       " CHANGE  GL(1,2,2)=9\n",
       {},
       0,
       [] {
         // The third index picks only the second conductor between nodes 1 and 2. The first keeps
         // its fixture value 0.5.
         EXPECT_EQ(gar_linearconds(1), 0.5);
         EXPECT_EQ(gar_linearconds(2), 9.0);
       }},
      {"SCALE GL(2,3) * 4\n", " SCALE   GL(2,3)*4\n", {}, 0, [] { EXPECT_EQ(gar_linearconds(3), 6.0); }},
      {"CHANGE GL:SUB1:(1,2) = 3\n",
       " CHANGE  GL:SUB1:(1,2)=3\n",
       {},
       0,
       [] { EXPECT_EQ(gar_linearconds(4), 3.0); }},
      {"GET SUB1\nCHANGE GL(1,2) = 8\n",
       " GET     SUB1\n CHANGE  GL(1,2)=8\n",
       {},
       0,
       [] {
         // After GET SUB1, node numbers are read in SUB1, so GL(1,2) reaches conductor 4. The
         // top-level conductor 1 between the same numbers is untouched.
         EXPECT_EQ(gar_linearconds(4), 8.0);
         EXPECT_EQ(gar_linearconds(1), 0.5);
       }},
      {"CHANGE GL(4,5) = 1\n",
       " CHANGE  GL(4,5)=1\n",
       {{"No matching conductors found", 3, 11, "PARCND"}},
       1,
       nullptr},
      {"CHANGE GL(1,2) = X\n",
       " CHANGE  GL(1,2)=X\n",
       {{"Assigned value is not recognised as a real@X", 3, 3, "PARRVL"}},
       1,
       [] { EXPECT_EQ(gar_linearconds(1), 0.5); }},
      {"CHANGE A(2) = 1\n",
       " CHANGE  A(2)=1\n",
       {{"Invalid entity type - not a conductor", 3, 1, "PARCND"}},
       1,
       nullptr},
      // Node entities.
      {"GET SUB1\nCHANGE T12 = 5\n",
       " GET     SUB1\n CHANGE  T12=5\n",
       {},
       0,
       [] { EXPECT_EQ(gar_thermalnodetemps(10), 5.0); }},
      {"CHANGE T:SUB1:12 = 6\n", " CHANGE  T:SUB1:12=6\n", {}, 0, [] { EXPECT_EQ(gar_thermalnodetemps(10), 6.0); }},
      {"GET SUB1\nGET 0\nCHANGE T1 = 6\n",
       " GET     SUB1\n GET     0\n CHANGE  T1=6\n",
       {},
       0,
       [] {
         // GET 0 returns to the top level, so T1 is thermal node 1. Node 7, SUB1's node 1 by the
         // earlier row, keeps 70.
         EXPECT_EQ(gar_thermalnodetemps(1), 6.0);
         EXPECT_EQ(gar_thermalnodetemps(7), 70.0);
       }},
      {"GET NOSUCH\nCHANGE T1 = 6\n",
       " GET     NOSUCH\n",
       {{"Unrecognised submodel name@NOSUCH", 3, 1, "PARAMC"}},
       1,
       [] { EXPECT_EQ(gar_thermalnodetemps(1), 6.0); },
       " CHANGE  T1=6\n"},
      {"CHANGE C:* = 5\n",
       " CHANGE  C:*=5\n",
       {{"Fluid nodes selected for thermal only entity or vice versa", 2, 7, "PARNOD"}},
       0,
       [] {
         // C:* selects every node, fluid ones included. The mismatch is only a warning: all
         // thermal capacitances still take 5 and the error count stays 0.
         for (int n = 1; n <= params_test::kNT; ++n) EXPECT_EQ(gar_thermalnodecapacitances(n), 5.0) << n;
       }},
      {"CHANGE C100 = 5\n",
       " CHANGE  C100=5\n",
       {{"Fluid nodes selected for thermal only entity or vice versa", 3, 7, "PARNOD"}},
       1,
       nullptr},
      {"CHANGE P100 = 2E5\n", " CHANGE  P100=2E5\n", {}, 0, [] { EXPECT_EQ(gar_fluidnodepressures(1), 2e5); }},
      {"CHANGE L1 = 'New label'\n",
       " CHANGE  L1='New label'\n",
       {},
       0,
       [] { EXPECT_EQ(gar_thermalnodelabels(1), "New label"); }},
      {"CHANGE L1 = New label\n",
       " CHANGE  L1=Newlabel\n",
       {{"String is not delimited with single quotes@>>Newlabel<<", 3, 1, "PARZVL"}},
       1,
       [] { EXPECT_EQ(gar_thermalnodelabels(1), "PANEL A"); }},
      {"SCALE L1 * '2'\n", " SCALE   L1*'2'\n", {{"Cannot SCALE character data", 3, 2, "PARNOD"}}, 1, nullptr},
      {"SCALE FT100 * '2'\n", " SCALE   FT100*'2'\n", {{"Cannot SCALE character data", 3, 3, "PARNOD"}}, 1, nullptr},
      {"CHANGE FRG100 = 'ANNULAR'\n",
       " CHANGE  FRG100='ANNULAR'\n",
       {},
       0,
       [] { EXPECT_EQ(gar_fluidnodeflowregimes(1), "ANNU"); }},
      {"CHANGE X1 = X\nSCALE D2 * 2\n",
       " CHANGE  X1=X\n SCALE   D2*2\n",
       {{"Cannot SCALE node status", 3, 8, "PARNOD"}},
       1,
       [] {
         // Changing a status writes both the status array and its copy. The later SCALE on a
         // status is refused, so node 2 keeps D.
         EXPECT_EQ(gar_thermalnodestatuses(1), "X");
         EXPECT_EQ(gar_thermalnodestatusescopy(1), "X");
         EXPECT_EQ(gar_thermalnodestatuses(2), "D");
       }},
      {"CHANGE ZZB1 = 3\n",
       " CHANGE  ZZB1=3\n",
       {{"Invalid or unrecognised entity type", 3, 6, "PARNOD"}},
       1,
       nullptr},
      {"CHANGE T99 = 3\n",
       " CHANGE  T99=3\n",
       {{"Node node found", 2, 1, "INTNOD"},
        {"Node does not exist in sub-model@Node Number:         99", 3, 3, "PARNDS"}},
       1,
       nullptr},
      // User-defined nodal entities win over shorter mnemonics.
      {"CHANGE HEAT1 = 4\nCHANGE COUNT2 = 9\nCHANGE TAG3 = 'Z'\n",
       " CHANGE  HEAT1=4\n CHANGE  COUNT2=9\n CHANGE  TAG3='Z'\n",
       {},
       0,
       [] {
         // Each name resolves to a user-defined entity, not to a one-letter mnemonic plus digits.
         // Capacitance of node 2 staying 0.0 shows COUNT2 was not read as C with a number.
         EXPECT_EQ(gar_thermalnodeuserentityvalsreal(1, 1), 4.0);
         EXPECT_EQ(gar_thermalnodeuserentityvalsint(2, 1), 9);
         EXPECT_EQ(gar_thermalnodeuserentityvalschar(3, 1), "Z");
         EXPECT_EQ(gar_thermalnodecapacitances(2), 0.0);
       }},
      {"CHANGE HEAT:SUB1:12 = 5\nSCALE HEAT1 * 2\nSCALE MASS:'PANEL' * 2\n",
       " CHANGE  HEAT:SUB1:12=5\n SCALE   HEAT1*2\n SCALE   MASS:'PANEL'*2\n",
       {},
       0,
       [] {
         // HEAT1 was 1.0 in the fixture, and doubling gives 2.0. MASS:'PANEL' doubles only the
         // nodes matched by the label (216 from 108 on thermal node 8, 140 from 70 on fluid node
         // 1), while thermal node 3 keeps 103.
         EXPECT_EQ(gar_thermalnodeuserentityvalsreal(10, 1), 5.0);
         EXPECT_EQ(gar_thermalnodeuserentityvalsreal(1, 1), 2.0);
         EXPECT_EQ(gar_thermalnodeuserentityvalsreal(8, 2), 216.0);
         EXPECT_EQ(gar_fluidnodeuserentityvalsreal(1, 2), 140.0);
         EXPECT_EQ(gar_thermalnodeuserentityvalsreal(3, 2), 103.0);
       }},
      // A user entity name is no command word.
      {"HEAT1 = 5\n",
       "",
       {{"Unrecognised Parameter Case command@HEAT1 = 5", 3, 2, "PARRD"}},
       1,
       [] { EXPECT_EQ(gar_thermalnodeuserentityvalsreal(1, 1), 1.0); }},
      // Arrays.
      {"CHANGE REALA(1,2) = 1.0, 2.0, 3.0\n",
       " CHANGE  REALA(1,2)=1.0,2.0,3.0\n",
       {},
       0,
       [] {
         // REALA holds 12 values, three per column, stored column by column: element (i,j) is flat
         // index (j-1)*3+i. (1,2) is index 4, so the three values fill 4 to 6, and the rest keep
         // their fixture value k.
         for (int k = 1; k <= 12; ++k) EXPECT_EQ(gar_arrayvaluesreal(k), k >= 4 && k <= 6 ? k - 3.0 : k) << k;
       }},
      {"CHANGE REALA(2,4) = 1, 2\n",
       " CHANGE  REALA(2,4)=1,2\n",
       {},
       0,
       [] {
         // (2,4) is flat index (4-1)*3+2 = 11, so the two values fill 11 and 12, the last two.
         // From (3,4), index 12, a second value would need a 13th, which the next row refuses.
         EXPECT_EQ(gar_arrayvaluesreal(11), 1.0);
         EXPECT_EQ(gar_arrayvaluesreal(12), 2.0);
       }},
      {"CHANGE REALA(3,4) = 1, 2\n",
       " CHANGE  REALA(3,4)=1,2\n",
       {{"Too many values specified - will run off end of array", 3, 7, "PARARR"}},
       1,
       [] { EXPECT_EQ(gar_arrayvaluesreal(12), 12.0); }},
      {"SCALE REALA(1,2) * 2.0, 3.0\n",
       " SCALE   REALA(1,2)*2.0,3.0\n",
       {{"Can only supply list of values with CHANGE", 3, 4, "PARARR"}},
       1,
       nullptr},
      {"SCALE REALA(2,*) * 10\n",
       " SCALE   REALA(2,*)*10\n",
       {},
       0,
       [] {
         // (2,*) is row 2 of every column: flat indices 2, 5, 8 and 11, which are exactly those
         // with k%3 == 2.
         for (int k = 1; k <= 12; ++k) EXPECT_EQ(gar_arrayvaluesreal(k), k % 3 == 2 ? 10.0 * k : k) << k;
       }},
      {"CHANGE REALA(*,1) = 1, 2\n",
       " CHANGE  REALA(*,1)=1,2\n",
       {{"Cannot specify array reference range (m, *) with more than one value", 3, 6, "PARARR"}},
       1,
       nullptr},
      {"CHANGE INTA(4) = 7, 2*4\n",
       " CHANGE  INTA(4)=7,2*4\n",
       {},
       0,
       [] {
         // Each comma-separated value is its own expression, so 2*4 is the single value 8 written
         // to INTA(5). INTA(3) before the start keeps 30, and INTA has five entries, as the next
         // row's overflow at INTA(5) shows.
         EXPECT_EQ(gar_arrayvaluesint(3), 30);
         EXPECT_EQ(gar_arrayvaluesint(4), 7);
         EXPECT_EQ(gar_arrayvaluesint(5), 8);
       }},
      {"CHANGE INTA(5) = 1, 2\n",
       " CHANGE  INTA(5)=1,2\n",
       {{"Too many values specified - will run off end of array", 3, 5, "PARARR"}},
       1,
       nullptr},
      {"SCALE INTA(1) * 2\n", " SCALE   INTA(1)*2\n", {{"Cannot scale integer values", 3, 4, "PARARR"}}, 1, nullptr},
      {"CHANGE INTA(*) = 3\n",
       " CHANGE  INTA(*)=3\n",
       {},
       0,
       [] {
         // One value with (*) fills every entry of INTA, all five here.
         for (int k = 1; k <= 5; ++k) EXPECT_EQ(gar_arrayvaluesint(k), 3);
       }},
      {"CHANGE TEXTA(1) = 'LONGER', 'X'\n",
       " CHANGE  TEXTA(1)='LONGER','X'\n",
       {},
       0,
       [] { EXPECT_EQ(pool_text(gar_arrayvalueschar, 1, 12), std::string("LON\0X \0FGHI\0", 12)); }},
      {"CHANGE TEXTA(2) = 'A,B'\n",
       " CHANGE  TEXTA(2)='A,B'\n",
       {},
       0,
       [] { EXPECT_EQ(pool_text(gar_arrayvalueschar, 1, 7), std::string("ABC\0A,", 7)); }},
      {"CHANGE TEXTA(3) = 'A', 'B'\n",
       " CHANGE  TEXTA(3)='A','B'\n",
       {{"Too many values specified - will run off end of array", 3, 7, "PARARR"}},
       1,
       nullptr},
      {"CHANGE TEXTA(*) = 'Q'\n",
       " CHANGE  TEXTA(*)='Q'\n",
       {},
       0,
       [] { EXPECT_EQ(pool_text(gar_arrayvalueschar, 1, 12), std::string("Q  \0Q \0Q   \0", 12)); }},
      {"SCALE TEXTA(1) * 2\n",
       " SCALE   TEXTA(1)*2\n",
       {{"Cannot scale character values", 3, 4, "PARARR"}},
       1,
       nullptr},
      {"CHANGE NOSUCH(1) = 1\n",
       " CHANGE  NOSUCH(1)=1\n",
       {{"Unrecognised entity name@NOSUCH(1)", 3, 3, "PARARR"}},
       1,
       nullptr},
      {"CHANGE BAD:REALA(1,1) = 1\n",
       " CHANGE  BAD:REALA(1,1)=1\n",
       {{"Unrecognised submodel name@BAD:REALA(1,1)", 3, 1, "PARARR"}},
       1,
       nullptr},
      {"CHANGE SUB1:REALA(1,1) = 1\n",
       " CHANGE  SUB1:REALA(1,1)=1\n",
       {{"Unrecognised entity name@SUB1:REALA(1,1)", 3, 3, "PARARR"}},
       1,
       nullptr},
      // Constants: user constants of the submodel first, then control constants.
      {"CHANGE GAIN = 3\nSCALE GAIN * 2\nCHANGE NCOUNT = 5+5\n",
       " CHANGE  GAIN=3\n SCALE   GAIN*2\n CHANGE  NCOUNT=5+5\n",
       {},
       0,
       [] {
         // GAIN goes from 3 to 6 by the SCALE. For the integer constant, 5+5 is an addition giving
         // 10, unlike the real factor 2+1 later, which is read as an exponent.
         EXPECT_EQ(gar_userconstvaluesreal(1), 6.0);
         EXPECT_EQ(gar_userconstvaluesint(1), 10);
       }},
      {"CHANGE LABELX = 'ABCDEFG'\n",
       " CHANGE  LABELX='ABCDEFG'\n",
       {},
       0,
       [] { EXPECT_EQ(pool_text(gar_userconstvalueschar, 1, 11), std::string("ABCDE\0#1-3\0", 11)); }},
      {"CHANGE SUB1:TWELVE = 'AB'\n",
       " CHANGE  SUB1:TWELVE='AB'\n",
       {},
       0,
       [] { EXPECT_EQ(pool_text(gar_userconstvalueschar, 134, 3), std::string("AB\0", 3)); }},
      {"CHANGE BAD:GAIN = 1\n",
       " CHANGE  BAD:GAIN=1\n",
       {{"Unrecognised submodel name@BAD:GAIN", 3, 1, "PARCST"}},
       1,
       nullptr},
      {"CHANGE NLOOP = 50+50\nCHANGE RELXCA = 0.001*2\n",
       " CHANGE  NLOOP=50+50\n CHANGE  RELXCA=0.001*2\n",
       {},
       0,
       [] {
         // Control constants live in the GLOI and GLOR records, reset before every row, so these
         // values come from the statements alone.
         EXPECT_EQ(GLOI.NLOOP, 100);
         EXPECT_EQ(GLOR.RELXCA, 0.001 * 2);
       }},
      {"GET SUB1\nCHANGE NODES = 5\n", " GET     SUB1\n CHANGE  NODES=5\n", {}, 0, [] { EXPECT_EQ(LOCI(1, 2), 5); }},
      {"CHANGE ENBNDM = 1\n",
       " CHANGE  ENBNDM=1\n",
       {{"Unrecognised entity reference@ENBNDM            ", 3, 1, "PARCCT"}},
       1,
       nullptr},
      // The last separator splits.
      {"SCALE T1 * 2*3\n",
       " SCALE   T1*2*3\n",
       {{"Unrecognised entity reference@T1*2", 3, 1, "PARCCT"}},
       1,
       [] { EXPECT_EQ(gar_thermalnodetemps(1), 10.0); }},
      {"CHANGE A = B = 3\n",
       " CHANGE  A=B=3\n",
       {{"Unrecognised entity reference@A=B", 3, 1, "PARCCT"}},
       1,
       nullptr},
      // A separator inside quotes is part of the text it stands in.
      {"CHANGE PARNAM = 'x=1'\n",
       " CHANGE  PARNAM='x=1'\n",
       {},
       0,
       [] { EXPECT_EQ(std::string(GLOC.PARNAM.trimmed()), "x=1"); }},
      {"CHANGE LABELX = 'A=B'\n",
       " CHANGE  LABELX='A=B'\n",
       {},
       0,
       [] { EXPECT_EQ(pool_text(gar_userconstvalueschar, 1, 6), std::string("A=B  \0", 6)); }},
      {"CHANGE A = B = 'C=D'\n",
       " CHANGE  A=B='C=D'\n",
       {{"Unrecognised entity reference@A=B", 3, 1, "PARCCT"}},
       1,
       nullptr},
      // Values: a factor needs a digit, a minus after "*" or "/" binds to
      // the next operand, an integer must fit 32 bits, a real must be a number.
      {"SCALE T1 *\n",
       " SCALE   T1*\n",
       {{"Assigned value is not recognised as a real@", 3, 3, "PARRVL"}},
       1,
       [] { EXPECT_EQ(gar_thermalnodetemps(1), 10.0); }},
      {"SCALE T2 * -\n",
       " SCALE   T2*-\n",
       {{"Assigned value is not recognised as a real@-", 3, 3, "PARRVL"}},
       1,
       [] { EXPECT_EQ(gar_thermalnodetemps(2), 20.0); }},
      {"SCALE GAIN * .\n",
       " SCALE   GAIN*.\n",
       {{"Assigned value is not recognised as a real@.", 3, 3, "PARRVL"}},
       1,
       [] { EXPECT_EQ(gar_userconstvaluesreal(1), 2.5); }},
      {"CHANGE T1 = 8/-2\nCHANGE NCOUNT = 8/-2/2\n",
       " CHANGE  T1=8/-2\n CHANGE  NCOUNT=8/-2/2\n",
       {},
       0,
       [] {
         // A minus after "/" belongs to the next operand: 8/-2 is -4. The integer chain 8/-2/2 is
         // taken left to right, (8/-2)/2 = -2.
         EXPECT_EQ(gar_thermalnodetemps(1), -4.0);
         EXPECT_EQ(gar_userconstvaluesint(1), -2);
       }},
      {"CHANGE NLOOP = 65536*65536\n",
       " CHANGE  NLOOP=65536*65536\n",
       {{"Unable to interpret expression@65536*65536", 3, 2, "PARIGT"}},
       1,
       [] { EXPECT_EQ(GLOI.NLOOP, 0); }},
      {"CHANGE INTA(1) = 2147483647\n",
       " CHANGE  INTA(1)=2147483647\n",
       {{"Assigned value is not recognised as an integer@2147483647", 3, 1, "PARIVL"}},
       1,
       [] { EXPECT_EQ(gar_arrayvaluesint(1), 10); }},
      {"CHANGE GAIN = 0/0\n",
       " CHANGE  GAIN=0/0\n",
       {{"Unable to interpret expression@0/0", 3, 2, "PARRGT"}},
       1,
       [] { EXPECT_EQ(gar_userconstvaluesreal(1), 2.5); }},
      {"CHANGE GL(1,2) = 1E300*1E300\n",
       " CHANGE  GL(1,2)=1E300*1E300\n",
       {{"Unable to interpret expression@1E300*1E300", 3, 2, "PARRGT"}},
       1,
       [] { EXPECT_EQ(gar_linearconds(1), 0.5); }},
      // A value that is not a finite number is no value, an infinity of a
      // division by zero as much as the non-number of 0/0.
      {"CHANGE T1 = 1/0\n",
       " CHANGE  T1=1/0\n",
       {{"Unable to interpret expression@1/0", 3, 2, "PARRGT"}},
       1,
       [] { EXPECT_EQ(gar_thermalnodetemps(1), 10.0); }},
      // A factor is one number: a sign after its digits starts its exponent,
      // and the warning says which number was read.
      {"SCALE T1 * 2+1\n",
       " SCALE   T1*2+1\n",
       {{"Assigned value 2+1 is read as 2E+1 = 20@A sign after the digits of a number starts its exponent",
         2, 4, "PARRVL"}},
       0,
       [] { EXPECT_EQ(gar_thermalnodetemps(1), 200.0); }},
      {"SCALE GAIN * 1.5-1\n",
       " SCALE   GAIN*1.5-1\n",
       {{"Assigned value 1.5-1 is read as 1.5E-1 = 0.15@A sign after the digits of a number starts its exponent",
         2, 4, "PARRVL"}},
       0,
       [] { EXPECT_EQ(gar_userconstvaluesreal(1), 2.5 * 0.15); }},
      // Errors do not stop the statements that follow; each counts once.
      {"CHANGE T1 = X\nCHANGE T2 = 1\nCHANGE T3\n",
       " CHANGE  T1=X\n",
       {{"Assigned value is not recognised as a real@X", 3, 3, "PARRVL"}},
       2,
       nullptr},
  };
  // Rows share nothing but the table: the fixture, the control records and the error count are all
  // reset inside the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    build_case_fixture();
    // Resetting the control records gives NLOOP 0 at the start of each row, which the 65536*65536
    // row relies on to show that nothing was stored.
    GLOI = GloiRecord{};
    GLOR = GlorRecord{};
    // The error count starts at -1 and end-of-file at 0, so a PARAMC that failed to write either
    // would not match the expectations.
    int nerr = -1, eof = 0;
    std::string next;
    const std::string out = run(c.lines, nerr, eof, next);
    // rfind with position 0 only matches at the start, so this picks out the row whose first
    // statement is CHANGE T1 = X.
    if (c.lines.rfind("CHANGE T1 = X", 0) == 0) {
      // Messages and echoes interleave: check the count and the effects only.
      EXPECT_NE(out.find(" CHANGE  T2=1\n"), std::string::npos);
      EXPECT_EQ(gar_thermalnodetemps(2), 1.0);
    } else {
      // Output must match exactly: the echoes, then the message boxes in order, then any echo
      // printed after them.
      EXPECT_EQ(out, c.echo + boxes(c.messages) + c.after);
    }
    EXPECT_EQ(nerr, c.nerr);
    // Every row's text runs out without a following header, so the case always ends at end of
    // input.
    EXPECT_NE(eof, 0);
    if (c.check) c.check();
  }
}

// A name field holds 18 characters: a longer name names no constant or
// array, even when its first 18 characters are another one's whole name;
// it is refused with the whole name and nothing changes.
TEST_F(StatementsTest, NamesLongerThanANameFieldNameNothing) {
  // gain and reala1 are the values expected afterwards for user constant 1 and array entry 1; the
  // fixture values 2.5 and 1.0 mean nothing changed.
  struct Case {
    std::string line, echo;
    Messages messages;
    double gain, reala1;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"CHANGE GAINABCDEFGHIJKLMN = 3\n", " CHANGE  GAINABCDEFGHIJKLMN=3\n", {}, 3.0, 1.0},
      {"CHANGE GAINABCDEFGHIJKLMNO = 3\n", " CHANGE  GAINABCDEFGHIJKLMNO=3\n",
       {{"Unrecognised entity reference@GAINABCDEFGHIJKLMNO", 3, 1, "PARCCT"}}, 2.5, 1.0},
      {"SCALE SUB1:GAINABCDEFGHIJKLMNOPQRSTUVWXYZ * 2\n", " SCALE   SUB1:GAINABCDEFGHIJKLMNOPQRSTUVWXYZ*2\n",
       {{"Unrecognised entity reference@GAINABCDEFGHIJKLMNOPQRSTUVWXYZ", 3, 1, "PARCCT"}}, 2.5, 1.0},
      {"CHANGE NLOOPXXXXXXXXXXXXXXX = 3\n", " CHANGE  NLOOPXXXXXXXXXXXXXXX=3\n",
       {{"Unrecognised entity reference@NLOOPXXXXXXXXXXXXXXX", 3, 1, "PARCCT"}}, 2.5, 1.0},
      {"CHANGE REALAABCDEFGHIJKLM(1,1) = 5\n", " CHANGE  REALAABCDEFGHIJKLM(1,1)=5\n", {}, 2.5, 5.0},
      {"CHANGE REALAABCDEFGHIJKLMN(1,1) = 5\n", " CHANGE  REALAABCDEFGHIJKLMN(1,1)=5\n",
       {{"Unrecognised entity name@REALAABCDEFGHIJKLMN(1,1)", 3, 3, "PARARR"}}, 2.5, 1.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    build_case_fixture();
    // Both names are set to exactly 18 characters, so the 19-character names in the table share
    // all 18 of them and still must not match.
    gar_userconstnames(1) = "GAINABCDEFGHIJKLMN";
    gar_arraynames(1) = "REALAABCDEFGHIJKLM";
    int nerr = -1, eof = 0;
    std::string next;
    EXPECT_EQ(run(c.line, nerr, eof, next), c.echo + boxes(c.messages));
    // Each refused name gives one message and one error. Accepted rows print no message and count
    // none.
    EXPECT_EQ(nerr, c.messages.empty() ? 0 : 1);
    EXPECT_EQ(gar_userconstvaluesreal(1), c.gain);
    EXPECT_EQ(gar_arrayvaluesreal(1), c.reala1);
  }
}

// FLAGS(fw_nextdynamiccoreint) names the first free word of the integer work
// space: the appliers' lists start there, nothing below it is touched, and
// the top is the same afterwards. An impossible top of 0 is refused, never
// indexed.
TEST_F(StatementsTest, WorkSpaceStartsAtTheFirstFreeWord) {
  // Every word is set to -9 first, so any word the applier writes shows up as a changed value.
  auto fill = [] {
    for (std::int64_t i = 1; i <= gar_dynamiccoreint.size(); ++i) gar_dynamiccoreint(i) = -9;
  };
  int status = -1;
  // Node list: NT + NF + 1 = 18 words from the top.
  fill();
  // With the first free word at 5 and 18 words needed, a top of 23 is enough. Word 24, above the
  // top, must stay -9.
  FLAGS(fw_nextdynamiccoreint) = 5;
  FLAGS(fw_dystor) = 23;
  // Sets temperature 7 on thermal node 1, as the following checks show, and the node list is built
  // from word 5 upward.
  PARNOD("CHANGE", 2, "1", "7", 1, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(gar_thermalnodetemps(1), 7.0);
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 5);
  // Words 1 to 4, below the first free word, must keep -9, and the list's first entry, node 1,
  // lands in word 5.
  for (int w = 1; w <= 4; ++w) EXPECT_EQ(gar_dynamiccoreint(w), -9) << w;
  EXPECT_EQ(gar_dynamiccoreint(5), 1);
  EXPECT_EQ(gar_dynamiccoreint(24), -9);

  // A top of 22 leaves one word too few for the 18-word list, so the call is refused with the
  // dynamic core box.
  FLAGS(fw_dystor) = 22;
  const std::string short_box = box("Insufficient dynamic core@Increase DYSTOR", 3, 1, "PARNOD");
  EXPECT_EQ(printed([&] { PARNOD("CHANGE", 2, "1", "8", 1, status); }), short_box);
  EXPECT_EQ(status, 1);
  // A refused call changes nothing: T1 keeps the 7 from the accepted call.
  EXPECT_EQ(gar_thermalnodetemps(1), 7.0);
  FLAGS(fw_dystor) = params_test::kDystor;
  // A first free word of 0 cannot be indexed. It must produce the same refusal and stay 0
  // afterwards.
  FLAGS(fw_nextdynamiccoreint) = 0;
  EXPECT_EQ(printed([&] { PARNOD("CHANGE", 2, "1", "8", 1, status); }), short_box);
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 0);

  // Conductors: the two node lists of the reference (words 6 and 8, each
  // with its spare word), then the result list from the first free word 9.
  fill();
  // The table rows use 42 as the conductor entity code for GL, and here it takes the pair (1,2)
  // set to OFF.
  FLAGS(fw_nextdynamiccoreint) = 5;
  PARCND("CHANGE", 42, "(1,2)", "OFF", 1, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FLAGS(fw_nextdynamiccoreint), 5);
  for (int w = 1; w <= 4; ++w) EXPECT_EQ(gar_dynamiccoreint(w), -9) << w;
  // Node list of the first node in word 6 and of the second in word 8, each followed by a spare
  // word. The matching conductors 1 and 2 then fill words 9 and 10.
  EXPECT_EQ(gar_dynamiccoreint(6), 1);
  EXPECT_EQ(gar_dynamiccoreint(8), 2);
  EXPECT_EQ(gar_dynamiccoreint(9), 1);
  EXPECT_EQ(gar_dynamiccoreint(10), 2);
  EXPECT_EQ(gar_linearcondacts(2), "I");
}

// A status changed by a case reaches the remembered node lists that leave
// out inactive nodes, though the status-changed flag stays clear; a list
// that includes inactive nodes is not evaluated again (the node the test
// relabels shows it).
TEST_F(StatementsTest, StatusChangesReachRememberedNodeLists) {
  // Room for every thermal and fluid node, the most a label search can return.
  constexpr int room = params_test::kNT + params_test::kNF;
  auto panels = [](int inclx) {
    std::vector<int> list(room, 0);
    int count = 0, ierr = 0;
    // Searches both kinds of node for the label PANEL. The inclx flag decides whether inactive
    // nodes are left in the list.
    LSCHND(1, room, "BOTH", inclx, "TEST", 1, "PANEL", ierr, plat::Vec1<int>(list.data(), room), count);
    EXPECT_EQ(ierr, 0);
    return params_test::head(list, count);
  };
  // Fluid node numbers follow the thermal ones in the combined list, so fluid node 1 appears as
  // kNT+1.
  const int loop = params_test::kNT + 1;  // fluid node 1, "PANEL LOOP"
  // Clears the status-changed flag so the test can show the case does not set it.
  stat_setstatst(0);
  // Both lists start equal because none of the panel nodes is inactive yet.
  EXPECT_EQ(panels(0), (std::vector<int>{1, 2, 8, loop}));
  EXPECT_EQ(panels(1), (std::vector<int>{1, 2, 8, loop}));
  // Relabels node 3 directly, without a case statement. Only a list that is evaluated again can
  // pick it up.
  gar_thermalnodelabels(3) = "PANEL D";

  int nerr = -1, eof = -1;
  std::string next;
  // Status X makes node 2 inactive.
  run("CHANGE X2 = X\n", nerr, eof, next);
  EXPECT_EQ(nerr, 0);
  EXPECT_EQ(stat_getstatst(), 0);
  // The list without inactive nodes is evaluated again: node 2 drops out and the relabelled node 3
  // comes in.
  EXPECT_EQ(panels(0), (std::vector<int>{1, 3, 8, loop}));
  // The list that keeps inactive nodes is the remembered one: it still holds node 2 and still
  // lacks node 3.
  EXPECT_EQ(panels(1), (std::vector<int>{1, 2, 8, loop}));

  run("CHANGE X2 = D\n", nerr, eof, next);
  EXPECT_EQ(nerr, 0);
  // Returning node 2 to D brings it back, and node 3 stays because its new label still matches.
  EXPECT_EQ(panels(0), (std::vector<int>{1, 2, 3, 8, loop}));
  EXPECT_EQ(panels(1), (std::vector<int>{1, 2, 8, loop}));
}

TEST_F(StatementsTest, StopsAtTheNextHeaderAndKeepsIt) {
  int nerr = -1, eof = -1;
  std::string next;
  // The line starting with "!" is a header. It ends the case, so the third statement is never
  // applied.
  const std::string out = run("CHANGE T1 = 1\n  ! FINAL = 'Cold step'  # next\nCHANGE T1 = 2\n", nerr, eof, next);
  EXPECT_EQ(out, " CHANGE  T1=1\n");
  EXPECT_EQ(nerr, 0);
  // eof stays 0 because the case stopped at a header with input still left.
  EXPECT_EQ(eof, 0);
  // The kept header has its blanks outside quotes removed and its comment dropped, while the blank
  // inside the quoted text remains.
  EXPECT_EQ(next, "!FINAL='Cold step'");
  EXPECT_EQ(gar_thermalnodetemps(1), 1.0);
}

TEST_F(StatementsTest, EndOfFileRightAfterTheLastStatement) {
  int nerr = -1, eof = 0;
  std::string next;
  // A last statement with no final newline is still read and applied.
  EXPECT_EQ(run("CHANGE T1 = 1", nerr, eof, next), " CHANGE  T1=1\n");
  EXPECT_EQ(nerr, 0);
  EXPECT_NE(eof, 0);
  EXPECT_EQ(gar_thermalnodetemps(1), 1.0);
  // An empty case prints nothing, counts no error and reports end of input.
  EXPECT_EQ(run("", nerr, eof, next), "");
  EXPECT_EQ(nerr, 0);
  EXPECT_NE(eof, 0);
}

// A line holds 256 characters. Text beyond them is never cut off silently: a
// statement line with a non-blank character past column 256 outside a
// comment is in error and changes nothing; a header line fails as a read
// error does and ends the case.
TEST_F(StatementsTest, TextBeyondColumn256IsAnError) {
  // Pads the head with blanks up to column-1, so the tail's first character lands exactly at
  // `column`.
  auto at = [](std::string head, std::size_t column, const std::string& tail) {
    head.resize(column - 1, ' ');
    return head + tail;
  };
  struct Case {
    std::string line;
    int nerr, eof_is_read_error, ist;  // ist of the message, 0 for none
    double t1;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {at("CHANGE T1 = 1", 300, "+5"), 1, 0, 3, 10.0},
      {at("CHANGE T1 = ", 254, "1234"), 1, 0, 3, 10.0},          // the digits run over column 256
      {at("CHANGE T1 = ", 253, "1234"), 0, 0, 0, 1234.0},        // they end in it
      {at("", 300, "CHANGE T1 = 5"), 1, 0, 3, 10.0},             // not a blank line
      {at("CHANGE T1 = 1", 257, "\t \t"), 0, 0, 0, 1.0},         // blanks and tabs only
      {at("CHANGE T1 = 1  # note", 300, "more"), 0, 0, 0, 1.0},  // a comment
      {at("CHANGE T1 = 1", 300, "# note"), 0, 0, 0, 1.0},
      {at("# a comment line", 400, "x"), 0, 0, 0, 10.0},
      {at("CHANGE L1 = '#", 300, "'"), 1, 0, 3, 10.0},            // "#" inside quotes starts no comment
      {at("CHANGE T1 = '", 270, "' # x"), 1, 0, 3, 10.0},
      {at("!FINAL = 'B'", 300, "x"), 1, 1, 1, 10.0},             // a header
      {at("  !FINAL = '", 260, "B'"), 1, 1, 1, 10.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    build_case_fixture();
    int nerr = -1, eof = 0;
    std::string next;
    // A second statement is appended to show whether reading carries on after the long line.
    const std::string out = run(c.line + "\nCHANGE T2 = 1\n", nerr, eof, next);
    EXPECT_EQ(nerr, c.nerr);
    EXPECT_EQ(gar_thermalnodetemps(1), c.t1);
    if (c.ist != 0) {
      // Everything printed before the echo of the appended statement must be exactly the one
      // long-line box.
      EXPECT_EQ(out.substr(0, out.find(" CHANGE  T2")), box("Line longer than 256 characters", 3, c.ist, "PARRD"));
    }
    if (c.eof_is_read_error) {
      EXPECT_EQ(eof, 1);
      // At the refused header the case ends, so the appended statement is never read and T2 keeps
      // 20.
      EXPECT_EQ(gar_thermalnodetemps(2), 20.0);  // the case ended at the header
    } else {
      EXPECT_NE(eof, 0);
      EXPECT_EQ(gar_thermalnodetemps(2), 1.0);  // the statements after it still apply
    }
  }
}

// Six malformed statements follow each other, and each must be reported and counted once without
// ending the run.
TEST_F(StatementsTest, BinaryAndMalformedLinesAreErrorsNotCrashes) {
  int nerr = -1, eof = 0;
  std::string next;
  std::string junk = "CHANGE T1 = '";
  // Built with an explicit length of 3 so the NUL byte stays part of the string instead of ending
  // it.
  junk += std::string("\0\x01\xff", 3);
  junk += std::string(200, '\'') + "\n";
  junk += "OFF GL((((\nSCALE GL(1,2,3,4) * 2\nCHANGE (,) = 1\nCHANGE :::: = 1\nGET ::\n";
  run(junk, nerr, eof, next);
  // One error for each of the six lines: the quoted binary text, the open brackets, the four-index
  // conductor, the empty reference, the colons and the empty GET.
  EXPECT_EQ(nerr, 6);
  EXPECT_NE(eof, 0);
}

}  // namespace
}  // namespace paramcases_test
