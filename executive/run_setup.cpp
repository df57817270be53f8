// The run driver MAINA and the run set-up LSETUP.
#include <hdf5.h>

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "casedata/acd_solution.h"
#include "core/diagnostics.h"
#include "core/file_services.h"
#include "core/global_records.h"
#include "executive/progress_monitor.h"
#include "executive/run_driver.h"
#include "modeldata/acda_arrays_load.h"
#include "modeldata/global_arrays.h"
#include "modeldata/mdb_load.h"
#include "modeldata/snapshot.h"
#include "parameters/parameter_cases.h"
#include "platform/memory.h"
#include "platform/process_state.h"
#include "platform/stop_signals.h"
#include "platform/text.h"
#include "platform/units.h"

namespace run_driver_detail {
extern bool failed;
}

namespace {

// Run-file names built at set-up: the first 22 extensions, 40 characters each.
constexpr int kRunNames = 22;
plat::Text<40> run_names[kRunNames];

TextVec1 run_name_view() { return TextVec1(run_names[0].data(), kRunNames, 40); }
std::string_view run_name(int i) { return run_names[i - 1].trimmed(); }

void put(std::string_view line) { plat::io::write_line(6, line); }

// The longest array a count of gar_allocate can give.
constexpr std::int64_t kLongestArray = std::numeric_limits<std::int32_t>::max();

// A count of gar_allocate formed in 64 bits from the model's sizes. One past
// the longest array ends the run with a box naming the array, before
// anything is allocated.
int array_count(std::int64_t count, std::string_view array) {
  if (count <= kLongestArray) return static_cast<int>(count);
  SETERX("Model too large for its arrays@Allocating the global arrays@" + std::string(array) + ": " +
             std::to_string(count) + " elements, more than the " + std::to_string(kLongestArray) +
             " an array can hold",
         4, 1, "MAINA");
  return 0;  // not reached: severity 4 ends the run
}

// SIGTERM and SIGINT end the run at its next stop-request check, through
// the close-down; a listing piped into a reader that has gone, or a file
// past the file-size limit, fails its write and ends the run with its
// report, never by a signal that would skip the close-down.
void take_over_signals() {
  plat::watch_stop_signals();
  plat::fail_writes_without_signals();
}

// The signals are taken over as the program is loaded, from the executable's
// pre-initialisation array: before the initialisers of the shared libraries
// (HDF5 and the libraries it loads), the program's static objects and main,
// so that a SIGTERM sent while the program starts (a batch system's, or
// `timeout` with a short bound) is a stop request like a later one. Only
// the loading itself comes before it, while the program holds no file.
void take_over_signals_at_load(int, char**, char**) { take_over_signals(); }
using PreinitFunction = void (*)(int, char**, char**);
[[gnu::used, gnu::section(".preinit_array")]] const PreinitFunction take_over_signals_entry =
    take_over_signals_at_load;

}  // namespace

void print_failure_banner(int status) {
  run_driver_detail::failed = true;
  if (status == 1) {
    put("");
    put(" *** PROGRAM FAILS TO FIND OR LOAD FROM DATABASE ***");
    put("       *** CONTACT NORVEK CENTRAL SUPPORT ***");
    put("");
    put("");
    return;
  }
  std::string_view text;
  switch (status) {
    case 2: text = " *** PROGRAM FAILS TO FIND PARAMETERS FILE ***"; break;
    case 3: text = " *** PROGRAM FAILS TO OPEN SCRATCH FILE ***"; break;
    case 4: text = " *** PROGRAM FAILS IN USING SCRATCH FILE ***"; break;
    case 5: text = " *** PROGRAM FAILS IN READING PARAMETERS FILE ***"; break;
    case 6: text = " *** PROGRAM FAILS TO RESTORE OR CHANGE COMMONS ***"; break;
    default: text = " *** FAILURE IN NORVEK GENERATED PROGRAM ***"; break;
  }
  put("");
  put("");
  put(text);
  put("");
  put("");
}

void SLDINB() {
  PRTINF(1) = 60;
  PRTINF(2) = 1;
  PRTINF(3) = 6;
  PRTINF(4) = 1;
  PRTINF(5) = 0;
  PRTINF(6) = 0;
  for (int i = 1; i <= PpllotRecord::size(); ++i) PPLLOT(i) = 0;
  PPLLOT(2) = kUnitScratch;
  for (int i = 1; i <= 106; ++i) EBUFFC(i) = "";
  for (int i = 1; i <= EbuffiRecord::size(); ++i) EBUFFI(i) = 0;
  EBUFFI(1) = 6;
  EBUFFI(2) = 3;
  EBUFFI(3) = 4;
}

