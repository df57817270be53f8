// Section loaders of the model database, keys 45..200 of one submodel
// (LOADC2): user constants and arrays, the ID-card information, control
// constants, conductor node pairs, incident fluxes, node coordinates and
// node aliases.
#include "modeldata/entity_loaders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/file_services.h"
#include "core/global_records.h"
#include "modeldata/acda_arrays_load.h"
#include "modeldata/entity_loading.h"
#include "modeldata/global_arrays.h"
#include "modeldata/intermodel_links.h"
#include "modeldata/mdb_readers.h"

using namespace entload;

// ---------------------------------------------------------------------------
// Keys 45..200
// ---------------------------------------------------------------------------

void LOADL(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  const int nr_all = flag(fw_numrealuserconstants), ni_all = flag(fw_numintegeruserconstants),
            nce = flag(fw_numcharuserelements), nc_all = flag(fw_numcharuserconstants),
            w27 = flag(fw_lencharelement);
  const int ntot = nr_all + ni_all + nc_all;
  TextVec1 names(gar_userconstnames);
  const int p = md_realnamebase(m);
  // The values of one kind of constant (for the character constants their
  // pool pointers): list `key`, read by read(key, base, count) after the
  // model's base in `slot`, one for each of the `expected` names of list
  // key - 1; the next model's base follows them. false, with the status,
  // when the reader fails or the count differs.
  auto values = [&](const gar_ModelDirectorySlot& slot, int key, int expected, auto read) {
    const int base = slot(m);
    int count = 0;
    if (s.present(key)) {
      status = read(key, base, count);
      if (status != 0) return false;
    }
    if (count != expected) {
      status = count_fault(s, key, count, expected, "one for each name of list " + std::to_string(key - 1));
      return false;
    }
    slot(m + 1) = base + count;
    return true;
  };

  // The file brings the integer-constant names first; they wait at the end
  // of the name list until the real-constant names are in.
  int ni = 0;
  if (s.present(45)) {
    status = read_texts(s, 45, p, ntot, 18, gar_userconstnames, ni);
    if (status != 0) return;
    if (ni > 0) {
      DBCOPZ(ntot, ni, p + 1, ntot - ni + 1, names, status);
      if (status != 0) return;
    }
  }
  if (!values(md_intuserconstbase, 46, ni, [&](int key, int base, int& count) {
        return read_ints(s, key, base, ni_all, gar_userconstvaluesint.view(), count);
      }))
    return;

  int nr = 0;
  if (s.present(47)) {
    status = read_texts(s, 47, p, ntot, 18, gar_userconstnames, nr);
    if (status != 0) return;
  }
  md_intnamebase(m) = p + nr;
  if (ni > 0) {
    DBCOPZ(ntot, ni, ntot - ni + 1, md_intnamebase(m) + 1, names, status);
    if (status != 0) return;
  }
  md_charnamebase(m) = md_intnamebase(m) + ni;
  if (!values(md_realuserconstbase, 48, nr, [&](int key, int base, int& count) {
        return read_reals(s, key, base, nr_all, gar_userconstvaluesreal, count);
      }))
    return;

  int nc = 0;
  if (s.present(49)) {
    status = read_texts(s, 49, md_charnamebase(m), ntot, 18, gar_userconstnames, nc);
    if (status != 0) return;
  }
  const int next_names = md_charnamebase(m) + nc;
  md_realnamebase(m + 1) = next_names;
  md_intnamebase(m + 1) = next_names;
  md_charnamebase(m + 1) = next_names;
  if (!values(md_charuserconstbase, 50, nc, [&](int key, int base, int& count) {
        return read_ints(s, key, base, nc_all, gar_userconstpointerschar.view(), count);
      }))
    return;
  {
    const int base = md_charelementbase(m);
    int count = 0;
    if (s.present(51)) {
      status = read_texts(s, 51, base, nce, w27, gar_userconstvalueschar, count);
      if (status != 0) return;
    }
    if ((count > 0) != (nc > 0)) {
      s.set_info("List 51 holds " + items(count) + " of character values, list 49 names " +
                 items(nc, "character constant") + ": both or neither");
      status = 1;
      return;
    }
    md_charelementbase(m + 1) = base + count;
  }
}

