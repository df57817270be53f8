// Section loaders of the model database, keys 1..44 of one submodel (LOADC1):
// thermal nodes, conductors, conductors between models, GV pairs and the
// same-node list. Keys 45..200 are in data_loaders.cpp, 201..244 in
// fluid_loaders.cpp.
#include "modeldata/entity_loaders.h"

#include <cstdint>
#include <string>

#include "core/char_pool.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/acda_arrays_load.h"
#include "modeldata/connection_lists.h"
#include "modeldata/entity_loading.h"
#include "modeldata/global_arrays.h"
#include "modeldata/intermodel_links.h"
#include "modeldata/mdb_readers.h"

using namespace entload;

// ---------------------------------------------------------------------------
// Keys 1..44
// ---------------------------------------------------------------------------

void LOADE(LoadSection& s, int& status) {
  // Reads key 1, the node numbers of model m, to fill the nodes from its base (at most nt in all),
  // leaving their count in s.tn for the later keys; the node-property lists 2 to 13 are then each
  // read at the same base.
  status = 0;
  const int m = s.m, nt = flag(fw_numthermalnodes);
  const int base = md_thermalnodebase(m);
  s.tn = 0;
  // Without key 1 the model has no thermal nodes, so the next model's nodes start at this model's
  // base.
  if (!s.present(1)) {
    md_thermalnodebase(m + 1) = base;
    return;
  }
  status = read_ints(s, 1, base, nt, gar_thermalnodenums.view(), s.tn);
  if (status != 0) return;
  // Each entry pairs a key with one destination array, placed in the member that matches its
  // element type; key 12 fills the labels and key 13 the statuses.
  const NodeList lists[] = {
      {2, &gar_thermalnodetemps},
      {3, &gar_thermalnodecapacitances},
      {4, &gar_thermalnodeheatsourcesalbedo},
      {5, &gar_thermalnodeheatsourcesplanet},
      {6, &gar_thermalnodeheatsourcesinternal},
      {7, &gar_thermalnodeheatsourcessolar},
      {8, &gar_thermalnodeheatsourcesother},
      {9, &gar_thermalnodesurfaceareas},
      {10, &gar_thermalnodeabsorptivities},
      {11, &gar_thermalnodeemissivities},
      {12, nullptr, &gar_thermalnodelabels},
      {13, nullptr, nullptr, nullptr, &gar_thermalnodestatuses},
  };
  for (const auto& l : lists) {
    // Every list must hold exactly s.tn entries, one for each node read from list 1; the first
    // failing list ends the step.
    status = read_node_list(s, l, base, nt, s.tn, "one for each node of list 1");
    if (status != 0) return;
  }
  // The status letters of key 13 are checked, and each unknown one is named by its node number
  // rather than its position.
  status = letters_known(
      s, 13, LetterKind::kThermalNode, "thermal node", gar_thermalnodestatuses, base, s.tn,
      [&](int k) { return "Node " + std::to_string(gar_thermalnodenums(base + k)) + " of the model"; });
  if (status != 0) return;
  // The next model's base advances only on success; for example base 100 with 25 nodes makes model
  // m+1 start at 125.
  md_thermalnodebase(m + 1) = base + s.tn;
}

// Reads the values of the four simple conductor kinds (keys 14 to 17), then their activity letters
// (keys 18 to 21), so the keys are taken in ascending order.
void LOADF(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  struct Kind {
    int value_key, act_key;
    gar_ModelDirectorySlot slot;
    plat::Array1<double>* values;
    plat::Array1<plat::Text<1>>* acts;
    int cap;
    const char* what;
  };
  const Kind kinds[] = {
      {14, 18, md_linearcondbase, &gar_linearconds, &gar_linearcondacts, flag(fw_numlinearconds), "GL conductor"},
      {15, 19, md_radiativecondbase, &gar_radiativeconds, &gar_radiativecondacts, flag(fw_numradiativeconds),
       "GR conductor"},
      {16, 20, md_fluidiccondbase, &gar_fluidicconds, &gar_fluidiccondacts, flag(fw_numfluidicconds),
       "GF conductor"},
      {17, 21, md_vfaccondbase, &gar_vfacconds, &gar_vfaccondacts, flag(fw_numvfacconds), "GV conductor"},
  };
  for (const auto& k : kinds) {
    const int base = k.slot(m);
    int count = 0;
    if (s.present(k.value_key)) {
      status = read_reals(s, k.value_key, base, k.cap, *k.values, count);
      if (status != 0) return;
    }
    // Set even when the value list is absent (count 0), so the next model's conductors start right
    // after this model's.
    k.slot(m + 1) = base + count;
  }
  for (const auto& k : kinds) {
    int count = 0;
    if (s.present(k.act_key)) {
      status = read_texts(s, k.act_key, k.slot(m), k.cap, 1, *k.acts, count);
      if (status != 0) return;
    }
    // An absent activity list counts as 0, so it is a fault whenever the matching value list held
    // any values.
    if (k.slot(m) + count != k.slot(m + 1)) {
      status = count_fault(s, k.act_key, count, k.slot(m + 1) - k.slot(m),
                           "one for each value of list " + std::to_string(k.value_key));
      return;
    }
    status = letters_known(s, k.act_key, LetterKind::kActivity, k.what, *k.acts, k.slot(m), count,
                           [&](int c) { return std::string(k.what) + " " + std::to_string(c) + " of the model"; });
    if (status != 0) return;
  }
}

