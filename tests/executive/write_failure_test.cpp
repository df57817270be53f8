// Whole runs whose writes fail. A file-size limit makes every write past it
// fail, as a full disk does (SIGXFSZ ignored, as `trap '' XFSZ; ulimit -f N`
// leaves it in a shell), so one table of limits stops the run in each of its
// result files in turn. Every row ends with exit status 1 and the box of the
// file that failed, never by a signal, and every result file reads back
// with whole slices only.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "executive/run_driver.h"
#include "model/generated_program.h"
#include "output/node_tables.h"
#include "output/tmd_requests.h"
#include "support/listing.h"
#include "support/state_test.h"
#include "support/test_env.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "tools/acd_writer.h"
#include "two_node_model.h"

// Every write HDF5 makes to a file passes here. A child run that sets the
// flag finds the disk full from then on for HDF5 alone (the other files are
// written through the C library's streams).
namespace {
bool hdf5_disk_full = false;
}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (hdf5_disk_full) {
    errno = ENOSPC;
    return -1;
  }
  return ::syscall(SYS_pwrite64, fd, buf, n, offset);
}

namespace {

constexpr const char* kName = "FULL                    ";

using runtest::Outcome;

// `count` warnings, each its own, on the trace file (TRACE 1), about
// 0.5 KB each.
void trace_boxes(int count) {
  GLOI.TRACE = 1;
  for (int i = 1; i <= count; ++i)
    SETERX("Trace box " + std::to_string(i) + "@Written on the trace file@One of " + std::to_string(count), 2, i,
           "FULL");
}

// The model's blocks: a transient of 100 steps of 1 s (400 in the case "C")
// with a TMD slice of its own (DMPTMD, unless not `own_tmd`) at every output
// time (every step), then a node table; at the end of the case "C", 320
// warnings on the trace file (163 KB).
void set_blocks(bool own_tmd) {
  auto& m = tna_test::model;
  m.execution = [] {
    const bool last = plat::trimmed(GLOC.PARNAM.view()) == "C";
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = last ? 400.0 : 100.0;
    GLOR.OUTINT = 1.0;
    GLOR.DTIMEI = GLOR.DTMIN = GLOR.DTMAX = 1.0;
    GLOR.DTPMAX = GLOR.DTROCA = 1e10;
    GLOR.RELXCA = 1e-6;
    GLOR.DAMPT = 1.0;
    SLCRNC();
    PRNDTB(" ", "L, T, C", 1);
    if (last) trace_boxes(320);
  };
  m.outputs = own_tmd ? std::function<void()>([] { DMPTMD(" ", "NODES", 1, " "); }) : std::function<void()>();
}

// How a run of the model is made: its file-size limit in KiB (0: none),
// whether it writes its own TMD file, and whether SIGXFSZ is left at its
// default action (which ends the process) instead of ignored, as
// `trap '' XFSZ` leaves it.
struct Run {
  rlim_t kib = 0;
  bool own_tmd = true;
  bool xfsz_default = false;
};

// The generated program's entry, run as `run` says.
[[noreturn]] void run_limited(const Run& run) {
  std::signal(SIGXFSZ, run.xfsz_default ? SIG_DFL : SIG_IGN);
  const rlimit limit{run.kib * 1024, run.kib * 1024};
  if (run.kib > 0 && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(97);
  set_blocks(run.own_tmd);
  runtest::run_two_node_model(kName);
}

herr_t collect_name(hid_t, const char* name, const H5L_info_t*, void* names) {
  static_cast<std::vector<std::string>*>(names)->push_back(name);
  return 0;
}

// What is wrong with a TMD file (empty when nothing): it opens (as a reader
// opens a file still marked as being written), every time-dependent data set
// holds as many slices as "times", which strictly increase, and every slice
// reads back with the status letter of each node (fill values are empty).
std::string tmd_problem(const std::string& file) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY | H5F_ACC_SWMR_READ, H5P_DEFAULT);
  if (f < 0) return "does not open";
  const struct Closer {
    hid_t id;
    ~Closer() { H5Fclose(id); }
  } closer{f};
  const std::string data = "/AnalysisSet1/DataGroup1/";
  auto read = [&](const std::string& name, hid_t memtype, std::vector<char>& buf, hsize_t& slices) {
    const hid_t ds = H5Dopen2(f, (data + name).c_str(), H5P_DEFAULT);
    if (ds < 0) return false;
    const hid_t space = H5Dget_space(ds), type = memtype >= 0 ? memtype : H5Dget_type(ds);
    hsize_t dims[3] = {0, 0, 0};
    H5Sget_simple_extent_dims(space, dims, nullptr);
    slices = dims[0];
    buf.assign(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)) * H5Tget_size(type) + 1, '\0');
    const bool ok = H5Dread(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data()) >= 0;
    if (memtype < 0) H5Tclose(type);
    H5Sclose(space);
    H5Dclose(ds);
    return ok;
  };
  std::vector<char> buf;
  hsize_t n = 0;
  if (!read("times", H5T_NATIVE_DOUBLE, buf, n)) return "times do not read back";
  const auto* times = reinterpret_cast<const double*>(buf.data());
  for (hsize_t t = 1; t < n; ++t)
    if (!(times[t] > times[t - 1])) return "time " + std::to_string(t) + " does not follow the one before";
  std::vector<std::string> names;
  const hid_t g = H5Gopen2(f, data.c_str(), H5P_DEFAULT);
  if (g < 0) return "no data group";
  H5Literate(g, H5_INDEX_NAME, H5_ITER_INC, nullptr, collect_name, &names);
  H5Gclose(g);
  for (const std::string& name : names) {
    hsize_t slices = 0;
    if (!read(name, -1, buf, slices)) return name + " does not read back";
    if (slices != n) return name + " holds " + std::to_string(slices) + " slices, times " + std::to_string(n);
  }
  if (n > 0) {
    if (!read("thermalNodesStringData", -1, buf, n)) return "no string data";
    const std::size_t cells = (buf.size() - 1) / (24 * 2 * n);  // attributes per node
    for (hsize_t t = 0; t < n; ++t)
      for (std::size_t node = 0; node < 2; ++node)
        if (buf[((t * 2 + node) * cells) * 24] == '\0') return "slice " + std::to_string(t) + " is fill";
  }
  return "";
}