namespace {

// Each descriptor of a model's list 55 runs from its pointer to the next
// descriptor's start or to the end of the list: 4 + d words for an array of
// type 1, 2, 3, 5 or 6 (d its dimensions), 6 + n for a table (n its
// variables). A shorter one would take the next descriptor's words for its
// own, and a submodel's rebasing would shift them. `words` is the length of
// the model's list 55, whose word 1 is gar_arrayinfolist(base + 1); the
// model's pointers stand at first + 1 .. last. 2, with the info that names
// the array, when a descriptor of a known type is too short. Pointers
// outside the list and unknown types are left to the rebasing.
int check_descriptor_lengths(LoadSection& s, int base, int words, int first, int last) {
  std::vector<int> starts;
  starts.reserve(static_cast<std::size_t>(std::max(0, last - first)));
  for (int j = first + 1; j <= last; ++j) {
    const int p = gar_arrayinfopointers(j);
    if (p >= 1 && p <= words) starts.push_back(p);
  }
  std::sort(starts.begin(), starts.end());
  for (int j = first + 1; j <= last; ++j) {
    const int p = gar_arrayinfopointers(j);
    if (p < 1 || p > words) continue;
    const auto next = std::upper_bound(starts.begin(), starts.end(), p);
    const std::int64_t room = (next == starts.end() ? std::int64_t{words} + 1 : *next) - p;
    const int type = gar_arrayinfolist(base + p);
    const bool table = type == 4;
    if (!table && type != 1 && type != 2 && type != 3 && type != 5 && type != 6) continue;
    const int head = table ? 6 : 4;
    const std::string form =
        table ? "6 + n for a table, n" : "4 + d for an array of type " + std::to_string(type) + ", d";
    const std::string word = "its word " + std::to_string(head);
    std::string expected;
    if (room < head) {
      expected = "at least " + std::to_string(head) + " expected: " + form + " " + word;
    } else {
      const int n = gar_arrayinfolist(base + p + head - 1);
      const std::int64_t need = std::int64_t{head} + std::max(0, n);
      if (room >= need) continue;
      expected = std::to_string(need) + " expected: " + form + " = " + std::to_string(n) + " (" + word + ")";
    }
    s.set_info("List 55 leaves " + items(room, "word") + " (" + std::to_string(p) + " to " +
               std::to_string(p + room - 1) + ") to the descriptor of array " + std::to_string(j) + " (" +
               std::string(gar_arraynames(j).trimmed()) + "), " + expected);
    return 2;
  }
  return 0;
}

}  // namespace