// Appends the inter-model conductor values (keys 22 to 24) after this model's simple conductors
// and keeps their counts in s.gl, s.gr and s.gf for LOADH and LOADI.
void LOADG(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  struct Kind {
    int key;
    gar_ModelDirectorySlot slot;
    plat::Array1<double>* values;
    int cap;
    int* count;
  };
  const Kind kinds[] = {
      {22, md_linearcondbase, &gar_linearconds, flag(fw_numlinearconds), &s.gl},
      {23, md_radiativecondbase, &gar_radiativeconds, flag(fw_numradiativeconds), &s.gr},
      {24, md_fluidiccondbase, &gar_fluidicconds, flag(fw_numfluidicconds), &s.gf},
  };
  // Reset first so that an absent list leaves a count of 0 for the later steps.
  s.gl = s.gr = s.gf = 0;
  for (const auto& k : kinds) {
    if (!s.present(k.key)) continue;
    status = read_reals(s, k.key, k.slot(m + 1), k.cap, *k.values, *k.count);
    if (status != 0) return;
    // For example, GL slot(m+1) at 15 with 3 values read fills entries 16 to 18 and moves the slot
    // to 18.
    k.slot(m + 1) += *k.count;
  }
}

void LOADH(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  struct Kind {
    int key;
    gar_ModelDirectorySlot slot;
    plat::Array1<plat::Text<1>>* acts;
    int cap;
    int expected;
    const char* what;
  };
  const Kind kinds[] = {
      {26, md_linearcondbase, &gar_linearcondacts, flag(fw_numlinearconds), s.gl, "GL conductor"},
      {27, md_radiativecondbase, &gar_radiativecondacts, flag(fw_numradiativeconds), s.gr, "GR conductor"},
      {28, md_fluidiccondbase, &gar_fluidiccondacts, flag(fw_numfluidicconds), s.gf, "GF conductor"},
  };
  // A count mismatch does not stop the three lists (the file is still in
  // step); a failed read does, since the data record was left unread.
  for (const auto& k : kinds) {
    int count = 0;
    if (s.present(k.key)) {
      // Starts where LOADG wrote this kind's values: a slot of 18 with 3 expected gives 15.
      const int st = read_texts(s, k.key, k.slot(m + 1) - k.expected, k.cap, 1, *k.acts, count);
      if (st != 0) {
        status = st;
        return;
      }
    }
    // The expected count is the number of values LOADG read from key minus 4 (22 to 24).
    if (count != k.expected) {
      status = count_fault(s, k.key, count, k.expected, "one for each value of list " + std::to_string(k.key - 4));
    } else if (status == 0) {
      status = letters_known(s, k.key, LetterKind::kActivity, k.what, *k.acts, k.slot(m + 1) - k.expected, count,
                             [&](int c) {
                               // The record refers to the node-pair list of key plus 4 (30 to 32),
                               // read by LOADI.
                               return std::string(k.what) + " " + std::to_string(c) + " between models (record " +
                                      std::to_string(c) + " of list " + std::to_string(k.key + 4) + ")";
                             });
    }
  }
}

