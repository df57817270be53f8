// TMD output requests of the user blocks (DMPTMD) and of the parameter cases.
#include "output/tmd_requests.h"
#include "platform/process_state.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "core/text_utils.h"
#include "modeldata/submodel_refs.h"
#include "output/tmd_file.h"
#include "output/tmd_selection.h"

namespace {

// Slots 1..99 of the base-name table are TMD file slots 1..99, so a 100th distinct base name has
// no slot and is refused.
constexpr int kMaxBaseNames = 99;
constexpr int kParameterSlot = 100;
// Value of lasttimes and lasttime before any slice has been written.
constexpr double kNoTime = -1.0e20;
// Messages longer than this are cut by cut() before they reach SETERX.
constexpr std::size_t kMessageField = 3000;

// Base-name table of DMPTMD: slot k of the table is TMD file slot k.
int numbasenames = 0;
// Base names in order of first use: the index is the file slot, and entry 0 is never used.
std::array<plat::Text<255>, kMaxBaseNames + 1> basenames;  // [0] unused
// Time of the last slice written successfully to each slot; a request at or before it starts the
// next numbered file.
std::array<double, kMaxBaseNames + 1> lasttimes;
// Number of the file currently open in each slot; -999 marks a slot that was never used. It is
// only read for registered slots, which set it at their first file.
std::array<int, kMaxBaseNames + 1> suffixes;

// State of the parameter-case file.
int parnumold = -1;
// parnumold is the case of the open parameter file (-1: none yet); lasttime, filename and suffix
// belong to that file.
double lasttime = kNoTime;
plat::Text<255> filename;
int suffix = 0;

// Static object whose constructor fills the tables before any request is made, since std::array
// has no fill initializer.
struct TableInit {
  TableInit() {
    lasttimes.fill(kNoTime);
    suffixes.fill(-999);
  }
} table_init;

std::string cut(std::string s) {
  if (s.size() > kMessageField) s.resize(kMessageField);
  return s;
}

// The Info of a failed operation on a TMD file: HDF5's failure, or the
// memory limit when the operation could not have the memory it needs.
std::string failure_info(int hdferr, const std::string& hdf_error) {
  if (hdferr != tmd_no_memory) return hdf_error;
  return "Allocation would exceed memory limit: the address space the process may take (ulimit -v) has no room "
         "for the file's buffers.";
}

// Builds the numbered name with trailing blanks dropped: base "RUN  " with n 1 gives "RUN.TMD",
// and with n 3 gives "RUN.TMD3".
std::string numbered(std::string_view base, int n) {
  std::string name = std::string(plat::trimmed(base)) + ".TMD";
  if (n > 1) name += std::to_string(n);
  return name;
}

// The run's values a request carries, gathered from the global records for
// the routine `routine`.
TmdRun run_values(std::string_view routine) {
  // The number of names is rows times kinds, with negative counts taken as 0. It is computed in 64
  // bits and capped at the record's capacity, so the view never reaches past SPRNOD.
  const int nrows = SPRSIZ(1), nkinds = SPRSIZ(2);
  const std::int64_t nnames = std::min<std::int64_t>(
      static_cast<std::int64_t>(std::max(nrows, 0)) * std::max(nkinds, 0), SprnodRecord::capacity);
  return {.jobdate = JOBINF.date.view(),
          .jobname = JOBINF.jobname.view(),
          .jobtime = JOBINF.time.view(),
          .routine = routine,
          .time = GLOR.TIMEN,
          .nlinks = FLAGS(fw_nummassflowlinks),
          .ngl = FLAGS(fw_numlinearconds),
          .ngf = FLAGS(fw_numfluidicconds),
          .ngr = FLAGS(fw_numradiativeconds),
          .ngv = FLAGS(fw_numvfacconds),
          .nmodels = FLAGS(fw_numsubmodels),
          .nf = FLAGS(fw_numfluidnodes),
          .nt = FLAGS(fw_numthermalnodes),
          .uenames = plat::Vec1<const plat::Text<18>>(SPRNOD.t, nnames),
          .nrows = nrows,
          .nkinds = nkinds,
          .nchar = SPRSIZ(3),
          .nint = SPRSIZ(4),
          .nreal = SPRSIZ(5)};
}

// An entity list decoded for the run's user entities (GFFPARSEENTITYLIST,
// the run's routine as the caller), and the requests made with it.
struct Entities {
  // One-based node flags: 41 leading entries plus one per real, integer and character user
  // attribute, with negative counts taken as 0.
  std::vector<int> nodeflags;
  int condflags[tmd_numcondkinds] = {};
  int wantn = 0, wantc = 0, wantk = 0;