// The parameter cases: the base case and three more, each with its listing
// file, its GFF and TMD files, and a row of the run's CSV table at every
// output time.
constexpr const char* kCases =
    "$PARAMETERS,OUTPUT=MULTIPLE,CSV_ENTITIES=(T1,T2,C1,C2,GL(1,2),TIMEN,DTIMEU),GFF_ENTITIES='',"
    "TMD_ENTITIES='NODES'\n"
    "!INITIAL='A'\n"
    "!INITIAL='B'\n"
    "!INITIAL='C'\n"
    "CHANGE PRGFBK = 1\n";

// The lines of a file, or why its rows are not whole (an empty file is
// whole: one cut back before its first row).
bool whole_lines(const std::string& text, std::vector<std::string>& lines, std::string& why) {
  lines = runtest::lines_of(text);
  if (!text.empty() && text.back() != '\n') why = "ends inside a line";
  return why.empty();
}

// The commas of a line that separate its fields (not those inside quotes).
int commas(const std::string& line) {
  int n = 0;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) ++n;
  }
  return n;
}

// What is wrong with the CSV table (empty when nothing): its heading whole,
// then rows of as many fields as its header line.
std::string csv_problem(const std::string& text) {
  std::vector<std::string> lines;
  std::string why;
  if (!whole_lines(text, lines, why)) return why;
  if (lines.empty()) return "";
  if (lines.size() < 3 || lines[2].rfind("Parameter case number,Parameter case name,Time", 0) != 0)
    return "the heading is not whole";
  for (std::size_t i = 3; i < lines.size(); ++i)
    if (commas(lines[i]) != commas(lines[2])) return "row " + std::to_string(i + 1) + " is not whole";
  return "";
}

