// Whole runs whose writes fail. A file-size limit makes every write past it
// fail, as a full disk does (SIGXFSZ ignored, as `trap '' XFSZ; ulimit -f N`
// leaves it in a shell), so one table of limits stops the run in each of its
// result files in turn. Every row ends with exit status 1 and the box of the
// file that failed, never by a signal, and every result file reads back
// with whole slices only.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "executive/run_driver.h"
#include "model/generated_program.h"
#include "output/tmd_requests.h"
#include "support/state_test.h"
#include "support/test_env.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "tools/acd_writer.h"
#include "tools/mdb_writer.h"

namespace {

constexpr const char* kName = "FULL                    ";

using runtest::Outcome;

// Two thermal nodes joined by one GL conductor: node 1 (10 C) is solved,
// node 2 a boundary at 20 C.
void write_database() {
  mdbw::Database db;
  db.name = "FULL";
  auto& m = db.add_model("FULL", 0);
  std::vector<double> cc = {2, 0};
  for (int i = 0; i < 25; ++i) cc.push_back(0.0);
  cc[2 + 3] = 100;   // NLOOP
  cc[2 + 5] = 60;    // LENGTH
  cc[2 + 14] = 132;  // WIDTH
  for (int i = 0; i < 49; ++i) cc.push_back(0.0);
  const std::vector<double> z = {0.0, 0.0};
  m.ints(1, {1, 2})
      .reals(2, {10.0, 20.0})
      .reals(3, {1.0, 1.0})
      .reals(4, z)
      .reals(5, z)
      .reals(6, z)
      .reals(7, z)
      .reals(8, z)
      .reals(9, z)
      .reals(10, z)
      .reals(11, z)
      .texts(12, 24, {"ONE", "TWO"})
      .texts(13, 1, {"D", "B"})
      .reals(14, {1.5})
      .texts(18, 1, {"A"})
      .control_constants(cc)
      .ints(69, {1, 2})
      .reals(72, z)
      .reals(73, z)
      .reals(74, z)
      .reals(96, z)
      .reals(97, z)
      .reals(98, z);
  db.write("FULL.MDB");
}

// The model's blocks: a transient of 100 steps of 1 s with a TMD slice at
// every output time (every step).
void set_blocks() {
  auto& m = tna_test::model;
  m.execution = [] {
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = 100.0;
    GLOR.OUTINT = 1.0;
    GLOR.DTIMEI = GLOR.DTMIN = GLOR.DTMAX = 1.0;
    GLOR.DTPMAX = GLOR.DTROCA = 1e10;
    GLOR.RELXCA = 1e-6;
    GLOR.DAMPT = 1.0;
    SLCRNC();
  };
  m.outputs = [] { DMPTMD(" ", "NODES, CONDUCTORS, CONSTANTS", 1, " "); };
}

// The generated program's entry, under a file-size limit of `kib` KiB.
[[noreturn]] void run_limited(rlim_t kib) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{kib * 1024, kib * 1024};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(97);
  set_blocks();
  static constexpr int flags[41] = {2, 1, 0,  0, 0, 0,   0,    0, 0, 0, 2, 0, 49, 25, 16, 0, 92, 0, 0, 0, 0,
                                    0, 0, 64, 2, 1, 133, 1000, 1, 0, 0, 0, 0, 0,  0,  1,  0, 0,  0, 0, 0};
  for (int i = 1; i <= 41; ++i) FLAGS(i) = flags[i - 1];
  SVMNAM(kName);
  for (int i = 1; i <= 5; ++i) SPRSIZ(i) = i == 1 ? 1 : (i == 2 ? 3 : 0);
  MAINA(kName, 24);
  SUCCES();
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

class WriteFailureTest : public tna_test::StateTest {
 protected:
  void SetUp() override {
    write_database();
    acdw::write_empty_case("FULL.acd");
  }
  tna_test::ScratchDir dir{"wfail"};
};

// The TMD file meets the limit as it is created, in its first slices and in
// a later chunk of slices: the run ends with the box of the file and exit
// status 1 (HDF5 crashed at the close-down before: exit by SIGSEGV), and
// the file holds the slices written before the one that failed.
TEST_F(WriteFailureTest, ResultFileThatMeetsTheLimitEndsTheRunWithItsBox) {
  struct Row {
    rlim_t kib;
    const char* box;  // the Problem line of the box
  };
  // clang-format off
  const Row rows[] = {
      {4,  "Failed to create datasets in FULL.TMD"},
      {8,  "Failed to create datasets in FULL.TMD"},
      {12, "Error writing data to FULL.TMD"},
      {24, "Error writing data to FULL.TMD"},
      {48, "Error writing data to FULL.TMD"},
      {76, "Error writing data to FULL.TMD"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.kib) + " KiB");
    for (const char* f : {"FULL.TMD", "FULL.MON"}) std::remove(f);
    const Outcome o = runtest::in_child([&] { run_limited(row.kib); });
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.out.find("@@@@  FATAL ERROR"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("@     Problem............: " + std::string(row.box) + "\n"), std::string::npos) << o.out;
    // A file whose creation failed holds no slice (and need not open).
    if (std::string(row.box).find("Error writing data") == 0) {
      EXPECT_EQ(tmd_problem("FULL.TMD"), "");
    }
    EXPECT_FALSE(dir.exists("FULL.TMD.tmp"));
    EXPECT_FALSE(dir.exists("FULL.DMP"));  // the close-down ran
  }
}

}  // namespace
