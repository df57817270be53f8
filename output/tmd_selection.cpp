// Entity-list parser of result requests and the TMD request module.
#include "output/tmd_selection.h"
#include "platform/process_state.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/entity_codes.h"
#include "modeldata/global_arrays.h"
#include "modeldata/node_lists.h"

namespace TmvThermalModelVariables {
// Request module read by the TMD file writer. tmvvariablesupdate overwrites it before every
// creation and slice, and reset_tmd_selection restores these initial values.
std::int32_t submodelreference = 0;
std::int32_t conductortypeflags[tmd_numcondkinds] = {};
plat::Text<100> description;
std::int32_t fileindex = 0;
plat::Text<6> mainroutine;
plat::Text<17> thejobdate;
plat::Text<24> thejobname;
plat::Text<8> thejobtime;
std::int32_t numberofm_gps = 0, numberofgfs = 0, numberofgls = 0, numberofgrs = 0, numberofgvs = 0;
std::int32_t numberofsubmodels = 0;
std::int32_t numberoffluidnodes = 0, numberofthermalnodes = 0;
// One-based flags in the parser's layout: nodal entities first, then real, integer and character
// user attributes.
plat::Array1<std::int32_t> nodeattributeflags;
// User attribute names indexed (row, kind), with kind 1 real, 2 integer, 3 character.
plat::Array2<plat::Text<32>> userattributenames;
double currenttime = 0.0;
std::int32_t numuserstringattributes = 0, numuserintegerattributes = 0, numuserrealattributes = 0;
std::int32_t wantconductorsflag = 0, wantconstantsflag = 0, wantnodesflag = 0;
std::string nodegroupspec;
// Node selection filled by LSCHND, with numselectednodes entries in use.
plat::Array1<std::int32_t> selectednodes;
std::int32_t numselectednodes = 0;
// Range of submodel ids whose user constants are selected, and the number of constants of each
// type in that range.
std::int32_t tmv_selectedsubmodelfirstid = 0, tmv_selectedsubmodellastid = 0;
std::int32_t tmv_numselecteduserconstantsreal = 0, tmv_numselecteduserconstantsint = 0,
             tmv_numselecteduserconstantschar = 0;
}  // namespace TmvThermalModelVariables

namespace {

constexpr std::string_view kParseRoutine = "ParseGffEntityList";
constexpr std::size_t kMessageField = 300;
// The position in this table gives the conductor flag: GL→1, GR→2, GF→3, GV→4, M→5, GP→6.
constexpr std::string_view kCondKinds[tmd_numcondkinds] = {"GL", "GR", "GF", "GV", "M", "GP"};

// Blanks and tabs only; other whitespace stays part of a name.
bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view ltrim(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  return s.substr(i);
}

// Compares the first `n` characters of `s` with `name`, trailing blanks ignored.
bool head_eq(std::string_view s, std::size_t n, std::string_view name) {
  // The comparison ignores trailing blanks, so "NODES   " matches "NODES" but "NODESX" does not.
  return plat::text_eq(s.substr(0, std::min(n, s.size())), name);
}

// Messages quote the whole entity list; when that does not fit the message
// field the list is quoted without its trailing blanks, and what still does
// not fit is cut.
std::string fit(std::string full, std::string_view str, const std::string& head, const std::string& tail) {
  // Example: a 400-character list whose trailing blanks bring it under 300 is quoted trimmed;
  // otherwise the result is cut at 300.
  if (full.size() > kMessageField) full = head + std::string(plat::trimmed(str)) + tail;
  if (full.size() > kMessageField) full.resize(kMessageField);
  return full;
}

// Codes 1 to 4 quote the entity list, and codes 1 and 2 add a caret line. Any other code reports a
// block name without quoting the list.
void report(int code, std::string_view str, std::string_view caller, std::string_view what, std::size_t column) {
  std::string head, tail;
  const std::string called = "@" + std::string(caller) + " called";
  switch (code) {
    case 1:
      head = "Comma missing after close-bracket@Parsing GFF entity string@'";
      // The caret line has `column` spaces, and the quoted list starts one column in after the
      // quote. So column c points at zero-based character c-1: for code 2 the "(", and for code 1
      // (close+2) the first character after ")".
      tail = "'<NL>" + std::string(column, ' ') + "^" + called;
      break;
    case 2:
      head = "Close-bracket missing@Parsing GFF entity string@'";
      tail = "'<NL>" + std::string(column, ' ') + "^" + called;
      break;
    case 3:
      head = "Entity name invalid@Parsing GFF entity string@'" + std::string(what) + "' found in<NL>'";
      tail = "'" + called;
      break;
    case 4:
      head = "Invalid conductor type@Parsing GFF entity string@'" + std::string(what) + "' found in<NL>'";
      tail = "'" + called;
      break;
    default: {
      const std::string msg =
          "Invalid block name@Parsing GFF entity string@Found \"" + std::string(what) + "\"" + called;
      SETERX(msg.substr(0, kMessageField), 3, code, kParseRoutine);
      return;
    }
  }
  SETERX(fit(head + std::string(str) + tail, str, head, tail), 3, code, kParseRoutine);
}

void set_all(plat::Vec1<int> flags, int value) {
  for (std::int64_t i = 1; i <= flags.size(); ++i) flags(i) = value;
}

// The items of a bracketed list, split at commas, each left-trimmed.
template <class F>
void for_each_item(std::string_view list, F&& f) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    const std::size_t comma = list.find(',', pos);
    const std::size_t end = comma == std::string_view::npos ? list.size() : comma;
    f(ltrim(list.substr(pos, end - pos)));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
}

}  // namespace

