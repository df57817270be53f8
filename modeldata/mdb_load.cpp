// Loading of the model database file: SCOMLD, LOADB, LOADC, LOADD and the
// fill and copy helpers they use.
#include "modeldata/mdb_load.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/file_services.h"
#include "core/global_records.h"
#include "modeldata/acda_arrays_load.h"
#include "modeldata/connection_lists.h"
#include "modeldata/entity_loaders.h"
#include "modeldata/entity_loading.h"
#include "modeldata/global_arrays.h"
#include "modeldata/intermodel_links.h"
#include "modeldata/list_build.h"
#include "modeldata/load_work.h"
#include "modeldata/mdb_readers.h"
#include "modeldata/node_index.h"
#include "modeldata/status_letters.h"
#include "platform/text.h"
#include "platform/units.h"

using entload::dystor;
using entload::flag;
using entload::hw;

namespace {

// The first record: stored model name, model count and version.
struct FirstRecord {
  std::string name;  // 24 characters
  int models = 0;
  int version = 0;
};
constexpr std::size_t kFirstRecordBytes = 73;

// The buffer of the whole records the load reads itself (the first record,
// the model tree), kept between loads with its capacity.
std::vector<unsigned char>& record_buffer() {
  static std::vector<unsigned char> buf;
  return buf;
}

// Reads the first record; the I/O status (a record shorter than 73 bytes
// fails like any other read).
int read_first_record(int unit, FirstRecord& r) {
  std::vector<unsigned char>& rec = record_buffer();
  int st = plat::io::read_record(unit, rec);
  if (st != 0) return st;
  if (rec.size() < kFirstRecordBytes) return plat::io::kPastRecord;
  r.name.assign(reinterpret_cast<const char*>(rec.data()), 24);
  std::memcpy(&r.models, rec.data() + 28, 4);
  std::memcpy(&r.version, rec.data() + 69, 4);
  return 0;
}

constexpr std::string_view kReadError = "Fortran read error - unable to read from MDB file";

// Header of the integer dynamic core while the load runs (link areas,
// same-node list, mass-flow link area). Only the header is set: every other
// word the load reads it has written before (lists read into the areas, the
// link chain heads cleared by SLKPTS), so the rest of the core, which may be
// large, is left as it is.
void set_core_header() {
  using namespace ldh;
  if (dystor() < kHeaderWords) {
    std::fill(gar_dynamiccoreint.begin(), gar_dynamiccoreint.end(), 0);
    return;
  }
  std::fill(gar_dynamiccoreint.begin(), gar_dynamiccoreint.begin() + kHeaderWords, 0);
  const std::int64_t nt = flag(fw_numthermalnodes), nf = flag(fw_numfluidnodes), nl = flag(fw_nummassflowlinks);
  const std::int64_t ngl = flag(fw_numlinearconds), ngf = flag(fw_numfluidicconds), ngr = flag(fw_numradiativeconds),
                     w25 = flag(fw_lennodecopylist);
  const std::int64_t w8 = std::int64_t{dystor()} - 6 * (nt + nf) - 2 * w25 + 1;
  const std::int64_t w11 = w8 - 3 * nt - ngl - ngr - ngf - 6;
  const std::int64_t w9 = w11 - 5 * nl;
  const std::int64_t w7 = w9 - std::max<std::int64_t>(205, flag(fw_numallcontrolconstants));
  auto clamp = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  hw(kGlStart) = 12;
  hw(kGlUsed) = 0;
  hw(kGrStart) = clamp((w7 - 12) / 3 + 12);
  hw(kGrUsed) = 0;
  hw(kGfStart) = clamp(w7);
  hw(kGfUsed) = 0;
  hw(kAreaLimit) = clamp(w7);
  hw(kSameNode) = clamp(w8);
  hw(kMfStart) = clamp(w9);
  hw(kMfWaiting) = 0;
  hw(kMfLimit) = clamp(w11);
}

// The ends of the conductors between models on thermal and on fluid nodes,
// counted over the resolved link records (word 2 and 4 of each record, a
// global node index, fluid nodes after the NT thermal ones).
struct LinkEnds {
  std::int64_t thermal = 0, fluid = 0;
};
LinkEnds link_ends(int nt) {
  using namespace ldh;
  LinkEnds e;
  const std::pair<int, int> areas[3] = {{kGlStart, kGlUsed}, {kGrStart, kGrUsed}, {kGfStart, kGfUsed}};
  for (const auto& [start, used] : areas) {
    for (std::int64_t r = hw(start); r + 4 < std::int64_t{hw(start)} + hw(used) && r + 4 <= dystor(); r += 5) {
      for (int w : {1, 3}) (gar_dynamiccoreint(r + w) > nt ? e.fluid : e.thermal) += 1;
    }
  }
  return e;
}

// The info of a connection list too short for the conductors between models.
std::string list_words_info(int word, std::int64_t need, std::int64_t ends, const char* kind, int len) {
  return "The " + std::string(kind) + " connection lists with the " + std::to_string(ends) +
         " ends of conductors between models on " + kind + " nodes (2 words each) take " + std::to_string(need) +
         " words: FLAGS word " + std::to_string(word) + " = " + std::to_string(len) + ", at least " +
         std::to_string(need) + (word == 24 ? " and the node-copy list" : "") + " needed";
}

// One submodel section: list directory, the three groups, the per-model
// connection-list builders and the closing marker.
void LOADC(LoadSection& s, int& status) {
  status = 0;
  s.begin_section(s.m);
  int count = 0;
  mdbr::clear_list_fault();
  SCOMII(0, kDirectoryWords, s.m, s.unit, plat::Vec1<int>(s.directory.data(), kDirectoryWords), count, status);
  if (status != 0) {
    status = 1;
    s.set_context("MODEL DIRECTORY", 24);
    const mdbr::ListFault& f = mdbr::last_list_fault();
    if (f.status == 1 && f.found_key != f.expected) {
      s.set_info("The list directory keyed " + std::to_string(s.m) +
                 " (the model's number) expected, a list keyed " + std::to_string(f.found_key) + " found");
    } else if (f.status == 2) {
      s.set_info("The list directory holds " + std::to_string(f.items) + " integers, room for " +
                 std::to_string(kDirectoryWords) + " (2 for each of the 290 lists)");
    }
    return;
  }
  LOADC1(s, status);
  if (status != 0) return;
  LOADC2(s, status);
  if (status != 0) return;
  LOADC3(s, status);
  if (status != 0) return;

  SPCSA(s.lists, status);
  if (status != 0) {
    s.set_context("Failed to create PCS", 24);
    return;
  }
  SFPCSA(s.lists, status);
  if (status != 0) {
    s.set_context("Failed to create FPCS", 24);
    return;
  }
  LOADUP(s.lists, status);
  if (status != 0) {
    s.set_context("Failed updating F nodes", 24);
    s.set_info(
        "The model's mass-flow links (list 219) or those between models read with it (list 224) name a node "
        "or a model the load cannot take: a link to a node its model does not hold is named in the message "
        "before");
    return;
  }
  // The words of both lists before the merge: what a merge too long for its
  // FLAGS word is told against.
  const std::int64_t thermal_before = s.lists.thfill - s.lists.thlen, fluid_before = s.lists.flfill - s.lists.fllen;
  SIMPCS(s.lists, status);
  if (status != 0) {
    s.set_context("UPDATE PCS", 24);
    const int ntm = md_thermalnodebase(s.m + 1) - md_thermalnodebase(s.m);
    const int nfm = md_fluidnodebase(s.m + 1) - md_fluidnodebase(s.m);
    if (thermal_before + s.lists.thwords > s.lists.thsize) {
      s.set_info(listbuild::list_room_info("thermal", 24, thermal_before, s.lists.thwords, ntm, 6, s.lists.thsize));
    } else {
      s.set_info("The fluid connection lists take " + std::to_string(fluid_before) +
                 " words for the models before and " + std::to_string(s.lists.flwords) + " for this one (" +
                 std::to_string(nfm) + (nfm == 1 ? " fluid node" : " fluid nodes") + "), and the mass-flow links between models that end on them: "
                 "FLAGS word 35 = " + std::to_string(s.lists.flsize));
    }
    return;
  }
  int found = 0, st = 0;
  DBQRMK(s.unit, found, st);
  if (found != 1) {
    s.set_context("MARKER BLOCK", 24);
    status = st != 0 ? st : 5;
    s.set_info("The record after the section's last list begins with " + std::to_string(st) +
               ", not the marker -1, 0, 0, 0: the file holds a list the list directory does not name");
  }
}

}  // namespace