  // Parses the list once; the flags and want-flags are then reused for every request made from
  // this object.
  Entities(std::string_view list, const TmdRun& run)
      : nodeflags(
            static_cast<std::size_t>(41 + std::max(run.nreal, 0) + std::max(run.nint, 0) + std::max(run.nchar, 0)),
            0) {
    GFFPARSEENTITYLIST(list, run.routine, run.uenames, run.nrows, run.nkinds, run.nchar, run.nint, run.nreal, wantn,
                       wantc, wantk, plat::Vec1<int>(nodeflags.data(), static_cast<std::int64_t>(nodeflags.size())),
                       plat::Vec1<int>(condflags, tmd_numcondkinds));
  }

  // The request's node and conductor flags are views into this object, so the request must not
  // outlive it.
  TmdRequest request(int subref, std::string_view zlabel, std::string_view description, int fileindex) const {
    return {.subref = subref,
            .zlabel = zlabel,
            .wantn = wantn,
            .wantc = wantc,
            .wantk = wantk,
            .nodeflags = plat::Vec1<const int>(nodeflags.data(), static_cast<std::int64_t>(nodeflags.size())),
            .condflags = plat::Vec1<const int>(condflags, tmd_numcondkinds),
            .description = description,
            .fileindex = fileindex};
  }
};

}  // namespace

void DMPTMD(std::string_view zlabel, std::string_view zents, int modref, std::string_view basename) {
  DMPTMDREAL(zlabel, zents, modref, basename, run_values("DMPTMD"));
}

void DMPTMDREAL(std::string_view zlabel, std::string_view zents, int modref, std::string_view basename,
                const TmdRun& run) {
  constexpr std::string_view kRoutine = "DmptmdReal";
  const Entities entities(zents, run);
  plat::Text<255> base;
  if (!plat::is_blank(basename)) {
    base = basename;
  } else {
    base = SUBMOD("SUBMODEL");
  }
  // Location suffix appended to every diagnostic of this call.
  const std::string context = "@" + std::string(run.routine) + " called in " + SUBMOD("ALL");

  // Linear search for the base name; k stays 0 when it is not registered.
  int k = 0;
  for (int i = 1; i <= numbasenames; ++i) {
    if (basenames[static_cast<std::size_t>(i)].view() == base.view()) {
      k = i;
      break;
    }
  }
  const bool registered = k != 0;
  // The table limit only refuses new names; a registered name keeps working after the table is
  // full.
  if (!registered && numbasenames >= kMaxBaseNames) {
    SETERX(cut("Too many file basenames@Preparing to write TMD file@Maximum number of TMD file basenames is " +
               std::to_string(kMaxBaseNames) + ".<NL>Request denied: " + std::string(base.trimmed()) + context),
           3, 2, kRoutine);
    return;
  }
  const int slot = registered ? k : numbasenames + 1;
  // A new file starts for a new name, or when time does not advance. Example: last slice at 100.0
  // and a request at 50.0 gives sfx = old suffix + 1, so "NAME.TMD" is followed by "NAME.TMD2".
  const bool newfile = !registered || run.time <= lasttimes[static_cast<std::size_t>(slot)];
  const int sfx = !registered ? 1
                  : newfile   ? suffixes[static_cast<std::size_t>(slot)] + 1
                              : suffixes[static_cast<std::size_t>(slot)];
  plat::Text<100> description;
  // Only the first slice of a file carries a description; appended slices pass it blank.
  if (newfile) description = "Solution number " + std::to_string(sfx);

  // The request is made once, for the creation and the slice alike. A node
  // list that the selection refuses (its box printed) refuses the request:
  // nothing is written, no file is created or replaced, and a base name
  // seen for the first time is not registered.
  if (tmvvariablesupdate(run, entities.request(modref, zlabel, description.view(), slot)) != 0) return;

  // The name is registered only once the selection has accepted the request, so a refused first
  // request leaves the table unchanged.
  if (!registered) {
    k = ++numbasenames;
    basenames[static_cast<std::size_t>(k)] = base;
  }
  const std::string name = numbered(base.view(), sfx);
  auto tail = [&](int hdferr) { return "@Writing TMD output@" + failure_info(hdferr, "HDF error.") + context; };
  if (newfile) {
    int hdferr = 0;
    if (registered) {
      // The failure names the file being closed, the previous number sfx-1, not the one about to
      // be created.
      tmdclosefile(k, hdferr);
      if (hdferr != 0)
        SETERX(cut("Failed to close file " + numbered(base.view(), sfx - 1) + tail(hdferr)), 4, 3, kRoutine);
    }
    // The suffix is recorded before the create, so numbering advances even when the create fails.
    suffixes[static_cast<std::size_t>(k)] = sfx;
    tmdcreatefile(name, k, hdferr);
    if (hdferr != 0) SETERX(cut("Failed to open file " + name + tail(hdferr)), 4, 4, kRoutine);
    tmdcreatedatasets(hdferr);
    if (hdferr != 0) SETERX(cut("Failed to create datasets in " + name + tail(hdferr)), 4, 5, kRoutine);
  }
  int hdferr = 0;
  tmdwritedata(hdferr);
  if (hdferr != 0) {
    SETERX(cut("Error writing data to " + name + tail(hdferr)), 4, 6, kRoutine);
    return;
  }
  // The time is recorded only after a successful write. A failed write leaves the earlier time,
  // which decides whether the next request starts a new file.
  lasttimes[static_cast<std::size_t>(k)] = run.time;
}