void GFFPARSEENTITYLIST(std::string_view str, std::string_view caller, plat::Vec1<const plat::Text<18>> uenames,
                        int nrows, int nkinds, int nchar, int nint, int nreal, int& wantn, int& wantc, int& wantk,
                        plat::Vec1<int> nodeflags, plat::Vec1<int> condflags) {
  wantn = wantc = wantk = 0;
  const int nnodal = gfl_getnumnodalentities();
  // A blank list selects everything: nodes, conductors, constants and all flags.
  if (plat::is_blank(str)) {
    wantn = wantc = wantk = 1;
    set_all(nodeflags, 1);
    set_all(condflags, 1);
    return;
  }
  // User entity name of kind k (1 real, 2 integer, 3 character), row p.
  auto uename = [&](int p, int k) -> std::string_view {
    // Names are stored kind by kind, nrows per kind. Example: nrows 4, kind 2, row 3 gives index
    // 7. Out-of-range rows or kinds give an empty view, which matches no key.
    const std::int64_t i = static_cast<std::int64_t>(k - 1) * nrows + p;
    if (p < 1 || p > nrows || k > nkinds || i > uenames.size()) return {};
    return uenames(i).view();
  };
  auto set_flag = [&](std::int64_t i) {
    // Indices outside the flag array are ignored, so a short array never overflows.
    if (i >= 1 && i <= nodeflags.size()) nodeflags(i) = 1;
  };

  const std::size_t len = str.size();
  std::size_t u = 1;  // one-based scan position
  while (u <= len) {
    // p is the one-based position of the next "," or "(", or len+1 when neither follows.
    const std::size_t delim = str.find_first_of(",(", u - 1);
    const std::size_t p = delim == std::string_view::npos ? len + 1 : delim + 1;  // one-based
    const std::string_view name = ltrim(str.substr(u - 1, p - u));
    // Only the first 20 characters of a block name count.
    const bool nodes = head_eq(name, 20, "NODES");
    const bool conductors = head_eq(name, 20, "CONDUCTORS");
    const bool constants = head_eq(name, 20, "CONSTANTS");
    // An unbracketed block ends at a comma or at the end of the string. u = p+1 steps past the
    // comma.
    if (p > len || str[p - 1] == ',') {
      if (nodes) {
        wantn = 1;
        set_all(nodeflags, 1);
      } else if (conductors) {
        wantc = 1;
        set_all(condflags, 1);
      } else if (constants) {
        wantk = 1;
      } else {
        report(5, str, caller, plat::trimmed(name), 0);
      }
      u = p + 1;
      continue;
    }

    // Bracketed block: "(" at p.
    std::string_view list;
    const std::size_t close = str.find(')', p);
    bool last = false;
    if (close == std::string_view::npos) {
      report(2, str, caller, {}, p);
      list = str.substr(p);
      last = true;
    } else {
      list = str.substr(p, close - p);
      const std::size_t comma = str.find(',', close + 1);
      const std::size_t stop = comma == std::string_view::npos ? len : comma;
      // Any non-blank text between ")" and the next comma is reported (code 1), but parsing
      // continues with the next block.
      if (!plat::is_blank(str.substr(close + 1, stop - close - 1))) report(1, str, caller, {}, close + 2);
      if (comma == std::string_view::npos) last = true;
      // stop is the zero-based comma position, so stop+2 is the one-based position just after it.
      u = stop + 2;
    }
    // Items past the first 100 characters of a bracketed list are not read.
    list = list.substr(0, std::min<std::size_t>(list.size(), 100));

    if (nodes) {
      wantn = 1;
      // A bracketed NODES block clears every flag before setting the listed ones, so a later NODES
      // block replaces an earlier one.
      set_all(nodeflags, 0);
      for_each_item(list, [&](std::string_view item) {
        const std::string_view key = item.substr(0, std::min<std::size_t>(item.size(), 10));
        // Keys are the first 10 characters of an item. A built-in nodal name wins and skips the
        // user names.
        for (int code = 1; code <= nnodal; ++code) {
          if (plat::text_eq(key, ENTNAM(code).view())) {
            set_flag(code);
            return;
          }
        }
        // Every user kind is searched, so a name present in several kinds sets each flag. Example:
        // nnodal 10, nreal 2, nint 3 puts integer 1 at flag 13 and character 1 at flag 16.
        bool found = false;
        for (int i = 1; i <= nreal; ++i)
          if (plat::text_eq(key, uename(i, 1))) set_flag(nnodal + i), found = true;
        for (int i = 1; i <= nint; ++i)
          if (plat::text_eq(key, uename(i, 2))) set_flag(nnodal + nreal + i), found = true;
        for (int i = 1; i <= nchar; ++i)
          if (plat::text_eq(key, uename(i, 3))) set_flag(nnodal + nreal + nint + i), found = true;
        if (!found) report(3, str, caller, plat::trimmed(item), 0);
      });
    } else if (conductors) {
      wantc = 1;
      // As with nodes, a bracketed CONDUCTORS block keeps only the kinds it lists.
      set_all(condflags, 0);
      for_each_item(list, [&](std::string_view item) {
        const std::string_view key = item.substr(0, std::min<std::size_t>(item.size(), 10));
        for (int k = 0; k < tmd_numcondkinds; ++k) {
          if (plat::text_eq(key, kCondKinds[k])) {
            if (k + 1 <= condflags.size()) condflags(k + 1) = 1;
            return;
          }
        }
        report(4, str, caller, plat::trimmed(item), 0);
      });
    } else if (constants) {
      // The items of a bracketed CONSTANTS block are not read; it only requests constants.
      wantk = 1;
    } else {
      report(5, str, caller, plat::trimmed(name), 0);
    }
    if (last) break;
  }
}