void SETZZZ(std::string_view value, int n, TextVec1 a, int& status) {
  status = 0;
  if (n < 1) {
    status = 1;
    return;
  }
  const std::int64_t k = std::min<std::int64_t>(n, a.size());
  for (std::int64_t i = 1; i <= k; ++i) a(i) = value;
}

void SZCOPY(CTextVec1 source, int n, int& status, TextVec1 target) {
  status = 0;
  if (n < 1) {
    status = 1;
    return;
  }
  LoopGuard guard("SZCOPY");
  const std::int64_t k = std::min<std::int64_t>({std::int64_t{n}, source.size(), target.size()});
  for (std::int64_t i = 1; i <= k; ++i) {
    guard.pass();
    target(i) = source.view(i);
  }
}

void SPRZER() {
  const std::int64_t nt = flag(fw_numthermalnodes), nf = flag(fw_numfluidnodes);
  const std::int64_t sr = SPRSIZ(5), si = SPRSIZ(4), sc = SPRSIZ(3);
  int st = 0;
  auto zero_reals = [&](plat::Array2<double>& a, std::int64_t n) {
    n = std::min(n, a.size());
    if (n > 0) SZEROD(static_cast<int>(n), a.flat(), st);
  };
  auto zero_ints = [&](plat::Array2<std::int32_t>& a, std::int64_t n) {
    n = std::min(n, a.size());
    if (n > 0) SZEROI(static_cast<int>(n), a.flat(), st);
  };
  auto blank = [&](plat::Array2<plat::Text<24>>& a, std::int64_t n) {
    n = std::min(n, a.size());
    if (n > 0) SZEROZ(static_cast<int>(n), a.flat(), st);
  };
  zero_reals(gar_thermalnodeuserentityvalsreal, sr * nt);
  zero_reals(gar_fluidnodeuserentityvalsreal, sr * nf);
  zero_ints(gar_thermalnodeuserentityvalsint, si * nt);
  zero_ints(gar_fluidnodeuserentityvalsint, si * nf);
  blank(gar_thermalnodeuserentityvalschar, sc * nt);
  blank(gar_fluidnodeuserentityvalschar, sc * nf);
}

