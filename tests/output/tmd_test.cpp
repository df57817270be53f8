// TMD result files: entity lists, node selection, conductor rows, the file
// layout read back through HDF5, slices and the numbering of restarted files.
#include "output/node_tables.h"
#include "output/tmd_conductors.h"
#include "output/tmd_file.h"
#include "output/tmd_selection.h"
#include "tmd_fixture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

// Every write HDF5 makes to a file passes here: counted, and, in a child
// that sets the countdown, the process is killed just before the write
// that brings it to zero. Otherwise the write is made as the C library
// makes it.
namespace {
long pwrite_count = 0;
long pwrite_countdown = 0;
}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  ++pwrite_count;
  if (pwrite_countdown > 0 && --pwrite_countdown == 0) ::kill(::getpid(), SIGKILL);
  return ::syscall(SYS_pwrite64, fd, buf, n, offset);
}

// Every call that creates an HDF5 object or sets one up passes here too.
// While hdf5_watch is set the calls are counted and the identifiers they
// make kept, for a test to ask HDF5 whether each was closed; the call
// numbered hdf5_fail_at then fails (status -1, as HDF5 reports a failure)
// instead of being made. Otherwise the call is made as it stands.
namespace {
bool hdf5_watch = false;
long hdf5_calls = 0;
long hdf5_fail_at = 0;
std::vector<hid_t> hdf5_made;
bool hdf5_call_fails() { return hdf5_watch && ++hdf5_calls == hdf5_fail_at; }
template <class F>
F* hdf5_real(const char* name) {
  return reinterpret_cast<F*>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

// A call that sets something up: its status, or -1 when it is the one to fail.
#define TMD_TEST_HDF5_SETTER(name, params, args) \
  extern "C" herr_t name params { \
    static auto* const real = hdf5_real<herr_t params>(#name); \
    return hdf5_call_fails() ? -1 : real args; \
  }
// A call that makes an object: its identifier (kept), or -1.
#define TMD_TEST_HDF5_MAKER(name, params, args) \
  extern "C" hid_t name params { \
    static auto* const real = hdf5_real<hid_t params>(#name); \
    if (hdf5_call_fails()) return -1; \
    const hid_t id = real args; \
    if (id >= 0 && hdf5_watch) hdf5_made.push_back(id); \
    return id; \
  }
TMD_TEST_HDF5_MAKER(H5Pcreate, (hid_t cls), (cls))
TMD_TEST_HDF5_MAKER(H5Fcreate, (const char* name, unsigned flags, hid_t fcpl, hid_t fapl), (name, flags, fcpl, fapl))
TMD_TEST_HDF5_MAKER(H5Gcreate2, (hid_t loc, const char* name, hid_t lcpl, hid_t gcpl, hid_t gapl),
                    (loc, name, lcpl, gcpl, gapl))
TMD_TEST_HDF5_MAKER(H5Screate, (H5S_class_t type), (type))
TMD_TEST_HDF5_MAKER(H5Screate_simple, (int rank, const hsize_t* dims, const hsize_t* maxdims), (rank, dims, maxdims))
TMD_TEST_HDF5_MAKER(H5Acreate2, (hid_t loc, const char* name, hid_t type, hid_t space, hid_t acpl, hid_t aapl),
                    (loc, name, type, space, acpl, aapl))
TMD_TEST_HDF5_MAKER(H5Tcopy, (hid_t type), (type))
TMD_TEST_HDF5_MAKER(H5Tcreate, (H5T_class_t type, size_t size), (type, size))
TMD_TEST_HDF5_MAKER(H5Dcreate2,
                    (hid_t loc, const char* name, hid_t type, hid_t space, hid_t lcpl, hid_t dcpl, hid_t dapl),
                    (loc, name, type, space, lcpl, dcpl, dapl))
TMD_TEST_HDF5_SETTER(H5Pget_cache, (hid_t plist, int* mdc, size_t* slots, size_t* bytes, double* w0),
                     (plist, mdc, slots, bytes, w0))
TMD_TEST_HDF5_SETTER(H5Pset_cache, (hid_t plist, int mdc, size_t slots, size_t bytes, double w0),
                     (plist, mdc, slots, bytes, w0))
TMD_TEST_HDF5_SETTER(H5Pset_libver_bounds, (hid_t plist, H5F_libver_t low, H5F_libver_t high), (plist, low, high))
TMD_TEST_HDF5_SETTER(H5Pset_file_space_strategy,
                     (hid_t plist, H5F_fspace_strategy_t strategy, hbool_t persist, hsize_t threshold),
                     (plist, strategy, persist, threshold))
TMD_TEST_HDF5_SETTER(H5Pset_file_space_page_size, (hid_t plist, hsize_t size), (plist, size))
TMD_TEST_HDF5_SETTER(H5Awrite, (hid_t attr, hid_t type, const void* buf), (attr, type, buf))
TMD_TEST_HDF5_SETTER(H5Tset_size, (hid_t type, size_t size), (type, size))
TMD_TEST_HDF5_SETTER(H5Tset_strpad, (hid_t type, H5T_str_t pad), (type, pad))
TMD_TEST_HDF5_SETTER(H5Tinsert, (hid_t type, const char* name, size_t offset, hid_t member),
                     (type, name, offset, member))
TMD_TEST_HDF5_SETTER(H5Pset_chunk, (hid_t plist, int rank, const hsize_t* dims), (plist, rank, dims))
TMD_TEST_HDF5_SETTER(H5Pset_deflate, (hid_t plist, unsigned level), (plist, level))
TMD_TEST_HDF5_SETTER(H5Pset_fill_time, (hid_t plist, H5D_fill_time_t when), (plist, when))
TMD_TEST_HDF5_SETTER(H5Dwrite, (hid_t ds, hid_t mem, hid_t mspace, hid_t fspace, hid_t xfer, const void* buf),
                     (ds, mem, mspace, fspace, xfer, buf))
TMD_TEST_HDF5_SETTER(H5Fstart_swmr_write, (hid_t file), (file))

namespace tmd_test {
namespace {

namespace tmv = TmvThermalModelVariables;

constexpr const char* kAll = "NODES, CONDUCTORS, CONSTANTS";
constexpr const char* kSet = "/AnalysisSet1";
constexpr const char* kData = "/AnalysisSet1/DataGroup1";

std::string at(const char* group, const char* name) { return std::string(group) + "/" + name; }

// ---------------------------------------------------------------------------
// Entity lists.

struct Parsed {
  int wantn = -1, wantc = -1, wantk = -1;
  std::vector<int> nodeflags = std::vector<int>(45, 9);
  std::vector<int> condflags = std::vector<int>(6, 9);
  // Codes (1..45) whose flag is 1.
  std::vector<int> set() const {
    std::vector<int> v;
    for (std::size_t i = 0; i < nodeflags.size(); ++i)
      if (nodeflags[i] == 1) v.push_back(static_cast<int>(i) + 1);
    return v;
  }
};

Parsed parse(std::string_view str) {
  Parsed p;
  GFFPARSEENTITYLIST(str, "DMPTMD", plat::Vec1<const plat::Text<18>>(SPRNOD.t, 6), 2, 3, 1, 1, 2, p.wantn, p.wantc,
                     p.wantk, plat::Vec1<int>(p.nodeflags.data(), 45), plat::Vec1<int>(p.condflags.data(), 6));
  return p;
}

std::vector<int> all_codes() {
  std::vector<int> v;
  for (int i = 1; i <= 45; ++i) v.push_back(i);
  return v;
}

TEST_F(TmdTest, EntityListsSetTheRequestFlags) {
  struct Case {
    const char* list;
    int wantn, wantc, wantk;
    std::vector<int> nodes;  // set flags, checked when wantn is 1
    std::vector<int> conds;  // checked when wantc is 1
  };
  const std::vector<int> all6 = {1, 1, 1, 1, 1, 1};
  const Case cases[] = {
      {"", 1, 1, 1, all_codes(), all6},
      {"NODES, CONDUCTORS, CONSTANTS", 1, 1, 1, all_codes(), all6},
      {"  NODES(T, QI)", 1, 0, 0, {2, 6}, {}},
      {"CONDUCTORS(GL,M)", 0, 1, 0, {}, {1, 0, 0, 0, 1, 0}},
      {"NODES(T), NODES(C)", 1, 0, 0, {3}, {}},
      {"NODES(T), NODES", 1, 0, 0, all_codes(), {}},
      {"NODES(HFD,ICOUNT,TAG,ZY)", 1, 0, 0, {41, 42, 44, 45}, {}},
      {"CONSTANTS(anything at all)", 0, 0, 1, {}, {}},
      {"\tNODES(L)   ,CONDUCTORS(GP)  ", 1, 1, 0, {1}, {0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    listing();
    const Parsed p = parse(c.list);
    EXPECT_EQ(p.wantn, c.wantn) << c.list;
    EXPECT_EQ(p.wantc, c.wantc) << c.list;
    EXPECT_EQ(p.wantk, c.wantk) << c.list;
    if (c.wantn) {
      EXPECT_EQ(p.set(), c.nodes) << c.list;
    }
    if (c.wantc) {
      EXPECT_EQ(p.condflags, c.conds) << c.list;
    }
    EXPECT_EQ(listing(), "") << c.list;
  }
}

TEST_F(TmdTest, EntityListMistakesAreReportedAndParsingGoesOn) {
  struct Case {
    const char* list;
    int code;
    std::string message;
    std::vector<int> nodes;
    int wantk;
  };
  // clang-format off
  const Case cases[] = {
      {"NODES(T,,C)", 3, "Entity name invalid@Parsing GFF entity string@'' found in<NL>'NODES(T,,C)'@DMPTMD called",
       {2, 3}, 0},
      {"NODES(T", 2, "Close-bracket missing@Parsing GFF entity string@'NODES(T'<NL>      ^@DMPTMD called", {2}, 0},
      {"NODES(T)X, CONSTANTS", 1,
       "Comma missing after close-bracket@Parsing GFF entity string@'NODES(T)X, CONSTANTS'<NL>         ^@DMPTMD "
       "called",
       {2}, 1},
      {"nodes", 5, "Invalid block name@Parsing GFF entity string@Found \"nodes\"@DMPTMD called", {}, 0},
      {"NODES(HEATFLUXDENS)", 3,
       "Entity name invalid@Parsing GFF entity string@'HEATFLUXDENS' found in<NL>'NODES(HEATFLUXDENS)'@DMPTMD called",
       {}, 0},
      {"CONDUCTORS(GL, G)", 4,
       "Invalid conductor type@Parsing GFF entity string@'G' found in<NL>'CONDUCTORS(GL, G)'@DMPTMD called", {}, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    listing();
    reset_message_counters();
    const Parsed p = parse(c.list);
    const std::string printed = listing();
    EXPECT_EQ(printed, box(c.message, 3, c.code, "ParseGffEntityList")) << c.list;
    if (!c.nodes.empty()) {
      EXPECT_EQ(p.set(), c.nodes) << c.list;
    }
    EXPECT_EQ(p.wantk, c.wantk) << c.list;
  }
}

TEST_F(TmdTest, LongParameterCaseListsKeepTheirContextInTheMessage) {
  // A 256-character list quoted whole would overflow the message field; the
  // caller's name must still reach the box.
  std::string list = "NODES(T)X";
  list.resize(256, ' ');
  listing();
  parse(list);
  const std::string printed = listing();
  EXPECT_NE(printed.find("DMPTMD called"), std::string::npos) << printed;
}

// ---------------------------------------------------------------------------
// Node selection and user-constant range of the request module.

// The run of the fixture's model: 2 links, 4 GL, 1 GF, 1 GR, no GV and
// its user entities (1 character, 1 integer, 2 real) at time 1.
TmdRun fixture_run(std::string_view jobdate, std::string_view jobname, std::string_view jobtime) {
  return {.jobdate = jobdate,
          .jobname = jobname,
          .jobtime = jobtime,
          .routine = "DMPTMD",
          .time = 1.0,
          .nlinks = 2,
          .ngl = 4,
          .ngf = 1,
          .ngr = 1,
          .ngv = 0,
          .nmodels = kNM,
          .nf = kNF,
          .nt = kNT,
          .uenames = plat::Vec1<const plat::Text<18>>(SPRNOD.t, 6),
          .nrows = 2,
          .nkinds = 3,
          .nchar = 1,
          .nint = 1,
          .nreal = 2};
}

// The request of a decoded list with its reference, description and slot.
TmdRequest request(int modref, const Parsed& p, std::string_view zlabel, std::string_view description, int slot) {
  return {.subref = modref,
          .zlabel = zlabel,
          .wantn = p.wantn,
          .wantc = p.wantc,
          .wantk = p.wantk,
          .nodeflags = plat::Vec1<const int>(p.nodeflags.data(), 45),
          .condflags = plat::Vec1<const int>(p.condflags.data(), 6),
          .description = description,
          .fileindex = slot};
}

void update(int modref, const Parsed& p, std::string_view zlabel = " ") {
  tmvvariablesupdate(fixture_run(JOBINF.date.view(), JOBINF.jobname.view(), JOBINF.time.view()),
                     request(modref, p, zlabel, "D", 1));
}

std::vector<int> selection() {
  std::vector<int> v;
  for (int i = 1; i <= tmv::numselectednodes; ++i) v.push_back(tmv::selectednodes(i));
  return v;
}

TEST_F(TmdTest, RequestSelectsNodesAndUserConstants) {
  update(1, parse(kAll));
  EXPECT_EQ(selection(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(tmv::selectednodes.size(), kNT + kNF);
  EXPECT_EQ(tmv::tmv_selectedsubmodelfirstid, 1);
  EXPECT_EQ(tmv::tmv_selectedsubmodellastid, 3);
  EXPECT_EQ(tmv::tmv_numselecteduserconstantsreal, 3);
  EXPECT_EQ(tmv::tmv_numselecteduserconstantsint, 2);
  EXPECT_EQ(tmv::tmv_numselecteduserconstantschar, 2);

  update(-3, parse(kAll));  // SUB2 alone
  EXPECT_EQ(selection(), (std::vector<int>{5, 8}));
  EXPECT_EQ(tmv::tmv_selectedsubmodelfirstid, 3);
  EXPECT_EQ(tmv::tmv_selectedsubmodellastid, 3);
  EXPECT_EQ(tmv::tmv_numselecteduserconstantsreal, 0);
  EXPECT_EQ(tmv::tmv_numselecteduserconstantsint, 1);
  EXPECT_EQ(tmv::tmv_numselecteduserconstantschar, 1);

  // Conductors alone still select nodes; constants alone clear the list and
  // leave its count.
  update(-2, parse("CONDUCTORS(GL,M)"));
  EXPECT_EQ(selection(), (std::vector<int>{3, 4}));
  update(1, parse("CONSTANTS"));
  EXPECT_EQ(tmv::numselectednodes, 2);
  EXPECT_EQ(selection(), (std::vector<int>{0, 0}));
  EXPECT_EQ(tmv::userattributenames(2, 1).trimmed(), "HEATFLUXDENS");
  EXPECT_EQ(tmv::nodeattributeflags.size(), 45);
}

// A "#" node list: the TMD request reads it once, over the models of its
// reference, a segment without a prefix naming nodes of the reference
// model alone and a prefix a path from it; PRNDTB reads it again for each
// submodel it prints, with that submodel as the reference.
TEST_F(TmdTest, NodeListsReadOverTheModelWhilePrndtbReadsThemPerSubmodel) {
  struct Case {
    const char* zlabel;
    std::vector<int> selected;       // the request's thermal and fluid indices
    std::vector<std::string> paths;  // the submodels PRNDTB prints
    bool refused;                    // PRNDTB meets a prefix it cannot resolve
  } cases[] = {
      {"#1", {}, {"+MAIN:SUB1", "+MAIN:SUB2"}, false},
      {"#10;SUB1:1;SUB2:1", {1, 3, 5}, {"+MAIN"}, true},
      {"#1-20", {1, 2}, {"+MAIN", "+MAIN:SUB1", "+MAIN:SUB2"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zlabel);
    update(1, parse("NODES(T)"), c.zlabel);
    EXPECT_EQ(selection(), c.selected);
    PRNDTB(c.zlabel, "T", 1);
    const std::string l = listing();
    std::vector<std::string> paths;
    std::istringstream lines(l);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] == '+') paths.emplace_back(plat::trimmed(line));
    EXPECT_EQ(paths, c.paths) << l;
    EXPECT_EQ(l.find("invalid or ambiguous") != std::string::npos, c.refused) << l;
  }
}

// A node list is taken whole, as the node table takes it: the selection is
// the one LSCHND makes of the same list for PRNDTB, and a "#" list beyond
// the 512 characters a list may hold gets the same box, never a silent cut.
TEST_F(TmdTest, LongNodeListsSelectAsTheNodeTableDoes) {
  // "#", `blanks` blanks, then 10 repeated and 20: 3 (tens + 2) + blanks
  // characters.
  auto list_of = [](int tens, int blanks) {
    std::string z = "#" + std::string(static_cast<std::size_t>(blanks), ' ') + "10";
    for (int i = 0; i < tens; ++i) z += ",10";
    return z + ",20";
  };
  struct Case {
    std::string zlabel;
    std::vector<int> nodes;
    bool refused;
  };
  const Case cases[] = {
      {list_of(99, 0), {1, 2}, false},           // 303 characters
      {list_of(168, 2), {1, 2}, false},          // 512
      {list_of(168, 2) + "    ", {1, 2}, false},  // 512 and trailing blanks
      {list_of(168, 3), {}, true},               // 513
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zlabel.size()) + " characters");
    lschnd_reset_for_tests();
    reset_message_counters();
    std::vector<int> table(kNT + kNF, 0);
    int ierr = 0, count = 0;
    LSCHND(1, kNT + kNF, "BOTH", 1, "DMPTMD", 1, c.zlabel, ierr, plat::Vec1<int>(table.data(), kNT + kNF), count);
    const std::string by_table = listing();
    table.resize(static_cast<std::size_t>(count));
    lschnd_reset_for_tests();
    reset_message_counters();
    update(1, parse(kAll), c.zlabel);
    const std::string by_file = listing();
    EXPECT_EQ(selection(), c.nodes);
    EXPECT_EQ(selection(), table);
    EXPECT_EQ(by_file, by_table);
    EXPECT_EQ(by_file.find("ZLABEL too long") != std::string::npos, c.refused) << by_file;
  }
}

// ---------------------------------------------------------------------------
// Conductor rows.

std::vector<std::vector<int>> rows_of(const std::vector<std::int32_t>& t) {
  std::vector<std::vector<int>> r;
  for (std::size_t i = 0; i + 3 < t.size(); i += 4) r.push_back({t[i], t[i + 1], t[i + 2], t[i + 3]});
  return r;
}

TEST_F(TmdTest, ConductorRowsInTheirFixedOrder) {
  update(1, parse(kAll));
  TmdConductorTables t;
  int gl = 0, gr = 0, gf = 0, gv = 0, link = 0;
  getconductorinfo(kNT, t, gl, gr, gf, gv, link);
  EXPECT_EQ(rows_of(t.infogl),
            (std::vector<std::vector<int>>{{1, 2, 1, 1}, {1, 2, 2, 1}, {3, 4, 1, 2}, {-1, 2, 1, 1}}));
  EXPECT_EQ(rows_of(t.infogr), (std::vector<std::vector<int>>{{1, 3, 1, 1}}));
  EXPECT_EQ(rows_of(t.infogf), (std::vector<std::vector<int>>{{4, 5, 1, 3}}));
  EXPECT_EQ(rows_of(t.infom_gp), (std::vector<std::vector<int>>{{-1, -2, 1, 1}, {-2, -3, 1, 3}}));
  EXPECT_EQ(std::vector<int>({gl, gr, gf, gv, link}), std::vector<int>({4, 1, 1, 0, 2}));

  // Without node data sets (NTS 0) a fluid node's reference is minus its
  // place in the whole selection; a link whose first node is not selected
  // and a conductor to an unselected node give no row.
  update(1, parse("CONDUCTORS"), "#SUB2:1");
  EXPECT_EQ(selection(), (std::vector<int>{5}));
  getconductorinfo(0, t, gl, gr, gf, gv, link);
  EXPECT_EQ(std::vector<int>({gl, gr, gf, gv, link}), std::vector<int>({0, 0, 0, 0, 0}));
  update(1, parse("CONDUCTORS(M,GL)"), "#101,100,20");
  EXPECT_EQ(selection(), (std::vector<int>{2, 6, 7}));
  getconductorinfo(0, t, gl, gr, gf, gv, link);
  EXPECT_EQ(rows_of(t.infogl), (std::vector<std::vector<int>>{{-2, 1, 1, 1}}));
  EXPECT_EQ(rows_of(t.infom_gp), (std::vector<std::vector<int>>{{-2, -3, 1, 1}}));

  // A node of status C lists nothing from its own list.
  gar_thermalnodestatuses(1) = "C";
  update(1, parse(kAll));
  getconductorinfo(kNT, t, gl, gr, gf, gv, link);
  EXPECT_EQ(rows_of(t.infogl), (std::vector<std::vector<int>>{{3, 4, 1, 2}, {-1, 2, 1, 1}}));
  EXPECT_EQ(gr, 0);
}

TEST_F(TmdTest, SelectionEntryOutsideTheNodesStopsTheRun) {
  update(1, parse(kAll));
  std::vector<std::int32_t> refs;
  tmv::selectednodes(2) = 0;
  EXPECT_THROW(tmd_setupnodeids(kNT, refs), plat::ProcessExit);
  tmv::selectednodes(2) = kNT + kNF + 1;
  EXPECT_THROW(tmd_setupnodeids(kNT, refs), plat::ProcessExit);
}

// ---------------------------------------------------------------------------
// Files.

TEST_F(TmdTest, FullFileLayoutAndTwoSlices) {
  GLOR.TIMEN = 0.0;
  DMPTMD(" ", kAll, 1, " ");
  GLOR.TIMEN = 10.0;
  gar_thermalnodetemps(2) = -7.5;
  DMPTMD(" ", kAll, 1, " ");
  EXPECT_EQ(listing(), "");
  ASSERT_TRUE(dir_.exists("MAIN.TMD"));
  tmd_requests_reset_for_tests();  // closes the file
  File f("MAIN.TMD");
  ASSERT_GE(f.id, 0);

  EXPECT_EQ(text_attribute(f.id, "/", "Description"), pad("TMDJOB", 24));
  EXPECT_EQ(text_attribute(f.id, "/", "FileVersion"), "01.00");
  EXPECT_EQ(real_attribute(f.id, kSet, "TAbs"), 273.15);
  EXPECT_EQ(real_attribute(f.id, kSet, "PAbs"), 101325.0);
  EXPECT_EQ(real_attribute(f.id, kSet, "StefanBoltzmann"), 5.67e-8);
  EXPECT_EQ(text_attribute(f.id, kSet, "Description"), pad("TMDJOB", 24));
  EXPECT_EQ(text_attribute(f.id, kSet, "Date"), "10 December 2026 ");
  EXPECT_EQ(text_attribute(f.id, kData, "Description"), pad("Solution number 1", 100));
  EXPECT_EQ(text_attribute(f.id, kData, "NORVEK_version"), pad("2020", 20));
  EXPECT_EQ(text_attribute(f.id, kData, "Time"), "13:46:52");

  // models: compound of 2502 bytes.
  {
    const hid_t ds = H5Dopen2(f.id, at(kSet, "models").c_str(), H5P_DEFAULT);
    const hid_t type = H5Dget_type(ds);
    EXPECT_EQ(H5Tget_size(type), 2502u);
    EXPECT_EQ(H5Tget_member_offset(type, 1), 24u);
    EXPECT_EQ(H5Tget_member_offset(type, 2), 28u);
    std::vector<char> buf(3 * 2502);
    H5Dread(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
    std::int32_t parent = 0;
    std::memcpy(&parent, buf.data() + 2502 + 24, 4);
    EXPECT_EQ(std::string(buf.data() + 2502, 24), pad("SUB1", 24));
    EXPECT_EQ(plat::trimmed(std::string(buf.data() + 28, 2474)), "MAIN");
    EXPECT_EQ(parent, 1);
    std::memcpy(&parent, buf.data() + 24, 4);
    EXPECT_EQ(parent, 0);
    EXPECT_EQ(plat::trimmed(std::string(buf.data() + 2 * 2502 + 28, 2474)), "MAIN:SUB2");
    H5Tclose(type);
    H5Dclose(ds);
  }

  EXPECT_EQ(ints(f.id, at(kSet, "thermalNodes")), (std::vector<int>{10, 1, 20, 1, 1, 2, 2, 2, 1, 3}));
  EXPECT_EQ(ints(f.id, at(kSet, "fluidNodes")), (std::vector<int>{100, 1, 101, 1, 300, 3}));
  const auto treal = strings(f.id, at(kSet, "thermalNodesRealAttributes"));
  ASSERT_EQ(treal.size(), 18u);
  EXPECT_EQ(treal[0], pad("Temperature", 32));
  EXPECT_EQ(treal[15], pad("Z_Coordinate", 32));
  EXPECT_EQ(treal[17], pad("HEATFLUXDENS", 32));
  EXPECT_EQ(strings(f.id, at(kSet, "thermalNodesStringAttributes")),
            (std::vector<std::string>{pad("Type", 32), pad("Label", 32), pad("TAG", 32)}));
  EXPECT_EQ(strings(f.id, at(kSet, "thermalNodesIntegerAttributes")), (std::vector<std::string>{pad("ICOUNT", 32)}));
  const auto freal = strings(f.id, at(kSet, "fluidNodesRealAttributes"));
  ASSERT_EQ(freal.size(), 23u);
  EXPECT_EQ(freal[20], pad("Partial_Derivative_@V/@t", 32));
  EXPECT_EQ(strings(f.id, at(kSet, "fluidNodesStringAttributes")).size(), 6u);

  // Time-dependent data: two slices everywhere, chunked [10][...] with deflate 1.
  EXPECT_EQ(reals(f.id, at(kData, "times")), (std::vector<double>{0.0, 10.0}));
  const std::pair<const char*, std::vector<hsize_t>> shapes[] = {
      {"thermalNodesRealData", {2, 5, 18}},    {"thermalNodesStringData", {2, 5, 3}},
      {"thermalNodesIntegerData", {2, 5, 1}},  {"fluidNodesRealData", {2, 3, 23}},
      {"fluidNodesStringData", {2, 3, 6}},     {"fluidNodesIntegerData", {2, 3, 1}},
      {"conductorDataGL", {2, 4, 2}},          {"conductorDataGR", {2, 1, 2}},
      {"conductorDataGF", {2, 1, 2}},          {"conductorDataM", {2, 2, 2}},
      {"conductorDataGP", {2, 2, 2}},          {"userConstantsRealData", {2, 3}},
      {"userConstantsIntegerData", {2, 2}},    {"userConstantsStringData", {2, 2}},
      {"controlConstantsRealData", {2, 49}},   {"controlConstantsIntegerData", {2, 25}},
      {"controlConstantsStringData", {2, 16}},
  };
  for (const auto& [name, dims] : shapes) {
    EXPECT_EQ(dims_of(f.id, at(kData, name)), dims) << name;
    auto [chunk, level] = layout_of(f.id, at(kData, name));
    std::vector<hsize_t> expect = dims;
    expect[0] = 10;
    EXPECT_EQ(chunk, expect) << name;
    EXPECT_EQ(level, 1) << name;
  }
  EXPECT_EQ(layout_of(f.id, at(kSet, "thermalNodes")).first, (std::vector<hsize_t>{5, 2}));
  EXPECT_EQ(layout_of(f.id, at(kSet, "thermalNodes")).second, 1);
  EXPECT_FALSE(f.exists(at(kData, "conductorDataGV")));
  EXPECT_FALSE(f.exists(at(kSet, "conductorsGV")));

  const auto tdata = reals(f.id, at(kData, "thermalNodesRealData"));
  EXPECT_EQ(tdata[1 * 18 + 0], 20.0);              // slice 0, node 2, Temperature
  EXPECT_EQ(tdata[5 * 18 + 1 * 18 + 0], -7.5);     // slice 1, node 2
  EXPECT_EQ(tdata[5 * 18 + 4 * 18 + 17], 2005.0);  // slice 1, node 5, HEATFLUXDENS
  const auto tstr = strings(f.id, at(kData, "thermalNodesStringData"));
  EXPECT_EQ(tstr[4 * 3 + 0], pad("B", 24));
  EXPECT_EQ(tstr[4 * 3 + 2], pad("TAG5", 24));
  EXPECT_EQ(ints(f.id, at(kData, "fluidNodesIntegerData")), (std::vector<int>{91, 92, 93, 91, 92, 93}));

  EXPECT_EQ(ints(f.id, at(kSet, "conductorsGL")),
            (std::vector<int>{1, 2, 1, 1, 1, 2, 2, 1, 3, 4, 1, 2, -1, 2, 1, 1}));
  EXPECT_EQ(ints(f.id, at(kSet, "conductorsM_GP")), (std::vector<int>{-1, -2, 1, 1, -2, -3, 1, 3}));
  const auto gl = reals(f.id, at(kData, "conductorDataGL"));
  EXPECT_EQ(std::vector<double>(gl.begin(), gl.begin() + 8), (std::vector<double>{1.5, 1, 2.5, 1, 4.5, -2, 3.5, 1}));
  EXPECT_EQ(reals(f.id, at(kData, "conductorDataGF")), (std::vector<double>{-7.0, 1.0, -7.0, 1.0}));
  EXPECT_EQ(reals(f.id, at(kData, "conductorDataM")), (std::vector<double>{0.01, 1, 0.02, -2, 0.01, 1, 0.02, -2}));
  EXPECT_EQ(reals(f.id, at(kData, "conductorDataGP")), (std::vector<double>{11, 1, 22, -2, 11, 1, 22, -2}));

  // User constants: names with owning models, values, texts from the pool.
  {
    const hid_t ds = H5Dopen2(f.id, at(kSet, "userConstantsString").c_str(), H5P_DEFAULT);
    const hid_t type = H5Dget_type(ds);
    EXPECT_EQ(H5Tget_size(type), 22u);
    char buf[44];
    H5Dread(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf);
    std::int32_t m = 0;
    std::memcpy(&m, buf + 22 + 18, 4);
    EXPECT_EQ(std::string(buf + 22, 18), pad("CS2", 18));
    EXPECT_EQ(m, 3);
    H5Tclose(type);
    H5Dclose(ds);
  }
  EXPECT_EQ(reals(f.id, at(kData, "userConstantsRealData")),
            (std::vector<double>{1.25, 2.25, 3.25, 1.25, 2.25, 3.25}));
  EXPECT_EQ(ints(f.id, at(kData, "userConstantsIntegerData")), (std::vector<int>{11, 22, 11, 22}));
  const auto texts = strings(f.id, at(kData, "userConstantsStringData"));
  EXPECT_EQ(texts[0], pad("main text", 132));
  EXPECT_EQ(texts[1], pad("second text", 132));

  const auto ccnames = strings(f.id, at(kSet, "controlConstantsString"));
  ASSERT_EQ(ccnames.size(), 16u);
  EXPECT_EQ(ccnames[1], "HEADER");
  EXPECT_EQ(ccnames[3], "MFFB  ");
  EXPECT_EQ(strings(f.id, at(kData, "controlConstantsStringData"))[1], pad("A HEADER", 132));
  const auto ccreal = strings(f.id, at(kSet, "controlConstantsReal"));
  const auto ccval = reals(f.id, at(kData, "controlConstantsRealData"));
  for (std::size_t i = 0; i < ccreal.size(); ++i) {
    if (ccreal[i] == "TIMEN ") {
      EXPECT_EQ(ccval[49 + i], 10.0);
    }
    if (ccreal[i] == "TABS  ") {
      EXPECT_EQ(ccval[i], 273.15);
    }
  }
}

TEST_F(TmdTest, NodesOnlyAndConductorsOnlyFiles) {
  DMPTMD(" ", "NODES(T, FT)", 1, "NODEONLY");
  DMPTMD("#101,100,20", "CONDUCTORS(GL,M)", 1, "CONDONLY");
  tmd_requests_reset_for_tests();
  {
    File f("NODEONLY.TMD");
    EXPECT_TRUE(f.exists(at(kSet, "models")));
    EXPECT_TRUE(f.exists(at(kData, "times")));
    EXPECT_EQ(strings(f.id, at(kSet, "thermalNodesRealAttributes")),
              (std::vector<std::string>{pad("Temperature", 32)}));
    EXPECT_EQ(strings(f.id, at(kSet, "fluidNodesStringAttributes")),
              (std::vector<std::string>{pad("Type", 32), pad("Fluid_Type", 32)}));
    EXPECT_EQ(dims_of(f.id, at(kData, "thermalNodesRealData")), (std::vector<hsize_t>{1, 5, 1}));
    EXPECT_FALSE(f.exists(at(kSet, "thermalNodesIntegerAttributes")));
    EXPECT_FALSE(f.exists(at(kData, "thermalNodesIntegerData")));
    for (const char* absent : {"conductorsGL", "conductorsM_GP", "controlConstantsReal", "userConstantsReal"})
      EXPECT_FALSE(f.exists(at(kSet, absent))) << absent;
  }
  {
    File f("CONDONLY.TMD");
    EXPECT_FALSE(f.exists(at(kSet, "thermalNodes")));
    EXPECT_FALSE(f.exists(at(kSet, "fluidNodes")));
    EXPECT_EQ(ints(f.id, at(kSet, "conductorsGL")), (std::vector<int>{-2, 1, 1, 1}));
    EXPECT_EQ(ints(f.id, at(kSet, "conductorsM_GP")), (std::vector<int>{-2, -3, 1, 1}));
    EXPECT_TRUE(f.exists(at(kData, "conductorDataM")));
    EXPECT_FALSE(f.exists(at(kData, "conductorDataGP")));
    EXPECT_FALSE(f.exists(at(kSet, "conductorsGR")));
  }
}

TEST_F(TmdTest, ConstantsOfOneSubmodelOrOfItsSubtree) {
  DMPTMD(" ", "CONSTANTS", -2, "ONE");
  DMPTMD(" ", "CONSTANTS", 1, "TREE");
  tmd_requests_reset_for_tests();
  File one("ONE.TMD"), tree("TREE.TMD");
  EXPECT_EQ(reals(one.id, at(kData, "userConstantsRealData")), (std::vector<double>{3.25}));
  EXPECT_FALSE(one.exists(at(kSet, "userConstantsInteger")));
  EXPECT_FALSE(one.exists(at(kSet, "thermalNodes")));
  EXPECT_EQ(dims_of(tree.id, at(kData, "userConstantsRealData")), (std::vector<hsize_t>{1, 3}));
  EXPECT_EQ(layout_of(tree.id, at(kData, "userConstantsRealData")).first, (std::vector<hsize_t>{10, 3}));
}

TEST_F(TmdTest, TimeThatDoesNotAdvanceStartsTheNextNumberedFile) {
  for (double t : {0.0, 0.0, 5.0, 10.0, 10.0}) {
    GLOR.TIMEN = t;
    DMPTMD(" ", "NODES(T)", 1, "");
  }
  // Two base names alternating, each with its own slices.
  for (double t : {1.0, 2.0, 3.0}) {
    GLOR.TIMEN = t;
    DMPTMD(" ", "NODES(T)", 1, "ALPHA");
    DMPTMD(" ", "NODES(T)", 1, "BETA");
  }
  EXPECT_EQ(listing(), "");
  tmd_requests_reset_for_tests();
  // clang-format off
  const std::pair<const char*, std::vector<double>> files[] = {
      {"MAIN.TMD", {0.0}}, {"MAIN.TMD2", {0.0, 5.0, 10.0}}, {"MAIN.TMD3", {10.0}},
      {"ALPHA.TMD", {1, 2, 3}}, {"BETA.TMD", {1, 2, 3}}};
  for (const auto& [name, times] : files) {
    File f(name);
    ASSERT_GE(f.id, 0) << name;
    EXPECT_EQ(reals(f.id, at(kData, "times")), times) << name;
    EXPECT_EQ(dims_of(f.id, at(kData, "thermalNodesRealData"))[0], times.size()) << name;
  }
  // clang-format on
  File f("MAIN.TMD3");
  EXPECT_EQ(text_attribute(f.id, kData, "Description"), pad("Solution number 3", 100));
  EXPECT_FALSE(dir_.exists("ALPHA.TMD2"));
}

TEST_F(TmdTest, HundredthBaseNameIsRefused) {
  for (int i = 1; i <= 99; ++i) DMPTMD(" ", "CONSTANTS", 1, "B" + std::to_string(i));
  EXPECT_EQ(listing(), "");
  DMPTMD(" ", "CONSTANTS", 1, "B100");
  EXPECT_FALSE(dir_.exists("B100.TMD"));
  const std::string printed = listing();
  EXPECT_EQ(printed, box("Too many file basenames@Preparing to write TMD file@Maximum number of TMD file basenames "
                         "is 99.<NL>Request denied: B100@DMPTMD called in MAIN",
                         3, 2, "DmptmdReal"));
  GLOR.TIMEN = 1.0;
  DMPTMD(" ", "CONSTANTS", 1, "B7");  // registered names go on
  tmd_requests_reset_for_tests();
  File f("B7.TMD");
  EXPECT_EQ(reals(f.id, at(kData, "times")), (std::vector<double>{0.0, 1.0}));
}

// A request whose node list (a "#" list over 512 characters) or submodel
// reference the node selection refuses prints that box once and writes
// nothing: no file is created or replaced (a file of the name left by an
// earlier run stays as it was), no slice is added, and a base name seen
// for the first time is not registered, so that the next valid request
// starts the file at ".TMD" and "Solution number 1". Before, the first
// refused request for a base printed its box twice and left a file of one
// "times" slice without node data.
TEST_F(TmdTest, RequestWhoseNodeListIsRefusedWritesNothing) {
  const std::string too_long = "#" + std::string(510, ' ') + "10,20";  // 516 characters
  std::ofstream("LONG.TMD") << "a file of an earlier run";
  struct Step {
    std::string zlabel;
    int modref;
    double time;
    const char* refusal;  // the box the step prints, when it is refused
  };
  const Step steps[] = {
      {too_long, 1, 0.0, "ZLABEL too long"},
      {" ", 1, 1.0, nullptr},                       // creates LONG.TMD
      {too_long, 1, 2.0, "ZLABEL too long"},        // adds no slice
      {too_long, 1, 0.5, "ZLABEL too long"},        // starts no LONG.TMD2
      {" ", 9, 2.5, "Invalid submodel reference"},  // a reference outside the model tree
      {" ", 1, 3.0, nullptr},                       // the next slice of LONG.TMD
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.time));
    GLOR.TIMEN = step.time;
    DMPTMD(step.zlabel, kAll, step.modref, "LONG");
    const std::string printed = listing();
    if (step.refusal) {
      EXPECT_EQ(tna_test::count_boxes(printed), 1u) << printed;
      EXPECT_NE(printed.find(step.refusal), std::string::npos) << printed;
    } else {
      EXPECT_EQ(printed, "");
    }
    if (step.time == 0.0) {
      EXPECT_TRUE(dir_.read("LONG.TMD") == "a file of an earlier run");  // (not printed: it may be HDF5)
    }
  }
  tmd_requests_reset_for_tests();
  File f("LONG.TMD");
  ASSERT_GE(f.id, 0);
  EXPECT_EQ(reals(f.id, at(kData, "times")), (std::vector<double>{1.0, 3.0}));
  EXPECT_EQ(dims_of(f.id, at(kData, "thermalNodesRealData"))[0], 2u);
  EXPECT_EQ(text_attribute(f.id, kData, "Description"), pad("Solution number 1", 100));
  EXPECT_FALSE(dir_.exists("LONG.TMD2"));
}

TEST_F(TmdTest, MissingDirectoryGivesTheFatalDiagnostic) {
  EXPECT_THROW(DMPTMD(" ", kAll, 1, "missing/OUT"), plat::ProcessExit);
  const std::string printed = listing();
  int err = 0;
  tmdcreatefile("missing/OUT.TMD", 7, err);
  EXPECT_LT(err, 0);
  EXPECT_EQ(printed, box("Failed to open file missing/OUT.TMD@Writing TMD output@HDF error.@DMPTMD called in MAIN",
                         4, 4, "DmptmdReal"));
}

TEST_F(TmdTest, ParameterCaseFilesPerCaseAndRestart) {
  GLOC.PARNAM = "HOT";
  GLOR.TIMEN = 0.0;
  PARTMD(" ", "CASE0", 0);
  GLOR.TIMEN = 1.0;
  PARTMD(" ", "CASE0", 0);
  GLOR.TIMEN = 0.0;
  PARTMD(" ", "CASE0", 0);  // time restarts within the case
  GLOR.TIMEN = 0.5;
  PARTMD(" ", "CASE1", 1);  // the next case closes the previous file
  EXPECT_EQ(listing(), "");
  EXPECT_TRUE(tmd_slotopen(100));
  tmd_requests_reset_for_tests();
  const std::pair<const char*, std::vector<double>> files[] = {
      {"CASE0.TMD", {0.0, 1.0}}, {"CASE0.TMD2", {0.0}}, {"CASE1.TMD", {0.5}}};
  for (const auto& [name, times] : files) {
    File f(name);
    ASSERT_GE(f.id, 0) << name;
    EXPECT_EQ(reals(f.id, at(kData, "times")), times) << name;
  }
  File f("CASE0.TMD2");
  EXPECT_EQ(text_attribute(f.id, kData, "Description"), pad("Parameter case 0 HOT", 100));
  EXPECT_TRUE(f.exists(at(kData, "controlConstantsRealData")));
  EXPECT_EQ(dims_of(f.id, at(kData, "fluidNodesRealData")), (std::vector<hsize_t>{1, 3, 23}));
}

TEST_F(TmdTest, ParameterCaseWriteFailureMessage) {
  GLOC.PARNAM = "HOT";
  EXPECT_THROW(PARTMD(" ", "missing/C", 4), plat::ProcessExit);
  const std::string printed = listing();
  EXPECT_EQ(printed, box("Failed to open file missing/C.TMD@Writing thermal model data (TMD) for parameter case@HDF "
                         "error -1        @Running parameter case 4: HOT",
                         4, 2, "ParTmdBase"));
}

TEST_F(TmdTest, WriterSlotsAndMismatchedSlices) {
  int err = 99;
  tmdclosefile(5, err);  // a free slot is left alone
  EXPECT_EQ(err, 99);
  tmdcreatefile(pad("SLOT.TMD", 255), 5, err);
  ASSERT_EQ(err, 0);
  EXPECT_TRUE(dir_.exists("SLOT.TMD"));
  const Parsed p = parse(kAll);
  tmvvariablesupdate(fixture_run("d", "j", "t"), request(1, p, " ", "X", 5));
  tmdcreatedatasets(err);
  ASSERT_EQ(err, 0);
  tmdwritedata(err);
  ASSERT_EQ(err, 0);
  // A slice gathered from a different selection does not fit the file.
  update(-2, parse(kAll));
  tmv::fileindex = 5;
  tmdwritedata(err);
  EXPECT_NE(err, 0);
  err = 0;
  tmdclosefile(5, err);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(tmd_slotopen(5));
  File f("SLOT.TMD");
  // The refused slice had extended "times" and written its time: it is
  // taken back, so every data set holds the one whole slice.
  EXPECT_EQ(reals(f.id, at(kData, "times")), (std::vector<double>{1.0}));
  EXPECT_EQ(dims_of(f.id, at(kData, "thermalNodesRealData"))[0], 1u);
  EXPECT_EQ(dims_of(f.id, at(kData, "controlConstantsRealData"))[0], 1u);
}

// ---------------------------------------------------------------------------
// A run killed while it writes.

// The values of slice t: thermal and fluid temperatures, a GL conductor and
// a real user constant, varied so that the compressed chunks change size.
double slice_value(int t, int k) { return 0.001 * ((t * 7919 + k * 104729) % 100003) + 17.0 * t + k; }

void set_slice(int t) {
  GLOR.TIMEN = t;
  for (int i = 1; i <= kNT; ++i) gar_thermalnodetemps(i) = slice_value(t, i);
  for (int j = 1; j <= kNF; ++j) gar_fluidnodetemps(j) = slice_value(t, 10 + j);
  gar_linearconds(1) = slice_value(t, 20);
  gar_userconstvaluesreal(1) = slice_value(t, 30);
}

// A child process that runs body(fd), fd the write end of a pipe whose read
// end `from` the parent keeps. body ends the child's process itself (a child
// that returns from it exits with 97). pid is -1 when no child was started.
struct Child {
  pid_t pid = -1;
  int from = -1;
};

template <class Body>
Child fork_child(Body body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    body(fds[1]);
    ::_exit(97);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

// Writes slices 0, 1, 2, ... to KILL.TMD, telling `fd` the number written
// after each; never returns.
[[noreturn]] void write_slices_until_killed(int fd) {
  try {
    for (int t = 0; t < 1000000; ++t) {
      set_slice(t);
      DMPTMD(" ", kAll, 1, "KILL");
      const int written = t + 1;
      if (::write(fd, &written, sizeof written) != sizeof written) ::_exit(2);
    }
  } catch (const plat::ProcessExit&) {
    ::_exit(3);
  }
  ::_exit(4);
}

herr_t collect_name(hid_t, const char* name, const H5L_info_t*, void* names) {
  static_cast<std::vector<std::string>*>(names)->push_back(name);
  return 0;
}

// What is wrong with the first `n` slices of KILL.TMD (empty when nothing):
// every time-dependent data set must hold them (exactly them when `exact`)
// and read back whole, with the values set_slice gave them. A file left by a
// killed run is still marked as open for writing, so it is read as a
// concurrent reader would.
std::string check_slices(int n, bool exact = false) {
  // One read of each piece: a concurrent reader would retry a block whose
  // checksum fails, waiting for the writer to finish it; a killed writer
  // never will.
  const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  H5Pset_metadata_read_attempts(fapl, 1);
  const hid_t fid = H5Fopen("KILL.TMD", H5F_ACC_RDONLY | H5F_ACC_SWMR_READ, fapl);
  H5Pclose(fapl);
  if (fid < 0) return "the file does not open";
  const struct Closer {
    hid_t id;
    ~Closer() { H5Fclose(id); }
  } closer{fid};
  std::vector<std::string> names;
  const hid_t g = H5Gopen2(fid, kData, H5P_DEFAULT);
  if (g < 0 || H5Literate(g, H5_INDEX_NAME, H5_ITER_INC, nullptr, collect_name, &names) < 0) {
    if (g >= 0) H5Gclose(g);
    return "the data group does not open";
  }
  H5Gclose(g);
  if (names.size() != 18) return std::to_string(names.size()) + " time-dependent data sets";
  for (const std::string& name : names) {
    const hid_t ds = H5Dopen2(fid, at(kData, name.c_str()).c_str(), H5P_DEFAULT);
    if (ds < 0) return name + " does not open";
    const hid_t type = H5Dget_type(ds), space = H5Dget_space(ds);
    hsize_t dims[3] = {0, 1, 1};
    H5Sget_simple_extent_dims(space, dims, nullptr);
    std::vector<char> buf(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)) * H5Tget_size(type) + 1);
    const herr_t read = H5Dread(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
    H5Sclose(space);
    H5Tclose(type);
    H5Dclose(ds);
    if (exact ? dims[0] != static_cast<hsize_t>(n) : dims[0] < static_cast<hsize_t>(n))
      return name + " holds " + std::to_string(dims[0]) + " slices";
    if (read < 0) return name + " does not read back";
  }
  const auto times = reals(fid, at(kData, "times"));
  const auto tdata = reals(fid, at(kData, "thermalNodesRealData"));
  const auto fdata = reals(fid, at(kData, "fluidNodesRealData"));
  const auto gl = reals(fid, at(kData, "conductorDataGL"));
  const auto uc = reals(fid, at(kData, "userConstantsRealData"));
  for (int t = 0; t < n; ++t) {
    const std::string slice = "slice " + std::to_string(t) + ": ";
    const auto st = static_cast<std::size_t>(t);
    if (times[st] != t) return slice + "time";
    for (int i = 1; i <= kNT; ++i)
      if (tdata[(st * kNT + static_cast<std::size_t>(i - 1)) * 18] != slice_value(t, i)) return slice + "T";
    for (int j = 1; j <= kNF; ++j)
      if (fdata[(st * kNF + static_cast<std::size_t>(j - 1)) * 23] != slice_value(t, 10 + j))
        return slice + "fluid T";
    if (gl[st * 8] != slice_value(t, 20)) return slice + "GL";
    if (uc[st * 3] != slice_value(t, 30)) return slice + "user constant";
  }
  return "";
}

TEST_F(TmdTest, SlicesWrittenBeforeAKillReadBack) {
  std::mt19937 rng(20240611u);
  tmd_requests_reset_for_tests();
  int most = 0;
  for (int iteration = 0; iteration < 30; ++iteration) {
    const Child child = fork_child(write_slices_until_killed);
    ASSERT_GE(child.pid, 0);
    // Kill after a random number of slices (up to three chunks of ten and a
    // part), a random time into the next one.
    const int target = static_cast<int>(rng() % 36);
    int written = 0;
    pollfd p{child.from, POLLIN, 0};
    while (written<target&& ::poll(&p, 1, 10000)> 0 && ::read(child.from, &written, sizeof written) > 0) {
    }
    ::usleep(rng() % 1500);
    ::kill(child.pid, SIGKILL);
    int ws = 0;
    ::waitpid(child.pid, &ws, 0);
    for (int more = 0; ::read(child.from, &more, sizeof more) == sizeof more;) written = more;
    ::close(child.from);
    ASSERT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == SIGKILL) << "the writer ended by itself, status " << ws;
    ASSERT_GE(written, target);
    most = std::max(most, written);
    if (written >= 1) {
      EXPECT_EQ(check_slices(written), "") << "iteration " << iteration << ", " << written << " slices written";
    }
  }
  EXPECT_GE(most, 30);  // the kills reached the third chunk
}

// Writes slices 0 .. n-1 to KILL.TMD.
void write_slices(int n) {
  for (int t = 0; t < n; ++t) {
    set_slice(t);
    DMPTMD(" ", kAll, 1, "KILL");
  }
}

long long file_size(const char* name) {
  struct stat st {};
  return ::stat(name, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A closed file is compacted: written in the single-writer mode it holds
// every earlier version of each chunk; the copy that replaces it holds the
// last ones and opens plainly. When the copy cannot be made (here its name
// is taken by a directory), or would not fit (here the process may no
// longer write a file of the written file's size), the file stays as
// written, with every slice; a copy that does not fit is not begun.
TEST_F(TmdTest, ClosedFileIsCompactedWithEverySlice) {
  enum class Copy { Made, Blocked, DoesNotFit };
  for (const Copy copy : {Copy::Made, Copy::Blocked, Copy::DoesNotFit}) {
    SCOPED_TRACE(copy == Copy::Made ? "copy made" : copy == Copy::Blocked ? "copy blocked" : "copy does not fit");
    tmd_requests_reset_for_tests();
    if (copy == Copy::Blocked) {
      ASSERT_TRUE(std::filesystem::create_directory("KILL.TMD.tmp"));
    }
    write_slices(35);
    const long long written = file_size("KILL.TMD");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    if (copy == Copy::DoesNotFit) {
      const rlimit below{static_cast<rlim_t>(written) - 1, saved.rlim_max};
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &below), 0);
    }
    tmd_requests_reset_for_tests();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    const long long closed = file_size("KILL.TMD");
    EXPECT_EQ(check_slices(35), "");
    EXPECT_EQ(listing(), "");
    EXPECT_FALSE(tmd_hdf5_unclosable());
    if (copy == Copy::Blocked) {
      EXPECT_EQ(closed, written);
      EXPECT_TRUE(std::filesystem::is_directory("KILL.TMD.tmp"));
      std::filesystem::remove("KILL.TMD.tmp");
    } else if (copy == Copy::DoesNotFit) {
      EXPECT_EQ(closed, written);
      EXPECT_FALSE(std::filesystem::exists("KILL.TMD.tmp"));
    } else {
      EXPECT_LT(closed * 2, written) << closed << " bytes closed, " << written << " written";
      EXPECT_FALSE(std::filesystem::exists("KILL.TMD.tmp"));
      File f("KILL.TMD");  // no longer marked as open for writing
      ASSERT_GE(f.id, 0);
      EXPECT_EQ(text_attribute(f.id, "/", "FileVersion"), "01.00");
      EXPECT_EQ(text_attribute(f.id, kData, "Description"), pad("Solution number 1", 100));
      EXPECT_EQ(real_attribute(f.id, kSet, "TAbs"), 273.15);
      for (const char* name : {"times", "thermalNodesRealData", "conductorDataGL", "userConstantsRealData"}) {
        const auto [chunk, deflate] = layout_of(f.id, at(kData, name));
        EXPECT_EQ(chunk.front(), 10u) << name;
        EXPECT_EQ(deflate, 1) << name;
      }
    }
  }
}

// A full disk, here a file-size limit (writes past it fail, SIGXFSZ
// ignored): the slice that meets it is refused with its box and taken back
// whole, so the file holds exactly the slices written before it, never one
// of fill values; it is closed as it stands, not compacted. When HDF5
// cannot close the file, tmd_hdf5_unclosable says so, for the close-down to
// leave the library alone. Each limit stops a different part of the file:
// its creation, its first slices, a slice in a later chunk. The box is the
// whole report: HDF5's own error stack stays off standard error.
TEST_F(TmdTest, SliceThatMeetsAFullDiskIsTakenBack) {
  int failed_slices = 0;
  for (const rlim_t kib : {4, 8, 12, 16, 20, 24, 32, 40, 48, 64, 80}) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    tmd_requests_reset_for_tests();
    std::remove("KILL.TMD");
    std::remove("KILL.stderr");
    const Child child = fork_child([kib](int to) {
      const int err = ::open("KILL.stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err < 0 || ::dup2(err, 2) < 0) ::_exit(4);
      ::close(err);
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{kib * 1024, kib * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
      int report[3] = {0, 0, 0};  // slices written, whether a slice failed, whether the close failed
      try {
        for (; report[0] < 200; ++report[0]) {
          set_slice(report[0]);
          DMPTMD(" ", kAll, 1, "KILL");
        }
      } catch (const plat::ProcessExit& e) {
        report[1] = e.status;
      }
      tmd_requests_reset_for_tests();  // the close-down's close
      report[2] = tmd_hdf5_unclosable() ? 1 : 0;
      if (::write(to, report, sizeof report) != sizeof report) ::_exit(3);
      ::_exit(0);  // without HDF5's own close-down
    });
    ASSERT_GE(child.pid, 0);
    int report[3] = {-1, -1, -1};
    const ssize_t got = ::read(child.from, report, sizeof report);
    ::close(child.from);
    int ws = 0;
    ::waitpid(child.pid, &ws, 0);
    ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "status " << ws;
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report));
    const int written = report[0];
    ASSERT_EQ(report[1], 1) << "no write failed";
    const std::string printed = listing();
    EXPECT_NE(printed.find("@@@@  FATAL ERROR"), std::string::npos) << printed;
    EXPECT_NE(printed.find(" KILL.TMD\n"), std::string::npos) << printed;
    const std::string stderr_text = dir_.read("KILL.stderr");
    EXPECT_EQ(stderr_text.find("HDF5"), std::string::npos) << stderr_text;
    // A limit met before the first slice stops the creation or that slice;
    // a slice that failed, the first one too, leaves a file that opens with
    // the slices written before it.
    const bool slice_failed = printed.find("Error writing data to KILL.TMD") != std::string::npos;
    EXPECT_TRUE(slice_failed || written == 0) << printed;
    if (slice_failed) {
      ++failed_slices;
      EXPECT_EQ(check_slices(written, true), "") << written << " slices written";
    }
    EXPECT_FALSE(std::filesystem::exists("KILL.TMD.tmp"));
  }
  EXPECT_GE(failed_slices, 5);  // the limits stopped slices, not only creations
}

// A file whose creation meets a full disk (here a file-size limit: HDF5
// writes nothing of the file before its static data are flushed) holds no
// slice: it is left empty (0 bytes) once the close-down has closed the
// files ("Failed to create datasets in", a parameter case's "Failed writing
// to file" of code 3), in place of the file of that name an earlier run
// left, under both writers, DMPTMD and the parameter cases. (As HDF5 left
// them, most such files opened in no reader.) A failure of the file's
// first block ("Failed to open file") ends the same way: below, a failure
// at each step of a file.
TEST_F(TmdTest, FileWhoseCreationMeetsAFullDiskIsLeftEmpty) {
  struct Writer {
    const char* name;
    const char* file;
    void (*write)();
    const char* created;  // the box of a failed creation
  };
  const Writer writers[] = {
      {"DMPTMD", "FULL.TMD", [] { DMPTMD(" ", kAll, 1, "FULL"); }, "Failed to create datasets in FULL.TMD"},
      {"parameter case", "CASE.TMD", [] { PARTMD(" ", "CASE", 1); }, "(ParTmdBase,   3)"},
  };
  GLOC.PARNAM = "FULL";
  for (const Writer& w : writers) {
    int failed = 0;
    for (rlim_t kib = 2; kib <= 30; kib += 2) {
      SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(kib) + " KiB");
      tmd_requests_reset_for_tests();
      std::ofstream(w.file) << "a file of an earlier run";
      const Child child = fork_child([&w, kib](int) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kib * 1024, kib * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        set_slice(0);
        try {
          w.write();
        } catch (const plat::ProcessExit&) {
        }
        tmd_requests_reset_for_tests();  // the close-down's close
        ::_exit(0);                      // without HDF5's own close-down
      });
      ASSERT_GE(child.pid, 0);
      ::close(child.from);
      int ws = 0;
      ::waitpid(child.pid, &ws, 0);
      ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "status " << ws;
      const std::string printed = listing();
      if (printed.find(w.created) == std::string::npos) continue;  // its slice met the limit, or nothing did
      ++failed;
      EXPECT_EQ(file_size(w.file), 0) << printed;
    }
    EXPECT_GE(failed, 3) << w.name;
  }
}

// A failure at each step of a file's creation and first slice (each HDF5
// call that makes or sets up an object fails in turn) is reported with the
// fatal box of DMPTMD, and once the close-down has closed the files, no
// object HDF5 made for the writer is left open (files, groups, data sets,
// attributes, data spaces, data types, property lists: H5Fget_obj_count of
// every file is 0 and each identifier made is no longer valid); a failure
// of the creation leaves no file, or an empty one. Nothing reaches standard
// error, neither then nor when HDF5 is closed after them all (in a child,
// as the close-down closes it).
TEST_F(TmdTest, FailureAtEachStepOfAFileLeavesNoObjectOpen) {
  // The steps of one whole request: the file's creation and its first slice.
  hdf5_watch = true;
  hdf5_calls = 0;
  DMPTMD(" ", kAll, 1, "STEP");
  const long steps = hdf5_calls;
  hdf5_watch = false;
  tmd_requests_reset_for_tests();
  ASSERT_EQ(listing(), "");
  ASSERT_GT(steps, 100);
  std::fflush(stderr);
  const int saved_stderr = ::dup(2);
  const int err = ::open("STEP.stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(saved_stderr >= 0 && err >= 0 && ::dup2(err, 2) >= 0);
  ::close(err);
  int creations = 0;
  for (long step = 1; step <= steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps));
    std::remove("STEP.TMD");
    hdf5_watch = true;
    hdf5_calls = 0;
    hdf5_fail_at = step;
    hdf5_made.clear();
    int status = 0;
    try {
      DMPTMD(" ", kAll, 1, "STEP");
    } catch (const plat::ProcessExit& e) {
      status = e.status;
    }
    hdf5_watch = false;
    EXPECT_GE(hdf5_calls, step);  // the step was reached
    EXPECT_EQ(status, 1);         // and its failure ended the run
    tmd_closeall();               // the close-down's close
    EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL), 0);
    EXPECT_EQ(std::count_if(hdf5_made.begin(), hdf5_made.end(), [](hid_t id) { return H5Iis_valid(id) > 0; }), 0);
    EXPECT_FALSE(tmd_hdf5_unclosable());
    tmd_requests_reset_for_tests();
    const std::vector<tna_test::Box> boxes = tna_test::boxes_of(listing());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].header, "FATAL ERROR");
    EXPECT_EQ(boxes[0].routine, "DmptmdReal");
    // A creation that failed leaves no file, or an empty one.
    const std::string& problem = boxes[0].problem;
    if (problem.rfind("Failed to open file", 0) == 0 || problem.rfind("Failed to create datasets in", 0) == 0) {
      ++creations;
      EXPECT_TRUE(!dir_.exists("STEP.TMD") || file_size("STEP.TMD") == 0) << problem;
    }
  }
  EXPECT_GT(creations, 50);
  hdf5_fail_at = 0;
  const Child child = fork_child([](int) {
    H5close();  // the close-down's close of HDF5
    ::_exit(0);
  });
  ASSERT_GE(child.pid, 0);
  ::close(child.from);
  int ws = 0;
  ::waitpid(child.pid, &ws, 0);
  std::fflush(stderr);
  ::dup2(saved_stderr, 2);
  ::close(saved_stderr);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "status " << ws;
  EXPECT_EQ(dir_.read("STEP.stderr"), "");
}