void LOADM(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  const int nil = flag(fw_lenarrayinfolist), na = flag(fw_numallarrays), nar = flag(fw_numrealarrayelements),
            nai = flag(fw_numintegerarrayelements), nac = flag(fw_numchararrayelements),
            w27 = flag(fw_lencharelement);
  auto& rb = s.arraybases;
  for (int k = 1; k <= 4; ++k) rb[static_cast<std::size_t>(k + 4)] = rb[static_cast<std::size_t>(k)];

  // The arrays whose values the analysis-case file supplies for this submodel.
  int acd_arrays = 0, acd_reals = 0, acd_ints = 0;
  std::vector<double> file_reals;
  std::vector<std::int32_t> file_ints;
  acda_getarraydata(acd_arrays, acd_reals, acd_ints, file_reals, file_ints);

  const int first = md_arraybase(m);
  int q = first;    // next name position
  int pos = first;  // next pointer position
  int names[5] = {0, 0, 0, 0, 0};
  int pointers[5] = {0, 0, 0, 0, 0};
  int own_ints = 0, own_reals = 0;

  // The analysis-case file's values of one type (file) go into `values`
  // after the database's own, which end at `at`; `top` is left at the last
  // of them. 2, with the info, when the type's room (`cap`, FLAGS word
  // `word`) does not hold them.
  auto append_file_values = [&](auto& values, const auto& file, std::int64_t at, int cap, int word,
                                std::string_view noun, int& top) {
    const auto n = static_cast<std::int64_t>(file.size());
    if (at + n > std::min<std::int64_t>(cap, values.size())) {
      s.set_info("The " + items(n, noun) + " of the analysis-case file, after " + std::to_string(at) +
                 ", find room for " + std::to_string(std::max<std::int64_t>(0, cap - at)) + " (FLAGS word " +
                 std::to_string(word) + " = " + std::to_string(cap) + ")");
      return 2;
    }
    for (std::int64_t i = 0; i < n; ++i) values(at + 1 + i) = file[static_cast<std::size_t>(i)];
    top = static_cast<int>(at + n);
    return 0;
  };

  auto run = [&]() -> int {
    int st = 0;
    for (int g = 1; g <= 3; ++g) {
      if (!s.present(51 + g)) continue;
      st = read_texts(s, 51 + g, q, na, 18, gar_arraynames, names[g]);
      if (st != 0) return st;
      q += names[g];
    }
    if (s.present(55)) {
      int count = 0;
      st = read_ints(s, 55, rb[1], nil, gar_arrayinfolist.view(), count);
      if (st != 0) return st;
      rb[5] = rb[1] + count;
    }
    for (int g = 1; g <= 3; ++g) {
      if (!s.present(55 + g)) continue;
      st = read_ints(s, 55 + g, pos, na, gar_arrayinfopointers.view(), pointers[g]);
      if (st != 0) return st;
      pos += pointers[g];
    }
    // Values of the database, then those of the analysis-case file after them.
    if (s.present(59)) {
      st = read_ints(s, 59, rb[2], nai, gar_arrayvaluesint.view(), own_ints);
      if (st != 0) return st;
    }
    st = append_file_values(gar_arrayvaluesint, file_ints, std::int64_t{rb[2]} + own_ints, nai,
                            fw_numintegerarrayelements, "integer array value", rb[6]);
    if (st != 0) return st;
    if (s.present(60)) {
      st = read_reals(s, 60, rb[3], nar, gar_arrayvaluesreal, own_reals);
      if (st != 0) return st;
    }
    st = append_file_values(gar_arrayvaluesreal, file_reals, std::int64_t{rb[3]} + own_reals, nar,
                            fw_numrealarrayelements, "real array value", rb[7]);
    if (st != 0) return st;
    if (s.present(61)) {
      int count = 0;
      st = read_texts(s, 61, rb[4], nac, w27, gar_arrayvalueschar, count);
      if (st != 0) return st;
      rb[8] = rb[4] + count;
    }
    if (skip_lists(s, 62, 63) != 0) return 1;
    if (s.present(64)) {
      st = read_texts(s, 64, q, na, 18, gar_arraynames, names[4]);
      if (st != 0) return st;
      q += names[4];
    }
    md_arraybase(m + 1) = q;
    if (s.present(65)) {
      st = read_ints(s, 65, pos, na, gar_arrayinfopointers.view(), pointers[4]);
      if (st != 0) return st;
      pos += pointers[4];
    }
    if (names[1] + names[2] + names[3] > 0 && !s.present(55)) {
      s.set_info("List 55 is missing: lists 52 to 54 name " + items(names[1] + names[2] + names[3], "array") +
                 ", whose descriptors it holds");
      return 2;
    }
    for (int g = 1; g <= 4; ++g) {
      const int key = g == 4 ? 65 : 55 + g;
      if (pointers[g] != names[g]) {
        count_fault(s, key, pointers[g], names[g],
                    "one for each name of list " + std::to_string(g == 4 ? 64 : 51 + g));
        return 2;
      }
    }
    if (names[3] > 0 && !s.present(61)) {
      s.set_info("List 61 is missing: list 54 names " + items(names[3], "character array") +
                 ", whose values it holds");
      return 2;
    }
    st = check_descriptor_lengths(s, rb[1], rb[5] - rb[1], first, pos);
    if (st != 0) return st;
    if (acd_arrays >= 1) {
      acda_updatearraypointers(acd_arrays, own_ints, own_reals, gar_arrayinfopointers.view(),
                               gar_arrayinfolist.view(), CTextVec1(gar_arraynames), rb[1], first, q, 18);
    }
    if (m > 1 && pos > first) {
      // Pointers and descriptors of this model become global positions.
      int words[8] = {rb[1], rb[2], rb[3], rb[4], nil, nai, nar, nac};
      SAPTUP(plat::Vec1<int>(words, 8), w27, first + 1, pos, gar_arrayinfolist.view(), gar_arrayinfopointers.view(),
             st);
      if (st != 0) return st;
    }
    return 0;
  };
  status = run();
  // Whatever happened, the next model's arrays follow this model's.
  for (int k = 1; k <= 4; ++k) rb[static_cast<std::size_t>(k)] = rb[static_cast<std::size_t>(k + 4)];
}