// The monitor: its header, rows of as many fields, and at most an "EXIT"
// row at the end.
std::string mon_problem(const std::string& text) {
  std::vector<std::string> lines;
  std::string why;
  if (!whole_lines(text, lines, why)) return why;
  if (lines.empty()) return "";
  if (lines[0].rfind("RealTime,Status,", 0) != 0) return "the header is not whole";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const bool exit_row = i + 1 == lines.size() && lines[i].size() == 15 && lines[i].substr(8) == ",  EXIT";
    if (!exit_row && commas(lines[i]) != commas(lines[0])) return "row " + std::to_string(i + 1) + " is not whole";
  }
  return "";
}

// A GFF file: its header whole, then blocks of data lines, one block per
// time, each of as many lines, each line of as many fields as the others of
// its record type.
std::string gff_problem(const std::string& text) {
  std::vector<std::string> lines;
  std::string why;
  if (!whole_lines(text, lines, why)) return why;
  const auto end = std::find(lines.begin(), lines.end(), "End_Header");
  if (end == lines.end()) return lines.empty() ? "" : "the header is not whole";
  std::vector<int> fields(10, -1);
  std::string time;
  int in_block = 0, block = -1;
  for (auto it = end + 1; it != lines.end(); ++it) {
    std::istringstream in(*it);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    if (f.size() < 2 || f[0].size() != 1 || !std::isdigit(static_cast<unsigned char>(f[0][0])))
      return "a data line is not whole: " + *it;
    int& n = fields[static_cast<std::size_t>(f[0][0] - '0')];
    if (n < 0) n = static_cast<int>(f.size());
    if (n != static_cast<int>(f.size())) return "a line of record type " + f[0] + " is not whole: " + *it;
    if (f[1] != time) {
      if (block >= 0 && in_block != block) return "the block before time " + f[1] + " is not whole";
      if (!time.empty() && block < 0) block = in_block;
      time = f[1];
      in_block = 0;
    }
    ++in_block;
  }
  if (block >= 0 && in_block != block) return "the last block is not whole";
  return "";
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The files of the run folder, by name.
std::vector<std::string> run_files() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class WriteFailureTest : public tna_test::StateTest {
 protected:
  void SetUp() override {
    runtest::write_two_node_database("FULL", 0);
    acdw::write_empty_case("FULL.acd");
    std::ofstream("FULL.PAR", std::ios::binary) << kCases;
  }
  // Empties the run folder but for the run's input files.
  static void clear_results() {
    for (const std::string& n : run_files())
      if (n != "FULL.MDB" && n != "FULL.acd" && n != "FULL.PAR") std::filesystem::remove(n);
  }
  // Every listing of the run: standard output, then the cases' files.
  static std::string listings(const Outcome& o) {
    std::string all = o.out;
    for (const std::string& n : run_files())
      if (ends_with(n, ".out")) all += read_file(n);
    return all;
  }
  tna_test::ScratchDir dir{"wfail"};
};

// One model writes every kind of result: the snapshot at set-up, a TMD file
// of its own (DMPTMD) and, for each of four parameter cases, a listing, a
// GFF file and a TMD file, rows of the run's CSV table at every output time
// and, in its last and longest case, a monitor row at every step, and at
// its end boxes on the trace file. As the file-size limit grows, the first
// file to meet it is the snapshot, the TMD file as it is created, then as
// it is written, a GFF file, the CSV table, the monitor, the trace file;
// without the model's own TMD file, the parameter cases' TMD file as it is
// created and written.
// Each run ends with exit status 1 and the box of the file that failed
// (before: SIGSEGV in HDF5 for the TMD file, exit status 0 for the GFF
// file's flush, the CSV table, the monitor and the trace file; at 4 KiB the
// snapshot's last records failed unseen in the buffer and the run went on
// without a whole snapshot), never by a signal, and every result file holds
// whole slices and rows only.
TEST_F(WriteFailureTest, FileThatMeetsTheLimitEndsTheRunWithItsBox) {
  struct Row {
    rlim_t kib;
    const char* problem;         // the first line of the box's Problem
    const char* then;            // what follows it, when given
    const char* file;            // the file the box names in its text ("File name = ..."), when given
    bool own_tmd = true;         // whether the model writes its own TMD file beside those of the cases
    const char* uncreated = "";  // the TMD file whose creation failed, when one did (it need not open)
  };
  // clang-format off
  const Row rows[] = {
      {2,   "File closing error has occurred",              "\"FULL.COM\"",               "FULL.COM"},
      {4,   "File closing error has occurred",              "\"FULL.COM\"",               "FULL.COM"},
      {6,   "Failed to create datasets in FULL.TMD",        "",                           "", true, "FULL.TMD"},
      {8,   "Error writing data to FULL.TMD",               "",                           ""},
      {14,  "Error writing data to FULL.TMD",               "",                           ""},
      {16,  "Error writing data for NORVEK neutral file :", "Fortran IO status =     27", "FULL_PAR0000_ORIGINAL.GFF"},
      {22,  "Error writing data for NORVEK neutral file :", "Fortran IO status =     27", "FULL_PAR0000_ORIGINAL.GFF"},
      {24,  "Error writing to csv file",                    "",                           "FULL_PAR.csv"},
      {40,  "Error writing to csv file",                    "",                           "FULL_PAR.csv"},
      {52,  "Error writing to csv file",                    "",                           "FULL_PAR.csv"},
      {54,  "Error writing file",                           "\"FULL.MON\"",               "FULL.MON"},
      {90,  "Error writing file",                           "\"FULL.MON\"",               "FULL.MON"},
      {122, "Error writing file",                           "\"FULL.MON\"",               "FULL.MON"},
      {128, "Error writing file",                           "\"FULL.TRA\"",               "FULL.TRA"},
      // Without a TMD file of its own, the parameter cases' TMD file meets
      // the limit as it is created, then as it is written.
      {6,   "Failed writing to file",                       "FULL_PAR0000_ORIGINAL.TMD",  "", false, "FULL_PAR0000_ORIGINAL.TMD"},
      {10,  "Failed writing to file",                       "FULL_PAR0000_ORIGINAL.TMD",  "", false},
      {19,  "Failed writing to file",                       "FULL_PAR0000_ORIGINAL.TMD",  "", false},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.kib) + " KiB" + (row.own_tmd ? "" : ", no TMD file of its own"));
    clear_results();
    const Outcome o = runtest::in_child([&] { run_limited({.kib = row.kib, .own_tmd = row.own_tmd}); });
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    const std::string printed = listings(o);
    const std::string box = "@     Problem............: " + std::string(row.problem);
    const std::size_t at = printed.find(box);
    EXPECT_NE(at, std::string::npos) << printed;
    if (at != std::string::npos && *row.then != '\0') {
      EXPECT_NE(printed.substr(at + box.size(), 80).find(row.then), std::string::npos) << printed.substr(at, 400);
    }
    if (at != std::string::npos && *row.file != '\0') {
      const std::string text = printed.substr(at, printed.find("Reference", at) - at);
      EXPECT_NE(tna_test::unblanked(text).find(tna_test::unblanked("File name = \"" + std::string(row.file) + "\"")),
                std::string::npos)
          << text;
    }
    EXPECT_EQ(o.err.find("Error writing the listing"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("HDF5"), std::string::npos) << o.err;
    for (const std::string& n : run_files()) {
      SCOPED_TRACE(n);
      if (n.find(".TMD") != std::string::npos && n.find(".tmp") == std::string::npos) {
        // A file whose creation failed holds no slice (and need not open).
        if (n != row.uncreated) {
          EXPECT_EQ(tmd_problem(n), "");
        }
      }
      if (ends_with(n, ".csv")) {
        EXPECT_EQ(csv_problem(read_file(n)), "");
      } else if (ends_with(n, ".MON")) {
        EXPECT_EQ(mon_problem(read_file(n)), "");
      } else if (n.find(".GFF") != std::string::npos) {
        EXPECT_EQ(gff_problem(read_file(n)), "");
      }
      EXPECT_FALSE(ends_with(n, ".tmp"));
    }
    EXPECT_FALSE(dir.exists("FULL.DMP"));  // the close-down ran
  }
  // Without a limit every file is written whole, and the run succeeds.
  clear_results();
  const Outcome o = runtest::in_child([&] { run_limited({}); });
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 0) << listings(o);
  EXPECT_EQ(csv_problem(read_file("FULL_PAR.csv")), "");
  EXPECT_EQ(runtest::lines_of(read_file("FULL_PAR.csv")).size(), 3u + 3u * 101u + 401u);
  EXPECT_EQ(mon_problem(read_file("FULL.MON")), "");
}