// Places the inter-model node pairs in three areas of the integer core, A for GL and B for GR
// growing upwards and C for GF growing downwards, with 5 words per link; their start and used
// counts are header words read through hw().
void LOADI(LoadSection& s, int& status) {
  using namespace ldh;
  status = 0;
  const int m = s.m;
  const std::int64_t gl = s.gl, gr = s.gr, gf = s.gf;
  // The core must reach past A's start plus the used words of all three areas plus the 5 words for
  // each new link.
  const std::int64_t need =
      std::int64_t{hw(kGlStart)} + hw(kGlUsed) + hw(kGrUsed) + hw(kGfUsed) + 5 * (gl + gr + gf);
  if (hw(kAreaLimit) < need) {
    const std::int64_t short_by = std::int64_t{dystor()} + need - hw(kAreaLimit);
    // Rounds up to the next multiple of 10000 above the shortfall: 52000 gives 60000, and 50000
    // also gives 60000.
    const std::int64_t rounded = (short_by / 10000 + 1) * 10000;
    std::string msg = "Insufficient dynamic storage@Reading node pairs for inter-model links@Need at least " +
                      std::to_string(short_by) + " storage locations.<NL>" +
                      "Set DYSTOR on the $EXECUTION line of the main model:<NL>" +
                      "   $EXECUTION, DYSTOR = " + std::to_string(rounded) + "@" +
                      "Initialising model before solution";
    // The message is padded with spaces to 350 characters before it is raised through SETERX with
    // status 7.
    msg.resize(350, ' ');
    status = 7;
    SETERX(msg, 4, 1, "LOADI ");
    return;
  }

  // Area B between the grown area A and the grown area C.
  std::int64_t b_start = hw(kGrStart);
  // B must start no lower than the end of the grown A, and must end low enough to leave C its 5*gf
  // new words below its start; otherwise it stays where it was.
  if (b_start < std::int64_t{hw(kGlStart)} + hw(kGlUsed) + 5 * gl) {
    b_start = std::int64_t{hw(kGlStart)} + hw(kGlUsed) + 5 * gl;
  } else if (b_start > std::int64_t{hw(kGfStart)} - 5 * (gf + gr) - hw(kGrUsed)) {
    b_start = std::int64_t{hw(kGfStart)} - 5 * (gf + gr) - hw(kGrUsed);
  }
  if (b_start != hw(kGrStart)) {
    if (hw(kGrUsed) != 0) {
      // B's used records are copied to the new start before the header word changes, so none are
      // lost when B moves.
      DBCOPI(dystor(), hw(kGrUsed), hw(kGrStart), static_cast<int>(b_start), core(), status);
      if (status != 0) return;
    }
    hw(kGrStart) = static_cast<int>(b_start);
  }

  // Reads one inter-model node-pair list into the area at `at`.
  auto read_links = [&](int key, std::int64_t at, std::int64_t n, int orientation, int first_cond) -> bool {
    // The view holds 5 words per link plus one; a core too short for that gives false without
    // reading.
    plat::Vec1<int> work = core_from(at, 5 * n + 1);
    if (work.size() < 5 * n + 1) return false;
    int st = 0;
    mdbr::clear_list_fault();
    SGTLNK(static_cast<int>(work.size()), static_cast<int>(n), work, st, orientation, first_cond, m, key, s.unit);
    // The generic message is set only when the list reader did not record its own fault.
    if (st != 0 && mdbr::last_list_fault().status == 0)
      s.set_info("List " + std::to_string(key) + " must hold 4 integers for each value of list " +
                 std::to_string(key - 8) + ", " + std::to_string(4 * n) + " in all");
    return st == 0;
  };

  // The n links of list `key` after the used records of an area that grows
  // upwards (A for GL, B for GR; `start` and `used` its header words), the
  // conductors numbered from the model's base in `conds`. false, with the
  // status, when they do not read or the list is missing.
  auto read_upwards = [&](int key, int start, int used, std::int64_t n, const gar_ModelDirectorySlot& conds) {
    if (s.present(key)) {
      // Conductors are numbered from the first of the n appended by LOADG: slot(m+1) 18 with n 3
      // gives 16.
      if (!read_links(key, std::int64_t{hw(start)} + hw(used), n, 0, conds(m + 1) - static_cast<int>(n) + 1)) {
        status = 1;
        return false;
      }
      // The used count grows by 5 words per link, not by the 4 integers read for each.
      hw(used) += static_cast<int>(5 * n);
    } else if (n > 0) {
      // A missing list is a fault only when this model has links of that kind.
      status = count_fault(s, key, 0, 4 * n, "4 for each value of list " + std::to_string(key - 8));
      return false;
    }
    return true;
  };
  if (!read_upwards(30, kGlStart, kGlUsed, gl, md_linearcondbase)) return;
  if (!read_upwards(31, kGrStart, kGrUsed, gr, md_radiativecondbase)) return;

  if (s.present(32)) {
    // Area C grows downwards: its records move down to make room first.
    const std::int64_t c_start = std::int64_t{hw(kGfStart)} - 5 * gf;
    if (hw(kGfUsed) != 0 && c_start != hw(kGfStart)) {
      int st = 0;
      DBCOPI(dystor(), hw(kGfUsed), hw(kGfStart), static_cast<int>(c_start), core(), st);
      if (st != 0) {
        status = st;
        return;
      }
    }
    if (!read_links(32, c_start + hw(kGfUsed), gf, 1, md_fluidiccondbase(m + 1) - static_cast<int>(gf) + 1)) {
      status = 1;
      return;
    }
    hw(kGfUsed) += static_cast<int>(5 * gf);
    // C's start is lowered only after its links were read.
    hw(kGfStart) = static_cast<int>(c_start);
  } else if (gf > 0) {
    status = count_fault(s, 32, 0, 4 * gf, "4 for each value of list 24");
  }
}