// The slice counts of the time-dependent data sets of KILL.TMD, by name
// ("times" first), read as a concurrent reader reads a file left by a kill;
// empty when the file does not open.
std::vector<std::pair<std::string, hsize_t>> slice_counts() {
  std::vector<std::pair<std::string, hsize_t>> counts;
  const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  H5Pset_metadata_read_attempts(fapl, 1);
  const hid_t fid = H5Fopen("KILL.TMD", H5F_ACC_RDONLY | H5F_ACC_SWMR_READ, fapl);
  H5Pclose(fapl);
  if (fid < 0) return counts;
  std::vector<std::string> names;
  const hid_t g = H5Gopen2(fid, kData, H5P_DEFAULT);
  if (g >= 0) {
    H5Literate(g, H5_INDEX_NAME, H5_ITER_INC, nullptr, collect_name, &names);
    H5Gclose(g);
  }
  std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n == "times"; });
  for (const std::string& name : names) {
    const hid_t ds = H5Dopen2(fid, at(kData, name.c_str()).c_str(), H5P_DEFAULT);
    if (ds < 0) continue;
    const hid_t space = H5Dget_space(ds);
    hsize_t dims[3] = {0, 0, 0};
    H5Sget_simple_extent_dims(space, dims, nullptr);
    H5Sclose(space);
    H5Dclose(ds);
    counts.emplace_back(name, dims[0]);
  }
  H5Fclose(fid);
  return counts;
}