// The disk fills just as a TMD file is created, the model's own (DMPTMD)
// or a parameter case's: HDF5 cannot write the file's first block. The run
// ends with the box of the file ("Failed to open file NAME"), exit status
// 1, and leaves an empty file of that name; HDF5, which holds what it had
// set up for the file it could not create, is left to the end of the
// process, so that nothing of it reaches standard error (before: "HDF5:
// infinite loop closing library" there, from its close-down).
TEST_F(WriteFailureTest, TmdFileThatMeetsAFullDiskAsItIsCreatedEndsTheRunQuietly) {
  struct Row {
    bool own_tmd;
    const char* file;
  };
  for (const Row& row : {Row{true, "FULL.TMD"}, Row{false, "FULL_PAR0000_ORIGINAL.TMD"}}) {
    SCOPED_TRACE(row.file);
    clear_results();
    const Outcome o = runtest::in_child([&] {
      set_blocks(row.own_tmd);
      const std::function<void()> outputs = tna_test::model.outputs;
      tna_test::model.outputs = [outputs] {
        hdf5_disk_full = true;
        if (outputs) outputs();
      };
      runtest::run_two_node_model(kName);
    });
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    const std::vector<tna_test::Box> boxes = tna_test::boxes_of(listings(o));
    ASSERT_FALSE(boxes.empty()) << listings(o);
    EXPECT_EQ(boxes.back().header, "FATAL ERROR");
    EXPECT_NE(tna_test::box_text(listings(o)).find("Failed to open file " + std::string(row.file)),
              std::string::npos)
        << listings(o);
    EXPECT_EQ(o.err, "");
    ASSERT_TRUE(dir.exists(row.file));
    EXPECT_EQ(std::filesystem::file_size(row.file), 0u);
    EXPECT_FALSE(dir.exists("FULL.DMP"));  // the close-down ran
  }
}

