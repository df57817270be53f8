// Loading of whole model database files written by the test writer: the
// example model, a two-model file with an inter-model link and a skip block,
// the fatal ends of broken files and the committed corpus of broken files.
#include "modeldata/mdb_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "acd_fixture.h"
#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/acda_arrays_load.h"
#include "modeldata/connection_lists.h"
#include "modeldata/entity_loaders.h"
#include "modeldata/global_arrays.h"
#include "modeldata/interpolation.h"
#include "modeldata/list_walks.h"
#include "platform/process.h"
#include "platform/units.h"
#include "support/listing.h"
#include "support/state_test.h"
#include "support/test_env.h"
#include "tools/fuzz/load_harness.h"
#include "tools/mdb_writer.h"

namespace {

// FLAGS of the generated program of the example model: 130 thermal nodes,
// 156 GL and 1401 GR conductors, one real user constant, no submodel.
const int kExampleFlags[41] = {130, 156, 0,  1401, 0, 1, 0,  0, 0, 0,    2,    0, 49,  25,
                               16,  1,   92, 0,    0, 0, 0,  0, 0, 7030, 2,    1, 133, 1003377,
                               1,   0,   0,  0,    0, 0, 22, 1, 0, 0,    2802, 0, 0};

// A real whose first (low-address) word holds the undefined marker.
double undefined_real() {
  std::int32_t words[2] = {kUndefined, 0};
  double d = 0;
  std::memcpy(&d, words, sizeof d);
  return d;
}

// The 76 values of list 68 of a main model: NODES, NODESM, then GLOI and GLOR in slot order.
struct ControlValues {
  std::vector<double> v = std::vector<double>(76, 0.0);
  double& local(int j) { return v[static_cast<std::size_t>(j - 1)]; }
  double& gloi(int j) { return v[static_cast<std::size_t>(2 + j - 1)]; }
  double& glor(int j) { return v[static_cast<std::size_t>(2 + 25 + j - 1)]; }
};

class Load : public tna_test::StateTest {
 protected:
  void SetUp() override {
    plat::set_exit_throws(true);
    gar_deallocate_all();
    FLAGS = FlagsRecord{};
    SPRSIZ = SprsizRecord{};
    SPRSIZ(1) = 1;
    SPRSIZ(2) = 3;
    GLOR = GlorRecord{};
    GLOI = GloiRecord{};
    PRTINF = PrtinfRecord{};
    reset_message_counters();
    ASSERT_EQ(plat::io::open_unit(6, "listing.txt", plat::io::Form::Formatted, "UNKNOWN"), 0);
  }
  void TearDown() override {
    acda_close();
    plat::io::close_all();
    plat::set_exit_throws(false);
    gar_deallocate_all();
    GLOR = GlorRecord{};
    GLOI = GloiRecord{};
  }

  void set_flags(const int (&words)[41]) {
    for (int i = 0; i < 41; ++i) FLAGS(i + 1) = words[i];
  }

  // Writes the file as the database of `model`, allocates from FLAGS and
  // loads. Returns the load status, or the exit status of a fatal end + 100.
  int load(const mdbw::Database& db, const std::string& model) { return load_harness::load_database(db, model); }

  std::string listing() { return tna_test::close_listing(dir_); }

  // The box SETERX prints for a fatal message as the first numbered message.
  std::string fatal_box(const std::string& message, int code, const std::string& routine) {
    return tna_test::seterx_box_alone(message, 4, code, routine);
  }

  static bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  // Entries (neighbour, conductor) of sub-list k (1 GL, 2 GR, 3 GF) of thermal node n, compact form.
  static std::set<std::pair<int, int>> entries(int n, int k) {
    std::set<std::pair<int, int>> out;
    const int start = gar_pcsptrsthermal(2 * k - 1, n), count = gar_pcsptrsthermal(2 * k, n);
    for (int e = 0; e < count; ++e) out.insert({gar_pcsthermal(start + 2 * e), gar_pcsthermal(start + 2 * e + 1)});
    return out;
  }

