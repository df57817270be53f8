// A run short of memory ends as the exit-status table says, never by a
// signal: under a limit of the address space (`ulimit -v`) anywhere
// between too little for its arrays and enough for the whole run, a grid
// of 12,001 nodes (10 columns of 1,200, and a boundary) solved by SOLVFM
// and SLCRNC, with a node table and a TMD slice of every node, conductor
// and constant at each of its 22 output times, completes (status 0), or
// ends with the report of an allocation beyond the memory ("STOP
// Allocation would exceed memory limit" on standard error, status 1), or
// with the fatal box of the TMD file that could not be written for want
// of memory, the limit named in its Info row (status 1, the close-down
// run: the monitor's "EXIT" row). Before, the allocations of the TMD
// writer's gather buffers let std::bad_alloc out of the run (SIGABRT, no
// box, no close-down), and a file HDF5 could not write for want of memory,
// or one not begun for want of the room HDF5 takes, said "HDF error.".
// Each limit runs in a child process of its own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "core/control_constants.h"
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
#include "thermal/steady_state.h"
#include "tools/acd_writer.h"
#include "tools/mdb_writer.h"

namespace {

using runtest::in_child;
using runtest::Outcome;

constexpr const char* kName = "GRIDMEM                 ";
constexpr int kColumns = 10, kRows = 1200;
constexpr int kSolved = kColumns * kRows;  // nodes 1..12,000, then the boundary
constexpr int kNT = kSolved + 1;

// The grid's GL conductors: each node to its right and lower neighbour, and
// the first row to the boundary.
std::vector<std::int32_t> grid_pairs() {
  std::vector<std::int32_t> pairs;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int n = r * kColumns + c + 1;
      if (c + 1 < kColumns) pairs.insert(pairs.end(), {n, n + 1});
      if (r + 1 < kRows) pairs.insert(pairs.end(), {n, n + kColumns});
      if (r == 0) pairs.insert(pairs.end(), {n, kNT});
    }
  }
  return pairs;
}

int conductors() { return static_cast<int>(grid_pairs().size() / 2); }

void write_grid_database() {
  mdbw::Database db;
  db.name = "GRIDMEM";
  auto& m = db.add_model("GRIDMEM", 0);
  std::vector<std::int32_t> numbers;
  std::vector<std::string> labels, statuses;
  for (int i = 1; i <= kNT; ++i) {
    numbers.push_back(i);
    labels.push_back("N" + std::to_string(i));
    statuses.push_back(i == kNT ? "B" : "D");
  }
  std::vector<double> temps(kNT, 20.0), caps(kNT, 50.0), zero(kNT, 0.0), internal(kNT, 1e-3);
  temps.back() = -20.0;
  const int ngl = conductors();
  m.ints(1, numbers)
      .reals(2, temps)
      .reals(3, caps)
      .reals(4, zero)
      .reals(5, zero)
      .reals(6, internal)
      .reals(7, zero)
      .reals(8, zero)
      .reals(9, zero)
      .reals(10, zero)
      .reals(11, zero)
      .texts(12, 24, labels)
      .texts(13, 1, statuses)
      .reals(14, std::vector<double>(static_cast<std::size_t>(ngl), 5.0))
      .texts(18, 1, std::vector<std::string>(static_cast<std::size_t>(ngl), "A"))
      .control_constants(mdbw::control_constant_values({kNT, 0}, {{"NLOOP", 100}, {"LENGTH", 60}, {"WIDTH", 132}}))
      .ints(69, grid_pairs())
      .reals(72, zero)
      .reals(73, zero)
      .reals(74, zero)
      .reals(96, zero)
      .reals(97, zero)
      .reals(98, zero);
  db.write("GRIDMEM.MDB");
}