// A listing that cannot be written: standard output on a full device, and
// the listing of a case (its file a full device) when the next case moves
// the listing on. Neither can carry the message, so standard error does;
// the run ends with status 1 (before: 0, with no message anywhere).
TEST_F(WriteFailureTest, ListingThatCannotBeWrittenEndsTheRunWithStatus1) {
  std::filesystem::remove("FULL.PAR");  // the listing on standard output
  Outcome o = runtest::in_child([] {
    if (!std::freopen("/dev/full", "w", stdout)) ::_exit(96);
    run_limited({});
  });
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "Error writing the listing: File name = \"stdout\",  Unit no.=  6,  I/O error = 28 (No space left on "
            "device)\n");
  EXPECT_EQ(mon_problem(read_file("FULL.MON")), "");
  EXPECT_EQ(tmd_problem("FULL.TMD"), "");

  clear_results();
  std::ofstream("FULL.PAR", std::ios::binary) << kCases;
  std::filesystem::create_symlink("/dev/full", "FULL_PAR0001_A.out");
  o = runtest::in_child([] {
    tna_test::model.initial = [] { SETERX("A warning of the case", 2, 1, "USER"); };
    run_limited({});
  });
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(
      o.err.find("Error writing the listing: File name = \"FULL_PAR0001_A.out\",  Unit no.=  6,  I/O error = 28"),
      std::string::npos)
      << o.err;
  // No box ended the run: the last one the lost listing held is not
  // mistaken for its cause.
  EXPECT_EQ(tna_test::boxes_of(o.err), std::vector<tna_test::Box>{}) << o.err;
  // The run ended as the listing moved on to case B, through the close-down.
  EXPECT_TRUE(dir.exists("FULL_PAR0001_A.GFF"));
  EXPECT_FALSE(dir.exists("FULL_PAR0002_B.GFF"));
  EXPECT_EQ(csv_problem(read_file("FULL_PAR.csv")), "");
  EXPECT_EQ(runtest::lines_of(read_file("FULL_PAR.csv")).size(), 3u + 2u * 101u);
  const auto mon = runtest::lines_of(read_file("FULL.MON"));
  ASSERT_FALSE(mon.empty());
  EXPECT_EQ(mon.back().substr(8), ",  EXIT");
  std::filesystem::remove("FULL_PAR0001_A.out");
}

