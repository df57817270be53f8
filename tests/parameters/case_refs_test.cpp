// Node, conductor and array references, and the conductor searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gv_bisection.h"
#include "param_fixture.h"
#include "parameters/case_refs.h"

namespace params_test {
namespace {

using RefsTest = ParamsTest;

// Capacity that holds every thermal and fluid node; list buffers below use it.
constexpr int kAll = kNT + kNF;

// A reference, the current submodel it is read from, and the internal node numbers expected,
// ascending.
struct NodeCase {
  std::string ref;
  int submodel;
  std::vector<int> nodes;
};

TEST_F(RefsTest, NodeReferencesResolveToAscendingInternalLists) {
  // What "*" gives from submodel 2: the thermal nodes 7 to 13 of it and its subtree, then the
  // fluid nodes 15 to 17; "''" gives the same list.
  const std::vector<int> sub1_tree = {7, 8, 9, 10, 11, 12, 13, 15, 16, 17};
  // clang-format off
  const NodeCase cases[] = {
      {"3", 1, {3}},
      {"3", 2, {9}},                // the submodel's own node, not its subtree's
      {"SUB1:SUB2:3", 1, {11}},     // path relative to the current submodel
      {"SUB2:5", 2, {13}},
      {"SUB1:12", 1, {10}},         // thermal before fluid of the same number
      {"SUB1:13", 1, {16}},
      {"*", 2, sub1_tree},
      {"*   ", 2, sub1_tree},
      {"*-ONLY", 2, {7, 8, 9, 10, 15, 16}},
      {"*", 3, {11, 12, 13, 17}},
      {"'PANEL'", 1, {1, 2, 8, 14}},
      {"'PANEL'", 2, {8}},
      {"''", 2, sub1_tree},
      {"'P'", 1, {1, 2, 8, 14}},
      {"'P '", 1, {14}},            // the whole text counts, blanks included
      {"'#1-3'", 1, {1, 2, 3}},
      {"'#3-5,9'", 2, {9}},
      {"INLET", 1, {2}},
      {"LID", 2, {9}},
      {"NODESET", 1, {1, 2, 3}},         // character constant "#1-3"
      {"LABELX", 1, {1, 2, 8, 14}},      // character constant "PANEL"
      {"TWELVE", 2, {11}},               // "12" is a label text, not a number
      {"SUB1:TWELVE", 1, {11}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Entries start at -1 so unwritten places show up, but only the first count entries are
    // compared.
    std::vector<int> list(kAll, -1);
    int count = -1, status = -1;
    PARNDS(c.ref, c.submodel, kAll, plat::Vec1<int>(list.data(), kAll), count, status);
    EXPECT_EQ(status, 0) << c.ref;
    // The list is compared only on success, so one bad reference gives one failure.
    if (status == 0) {
      EXPECT_EQ(head(list, count), c.nodes) << c.ref;
    }
  }
}

TEST_F(RefsTest, AnEmptyCharacterConstantIsAnEmptyLabelText) {
  // The NUL makes the constant's text empty, so TWELVE now stands for an empty label text.
  gar_userconstvalueschar(2).c[0] = '\0';  // TWELVE of SUB1 := ""
  std::vector<int> list(kAll, 0);
  int count = 0, status = -1;
  PARNDS("TWELVE", 2, kAll, plat::Vec1<int>(list.data(), kAll), count, status);
  EXPECT_EQ(status, 0);
  // The same nodes that "''" and "*" give from submodel 2.
  EXPECT_EQ(head(list, count), (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 15, 16, 17}));
}

// Each message is its text, severity, code and routine, and the status is the code of the last
// one, even when an inner routine such as INTNOD, LSMINT or LNDSZL prints it. A number too large
// for an int is a format error (4), not a missing node (3), and the same NOSUCH text gets 8 from
// submodel 1 but 9 from submodel 3.
TEST_F(RefsTest, NodeReferenceFailuresGetTheirMessages) {
  struct Case {
    std::string ref;
    int submodel;
    int status;
    std::vector<std::tuple<std::string, int, int, std::string>> messages;
    // clang-format off
  } cases[] = {
      {"99", 1, 3,
       {{"Node node found", 2, 1, "INTNOD"}, {"Node does not exist in sub-model@Node Number:         99", 3, 3, "PARNDS"}}},
      {"12A", 1, 4, {{"Unrecognised format for node reference@12A", 3, 4, "PARNDS"}}},
      {"99999999999", 1, 4, {{"Unrecognised format for node reference@99999999999", 3, 4, "PARNDS"}}},
      {"*X", 1, 5, {{"Unrecognised format for node reference@*X", 3, 5, "PARNDS"}}},
      {"'PANEL", 1, 6, {{"String not terminated with quote@'PANEL", 3, 6, "PARNDS"}}},
      {"'", 1, 6, {{"String not terminated with quote@'", 3, 6, "PARNDS"}}},
      {"NOSUCH", 1, 8, {{"NodeSpec cannot be interpreted@Not recognised as valid format or value", 3, 8, "PARNDS"}}},
      {"NOSUCH", 3, 9, {{"NodeSpec cannot be interpreted@Not recognised as valid format or value", 3, 9, "PARNDS"}}},
      {"", 3, 9, {{"NodeSpec cannot be interpreted@Not recognised as valid format or value", 3, 9, "PARNDS"}}},
      {"BAD:3", 1, 2, {{"Mistake in ZENT/ZLABEL, invalid or ambiguous submodel@BAD", 3, 2, "LSMINT"}}},
      {"'#5-1'", 1, 2,
       {{"NDSOZL: Illegal range construct in ZLABEL@Second value less than first:5-1", 3, 2, "LNDSZL"}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::vector<int> list(kAll, 0);
    int count = -1, status = -1;
    const std::string out =
        printed([&] { PARNDS(c.ref, c.submodel, kAll, plat::Vec1<int>(list.data(), kAll), count, status); });
    EXPECT_EQ(status, c.status) << c.ref;
    EXPECT_EQ(out, boxes(c.messages)) << c.ref;
  }
  // Both argument checks are reported before the call ends.
  std::vector<int> list(kAll, 0);
  int count = 0, status = 0;
  const std::string out =
      printed([&] { PARNDS("1", 0, kAll - 1, plat::Vec1<int>(list.data(), kAll), count, status); });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out, boxes({{"Node list is too short for data@Contact central support", 3, 1, "PARNDS"},
                        {"Model number is invalid@Contact central support", 3, 2, "PARNDS"}}));
  // A capacity the list itself does not have is refused as well.
  std::vector<int> small(3, 0);
  // The claimed capacity of kAll exceeds the three places the list has, so status 1 is set.
  PARNDS("*", 1, kAll, plat::Vec1<int>(small.data(), 3), count, status);
  EXPECT_EQ(status, 1);
}

TEST_F(RefsTest, LabelSelectionAndItsChecks) {
  std::vector<int> list(kAll, 0);
  plat::Vec1<int> v(list.data(), kAll);
  int count = 0, status = 0;
  // A negative model number selects that submodel alone, without its subtree; the fifth argument
  // turns messages on (1) or off (0).
  NDSOZL("PANEL", -2, v, kAll, 1, count, status);  // SUB1 alone
  EXPECT_EQ(status, 0);
  EXPECT_EQ(head(list, count), (std::vector<int>{8}));
  // An empty label text selects every node of submodel 3.
  NDSOZL("", -3, v, kAll, 1, count, status);
  EXPECT_EQ(head(list, count), (std::vector<int>{11, 12, 13, 17}));
  std::string out = printed([&] { NDSOZL("PANEL", -4, v, kAll, 1, count, status); });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out, box("Invalid model number@Contact central support", 3, 2, "NDSOZL"));
  out = printed([&] { NDSOZL("PANEL", 0, v, kAll, 0, count, status); });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out, "");                             // messages off
  NDSOZL("#1-3", -2, v, kAll, 1, count, status);  // a "#" list of SUB1 alone
  EXPECT_EQ(status, 0);
  EXPECT_EQ(head(list, count), (std::vector<int>{7, 8, 9}));
  // A "#" list is handed on, so the invalid model number 9 is reported under LNDSZL instead of
  // NDSOZL.
  out = printed([&] { NDSOZL("#1", 9, v, kAll, 1, count, status); });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out, box("Invalid model number@Contact central support", 3, 2, "LNDSZL"));
  out = printed([&] { NDSOZL("PANEL", 1, v, kAll - 1, 1, count, status); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, box("Node list is too short for data@Contact central support", 3, 1, "NDSOZL"));
}

TEST_F(RefsTest, NodeNumberLists) {
  // A submodel prefix applies to the numbers after it, so "SUB1:2,1,2" gives 8 and 7. Named
  // constants work as numbers, and ranges keep only the nodes that exist, so "3-100" ends at the
  // last node. A number with no node, like "#7" from submodel 1, or a bare "#" gives an empty
  // list, not an error.
  const NodeCase cases[] = {
      {"#1-3;SUB1:2,1,2", 1, {1, 2, 3, 7, 8}},  // each node once, ascending
      {"#12", 2, {10, 15}},                     // thermal and fluid node 12
      {"#6,", 1, {6}},                          // a trailing comma is accepted
      {"#INLET-OUTLET", 1, {2, 3, 4, 5}},
      {"# 1 , 3", 1, {1, 3}},
      {"#SUB2:3-100", 2, {11, 12, 13, 17}},
      {"#3;1", 1, {1, 3}},
      {"#", 1, {}},
      {"#7", 1, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> list(kAll, -1);
    int count = -1, status = -1;
    // The name "PARCSV" is put at the front of every message text, as the failures below show.
    LNDSZL(c.ref, c.submodel, plat::Vec1<int>(list.data(), kAll), kAll, 1, "PARCSV", count, status);
    EXPECT_EQ(status, 0) << c.ref;
    EXPECT_EQ(head(list, count), c.nodes) << c.ref;
  }
  struct Bad {
    std::string ref;
    int status;
    std::string message;
  } bad[] = {
      {"#5-1", 2, "PARCSV: Illegal range construct in ZLABEL@Second value less than first:5-1"},
      {"#1-3-5", 3, "PARCSV: Illegal range construct in ZLABEL@Consecutive dashes as delimiters:1-3-5"},
      {"#4-", 4, "PARCSV: Illegal range construct in ZLABEL@No upper limit on range:4-"},
      {"#1;4-", 4, "PARCSV: Illegal range construct in ZLABEL@No upper limit on range:1;4-"},
      {"#1--5", 1, "PARCSV: Unrecognised sub-model / alias in ZLABEL@"},
      {"#NOPE", 1, "PARCSV: Unrecognised sub-model / alias in ZLABEL@NOPE"},
  };
  for (const auto& c : bad) {
    std::vector<int> list(kAll, -1);
    int count = -1, status = -1;
    const std::string out =
        printed([&] { LNDSZL(c.ref, 1, plat::Vec1<int>(list.data(), kAll), kAll, 1, "PARCSV", count, status); });
    EXPECT_EQ(status, c.status) << c.ref;
    // After a failure the count is 0, though it started at -1.
    EXPECT_EQ(count, 0) << c.ref;
    EXPECT_EQ(out, box(c.message, 3, c.status, "LNDSZL")) << c.ref;
    // With messages off nothing is printed.
    EXPECT_EQ(
        printed([&] { LNDSZL(c.ref, 1, plat::Vec1<int>(list.data(), kAll), kAll, 0, "PARCSV", count, status); }), "")
        << c.ref;
  }
}

struct Pair {
  // na and nb count the two lists, ia and ib are where they start in the dynamic core, mfirst and
  // mlast give the submodel range searched, and top is the core pointer passed in and back.
  int status = -1, na = 0, nb = 0, ia = 0, ib = 0, seq = -1, mfirst = 0, mlast = 0, top = 0;
  std::vector<int> a, b;
};

Pair conductor_pair(std::string_view ref, int submodel, int top = 0) {
  Pair p;
  p.top = top;
  // All outputs start at -1, so a field PARCNP leaves unset is seen.
  ParCondRef r{.na = -1, .nb = -1, .ia = -1, .ib = -1, .seq = -1, .mfirst = -1, .mlast = -1};
  PARCNP(ref, submodel, kDystor, kNM, kNF, kNT, gar_dynamiccoreint.view(), p.top, r, p.status);
  p.na = r.na, p.nb = r.nb, p.ia = r.ia, p.ib = r.ib, p.seq = r.seq, p.mfirst = r.mfirst, p.mlast = r.mlast;
  if (p.status == 0) {
    // The lists are copied out of the shared work space only on success, when na, nb, ia and ib
    // are valid.
    for (int i = 0; i < p.na; ++i) p.a.push_back(gar_dynamiccoreint(p.ia + i));
    for (int i = 0; i < p.nb; ++i) p.b.push_back(gar_dynamiccoreint(p.ib + i));
  }
  return p;
}

TEST_F(RefsTest, ConductorReferencesGiveTwoListsInTheWorkSpace) {
  // Worked numbers: from top 10, list A starts at 11 and uses 11 and 12, list B starts at 13 and
  // uses 13 and 14, and top comes back as 14.
  Pair p = conductor_pair("(1,2)", 1, 10);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.ia, 11);
  EXPECT_EQ(p.a, (std::vector<int>{1}));
  EXPECT_EQ(p.ib, 13);  // each list takes its count plus one word
  EXPECT_EQ(p.b, (std::vector<int>{2}));
  EXPECT_EQ(p.top, 14);
  EXPECT_EQ(p.seq, 0);
  EXPECT_EQ(p.mfirst, 1);
  EXPECT_EQ(p.mlast, 1);

  // A third number is the sequence number, and it is 0 when not given.
  p = conductor_pair("(1,2,2)", 1);
  EXPECT_EQ(p.seq, 2);
  p = conductor_pair("('#1,2',INLET)", 1);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.a, (std::vector<int>{1, 2}));
  EXPECT_EQ(p.b, (std::vector<int>{2}));
  p = conductor_pair("(SUB2:3,SUB2:4)", 2);
  EXPECT_EQ(p.a, (std::vector<int>{11}));
  EXPECT_EQ(p.mfirst, 2);

