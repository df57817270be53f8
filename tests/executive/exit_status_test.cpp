// The exit status of a whole run against what ended it: one table, a row per
// kind of end, each a run of the two-node model program in a child process.
// A box of severity 1 to 3 is a report the run survives (status 0 when it
// then completes); every end that stops the run short, and every failure
// banner, gives status 1, so that a script can trust a status of 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "child_run.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "executive/progress_monitor.h"
#include "fluid/fluid_services.h"
#include "model/generated_program.h"
#include "modeldata/global_arrays.h"
#include "properties/properties.h"
#include "support/listing.h"
#include "support/state_test.h"
#include "support/test_env.h"
#include "support/test_model.h"
#include "thermal/crank_nicolson.h"
#include "thermal/steady_state.h"
#include "tools/acd_writer.h"
#include "two_node_model.h"

namespace {

constexpr const char* kName = "EXITST                  ";

// What the run finds in its folder besides the model's database and
// analysis-case file.
enum class Files { kModel, kNoDatabase, kNoCaseFile, kTraceBlocked, kMonitorBlocked, kKillFile, kBadCase };

void prepare(Files files) {
  if (files != Files::kNoDatabase) runtest::write_two_node_database("EXITST", 1);
  if (files != Files::kNoCaseFile) acdw::write_empty_case("EXITST.acd");
  switch (files) {
    case Files::kTraceBlocked: ::mkdir("EXITST.TRA", 0755); break;
    case Files::kMonitorBlocked: ::mkdir("EXITST.MON", 0755); break;
    case Files::kKillFile: std::ofstream("EXITST.kill") << ""; break;
    // The base case runs; the case's statement is refused (a failure box)
    // and the case driver reports the file's failure.
    case Files::kBadCase: std::ofstream("EXITST.PAR") << "$PARAMETERS\n!FINAL='A'\nCHANGE T1 = 'X'\n"; break;
    default: break;
  }
}

void solve_steady(int nloop) {
  GLOR.DAMPT = 1.0f;
  GLOR.RELXCA = 0.01f;
  GLOI.NLOOP = nloop;
  SOLVFM();
}

// A transient of no length: TIMEND not after TIMEO.
void no_length(void (*routine)()) {
  GLOR.TIMEO = 0.0;
  GLOR.TIMEND = 0.0;
  GLOR.DTIMEI = 1.0;
  GLOR.OUTINT = 1.0;
  GLOR.DTMIN = 0.1;
  GLOR.DTMAX = 1.0;
  GLOR.RELXCA = 0.01f;
  GLOI.NLOOP = 100;
  routine();
}

struct Row {
  const char* end;
  Files files;
  std::function<void()> execution;  // the EXECUTION statements before the marker
  int status;
  const char* box;      // header of the last box printed; "" for none
  const char* problem;  // how the Problem row of that box begins
  const char* text;     // a line the listing (or, "STOP ...", standard error) holds; "" for none
  bool went_on;         // the statements after the end ran (the marker printed)
  bool closed_down;     // the close-down ran: the scratch file is gone
};

class ExitStatus : public tna_test::StateTest {};

TEST_F(ExitStatus, EachEndOfARunGivesItsStatus) {
  const Row rows[] = {
      {"complete run", Files::kModel, [] { solve_steady(100); }, 0, "", "", "", true, true},
      {"diagnostic, severity 1", Files::kModel, [] { XPRESS(700.0, FTYPEI("WATER"), 0); }, 0, "DIAGNOSTIC",
       "Temperature greater than critical", "", true, true},
      {"warning, severity 2", Files::kModel,
       [] {
         gar_linearcondacts(1) = "I";
         solve_steady(100);
       },
       0, "WARNING", "SOLVFM: Zero diagonal element", "", true, true},
      {"failure, severity 3", Files::kModel, [] { solve_steady(1); }, 0, "FAILURE",
       "SOLVFM: Solution failed to converge", "", true, true},
      {"failure quieted by MLEVEL 3", Files::kModel,
       [] {
         GLOI.MLEVEL = 3;
         solve_steady(1);
       },
       0, "", "", "", true, true},
      {"failure of a transient, severity 3", Files::kModel, [] { no_length(SLCRNC); }, 0, "FAILURE",
       "SLCRNC: TIMEND is not greater than TIMEO", "", true, true},
      {"the same end in FLTNTS, severity 4", Files::kModel, [] { no_length(FLTNTS); }, 1, "FATAL ERROR",
       "FLTNTS: TIMEND is not greater than TIMEO", "", false, true},
      {"fatal diagnostic, severity 4", Files::kModel, [] { solve_steady(2147483647); }, 1, "FATAL ERROR",
       "SOLVFM: Control constant NLOOP not specified", "", false, true},
      {"severity outside 1 to 4", Files::kModel, [] { SETERX("Severity five", 5, 1, "USER"); }, 1, "FATAL ERROR",
       "Severity five", "", false, true},
      {"unrecoverable error", Files::kModel, [] { ERROR("USERRT"); }, 1, "", "",
       " @@@@ Unrecoverable error condition in module USERRT @@@@", false, true},
      {"stop-request file", Files::kKillFile, [] { solve_steady(100); }, 1, "", "", "", false, true},
      {"SIGTERM", Files::kModel,
       [] {
         std::raise(SIGTERM);
         solve_steady(100);
       },
       1, "", "", " *** RUN STOPPED BY SIGNAL SIGTERM ***", false, true},
      {"SIGINT", Files::kModel,
       [] {
         std::raise(SIGINT);
         solve_steady(100);
       },
       1, "", "", " *** RUN STOPPED BY SIGNAL SIGINT ***", false, true},
      {"banner: no model database", Files::kNoDatabase, [] {}, 1, "", "",
       " *** PROGRAM FAILS TO FIND OR LOAD FROM DATABASE ***", false, true},
      {"banner: a run file that cannot be opened", Files::kTraceBlocked, [] {}, 1, "SYSTEM ERROR",
       "Error opening file", " *** FAILURE IN NORVEK GENERATED PROGRAM ***", false, true},
      {"banner: a parameter-case statement refused", Files::kBadCase, [] { solve_steady(100); }, 1, "FAILURE",
       "Assigned value is not recognised as a", " *** PROGRAM FAILS IN READING PARAMETERS FILE ***", true, true},
      {"monitor file that cannot be opened", Files::kMonitorBlocked, [] {}, 1, "SYSTEM ERROR", "Error opening file",
       "", false, true},
      {"no analysis-case file", Files::kNoCaseFile, [] {}, 1, "FATAL ERROR", "Cannot open ACD file", "", false,
       true},
      {"consistency stop", Files::kModel, [] { PRMUPD(); }, 1, "", "", "STOP prm_Update", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.end);
    tna_test::ScratchDir dir{"exit_status"};
    prepare(row.files);
    const runtest::Outcome o = runtest::in_child([&] {
      tna_test::model.execution = [&] {
        row.execution();
        std::fputs("[went on]", stderr);
      };
      runtest::run_two_node_model(kName);
    });
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, row.status) << o.out << o.err;
    const auto boxes = tna_test::boxes_of(o.out);
    if (*row.box == '\0') {
      EXPECT_TRUE(boxes.empty()) << o.out;
    } else if (boxes.empty()) {
      ADD_FAILURE() << "no box: " << o.out;
    } else {
      EXPECT_EQ(boxes.back().header, row.box) << o.out;
      EXPECT_EQ(boxes.back().problem.rfind(row.problem, 0), 0u) << boxes.back();
    }
    const std::string text = row.text;
    const bool on_error = text.rfind("STOP ", 0) == 0;
    EXPECT_NE((on_error ? o.err : o.out).find(text), std::string::npos) << o.out << o.err;
    EXPECT_EQ(o.err.find("[went on]") != std::string::npos, row.went_on) << o.err;
    EXPECT_EQ(dir.exists("EXITST.DMP"), !row.closed_down);
  }
}

}  // namespace