// A listing that cannot be written takes with it the box of the failure
// that ended the run: standard error then holds that box too, after the
// line that says the listing failed (before: that line alone). The box is
// the fatal one, the one a routine printed before it ended the run (the
// monitor that cannot be opened), the unrecoverable-error text, or the box
// of a close-down that failed at the normal end.
TEST_F(WriteFailureTest, BoxThatEndsTheRunReachesStandardErrorWhenTheListingCannotBeWritten) {
  std::filesystem::remove("FULL.PAR");  // the listing on standard output
  struct Row {
    const char* what;
    std::function<void()> prepare;  // in the run folder, before the run
    std::function<void()> run;      // in the child, the listing on a full device
    const char* text;               // a line of the box (its Problem row), or of the text
  };
  const Row rows[] = {
      {"monitor that cannot be opened", [] { std::filesystem::create_directory("FULL.MON"); },
       [] { run_limited({}); }, "@     Problem............: Error opening file"},
      {"fatal box of a user block", [] {},
       [] {
         tna_test::model.execution = [] { SETERX("User block gives up", 4, 7, "USER"); };
         runtest::run_two_node_model(kName);
       },
       "@     Problem............: User block gives up"},
      {"unrecoverable error", [] {},
       [] {
         tna_test::model.execution = [] { ERROR("USERBK"); };
         runtest::run_two_node_model(kName);
       },
       " @@@@ Unrecoverable error condition in module USERBK @@@@"},
      {"trace file on a full device at the normal end",
       [] { std::filesystem::create_symlink("/dev/full", "FULL.TRA"); },
       [] {
         tna_test::model.execution = [] { trace_boxes(2); };
         runtest::run_two_node_model(kName);
       },
       "@     Problem............: Error writing file"},
  };
  const std::string listing_line =
      "Error writing the listing: File name = \"stdout\",  Unit no.=  6,  I/O error = 28 (No space left on "
      "device)\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    clear_results();
    std::filesystem::remove_all("FULL.MON");
    row.prepare();
    const Outcome o = runtest::in_child([&] {
      if (!std::freopen("/dev/full", "w", stdout)) ::_exit(96);
      row.run();
    });
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    // One box (or the unrecoverable-error text) follows the line, whole, at
    // the end of standard error.
    const std::size_t line = o.err.find(listing_line);
    ASSERT_NE(line, std::string::npos) << o.err;
    const std::string after = o.err.substr(line + listing_line.size());
    EXPECT_NE(after.find("\n" + std::string(row.text)), std::string::npos) << after;
    EXPECT_LE(tna_test::boxes_of(after).size(), 1u) << after;
    EXPECT_EQ(after.back(), '\n');
  }
  std::filesystem::remove_all("FULL.MON");
}