void LOADD(plat::Vec1<const int> skip_table, int dim1, int ncols, int unit, int& status) {
  status = 0;
  LoopGuard guard("LOADD ");
  std::int64_t records = 0;
  for (int j = 1; j <= ncols; ++j) {
    guard.pass();
    const std::int64_t w = std::int64_t{j - 1} * dim1 + 3;
    if (dim1 < 3 || w > skip_table.size()) break;
    const std::int64_t v = skip_table(w);
    if (v != 0) records += (v + 24) / 25 * 2 + 1;
  }
  // More records than any file holds simply run into its end.
  int st = 0;
  DBQRSK(static_cast<int>(std::clamp<std::int64_t>(records, 0, INT32_MAX)), unit, st);
  int found = 0;
  DBQRMK(unit, found, st);
  if (found != 1) status = 5;
}

namespace {

// The load as LOADB runs it: the section record the loaders share, the
// counts of the model and the model a failure is reported against (the one
// being loaded, or the last one for the steps after the models).
struct Load {
  LoadSection s;
  int unit = 0;
  int nm = 0, nt = 0, nf = 0, nl = 0;
  int failed_model = 1;
  plat::Text<24> failed_name;
  void fail(std::string_view context) { s.set_context(context, 256); }
};

// Reads the first record again (the file was rewound) and checks it against
// the generated program; every mismatch ends the run. The stored name then
// replaces the model name.
void check_first_record(plat::TextRef model_name, int unit, int nm) {
  FirstRecord first;
  if (read_first_record(unit, first) != 0) SETERX(kReadError, 4, 1, "LOADB ");
  const plat::Text<8> stored8(first.name), compiled8(model_name.view());
  if (std::memcmp(stored8.data(), compiled8.data(), 8) != 0) {
    SETERX("Model name stored in MDB file is incorrect@Generated fortran has model name " +
               std::string(plat::Text<24>(model_name.view()).view()) + ", whereas MDB file model name is " +
               first.name,
           4, 2, "LOADB ");
  } else if (first.models != nm) {
    SETERX("Different number of submodels in MDB file and fortran", 4, 3, "LOADB ");
  } else if (first.version != 20) {
    SETERX(
        "Different Norvek version for MDB file and solution@Repreprocess input file to produce consistent MDB "
        "file",
        4, 4, "LOADB ");
  }
  model_name = std::string_view(first.name);
}

// The tree: the model directory's first md_dim1 slots cleared, the model
// tree record into slots 1 and 2, the model and submodel names, and the two
// records after them skipped.
int read_tree(Load& load, int md_dim1) {
  const int nm = load.nm;
  const int cols = static_cast<int>(std::min<std::int64_t>(nm + 1, gar_modeldirectory.cols()));
  for (int c = 1; c <= cols; ++c) {
    for (int r = 1; r <= std::min<int>(md_dim1, static_cast<int>(gar_modeldirectory.rows())); ++r) {
      gar_modeldirectory(r, c) = 0;
    }
  }
  // The arrays must have been allocated for this model count and a core
  // that holds at least the load-time header; else the generated program's
  // sizes cannot describe this model.
  const bool header_ok =
      dystor() >= ldh::kHeaderWords && nm >= 1 && cols == nm + 1 && gar_modeldirectory.rows() >= md_numslots;
  if (!header_ok) {
    load.fail("Master/virtual directory");
    load.s.set_info("FLAGS word 26 = " + std::to_string(nm) + " models and word 28 = " + std::to_string(dystor()) +
                    " words of dynamic core: at least 1 model and the " + std::to_string(ldh::kHeaderWords) +
                    " words of the load's header");
    return 1;
  }
  // The model tree is read item by item: a short record stops at the
  // first missing item and fails the load.
  std::vector<unsigned char>& rec = record_buffer();
  const int st_read = plat::io::read_record(load.unit, rec);
  const std::size_t have = st_read == 0 ? rec.size() / 4 : 0;
  for (int m = 1; m <= nm; ++m) {
    const auto i = static_cast<std::size_t>(3 * (m - 1));
    if (i < have) std::memcpy(&md_level(m), rec.data() + 4 * i, 4);
    if (i + 1 < have) std::memcpy(&md_subtreesize(m), rec.data() + 4 * (i + 1), 4);
  }
  if (have < static_cast<std::size_t>(3 * nm)) {
    load.fail("Master/virtual directory");
    load.s.set_info((st_read != 0 ? std::string("The model tree record cannot be read (the file ends in it)")
                                  : "The model tree record holds " + std::to_string(have) + " integers") +
                    ", " + std::to_string(3 * nm) + " expected: 3 for each of the FLAGS word 26 = " +
                    std::to_string(nm) + " models");
    return 1;
  }
  int st = 0;
  DBQRZZ(nm, load.unit, TextVec1(gar_modelnames), st);
  DBQRZZ(nm, load.unit, TextVec1(gar_submodelnames), st);
  DBQRSK(2, load.unit, st);
  return 0;
}

// After the last model: the models must hold every node and mass-flow link
// the generated program counts (FLAGS words 1, 32 and 33). A node beyond
// them would have no connection list, and the links between models or the
// compaction would fail on it with a box that names neither the word nor
// the count; a link beyond them would join fluid node 0 to itself, and the
// link conductances of a run would read outside the fluid arrays. (The
// loaders refuse more nodes and links than the words give as they read
// them.)
int check_model_totals(Load& load) {
  LoadSection& s = load.s;
  struct Total {
    int word, flag, held;
    const char *what, *lists, *context;
  };
  const Total totals[] = {
      {1, load.nt, md_thermalnodebase(load.nm + 1), "thermal nodes", "lists 1 hold", "NODAL PROPERTIES"},
      {32, load.nf, md_fluidnodebase(load.nm + 1), "fluid nodes", "lists 201 hold", "FLUID NODE PROPS"},
      {33, load.nl, md_massflowlinkbase(load.nm + 1), "mass-flow links", "lists 219 and 224 hold",
       "FLUID CONDUCTORS"},
  };
  for (const Total& t : totals) {
    if (t.held >= t.flag) continue;
    load.fail(t.context);
    s.set_info("FLAGS word " + std::to_string(t.word) + " = " + std::to_string(t.flag) + " " + t.what +
               ", the models' " + t.lists + " " + std::to_string(t.held));
    return 3;
  }
  return 0;
}

// The models, each its section (LOADC) and, but the last, the skip block
// after it (LOADD), with the analysis-case file's arrays read alongside.
// After the last model no mass-flow link between models may still wait for
// its far end, and the models hold every node and link FLAGS counts.
int load_models(Load& load) {
  using namespace ldh;
  LoadSection& s = load.s;
  int status = 0;
  acda_open(gar_modelnames(1).view(), 24);
  for (int m = 1; m <= load.nm && status == 0; ++m) {
    load.failed_model = m;
    load.failed_name = gar_modelnames(m).view();
    acda_movenextsubmodel(gar_submodelnames(m).view(), md_level(m), 24);
    s.m = m;
    LOADC(s, status);
    if (status != 0) break;
    if (m == load.nm) {
      if (hw(kMfWaiting) != 0) {
        status = 5;
        load.fail("FLUID INTER-MODEL LINKS");
        s.set_info(std::to_string(hw(kMfWaiting) / 5) +
                   " mass-flow links between models (list 224) never met their far end: a link names a model "
                   "after its own, or a node that model does not hold");
      } else {
        status = check_model_totals(load);
      }
    } else {
      LOADD(plat::Vec1<const int>(s.skip_table.data(), 3 * kSkipColumns), 3, kSkipColumns, load.unit, status);
      if (status != 0) {
        load.fail("SKIP BLOCK");
        s.set_info(
            "The skip block after the section (the records list 66 items 77 to 205 ask for) is not "
            "followed by the marker -1, 0, 0, 0");
      }
    }
  }
  acda_close();
  return status;
}

// The conductors between models, when any were read: their ends resolved
// to global node indices, chained by end node and inserted into the
// thermal and the fluid lists.
int insert_links(Load& load) {
  using namespace ldh;
  if (hw(kGlUsed) == 0 && hw(kGrUsed) == 0 && hw(kGfUsed) == 0) return 0;
  LoadSection& s = load.s;
  ModelLists& lists = s.lists;
  int status = 0;
  SLKALL(lists, status);
  if (status == 0) SLKPTS(lists, status);
  // The words the lists will take with the conductors between models:
  // two for each end on a node of the list's kind.
  const LinkEnds ends = status == 0 ? link_ends(lists.nt) : LinkEnds{};
  const std::int64_t need_thermal = lists.thfill + 2 * ends.thermal, need_fluid = lists.flfill + 2 * ends.fluid;
  if (lists.nt > 0 && status == 0) {
    SLKCTR(lists, status);
    if (status == 11) s.set_info(list_words_info(24, need_thermal, ends.thermal, "thermal", lists.thsize));
  }
  if (lists.nf > 0 && status == 0) {
    SFLCTR(lists, status);
    if (status == 11) s.set_info(list_words_info(35, need_fluid, ends.fluid, "fluid", lists.flsize));
  }
  if (status == 11) {
    load.fail("PCS STORAGE ERROR");
  } else if (status != 0) {
    load.fail("UPDATE INTER-MODEL LINKS");
  }
  return status;
}

// The node-copy list: FLAGS word 25 from the same-node list read with the
// main model (checked there to lie within what was read); when the list
// fits after the thermal lists, it is written into their last words, its
// targets get status "C" and, with groups, are spliced into their sources.
int place_node_copies(Load& load) {
  LoadSection& s = load.s;
  const int same = hw(ldh::kSameNode);
  FLAGS(fw_lennodecopylist) = gar_dynamiccoreint(same) / 2;
  const int l = flag(fw_lennodecopylist);
  const int lenold = static_cast<int>(gar_pcsthermalold.size());
  const int lenfluid = static_cast<int>(gar_pcsfluid.size());
  if (lenold < std::int64_t{s.lists.thfill} + l) {
    load.fail("PCS STORAGE ERROR");
    s.set_info("The thermal connection lists take " + std::to_string(s.lists.thfill) +
               " words and the node-copy list " + std::to_string(l) +
               " (list 35): FLAGS word 24 = " + std::to_string(lenold) + ", at least " +
               std::to_string(std::int64_t{s.lists.thfill} + l) + " needed");
    return 2;
  }
  int status = 0;
  auto copy_list = gar_pcsthermalold.view().from(lenold - l + 1, l);
  SREDSP(gar_modeldirectory.view(), gar_dynamiccoreint.view().from(same, 2 * std::int64_t{l}), l, copy_list, status,
         gar_thermalnodenums.view());
  if (status == 0 && l > 2) {
    LINCSP(lenfluid, lenold, load.nt, gar_pcsptrsthermalold.view(), copy_list, l, gar_pcsthermalold.view(), status,
           gar_pcsptrsfluid.view(), gar_pcsfluid.view());
    if (status == 0) {
      std::vector<int> scratch(static_cast<std::size_t>(l));
      SUPINV(l, copy_list, plat::Vec1<int>(scratch.data(), l));
    }
  }
  if (status != 0) {
    load.fail("NODE-COPY LIST");
    s.set_info(
        "The tied-node groups of list 35 (main model) name a node no model holds, a target twice or "
        "a ring of copies, or differ from the number of groups the list gives");
  }
  return status;
}

// The letter "C" (tied) belongs to the targets of the node-copy list, to
// which the load has just given it: any other node that holds it has it
// from list 13 of its model, and is refused as a letter outside the set
// is, naming the node's own model.
int check_tied_letters(Load& load) {
  const int nt = load.nt, l = flag(fw_lennodecopylist);
  const std::int64_t lenold = gar_pcsthermalold.size();
  std::vector<unsigned char> target(static_cast<std::size_t>(std::max(nt, 0)) + 1, 0);
  if (l > 2 && l <= lenold) {
    const plat::Vec1<std::int32_t> list = gar_pcsthermalold.view().from(lenold - l + 1, l);
    // Per group: the source, the count k and the k targets.
    for (std::int64_t i = 3; i + 1 <= l;) {
      const std::int64_t k = list(i + 1);
      if (k < 0 || i + 1 + k > l) break;
      for (std::int64_t t = 1; t <= k; ++t) {
        const int g = list(i + 1 + t);
        if (g >= 1 && g <= nt) target[static_cast<std::size_t>(g)] = 1;
      }
      i += 2 + k;
    }
  }
  for (int g = 1; g <= nt; ++g) {
    if (gar_thermalnodestatuses(g).c[0] != 'C' || target[static_cast<std::size_t>(g)] != 0) continue;
    int m = 1;
    while (m < load.nm && md_thermalnodebase(m + 1) < g) ++m;
    load.failed_model = m;
    load.failed_name = gar_modelnames(m).view();
    load.fail("NODAL PROPERTIES");
    load.s.set_info(letter_fault_info(LetterKind::kThermalNode,
                                      "Node " + std::to_string(gar_thermalnodenums(g)) + " of the model",
                                      "thermal node", 'C', "list 13") +
                    ", and no group of list 35 (the main model's same-node list) ties this one");
    return 1;
  }
  return 0;
}

// The compact thermal list (when the lists are whole), then the end of the
// load's work space: the look-up tables and the builders' scratch live in
// the arrays that the compaction fills, so the work space clears what the
// compaction has not rewritten.
void compact_lists(const Load& load, bool lists_whole, NodeIndexScope& node_indexes, LoadWorkScope& work) {
  const int nt = load.nt;
  node_indexes.end();
  std::int64_t kept_pointers = 0, kept_compact = 0;
  if (nt > 0 && lists_whole) {
    LPCSCN(static_cast<int>(gar_pcsthermalold.size()), nt, gar_thermalnodestatuses.view(), gar_pcsthermalold.view(),
           gar_pcsptrsthermalold.view(), gar_pcsthermal.view(), gar_pcsptrsthermal.view());
    kept_pointers = 6LL * nt;
    for (int n = 1; n <= nt; ++n)
      for (int k = 1; k <= 3; ++k)
        if (gar_pcsptrsthermal(2 * k, n) > 0)
          kept_compact = std::max<std::int64_t>(
              kept_compact, gar_pcsptrsthermal(2 * k - 1, n) + 2LL * gar_pcsptrsthermal(2 * k, n) - 1);
  }
  work.end(kept_pointers, kept_compact);
}

// The run-time state of the fluid loops and the fluid-node model map,
// whatever happened before.
void init_fluid_bookkeeping(const Load& load) {
  const int nf = load.nf, nl = load.nl;
  for (int j = 1; j <= nf; ++j) {
    gar_fluidnodewatervapoursinkrates(j) = 0.0;
    gar_fluidnodevolumecontrolflags(j) = "A";
  }
  for (int l = 1; l <= nl; ++l) {
    gar_massflowlinkpressuresources(l) = 0.0;
    gar_massflowlinkpsourcederivs(l) = 0.0;
    gar_massflowlinkevapheatfluxes(l) = 0.0;
    gar_massflowlinktypes(l) = 1;
    gar_massflowlinkphasesepflags(1, l) = 0;
    gar_massflowlinkphasesepflags(2, l) = 0;
    gar_massflowlinkphasesepvapquals(1, l) = 0.0;
    gar_massflowlinkphasesepvapquals(2, l) = 0.0;
  }
  if (nf > 0) SETFNM(gar_modeldirectory.view(), load.nm, nf, gar_fluidnodemodelnums.view());
}

// The fatal report of a failed load, naming the model, the step's context
// and the status.
void report_failure(const Load& load, int status) {
  const LoadSection& s = load.s;
  SETERX("Error in reading model " + std::string(load.failed_name.view()) + "(" +
             plat::int_field(load.failed_model, 3) + ")@" + std::string(s.context.trimmed()) +
             "  Zerror = " + plat::int_field(status, 2) + (s.info.empty() ? "" : "@" + s.info),
         4, 5, "LOADB ");
}

}  // namespace