// A run killed in the middle of a slice, at each of the writes the slice
// makes (the child is killed just before the write; file writes of HDF5
// are counted by pwrite above): "times" holds exactly the whole slices,
// every other data set at least as many and the slice being written at
// most once more, and those slices read back. A reader cuts every data set
// to "times".
TEST_F(TmdTest, TimesCountTheWholeSlicesOfAKilledFile) {
  constexpr int kBefore = 12;  // slices written whole before the one cut
  // The writes of the slices before, and of the one cut.
  auto writes_after = [](int n) {
    const Child child = fork_child([n](int to) {
      tmd_requests_reset_for_tests();
      std::remove("KILL.TMD");
      pwrite_count = 0;
      try {
        write_slices(n);
      } catch (const plat::ProcessExit&) {
        ::_exit(3);
      }
      const long count = pwrite_count;
      if (::write(to, &count, sizeof count) != sizeof count) ::_exit(2);
      ::_exit(0);
    });
    long count = -1;
    if (child.pid < 0) return count;
    if (::read(child.from, &count, sizeof count) != sizeof count) count = -1;
    ::close(child.from);
    ::waitpid(child.pid, nullptr, 0);
    return count;
  };
  const long before = writes_after(kBefore), through = writes_after(kBefore + 1);
  ASSERT_GT(before, 0);
  ASSERT_GT(through, before + 1);
  int longer = 0;
  for (long w = 1; w <= through - before; ++w) {
    SCOPED_TRACE("killed before write " + std::to_string(w) + " of " + std::to_string(through - before));
    const Child child = fork_child([&](int) {
      tmd_requests_reset_for_tests();
      std::remove("KILL.TMD");
      pwrite_countdown = before + w;
      try {
        write_slices(kBefore + 1);
      } catch (const plat::ProcessExit&) {
        ::_exit(3);
      }
      ::_exit(0);
    });
    ASSERT_GE(child.pid, 0);
    ::close(child.from);
    int ws = 0;
    ::waitpid(child.pid, &ws, 0);
    ASSERT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == SIGKILL) << "status " << ws;
    const auto counts = slice_counts();
    ASSERT_FALSE(counts.empty());
    ASSERT_EQ(counts.front().first, "times");
    const hsize_t whole = counts.front().second;
    EXPECT_GE(whole, static_cast<hsize_t>(kBefore));
    for (const auto& [name, n] : counts) {
      EXPECT_GE(n, whole) << name;
      EXPECT_LE(n, whole + 1) << name;
      if (n > whole) ++longer;
    }
    EXPECT_EQ(check_slices(static_cast<int>(whole)), "") << whole << " slices";
  }
  EXPECT_GT(longer, 0);  // some kills came between the data sets of a slice
}