// Writes whose default is to end the process by a signal: the listing on a
// pipe whose reader has gone (SIGPIPE, as `plate | head -1` leaves it) and a
// file that meets the file-size limit with SIGXFSZ at its default action
// (`ulimit -f` without `trap '' XFSZ`). The run fails the write instead and
// ends through its close-down with status 1 and the report of the file
// (before: ended by the signal, its close-down skipped: the listing's
// buffer, the monitor's "EXIT" row and the removal of FULL.DMP lost).
TEST_F(WriteFailureTest, WriteThatWouldRaiseASignalFailsAndTheRunClosesDown) {
  std::filesystem::remove("FULL.PAR");  // the listing on standard output
  struct Row {
    const char* what;
    std::function<void()> run;
    const char* err;      // the line on standard error, when one is expected
    const char* problem;  // the box on the listing, when one is expected
  };
  const Row rows[] = {
      {"listing on a pipe without reader",
       [] {
         std::signal(SIGPIPE, SIG_DFL);
         int fds[2];
         if (::pipe(fds) != 0 || ::close(fds[0]) != 0 || ::dup2(fds[1], STDOUT_FILENO) < 0) ::_exit(96);
         run_limited({});
       },
       "Error writing the listing: File name = \"stdout\",  Unit no.=  6,  I/O error = 32 (Broken pipe)\n", ""},
      {"TMD file past the file-size limit", [] { run_limited({.kib = 8, .xfsz_default = true}); }, "",
       "Error writing data to FULL.TMD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    clear_results();
    const Outcome o = runtest::in_child(row.run);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    if (*row.err != '\0') {
      EXPECT_EQ(o.err, row.err);
    } else {
      EXPECT_EQ(o.err.find("Error writing the listing"), std::string::npos) << o.err;
    }
    if (*row.problem != '\0') {
      EXPECT_NE(o.out.find("@     Problem............: " + std::string(row.problem)), std::string::npos) << o.out;
    }
    EXPECT_FALSE(dir.exists("FULL.DMP"));  // the close-down ran
    const auto mon = runtest::lines_of(read_file("FULL.MON"));
    ASSERT_FALSE(mon.empty());
    EXPECT_EQ(mon.back().substr(8), ",  EXIT");
    EXPECT_EQ(tmd_problem("FULL.TMD"), "");
  }
}

// A trace file on a full device. A few boxes stay in its buffer until the
// close-down hands them over: the run goes on to its end (its node table
// printed), then ends with the box naming the trace file (PROGCL). Many
// boxes meet the device while the run goes on: the box whose write failed
// is printed again on the listing with the box naming the trace file
// (SETERX), and the run ends there, before its node table. Both end with
// status 1 through the close-down (before: status 0 and no message, the
// boxes lost).
TEST_F(WriteFailureTest, TraceFileOnAFullDeviceEndsTheRunWithItsBox) {
  std::filesystem::remove("FULL.PAR");
  struct Row {
    int boxes;
    const char* routine;  // of the box naming the trace file
    bool ends_at_once;
  };
  for (const Row row : {Row{2, "PROGCL", false}, Row{40, "SETERX", true}}) {
    SCOPED_TRACE(row.boxes);
    clear_results();
    std::filesystem::create_symlink("/dev/full", "FULL.TRA");
    const Outcome o = runtest::in_child([&] {
      tna_test::model.execution = [&] {
        trace_boxes(row.boxes);
        PRNDTB(" ", "L, T, C", 1);
      };
      runtest::run_two_node_model(kName);
    });
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    std::vector<tna_test::Box> trace_boxes_printed;
    const std::vector<tna_test::Box> boxes = tna_test::boxes_of(o.out);
    for (const tna_test::Box& b : boxes)
      if (b.problem.rfind("Trace box ", 0) == 0) trace_boxes_printed.push_back(b);
    EXPECT_EQ(trace_boxes_printed.size(), row.ends_at_once ? 1u : 0u) << o.out;
    ASSERT_FALSE(boxes.empty()) << o.out;
    EXPECT_EQ(boxes.back(), (tna_test::Box{"SYSTEM ERROR", "Error writing file", row.routine, 2})) << o.out;
    EXPECT_NE(o.out.find("File name = \"FULL.TRA\""), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("TABLE OUTPUT WITH ZENTS") == std::string::npos, row.ends_at_once) << o.out;
    EXPECT_EQ(mon_problem(read_file("FULL.MON")), "");
    EXPECT_FALSE(dir.exists("FULL.DMP"));  // the close-down ran
  }
}

}  // namespace