// Copies the run and request into the module and recomputes the node and constant selections. It
// returns LSCHND's error, or 0 when neither nodes nor conductors are wanted.
int tmvvariablesupdate(const TmdRun& run, const TmdRequest& request) {
  namespace tmv = TmvThermalModelVariables;
  const int subref = request.subref;
  const plat::Vec1<const int> condflags = request.condflags, nodeflags = request.nodeflags;
  const int nt = run.nt, nf = run.nf, nrows = run.nrows, nkinds = run.nkinds;
  const int nchar = run.nchar, nint = run.nint, nreal = run.nreal;
  const int wantn = request.wantn, wantc = request.wantc, wantk = request.wantk;
  tmv::submodelreference = subref;
  for (int k = 0; k < tmd_numcondkinds; ++k)
    tmv::conductortypeflags[k] = k + 1 <= condflags.size() ? condflags(k + 1) : 0;
  tmv::description = request.description;
  tmv::fileindex = request.fileindex;
  tmv::mainroutine = run.routine;
  tmv::thejobdate = run.jobdate;
  tmv::thejobname = run.jobname;
  tmv::thejobtime = run.jobtime;
  tmv::numberofm_gps = run.nlinks;
  tmv::numberofgfs = run.ngf;
  tmv::numberofgls = run.ngl;
  tmv::numberofgrs = run.ngr;
  tmv::numberofgvs = run.ngv;
  tmv::numberofsubmodels = run.nmodels;
  tmv::numberoffluidnodes = nf;
  tmv::numberofthermalnodes = nt;
  tmv::currenttime = run.time;
  tmv::numuserstringattributes = nchar;
  tmv::numuserintegerattributes = nint;
  tmv::numuserrealattributes = nreal;
  tmv::wantconductorsflag = wantc;
  tmv::wantconstantsflag = wantk;
  tmv::wantnodesflag = wantn;
  tmv::nodegroupspec = request.zlabel;

  const int nflags = gfl_getnumnodalentities() + std::max(nreal, 0) + std::max(nint, 0) + std::max(nchar, 0);
  // The flags are reallocated to the current attribute counts, zero-filled, and only the overlap
  // with the request's flags is copied.
  tmv::nodeattributeflags.allocate(nflags, 0);
  for (int i = 1; i <= nflags && i <= nodeflags.size(); ++i) tmv::nodeattributeflags(i) = nodeflags(i);

  tmv::userattributenames.allocate(std::max(nrows, 0), std::max(nkinds, 0));
  for (int k = 1; k <= nkinds; ++k) {
    for (int p = 1; p <= nrows; ++p) {
      const std::int64_t i = static_cast<std::int64_t>(k - 1) * nrows + p;
      if (i <= run.uenames.size()) tmv::userattributenames(p, k) = run.uenames(i).view();
    }
  }

  const int nnodes = std::max(nt, 0) + std::max(nf, 0);
  // At least one entry, so the array is allocated even with no nodes.
  tmv::selectednodes.allocate(std::max(nnodes, 1), 0);
  int ierr = 0;
  // Without nodes or conductors no selection runs, and numselectednodes keeps the value of the
  // previous request.
  if (wantn != 0 || wantc != 0) {
    int count = 0;
    LSCHND(subref, nnodes, "BOTH", 1, tmv::mainroutine.view(), subref, tmv::nodegroupspec, ierr,
           tmv::selectednodes.view(), count);
    tmv::numselectednodes = count;
  }

  if (wantk != 0) {
    // A reference outside the model tree selects no user constants (the node
    // selection reports such a reference when it is made).
    const int first = std::abs(subref);
    tmv::tmv_selectedsubmodelfirstid = first;
    tmv::tmv_selectedsubmodellastid = first;
    tmv::tmv_numselecteduserconstantsreal = 0;
    tmv::tmv_numselecteduserconstantsint = 0;
    tmv::tmv_numselecteduserconstantschar = 0;
    if (first >= 1 && first <= run.nmodels && first < gar_modeldirectory.cols()) {
      int last = subref >= 0 ? first + md_subtreesize(first) - 1 : first;
      // The clamp keeps last+1 a valid column for the base lookups.
      last = std::clamp(last, first, static_cast<int>(gar_modeldirectory.cols()) - 1);
      tmv::tmv_selectedsubmodellastid = last;
      tmv::tmv_numselecteduserconstantsreal = md_realuserconstbase(last + 1) - md_realuserconstbase(first);
      tmv::tmv_numselecteduserconstantsint = md_intuserconstbase(last + 1) - md_intuserconstbase(first);
      tmv::tmv_numselecteduserconstantschar = md_charuserconstbase(last + 1) - md_charuserconstbase(first);
    }
  }
  return ierr;
}