// Reads key 34, two node numbers for each GV conductor of this model (the count set by LOADF),
// stored two words per conductor from 2*base.
void LOADJ(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  const int base = md_vfaccondbase(m);
  const int nv = md_vfaccondbase(m + 1) - base;
  if (!s.present(34)) {
    if (nv != 0) status = count_fault(s, 34, 0, 2 * nv, "2 for each value of list 17");
    return;
  }
  int count = 0;
  status = read_ints(s, 34, 2 * base, 2 * flag(fw_numvfacconds), gar_vfaccondnodepairs.view(), count);
  if (status != 0) return;
  if (count != 2 * nv) {
    status = count_fault(s, 34, count, 2 * nv, "2 for each value of list 17");
    return;
  }
  if (count == 0) return;
  // The node numbers become global thermal node indices.
  const int tbase = md_thermalnodebase(m);
  // The node numbers can only be matched against this model's nodes read by LOADE, so a model
  // without nodes fails here.
  if (s.tn < 1 || tbase + s.tn > gar_thermalnodenums.size()) {
    status = 1;
    return;
  }
  // SGVNOD replaces each pair's node numbers with global thermal node indices, offset by this
  // model's node base.
  SGVNOD(gar_vfaccondnodepairs.view().from(2 * base + 1, count), count,
         gar_thermalnodenums.view().from(tbase + 1, s.tn), s.tn, tbase, status);
}

// Key 35: the same-node list, read by the main model into the integer core
// at header word 8; other models skip it. Its first word is its length,
// which must lie within what was read (at least the two header pairs).
static void load_same_node_list(LoadSection& s, int& status) {
  status = 0;
  if (s.m != 1) {
    status = skip_lists(s, 35, 35);
    return;
  }
  const int start = hw(ldh::kSameNode);
  // Room: the generated program's bound on the node-copy list (two words per
  // copy-list word), never past the core.
  const std::int64_t room = 2 * std::int64_t{std::max(flag(fw_lennodecopylist), 0)};
  // For example, start 500 with a copy-list bound of 100 gives room 200 and a cap of 699, or the
  // core size if that is smaller.
  const int cap = static_cast<int>(std::min<std::int64_t>(std::int64_t{start} - 1 + room, dystor()));
  int count = 0;
  // Reading at start minus 1 puts the first word, the length, at header word start.
  status = read_ints(s, 35, start - 1, cap, core(), count);
  if (status != 0) return;
  if (count < 4 || gar_dynamiccoreint(start) < 4 || gar_dynamiccoreint(start) > count) {
    s.set_info("List 35 (the same-node list, read with the main model) holds " + items(count, "integer") +
               " and gives its length as " + std::to_string(count >= 1 ? gar_dynamiccoreint(start) : 0) +
               ": at least 4, and no more than it holds");
    status = 1;
  }
}

void LOADC1(LoadSection& s, int& status) {
  status = 0;
  // Steps are chained with &&, so the first failing step stops every later one; lists that are not
  // loaded are skipped in key order, keeping the reads in step with the file.
  Group g{s, status, 24};
  g.step(LOADE, "NODAL PROPERTIES") && g.step(LOADF, "SIMPLE CONDUCTORS") &&
      g.step(LOADG, "INTER-MODEL COND VALUES") && g.skip(25, 25, "SKIP LIST 25") &&
      g.step(LOADH, "INTER-MODEL COND FLAGS") && g.skip(29, 29, "SKIP LIST 29") &&
      g.step(LOADI, "INTER-MODEL NODE PAIRS") && g.skip(33, 33, "SKIP LIST 33") && g.step(LOADJ, "GV NODE PAIRS") &&
      g.step(load_same_node_list, "SKIP LIST 35") && g.skip(36, 44, "SKIP LISTS 36-44");
}