void LOADP(LoadSection& s, int& status) {
  status = 0;
  if (!s.present(66)) {
    s.set_info("List 66 is missing: every section holds it");
    status = 1;
    return;
  }
  const int start = hw(ldh::kAreaLimit);
  int count = 0;
  status = read_ints(s, 66, start - 1, dystor(), core(), count);
  if (status != 0) return;
  if (count != kIdCardItems) {
    status = count_fault(s, 66, count, kIdCardItems, "the items of every list 66");
    return;
  }
  for (int i = 0; i < 3; ++i) s.lists.fluid_touch[i] = gar_dynamiccoreint(start - 1 + 70 + i);
  for (int i = 0; i < 3 * kSkipColumns; ++i) {
    s.skip_table[static_cast<std::size_t>(i)] = gar_dynamiccoreint(start - 1 + 77 + i);
  }
}

std::int32_t ldq_integer_form(double v) {
  std::int32_t first_word = 0;
  std::memcpy(&first_word, &v, sizeof first_word);
  if (first_word == kUndefined) return kUndefined;
  // Out-of-range values take the machine's own result of a truncating conversion.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(std::trunc(v));
}

void LOADQ(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  if (!s.present(68)) {
    s.set_info("List 68 is missing: every section holds it");
    status = 1;
    return;
  }
  const int w10 = std::max(flag(fw_numcclocalreal), 0), w11 = std::max(flag(fw_numcclocalint), 0);
  const int w13 = std::max(flag(fw_numccglobalreal), 0), w14 = std::max(flag(fw_numccglobalint), 0);
  const int n = w10 + w11 + w13 + w14;
  std::vector<double> v(static_cast<std::size_t>(std::max(n, 0)), 0.0);
  int count = 0;
  SCOMDD(0, n, 68, s.unit, plat::Vec1<double>(v.data(), n), count, status);
  if (status != 0) return;
  // The main model carries every constant; a submodel at least its local ones.
  // A list of any other length leaves the constants unset: a load error.
  if (m == 1 && count != n) {
    status =
        count_fault(s, 68, count, n,
                    "the main model's constants, FLAGS words 10, 11, 13 and 14 = " + std::to_string(w10) + ", " +
                        std::to_string(w11) + ", " + std::to_string(w13) + " and " + std::to_string(w14));
    return;
  }
  if (m > 1 && count < w10 + w11) {
    s.set_info("List 68 holds " + items(count) + ", at least " + std::to_string(w10 + w11) +
               " expected: a submodel's local constants, FLAGS words 10 and 11 = " + std::to_string(w10) + " and " +
               std::to_string(w11));
    status = 1;
    return;
  }
  auto val = [&](int i) { return v[static_cast<std::size_t>(i - 1)]; };
  for (int j = 1; j <= w11 && j <= LOCI.rows(); ++j) {
    if (m <= LOCI.cols()) LOCI(j, m) = ldq_integer_form(val(j));
  }
  for (int j = 1; j <= w10 && j <= LOCR.rows(); ++j) {
    if (m <= LOCR.cols()) LOCR(j, m) = val(w11 + j);
  }
  if (m != 1) return;
  auto* gloi = reinterpret_cast<std::int32_t*>(&GLOI);
  auto* glor = reinterpret_cast<double*>(&GLOR);
  for (int j = 1; j <= w14 && j <= gcc_num_int; ++j) gloi[j - 1] = ldq_integer_form(val(w10 + w11 + j));
  for (int j = 1; j <= w13 && j <= gcc_num_real; ++j) glor[j - 1] = val(w10 + w11 + w14 + j);
}