  tna_test::ScratchDir dir_{"load"};
};

// ---------------------------------------------------------------------------
// The example model
// ---------------------------------------------------------------------------

struct Example {
  mdbw::Database db;
  std::vector<std::pair<int, int>> gl_pairs, gr_pairs;
  std::vector<double> temps, gl, gr;
  std::vector<std::string> statuses;
};

Example example_database(const ControlValues& cc) {
  Example ex;
  ex.db.name = "EXAMPLE1 THERMAL";
  auto& m = ex.db.add_model("EXAMPLE1 THERMAL", 0);
  std::vector<std::int32_t> nums;
  std::vector<std::string> labels;
  for (int i = 1; i <= 130; ++i) {
    nums.push_back(100 + i);  // node numbers 101..230, ascending
    ex.temps.push_back(20.0 + 0.5 * i);
    ex.statuses.push_back(i % 10 == 0 ? "B" : "D");
    labels.push_back("NODE " + std::to_string(i));
  }
  m.ints(1, nums).reals(2, ex.temps);
  for (int k : {3, 4, 5, 6, 7, 8, 9, 10, 11, 72, 73, 74, 96, 97, 98}) m.reals(k, std::vector<double>(130, 0.01 * k));
  m.texts(12, 24, labels).texts(13, 1, ex.statuses);
  // GL: every neighbour pair (i, i+1) and 27 pairs (i, i+2), sorted by first node.
  for (int i = 1; i <= 129; ++i) {
    ex.gl_pairs.push_back({i, i + 1});
    if (i <= 27) ex.gl_pairs.push_back({i, i + 2});
  }
  std::sort(ex.gl_pairs.begin(), ex.gl_pairs.end());
  // GR: the first 1401 node pairs (i < j) in order.
  for (int i = 1; i <= 130 && ex.gr_pairs.size() < 1401; ++i) {
    for (int j = i + 1; j <= 130 && ex.gr_pairs.size() < 1401; ++j) ex.gr_pairs.push_back({i, j});
  }
  std::vector<std::int32_t> glp, grp;
  for (std::size_t c = 0; c < ex.gl_pairs.size(); ++c) {
    ex.gl.push_back(1.0 + 0.125 * static_cast<double>(c));
    glp.push_back(100 + ex.gl_pairs[c].first);
    glp.push_back(100 + ex.gl_pairs[c].second);
  }
  for (std::size_t c = 0; c < ex.gr_pairs.size(); ++c) {
    ex.gr.push_back(1e-3 * static_cast<double>(c + 1));
    grp.push_back(100 + ex.gr_pairs[c].first);
    grp.push_back(100 + ex.gr_pairs[c].second);
  }
  m.reals(14, ex.gl).reals(15, ex.gr);
  m.texts(18, 1, std::vector<std::string>(ex.gl.size(), "A"))
      .texts(19, 1, std::vector<std::string>(ex.gr.size(), "A"));
  m.texts(47, 18, {"SIGMA"}).reals(48, {5.67e-8});
  m.control_constants(cc.v);
  m.ints(69, glp).ints(70, grp);
  return ex;
}

TEST_F(Load, ExampleModelFillsTheModel) {
  set_flags(kExampleFlags);
  ControlValues cc;
  cc.local(1) = 130;
  cc.local(2) = 130;
  cc.gloi(4) = undefined_real();  // NLOOP undefined
  cc.gloi(6) = 55;                // LENGTH
  cc.gloi(3) = 3.9;               // NCSGMN
  cc.gloi(18) = -3.9;             // PYRO
  cc.gloi(15) = 132;              // WIDTH
  for (int j = 1; j <= 49; ++j) cc.glor(j) = 0.25 * j;
  cc.glor(4) = undefined_real();  // DTIMEU undefined
  const Example ex = example_database(cc);
  ASSERT_EQ(load(ex.db, "EXAMPLE1"), 0) << listing();

  for (int i = 1; i <= 130; ++i) {
    ASSERT_EQ(gar_thermalnodenums(i), 100 + i);
    ASSERT_EQ(gar_thermalnodetemps(i), ex.temps[static_cast<std::size_t>(i - 1)]);
    ASSERT_EQ(gar_thermalnodestatuses(i), ex.statuses[static_cast<std::size_t>(i - 1)]);
    ASSERT_EQ(gar_thermalnodestatusescopy(i), ex.statuses[static_cast<std::size_t>(i - 1)]);
    ASSERT_EQ(gar_thermalnodeemissivities(i), 0.11);
  }
  EXPECT_EQ(gar_thermalnodelabels(7), "NODE 7");
  for (int c = 1; c <= 156; ++c) ASSERT_EQ(gar_linearconds(c), ex.gl[static_cast<std::size_t>(c - 1)]);
  for (int c = 1; c <= 1401; ++c) ASSERT_EQ(gar_radiativeconds(c), ex.gr[static_cast<std::size_t>(c - 1)]);
  EXPECT_EQ(gar_radiativecondacts(1401), "A");
  EXPECT_EQ(md_thermalnodebase(2), 130);
  EXPECT_EQ(md_linearcondbase(2), 156);
  EXPECT_EQ(md_radiativecondbase(2), 1401);
  EXPECT_EQ(gar_userconstnames(1), "SIGMA");
  EXPECT_EQ(gar_userconstvaluesreal(1), 5.67e-8);

  // Control constants: integers truncated towards zero, the undefined marker kept.
  EXPECT_EQ(LOCI(1, 1), 130);
  EXPECT_EQ(GLOI.NLOOP, kUndefined);
  EXPECT_EQ(GLOI.LENGTH, 55);
  EXPECT_EQ(GLOI.NCSGMN, 3);
  EXPECT_EQ(GLOI.PYRO, -3);
  EXPECT_EQ(GLOI.WIDTH, 132);
  EXPECT_TRUE(SLUNDF(GLOR.DTIMEU));
  EXPECT_EQ(GLOR.CSGMIN, 0.25);
  EXPECT_EQ(GLOR.INBNDM, 0.25 * 49);
  EXPECT_EQ(GLOC.PARNAM, "ORIGINAL");  // character defaults

  // Run identity and print state.
  EXPECT_EQ(JOBINF.jobname, "EXAMPLE1 THERMAL");
  EXPECT_EQ(PRTINF(1), 55);
  EXPECT_EQ(gar_modelnames(1), "EXAMPLE1 THERMAL");
  EXPECT_EQ(gar_modelstatuses(1), "A");
  EXPECT_EQ(gar_controlconstnames(1).trimmed().empty(), false);

  // The empty node-copy list stands at the end of the linked list.
  EXPECT_EQ(FLAGS(fw_lennodecopylist), 2);
  EXPECT_EQ(gar_pcsthermalold(7029), 2);
  EXPECT_EQ(gar_pcsthermalold(7030), 0);
  // Connection lists: node 2's GL neighbours are 1, 3, 4 (conductor indices of those pairs).
  auto gl_index = [&](int a, int b) {
    const auto it = std::find(ex.gl_pairs.begin(), ex.gl_pairs.end(), std::make_pair(a, b));
    return static_cast<int>(it - ex.gl_pairs.begin()) + 1;
  };
  EXPECT_EQ(entries(2, 1),
            (std::set<std::pair<int, int>>{{1, gl_index(1, 2)}, {3, gl_index(2, 3)}, {4, gl_index(2, 4)}}));
  // GR: rows 1..11 of node pairs whole (1364), then (12, 13..49).
  EXPECT_EQ(entries(1, 2).size(), 129u);
  EXPECT_EQ(entries(12, 2).size(), 11u + 37u);
  EXPECT_EQ(entries(130, 2).size(), 11u);
  // The file is closed once loaded.
  EXPECT_FALSE(plat::io::is_open(10));
}

TEST_F(Load, NoDatabaseFileIsStatusOneWithoutADiagnostic) {
  set_flags(kExampleFlags);
  JOBINF.jobname = "NOSUCH";
  load_harness::allocate();
  int status = -1;
  SCOMLD(10, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(listing(), "");
}

// ---------------------------------------------------------------------------
// Two models: inter-model link, skip block, user constants, tied nodes
// ---------------------------------------------------------------------------

TEST_F(Load, TwoModelsWithALinkAndASkipBlock) {
  load_harness::set_flags();
  mdbw::Database db = load_harness::good_database();
  ASSERT_EQ(load(db, load_harness::kModel), 0) << listing();

  EXPECT_EQ(md_level(2), 1);
  EXPECT_EQ(md_subtreesize(1), 2);
  EXPECT_EQ(gar_modelnames(2), "SUB");
  EXPECT_EQ(md_thermalnodebase(2), 3);
  EXPECT_EQ(md_thermalnodebase(3), 5);
  EXPECT_EQ(gar_thermalnodenums(5), 20);
  EXPECT_EQ(gar_thermalnodetemps(4), 2.0);
  // GL: model 1 own (1), the link (2), model 2 own (3).
  EXPECT_EQ(md_linearcondbase(2), 2);
  EXPECT_EQ(md_linearcondbase(3), 3);
  EXPECT_EQ(gar_linearconds(2), 7.5);
  EXPECT_EQ(gar_linearconds(3), 0.5);
  EXPECT_EQ(gar_linearcondacts(2), "A");
  // The link between node 3 of the main model (global 3) and node 20 of SUB (global 5).
  EXPECT_EQ(entries(3, 1), (std::set<std::pair<int, int>>{{5, 2}}));
  EXPECT_EQ(entries(5, 1), (std::set<std::pair<int, int>>{{4, 3}, {3, 2}}));
  EXPECT_EQ(entries(1, 1), (std::set<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(entries(2, 2), (std::set<std::pair<int, int>>{{3, 1}}));

  // User constants: the names stand real, integer, character whatever the file order.
  EXPECT_EQ(gar_userconstnames(1), "R1");
  EXPECT_EQ(gar_userconstnames(2), "I1");
  EXPECT_EQ(gar_userconstnames(3), "I2");
  EXPECT_EQ(gar_userconstnames(4), "C1");
  EXPECT_EQ(md_intnamebase(1), 1);
  EXPECT_EQ(md_charnamebase(1), 3);
  EXPECT_EQ(gar_userconstvaluesint(2), 5);
  EXPECT_EQ(gar_arraynames(1), "ARR");
  EXPECT_EQ(gar_arrayvaluesreal(3), 3.0);
  EXPECT_EQ(md_arraybase(2), 1);
  EXPECT_EQ(LOCI(1, 2), 3);
  EXPECT_EQ(PRTINF(1), 60);
}

TEST_F(Load, ConductorEndNumberedWithTheLowestIntegerIsLeftOut) {
  // A node number of -2147483648 has no magnitude to look up: the conductor
  // names no node of the model and is left out of the lists, as any other
  // unknown number (and without an overflow on the way).
  load_harness::set_flags();
  mdbw::Database db = load_harness::good_database();
  db.models[0].ints(69, {1, std::numeric_limits<std::int32_t>::min()});
  ASSERT_EQ(load(db, load_harness::kModel), 0) << listing();
  EXPECT_EQ(entries(1, 1), (std::set<std::pair<int, int>>{}));
  EXPECT_EQ(entries(2, 1), (std::set<std::pair<int, int>>{}));
  EXPECT_EQ(entries(3, 1), (std::set<std::pair<int, int>>{{5, 2}}));
}

TEST_F(Load, ArrayValuesOfTheAnalysisCaseFileFollowTheDatabaseValues) {
  load_harness::set_flags();
  FLAGS(fw_numrealarrayelements) = 3 + 2;  // the run driver adds the file's real array values
  hid_t f = H5Fcreate("FUZZMOD.acd", H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  acd_fixture::write_arrays(f, {acd_fixture::record("ARR", 2, 2, 0, 0, 0, 0)}, {40.0, 50.0}, 0);
  H5Fclose(f);
  ASSERT_EQ(load(load_harness::good_database(), load_harness::kModel), 0) << listing();
  // Three values of the database, then the file's two.
  EXPECT_EQ(gar_arrayvaluesreal(3), 3.0);
  EXPECT_EQ(gar_arrayvaluesreal(4), 40.0);
  EXPECT_EQ(gar_arrayvaluesreal(5), 50.0);
  // ARR's descriptor (type at pointer 1) now gives the file's size and first position.
  EXPECT_EQ(gar_arrayinfolist(1), 2);
  EXPECT_EQ(gar_arrayinfolist(2), 2);
  EXPECT_EQ(gar_arrayinfolist(3), 4);
  EXPECT_EQ(listing().find("Cannot open ACD file"), std::string::npos);
}

// Values of the analysis-case file that the room of their type (FLAGS word
// 20 for reals, 21 for the index words of the interpolation tables, as the
// run driver sized it) does not hold after the database's own end the load
// with a box that names both counts.
TEST_F(Load, ArrayValuesOfTheAnalysisCaseFileBeyondTheirRoomAreRefused) {
  const std::string name24 = std::string(load_harness::kModel) + std::string(24 - 7, ' ');
  struct Case {
    const char* what;
    acd_fixture::ArrayRecord record;
    std::vector<double> values;
    int index_words;
    std::string info;
  };
  const Case cases[] = {
      {"two real values, room for one",
       acd_fixture::record("ARR", 2, 2, 0, 0, 0, 0),
       {40.0, 50.0},
       0,
       "The 2 real array values of the analysis-case file, after 3, find room for 1 (FLAGS word 20 = 4)"},
      {"index words of a 1 x 1 table, no room",
       acd_fixture::record("TAB", 4, 3, 2, 1, 1, 0),
       {1.0, 2.0, 3.0},
       9,
       "The 9 integer array values of the analysis-case file, after 0, find room for 0 (FLAGS word 21 = 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    load_harness::set_flags();
    FLAGS(fw_numrealarrayelements) = 3 + 1;
    hid_t f = H5Fcreate("FUZZMOD.acd", H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    acd_fixture::write_arrays(f, {c.record}, c.values, c.index_words);
    H5Fclose(f);
    EXPECT_EQ(load(load_harness::good_database(), load_harness::kModel), 101);
    const std::string got = dir_.read("listing.txt");
    const std::string want =
        fatal_box("Error in reading model " + name24 + "(  1)@ARRAYS  Zerror =  2@" + c.info, 5, "LOADB ");
    EXPECT_TRUE(ends_with(got, want)) << "--- got:\n" << got << "--- want:\n" << want;
    TearDown();
  }
}

TEST_F(Load, ArraysOfASubmodelAreFoundAtTheirOwnValues) {
  // Both models hold a real 2 x N array; the submodel's descriptor and
  // values come after the main model's, and its first value position must
  // be rebased so that interpolation reads the submodel's own points.
  load_harness::set_flags();
  FLAGS(fw_lenarrayinfolist) = 8 + 8;      // descriptor list
  FLAGS(fw_numallarrays) = 2;              // arrays
  FLAGS(fw_numrealarrayelements) = 4 + 6;  // real values
  mdbw::Database db = load_harness::good_database();
  db.models[0].ints(55, {2, 4, 1, 2, 2, 2, 0, 0}).reals(60, {0.0, 100.0, 1.0, 200.0});
  db.models[1].texts(52, 18, {"SARR"}).ints(55, {2, 6, 1, 2, 2, 3, 0, 0}).ints(56, {1});
  db.models[1].reals(60, {0.0, 10.0, 1.0, 20.0, 2.0, 40.0});
  ASSERT_EQ(load(db, load_harness::kModel), 0) << listing();
  EXPECT_EQ(md_arraybase(2), 1);
  EXPECT_EQ(gar_arrayinfopointers(2), 9);  // own pointer 1 after the main model's 8 words
  EXPECT_EQ(gar_arrayinfolist(10), 6);     // the count stays
  EXPECT_EQ(gar_arrayinfolist(11), 5);     // first value after the main model's 4
  EXPECT_EQ(INTRP1(0.5, 1, 1), 150.0);
  EXPECT_EQ(INTRP1(1.5, 2, 1), 30.0);
}

// Descriptors one after another in list 55, each as long as its type needs
// (4 + d words, a table 6 + n). The main model holds a real array ARR, a
// table MTAB of one variable and a character array TXT (arrays 1 to 3);
// SUB a table TAB of one variable and a real array SARR (arrays 4 and 5).
// A descriptor cut short, wherever it stands, ends the load with a box that
// names the array and the words. Without it the main model's short
// descriptors load, and SUB's rebasing takes the word after a short table,
// the next descriptor's type, for a character position.
TEST_F(Load, DescriptorsShorterThanTheirTypeAreRefused) {
  const std::string name24 = std::string(load_harness::kModel) + std::string(24 - 7, ' ');
  const std::string sub24 = "SUB" + std::string(21, ' ');
  // Each model's list 55 and its pointers; ARR, MTAB and TXT, then TAB and SARR.
  struct Case {
    const char* what;
    std::vector<int> main55, main56, main58, sub55, sub56;
    std::string box;  // empty: the file loads
  };
  const std::vector<int> arr = {2, 3, 1, 0}, mtab = {4, 6, 1, 4, 4, 1, 0}, txt = {3, 1, 1, 0};
  const std::vector<int> tab = {4, 6, 1, 4, 1, 1, 0}, sarr = {2, 2, 5, 1, 2};
  auto cat = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  auto cut = [](std::vector<int> v, std::size_t n) {
    v.resize(v.size() - n);
    return v;
  };
  const std::string table7 = ", 7 expected: 6 + n for a table, n = 1 (its word 6)";
  // clang-format off
  const std::vector<Case> cases = {
      {"tables before the arrays after them", cat({arr, mtab, txt}), {1, 5}, {12}, cat({tab, sarr}), {1, 8}, ""},
      {"tables last, pointers not in list order", cat({txt, arr, mtab}), {5, 9}, {1}, cat({sarr, tab}), {6, 1}, ""},
      {"main model's table without its variable's word, before TXT",
       cat({arr, cut(mtab, 1), txt}), {1, 5}, {11}, cat({tab, sarr}), {1, 8},
       name24 + "(  1)@ARRAYS  Zerror =  2@List 55 leaves 6 words (5 to 10) to the descriptor of array 2 (MTAB)" + table7},
      {"main model's table without its variable's word, last",
       cat({arr, txt, cut(mtab, 1)}), {1, 9}, {5}, cat({tab, sarr}), {1, 8},
       name24 + "(  1)@ARRAYS  Zerror =  2@List 55 leaves 6 words (9 to 14) to the descriptor of array 2 (MTAB)" + table7},
      {"submodel's table without its variable's word, before SARR",
       cat({arr, mtab, txt}), {1, 5}, {12}, cat({cut(tab, 1), sarr}), {1, 7},
       sub24 + "(  2)@ARRAYS  Zerror =  2@List 55 leaves 6 words (1 to 6) to the descriptor of array 4 (TAB)" + table7},
      {"submodel's table without its variable's word, last",
       cat({arr, mtab, txt}), {1, 5}, {12}, cat({sarr, cut(tab, 1)}), {6, 1},
       sub24 + "(  2)@ARRAYS  Zerror =  2@List 55 leaves 6 words (6 to 11) to the descriptor of array 4 (TAB)" + table7},
      {"submodel's table of five words",
       cat({arr, mtab, txt}), {1, 5}, {12}, cat({cut(tab, 2), sarr}), {1, 6},
       sub24 + "(  2)@ARRAYS  Zerror =  2@List 55 leaves 5 words (1 to 5) to the descriptor of array 4 (TAB), "
           "at least 6 expected: 6 + n for a table, n its word 6"},
      {"real array without its dimension, before TAB",
       cat({arr, mtab, txt}), {1, 5}, {12}, cat({cut(sarr, 1), tab}), {5, 1},
       sub24 + "(  2)@ARRAYS  Zerror =  2@List 55 leaves 4 words (1 to 4) to the descriptor of array 5 (SARR), "
           "5 expected: 4 + d for an array of type 2, d = 1 (its word 4)"},
      {"character array of three words, last",
       cat({arr, mtab, cut(txt, 1)}), {1, 5}, {12}, cat({tab, sarr}), {1, 8},
       name24 + "(  1)@ARRAYS  Zerror =  2@List 55 leaves 3 words (12 to 14) to the descriptor of array 3 (TXT), "
           "at least 4 expected: 4 + d for an array of type 3, d its word 4"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    load_harness::set_flags();
    FLAGS(fw_lenarrayinfolist) = static_cast<int>(c.main55.size() + c.sub55.size());
    FLAGS(fw_numallarrays) = 5;
    FLAGS(fw_numrealarrayelements) = 7 + 6;
    FLAGS(fw_numintegerarrayelements) = 6 + 6;
    FLAGS(fw_numchararrayelements) = 1;
    mdbw::Database db = load_harness::good_database();
    // One variable of two points: S = (1, 1, 2, 2, 1, 3), R = (x1, x2, y1, y2).
    db.models[0].texts(52, 18, {"ARR", "MTAB"}).texts(54, 18, {"TXT"}).ints(55, c.main55).ints(56, c.main56);
    db.models[0].ints(58, c.main58).ints(59, {1, 1, 2, 2, 1, 3});
    db.models[0].reals(60, {1.0, 2.0, 3.0, 0.0, 1.0, 100.0, 200.0}).texts(61, 133, {std::string("hi") + '\0'});
    db.models[1].texts(52, 18, {"TAB", "SARR"}).ints(55, c.sub55).ints(56, c.sub56);
    db.models[1].ints(59, {1, 1, 2, 2, 1, 3}).reals(60, {0.0, 1.0, 10.0, 20.0, 5.0, 6.0});
    if (c.box.empty()) {
      ASSERT_EQ(load(db, load_harness::kModel), 0) << listing();
      EXPECT_EQ(INTRP1(0.5, 2, 1), 150.0);
      EXPECT_EQ(INTRP1(0.5, 4, 1), 15.0);
      // TAB's word 7 moves by the main model's 133 characters; SARR's
      // descriptor keeps its type, count and dimension, its values after
      // the main model's 7.
      const int t = gar_arrayinfopointers(4), r = gar_arrayinfopointers(5);
      EXPECT_EQ(gar_arrayinfolist(t + 6), 133);
      EXPECT_EQ(std::vector<int>({gar_arrayinfolist(r), gar_arrayinfolist(r + 1), gar_arrayinfolist(r + 2),
                                  gar_arrayinfolist(r + 3), gar_arrayinfolist(r + 4)}),
                (std::vector<int>{2, 2, 12, 1, 2}));
    } else {
      EXPECT_EQ(load(db, load_harness::kModel), 101);
      const std::string got = dir_.read("listing.txt");
      const std::string want = fatal_box("Error in reading model " + c.box, 5, "LOADB ");
      EXPECT_TRUE(ends_with(got, want)) << "--- got:\n" << got << "--- want:\n" << want;
    }
    TearDown();
  }
}

TEST_F(Load, TiedNodesBecomeTheNodeCopyList) {
  load_harness::set_flags();
  FLAGS(fw_lennodecopylist) = 10;  // the generated program's bound
  mdbw::Database db = load_harness::good_database();
  // Node 1 of the main model is the source, node 2 and node 10 of SUB copy it.
  db.models[0].same_node_list({{{1, 1}, {{1, 2}, {2, 10}}}});
  ASSERT_EQ(load(db, load_harness::kModel), 0) << listing();
  // W = 2 header pairs + source + count + 2 targets = 12 integers: 6 words.
  EXPECT_EQ(FLAGS(fw_lennodecopylist), 6);
  const int l = 200;
  EXPECT_EQ(gar_pcsthermalold(l - 5), 6);
  EXPECT_EQ(gar_pcsthermalold(l - 4), 1);
  EXPECT_EQ(gar_pcsthermalold(l - 3), 1);
  EXPECT_EQ(gar_pcsthermalold(l - 2), 2);
  EXPECT_EQ(std::set<int>({gar_pcsthermalold(l - 1), gar_pcsthermalold(l)}), (std::set<int>{2, 4}));
  EXPECT_EQ(gar_thermalnodestatuses(2), "C");
  EXPECT_EQ(gar_thermalnodestatuses(4), "C");
  EXPECT_EQ(gar_thermalnodestatusescopy(4), "C");
  EXPECT_EQ(gar_pcsptrsthermal(2, 2), 0);
}

TEST_F(Load, FluidNodesAndAMassFlowLinkLoad) {
  // Two thermal nodes 1, 2; two fluid nodes 101, 102 joined by one mass-flow
  // link; GL 1 joins the thermal nodes, GL 2 thermal node 2 and fluid node 101.
  const int flags[41] = {2, 2, 0,   0, 0, 0,   0,    0, 0, 0, 2, 0, 49, 25,  16, 0, 92, 0, 0, 0, 0,
                         0, 0, 100, 2, 1, 133, 3000, 1, 0, 0, 2, 1, 0,  100, 1,  0, 0,  0, 0, 0};
  set_flags(flags);
  mdbw::Database db;
  db.name = "FLUIDMOD";
  auto& m = db.add_model("FLUIDMOD", 0);
  m.ints(1, {1, 2});
  for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 72, 73, 74, 96, 97, 98}) m.reals(k, {1.0, 2.0});
  m.texts(12, 24, {"T1", "T2"}).texts(13, 1, {"D", "D"});
  m.reals(14, {2.0, 3.0}).texts(18, 1, {"A", "A"});
  m.id_card({1, 0, 0});
  ControlValues cc;
  m.control_constants(cc.v);
  m.ints(69, {1, 2, 2, 101});
  m.ints(201, {101, 102});
  for (int k = 202; k <= 215; ++k) m.reals(k, {k + 0.25, k + 0.5});
  m.texts(216, 24, {"WATER", "WATER"}).texts(217, 24, {"F1", "F2"}).texts(218, 1, {"F", "F"});
  m.ints(219, {101, 102}).reals(220, {0.2}).reals(222, {0.7}).texts(223, 1, {"A"});
  for (int k : {231, 233, 234, 235, 236, 237, 238}) m.reals(k, {k + 0.125, k + 0.375});
  m.texts(232, 4, {"SP", "SP"}).texts(239, 4, {"PH", "PT"});
  ASSERT_EQ(load(db, "FLUIDMOD"), 0) << listing();

  EXPECT_EQ(gar_fluidnodenums(2), 102);
  EXPECT_EQ(gar_fluidnodepressures(1), 205.25);
  EXPECT_EQ(gar_fluidnodecoordsz(2), 215.5);
  EXPECT_EQ(gar_fluidnodefluidtypes(1), "WATER");
  EXPECT_EQ(gar_fluidnodestatedescriptors(2), "PT");
  EXPECT_EQ(gar_fluidnodevolumechangerates(2), 238.375);
  EXPECT_EQ(gar_massflowlinkflowrates(1), 0.2);
  EXPECT_EQ(gar_massflowlinkfittinglosses(1), 0.7);
  EXPECT_EQ(md_fluidnodebase(2), 2);
  EXPECT_EQ(md_massflowlinkbase(2), 1);
  // Run-time fluid state set by the load.
  EXPECT_EQ(gar_fluidnodevolumecontrolflags(2), "A");
  EXPECT_EQ(gar_massflowlinktypes(1), 1);
  EXPECT_EQ(gar_fluidnodemodelnums(1), 1);
  EXPECT_EQ(gar_fluidnodemodelnums(2), 1);
  // The link's node pair holds fluid indices.
  EXPECT_EQ(gar_massflowlinkcondnodepairs(1), 1);
  EXPECT_EQ(gar_massflowlinkcondnodepairs(2), 2);
  // Thermal node 2 lists thermal node 1 and fluid node 101 (written NT + 1).
  EXPECT_EQ(entries(2, 1), (std::set<std::pair<int, int>>{{1, 1}, {3, 2}}));
  // Fluid node 1: the link to fluid node 2 (sub-list 1), GL 2 to thermal node 2 (sub-list 2).
  std::set<std::vector<int>> got;
  int kind = 0, pos = 0, cond = 0, neighbour = 0;
  for (int guard = 0; guard < 20; ++guard) {
    SFUNPK(1, 0, 0, 0, 1, gar_thermalnodestatuses.view(), gar_pcsfluid.view(), gar_pcsptrsfluid.view(), kind, pos,
           cond, neighbour);
    if (neighbour == 0) break;
    got.insert({kind, neighbour, cond});
  }
  EXPECT_EQ(got, (std::set<std::vector<int>>{{1, 2, 1}, {2, 2, 2}}));
}

// A main model with fluid nodes 101, 102 and one link; submodel SUB with
// fluid node 5 and a mass-flow link from node 102 of the main model to it.
mdbw::Database fluid_link_database(int far_model, int far_node) {
  mdbw::Database db;
  db.name = "MFLINK";
  auto& m = db.add_model("MFLINK", 0);
  m.ints(1, {1, 2});
  for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 72, 73, 74, 96, 97, 98}) m.reals(k, {1.0, 2.0});
  m.texts(12, 24, {"T1", "T2"}).texts(13, 1, {"D", "D"});
  m.id_card({0, 0, 0});
  m.control_constants(ControlValues().v);
  m.ints(201, {101, 102});
  for (int k = 202; k <= 215; ++k) m.reals(k, {1.0, 2.0});
  m.texts(216, 24, {"WATER", "WATER"}).texts(217, 24, {"F1", "F2"}).texts(218, 1, {"F", "F"});
  m.ints(219, {101, 102}).reals(220, {0.2}).texts(223, 1, {"A"});
  m.ints(224, {0, 102, far_model, far_node}).reals(225, {0.3}).texts(228, 1, {"A"});
  for (int k : {231, 233, 234, 235, 236, 237, 238}) m.reals(k, {0.5, 0.5});
  m.texts(232, 4, {"SP", "SP"}).texts(239, 4, {"PH", "PH"});
  auto& b = db.add_model("SUB", 1);
  b.id_card({0, 0, 0});
  b.control_constants({1.0, 1.0});
  b.ints(201, {5});
  for (int k = 202; k <= 215; ++k) b.reals(k, {9.0});
  b.texts(216, 24, {"WATER"}).texts(217, 24, {"S5"}).texts(218, 1, {"F"});
  for (int k : {231, 233, 234, 235, 236, 237, 238}) b.reals(k, {0.5});
  b.texts(232, 4, {"SP"}).texts(239, 4, {"PH"});
  return db;
}

const int kFluidLinkFlags[41] = {2, 0, 0,   0, 0, 0,   0,    0, 0, 0, 2, 0, 49, 25,  16, 0, 92, 0, 0, 0, 0,
                                 0, 0, 100, 2, 2, 133, 3000, 1, 0, 0, 3, 2, 0,  100, 1,  0, 0,  0, 0, 0};

TEST_F(Load, InterModelMassFlowLinkJoinsBothFluidLists) {
  set_flags(kFluidLinkFlags);
  ASSERT_EQ(load(fluid_link_database(1, 5), "MFLINK"), 0) << listing();
  // The link follows the main model's own link: index 2, ends fluid 2 and 3.
  EXPECT_EQ(md_massflowlinkbase(2), 2);
  EXPECT_EQ(gar_massflowlinkflowrates(2), 0.3);
  EXPECT_EQ(gar_massflowlinkstatuses(2), "A");
  EXPECT_EQ(gar_massflowlinkcondnodepairs(3), 2);
  EXPECT_EQ(gar_massflowlinkcondnodepairs(4), 3);
  EXPECT_EQ(gar_fluidnodemodelnums(3), 2);
  auto links_of = [](int node) {
    std::set<std::pair<int, int>> out;
    int kind = 0, pos = 0, cond = 0, neighbour = 0;
    for (int guard = 0; guard < 20; ++guard) {
      SFUNPK(1, 0, 0, 0, node, gar_thermalnodestatuses.view(), gar_pcsfluid.view(), gar_pcsptrsfluid.view(), kind,
             pos, cond, neighbour);
      if (neighbour == 0) break;
      if (kind == 1) out.insert({neighbour, cond});
    }
    return out;
  };
  EXPECT_EQ(links_of(2), (std::set<std::pair<int, int>>{{1, 1}, {3, 2}}));
  EXPECT_EQ(links_of(3), (std::set<std::pair<int, int>>{{2, 2}}));
}

TEST_F(Load, MassFlowLinkToANodeThatIsNotThere) {
  // A link between models to node 6 of SUB, and the main model's own link
  // to node 107: a box names the link and the node, then the load's own box
  // ends the run.
  const std::string main24 = "MFLINK" + std::string(18, ' ');
  struct Case {
    bool own;
    const char* model;
    const char* which;  // the part of the Info row before the line break
    std::string failed;
  };
  const Case cases[] = {
      {false, "SUB", "A link between models: node 6 is no fluid", "SUB" + std::string(21, ' ') + "(  2)"},
      {true, "MFLINK", "Link 1 of the model, its second end: node", main24 + "(  1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SetUp();
    set_flags(kFluidLinkFlags);
    mdbw::Database db = fluid_link_database(1, c.own ? 5 : 6);
    if (c.own) db.models[0].ints(219, {101, 107});
    EXPECT_EQ(load(db, "MFLINK"), 101);
    std::string want = fatal_box("Error in reading model " + c.failed +
                                     "@Failed updating F nodes  Zerror =  1@The model's mass-flow links (list 219) "
                                     "or those between models read with it (list 224) name a node or a model the "
                                     "load cannot take: a link to a node its model does not hold is named in the "
                                     "message before",
                                 5, "LOADB ");
    want.replace(want.find("MESSAGE    1"), 12, "MESSAGE    2");
    const std::string got = dir_.read("listing.txt");
    EXPECT_TRUE(ends_with(got, want)) << got;
    EXPECT_NE(got.find("Mass-flow link names a node its model does"), std::string::npos) << got;
    EXPECT_NE(got.find(std::string("Loading the fluid links of model ") + c.model), std::string::npos) << got;
    EXPECT_NE(got.find(c.which), std::string::npos) << got;
    EXPECT_NE(got.find("(LOADUP,   1)"), std::string::npos) << got;
    TearDown();
  }
}

// Every kernel knows a link as active ("A") or inactive ("I") only: a link
// left without either letter (its status list missing, or another letter)
// is refused at the load, naming the model, the link and the list, instead
// of ending a later solution in a zero pivot far from the mistake.
TEST_F(Load, MassFlowLinkWithoutAStatusLetterIsRefused) {
  const std::string main24 = "MFLINK" + std::string(18, ' ');
  struct Case {
    const char* what;
    void (*change)(mdbw::Model&);
    const char* info;
    const char* step;
  };
  // clang-format off
  const Case cases[] = {
      {"list 223 left out", [](mdbw::Model& m) { m.lists.erase(223); },
       "Link 1 of the model (nodes 101 to 102) has no status letter: list 223 is missing; list 223 gives each link "
       "\"A\" (active) or \"I\" (inactive)", "FLUID CONDUCTORS"},
      {"a letter of neither kind", [](mdbw::Model& m) { m.texts(223, 1, {"B"}); },
       "Link 1 of the model (nodes 101 to 102) has the status letter \"B\"; list 223 gives each link \"A\" "
       "(active) or \"I\" (inactive)", "FLUID CONDUCTORS"},
      {"list 228 left out", [](mdbw::Model& m) { m.lists.erase(228); },
       "Link 1 between models (record 1 of list 224) has no status letter: list 228 is missing; list 228 gives "
       "each link \"A\" (active) or \"I\" (inactive)", "FLUID INTER-MODEL LINKS"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    set_flags(kFluidLinkFlags);
    mdbw::Database db = fluid_link_database(1, 5);
    c.change(db.models[0]);
    EXPECT_EQ(load(db, "MFLINK"), 101);
    const std::string got = dir_.read("listing.txt");
    const std::string want =
        fatal_box("Error in reading model " + main24 + "(  1)@" + c.step + "  Zerror =  1@" + c.info, 5, "LOADB ");
    EXPECT_TRUE(ends_with(got, want)) << got;
    TearDown();
  }
  // An inactive link loads.
  SetUp();
  set_flags(kFluidLinkFlags);
  mdbw::Database db = fluid_link_database(1, 5);
  db.models[0].texts(223, 1, {"I"});
  ASSERT_EQ(load(db, "MFLINK"), 0) << listing();
  EXPECT_EQ(gar_massflowlinkstatuses(1), "I");
}

// Each routine reads the status and activity letters its own way, so a
// letter outside its set would be read differently by each: the load
// refuses it at the list that holds it, naming the model, the node or
// conductor, the list and the letter. A "C" (tied) stands only on a node a
// group of the same-node list ties; the load gives it to those nodes
// itself, and refuses it on any other once every model is read.
TEST_F(Load, LettersOutsideTheirSetsAreRefused) {
  const std::string main24 = std::string(load_harness::kModel) + std::string(24 - 7, ' ');
  const std::string sub24 = "SUB" + std::string(21, ' ');
  const std::string mflink24 = "MFLINK" + std::string(18, ' ');
  const std::string thermal_set =
      "\"D\" (solved), \"B\" (boundary) or \"X\" (inactive); \"C\" (tied) is the load's, for the nodes the "
      "same-node list ties";
  const std::string fluid_set = R"("F", "J", "R", "H", "U", "I", "O", "Q", "S", "V" or "K")";
  const std::string activity_set = "\"A\" (active) or \"I\" (inactive)";
  struct Case {
    const char* what;
    bool fluid;  // the fluid-link database, else the load harness's good one
    void (*change)(mdbw::Database&);
    std::string message;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"a fluid letter on a thermal node", false,
       [](mdbw::Database& db) { db.models[0].texts(13, 1, {"D", "Q", "B"}); },
       "Error in reading model " + main24 + "(  1)@NODAL PROPERTIES  Zerror =  1@Node 2 of the model has the status "
       "letter \"Q\"; list 13 gives each thermal node " + thermal_set},
      {"a lower-case letter on a submodel's node", false,
       [](mdbw::Database& db) { db.models[1].texts(13, 1, {"D", "d"}); },
       "Error in reading model " + sub24 + "(  2)@NODAL PROPERTIES  Zerror =  1@Node 20 of the model has the status "
       "letter \"d\"; list 13 gives each thermal node " + thermal_set},
      {"a blank", false, [](mdbw::Database& db) { db.models[0].texts(13, 1, {" ", "D", "B"}); },
       "Error in reading model " + main24 + "(  1)@NODAL PROPERTIES  Zerror =  1@Node 1 of the model has a blank status "
       "letter; list 13 gives each thermal node " + thermal_set},
      {"a letter of no set", false, [](mdbw::Database& db) { db.models[0].texts(13, 1, {"D", "D", "Z"}); },
       "Error in reading model " + main24 + "(  1)@NODAL PROPERTIES  Zerror =  1@Node 3 of the model has the status "
       "letter \"Z\"; list 13 gives each thermal node " + thermal_set},
      {"no printable character", false,
       [](mdbw::Database& db) { db.models[0].texts(13, 1, {"D", std::string(1, '\0'), "B"}); },
       "Error in reading model " + main24 + "(  1)@NODAL PROPERTIES  Zerror =  1@Node 2 of the model has the status "
       "letter of character code 0; list 13 gives each thermal node " + thermal_set},
      {"tied, on a submodel's node no group ties", false,
       [](mdbw::Database& db) { db.models[1].texts(13, 1, {"C", "D"}); },
       "Error in reading model " + sub24 + "(  2)@NODAL PROPERTIES  Zerror =  1@Node 10 of the model has the status "
       "letter \"C\"; list 13 gives each thermal node " + thermal_set +
       ", and no group of list 35 (the main model's same-node list) ties this one"},
      {"a GL activity of no set", false, [](mdbw::Database& db) { db.models[0].texts(18, 1, {"Z"}); },
       "Error in reading model " + main24 + "(  1)@SIMPLE CONDUCTORS  Zerror =  1@GL conductor 1 of the model has "
       "the activity letter \"Z\"; list 18 gives each GL conductor " + activity_set},
      {"a lower-case GR activity", false, [](mdbw::Database& db) { db.models[0].texts(19, 1, {"a"}); },
       "Error in reading model " + main24 + "(  1)@SIMPLE CONDUCTORS  Zerror =  1@GR conductor 1 of the model has "
       "the activity letter \"a\"; list 19 gives each GR conductor " + activity_set},
      {"a blank activity between models", false, [](mdbw::Database& db) { db.models[0].texts(26, 1, {" "}); },
       "Error in reading model " + main24 + "(  1)@INTER-MODEL COND FLAGS  Zerror =  1@GL conductor 1 between "
       "models (record 1 of list 30) has a blank activity letter; list 26 gives each GL conductor " + activity_set},
      {"a thermal letter on a fluid node", true,
       [](mdbw::Database& db) { db.models[0].texts(218, 1, {"F", "X"}); },
       "Error in reading model " + mflink24 + "(  1)@FLUID NODE PROPS  Zerror =  1@Node 102 of the model has the "
       "status letter \"X\"; list 218 gives each fluid node " + fluid_set},
      {"a lower-case letter on a submodel's fluid node", true,
       [](mdbw::Database& db) { db.models[1].texts(218, 1, {"f"}); },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@FLUID NODE PROPS  Zerror =  1@Node 5 of the "
       "model has the status letter \"f\"; list 218 gives each fluid node " + fluid_set},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    mdbw::Database db;
    if (c.fluid) {
      set_flags(kFluidLinkFlags);
      db = fluid_link_database(1, 5);
    } else {
      load_harness::set_flags();
      db = load_harness::good_database();
    }
    c.change(db);
    EXPECT_EQ(load(db, c.fluid ? "MFLINK" : load_harness::kModel), 101);
    const std::string got = dir_.read("listing.txt");
    const std::string want = fatal_box(c.message, 5, "LOADB ");
    EXPECT_TRUE(ends_with(got, want)) << "--- got:\n" << got << "--- want:\n" << want;
    TearDown();
  }
  // The letters of the sets load: a "C" in list 13 on a node a group ties,
  // every fluid status, an inactive conductor.
  SetUp();
  load_harness::set_flags();
  FLAGS(fw_lennodecopylist) = 10;
  mdbw::Database db = load_harness::good_database();
  db.models[0].same_node_list({{{1, 1}, {{1, 2}}}});
  db.models[0].texts(13, 1, {"X", "C", "B"}).texts(18, 1, {"I"});
  ASSERT_EQ(load(db, load_harness::kModel), 0) << listing();
  EXPECT_EQ(gar_thermalnodestatuses(2), "C");
  TearDown();
  const std::string all_fluid = "FJRHUIOQSVK";
  for (const char c : all_fluid) {
    SCOPED_TRACE(std::string(1, c));
    SetUp();
    set_flags(kFluidLinkFlags);
    db = fluid_link_database(1, 5);
    db.models[0].texts(218, 1, {"F", std::string(1, c)});
    ASSERT_EQ(load(db, "MFLINK"), 0) << listing();
    EXPECT_EQ(gar_fluidnodestatuses(2).c[0], c);
    TearDown();
  }
}

TEST_F(Load, BrokenFluidSectionsNameTheirLoader) {
  const std::string main24 = "MFLINK" + std::string(18, ' ');
  struct Case {
    const char* what;
    void (*change)(mdbw::Model&);
    const char* context;
  };
  // clang-format off
  const Case cases[] = {
      {"pressures one short", [](mdbw::Model& m) { m.reals(205, {1.0}); },
       "FLUID NODE PROPS  Zerror =  1@List 205 holds 1 item, 2 expected: one for each node of list 201"},
      {"flow rates of two links for one pair", [](mdbw::Model& m) { m.reals(220, {0.2, 0.3}); },
       "FLUID CONDUCTORS  Zerror =  1@List 220 holds 2 items, 1 expected: one for each node pair of list 219"},
      {"inter-model link records beyond 5 NL + 1 integers",
       [](mdbw::Model& m) { m.ints(224, {0, 102, 1, 5, 0, 102, 1, 5, 0, 102, 1, 5}); },
       "FLUID INTER-MODEL LINKS  Zerror =  1@List 224 holds 12 items, room for 11 (FLAGS word 33 = 2, 5 places "
       "each, and 1)"},
      {"flow areas one short", [](mdbw::Model& m) { m.reals(233, {0.5}); },
       "NEW FLUID NODE ENTITIES  Zerror =  1@List 233 holds 1 item, 2 expected: one for each node of list 201"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SetUp();
    set_flags(kFluidLinkFlags);
    mdbw::Database db = fluid_link_database(1, 5);
    c.change(db.models[0]);
    EXPECT_EQ(load(db, "MFLINK"), 101) << c.what;
    const std::string want = fatal_box("Error in reading model " + main24 + "(  1)@" + c.context, 5, "LOADB ");
    const std::string got = dir_.read("listing.txt");
    EXPECT_TRUE(ends_with(got, want)) << c.what << "\n" << got;
    TearDown();
  }
}

// FLAGS word 35 short of the fluid lists: of the main model's own list (5
// words for each of its 2 fluid nodes, 2 for each end of its link), or of
// the merge, which adds the link between the models at both its ends.
TEST_F(Load, FluidListsShortOfTheirFlagsWordNameTheirCounts) {
  const std::string main24 = "MFLINK" + std::string(18, ' ');
  struct Case {
    int word35;
    std::string message;
    int code;
    const char* routine;
  };
  const Case cases[] = {
      {13,
       "Failed to create FPCS for model   1@Building the connection lists of model MFLINK (1)@The fluid connection "
       "lists take 0 words for the models before and 14 for this one (5 for each of its 2 fluid nodes, 2 for each "
       "entry on them): FLAGS word 35 = 13, at least 14 needed@Loading the model database",
       2, "SFPCSA"},
      {20,
       "Error in reading model SUB" + std::string(21, ' ') +
           "(  2)@UPDATE PCS  Zerror =  1@The fluid connection lists take 16 words for the models before and 5 for "
           "this one (1 fluid node), and the mass-flow links between models that end on them: FLAGS word 35 = 20",
       5, "LOADB "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word35);
    SetUp();
    set_flags(kFluidLinkFlags);
    FLAGS(fw_lenpcsfluid) = c.word35;
    EXPECT_EQ(load(fluid_link_database(1, 5), "MFLINK"), 101);
    const std::string got = dir_.read("listing.txt");
    EXPECT_TRUE(ends_with(got, fatal_box(c.message, c.code, c.routine))) << got;
    TearDown();
  }
  // The 23 words the two models take load.
  SetUp();
  set_flags(kFluidLinkFlags);
  FLAGS(fw_lenpcsfluid) = 23;
  EXPECT_EQ(load(fluid_link_database(1, 5), "MFLINK"), 0) << listing();
}

// FLAGS words 32 and 33 larger than the fluid nodes and mass-flow links the
// models hold (3 nodes; the main model's own link, list 219, and the link
// between the models, list 224): the load ends after the last model with a
// box that names the word and both counts. A link the lists do not hold
// would join fluid node 0 to itself.
TEST_F(Load, FluidFlagsWordsTheFileCannotBackNameTheirCounts) {
  const std::string sub = "Error in reading model SUB" + std::string(21, ' ') + "(  2)@";
  struct Case {
    const char* what;
    int word;
    std::string message;
  };
  const Case cases[] = {
      {"FLAGS word 32 one too large", fw_numfluidnodes,
       sub + "FLUID NODE PROPS  Zerror =  3@FLAGS word 32 = 4 fluid nodes, the models' lists 201 hold 3"},
      {"FLAGS word 33 one too large", fw_nummassflowlinks,
       sub +
           "FLUID CONDUCTORS  Zerror =  3@FLAGS word 33 = 3 mass-flow links, the models' lists 219 and 224 hold 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    set_flags(kFluidLinkFlags);
    FLAGS(c.word) += 1;
    EXPECT_EQ(load(fluid_link_database(1, 5), "MFLINK"), 101);
    const std::string got = dir_.read("listing.txt");
    EXPECT_TRUE(ends_with(got, fatal_box(c.message, 5, "LOADB "))) << got;
    TearDown();
  }
}

// Node aliases and GV conductors of the main model (its GR list then ends
// with the full matrix of its nodes): the aliases at the model's base, the
// GV node numbers turned into global node indices.
TEST_F(Load, NodeAliasesAndGvNodePairs) {
  const std::string name24 = std::string(load_harness::kModel) + std::string(24 - 7, ' ');
  for (int variant = 0; variant < 3; ++variant) {
    SetUp();
    load_harness::set_flags();
    FLAGS(fw_numradiativeconds) = 1 + 3;  // GR: the listed one, then the full matrix of the three nodes
    FLAGS(fw_numvfacconds) = 1;           // one GV conductor
    FLAGS(fw_numnodealiases) = 2;         // two aliases
    mdbw::Database db = load_harness::good_database();
    auto& m = db.models[0];
    m.reals(15, {0.25, 0.5, 0.5, 0.5}).texts(19, 1, {"A", "A", "A", "A"}).ints(70, {2, 3, 1, 2, 1, 3, 2, 3});
    m.reals(17, {0.75}).texts(21, 1, {"A"}).ints(34, {3, 1});
    m.texts(107, 18, {"TOP", "BOTTOM"}).ints(108, {2, 3});
    if (variant == 1) m.lists.erase(34);
    if (variant == 2) m.ints(108, {2});
    const int result = load(db, load_harness::kModel);
    const std::string got = dir_.read("listing.txt");
    if (variant == 0) {
      ASSERT_EQ(result, 0) << got;
      EXPECT_EQ(gar_vfacconds(1), 0.75);
      EXPECT_EQ(gar_vfaccondnodepairs(1), 3);
      EXPECT_EQ(gar_vfaccondnodepairs(2), 1);
      EXPECT_EQ(md_vfaccondbase(2), 1);
      EXPECT_EQ(gar_nodealiasnames(2), "BOTTOM");
      EXPECT_EQ(gar_nodealiasnumbers(2), 3);
      EXPECT_EQ(md_nodealiasbase(2), 2);
      EXPECT_EQ(md_nodealiasbase(3), 2);
    } else {
      EXPECT_EQ(result, 101) << variant;
      const std::string context =
          variant == 1
              ? "GV NODE PAIRS  Zerror =  1@List 34 is missing, 2 expected: 2 for each value of list 17"
              : "NODE ALIASES  Zerror =  1@List 108 holds 1 item, 2 expected: one for each name of list 107";
      const std::string want = fatal_box("Error in reading model " + name24 + "(  1)@" + context, 5, "LOADB ");
      EXPECT_TRUE(ends_with(got, want)) << variant << "\n" << got;
    }
    TearDown();
  }
}

// ---------------------------------------------------------------------------
// Fatal ends
// ---------------------------------------------------------------------------

TEST_F(Load, BrokenFilesEndWithTheirExactBox) {
  const std::string name24 = std::string(load_harness::kModel) + std::string(24 - 7, ' ');
  struct Case {
    const char* what;
    void (*change)(mdbw::Database&);
    std::string message;
    int code;
    const char* routine;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"version 19", [](mdbw::Database& db) { db.version = 19; },
       "Different NORVEK version for MDB file and solution@Repreprocess input file to produce consistent  MDB file",
       3, "SCOMLD"},
      {"version 21", [](mdbw::Database& db) { db.version = 21; },
       "Different Norvek version for MDB file and solution@Repreprocess input file to produce consistent MDB file",
       4, "LOADB "},
      {"stored name differs", [](mdbw::Database& db) { db.name = "FUZZMOX"; },
       "Model name stored in MDB file is incorrect@Generated fortran has model name " + name24 +
           ", whereas MDB file model name is FUZZMOX" + std::string(17, ' '),
       2, "LOADB "},
      {"one submodel too few", [](mdbw::Database& db) { db.models_field = 1; },
       "Different number of submodels in MDB file and fortran", 3, "LOADB "},
      {"missing marker", [](mdbw::Database& db) { db.models[0].marker = {{0, 0, 0, 0}}; },
       "Error in reading model " + name24 + "(  1)@MARKER BLOCK  Zerror =  5" +
           "@The record after the section's last list begins with 0, not the marker -1, 0, 0, 0: the file holds a list the list directory does not name", 5, "LOADB "},
      {"marker replaced by another record",
       [](mdbw::Database& db) { db.models[1].marker = {{7, 0, 0, 0}}; },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@MARKER BLOCK  Zerror =  7" +
           "@The record after the section's last list begins with 7, not the marker -1, 0, 0, 0: the file holds a list the list directory does not name", 5, "LOADB "},
      {"control constants one short (no longer ignored)",
       [](mdbw::Database& db) {
         auto v = load_harness::control_constants(true);
         v.pop_back();
         db.models[0].control_constants(v);
       },
       "Error in reading model " + name24 + "(  1)@CONTROL CONSTANTS  Zerror =  1" +
           "@List 68 holds 75 items, 76 expected: the main model's constants, FLAGS words 10, 11, 13 and 14 = 0, 2, 49 and 25", 5, "LOADB "},
      {"submodel control constants without its locals",
       [](mdbw::Database& db) { db.models[1].control_constants({3.0}); },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@CONTROL CONSTANTS  Zerror =  1" +
           "@List 68 holds 1 item, at least 2 expected: a submodel's local constants, FLAGS words 10 and 11 = 0 and 2", 5, "LOADB "},
      {"temperatures shorter than the node list",
       [](mdbw::Database& db) { db.models[1].reals(2, {1.0}); },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@NODAL PROPERTIES  Zerror =  1" +
           "@List 2 holds 1 item, 2 expected: one for each node of list 1", 5, "LOADB "},
      {"GL values beyond the generated count",
       [](mdbw::Database& db) { db.models[0].reals(14, {1, 2, 3, 4}); },
       "Error in reading model " + name24 + "(  1)@SIMPLE CONDUCTORS  Zerror =  2" +
           "@List 14 holds 4 items, room for 3 (FLAGS word 2 = 3)", 5, "LOADB "},
      {"inter-model values without node pairs", [](mdbw::Database& db) { db.models[0].lists.erase(30); },
       "Error in reading model " + name24 + "(  1)@INTER-MODEL NODE PAIRS  Zerror =  1" +
           "@List 30 is missing, 4 expected: 4 for each value of list 22", 5, "LOADB "},
      {"a list missing: the next key does not match", [](mdbw::Database& db) { db.models[0].list(46).fault.key = 47; },
       "Error in reading model " + name24 + "(  1)@USER CONSTANTS  Zerror =  1" +
           "@List 46 expected, list 47 found: the list directory and the lists of the file differ", 5, "LOADB "},
      {"no ID card", [](mdbw::Database& db) { db.models[1].list(66).in_directory = false; },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@ID CARD INFO  Zerror =  1" +
           "@List 66 is missing: every section holds it", 5, "LOADB "},
      {"same-node list longer than it holds", [](mdbw::Database& db) { db.models[0].ints(35, {40, 0, 0, 0}); },
       "Error in reading model " + name24 + "(  1)@SKIP LIST 35  Zerror =  1" +
           "@List 35 (the same-node list, read with the main model) holds 4 integers and gives its length as 40: at least 4, and no more than it holds", 5, "LOADB "},
      {"same-node list beyond the generated program's bound (12 integers, room for 8)",
       [](mdbw::Database& db) { db.models[0].same_node_list({{{1, 1}, {{1, 2}, {2, 10}}}}); },
       "Error in reading model " + name24 + "(  1)@SKIP LIST 35  Zerror =  2" +
           "@List 35 (the same-node list, read with the main model) holds 12 items, room for 8: 2 for each word of the node-copy list, FLAGS word 25 = 4", 5, "LOADB "},
      {"list directory of another model", [](mdbw::Database& db) { db.models[1].directory_fault.key = 1; },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@MODEL DIRECTORY  Zerror =  1" +
           "@The list directory keyed 2 (the model's number) expected, a list keyed 1 found", 5, "LOADB "},
      {"GL activities without GL values", [](mdbw::Database& db) { db.models[1].lists.erase(14); },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@SIMPLE CONDUCTORS  Zerror =  1" +
           "@List 18 holds 1 item, 0 expected: one for each value of list 14", 5, "LOADB "},
      {"inter-model GL activities for two links of one",
       [](mdbw::Database& db) { db.models[0].texts(26, 1, {"A", "A"}); },
       "Error in reading model " + name24 + "(  1)@INTER-MODEL COND FLAGS  Zerror =  1" +
           "@List 26 holds 2 items, 1 expected: one for each value of list 22", 5, "LOADB "},
      {"empty character pool with a character constant",
       [](mdbw::Database& db) { db.models[0].texts(51, 133, {}); },
       "Error in reading model " + name24 + "(  1)@USER CONSTANTS  Zerror =  1" +
           "@List 51 holds 0 items of character values, list 49 names 1 character constant: both or neither", 5, "LOADB "},
      {"integer constant names without their values", [](mdbw::Database& db) { db.models[0].lists.erase(46); },
       "Error in reading model " + name24 + "(  1)@USER CONSTANTS  Zerror =  1" +
           "@List 46 is missing, 2 expected: one for each name of list 45", 5, "LOADB "},
      {"array names without an info list", [](mdbw::Database& db) { db.models[0].lists.erase(55); },
       "Error in reading model " + name24 + "(  1)@ARRAYS  Zerror =  2" +
           "@List 55 is missing: lists 52 to 54 name 1 array, whose descriptors it holds", 5, "LOADB "},
      {"array name without its pointer", [](mdbw::Database& db) { db.models[0].lists.erase(56); },
       "Error in reading model " + name24 + "(  1)@ARRAYS  Zerror =  2" +
           "@List 56 is missing, 1 expected: one for each name of list 52", 5, "LOADB "},
      {"ID card one item short", [](mdbw::Database& db) { db.models[0].list(66).ints.pop_back(); },
       "Error in reading model " + name24 + "(  1)@ID CARD INFO  Zerror =  1" +
           "@List 66 holds 204 items, 205 expected: the items of every list 66", 5, "LOADB "},
      {"incident planet flux one value short", [](mdbw::Database& db) { db.models[0].reals(73, {1.0, 2.0}); },
       "Error in reading model " + name24 + "(  1)@ENTITIES QAI, QEI AND QSI  Zerror =  1" +
           "@List 73 holds 2 items, 3 expected: one for each node of list 1", 5, "LOADB "},
      {"FLAGS word 1 one short", [](mdbw::Database&) { FLAGS(fw_numthermalnodes) -= 1; },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@NODAL PROPERTIES  Zerror =  2@List 1 holds 2 items, room for 1 after "
           "the 3 of the models before (FLAGS word 1 = 4)", 5, "LOADB "},
      {"FLAGS word 1 one too large", [](mdbw::Database&) { FLAGS(fw_numthermalnodes) += 1; },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@NODAL PROPERTIES  Zerror =  3@FLAGS word 1 = 6 "
           "thermal nodes, the models' lists 1 hold 5", 5, "LOADB "},
      {"FLAGS word 1 one too large, no conductors between models",
       [](mdbw::Database& db) {
         for (int key : {22, 26, 30}) db.models[0].lists.erase(key);
         FLAGS(fw_numthermalnodes) += 1;
       },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@NODAL PROPERTIES  Zerror =  3@FLAGS word 1 = 6 "
           "thermal nodes, the models' lists 1 hold 5", 5, "LOADB "},
      {"FLAGS word 32 one too large", [](mdbw::Database&) { FLAGS(fw_numfluidnodes) += 1; },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@FLUID NODE PROPS  Zerror =  3@FLAGS word 32 = 1 "
           "fluid nodes, the models' lists 201 hold 0", 5, "LOADB "},
      {"FLAGS word 33 one too large", [](mdbw::Database&) { FLAGS(fw_nummassflowlinks) += 1; },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@FLUID CONDUCTORS  Zerror =  3@FLAGS word 33 = 1 "
           "mass-flow links, the models' lists 219 and 224 hold 0", 5, "LOADB "},
      {"FLAGS word 24 one short (the node-copy list does not fit)", [](mdbw::Database&) { FLAGS(fw_lenpcsthermalold) = 47; },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@PCS STORAGE ERROR  Zerror =  2@The thermal connection lists take 46 "
           "words and the node-copy list 2 (list 35): FLAGS word 24 = 47, at least 48 needed", 5, "LOADB "},
      // FLAGS word 24 too short for a model's own list (26 words for the main
      // model's 3 nodes, GL(1, 2) and GR(2, 3); 16 for SUB's 2 nodes and
      // GL(10, 20)), or for the bare terminators the merge gives the nodes of
      // a model without conductors.
      {"FLAGS word 24 short of the main model's list", [](mdbw::Database&) { FLAGS(fw_lenpcsthermalold) = 25; },
       "Failed to create PCS for model   1@Building the connection lists of model " + std::string(load_harness::kModel) +
           " (1)@The thermal connection lists take 0 words for the models before and 26 for this one (6 for each "
           "of its 3 thermal nodes, 2 for each entry on them): FLAGS word 24 = 25, at least 26 needed@Loading the "
           "model database", 2, "SPCSA"},
      {"FLAGS word 24 short of the submodel's list", [](mdbw::Database&) { FLAGS(fw_lenpcsthermalold) = 41; },
       "Failed to create PCS for model   2@Building the connection lists of model SUB (2)@The thermal connection "
           "lists take 26 words for the models before and 16 for this one (6 for each of its 2 thermal nodes, 2 for "
           "each entry on them): FLAGS word 24 = 41, at least 42 needed@Loading the model database", 2, "SPCSA"},
      {"FLAGS word 24 short of the terminators of a model without conductors",
       [](mdbw::Database& db) {
         for (int key : {14, 18, 69}) db.models[1].lists.erase(key);
         FLAGS(fw_numlinearconds) = 2;
         FLAGS(fw_lenpcsthermalold) = 37;
       },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@UPDATE PCS  Zerror =  1@The thermal connection "
           "lists take 26 words for the models before and 12 for this one (6 for each of its 2 thermal nodes, 2 for "
           "each entry on them): FLAGS word 24 = 37, at least 38 needed", 5, "LOADB "},
      {"a tied node that is not there",
       [](mdbw::Database& db) {
         db.models[0].same_node_list({{{1, 1}, {{1, 9}}}});
         FLAGS(fw_lennodecopylist) = 10;
       },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@NODE-COPY LIST  Zerror =  1@The tied-node groups of list 35 (main "
           "model) name a node no model holds, a target twice or a ring of copies, or differ from the number of "
           "groups the list gives", 5, "LOADB "},
      {"y coordinates one value short", [](mdbw::Database& db) { db.models[1].reals(97, {1.0}); },
       "Error in reading model SUB" + std::string(21, ' ') + "(  2)@ENTITIES FX, FY & FZ  Zerror =  1" +
           "@List 97 holds 1 item, 2 expected: one for each node of list 1", 5,
       "LOADB "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SetUp();
    load_harness::set_flags();
    mdbw::Database db = load_harness::good_database();
    c.change(db);
    EXPECT_EQ(load(db, load_harness::kModel), 101) << c.what;
    const std::string got = dir_.read("listing.txt");
    const std::string want = fatal_box(c.message, c.code, c.routine);
    EXPECT_TRUE(ends_with(got, want)) << c.what << "\n--- got:\n" << got << "--- want:\n" << want;
    TearDown();
  }
}

// Three models: two skip blocks (after models 1 and 2); a failure in the third
// model names that model and its number.
TEST_F(Load, ThirdModelLoadsAfterTwoSkipBlocksAndNamesItselfWhenItFails) {
  for (const bool broken : {false, true}) {
    SetUp();
    load_harness::set_flags();
    FLAGS(fw_numsubmodels) = 3;
    mdbw::Database db = load_harness::good_database();
    db.models[1].id_card({0, 0, 0}, {{1, 25}, {43, 26}});  // 3 + 5 records
    auto& c = db.add_model("THIRD", 1);
    c.id_card({0, 0, 0});
    if (broken) c.list(66).ints.pop_back();
    if (!broken) {
      ASSERT_EQ(load(db, load_harness::kModel), 0) << dir_.read("listing.txt");
      EXPECT_EQ(gar_modelnames(3), "THIRD");
      EXPECT_EQ(md_level(3), 1);
      EXPECT_EQ(md_subtreesize(1), 3);
      EXPECT_EQ(md_thermalnodebase(4), 5);
      EXPECT_EQ(gar_modelstatuses(3), "A");
      EXPECT_EQ(LOCI(1, 2), 3);
    } else {
      EXPECT_EQ(load(db, load_harness::kModel), 101);
      const std::string want = fatal_box(
          "Error in reading model THIRD" + std::string(19, ' ') +
              "(  3)@ID CARD INFO  Zerror =  1@List 66 holds 204 items, 205 expected: the items of every list 66",
          5, "LOADB ");
      const std::string got = dir_.read("listing.txt");
      EXPECT_TRUE(ends_with(got, want)) << got;
    }
    TearDown();
  }
}

TEST_F(Load, LinkAreasThatDoNotFitTheDynamicCore) {
  load_harness::set_flags();
  // DYSTOR 281 puts the limit of the link areas (header word 7) at word 14,
  // below the 12 + 5 words that one inter-model GL link needs.
  FLAGS(fw_dystor) = 281;
  mdbw::Database db = load_harness::good_database();
  EXPECT_EQ(load(db, load_harness::kModel), 101);
  const std::string got = dir_.read("listing.txt");
  std::string msg =
      "Insufficient dynamic storage@Reading node pairs for inter-model links@Need at least 284 storage "
      "locations.<NL>Set DYSTOR on the $EXECUTION line of the main model:<NL>   $EXECUTION, DYSTOR = 10000@"
      "Initialising model before solution";
  msg.resize(350, ' ');
  const std::string want = fatal_box(msg, 1, "LOADI ");
  EXPECT_TRUE(ends_with(got, want)) << got << "--- want:\n" << want;
}

TEST_F(Load, TruncatedFilesEndWithTheFileInputBox) {
  load_harness::set_flags();
  const auto full = load_harness::good_database().bytes();
  // Cut inside the first record, the model tree, a section and the last marker.
  for (std::size_t cut : {std::size_t{40}, std::size_t{90}, full.size() / 2, full.size() - 3}) {
    SetUp();
    load_harness::set_flags();
    mdbw::Database db = load_harness::good_database();
    db.truncate_to = cut;
    EXPECT_EQ(load(db, load_harness::kModel), 101) << cut;
    if (cut == 90) {
      // The model tree is read by the load itself: its failure is the load's own message.
      const std::string name24 = std::string(load_harness::kModel) + std::string(24 - 7, ' ');
      const std::string got = dir_.read("listing.txt");
      const std::string want =
          fatal_box("Error in reading model " + name24 +
                        "(  1)@Master/virtual directory  Zerror =  1@The model tree record cannot be read (the file "
                        "ends in it), 6 expected: 3 for each of the FLAGS word 26 = 2 models",
                    5, "LOADB ");
      EXPECT_TRUE(ends_with(got, want)) << got;
    }
    TearDown();
  }
}

// ---------------------------------------------------------------------------
// Pieces
// ---------------------------------------------------------------------------

TEST(LoadPieces, IntegerFormOfControlConstants) {
  EXPECT_EQ(ldq_integer_form(3.9), 3);
  EXPECT_EQ(ldq_integer_form(-3.9), -3);
  EXPECT_EQ(ldq_integer_form(undefined_real()), kUndefined);
  EXPECT_EQ(ldq_integer_form(1e300), INT32_MIN);
  EXPECT_EQ(ldq_integer_form(2147483647.0), 2147483647);
}

TEST(LoadPieces, SkipBlockCountsAndFillCopy) {
  tna_test::ScratchDir dir("loadd");
  plat::set_exit_throws(true);
  // v = 25 skips 3 records, v = 26 skips 5, v = 0 none: 8 records, then the marker.
  std::vector<mdbw::Record> recs;
  for (int i = 0; i < 8; ++i) recs.push_back(mdbw::int_record({i}));
  recs.push_back(mdbw::int_record({-1, 0, 0, 0}));
  recs.push_back(mdbw::int_record({99}));
  mdbw::write_bytes("S.MDB", mdbw::frame(recs));
  ASSERT_EQ(plat::io::open_unit(10, "S.MDB", plat::io::Form::Unformatted, "OLD"), 0);
  std::vector<int> table(3 * 43, 0);
  table[2] = 25;
  table[3 * 5 + 2] = 26;
  table[3 * 6 + 0] = 999;  // only the third value of a column counts
  int status = -1;
  LOADD(plat::Vec1<const int>(table.data(), 3 * 43), 3, 43, 10, status);
  EXPECT_EQ(status, 0);
  std::vector<unsigned char> next;
  ASSERT_EQ(plat::io::read_record(10, next), 0);
  EXPECT_EQ(next.size(), 4u);
  plat::io::close_unit(10);
  plat::set_exit_throws(false);

  std::vector<plat::Text<3>> a(4), b(4);
  SETZZZ("A", 3, TextVec1(a.data()->data(), 4, 3), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(a[2], "A");
  EXPECT_EQ(a[3], "");
  SETZZZ("A", 0, TextVec1(a.data()->data(), 4, 3), status);
  EXPECT_EQ(status, 1);
  SZCOPY(CTextVec1(a.data()->data(), 4, 3), 2, status, TextVec1(b.data()->data(), 4, 3));
  EXPECT_EQ(b[1], "A");
  EXPECT_EQ(b[2], "");
}

// Every committed corpus file loads (ok_*) or ends with exit status 1, and
// never crashes. The seeds written by the fuzz target's generator are there.
TEST(LoadCorpus, ReplaysWithoutCrashing) {
  tna_test::ScratchDir dir("loadcorpus");
  const std::filesystem::path corpus = tna_test::data_path("load_corpus");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    std::ifstream f(e.path(), std::ios::binary);
    const std::vector<unsigned char> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const int result = load_harness::load_bytes(in);
    const std::string name = e.path().filename().string();
    if (name.rfind("ok_", 0) == 0) {
      EXPECT_EQ(result, 0) << name;
    } else {
      EXPECT_EQ(result, 1) << name;
    }
    ++files;
  }
  plat::set_exit_throws(false);
  gar_deallocate_all();
  EXPECT_GT(files, 10);
}

// The committed corpus reaches the refusal of a letter outside its set in
// every list that carries letters (those of FUZZALL, the harness's second
// model, among them): some file ends the load with the box that names the
// list. And the seeds written by the fuzz target's generator are in it as
// they are written now.
TEST(LoadCorpus, ReachesTheRefusalOfEveryLetterList) {
  tna_test::ScratchDir dir("lettercorpus");
  const std::filesystem::path corpus = tna_test::data_path("load_corpus");
  std::map<std::string, std::vector<unsigned char>> files;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    std::ifstream f(e.path(), std::ios::binary);
    files[e.path().filename().string()] =
        std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  for (const auto& [name, db] : load_harness::seed_databases()) {
    ASSERT_EQ(files.count(name), 1u) << name << " is not in the corpus";
    EXPECT_EQ(files[name], db.bytes()) << name << " differs from the seed the generator writes";
  }
  std::map<std::string, std::string> reached;  // what a refusal names -> the file
  for (const auto& [name, bytes] : files) {
    const int result = load_harness::load_bytes(bytes, "listing.txt");
    plat::io::close_all();
    const std::string text = tna_test::box_text(dir.read("listing.txt"));
    for (const int key : {13, 18, 19, 20, 21, 26, 27, 28, 218, 223, 228}) {
      if (text.find("; list " + std::to_string(key) + " gives each") != std::string::npos) {
        EXPECT_EQ(result, 1) << name;
        reached.emplace("list " + std::to_string(key), name);
      }
    }
    if (text.find("no group of list 35 (the main model's same-node list) ties this one") != std::string::npos)
      reached.emplace("an untied C", name);
  }
  plat::set_exit_throws(false);
  gar_deallocate_all();
  for (const char* what : {"list 13", "list 18", "list 19", "list 20", "list 21", "list 26", "list 27", "list 28",
                           "list 218", "list 223", "list 228", "an untied C"})
    EXPECT_EQ(reached.count(what), 1u) << "no corpus file reaches the refusal of a letter of " << what;
}

}  // namespace