namespace {
// Restores every module field to its initial value; the swap also releases the node label's
// storage.
void reset_tmd_selection() {
  namespace T = TmvThermalModelVariables;
  T::submodelreference = 0;
  std::fill(std::begin(T::conductortypeflags), std::end(T::conductortypeflags), 0);
  T::description = plat::Text<100>{};
  T::fileindex = 0;
  T::mainroutine = plat::Text<6>{};
  T::thejobdate = plat::Text<17>{};
  T::thejobname = plat::Text<24>{};
  T::thejobtime = plat::Text<8>{};
  T::numberofm_gps = T::numberofgfs = T::numberofgls = T::numberofgrs = T::numberofgvs = 0;
  T::numberofsubmodels = 0;
  T::numberoffluidnodes = T::numberofthermalnodes = 0;
  T::nodeattributeflags = plat::Array1<std::int32_t>{};
  T::userattributenames = plat::Array2<plat::Text<32>>{};
  T::currenttime = 0.0;
  T::numuserstringattributes = T::numuserintegerattributes = T::numuserrealattributes = 0;
  T::wantconductorsflag = T::wantconstantsflag = T::wantnodesflag = 0;
  std::string().swap(T::nodegroupspec);
  T::selectednodes = plat::Array1<std::int32_t>{};
  T::numselectednodes = 0;
  T::tmv_selectedsubmodelfirstid = T::tmv_selectedsubmodellastid = 0;
  T::tmv_numselecteduserconstantsreal = T::tmv_numselecteduserconstantsint = T::tmv_numselecteduserconstantschar = 0;
}
}  // namespace
TNA_PROCESS_STATE("output/tmd_selection", reset_tmd_selection)