void LOADEM(LoadSection& s, int& status) {
  status = 0;
  struct Kind {
    int key;
    plat::Array1<std::int32_t>* pairs;
    int cap;
    int* count;
  };
  const Kind kinds[] = {
      {69, &gar_linearcondnodepairs, 2 * flag(fw_numlinearconds), &s.lists.pair_words[0]},
      {70, &gar_radiativecondnodepairs, 2 * flag(fw_numradiativeconds), &s.lists.pair_words[1]},
      {71, &gar_fluidiccondnodepairs, 2 * flag(fw_numfluidicconds), &s.lists.pair_words[2]},
  };
  for (const auto& k : kinds) {
    *k.count = 0;
    if (!s.present(k.key)) continue;
    status = read_ints(s, k.key, 0, k.cap, k.pairs->view(), *k.count);
    if (status != 0) return;
  }
}

// Three per-node real lists implied by key 1, each holding tn values.
static void load_thermal_triple(LoadSection& s, int& status, const int (&keys)[3],
                                plat::Array1<double>* const (&arrays)[3]) {
  status = 0;
  if (!s.present(1)) return;
  const int base = md_thermalnodebase(s.m);
  for (int i = 0; i < 3; ++i) {
    int count = 0;
    status = read_reals(s, keys[i], base, flag(fw_numthermalnodes), *arrays[i], count);
    status = checked(s, status, keys[i], count, s.tn, "one for each node of list 1");
    if (status != 0) return;
  }
}

void LOADEN(LoadSection& s, int& status) {
  load_thermal_triple(s, status, {72, 73, 74},
                      {&gar_thermalnodeincidentfluxesalbedo, &gar_thermalnodeincidentfluxesplanet,
                       &gar_thermalnodeincidentfluxessolar});
}

void LOADTHERMALNODECOORDINATES(LoadSection& s, int& status) {
  load_thermal_triple(s, status, {96, 97, 98},
                      {&gar_thermalnodecoordsx, &gar_thermalnodecoordsy, &gar_thermalnodecoordsz});
}

void LOADNA(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m, nal = flag(fw_numnodealiases);
  const int base = md_nodealiasbase(m);
  if (!s.present(107)) {
    md_nodealiasbase(m + 1) = base;
    return;
  }
  int na = 0, count = 0;
  status = read_texts(s, 107, base, nal, 18, gar_nodealiasnames, na);
  if (status != 0) return;
  status = read_ints(s, 108, base, nal, gar_nodealiasnumbers.view(), count);
  status = checked(s, status, 108, count, na, "one for each name of list 107");
  if (status != 0) return;
  md_nodealiasbase(m + 1) = base + na;
}

void LOADC2(LoadSection& s, int& status) {
  status = 0;
  Group g{s, status, 25};
  g.step(LOADL, "USER CONSTANTS") && g.step(LOADM, "ARRAYS") && g.step(LOADP, "ID CARD INFO") &&
      g.skip(67, 67, "SKIP LIST 67") && g.step(LOADQ, "CONTROL CONSTANTS") && g.step(LOADEM, "LISTS 69-71") &&
      g.step(LOADEN, "ENTITIES QAI, QEI AND QSI") && g.skip(75, 95, "SKIP LISTS 75-106") &&
      g.step(LOADTHERMALNODECOORDINATES, "ENTITIES FX, FY & FZ") && g.skip(99, 106, "SKIP LISTS 99-106") &&
      g.step(LOADNA, "NODE ALIASES") && g.skip(109, 200, "SKIP LISTS 107-200");
}
