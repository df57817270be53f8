// Statement appliers of the parameter cases: nodal entities, conductors and
// links, user array elements, user and control constants.
#include "parameters/case_appliers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/diagnostics.h"
#include "core/file_services.h"
#include "core/global_records.h"
#include "core/search_sort.h"
#include "core/text_utils.h"
#include "modeldata/global_arrays.h"
#include "modeldata/submodel_refs.h"
#include "parameters/case_changes.h"
#include "parameters/case_refs.h"
#include "parameters/case_texts.h"
#include "parameters/case_values.h"
#include "platform/text.h"

namespace {

// Messages of the appliers go out in 300-character fields.
void report(std::string message, int code, std::string_view routine, int severity = 3) {
  // Severity defaults to 3; PARNOD passes 2 when it only warns that some selected nodes were
  // skipped.
  if (message.size() > 300) message.resize(300);
  SETERX(message, severity, code, routine);
}

// Each applier treats every command that is not CHANGE as a scale, so the value multiplies the
// stored one instead of replacing it.
bool is_change(std::string_view command) { return plat::text_eq(command, "CHANGE"); }

// Keeps the first STRLNA(s) characters, so later comparisons (the ON/OFF test of PARCND, the name
// lookups) see the reference or value without its tail.
std::string_view trim_right(std::string_view s) { return s.substr(0, static_cast<std::size_t>(STRLNA(s))); }

// ---- PARNOD ---------------------------------------------------------------

// The real arrays of a nodal entity; an empty view where that kind of node
// does not have it.
struct RealEntity {
  // A view is only meaningful when its flag is set; PARNOD reads the flags, not the views, to
  // decide which node kinds receive the value.
  plat::Vec1<double> thermal;
  plat::Vec1<double> fluid;
  bool has_thermal = false;
  bool has_fluid = false;
};

// Maps a nodal entity code to the global arrays holding it and returns false for any code that is
// not a real entity (1, 24, 29, 36, 49..58, negatives, others), so PARNOD can try the text, status
// and user-entity cases in turn. For example, code 9 binds both thermal surface areas and fluid
// heat-transfer areas, so one statement reaches both kinds of node.
bool real_entity(int code, RealEntity& e) {
  auto both = [&](auto& t, auto& f) {
    e.thermal = t.view();
    e.fluid = f.view();
    e.has_thermal = e.has_fluid = true;
  };
  auto thermal = [&](auto& t) {
    e.thermal = t.view();
    e.has_thermal = true;
  };
  auto fluid = [&](auto& f) {
    e.fluid = f.view();
    e.has_fluid = true;
  };
  switch (code) {
    case 2: both(gar_thermalnodetemps, gar_fluidnodetemps); break;
    case 3: thermal(gar_thermalnodecapacitances); break;
    case 4: thermal(gar_thermalnodeheatsourcesalbedo); break;
    case 5: thermal(gar_thermalnodeheatsourcesplanet); break;
    case 6: thermal(gar_thermalnodeheatsourcesinternal); break;
    case 7: thermal(gar_thermalnodeheatsourcesother); break;
    case 8: thermal(gar_thermalnodeheatsourcessolar); break;
    case 9: both(gar_thermalnodesurfaceareas, gar_fluidnodeheattransferareas); break;
    case 10: thermal(gar_thermalnodeabsorptivities); break;
    case 11: thermal(gar_thermalnodeemissivities); break;
    case 12: thermal(gar_thermalnodeincidentfluxesalbedo); break;
    case 13: thermal(gar_thermalnodeincidentfluxesplanet); break;
    case 14: thermal(gar_thermalnodeincidentfluxessolar); break;
    case 15: fluid(gar_fluidnodehydraulicdiameters); break;
    case 16: fluid(gar_fluidnodelengths); break;
    case 17: fluid(gar_fluidnodepressures); break;
    case 18: fluid(gar_fluidnodespecenthalpies); break;
    case 19: fluid(gar_fluidnodewallroughnesses); break;
    case 20: fluid(gar_fluidnodeheatsources); break;
    case 21: fluid(gar_fluidnodemassflowsources); break;
    case 22: fluid(gar_fluidnodemasssourcespecenthalpies); break;
    case 23: fluid(gar_fluidnodemasssourcetemps); break;
    case 25: both(gar_thermalnodecoordsx, gar_fluidnodecoordsx); break;
    case 26: both(gar_thermalnodecoordsy, gar_fluidnodecoordsy); break;
    case 27: both(gar_thermalnodecoordsz, gar_fluidnodecoordsz); break;
    case 28: fluid(gar_fluidnodevapourqualities); break;
    case 30: fluid(gar_fluidnodeflowareas); break;
    case 31: fluid(gar_fluidnodevolumes); break;
    case 32: fluid(gar_fluidnoderelhumidities); break;
    case 33: fluid(gar_fluidnodemasssourcespechumidities); break;
    case 34: fluid(gar_fluidnodecompliances); break;
    case 35: fluid(gar_fluidnodevolumechangerates); break;
    default: return false;
  }
  return true;
}

// Text entities: L (1), FT (24), FRG (29), FST (36); the status of a SCALE.
bool text_entity(int code, int& scale_status) {
  // The returned status is what PARNOD reports when a SCALE is given for that text entity; for
  // example, SCALE on code 24 ends with status 3.
  switch (code) {
    case 1: scale_status = 2; return true;
    case 24: scale_status = 3; return true;
    case 29: scale_status = 4; return true;
    case 36: scale_status = 5; return true;
    default: return false;
  }
}

// Only codes 1, 24, 29 and 36 reach here, so the default branch serves code 36. Code 1 writes
// thermal and fluid labels, the others only fluid arrays. The refusal counts of both calls are
// added to `refused`.
void apply_text_entity(int code, plat::Vec1<const int> list, int n, std::string_view text, int nt, int& nth,
                       int& nfl, int& refused) {
  int r1 = 0, r2 = 0;
  switch (code) {
    case 1:
      PARCNZ(list, n, text, nt, TextVec1(gar_thermalnodelabels), nth, r1);
      PARCFZ(list, n, text, nt, TextVec1(gar_fluidnodelabels), nfl, r2);
      break;
    case 24: PARCFZ(list, n, text, nt, TextVec1(gar_fluidnodefluidtypes), nfl, r2); break;
    case 29: PARCFZ(list, n, text, nt, TextVec1(gar_fluidnodeflowregimes), nfl, r2); break;
    default: PARCFZ(list, n, text, nt, TextVec1(gar_fluidnodestatedescriptors), nfl, r2); break;
  }
  refused += r1 + r2;
}

// ---- PARCND ---------------------------------------------------------------

struct CondKind {
  int code;
  int slot;       // directory slot of the item kind
  int sublist;    // thermal sub-list (1 GL, 3 GR, 5 GF); 0 none
  int fluidkind;  // fluid sub-list (1 links, 2 GL, 3 GR, 4 GF); 0 none
};

// Linear search over the six conductor and link codes 42..47; any other code gives nullptr, which
// PARCND reports as status 1. Codes 46 and 47 share the mass-flow link slot and sub-list and
// differ only in the value array they change and in 47 refusing ON/OFF.
const CondKind* cond_kind(int code) {
  // clang-format off
  static const CondKind kinds[] = {
      {42, md_linearcondbase, 1, 2},     {43, md_radiativecondbase, 3, 3}, {44, md_fluidiccondbase, 5, 4},
      {45, md_vfaccondbase, 0, 0},       {46, md_massflowlinkbase, 0, 1},  {47, md_massflowlinkbase, 0, 1},
  };
  // clang-format on
  for (const auto& k : kinds)
    if (k.code == code) return &k;
  return nullptr;
}

// Room of the result list of a kind: two entries per item where an item may
// be met from both of its ends.
std::int64_t cond_room(int code) {
  // For example, 100 linear conductors reserve 200 words, while view-factor conductors (45)
  // reserve one word each.
  switch (code) {
    case 42: return 2LL * flag_count(fw_numlinearconds);
    case 43: return 2LL * flag_count(fw_numradiativeconds);
    case 44: return 2LL * flag_count(fw_numfluidicconds);
    case 45: return flag_count(fw_numvfacconds);
    default: return 2LL * flag_count(fw_nummassflowlinks);
  }
}

plat::Mat2<const int> thermal_ptrs() {
  // Gives PARGNP the thermal pointer table as a read-only matrix with the same row and column
  // counts.
  return plat::Mat2<const int>(gar_pcsptrsthermal.data(), gar_pcsptrsthermal.rows(), gar_pcsptrsthermal.cols());
}

// ---- PARARR / PARCST ------------------------------------------------------

// Resolves the submodel path in front of the last ":" outside quotes of
// `ref` (the search stops at `end`). On success `rest` is the text after the
// path and `model` the submodel found; false when the path names none.
bool resolve_prefix(std::string_view ref, int end, int submodel, int& model, std::string_view& rest) {
  // Defaults make a reference without ":" resolve in the caller's own submodel, with the whole
  // text left as the rest.
  model = submodel;
  rest = ref;
  int colon = 0;
  // A `colon` of 0 means no separator before `end`. Otherwise LSMINT walks the path from position
  // 1 and leaves `pos` after what it consumed.
  SQNDEX(ref.substr(0, static_cast<std::size_t>(end)), ":", colon);
  if (colon == 0) return true;
  int pos = 1, ierr = 0, m = submodel;
  LSMINT(gar_modeldirectory.flat(), md_numslots, FLAGS(fw_numsubmodels), 0, submodel, CTextVec1(gar_modelnames), ref,
         end, pos, m, ierr);
  // A parse that stops at or before the last colon has not consumed the whole path and counts as
  // an unknown submodel. For example, "SUB:X" has its colon at 4; a `pos` of 5 leaves "X" as the
  // rest.
  if (ierr != 0 || pos <= colon) return false;
  model = m;
  rest = ref.substr(static_cast<std::size_t>(std::min<int>(pos - 1, static_cast<int>(ref.size()))));
  return true;
}

// Splits `text` at commas (outside single quotes when `quoted`).
std::vector<std::string_view> split_values(std::string_view text, bool quoted) {
  // Empty text still yields one empty piece, and "1,2," yields "1", "2" and "". Each quote flips
  // `inside`, so a doubled quote leaves it unchanged.
  std::vector<std::string_view> pieces;
  bool inside = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (quoted && text[i] == '\'') inside = !inside;
    if (text[i] == ',' && !inside) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

constexpr std::string_view kTooMany = "Too many values specified - will run off end of array";
constexpr std::string_view kRangeList = "Cannot specify array reference range (m, *) with more than one value";

}  // namespace

void PARNOD(std::string_view command, int code, std::string_view ref, std::string_view value, int submodel,
            int& status) {
  status = 0;
  gar_CoreGuard core;
  const int nt = flag_count(fw_numthermalnodes), nf = flag_count(fw_numfluidnodes);
  // The node list needs nt + nf + 1 words starting at the first free word, and must stay within
  // both DYSTOR and the real array size. For example, top 1000, 300 thermal and 200 fluid nodes
  // need 1501 to be within the limit. The extra word keeps the request non-empty with no nodes.
  const std::int64_t top = FLAGS(fw_nextdynamiccoreint);
  const std::int64_t limit = std::min<std::int64_t>(FLAGS(fw_dystor), gar_dynamiccoreint.size());
  if (top < 1 || top + nt + nf + 1 > limit) {
    status = 1;
    report("Insufficient dynamic core@Increase DYSTOR", 1, "PARNOD");
    return;
  }
  // FLAGS(fw_nextdynamiccoreint) is the first free word: the list starts there, and the top
  // stays above it while the reference routines borrow their own words.
  const int first = core.take_int(nt + nf + 1);
  const plat::Vec1<int> work = gar_dynamiccoreint.from(first, nt + nf + 1);

  int nsel = 0, st = 0;
  // PARNDS writes the selected node numbers into `work` and their count into `nsel`; only the
  // first `nsel` entries are used as the list.
  PARNDS(ref, submodel, nt + nf, work, nsel, st);
  if (st != 0) {
    status = st;
    return;
  }
  const plat::Vec1<const int> list(work.data(), nsel);
  const bool change = is_change(command);
  int nth = 0, nfl = 0, refused = 0;
  RealEntity real;
  int scale_status = 0;

  // Entity codes are tried in a fixed order: real arrays, text entities, node status codes 49..58,
  // then user-defined entities (negative codes). Anything left over is status 6.
  if (real_entity(code, real)) {
    double v = 0.0;
    // CHANGE and SCALE read the value with different routines, PARRGT and PARRVL respectively.
    if (change) PARRGT(value, v, st);
    else PARRVL(value, v, st);
    if (st != 0) {
      status = st;
      return;
    }
    int r1 = 0, r2 = 0;
    if (real.has_thermal) {
      // `nth` and `nfl` count the thermal and fluid nodes actually handled; r1 and r2 count
      // refusals.
      if (change) PARCNR(list, nsel, v, nt, real.thermal, nth, r1);
      else PARSNR(list, nsel, v, nt, real.thermal, nth, r1);
    }
    if (real.has_fluid) {
      if (change) PARCFR(list, nsel, v, nt, real.fluid, nfl, r2);
      else PARSFR(list, nsel, v, nt, real.fluid, nfl, r2);
    }
    refused = r1 + r2;
  } else if (text_entity(code, scale_status)) {
    plat::Text<256> text;
    // The text is read before the SCALE test, so an unreadable value reports its own status rather
    // than the SCALE refusal.
    PARZVL(value, text.ref(), st);
    if (st != 0) {
      status = st;
      return;
    }
    if (!change) {
      status = scale_status;
      report("Cannot SCALE character data", status, "PARNOD");
      return;
    }
    apply_text_entity(code, list, nsel, text.view(), nt, nth, nfl, refused);
  } else if (code >= 49 && code <= 58) {
    if (!change) {
      status = 8;
      report("Cannot SCALE node status", 8, "PARNOD");
      return;
    }
    int tflag = 0, fflag = 0;
    PARCNS(list, nsel, value, nt, gar_fluidnodestatuses.view(), gar_thermalnodestatuses.view(),
           gar_thermalnodestatusescopy.view(), nth, nfl, tflag, fflag);
    refused = tflag + fflag;
  } else if (code < 0) {
    // For user-defined entities the routine's status is counted as the refusal total.
    PARUDE(command, code, list, nsel, value, nfl, nth, st);
    refused = st;
  } else {
    status = 6;
    report("Invalid or unrecognised entity type", 6, "PARNOD");
    return;
  }
  // Refusals are added to the status, so any refused node makes the statement fail.
  status += refused;

  // When nothing failed but fewer nodes were handled than selected, the entity did not apply to
  // some node kind. For example, with 10 selected and 6 thermal nodes handled for a thermal-only
  // entity, this is a warning and status stays 0. If none were handled, it is an error with status
  // 7.
  if (status == 0 && nth + nfl < nsel) {
    const bool some = nth + nfl > 0;
    report("Fluid nodes selected for thermal only entity or vice versa", 7, "PARNOD", some ? 2 : 3);
    status = some ? 0 : 7;
  }
}

void PARCND(std::string_view command, int code, std::string_view ref, std::string_view value, int submodel,
            int& status) {
  status = 0;
  gar_CoreGuard core;
  const CondKind* kind = cond_kind(code);
  if (kind == nullptr) {
    status = 1;
    report("Invalid entity type - not a conductor", 1, "PARCND");
    return;
  }
  const int nt = flag_count(fw_numthermalnodes), nf = flag_count(fw_numfluidnodes);
  int top = FLAGS(fw_nextdynamiccoreint);
  ParCondRef parsed;
  int st = 0;
  // PARCNP may store node lists in dynamic core and raise `top`. Writing it back to FLAGS makes
  // take_int below allocate above those lists.
  PARCNP(ref, submodel, FLAGS(fw_dystor), FLAGS(fw_numsubmodels), nf, nt, gar_dynamiccoreint.view(), top, parsed,
         st);
  FLAGS(fw_nextdynamiccoreint) = top;
  if (st != 0) {
    status = st;
    return;
  }

  const std::int64_t room = cond_room(code);
  const std::int64_t limit = std::min<std::int64_t>(FLAGS(fw_dystor), gar_dynamiccoreint.size());
  // The result list needs `room` words above the raised top, bounded like PARNOD's list, with
  // status 8 on failure.
  if (top < 1 || static_cast<std::int64_t>(top) + room > limit) {
    status = 8;
    report("Insufficient dynamic core@Increase DYSTOR", 8, "PARCND");
    return;
  }
  // The result list starts at the first free word above the node lists, so
  // the raised top lies past its last word.
  const int at = core.take_int(room);
  // With no items of the kind, the result list is an empty view.
  const plat::Vec1<int> out = room > 0 ? gar_dynamiccoreint.from(at, room) : plat::Vec1<int>();

  // The value: an activity letter for ON/OFF, else a number.
  std::string_view letter;
  const std::string_view v = trim_right(value);
  // The value is compared after trim_right. ON maps to activity letter A and OFF to I, and any
  // other value must parse as a number.
  if (v == "ON") letter = "A";
  else if (v == "OFF") letter = "I";
  double number = 0.0;
  if (letter.empty()) {
    if (is_change(command)) PARRGT(value, number, st);
    else PARRVL(value, number, st);
    if (st != 0) {
      status = st;
      return;
    }
  }

  // The items of the kind owned by the submodels mfirst..mlast.
  const ParCondSearch search = par_cond_search(parsed, kind->slot);
  int nout = 0;
  // View-factor conductors are found through their node pairs. The other kinds first gather from
  // the thermal sub-list, when the kind has one, and then from the fluid lists, both appending to
  // `out` and `nout`.
  if (code == 45) {
    PARGGV(search, gar_vfaccondnodepairs.view(), out, nout, st);
  } else {
    if (kind->sublist != 0)
      PARGNP(search, gar_pcsthermal.view(), thermal_ptrs(), nf, nt, kind->sublist, out, nout, st);
    PARGFP(search, gar_massflowlinkcondnodepairs.view(), gar_pcsfluid.view(), gar_pcsptrsfluid.view(),
           kind->fluidkind, kind->slot, nf, nt, out, nout, st);
  }
  const plat::Vec1<const int> items(out.data(), nout);

  // GVs and GPs have no activity array to receive a letter, so ON/OFF is refused for them with
  // status 9 and 10.
  if (!letter.empty() && code == 45) {
    status = 9;
    report("Cannot change status of GVs", 9, "PARCND");
    return;
  }
  if (!letter.empty() && code == 47) {
    status = 10;
    report("Cannot change status of GPs", 10, "PARCND");
    return;
  }
  if (!letter.empty()) {
    TextVec1 acts;
    switch (code) {
      case 42: acts = TextVec1(gar_linearcondacts); break;
      case 43: acts = TextVec1(gar_radiativecondacts); break;
      case 44: acts = TextVec1(gar_fluidiccondacts); break;
      // Code 47 was refused above, so this default serves only code 46, the link statuses.
      default: acts = TextVec1(gar_massflowlinkstatuses); break;
    }
    PARSTZ(items, nout, letter, acts, st);
  } else {
    plat::Vec1<double> values;
    switch (code) {
      case 42: values = gar_linearconds.view(); break;
      case 43: values = gar_radiativeconds.view(); break;
      case 44: values = gar_fluidicconds.view(); break;
      case 45: values = gar_vfacconds.view(); break;
      case 46: values = gar_massflowlinkflowrates.view(); break;
      // This default serves code 47, the link fitting losses.
      default: values = gar_massflowlinkfittinglosses.view(); break;
    }
    PARSTR(items, nout, command, number, values, st);
  }
  status = st;
  // A clean run that matched no items still fails, with status 11.
  if (status == 0 && nout == 0) {
    status = 11;
    report("No matching conductors found", 11, "PARCND");
  }
}

void PARARR(std::string_view command, std::string_view ref, std::string_view value, int submodel, int& status) {
  status = 0;
  // Up to 256 characters of the raw reference are kept for messages.
  const std::string whole(ref.substr(0, std::min<std::size_t>(ref.size(), 256)));
  const std::string_view r = trim_right(ref);
  int bracket = 0;
  SQNDEX(r, "(", bracket);
  int model = submodel;
  std::string_view aref;
  // The path search ends just before the first "(", so a colon inside the indices is not taken as
  // a submodel separator.
  if (!resolve_prefix(r, bracket > 0 ? bracket - 1 : static_cast<int>(r.size()), submodel, model, aref)) {
    status = 1;
    report("Unrecognised submodel name@" + whole, 1, "PARARR");
    return;
  }
  const std::size_t open = aref.find('(');
  if (open == std::string_view::npos) {
    status = 2;
    report("Invalid entity reference syntax@" + std::string(aref), 2, "PARARR");
    return;
  }
  // A name longer than the 18 characters of an array name names no array
  // (its first 18 characters may well be another array's name).
  const std::string_view name = trim_right(aref.substr(0, open));
  // The model's array names are entries base+1 to base+count; the guards keep SRFNDZ inside
  // gar_arraynames, and a bad range leaves `found` at 0.
  const int base = md_arraybase(model);
  const int count = md_arraybase(model + 1) - base;
  int st = 0, found = 0, pos = 0;
  if (name.size() <= 18 && count >= 1 && base >= 0 && std::int64_t{base} + count <= gar_arraynames.size())
    SRFNDZ(CTextVec1(gar_arraynames).from(base + 1, count), count, name, st, found, pos);
  if (found != 1) {
    status = 3;
    report("Unrecognised entity name@" + whole, 3, "PARARR");
    return;
  }
  // `pos` is the index within the model's names, so `narray` is the array's global number.
  const int narray = base + pos;

  int type = 0, firstvalue = 0, ndim = 0, rangeflag = 0;
  int dims[3] = {1, 1, 1}, range[6] = {1, 1, 1, 1, 1, 1};
  // PARAIN returns the array type (1 integer, 2 real, otherwise text), its first value position,
  // the dimensions, and the index range with the first index of each dimension at range[0],
  // range[2] and range[4], plus whether a range was given.
  PARAIN(narray, aref.substr(open), type, firstvalue, ndim, plat::Vec1<int>(dims, 3), plat::Vec1<int>(range, 6),
         rangeflag, st);
  if (st != 0) {
    status = st;
    return;
  }
  const plat::Vec1<const int> rng(range, 6);
  const std::int64_t nelements = std::int64_t{dims[0]} * dims[1] * dims[2];
  // Offset of element (i, j, k) from the array's first value, first index fastest.
  const std::int64_t offset =
      (range[0] - 1) + std::int64_t{range[2] - 1} * dims[0] + std::int64_t{range[4] - 1} * dims[0] * dims[1];
  const bool change = is_change(command);

  if (type == 2) {
    const auto pieces = split_values(value, false);
    std::vector<double> values(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (change) PARRGT(pieces[i], values[i], st);
      else PARRVL(pieces[i], values[i], st);
      if (st != 0) {
        status = st;
        return;
      }
    }
    // A list of values is accepted only with CHANGE; SCALE takes a single factor.
    if (!change && values.size() > 1) {
      status = 4;
      report("Can only supply list of values with CHANGE", 4, "PARARR");
      return;
    }
    const plat::Vec1<double> store = firstvalue >= 1 && firstvalue <= gar_arrayvaluesreal.size()
                                         ? gar_arrayvaluesreal.view().from(firstvalue)
                                         : plat::Vec1<double>();
    if (rangeflag != 0) {
      if (values.size() > 1) {
        status = 6;
        report(std::string(kRangeList), 6, "PARARR");
        return;
      }
      PARRAR(command, dims[0], dims[1], rng, values[0], store);
      return;
    }
    // For example, with 12 elements and offset 9, three values fit, while four give 13 > 12 and
    // are refused with status 7.
    if (offset + static_cast<std::int64_t>(values.size()) > nelements) {
      status = 7;
      report(std::string(kTooMany), 7, "PARARR");
      return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::int64_t p = offset + 1 + static_cast<std::int64_t>(i);
      // Writing stops at the end of the value store even when the element count would allow more.
      if (p > store.size()) break;
      // SCALE multiplies the stored value by the factor.
      if (change) store(p) = values[i];
      else store(p) *= values[i];
    }
    return;
  }

  // Integer arrays accept only CHANGE.
  if (type == 1) {
    if (!change) {
      status = 4;
      report("Cannot scale integer values", 4, "PARARR");
      return;
    }
    const auto pieces = split_values(value, false);
    std::vector<int> values(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      PARIGT(pieces[i], values[i], st);
      if (st != 0) {
        status = st;
        return;
      }
    }
    const plat::Vec1<int> store = firstvalue >= 1 && firstvalue <= gar_arrayvaluesint.size()
                                      ? gar_arrayvaluesint.view().from(firstvalue)
                                      : plat::Vec1<int>();
    if (rangeflag != 0) {
      if (values.size() > 1) {
        status = 4;
        report(std::string(kRangeList), 4, "PARARR");
        return;
      }
      PARIAR(dims[0], dims[1], rng, values[0], store);
      return;
    }
    if (offset + static_cast<std::int64_t>(values.size()) > nelements) {
      status = 5;
      report(std::string(kTooMany), 5, "PARARR");
      return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::int64_t p = offset + 1 + static_cast<std::int64_t>(i);
      if (p > store.size()) break;
      store(p) = values[i];
    }
    return;
  }

  // Text array.
  if (!change) {
    status = 4;
    report("Cannot scale character values", 4, "PARARR");
    return;
  }
  // Text values split only at commas outside quotes, so a quoted text may contain commas.
  const auto pieces = split_values(value, true);
  std::vector<PoolElement> texts(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    PARZVL(pieces[i], texts[i].ref(), st);
    if (st != 0) {
      status = st;
      return;
    }
  }
  // The element count passed on is the smaller of the FLAGS count and the pool size, never below
  // 0.
  const int nelem =
      std::max(0, std::min<int>(FLAGS(fw_numchararrayelements), static_cast<int>(gar_arrayvalueschar.size())));
  if (rangeflag != 0) {
    if (texts.size() > 1) {
      status = 6;
      report(std::string(kRangeList), 6, "PARARR");
      return;
    }
    // PARZA2 and PARZA1 set `status` themselves.
    PARZA2(dims[0], dims[1], dims[2], rng, texts[0].view(), firstvalue, nelem, gar_arrayvalueschar.view(), status);
    return;
  }
  if (offset + static_cast<std::int64_t>(texts.size()) > nelements) {
    status = 7;
    report(std::string(kTooMany), 7, "PARARR");
    return;
  }
  PARZA1(static_cast<int>(offset + 1), static_cast<int>(texts.size()),
         plat::Vec1<const PoolElement>(texts.data(), static_cast<std::int64_t>(texts.size())), firstvalue, nelem,
         gar_arrayvalueschar.view(), status);
}

void PARCST(std::string_view command, std::string_view ref, std::string_view value, int submodel, int& status) {
  status = 0;
  // Up to 256 characters of the raw reference are kept for messages.
  const std::string whole(ref.substr(0, std::min<std::size_t>(ref.size(), 256)));
  const std::string_view r = trim_right(ref);
  int model = submodel;
  std::string_view rest;
  // With the whole length as the end, the last ":" anywhere in the reference splits off the path.
  if (!resolve_prefix(r, static_cast<int>(r.size()), submodel, model, rest)) {
    status = 1;
    report("Unrecognised submodel name@" + whole, 1, "PARCST");
    return;
  }
  // A name longer than the 18 characters of a constant's name names no
  // constant (its first 18 characters may well be another one's name):
  // refused as an unknown control constant, with the whole name.
  if (STRLNA(rest) > 18) {
    PARCCT(command, rest, value, model, status);
    return;
  }
  plat::Text<18> name;
  // The name is stored in the 18-character form used to compare against the stored names.
  name = rest;

  // The model's own names: reals, then integers, then texts, each ascending.
  const CTextVec1 names(gar_userconstnames);
  // Searches the names from+1 to `to` of the model's list, failing on an empty or out-of-bounds
  // range. `pos` is the position within that range.
  auto search = [&](int from, int to, int& pos) {
    const int n = to - from;
    if (n < 1 || from < 0 || std::int64_t{from} + n > names.size()) return false;
    int st = 0, found = 0;
    SOFNDZ(names.from(from + 1, n), n, name.view(), st, found, pos);
    return st == 0 && found == 1;
  };
  int pos = 0;
  // Reals are tried first, then integers, then texts, and the first list holding the name wins. A
  // name found whose value index lies outside the value array drops through to PARCCT at the end.
  if (search(md_realnamebase(model), md_intnamebase(model), pos)) {
    const int index = md_realuserconstbase(model) + pos;
    if (index >= 1 && index <= gar_userconstvaluesreal.size()) {
      PARCCR(command, name.view(), value, gar_userconstvaluesreal(index), status);
      return;
    }
  } else if (search(md_intnamebase(model), md_charnamebase(model), pos)) {
    const int index = md_intuserconstbase(model) + pos;
    if (index >= 1 && index <= gar_userconstvaluesint.size()) {
      PARCCI(command, name.view(), value, gar_userconstvaluesint(index), status);
      return;
    }
  } else if (search(md_charnamebase(model), md_realnamebase(model + 1), pos)) {
    // The stored text keeps its length: read it out of the pool, change the
    // copy and write it back in place.
    const int index = md_charuserconstbase(model) + pos;
    const int nelem = static_cast<int>(gar_userconstvalueschar.size());
    const std::int64_t limit = std::int64_t{nelem} * kPoolElementLength;
    std::int64_t start = -1;
    if (index >= 1 && index <= gar_userconstpointerschar.size())
      start = std::int64_t{md_charelementbase(model)} * kPoolElementLength + gar_userconstpointerschar(index);
    std::string text;
    int length = 0, st = -1;
    // `st` stays -1 when the position lies outside the pool, which is reported as status 2 below.
    if (start >= 1 && start <= limit && limit <= INT32_MAX) {
      const int element = static_cast<int>((start - 1) / kPoolElementLength + 1);
      // A NUL first character marks an empty text; it is not unpacked and its length stays 0.
      if (gar_userconstvalueschar(element).c[(start - 1) % kPoolElementLength] == '\0') {
        st = 0;  // an empty text
      } else {
        // The buffer covers everything from `start` to the end of the pool, the most an unpacked
        // text can take.
        text.assign(static_cast<std::size_t>(limit - start + 1), ' ');
        DBFZPK(PoolView(gar_userconstvalueschar.view()), nelem, static_cast<int>(limit), static_cast<int>(start),
               length, plat::TextRef(text), st);
      }
    }
    if (st != 0) {
      status = 2;
      report("Error retrieving user constant from store@Contact Central Support", 2, "PARCST");
      return;
    }
    // The text passed to PARCCZ has exactly its stored length.
    text.resize(static_cast<std::size_t>(length));
    PARCCZ(command, name.view(), value, plat::TextRef(text), status);
    if (status != 0 || length == 0) return;
    // Converts the 1-based pool position back to an element and an offset within it; for example,
    // a start of 1 gives element 1, offset 1.
    int offset = static_cast<int>((start - 1) % kPoolElementLength + 1);
    int element = static_cast<int>((start - 1) / kPoolElementLength + 1);
    SMOVVA(text, length, offset, element, gar_userconstvalueschar.view(), nelem);
    return;
  }
  // A name absent from all three of the model's lists is handled as a control constant.
  PARCCT(command, name.view(), value, model, status);
}