// The entry of the grid's generated program.
[[noreturn]] void run_grid() {
  const int ngl = conductors();
  for (int i = 1; i <= 41; ++i) FLAGS(i) = 0;
  FLAGS(1) = kNT;
  FLAGS(2) = ngl;
  FLAGS(11) = 2;
  FLAGS(13) = 49;
  FLAGS(14) = 25;
  FLAGS(15) = 16;
  FLAGS(17) = 92;
  FLAGS(24) = 6 * kNT + 4 * ngl + 2;
  FLAGS(25) = 2;
  FLAGS(26) = 1;
  FLAGS(27) = 133;
  FLAGS(28) = 20 * kNT;
  FLAGS(29) = 1;
  FLAGS(36) = 1;
  SVMNAM(kName);
  for (int i = 1; i <= 5; ++i) SPRSIZ(i) = i == 1 ? 1 : (i == 2 ? 3 : 0);
  auto& model = tna_test::model;
  model.execution = [] {
    GLOR.RELXCA = 1e-3;
    GLOR.DAMPT = 1.0;
    GLOR.INBALA = 1e3;
    GLOR.INBALR = 1.0;
    GLOI.NLOOP = 500;
    SOLVFM();
    GLOR.ARITH = 0.0;
    GLOR.DTIMEI = 100.0;
    GLOR.DTMIN = 1e-3;
    GLOR.DTMAX = 100.0;
    GLOR.DTPMAX = 1e10;
    GLOR.DTROCA = 1e10;
    GLOR.TIMEO = 0.0;
    GLOR.TIMEND = 2000.0;
    GLOR.OUTINT = 100.0;
    GLOI.METHOD = 0;
    SLCRNC();
  };
  model.outputs = [] {
    PRNDTB("#1-5", "L, T, QI, C", 1);
    DMPTMD(" ", "NODES, CONDUCTORS, CONSTANTS", 1, " ");
  };
  MAINA(kName, 24);
  SUCCES();
}

// The address space this process holds now (VmSize), bytes.
std::size_t address_space_held() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

class MemoryLimit : public tna_test::StateTest {
 protected:
  tna_test::ScratchDir dir{"memlimit"};
};

TEST_F(MemoryLimit, TheGridEndsAsTheTableSaysAtEveryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves its shadow memory beyond any such limit";
#endif
  write_grid_database();
  acdw::write_empty_case("GRIDMEM.acd");
  int completed = 0, stopped = 0, boxed = 0;
  // From no room at all above what the process holds, in steps of 3 MiB,
  // up to the first limit under which the whole run completes (about 90
  // MiB in a Debug build).
  for (std::size_t mib = 0; mib <= 1024 && completed == 0; mib += 3) {
    SCOPED_TRACE(std::to_string(mib) + " MiB above the start");
    const Outcome o = in_child([mib] {
      const rlim_t limit = address_space_held() + mib * 1024 * 1024;
      const rlimit r{limit, limit};
      if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(97);
      // An exception the run lets out would end a model program by
      // SIGABRT (std::terminate): so it does here.
      try {
        run_grid();
      } catch (...) {
        std::abort();
      }
    });
    ASSERT_EQ(o.signal, 0) << o.err << o.out.substr(o.out.size() > 3000 ? o.out.size() - 3000 : 0);
    if (o.status == 0) {
      ++completed;
      EXPECT_EQ(o.err, "");
      EXPECT_TRUE(tna_test::boxes_of(o.out).empty()) << o.out;
      continue;
    }
    EXPECT_EQ(o.status, 1) << o.err;
    const std::vector<tna_test::Box> boxes = tna_test::boxes_of(o.out);
    if (!o.err.empty()) {
      // An allocation beyond the memory: the STOP line, no close-down.
      ++stopped;
      EXPECT_EQ(o.err, "STOP Allocation would exceed memory limit\n");
      EXPECT_TRUE(boxes.empty()) << o.out;
      continue;
    }
    // A TMD file that could not have its memory: its fatal box naming the
    // memory limit, then the close-down (the monitor's "EXIT" row).
    ++boxed;
    ASSERT_EQ(boxes.size(), 1u) << o.out;
    EXPECT_EQ(boxes[0].header, "FATAL ERROR");
    EXPECT_EQ(boxes[0].routine, "DmptmdReal");
    EXPECT_NE(boxes[0].problem.find("GRIDMEM.TMD"), std::string::npos) << boxes[0].problem;
    EXPECT_NE(tna_test::box_text(o.out).find("Allocation would exceed memory limit"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("HDF error"), std::string::npos) << o.out;
    const std::string monitor = dir.read("GRIDMEM.MON");
    EXPECT_NE(monitor.find(",  EXIT"), std::string::npos) << monitor;
  }
  EXPECT_EQ(completed, 1);
  EXPECT_GT(stopped, 0);
  EXPECT_GT(boxed, 0);
}

}  // namespace