  // From submodel 2, "*" spans submodels 2 to 3 and both lists hold the same ten nodes.
  p = conductor_pair("(*)", 2);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.mfirst, 2);
  EXPECT_EQ(p.mlast, 3);
  EXPECT_EQ(p.a.size(), 10u);
  EXPECT_EQ(p.b, p.a);
  // "-ONLY" narrows the submodel range to 2 alone.
  p = conductor_pair("SUB1:(*-ONLY)", 1);
  EXPECT_EQ(p.mfirst, 2);
  EXPECT_EQ(p.mlast, 2);
  EXPECT_EQ(p.a.size(), 10u);  // the lists still cover the subtree
}

TEST_F(RefsTest, ConductorReferenceFailures) {
  struct Case {
    std::string ref;
    int top;
    int status;
    std::vector<std::tuple<std::string, int, int, std::string>> messages;
    // clang-format off
  } cases[] = {
      {"(1,2,0)", 0, 7, {{"Sequence number not valid@0", 3, 7, "PARCNP"}}},
      {"(1,2,X)", 0, 6, {{"Sequence number not an integer@X", 3, 6, "PARCNP"}}},
      {"(1,2,)", 0, 6, {{"Sequence number not an integer@", 3, 6, "PARCNP"}}},
      {"(1,2,99999999999)", 0, 7, {{"Sequence number not valid@99999999999", 3, 7, "PARCNP"}}},
      {"1,2", 0, 2, {{"Node pair not delimited by ()@1,2", 3, 2, "PARCNP"}}},
      {"(1,2", 0, 2, {{"Node pair not delimited by ()@(1,2", 3, 2, "PARCNP"}}},
      {"(", 0, 2, {{"Node pair not delimited by ()@(", 3, 2, "PARCNP"}}},
      {"", 0, 2, {{"Node pair not delimited by ()@", 3, 2, "PARCNP"}}},
      {"(1)", 0, 3, {{"Ill-formed node pair reference@(1)", 3, 3, "PARCNP"}}},
      {"(*-ONLYX)", 0, 3, {{"Ill-formed node pair reference@(*-ONLYX)", 3, 3, "PARCNP"}}},
      {"BAD:(1,2)", 0, 2, {{"Unrecognised submodel name@BAD:(1,2)", 3, 2, "PARCNP"}}},
      {"(1,2)", kDystor - kAll, 4, {{"Insufficient dynamic core@Increase DYSTOR", 3, 4, "PARCNP"}}},
      {"(*,1)", 170, 5, {{"Insufficient dynamic core@Increase DYSTOR", 3, 5, "PARCNP"}}},
      {"(1,99)", 0, 3,
       {{"Node node found", 2, 1, "INTNOD"}, {"Node does not exist in sub-model@Node Number:         99", 3, 3, "PARNDS"}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The status and messages are checked for each case; codes 4 and 5 share one text, and a
    // missing node passes on the status 3 of PARNDS.
    Pair p;
    const std::string out = printed([&] { p = conductor_pair(c.ref, 1, c.top); });
    EXPECT_EQ(p.status, c.status) << c.ref;
    EXPECT_EQ(out, boxes(c.messages)) << c.ref;
  }
}

// Runs PARGNP on the GL lists of the fixture.
std::vector<int> gl_between(std::vector<int> a, std::vector<int> b, int seq, int first, int last) {
  // Takes at most 20 items; the status is checked inside so every call checks it.
  std::vector<int> out(20, 0);
  int nout = 0, status = -1;
  // Uses the thermal conductor table and its 6 by kNT pointer matrix, with messages on.
  PARGNP(search_of(a, b, seq, first, last), gar_pcsthermal.view(),
         plat::Mat2<const int>(gar_pcsptrsthermal.data(), 6, kNT), kNF, kNT, 1, plat::Vec1<int>(out.data(), 20),
         nout, status);
  EXPECT_EQ(status, 0);
  return head(out, nout);
}

TEST_F(RefsTest, ThermalConductorSearch) {
  std::vector<int> all(kAll);
  // Every internal node number from 1 to kAll, used as both A and B.
  for (int i = 0; i < kAll; ++i) all[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(gl_between({1}, {2}, 0, 1, 3), (std::vector<int>{1, 2}));  // two parallel items
  EXPECT_EQ(gl_between({1}, {2}, 2, 1, 3), (std::vector<int>{2}));     // the second in list order
  EXPECT_EQ(gl_between({1}, {2}, 3, 1, 3), (std::vector<int>{}));
  // Swapping A and B finds the same items, unlike the view-factor search.
  EXPECT_EQ(gl_between({2}, {1}, 0, 1, 3), (std::vector<int>{1, 2}));
  EXPECT_EQ(gl_between({1, 2}, {1, 2, 3}, 0, 1, 3), (std::vector<int>{1, 2, 3}));  // each item once
  EXPECT_EQ(gl_between(all, all, 0, 1, 5), (std::vector<int>{1, 2, 3, 4, 5}));
  // The last two arguments bound the items searched, so only item 4 is found.
  EXPECT_EQ(gl_between(all, all, 0, 4, 4), (std::vector<int>{4}));  // only the searched range
  EXPECT_EQ(gl_between({1}, {2}, 0, 3, 3), (std::vector<int>{}));
  // The walk stops at the first fluid node of A.
  EXPECT_EQ(gl_between({14, 1}, {2}, 0, 1, 3), (std::vector<int>{}));
}

// Searches only link item 1 of the mass-flow links.
std::vector<int> links_between(std::vector<int> a, std::vector<int> b, int seq) {
  std::vector<int> out(5, 0);
  int nout = 0, status = -1;
  PARGFP(search_of(a, b, seq, 1, 1), gar_massflowlinkcondnodepairs.view(), gar_pcsfluid.view(),
         gar_pcsptrsfluid.view(), 1, 17, kNF, kNT, plat::Vec1<int>(out.data(), 5), nout, status);
  EXPECT_EQ(status, 0);
  return head(out, nout);
}

TEST_F(RefsTest, FluidLinkSearch) {
  EXPECT_EQ(links_between({15}, {16}, 0), (std::vector<int>{1}));
  EXPECT_EQ(links_between({15}, {16}, 1), (std::vector<int>{1}));
  EXPECT_EQ(links_between({15}, {16}, 2), (std::vector<int>{}));
  // Stored from 15 to 16, so the link is not found when A holds 16.
  EXPECT_EQ(links_between({16}, {15}, 0), (std::vector<int>{}));  // a link is found from its first end
  EXPECT_EQ(links_between({1, 15}, {16, 17}, 0), (std::vector<int>{1}));
}

TEST_F(RefsTest, ViewFactorSearch) {
  auto gv = [&](std::vector<int> a, std::vector<int> b, int seq, int first, int last, int& status) {
    std::vector<int> out(10, 0);
    int nout = 0;
    PARGGV(search_of(a, b, seq, first, last), gar_vfaccondnodepairs.view(), plat::Vec1<int>(out.data(), 10), nout,
           status);
    return head(out, nout);
  };
  int status = -1;
  // The status comes back through the lambda's reference.
  EXPECT_EQ(gv({1}, {2}, 0, 1, 3, status), (std::vector<int>{1, 2}));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(gv({1}, {2}, 2, 1, 3, status), (std::vector<int>{2}));
  EXPECT_EQ(gv({1}, {2}, 3, 1, 3, status), (std::vector<int>{}));  // item 3 holds another pair
  EXPECT_EQ(gv({2}, {1}, 0, 1, 3, status), (std::vector<int>{}));  // only pairs stored as (a, b)
  EXPECT_EQ(gv({1, 2}, {2, 3}, 0, 1, 3, status), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(gv({1}, {2}, 0, 2, 3, status), (std::vector<int>{2}));
  // A range without items: one message per pair of listed nodes.
  std::vector<int> found;
  // First 4 past last 3: two listed pairs, (1,3) and (2,3), give two messages and status 1.
  const std::string out = printed([&] { found = gv({1, 2}, {3}, 0, 4, 3, status); });
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(out, boxes({{"Error searching node pair list@Contact Central Support", 3, 1, "PARGGV"},
                        {"Error searching node pair list@Contact Central Support", 3, 1, "PARGGV"}}));
}

// The search as the pairs of A x B: for each a of A, each b of B, the first
// of the equal pairs (a, b) among the ascending pairs first..last, then the
// whole group (sequence 0) or its s-th item.
std::vector<int> gv_by_pairs(const std::vector<int>& pairs, const std::vector<int>& a, const std::vector<int>& b,
                             int seq, int first, int last) {
  // Items are 1-based and pairs compare first by a and then by b, so the scan needs the ascending
  // order of the table. Output runs over A, then B, and repeats in A or B repeat items. Example:
  // for the table (1,2),(1,2),(2,3), with a=1, b=2 and seq 2, the group is items 1 to 2 and item 2
  // is kept.
  std::vector<int> out;
  auto at = [&](int item) { return std::make_pair(pairs[2 * item - 2], pairs[2 * item - 1]); };
  for (int x : a) {
    for (int y : b) {
      int item = first;
      while (item <= last && at(item) < std::make_pair(x, y)) ++item;
      // The bound is tested first, so at() is never read past last.
      if (item > last || at(item) != std::make_pair(x, y)) continue;
      int end = item;
      while (end <= last && at(end) == std::make_pair(x, y)) ++end;
      for (int i = item; i < end; ++i)
        if (seq == 0 || i == item + seq - 1) out.push_back(i);
    }
  }
  return out;
}

// PARGGV over the pairs of a table, A and B: the items it finds.
std::vector<int> gv_search(const std::vector<int>& pairs, const std::vector<int>& a, const std::vector<int>& b,
                           int seq, int first, int last, int& status) {
  // Fills up to 200 items from the table given, instead of the fixture's.
  std::vector<int> out(200, 0);
  int nout = 0;
  PARGGV(search_of(a, b, seq, first, last), plat::Vec1<const int>(pairs.data(), static_cast<int>(pairs.size())),
         plat::Vec1<int>(out.data(), 200), nout, status);
  return head(out, nout);
}

TEST_F(RefsTest, ViewFactorSearchAgreesWithTheSearchOfEveryPair) {
  // Random ascending pair tables with repeated pairs, node lists in any
  // order (or ascending) with repeats, B's numbers close together or spread
  // wide, sequence numbers and sub-ranges.
  std::mt19937 rng(2024);
  auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<std::pair<int, int>> table(static_cast<std::size_t>(r(1, 40)));
    for (auto& p : table) p = {r(1, 8), r(1, 8)};
    std::sort(table.begin(), table.end());
    std::vector<int> pairs;
    for (const auto& [x, y] : table) pairs.insert(pairs.end(), {x, y});
    std::vector<int> a(static_cast<std::size_t>(r(0, 6))), b(static_cast<std::size_t>(r(0, 6)));
    // List values run from 0 to 9 while table values run from 1 to 8, so some nodes match no pair.
    for (int& x : a) x = r(0, 9);
    for (int& y : b) y = r(0, 9);
    if (trial % 3 == 0) b.push_back(1000000000);  // B's numbers spread wide
    if (trial % 4 == 0) std::sort(a.begin(), a.end());
    const int n = static_cast<int>(table.size());
    // Sequence numbers up to 3 can exceed a group's size, and the reference then keeps nothing.
    const int first = r(1, n), last = r(first, n), seq = r(0, 3);
    int status = -1;
    EXPECT_EQ(gv_search(pairs, a, b, seq, first, last, status), gv_by_pairs(pairs, a, b, seq, first, last))
        << "trial " << trial;
    EXPECT_EQ(status, 0);
  }
}

// Pairs out of ascending order, as a range over several models whose own
// pairs are each in order: the search finds exactly what the two-key
// bisection of every pair of A x B finds there (the search a table's heading
// makes), each group from the place the bisection gives.
TEST_F(RefsTest, ViewFactorSearchOutOfOrderFindsWhatTheBisectionOfEachPairFinds) {
  // Each run of pairs is sorted on its own, so the table as a whole need not be ascending.
  std::mt19937 rng(47);
  auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 4000; ++trial) {
    std::vector<int> pairs;
    for (int run = r(2, 6); run > 0; --run) {
      std::vector<std::pair<int, int>> own(static_cast<std::size_t>(r(1, 5)));
      for (auto& p : own) p = {r(1, 4), r(1, 4)};
      std::sort(own.begin(), own.end());
      for (const auto& [x, y] : own) pairs.insert(pairs.end(), {x, y});
    }
    std::vector<int> a(static_cast<std::size_t>(r(1, 7))), b(static_cast<std::size_t>(r(1, 7)));
    for (int& x : a) x = r(1, 5);
    for (int& y : b) y = r(1, 5);
    if (trial % 5 == 4) {
      // The same order over the whole range of node numbers.
      auto spread = [](int& v) { v = std::array<int, 6>{0, INT_MIN, -7, 0, INT_MAX - 1, INT_MAX}[v]; };
      for (auto* list : {&pairs, &a, &b}) std::for_each(list->begin(), list->end(), spread);
    }
    const int n = static_cast<int>(pairs.size() / 2);
    const bool whole = trial % 2 == 0;  // else a part of the range
    const int first = whole ? 1 : r(1, n), last = whole ? n : r(first, n), seq = r(0, 2);
    std::vector<int> expected;
    // The reference gives pairs from the bisection; only the first member, the item, is compared.
    for (const auto& [item, k] : params_test::gv_by_bisection(pairs, a, b, seq, first, last))
      expected.push_back(item);
    int status = -1;
    EXPECT_EQ(gv_search(pairs, a, b, seq, first, last, status), expected) << "trial " << trial;
    EXPECT_EQ(status, 0);
  }
}

TEST_F(RefsTest, OwningSubmodelOfAnItem) {
  // With 4, items 3, 4 and 5 belong to submodels 1, 2 and 3; item 6 or 0 gives 0, and so does 99
  // with 17.
  EXPECT_EQ(SUBMDE(3, 4), 1);
  EXPECT_EQ(SUBMDE(4, 4), 2);
  EXPECT_EQ(SUBMDE(5, 4), 3);
  EXPECT_EQ(SUBMDE(6, 4), 0);
  EXPECT_EQ(SUBMDE(0, 4), 0);
  EXPECT_EQ(SUBMDE(1, 17), 2);  // SUB1 owns the link; MAIN owns none
  EXPECT_EQ(SUBMDE(1, 99), 0);
}

TEST_F(RefsTest, ArrayIndexParts) {
  struct Case {
    int array;
    std::string text;
    int status;
    std::vector<int> range;
    int flag;
    std::vector<std::string> messages;
  } cases[] = {
      {1, "(2,*)", 0, {2, 2, 1, 4, 1, 1}, 1, {}},
      {1, "(3,4)", 0, {3, 3, 4, 4, 1, 1}, 0, {}},
      {2, "(*)", 0, {1, 5, 1, 1, 1, 1}, 1, {}},
      {3, "(2)", 0, {2, 2, 1, 1, 1, 1}, 0, {}},
      {1, "(4,1)", 2, {}, 0, {"Array reference out of bounds"}},
      {1, "(0,1)", 2, {}, 0, {"Array reference out of bounds"}},
      {2, "(99999999999)", 2, {}, 0, {"Array reference out of bounds"}},
      {1, "(1)", 5, {}, 0, {"Too few indices for this array"}},
      {2, "(1,1,1)", 4, {}, 0, {"Too many indices for this array", "Too many indices for this array"}},
      {2, "(x)", 3, {}, 0, {"Array index not an integer"}},
      {2, "()", 5, {}, 0, {"Too few indices for this array"}},
      {1, "(x,9)", 2, {}, 0, {"Array index not an integer", "Array reference out of bounds"}},
      {2, "(1", 1, {}, 0, {"Invalid array reference syntax@(1"}},
      {2, "1)", 1, {}, 0, {"Invalid array reference syntax@1)"}},
      {4, "(1)", 7, {}, 0, {"Only Real, Integer and Character arrays supported"}},
  };
  for (const auto& c : cases) {
    int type = 0, first = 0, ndim = 0, flag = -1, status = -1;
    int dims[3] = {}, range[6] = {};
    const std::string out = printed([&] {
      PARAIN(c.array, c.text, type, first, ndim, plat::Vec1<int>(dims, 3), plat::Vec1<int>(range, 6), flag, status);
    });
    EXPECT_EQ(status, c.status) << c.text;
    std::vector<std::tuple<std::string, int, int, std::string>> expected;
    // Every message is severity 3 from PARAIN; its code is filled in below.
    for (const auto& m : c.messages) expected.emplace_back(m, 3, 0, "PARAIN");
    // Codes: each message carries the status it set.
    const int codes[2] = {c.messages.size() == 2 && c.status == 2 ? 3 : c.status, c.status};
    for (std::size_t i = 0; i < expected.size(); ++i) std::get<2>(expected[i]) = codes[i];
    EXPECT_EQ(out, boxes(expected)) << c.text;
    // The range and flag are checked only after success.
    if (c.status == 0) {
      EXPECT_EQ(std::vector<int>(range, range + 6), c.range) << c.text;
      EXPECT_EQ(flag, c.flag) << c.text;
    }
  }
  int type = 0, first = 0, ndim = 0, flag = 0, status = 0;
  int dims[3] = {}, range[6] = {};
  PARAIN(1, "(1,1)", type, first, ndim, plat::Vec1<int>(dims, 3), plat::Vec1<int>(range, 6), flag, status);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(ndim, 2);
  // Array 1 has dimensions 3 and 4, with the third given as 1.
  EXPECT_EQ(std::vector<int>(dims, dims + 3), (std::vector<int>{3, 4, 1}));
  PARAIN(3, "(1)", type, first, ndim, plat::Vec1<int>(dims, 3), plat::Vec1<int>(range, 6), flag, status);
  EXPECT_EQ(type, 3);
}

}  // namespace
}  // namespace params_test