void LSETUP(std::string_view model_name, int& parfile, int& status) {
  status = 0;
  SLDINA(model_name);
  SLDINB();

  SCOMLD(kUnitModelDatabase, status);
  if (status != 0) {
    status = 1;
    return;
  }

  int name_status = 0;
  SFLNAM(model_name, kRunNames, run_name_view(), name_status);

  SOPSQ(run_name(10), "UNFORMATTED", "UNKNOWN", kUnitScratch, status);
  if (status != 0) return;
  plat::io::rewind_unit(kUnitScratch);

  prm_open(run_name(20));

  SOPSQ(run_name(22), "FORMATTED", "UNKNOWN", kUnitTrace, status);
  if (status != 0) return;

  const std::string stem(plat::trimmed(model_name));
  acds_open(stem);
  acds_staticload();

  int exists = 0;
  SFLXST(CTextVec1(run_names[11].data(), 1, 40), 1, exists, status);
  if (status != 0 || exists == 0) {
    parfile = 0;
    return;
  }

  parfile = 1;
  SOPSQ(run_name(12), "FORMATTED", "OLD", kUnitParameters, status);
  if (status != 0) return;
  SOPSQ(run_name(13), "UNFORMATTED", "UNKNOWN", kUnitSnapshot, status);
  if (status != 0) return;

  int dump_status = 0;
  DMPCOM(kUnitSnapshot, dump_status);
  if (dump_status != 0) status = 4;
}

namespace {
// The run of MAINA, from the start of HDF5 to the end of the last case.
void run(std::string_view model_name);
}  // namespace

void MAINA(std::string_view name, int length) {
  const std::string_view model_name = name.substr(0, static_cast<std::size_t>(length) < name.size()
                                                         ? static_cast<std::size_t>(length < 0 ? 0 : length)
                                                         : name.size());
  // From here on a fatal diagnostic closes the run down before it exits.
  set_fatal_end(FAILUR);
  // In place since the program was loaded; taken again for a program that
  // changed them before it called MAINA.
  take_over_signals();
  // An allocation that fails anywhere in the run, and that no routine has
  // turned into a report of its own, ends it as one of the arrays does
  // (std::terminate, SIGABRT, would lose the listing's last lines and say
  // nothing of the memory).
  try {
    run(model_name);
  } catch (const std::bad_alloc&) {
    plat::allocation_failed();
  } catch (const std::length_error&) {
    plat::allocation_failed();
  }
}

namespace {

void run(std::string_view model_name) {
  // HDF5 does not survive an allocation that fails: a run short of the
  // address space (`ulimit -v`) ends here as one short of its arrays does.
  plat::require_address_space(plat::kHdf5Room);
  H5open();

  // Arrays the analysis-case file adds to those of the model database.
  acda_open(model_name, 24);
  int nint = 0;
  int nreal = 0;
  acda_getnumberofarrayvalues(nint, nreal);
  acda_close();
  FLAGS(fw_numintegerarrayelements) =
      array_count(std::int64_t{FLAGS(fw_numintegerarrayelements)} + nint, "Integer array elements");
  FLAGS(fw_numrealarrayelements) =
      array_count(std::int64_t{FLAGS(fw_numrealarrayelements)} + nreal, "Real array elements");
  const int lpcsth_count =
      array_count(4 * (std::int64_t{FLAGS(fw_numlinearconds)} + std::int64_t{FLAGS(fw_numfluidicconds)} +
                       std::int64_t{FLAGS(fw_numradiativeconds)}),
                  "Thermal connection list");

  gar_allocate(gar_sizes_of_model(lpcsth_count));

  int parfile = 0;
  int status = 0;
  LSETUP(model_name, parfile, status);
  if (status != 0) {
    print_failure_banner(status);
    return;
  }

  // The connection lists built at load hold the neighbours from here on.
  gar_deallocate(gar_linearcondnodepairs);
  gar_deallocate(gar_radiativecondnodepairs);
  gar_deallocate(gar_fluidiccondnodepairs);

  PARAMX(parfile, model_name, status, kUnitSnapshot, kUnitParameters, kUnitCsv);
  if (status != 0) print_failure_banner(5);
}

}  // namespace

namespace {
void reset_run_names() {
  for (auto& n : run_names) n = plat::Text<40>{};
}
}  // namespace
TNA_PROCESS_STATE("executive/run_setup", reset_run_names)
