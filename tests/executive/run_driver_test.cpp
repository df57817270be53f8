// The run driver end to end with the test model program: set-up with the
// model database load, the blocks in order, the run files, the banners, the
// stop request and both ends of a run. Every run ends its process, so each
// runs in a child process whose standard output goes to a file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "executive/run_driver.h"
#include "model/generated_program.h"
#include "modeldata/acd_fixture.h"
#include "modeldata/global_arrays.h"
#include "platform/process.h"
#include "platform/units.h"
#include "support/listing.h"
#include "support/state_test.h"
#include "support/test_env.h"
#include "support/test_model.h"
#include "tools/acd_writer.h"
#include "two_node_model.h"

namespace {

constexpr const char* kName = "RUNMOD                  ";

using runtest::in_child;
using runtest::lines_of;
using runtest::Outcome;

// Two thermal nodes joined by one GL conductor.
void write_database(int prgfbk = 1) { runtest::write_two_node_database("RUNMOD", prgfbk); }

// What the entry of the generated program does, with the sizes of the
// model's FLAGS changed by `resize` when given.
[[noreturn]] void run_sized(const std::function<void()>& resize) { runtest::run_two_node_model(kName, resize); }

[[noreturn]] void run_model() { run_sized({}); }

class RunTest : public tna_test::StateTest {
 protected:
  tna_test::ScratchDir dir{"run"};
};

constexpr const char* kBanner1 =
    "\n"
    " *** PROGRAM FAILS TO FIND OR LOAD FROM DATABASE ***\n"
    "       *** CONTACT NORVEK CENTRAL SUPPORT ***\n"
    "\n"
    "\n";

TEST_F(RunTest, MissingDatabasePrintsBanner1AndFails) {
  acdw::write_empty_case("RUNMOD.acd");
  const Outcome o = in_child(run_model);
  EXPECT_EQ(o.status, 1);  // a run that failed does not report success
  EXPECT_EQ(o.out, kBanner1);
  for (const char* f : {"RUNMOD.DMP", "RUNMOD.MON", "RUNMOD.TRA"}) EXPECT_FALSE(dir.exists(f)) << f;
}

TEST_F(RunTest, MissingDatabaseAndCaseFileStillEndWithBanner1) {
  const Outcome o = in_child(run_model);
  EXPECT_EQ(o.status, 1);
  ASSERT_GE(o.out.size(), std::string(kBanner1).size());
  EXPECT_NE(o.out.find("Cannot open ACD file"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.substr(o.out.size() - std::string(kBanner1).size()), kBanner1);
  EXPECT_FALSE(dir.exists("RUNMOD.MON"));
}

TEST_F(RunTest, ModelRunsItsBlocksInOrderAndEndsWithStatus0) {
  write_database();
  acdw::write_empty_case("RUNMOD.acd");
  const Outcome o = in_child([] {
    auto& m = tna_test::model;
    auto say = [](const char* what) { std::fprintf(stderr, "[%s]", what); };
    m.initial = [=] { say("INITIAL"); };
    m.execution = [=] {
      say("EXECUTION");
      GLOC.SOLVER = "SSTH";
      GLOI.LOOPCT = 1;
      V10001();
      V20001();
      OUTPUT();
      GLOC.OUTIME = "NONE";
      OUTPUT();  // does nothing
      std::fprintf(stderr, "[STEPCT=%d]", GLOI.STEPCT);
    };
    m.variables1 = [=] { say(GLOC.OPBLOK.trimmed() == "VARIABLES1" ? "VARIABLES1" : "V1?"); };
    m.variables2 = [=] { say(GLOC.OPBLOK.trimmed() == "VARIABLES2" ? "VARIABLES2" : "V2?"); };
    m.outputs = [=] { say(GLOC.OPBLOK.trimmed() == "OUTPUTS" ? "OUTPUTS" : "O?"); };
    m.hook = [=](bool& flag) { say(flag ? "HOOK+" : "HOOK-"); };
    run_model();
  });
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.err, "[HOOK+][INITIAL][EXECUTION][VARIABLES1][HOOK-][VARIABLES2][OUTPUTS][STEPCT=1]");
  EXPECT_FALSE(dir.exists("RUNMOD.DMP"));
  EXPECT_TRUE(dir.exists("RUNMOD.TRA"));
  EXPECT_FALSE(dir.exists("RUNMOD.COM"));  // no parameter-case file
  const auto mon = lines_of(dir.read("RUNMOD.MON"));
  ASSERT_EQ(mon.size(), 4u) << dir.read("RUNMOD.MON");
  EXPECT_EQ(mon[0].substr(0, 30), "RealTime,Status,MODULE,SOLVER,");
  EXPECT_EQ(mon[1].substr(8, 18), ",   SOL,,  SSTH, 0");
  EXPECT_EQ(mon[2].substr(8, 7), ",   END");
  EXPECT_EQ(mon[3].substr(8), ",  EXIT");
}

TEST_F(RunTest, StopRequestEndsTheRunAtTheFirstVariables1) {
  write_database();
  acdw::write_empty_case("RUNMOD.acd");
  { std::ofstream("RUNMOD.kill") << ""; }
  const Outcome o = in_child([] {
    tna_test::model.execution = [] { V10001(); };
    tna_test::model.variables1 = [] { std::fputs("[VARIABLES1 statements]", stderr); };
    run_model();
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(dir.exists("RUNMOD.kill"));
  EXPECT_FALSE(dir.exists("RUNMOD.DMP"));
  const auto mon = lines_of(dir.read("RUNMOD.MON"));
  ASSERT_FALSE(mon.empty());
  EXPECT_EQ(mon.back().substr(8), ",  EXIT");
}

TEST_F(RunTest, ParameterFileGivesASnapshotThatTheCloseDownDeletes) {
  write_database();
  acdw::write_empty_case("RUNMOD.acd");
  // The base case and one case continuing from it.
  { std::ofstream("RUNMOD.PAR") << "$PARAMETERS\n!FINAL\n"; }
  const Outcome o = in_child([] {
    tna_test::model.execution = [] {
      std::fprintf(stderr, "[COM %s]", std::ifstream("RUNMOD.COM") ? "present" : "absent");
    };
    run_model();
  });
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.err, "[COM present][COM present]");
  EXPECT_FALSE(std::filesystem::is_symlink("RUNMOD.DMP"));
  EXPECT_FALSE(dir.exists("RUNMOD.COM"));
  EXPECT_TRUE(dir.exists("RUNMOD.PAR"));
}

// A case file that is missing, or that is no regular file (a pipe, whose
// open would wait for a writer for ever; a device, whose reading never ends;
// a folder), cannot be opened: the arrays load says so once, and the set-up
// ends the run with its fatal box once the monitor is open.
TEST_F(RunTest, CaseFileThatIsMissingOrNoRegularFileIsFatalAfterTheMonitorOpened) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"missing", [] {}},
      {"a pipe", [] { ASSERT_EQ(::mkfifo("RUNMOD.acd", 0644), 0); }},
      {"a link to a device", [] { std::filesystem::create_symlink("/dev/zero", "RUNMOD.acd"); }},
      {"a folder", [] { std::filesystem::create_directory("RUNMOD.acd"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_database();
    c.make();
    const Outcome o = runtest::in_child_while(
        run_model, [](pid_t) {}, 60);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    const std::size_t arrays = o.out.find("Initialising ACD Arrays Load");
    const std::size_t manager = o.out.find("Initialising ACD Solution Manager");
    ASSERT_NE(arrays, std::string::npos) << o.out;
    ASSERT_NE(manager, std::string::npos) << o.out;
    EXPECT_LT(arrays, manager);
    // The set-up opens the file twice, for the sizes and for the load: its
    // box is printed once.
    EXPECT_EQ(o.out.find("Initialising ACD Arrays Load", arrays + 1), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("ACD file name: RUNMOD.acd", manager), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("PROGRAM FAILS"), std::string::npos);
    EXPECT_FALSE(dir.exists("RUNMOD.DMP"));
    const auto mon = lines_of(dir.read("RUNMOD.MON"));
    ASSERT_EQ(mon.size(), 2u);
    EXPECT_EQ(mon[1].substr(8), ",  EXIT");
    std::filesystem::remove("RUNMOD.acd");
    std::filesystem::remove("RUNMOD.MON");
  }
}

TEST_F(RunTest, RunFileThatCannotBeOpenedGivesItsBoxThenTheBanner) {
  // A directory in the place of a run file makes its open fail with EISDIR;
  // the banner is then the one of that error number.
  struct Case {
    const char* blocked;
    bool with_par;
    bool monitor;  // the monitor was opened before the failing step
  };
  const Case cases[] = {
      {"RUNMOD.DMP", false, false},
      {"RUNMOD.TRA", false, true},
      {"RUNMOD.PAR", false, true},  // it exists, so it is opened, and that fails
      {"RUNMOD.COM", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    write_database();
    acdw::write_empty_case("RUNMOD.acd");
    if (c.with_par) std::ofstream("RUNMOD.PAR") << "# no cases\n";
    ASSERT_EQ(::mkdir(c.blocked, 0755), 0);
    const Outcome o = in_child([] {
      tna_test::model.execution = [] { std::fputs("[EXECUTION]", stderr); };
      run_model();
    });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "");  // no case ran
    const std::size_t box = o.out.find("Error opening file");
    ASSERT_NE(box, std::string::npos) << o.out;
    EXPECT_NE(o.out.find(std::string("File name = \"") + c.blocked + "\""), std::string::npos) << o.out;
    ASSERT_GT(EISDIR, 6);  // a number without a banner of its own
    const std::string banner = "\n\n *** FAILURE IN NORVEK GENERATED PROGRAM ***\n\n\n";
    ASSERT_GE(o.out.size(), banner.size());
    EXPECT_EQ(o.out.substr(o.out.size() - banner.size()), banner);
    if (std::string(c.blocked) != "RUNMOD.DMP") {
      EXPECT_FALSE(dir.exists("RUNMOD.DMP"));  // deleted at close-down
    }
    EXPECT_FALSE(std::string(c.blocked) != "RUNMOD.COM" && dir.exists("RUNMOD.COM"));
    EXPECT_EQ(dir.exists("RUNMOD.MON"), c.monitor);
    if (c.monitor) {
      EXPECT_EQ(lines_of(dir.read("RUNMOD.MON")).back().substr(8), ",  EXIT");
    }
    if (c.with_par) {
      EXPECT_TRUE(dir.exists("RUNMOD.PAR"));
    }
    ::rmdir(c.blocked);
    for (const char* f : {"RUNMOD.MON", "RUNMOD.TRA", "RUNMOD.PAR", "RUNMOD.COM", "RUNMOD.DMP"}) std::remove(f);
  }
}

// An array count past the longest array, formed from the model's sizes and
// the analysis-case file's array values, ends the run with a box naming the
// array before anything is allocated.
TEST_F(RunTest, ArrayCountsPastTheLongestArrayEndTheRunWithABox) {
  struct Case {
    const char* array;
    const char* count;
    std::function<void()> resize;
    int file_reals, file_ints;  // array values the analysis-case file announces
  };
  const Case cases[] = {
      {"Thermal connection list", "2400000000",
       [] { FLAGS(fw_numlinearconds) = FLAGS(fw_numfluidicconds) = FLAGS(fw_numradiativeconds) = 200'000'000; }, 0,
       0},
      {"Thermal connection list", "2147483648", [] { FLAGS(fw_numlinearconds) = 536'870'912; }, 0, 0},
      {"Real array elements", "2500000000", [] { FLAGS(fw_numrealarrayelements) = 2'000'000'000; }, 500'000'000, 0},
      {"Integer array elements", "2147483648", [] { FLAGS(fw_numintegerarrayelements) = 2'147'483'647; }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    write_database();
    const hid_t f = H5Fcreate("RUNMOD.acd", H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    acd_fixture::Faults announced;
    announced.announced_values = c.file_reals;
    acd_fixture::write_arrays(f, {}, {}, c.file_ints, announced);
    H5Fclose(f);
    const Outcome o = in_child([&] { run_sized(c.resize); });
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    const auto boxes = tna_test::boxes_of(o.out);
    ASSERT_EQ(boxes.size(), 1u) << o.out;
    EXPECT_EQ(boxes[0], (tna_test::Box{"FATAL ERROR", "Model too large for its arrays", "MAINA", 1}));
    const std::string text = tna_test::box_text(o.out);
    EXPECT_NE(text.find(std::string(c.array) + ": " + c.count + " elements, more than the 2147483647"),
              std::string::npos)
        << text;
    EXPECT_FALSE(dir.exists("RUNMOD.MON"));  // nothing set up
    std::filesystem::remove("RUNMOD.acd");
  }
}

// The address space this process holds now (VmSize), bytes.
std::size_t address_space_held() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

// Under a limit of the address space (`ulimit -v`) a little above what the
// process holds as the run starts, the run completes, or it ends with the
// report of an allocation beyond the memory (status 1, its listing kept):
// never by a signal. HDF5 follows the null pointer of an allocation that
// failed (SIGSEGV, nothing on standard error) as it starts and as it opens
// the analysis-case file, for the sizes and for the load, at limits between
// those where the global arrays do not fit and those where the run
// completes; the run asks for the room HDF5 takes before each.
TEST_F(RunTest, LimitOfTheAddressSpaceEndsTheRunWithItsReportNeverBySignal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves its shadow memory beyond any such limit";
#endif
  write_database();
  acdw::write_empty_case("RUNMOD.acd");
  int stopped = 0, completed = 0;
  for (std::size_t kib = 0; kib <= 5120; kib += 128) {
    SCOPED_TRACE(std::to_string(kib) + " KiB above the start");
    const Outcome o = in_child([kib] {
      const rlim_t limit = address_space_held() + kib * 1024;
      const rlimit r{limit, limit};
      if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(97);
      run_model();
    });
    ASSERT_EQ(o.signal, 0) << o.out << o.err;
    if (o.status == 0) {
      ++completed;
      continue;
    }
    ++stopped;
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_EQ(o.err, "STOP Allocation would exceed memory limit\n") << o.out;
    EXPECT_TRUE(tna_test::boxes_of(o.out).empty()) << o.out;
  }
  EXPECT_GT(stopped, 0);
  EXPECT_GT(completed, 0);
}

TEST_F(RunTest, BannersByStatus) {
  struct Case {
    int status;
    const char* text;
  };
  const Case cases[] = {
      {2, " *** PROGRAM FAILS TO FIND PARAMETERS FILE ***"},
      {3, " *** PROGRAM FAILS TO OPEN SCRATCH FILE ***"},
      {4, " *** PROGRAM FAILS IN USING SCRATCH FILE ***"},
      {5, " *** PROGRAM FAILS IN READING PARAMETERS FILE ***"},
      {6, " *** PROGRAM FAILS TO RESTORE OR CHANGE COMMONS ***"},
      {13, " *** FAILURE IN NORVEK GENERATED PROGRAM ***"},
      {-1, " *** FAILURE IN NORVEK GENERATED PROGRAM ***"},
  };
  for (const Case& c : cases) {
    const Outcome o = in_child([&] {
      print_failure_banner(c.status);
      SUCCES();
    });
    EXPECT_EQ(o.out, std::string("\n\n") + c.text + "\n\n\n") << c.status;
    EXPECT_EQ(o.status, 1) << c.status;
  }
}

TEST_F(RunTest, StopRequestFileIsNamedByTheTrimmedStem) {
  struct Case {
    const char* model;
    const char* kill;
  };
  const Case cases[] = {{"AB", "AB.kill"}, {"A B", "A B.kill"}, {"LONGMODELNAME", "LONGMODE.kill"}};
  for (const Case& c : cases) {
    const Outcome none = in_child([&] {
      gfl_setmodelname(c.model);
      CHKTRM();
      plat::exit_process(7);
    });
    EXPECT_EQ(none.status, 7) << c.model;
    { std::ofstream(c.kill) << ""; }
    const Outcome stop = in_child([&] {
      gfl_setmodelname(c.model);
      CHKTRM();
      plat::exit_process(7);
    });
    EXPECT_EQ(stop.status, 1) << c.model;
    EXPECT_EQ(stop.out, "") << c.model;
    EXPECT_TRUE(dir.exists(c.kill));
    std::remove(c.kill);
  }
}

// The close of the set-up files reports the first that failed, here a
// scratch file on a full device whose record its buffer still held, after
// its box; the others are closed all the same (the snapshot deleted).
// PROGCL turns that status into exit status 1 (before: the box, then
// status 0).
TEST_F(RunTest, SetUpFileThatDoesNotCloseWholeIsReported) {
  using namespace plat::io;
  std::filesystem::create_symlink("/dev/full", "RUNMOD.DMP");  // the close deletes the link
  ASSERT_EQ(open_unit(4, "RUNMOD.DMP", Form::Unformatted, "UNKNOWN"), 0);
  ASSERT_EQ(RecordOut().put(1.0).write(4), 0);  // held by the buffer
  ASSERT_EQ(open_unit(2, "RUNMOD.COM", Form::Unformatted, "UNKNOWN"), 0);
  ASSERT_EQ(RecordOut().put(2.0).write(2), 0);
  ASSERT_EQ(open_unit(3, "RUNMOD.PAR", Form::Formatted, "UNKNOWN"), 0);
  const std::string listing = tna_test::printed(dir, [] { EXPECT_EQ(LFIN(4, 2, 3), ENOSPC); });
  EXPECT_EQ(tna_test::boxes_of(listing),
            (std::vector<tna_test::Box>{{"SYSTEM ERROR", "File closing error has occurred", "SCLFIL", 1}}))
      << listing;
  EXPECT_FALSE(is_open(2) || is_open(3) || is_open(4));
  EXPECT_FALSE(std::filesystem::is_symlink("RUNMOD.DMP"));
  EXPECT_FALSE(dir.exists("RUNMOD.COM"));
  EXPECT_TRUE(dir.exists("RUNMOD.PAR"));
}

// Programs a user block starts (system()) begin with SIGPIPE and SIGXFSZ
// at their default actions, as from a shell: a pipeline whose reader has
// gone ends, and nothing complains of a broken pipe (before: both signals
// ignored for the run's whole life and so in every child, the first
// pipeline never ended and `yes` wrote "Broken pipe"). The run bounds each
// child so that a failure cannot hang the test.
TEST_F(RunTest, UserBlockChildrenStartWithTheDefaultSignalActions) {
  write_database();
  acdw::write_empty_case("RUNMOD.acd");
  struct Row {
    const char* command;
    const char* never;  // what its output (the listing) or standard error must not hold
  };
  const Row rows[] = {
      {"(while :; do echo y; done) | head -1", ""},
      {"yes | head -1", "Broken pipe"},
      {"kill -PIPE $$; echo survived SIGPIPE", "survived SIGPIPE"},
      {"ulimit -c 0; kill -XFSZ $$; echo survived SIGXFSZ", "survived SIGXFSZ"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const Outcome o = runtest::in_child_while(
        [&] {
          tna_test::model.execution = [&] {
            std::fflush(stdout);
            const int status = std::system(row.command);
            std::fprintf(stderr, "[system %d]", status == -1 ? -1 : 0);
          };
          run_model();
        },
        [](pid_t) {}, 20);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.err.find("[system 0]"), std::string::npos) << o.err;
    if (*row.never != '\0') {
      EXPECT_EQ(o.out.find(row.never), std::string::npos) << o.out;
      EXPECT_EQ(o.err.find(row.never), std::string::npos) << o.err;
    }
  }
}

// A SIGTERM that comes before the entry of the program calls the library
// at all is a stop request like a later one: the handlers are in place from
// the program's load, and the run stops at its first VARIABLES1 through the
// close-down (before: they came with MAINA, and the signal ended the
// process).
TEST_F(RunTest, SigtermBeforeTheRunStartsIsAStopRequest) {
  write_database();
  acdw::write_empty_case("RUNMOD.acd");
  const Outcome o = in_child([] {
    std::raise(SIGTERM);
    tna_test::model.execution = [] { V10001(); };
    tna_test::model.variables1 = [] { std::fputs("[VARIABLES1 statements]", stderr); };
    run_model();
  });
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "\n\n *** RUN STOPPED BY SIGNAL SIGTERM ***\n\n\n");
  EXPECT_FALSE(dir.exists("RUNMOD.DMP"));
  const auto mon = lines_of(dir.read("RUNMOD.MON"));
  ASSERT_FALSE(mon.empty());
  EXPECT_EQ(mon.back().substr(8), ",  EXIT");
}

TEST(RunSetup, PrintRecordsAfterSetUp) {
  PRTINF(2) = 40;
  EBUFFI(50) = 3;
  EBUFFC(7) = "XYZ";
  PPLLOT(200) = 9;
  SLDINB();
  EXPECT_EQ(PRTINF(1), 60);
  EXPECT_EQ(PRTINF(2), 1);
  EXPECT_EQ(PRTINF(3), 6);
  EXPECT_EQ(PRTINF(4), 1);
  EXPECT_EQ(EBUFFI(1), 6);
  EXPECT_EQ(EBUFFI(2), 3);
  EXPECT_EQ(EBUFFI(3), 4);
  EXPECT_EQ(EBUFFI(50), 0);
  EXPECT_EQ(EBUFFC(7).trimmed(), "");
  EXPECT_EQ(PPLLOT(1), 0);
  EXPECT_EQ(PPLLOT(2), 4);
  EXPECT_EQ(PPLLOT(200), 0);
}

}  // namespace