// The load in its steps, each returning its status: the first record, the
// tree, the models, the links, the node copies, the compaction, the fluid
// bookkeeping and the failure report.
void LOADB(plat::TextRef model_name, int md_dim1, int unit, int& status) {
  LoadWorkScope work;
  NodeIndexScope node_indexes;
  set_core_header();
  Load load;
  load.unit = load.s.unit = unit;
  load.nm = flag(fw_numsubmodels);
  load.nt = flag(fw_numthermalnodes);
  load.nf = flag(fw_numfluidnodes);
  load.nl = flag(fw_nummassflowlinks);
  load.s.lists = global_model_lists(1, load.s.directory_view());
  load.s.context = "";

  check_first_record(model_name, unit, load.nm);
  load.failed_name = model_name.view();
  status = read_tree(load, md_dim1);
  if (status == 0) status = load_models(load);
  if (status == 0) {
    status = insert_links(load);
    const bool lists_whole = status == 0;
    if (status == 0) status = place_node_copies(load);
    if (status == 0) status = check_tied_letters(load);
    compact_lists(load, lists_whole, node_indexes, work);
  }
  init_fluid_bookkeeping(load);
  if (status != 0) report_failure(load, status);
}

void SCOMLD(int unit, int& status) {
  status = 0;
  PPLLOT(1) = 0;
  const std::string name(JOBINF.jobname.view());
  int exists = 0, st = 0;
  SMODCH(name, exists, st);
  if (exists == 0 || st != 0) {
    status = 1;
  } else {
    SOPEXT(name, unit, st);
    if (st != 0) status = 1;
  }
  if (status == 0) {
    FirstRecord first;
    if (read_first_record(unit, first) != 0) SETERX(kReadError, 4, 2, "SCOMLD");
    if (first.version <= 19) {
      SETERX(
          "Different NORVEK version for MDB file and solution@Repreprocess input file to produce consistent  "
          "MDB file",
          4, 3, "SCOMLD");
    }
    plat::io::rewind_unit(unit);
    int ierr = 0;
    SCNTRL(flag(fw_numccglobalchar), flag(fw_numccglobalint), flag(fw_numccglobalreal), flag(fw_numcclocalchar),
           flag(fw_numcclocalint), flag(fw_numcclocalreal), gar_controlconstnames.view(), ierr);
    if (ierr != 0) {
      SETERX(
          "Different Norvek version for MDB file and solution@Repreprocess input file to produce consistent  "
          "MDB file",
          4, 4, "SCOMLD");
    }
    SLDINC();
    SETZZZ("A", flag(fw_numsubmodels), TextVec1(gar_modelstatuses), st);
    SPRZER();
    LOADB(JOBINF.jobname.ref(), md_numslots, unit, st);
    if (flag(fw_numthermalnodes) > 0)
      SZCOPY(CTextVec1(gar_thermalnodestatuses), flag(fw_numthermalnodes), st,
             TextVec1(gar_thermalnodestatusescopy));
    SCLFIL("KEEP", unit, st);
  }
  PRTINF(1) = GLOI.LENGTH;
}
