// The two ends of a run and their common close-down, the stop request, and
// the hand-over of the model name from the generated program.
#include "executive/run_driver.h"
#include "platform/process_state.h"

#include <hdf5.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "casedata/acd_solution.h"
#include "core/diagnostics.h"
#include "core/file_services.h"
#include "core/global_records.h"
#include "executive/progress_monitor.h"
#include "output/tmd_file.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/stop_signals.h"
#include "platform/text.h"
#include "platform/units.h"

namespace run_driver_detail {
// Set when a failure banner was printed, or when a run file could not be
// closed whole at the close-down: the run then must not end with the status
// of a successful run.
bool failed = false;
}  // namespace run_driver_detail

namespace {
// Set while the close-down runs, so that a fatal end reached from inside it
// (a failing close) does not start the close-down again.
bool closing = false;
}  // namespace

void SVMNAM(std::string_view name) { gfl_setmodelname(name); }

bool run_failed() { return run_driver_detail::failed; }

int LFIN(int scratch_unit, int snapshot_unit, int parameter_unit) {
  int first = 0;
  for (const auto& [unit, how] :
       {std::pair{scratch_unit, "DELETE"}, std::pair{parameter_unit, "KEEP"}, std::pair{snapshot_unit, "DELETE"}}) {
    int status = 0;
    SCLFIL(how, unit, status);
    if (first == 0) first = status;
  }
  return first;
}

void PROGCL() {
  if (closing) return;
  struct Closing {
    Closing() { closing = true; }
    ~Closing() { closing = false; }
  } guard;
  print_repeated_messages_of_run();
  // A set-up file or monitor that could not be closed whole (its box
  // printed) leaves the run to end with status 1 once its other files are
  // closed.
  if (LFIN(kUnitScratch, kUnitSnapshot, kUnitParameters) != 0) run_driver_detail::failed = true;
  if (prm_close() != 0) run_driver_detail::failed = true;
  acds_close();
  // What the listing and the other units hold reaches their files before
  // the result files are closed, so that a box written last is not lost
  // with the process whatever HDF5 does.
  plat::io::flush_all();
  // The trace file stays open to the end of the process, its writes all
  // handed to it now: one that failed, here or in the run, gets its box on
  // the listing, and the run ends with status 1.
  if (const int st = plat::io::failure(kUnitTrace); st != 0) {
    const std::string_view routine = trace_failure_routine();
    ERRNEW(filesvc::write_message(plat::io::file_name(kUnitTrace), kUnitTrace, st), 1, 2,
           routine.empty() ? "PROGCL" : routine);
    run_driver_detail::failed = true;
    plat::io::flush_all();
  }
  const std::vector<std::string> unclosed = tmd_closeall();  // each file compacted as it is closed
  // HDF5's own close-down would follow pointers into a file it failed to
  // close, or stop on one it failed to create; the end of the process
  // releases the library then.
  if (!tmd_hdf5_unclosable()) H5close();
  // A result file that did not close whole ends the run as a failed write
  // does (the first box ends it: every file is closed by then).
  for (const std::string& name : unclosed)
    SETERX("Failed to close file " + name + "@Closing the result files at the end of the run@HDF error", 4, 1,
           "PROGCL");
}

void close_down() {
  // The close-down may run outside MAINA (SUCCES after it returns): an
  // allocation that fails in it ends the run as one in the run does.
  try {
    PROGCL();
  } catch (const std::bad_alloc&) {
    plat::allocation_failed();
  } catch (const std::length_error&) {
    plat::allocation_failed();
  }
}

void EEXIT(int status) {
  // HDF5 runs its own close-down at the exit of the process too: it must not
  // meet a file the library failed to close or to create.
  if (tmd_hdf5_unclosable()) plat::exit_process_without_handlers(status);
  plat::exit_process(status);
}

void SUCCES() {
  close_down();
  // A failure banner or a failed close-down: the box printed last says why.
  if (run_driver_detail::failed) name_ending_box();
  EEXIT(run_driver_detail::failed ? 1 : 0);
}

void CHKTRM() {
  // A termination signal is a stop request too; unlike the file it leaves
  // no trace of its own, so the listing says why the run ended.
  if (const int sig = plat::stop_signal(); sig != 0) {
    print_repeated_messages_of_run();
    const std::string text = " *** RUN STOPPED BY SIGNAL " + std::string(plat::signal_name(sig)) + " ***";
    for (std::string_view line :
         {std::string_view(), std::string_view(), std::string_view(text), std::string_view(), std::string_view()}) {
      plat::io::write_line(6, line);
    }
    FAILUR();
  }
  plat::Text<13> name;
  name = std::string(gfl_gettruncatedmodelname().trimmed()) + ".kill";
  bool exists = false;
  if (plat::io::inquire_exists(name.trimmed(), exists) != 0) return;
  if (exists) FAILUR();
}

namespace {
void reset_run_driver() {
  run_driver_detail::failed = false;
  closing = false;
}
}  // namespace
TNA_PROCESS_STATE("executive/run_driver", reset_run_driver)