// A kill while the file is closed and compacted: the written file stays in
// place until the copy replaces it whole, so the slices read back from
// whichever is there.
TEST_F(TmdTest, SlicesWrittenBeforeAKillDuringTheCloseReadBack) {
  std::mt19937 rng(20261211u);
  // How long a close takes here, to spread the kills over it.
  tmd_requests_reset_for_tests();
  write_slices(25);
  const auto t0 = std::chrono::steady_clock::now();
  tmd_requests_reset_for_tests();
  const auto close_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(check_slices(25), "");
  // The kills are spread over twice the close's time; when the machine is
  // busy a child may well close before its kill arrives, so each child that
  // closed halves the spread, and the kills go on (a bounded number) until
  // one has come before its close ended.
  std::int64_t spread_us = 2 * close_us;
  int killed = 0;
  for (int iteration = 0; iteration < 30 || (killed == 0 && iteration < 400); ++iteration) {
    const int n = 1 + static_cast<int>(rng() % 35);
    const Child child = fork_child([n](int to) {
      try {
        write_slices(n);
        if (::write(to, &n, sizeof n) != sizeof n) ::_exit(2);
        tmd_requests_reset_for_tests();  // the close
      } catch (const plat::ProcessExit&) {
        ::_exit(3);
      }
      ::_exit(0);
    });
    ASSERT_GE(child.pid, 0);
    int written = 0;
    pollfd p{child.from, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 10000), 0);
    ASSERT_EQ(::read(child.from, &written, sizeof written), static_cast<ssize_t>(sizeof written));
    ::close(child.from);
    ::usleep(static_cast<useconds_t>(rng() % static_cast<unsigned>(spread_us + 1)));
    ::kill(child.pid, SIGKILL);
    int ws = 0;
    ::waitpid(child.pid, &ws, 0);
    ASSERT_TRUE(WIFSIGNALED(ws) || (WIFEXITED(ws) && WEXITSTATUS(ws) == 0)) << "status " << ws;
    if (WIFSIGNALED(ws)) ++killed;
    else spread_us /= 2;
    EXPECT_EQ(check_slices(written), "") << "iteration " << iteration << ", " << written << " slices written, "
                                         << (WIFSIGNALED(ws) ? "killed" : "closed");
    std::filesystem::remove("KILL.TMD.tmp");
  }
  EXPECT_GE(killed, 1);  // some kills came before the close had ended
}

}  // namespace
}  // namespace tmd_test