void PARTMD(std::string_view entlist, std::string_view stem, int caseno) {
  PARTMDBASE(entlist, stem, caseno, GLOC.PARNAM.view(), run_values("ParTmd"));
}

void PARTMDBASE(std::string_view entlist, std::string_view stem, int caseno, std::string_view parnam,
                const TmdRun& run) {
  constexpr std::string_view kRoutine = "ParTmdBase";
  const Entities entities(entlist, run);

  // The parameter name is held to 24 characters for the messages and the description.
  const plat::Text<24> name24(parnam);
  auto fail = [&](int code, std::string_view operation, int hdferr) {
    SETERX(cut(std::string(operation) + std::string(filename.trimmed()) +
               "@Writing thermal model data (TMD) for parameter case@" +
               failure_info(hdferr, "HDF error " + ITOC(hdferr)) + "@Running parameter case " +
               std::to_string(caseno) + ": " + name24.str()),
           4, code, kRoutine);
  };

  // A new file starts when the case number rises, or when the same case restarts in time. Example:
  // case 2 open with its last slice at 10.0 and a request for case 2 at 0.0 gives suffix+1,
  // "STEM.TMD2".
  const bool newfile = caseno > parnumold || (caseno == parnumold && run.time <= lasttime);
  plat::Text<100> description;
  // Requests for the parameter file always use submodel reference 1, a blank node label and slot
  // 100.
  auto update = [&] { tmvvariablesupdate(run, entities.request(1, " ", description.view(), kParameterSlot)); };
  if (newfile) {
    int hdferr = 0;
    // parnumold -1 means no parameter file has been opened, so there is nothing to close.
    if (parnumold != -1) {
      tmdclosefile(kParameterSlot, hdferr);
      if (hdferr != 0) fail(1, "Failed to close file ", hdferr);
    }
    // A new case restarts numbering at 1; a time restart within the case takes the next number.
    suffix = caseno > parnumold ? 1 : suffix + 1;
    filename = numbered(stem, suffix);
    description = "Parameter case " + std::to_string(caseno) + " " + name24.str();
    tmdcreatefile(filename.view(), kParameterSlot, hdferr);
    if (hdferr != 0) fail(2, "Failed to open file ", hdferr);
    update();
    tmdcreatedatasets(hdferr);
    if (hdferr != 0) fail(3, "Failed writing to file ", hdferr);
  }
  update();
  int hdferr = 0;
  tmdwritedata(hdferr);
  if (hdferr != 0) {
    fail(4, "Failed writing to file ", hdferr);
    return;
  }
  // The case and time are advanced only after a successful write.
  lasttime = run.time;
  parnumold = caseno;
}

void tmd_requests_reset_for_tests() {
  tmd_file_reset_for_tests();
  numbasenames = 0;
  basenames.fill(plat::Text<255>());
  lasttimes.fill(kNoTime);
  suffixes.fill(-999);
  parnumold = -1;
  lasttime = kNoTime;
  filename = "";
  suffix = 0;
}

// Registers the reset with the process-state registry under this module's name.
TNA_PROCESS_STATE("output/tmd_requests", tmd_requests_reset_for_tests)
