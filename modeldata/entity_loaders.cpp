// Section loaders of the model database (keys 1..244 of one submodel).
#include "modeldata/entity_loaders.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/file_services.h"
#include "core/global_records.h"
#include "modeldata/acda_arrays_load.h"
#include "modeldata/connection_lists.h"
#include "modeldata/global_arrays.h"
#include "modeldata/intermodel_links.h"
#include "modeldata/mdb_readers.h"

namespace {

int flag(int word) { return FLAGS(word); }

// The integer dynamic core and its load-time header words.
plat::Vec1<int> core() { return gar_dynamiccoreint.view(); }
int dystor() { return static_cast<int>(gar_dynamiccoreint.size()); }
// Returns a reference into the core, so assigning through hw rewrites the header word in place.
int& hw(int word) { return gar_dynamiccoreint(word); }

// One list of each kind at `base` with capacity `cap`; status of the reader.
int read_ints(const LoadSection& s, int key, int base, int cap, plat::Vec1<int> a, int& count) {
  int st = 0;
  SCOMII(base, cap, key, s.unit, a, count, st);
  return st;
}
int read_reals(const LoadSection& s, int key, int base, int cap, plat::Array1<double>& a, int& count) {
  int st = 0;
  SCOMDD(base, cap, key, s.unit, a.view(), count, st);
  return st;
}
template <std::size_t L>
int read_texts(const LoadSection& s, int key, int base, int cap, int item_len, plat::Array1<plat::Text<L>>& a,
               int& count) {
  int st = 0;
  SCOMZZ(base, cap, key, s.unit, item_len, TextVec1(a), count, st);
  return st;
}
// Steps over lists first..last using the section's list directory, so the next read finds the list
// it expects.
int skip_lists(const LoadSection& s, int first, int last) {
  int st = 0;
  SCOMSK(s.directory_view(), 2, kListKeys, first, last, s.unit, st);
  return st;
}

std::string items(std::int64_t n, std::string_view noun = "item") {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

// Status 1 of a list whose count differs from the count it must have, with
// the info that names both: "List 3 holds 1 item, 2 expected: one for each
// node of list 1" ("is missing" for a list the section does not hold).
int count_fault(LoadSection& s, int key, std::int64_t count, std::int64_t expected, std::string_view why) {
  // "is missing" appears only when the count is 0 and the section lacks the list; a present but
  // empty list reads "holds 0 items". Always returns 1.
  const std::string list = "List " + std::to_string(key);
  s.set_info((count != 0 || s.present(key) ? list + " holds " + items(count) + ", " : list + " is missing, ") +
             std::to_string(expected) + " expected: " + std::string(why));
  return 1;
}

// A list that must hold `expected` items: the reader's status, or 1 on a
// count mismatch (with its info).
int checked(LoadSection& s, int st, int key, int count, int expected, std::string_view why) {
  // A reader failure takes precedence over the count comparison, so its status and the reader's
  // recorded details survive.
  if (st != 0) return st;
  return count != expected ? count_fault(s, key, count, expected, why) : 0;
}

// The FLAGS word that sizes the array a list is read into (0: several,
// named by `words`) and the places one unit of it gives.
struct Room {
  int word;
  int per = 1;
  const char* words = nullptr;
};
Room room_of(int key) {
  // For example, key 70 gives {4, 2}: the radiative node pairs take 2 places per conductor counted
  // by FLAGS word 4, matching LOADEM's capacity 2 * flag(4).
  if (key <= 13 || (key >= 72 && key <= 74) || (key >= 96 && key <= 98)) return {1};
  if ((key >= 201 && key <= 218) || (key >= 231 && key <= 239)) return {32};
  if ((key >= 52 && key <= 54) || (key >= 56 && key <= 58) || key == 64 || key == 65) return {19};
  // clang-format off
  switch (key) {
    case 14: case 18: case 22: case 26: return {2};
    case 15: case 19: case 23: case 27: return {4};
    case 16: case 20: case 24: case 28: return {3};
    case 17: case 21: return {5};
    case 69: return {2, 2};
    case 70: return {4, 2};
    case 71: return {3, 2};
    case 34: return {5, 2};
    case 45: case 47: case 49: return {0, 1, "words 6, 7 and 9"};
    case 46: return {7};
    case 48: return {6};
    case 50: return {9};
    case 51: return {8};
    case 55: return {18};
    case 59: return {21};
    case 60: return {20};
    case 61: return {22};
    case 68: return {0, 1, "words 10, 11, 13 and 14"};
    case 107: case 108: return {40};
    case 219: return {33, 2};
    case 224: return {33, 5};
    default: return {33};  // 220 .. 228: one place per link
  }
  // clang-format on
}

// The info of the last list read that failed in the reader: the key or
// type it met, or the places its items would take beyond the room.
std::string list_fault_info() {
  const mdbr::ListFault& f = mdbr::last_list_fault();
  const std::string list = "List " + std::to_string(f.list);
  // Status 1 means the reader met the wrong key or a type of the wrong sign; status 2 means the
  // items overflowed their room. Any other status produces no text.
  if (f.status == 1) {
    if (f.found_key != f.expected) {
      return (f.chunk ? "Chunk " + std::to_string(f.expected) + " of " + list + " expected, a list keyed "
                      : list + " expected, list ") +
             std::to_string(f.found_key) + " found: the list directory and the lists of the file differ";
    }
    const char* kind = f.kind == 'c' ? "a character list has a type of 0 or less"
                                     : (f.kind == 'r' ? "a real list has a type of 0 or more (7 chunked)"
                                                      : "an integer list has a type of 0 or more (7 chunked)");
    return list + " has the type " + std::to_string(f.found_type) + (f.chunk ? " in a chunk" : "") + "; " + kind;
  }
  if (f.status != 2) return "";
  // Room is limit - first + 1 places, with 0 for a non-positive start or a negative difference.
  // For example, first 11 and limit 20 give 10 places.
  const std::int64_t first = f.first, places = first < 1 ? 0 : std::max<std::int64_t>(0, f.limit - first + 1);
  std::string text = list + (f.list == 35 ? " (the same-node list, read with the main model)" : "") + " holds " +
                     items(f.items) + ", room for " + std::to_string(places);
  // Lists 35 and 66 are read into the integer dynamic core, so the message points at the core's
  // work space and FLAGS word 28 rather than at a sized array.
  if (f.list == 35 || f.list == 66) {
    // Read into the load's work space in the integer dynamic core.
    if (f.list == 35)
      text += ": 2 for each word of the node-copy list, FLAGS word 25 = " + std::to_string(FLAGS(25));
    if (places < f.items && (f.list == 66 || places < 2LL * FLAGS(25)))
      text += "; the load's work space in the dynamic core (FLAGS word 28 = " + std::to_string(FLAGS(28)) +
              ") is too small for the counts of FLAGS words 1 to 4, 25, 32 and 33";
    return text;
  }
  // A first place above 1 means earlier models already filled first - 1 places of the same array.
  // The suffix is omitted for chunked lists.
  if (first > 1 && !f.chunk) text += " after the " + std::to_string(first - 1) + " of the models before";
  const Room room = room_of(f.list);
  if (room.word == 0) return text + " (FLAGS " + room.words + ")";
  text += " (FLAGS word " + std::to_string(room.word) + " = " + std::to_string(FLAGS(room.word));
  if (room.per > 1) text += ", " + std::to_string(room.per) + " places each" + (f.list == 224 ? ", and 1" : "");
  return text + ")";
}

// The per-node lists that follow a leading node-number list: each at `base`
// with capacity `cap`, each holding exactly n items.
struct NodeList {
  // The first non-null pointer among reals, t24 and t4 selects the reader; otherwise t1 is used.
  // The text pointer also fixes the item length (24, 4 or 1 characters).
  int key;
  plat::Array1<double>* reals = nullptr;
  plat::Array1<plat::Text<24>>* t24 = nullptr;
  plat::Array1<plat::Text<4>>* t4 = nullptr;
  plat::Array1<plat::Text<1>>* t1 = nullptr;
};

// `why` says what the count n is ("one for each node of list 1").
int read_node_list(LoadSection& s, const NodeList& l, int base, int cap, int n, std::string_view why) {
  int count = 0, st = 0;
  if (l.reals) st = read_reals(s, l.key, base, cap, *l.reals, count);
  else if (l.t24) st = read_texts(s, l.key, base, cap, 24, *l.t24, count);
  else if (l.t4) st = read_texts(s, l.key, base, cap, 4, *l.t4, count);
  else st = read_texts(s, l.key, base, cap, 1, *l.t1, count);
  // Every per-node list must hold exactly n items, so a short or long list stops the section with
  // status 1.
  return checked(s, st, l.key, count, n, why);
}

// A view of `room` words of the integer core from word `first`, cut at the
// core's end; empty when `first` lies outside the core.
plat::Vec1<int> core_from(std::int64_t first, std::int64_t room) {
  // For example, with a core of 100 words, first 90 and room 20 give a view of the 11 words
  // 90..100. Callers compare the view's size with what they need.
  if (first < 1 || first > dystor() || room < 1) return {};
  return core().from(first, std::min<std::int64_t>(room, dystor() - first + 1));
}

// Runs the steps of a group in order; the first failure writes its context,
// and its info when the step has not: what the list reader met.
struct Group {
  LoadSection& s;
  int& status;
  std::size_t width;
  // Returning false once status is set lets LOADC1, LOADC2 and LOADC3 chain steps with &&, so the
  // first failure stops all later reads.
  bool step(void (*loader)(LoadSection&, int&), std::string_view context) {
    if (status != 0) return false;
    // Clears the reader's recorded failure so that list_fault_info describes only this step.
    mdbr::clear_list_fault();
    loader(s, status);
    return done(context);
  }
  bool skip(int first, int last, std::string_view context) {
    if (status != 0) return false;
    mdbr::clear_list_fault();
    status = skip_lists(s, first, last);
    return done(context);
  }
  bool done(std::string_view context) {
    if (status == 0) return true;
    s.set_context(context, width);
    s.set_info(list_fault_info());
    return false;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Keys 1..44
// ---------------------------------------------------------------------------

void LOADE(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m, nt = flag(1);
  const int base = md_thermalnodebase(m);
  s.tn = 0;
  // Without list 1 the model has no thermal nodes. The next model's base equals this one, and s.tn
  // stays 0 for LOADJ and the coordinate lists.
  if (!s.present(1)) {
    md_thermalnodebase(m + 1) = base;
    return;
  }
  // s.tn receives the node count that every later per-node list of the section must match.
  status = read_ints(s, 1, base, nt, gar_thermalnodenums.view(), s.tn);
  if (status != 0) return;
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
    status = read_node_list(s, l, base, nt, s.tn, "one for each node of list 1");
    if (status != 0) return;
  }
  // Advances the next model's base only after every list succeeded, so a failed load leaves it
  // unset.
  md_thermalnodebase(m + 1) = base + s.tn;
}

void LOADF(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  struct Kind {
    int value_key, act_key;
    gar_ModelDirectorySlot slot;
    plat::Array1<double>* values;
    plat::Array1<plat::Text<1>>* acts;
    int cap;
  };
  const Kind kinds[] = {
      {14, 18, md_linearcondbase, &gar_linearconds, &gar_linearcondacts, flag(2)},
      {15, 19, md_radiativecondbase, &gar_radiativeconds, &gar_radiativecondacts, flag(4)},
      {16, 20, md_fluidiccondbase, &gar_fluidicconds, &gar_fluidiccondacts, flag(3)},
      {17, 21, md_vfaccondbase, &gar_vfacconds, &gar_vfaccondacts, flag(5)},
  };
  // Two passes: the first reads every value list and sets each kind's next-model base; the second
  // reads the flag lists at the same bases. The flags are checked against the bases the first pass
  // stored.
  for (const auto& k : kinds) {
    const int base = k.slot(m);
    int count = 0;
    if (s.present(k.value_key)) {
      status = read_reals(s, k.value_key, base, k.cap, *k.values, count);
      if (status != 0) return;
    }
    k.slot(m + 1) = base + count;
  }
  for (const auto& k : kinds) {
    int count = 0;
    if (s.present(k.act_key)) {
      status = read_texts(s, k.act_key, k.slot(m), k.cap, 1, *k.acts, count);
      if (status != 0) return;
    }
    // Example: 5 values and 4 flags give a count_fault that expects 5 for the flag list.
    if (k.slot(m) + count != k.slot(m + 1)) {
      status = count_fault(s, k.act_key, count, k.slot(m + 1) - k.slot(m),
                           "one for each value of list " + std::to_string(k.value_key));
      return;
    }
  }
}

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
      {22, md_linearcondbase, &gar_linearconds, flag(2), &s.gl},
      {23, md_radiativecondbase, &gar_radiativeconds, flag(4), &s.gr},
      {24, md_fluidiccondbase, &gar_fluidicconds, flag(3), &s.gf},
  };
  // Resets the counts so that LOADH and LOADI see 0 for any kind whose list is absent.
  s.gl = s.gr = s.gf = 0;
  for (const auto& k : kinds) {
    if (!s.present(k.key)) continue;
    // Inter-model conductor values are appended after this model's simple conductors and the
    // next-model base grows by their count. They therefore belong to model m's range, and LOADH
    // and LOADI locate them as the last count entries before slot(m + 1).
    status = read_reals(s, k.key, k.slot(m + 1), k.cap, *k.values, *k.count);
    if (status != 0) return;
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
  };
  const Kind kinds[] = {
      {26, md_linearcondbase, &gar_linearcondacts, flag(2), s.gl},
      {27, md_radiativecondbase, &gar_radiativecondacts, flag(4), s.gr},
      {28, md_fluidiccondbase, &gar_fluidiccondacts, flag(3), s.gf},
  };
  // A count mismatch does not stop the three lists (the file is still in
  // step); a failed read does, since the data record was left unread.
  for (const auto& k : kinds) {
    int count = 0;
    if (s.present(k.key)) {
      // Writes at slot(m + 1) - expected, the first of the values LOADG appended, so each flag
      // lines up with its value.
      const int st = read_texts(s, k.key, k.slot(m + 1) - k.expected, k.cap, 1, *k.acts, count);
      if (st != 0) {
        status = st;
        return;
      }
    }
    // Only a count mismatch sets status here, and later kinds never reset it, so any mismatch
    // still ends the step with status 1.
    if (count != k.expected)
      status = count_fault(s, k.key, count, k.expected, "one for each value of list " + std::to_string(k.key - 4));
  }
}

void LOADI(LoadSection& s, int& status) {
  using namespace ldh;
  status = 0;
  const int m = s.m;
  const std::int64_t gl = s.gl, gr = s.gr, gf = s.gf;
  // Each inter-model node pair takes 5 words of the core. need is the end of area A after its
  // growth, plus the words areas B and C already use, plus the growth of all three. If it passes
  // the area limit, nothing is moved.
  const std::int64_t need =
      std::int64_t{hw(kGlStart)} + hw(kGlUsed) + hw(kGrUsed) + hw(kGfUsed) + 5 * (gl + gr + gf);
  if (hw(kAreaLimit) < need) {
    // Reports how far the core falls short and suggests a DYSTOR rounded up past the next multiple
    // of 10000. For example, a core of 50000, need 62000 and limit 60000 give 52000 and a
    // suggested 60000.
    const std::int64_t short_by = std::int64_t{dystor()} + need - hw(kAreaLimit);
    const std::int64_t rounded = (short_by / 10000 + 1) * 10000;
    std::string msg = "Insufficient dynamic storage@Reading node pairs for inter-model links@Need at least " +
                      std::to_string(short_by) + " storage locations.<NL>" +
                      "Set DYSTOR on the $EXECUTION line of the main model:<NL>" +
                      "   $EXECUTION, DYSTOR = " + std::to_string(rounded) + "@" +
                      "Initialising model before solution";
    // Padded to the fixed message width of 350 that is passed with severity 4.
    msg.resize(350, ' ');
    status = 7;
    SETERX(msg, 4, 1, "LOADI ");
    return;
  }

  // Area B between the grown area A and the grown area C.
  std::int64_t b_start = hw(kGrStart);
  // Area B is kept between the end of the grown area A and the start of area C moved down by the
  // growth of B and C. For example, if A would end past B's start, B's start is pushed to that
  // end.
  if (b_start < std::int64_t{hw(kGlStart)} + hw(kGlUsed) + 5 * gl) {
    b_start = std::int64_t{hw(kGlStart)} + hw(kGlUsed) + 5 * gl;
  } else if (b_start > std::int64_t{hw(kGfStart)} - 5 * (gf + gr) - hw(kGrUsed)) {
    b_start = std::int64_t{hw(kGfStart)} - 5 * (gf + gr) - hw(kGrUsed);
  }
  if (b_start != hw(kGrStart)) {
    if (hw(kGrUsed) != 0) {
      // The records already in B are copied to the new start before the header word changes, so no
      // link recorded by an earlier model is lost.
      DBCOPI(dystor(), hw(kGrUsed), hw(kGrStart), static_cast<int>(b_start), core(), status);
      if (status != 0) return;
    }
    hw(kGrStart) = static_cast<int>(b_start);
  }

  // Reads one inter-model node-pair list into the area at `at`.
  auto read_links = [&](int key, std::int64_t at, std::int64_t n, int orientation, int first_cond) -> bool {
    // Each pair needs 5 words plus one extra; a view cut short at the core's end makes the read
    // fail without writing.
    plat::Vec1<int> work = core_from(at, 5 * n + 1);
    if (work.size() < 5 * n + 1) return false;
    int st = 0;
    mdbr::clear_list_fault();
    SGTLNK(static_cast<int>(work.size()), static_cast<int>(n), work, st, orientation, first_cond, m, key, s.unit);
    // A failure that left no recorded list fault is taken as a wrong item count, and the info
    // states the 4 integers per conductor the list must hold.
    if (st != 0 && mdbr::last_list_fault().status == 0)
      s.set_info("List " + std::to_string(key) + " must hold 4 integers for each value of list " +
                 std::to_string(key - 8) + ", " + std::to_string(4 * n) + " in all");
    return st == 0;
  };

  if (s.present(30)) {
    // The last gl linear conductors of the model are the inter-model ones LOADG appended, so the
    // first of them is slot(m + 1) - gl + 1.
    if (!read_links(30, std::int64_t{hw(kGlStart)} + hw(kGlUsed), gl, 0,
                    md_linearcondbase(m + 1) - static_cast<int>(gl) + 1)) {
      status = 1;
      return;
    }
    hw(kGlUsed) += static_cast<int>(5 * gl);
  } else if (gl > 0) {
    // A missing list is acceptable only when list 22 brought no values.
    status = count_fault(s, 30, 0, 4 * gl, "4 for each value of list 22");
    return;
  }

  if (s.present(31)) {
    if (!read_links(31, std::int64_t{hw(kGrStart)} + hw(kGrUsed), gr, 0,
                    md_radiativecondbase(m + 1) - static_cast<int>(gr) + 1)) {
      status = 1;
      return;
    }
    hw(kGrUsed) += static_cast<int>(5 * gr);
  } else if (gr > 0) {
    status = count_fault(s, 31, 0, 4 * gr, "4 for each value of list 23");
    return;
  }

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
    hw(kGfStart) = static_cast<int>(c_start);
  } else if (gf > 0) {
    status = count_fault(s, 32, 0, 4 * gf, "4 for each value of list 24");
  }
}

void LOADJ(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  const int base = md_vfaccondbase(m);
  // The number of view-factor conductors comes from the bases LOADF set, so LOADJ must run after
  // LOADF.
  const int nv = md_vfaccondbase(m + 1) - base;
  if (!s.present(34)) {
    if (nv != 0) status = count_fault(s, 34, 0, 2 * nv, "2 for each value of list 17");
    return;
  }
  int count = 0;
  // Two node numbers per conductor, so both the base and the capacity are doubled.
  status = read_ints(s, 34, 2 * base, 2 * flag(5), gar_vfaccondnodepairs.view(), count);
  if (status != 0) return;
  if (count != 2 * nv) {
    status = count_fault(s, 34, count, 2 * nv, "2 for each value of list 17");
    return;
  }
  if (count == 0) return;
  // The node numbers become global thermal node indices.
  const int tbase = md_thermalnodebase(m);
  // The conversion needs the thermal nodes LOADE read in this section. With none, or a node range
  // beyond the number array, the step fails with status 1.
  if (s.tn < 1 || tbase + s.tn > gar_thermalnodenums.size()) {
    status = 1;
    return;
  }
  SGVNOD(gar_vfaccondnodepairs.view().from(2 * base + 1, count), count,
         gar_thermalnodenums.view().from(tbase + 1, s.tn), s.tn, tbase, status);
}

// Key 35: the same-node list, read by the main model into the integer core
// at header word 8; other models skip it. Its first word is its length,
// which must lie within what was read (at least the two header pairs).
static void load_same_node_list(LoadSection& s, int& status) {
  status = 0;
  // Models other than the main one only skip the list, which keeps the reader in step.
  if (s.m != 1) {
    status = skip_lists(s, 35, 35);
    return;
  }
  const int start = hw(ldh::kSameNode);
  // Room: the generated program's bound on the node-copy list (two words per
  // copy-list word), never past the core.
  const std::int64_t room = 2 * std::int64_t{std::max(flag(25), 0)};
  // For example, start 1001 and FLAGS word 25 = 30 give room 60 and a cap of 1060, lowered to the
  // core's size when that is smaller.
  const int cap = static_cast<int>(std::min<std::int64_t>(std::int64_t{start} - 1 + room, dystor()));
  int count = 0;
  // Base start - 1 puts the first integer at the header's word, which is the word the length check
  // reads.
  status = read_ints(s, 35, start - 1, cap, core(), count);
  if (status != 0) return;
  // The list must hold at least 4 integers, and its first word, the stated length, must lie
  // between 4 and the count actually read.
  if (count < 4 || gar_dynamiccoreint(start) < 4 || gar_dynamiccoreint(start) > count) {
    s.set_info("List 35 (the same-node list, read with the main model) holds " + items(count, "integer") +
               " and gives its length as " + std::to_string(count >= 1 ? gar_dynamiccoreint(start) : 0) +
               ": at least 4, and no more than it holds");
    status = 1;
  }
}

void LOADC1(LoadSection& s, int& status) {
  status = 0;
  Group g{s, status, 24};
  // The steps follow the file's key order 1..44, and the skips keep the reader aligned. The order
  // is also a data dependency: LOADH and LOADI use LOADG's counts and bases, and LOADJ uses
  // LOADF's bases and LOADE's s.tn.
  g.step(LOADE, "NODAL PROPERTIES") && g.step(LOADF, "SIMPLE CONDUCTORS") &&
      g.step(LOADG, "INTER-MODEL COND VALUES") && g.skip(25, 25, "SKIP LIST 25") &&
      g.step(LOADH, "INTER-MODEL COND FLAGS") && g.skip(29, 29, "SKIP LIST 29") &&
      g.step(LOADI, "INTER-MODEL NODE PAIRS") && g.skip(33, 33, "SKIP LIST 33") && g.step(LOADJ, "GV NODE PAIRS") &&
      g.step(load_same_node_list, "SKIP LIST 35") && g.skip(36, 44, "SKIP LISTS 36-44");
}

// ---------------------------------------------------------------------------
// Keys 45..200
// ---------------------------------------------------------------------------

void LOADL(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  const int nr_all = flag(6), ni_all = flag(7), nce = flag(8), nc_all = flag(9), w27 = flag(27);
  // Total capacity of the name list, shared by real, integer and character constant names.
  const int ntot = nr_all + ni_all + nc_all;
  TextVec1 names(gar_userconstnames);
  const int p = md_realnamebase(m);

  // The file brings the integer-constant names first; they wait at the end
  // of the name list until the real-constant names are in.
  int ni = 0;
  if (s.present(45)) {
    // The file brings integer names first; they are read at the model's base and then parked at
    // the tail of the list. For example, with p = 10, ni = 2 and ntot = 100, they move from places
    // 11..12 to 99..100.
    status = read_texts(s, 45, p, ntot, 18, gar_userconstnames, ni);
    if (status != 0) return;
    if (ni > 0) {
      DBCOPZ(ntot, ni, p + 1, ntot - ni + 1, names, status);
      if (status != 0) return;
    }
  }
  {
    const int base = md_intuserconstbase(m);
    int count = 0;
    if (s.present(46)) {
      status = read_ints(s, 46, base, ni_all, gar_userconstvaluesint.view(), count);
      if (status != 0) return;
    }
    if (count != ni) {
      status = count_fault(s, 46, count, ni, "one for each name of list 45");
      return;
    }
    md_intuserconstbase(m + 1) = base + count;
  }

  int nr = 0;
  if (s.present(47)) {
    status = read_texts(s, 47, p, ntot, 18, gar_userconstnames, nr);
    if (status != 0) return;
  }
  // Continuing the example with nr = 3: the real names fill 11..13, the integer base becomes 13,
  // and the parked names return to 14..15.
  md_intnamebase(m) = p + nr;
  if (ni > 0) {
    DBCOPZ(ntot, ni, ntot - ni + 1, md_intnamebase(m) + 1, names, status);
    if (status != 0) return;
  }
  md_charnamebase(m) = md_intnamebase(m) + ni;
  {
    const int base = md_realuserconstbase(m);
    int count = 0;
    if (s.present(48)) {
      status = read_reals(s, 48, base, nr_all, gar_userconstvaluesreal, count);
      if (status != 0) return;
    }
    if (count != nr) {
      status = count_fault(s, 48, count, nr, "one for each name of list 47");
      return;
    }
    md_realuserconstbase(m + 1) = base + count;
  }

  int nc = 0;
  if (s.present(49)) {
    status = read_texts(s, 49, md_charnamebase(m), ntot, 18, gar_userconstnames, nc);
    if (status != 0) return;
  }
  const int next_names = md_charnamebase(m) + nc;
  // All three next-model name bases start where this model's names end; each model then sets its
  // own integer and character bases while loading.
  md_realnamebase(m + 1) = next_names;
  md_intnamebase(m + 1) = next_names;
  md_charnamebase(m + 1) = next_names;
  {
    const int base = md_charuserconstbase(m);
    int count = 0;
    if (s.present(50)) {
      status = read_ints(s, 50, base, nc_all, gar_userconstpointerschar.view(), count);
      if (status != 0) return;
    }
    if (count != nc) {
      status = count_fault(s, 50, count, nc, "one for each name of list 49");
      return;
    }
    md_charuserconstbase(m + 1) = base + count;
  }
  {
    const int base = md_charelementbase(m);
    int count = 0;
    if (s.present(51)) {
      // Each character value has the length FLAGS word 27 gives. Its count is not tied to list
      // 49's count, only its presence is.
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

void LOADM(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m;
  const int nil = flag(18), na = flag(19), nar = flag(20), nai = flag(21), nac = flag(22), w27 = flag(27);
  auto& rb = s.arraybases;
  // rb[5..8] hold the next model's bases and start equal to the current ones, so an absent list
  // leaves the next model starting where this one starts.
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

  auto run = [&]() -> int {
    int st = 0;
    for (int g = 1; g <= 3; ++g) {
      if (!s.present(51 + g)) continue;
      // Lists 52..54 put their array names one after another from q, and q moves past each group.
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
    {
      // The analysis-case file's integer values are appended after the database's own values. They
      // must fit within both FLAGS word 21 and the array, or the step fails with status 2 before
      // anything is written.
      const std::int64_t at = std::int64_t{rb[2]} + own_ints;
      const auto n = static_cast<std::int64_t>(file_ints.size());
      if (at + n > std::min<std::int64_t>(nai, gar_arrayvaluesint.size())) {
        s.set_info("The " + items(n, "integer array value") + " of the analysis-case file, after " +
                   std::to_string(at) + ", find room for " + std::to_string(std::max<std::int64_t>(0, nai - at)) +
                   " (FLAGS word 21 = " + std::to_string(nai) + ")");
        return 2;
      }
      // at counts used places, so the first file value goes to place at + 1.
      for (std::int64_t i = 0; i < n; ++i) gar_arrayvaluesint(at + 1 + i) = file_ints[static_cast<std::size_t>(i)];
      rb[6] = static_cast<int>(at + n);
    }
    if (s.present(60)) {
      st = read_reals(s, 60, rb[3], nar, gar_arrayvaluesreal, own_reals);
      if (st != 0) return st;
    }
    {
      const std::int64_t at = std::int64_t{rb[3]} + own_reals;
      const auto n = static_cast<std::int64_t>(file_reals.size());
      if (at + n > std::min<std::int64_t>(nar, gar_arrayvaluesreal.size())) {
        s.set_info("The " + items(n, "real array value") + " of the analysis-case file, after " +
                   std::to_string(at) + ", find room for " + std::to_string(std::max<std::int64_t>(0, nar - at)) +
                   " (FLAGS word 20 = " + std::to_string(nar) + ")");
        return 2;
      }
      for (std::int64_t i = 0; i < n; ++i) gar_arrayvaluesreal(at + 1 + i) = file_reals[static_cast<std::size_t>(i)];
      rb[7] = static_cast<int>(at + n);
    }
    if (s.present(61)) {
      int count = 0;
      st = read_texts(s, 61, rb[4], nac, w27, gar_arrayvalueschar, count);
      if (st != 0) return st;
      rb[8] = rb[4] + count;
    }
    // Lists 62 and 63 are not used here but must be passed over before list 64 is read.
    if (skip_lists(s, 62, 63) != 0) return 1;
    if (s.present(64)) {
      st = read_texts(s, 64, q, na, 18, gar_arraynames, names[4]);
      if (st != 0) return st;
      q += names[4];
    }
    // The next model's array base is set after list 64, so the fourth name group counts in this
    // model's range.
    md_arraybase(m + 1) = q;
    if (s.present(65)) {
      st = read_ints(s, 65, pos, na, gar_arrayinfopointers.view(), pointers[4]);
      if (st != 0) return st;
      pos += pointers[4];
    }
    // Names of lists 52 to 54 need list 55's descriptors; a model with such names and no list 55
    // fails with status 2.
    if (names[1] + names[2] + names[3] > 0 && !s.present(55)) {
      s.set_info("List 55 is missing: lists 52 to 54 name " + items(names[1] + names[2] + names[3], "array") +
                 ", whose descriptors it holds");
      return 2;
    }
    for (int g = 1; g <= 4; ++g) {
      const int key = g == 4 ? 65 : 55 + g;
      // Every name group needs exactly one pointer per name, in list 56, 57, 58 or 65
      // respectively.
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
    // Runs only when the analysis-case file supplies arrays for this submodel, with the counts of
    // the database's own values so that it can place the file's values after them.
    if (acd_arrays >= 1) {
      acda_updatearraypointers(acd_arrays, own_ints, own_reals, gar_arrayinfopointers.view(),
                               gar_arrayinfolist.view(), CTextVec1(gar_arraynames), rb[1], first, q, 18);
    }
    if (m > 1 && pos > first) {
      // Pointers and descriptors of this model become global positions.
      int words[8] = {rb[1], rb[2], rb[3], rb[4], nil, nai, nar, nac};
      // words passes the four current bases followed by the four capacities, FLAGS words 18, 21,
      // 20 and 22.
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
  // List 66 is read into the dynamic core starting at the area-limit header word, so its item k
  // lies at core word start - 1 + k.
  const int start = hw(ldh::kAreaLimit);
  int count = 0;
  status = read_ints(s, 66, start - 1, dystor(), core(), count);
  if (status != 0) return;
  if (count != kIdCardItems) {
    status = count_fault(s, 66, count, kIdCardItems, "the items of every list 66");
    return;
  }
  // Items 70..72 of the list fill fluid_touch, and items from 77 onward fill the 3 * kSkipColumns
  // skip table.
  for (int i = 0; i < 3; ++i) s.lists.fluid_touch[i] = gar_dynamiccoreint(start - 1 + 70 + i);
  for (int i = 0; i < 3 * kSkipColumns; ++i) {
    s.skip_table[static_cast<std::size_t>(i)] = gar_dynamiccoreint(start - 1 + 77 + i);
  }
}

std::int32_t ldq_integer_form(double v) {
  std::int32_t first_word = 0;
  // Compares the first four bytes of the double in memory with the undefined marker; memcpy reads
  // them without breaking aliasing rules.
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
  // Negative FLAGS words count as 0 so that n and the buffer size stay non-negative.
  const int w10 = std::max(flag(10), 0), w11 = std::max(flag(11), 0);
  const int w13 = std::max(flag(13), 0), w14 = std::max(flag(14), 0);
  const int n = w10 + w11 + w13 + w14;
  std::vector<double> v(static_cast<std::size_t>(std::max(n, 0)), 0.0);
  int count = 0;
  // The list is laid out as w11 local integers, w10 local reals, w14 global integers, then w13
  // global reals. For example, with 2, 3, 1 and 2 they occupy places 1-2, 3-5, 6 and 7-8.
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
  // A submodel needs only its local constants, so any count from w10 + w11 upward is accepted and
  // extra values are ignored.
  if (m > 1 && count < w10 + w11) {
    s.set_info("List 68 holds " + items(count) + ", at least " + std::to_string(w10 + w11) +
               " expected: a submodel's local constants, FLAGS words 10 and 11 = " + std::to_string(w10) + " and " +
               std::to_string(w11));
    status = 1;
    return;
  }
  auto val = [&](int i) { return v[static_cast<std::size_t>(i - 1)]; };
  // Writes stop at LOCI's rows and columns, so a FLAGS word larger than the table leaves the
  // excess values unused.
  for (int j = 1; j <= w11 && j <= LOCI.rows(); ++j) {
    if (m <= LOCI.cols()) LOCI(j, m) = ldq_integer_form(val(j));
  }
  for (int j = 1; j <= w10 && j <= LOCR.rows(); ++j) {
    if (m <= LOCR.cols()) LOCR(j, m) = val(w11 + j);
  }
  // Only the main model sets the global constants; submodels stop after their local columns.
  if (m != 1) return;
  auto* gloi = reinterpret_cast<std::int32_t*>(&GLOI);
  auto* glor = reinterpret_cast<double*>(&GLOR);
  // GLOI and GLOR are written as flat arrays of gcc_num_int integers and gcc_num_real reals, in
  // the order the list gives them.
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
      {69, &gar_linearcondnodepairs, 2 * flag(2), &s.lists.pair_words[0]},
      {70, &gar_radiativecondnodepairs, 2 * flag(4), &s.lists.pair_words[1]},
      {71, &gar_fluidiccondnodepairs, 2 * flag(3), &s.lists.pair_words[2]},
  };
  for (const auto& k : kinds) {
    *k.count = 0;
    if (!s.present(k.key)) continue;
    // Base 0: each section's pairs are written from the start of the arrays rather than appended
    // per model. The word counts are kept in s.lists.pair_words for later use.
    status = read_ints(s, k.key, 0, k.cap, k.pairs->view(), *k.count);
    if (status != 0) return;
  }
}

// Three per-node real lists implied by key 1, each holding tn values.
static void load_thermal_triple(LoadSection& s, int& status, const int (&keys)[3],
                                plat::Array1<double>* const (&arrays)[3]) {
  status = 0;
  // Without list 1 the model has no thermal nodes and its per-node lists are not read.
  if (!s.present(1)) return;
  const int base = md_thermalnodebase(s.m);
  for (int i = 0; i < 3; ++i) {
    int count = 0;
    status = read_reals(s, keys[i], base, flag(1), *arrays[i], count);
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
  const int m = s.m, nal = flag(40);
  const int base = md_nodealiasbase(m);
  if (!s.present(107)) {
    md_nodealiasbase(m + 1) = base;
    return;
  }
  int na = 0, count = 0;
  status = read_texts(s, 107, base, nal, 18, gar_nodealiasnames, na);
  if (status != 0) return;
  // List 108 is read without a presence check and must hold one node number per name at the same
  // base. LGTALI relies on this parallel layout.
  status = read_ints(s, 108, base, nal, gar_nodealiasnumbers.view(), count);
  status = checked(s, status, 108, count, na, "one for each name of list 107");
  if (status != 0) return;
  // Advances the next model's alias base only after both lists match, so LGTALI's slice for model
  // m ends there.
  md_nodealiasbase(m + 1) = base + na;
}

void LOADC2(LoadSection& s, int& status) {
  status = 0;
  Group g{s, status, 25};
  // Steps follow keys 45..200. The skips cover the lists between loaders, so each loader starts at
  // the list it expects.
  g.step(LOADL, "USER CONSTANTS") && g.step(LOADM, "ARRAYS") && g.step(LOADP, "ID CARD INFO") &&
      g.skip(67, 67, "SKIP LIST 67") && g.step(LOADQ, "CONTROL CONSTANTS") && g.step(LOADEM, "LISTS 69-71") &&
      g.step(LOADEN, "ENTITIES QAI, QEI AND QSI") && g.skip(75, 95, "SKIP LISTS 75-106") &&
      g.step(LOADTHERMALNODECOORDINATES, "ENTITIES FX, FY & FZ") && g.skip(99, 106, "SKIP LISTS 99-106") &&
      g.step(LOADNA, "NODE ALIASES") && g.skip(109, 200, "SKIP LISTS 107-200");
}

// ---------------------------------------------------------------------------
// Keys 201..244
// ---------------------------------------------------------------------------

void LOADEF(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m, nf_all = flag(32);
  const int base = md_fluidnodebase(m);
  if (!s.present(201)) {
    md_fluidnodebase(m + 1) = base;
    return;
  }
  int nf = 0;
  // nf is the fluid node count that each per-node list must match.
  status = read_ints(s, 201, base, nf_all, gar_fluidnodenums.view(), nf);
  if (status != 0) return;
  const NodeList lists[] = {
      {202, &gar_fluidnodeheattransferareas},
      {203, &gar_fluidnodehydraulicdiameters},
      {204, &gar_fluidnodelengths},
      {205, &gar_fluidnodepressures},
      {206, &gar_fluidnodespecenthalpies},
      {207, &gar_fluidnodetemps},
      {208, &gar_fluidnodewallroughnesses},
      {209, &gar_fluidnodeheatsources},
      {210, &gar_fluidnodemassflowsources},
      {211, &gar_fluidnodemasssourcespecenthalpies},
      {212, &gar_fluidnodemasssourcetemps},
      {213, &gar_fluidnodecoordsx},
      {214, &gar_fluidnodecoordsy},
      {215, &gar_fluidnodecoordsz},
      {216, nullptr, &gar_fluidnodefluidtypes},
      {217, nullptr, &gar_fluidnodelabels},
      {218, nullptr, nullptr, nullptr, &gar_fluidnodestatuses},
  };
  for (const auto& l : lists) {
    status = read_node_list(s, l, base, nf_all, nf, "one for each node of list 201");
    if (status != 0) return;
  }
  // The next model's fluid nodes begin after this model's, which is the range LOADFN later
  // recomputes from the two bases.
  md_fluidnodebase(m + 1) = base + nf;
}

// The status letters of the `links` mass-flow links after link `base`, read
// from list `key` (223 the model's own links, 228 those to other models):
// every kernel tells an active link ("A") from an inactive one ("I") and
// knows no other letter, so a link left without either (the list missing,
// or a wrong letter) fails the load, the info naming the link and the list.
static bool link_statuses_known(LoadSection& s, int key, int base, int links) {
  for (int l = 1; l <= links; ++l) {
    // The letters sit at base + l, the same places list 223 or 228 was read into.
    const std::string_view letter = gar_massflowlinkstatuses(base + l).view();
    if (letter == "A" || letter == "I") continue;
    // A model's own link is named by its node pair, words 2(base+l)-1 and 2(base+l) of the pair
    // array. An inter-model link is named by its record in list 224.
    const std::string link =
        key == 223 ? "Link " + std::to_string(l) + " of the model (nodes " +
                         std::to_string(gar_massflowlinkcondnodepairs(2 * (base + l) - 1)) + " to " +
                         std::to_string(gar_massflowlinkcondnodepairs(2 * (base + l))) + ")"
                   : "Link " + std::to_string(l) + " between models (record " + std::to_string(l) + " of list 224)";
    const std::string found = s.present(key) ? "has the status letter \"" + std::string(letter) + "\""
                                             : "has no status letter: list " + std::to_string(key) + " is missing";
    s.set_info(link + " " + found + "; list " + std::to_string(key) +
               " gives each link \"A\" (active) or \"I\" (inactive)");
    return false;
  }
  return true;
}

void LOADFF(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m, nl = flag(33);
  const int base = md_massflowlinkbase(m);
  if (!s.present(219)) {
    md_massflowlinkbase(m + 1) = base;
    return;
  }
  int words = 0;
  // Any reader failure becomes status 1 here, whatever status the reader returned.
  if (read_ints(s, 219, 2 * base, 2 * nl, gar_massflowlinkcondnodepairs.view(), words) != 0) {
    status = 1;
    return;
  }
  // The pair words are halved into a link count, so the next model's links start right after this
  // model's.
  md_massflowlinkbase(m + 1) = (2 * base + words) / 2;
  const int links = words / 2;
  int count = 0;
  // List 220 is read without a presence check and must hold one flow rate per node pair.
  status = read_reals(s, 220, base, nl, gar_massflowlinkflowrates, count);
  status = checked(s, status, 220, count, links, "one for each node pair of list 219");
  if (status != 0) return;
  status = skip_lists(s, 221, 221);
  if (status != 0) return;
  if (s.present(222)) {
    status = read_reals(s, 222, base, nl, gar_massflowlinkfittinglosses, count);
    status = checked(s, status, 222, count, links, "one for each node pair of list 219");
    if (status != 0) return;
  }
  if (s.present(223)) {
    status = read_texts(s, 223, base, nl, 1, gar_massflowlinkstatuses, count);
    status = checked(s, status, 223, count, links, "one for each node pair of list 219");
    if (status != 0) return;
  }
  // Runs even when list 223 is absent; each link must then already carry "A" or "I", and otherwise
  // the info says the list is missing.
  if (!link_statuses_known(s, 223, base, links)) status = 1;
}

void LOADGF(LoadSection& s, int& status) {
  using namespace ldh;
  status = 0;
  const int m = s.m, nl = flag(33);
  // Reset first so that an absent list 224 reports no inter-model link words.
  s.lists.mf_link_words = 0;
  if (!s.present(224)) return;
  // Records are appended after those already waiting in the mass-flow area of the core, so they
  // accumulate over the models.
  const std::int64_t at = std::int64_t{hw(kMfStart)} + hw(kMfWaiting);
  plat::Vec1<int> area = core_from(at, 5 * std::int64_t{nl} + 1);
  int st = 0;
  SCOMII(0, static_cast<int>(area.size()), 224, s.unit, area, s.lists.mf_link_words, st);
  // Each link takes 4 words of list 224 but 5 in the area. The read fails if the reader failed,
  // the core had no room at all, or at + 5 per link passes the area's limit.
  if (st != 0 || area.size() == 0 || hw(kMfLimit) < at + 5 * (s.lists.mf_link_words / 4)) {
    if (st == 0)
      s.set_info("List 224 holds " + items(s.lists.mf_link_words / 4, "link") + " between models, room for " +
                 std::to_string(std::max<std::int64_t>(0, (hw(kMfLimit) - at) / 5)) +
                 " in the load's work space (FLAGS word 33 = " + std::to_string(nl) + ")");
    status = 1;
    return;
  }
  // Inter-model link values go after the model's own links, whose end LOADFF stored as the next
  // model's base.
  const int base = md_massflowlinkbase(m + 1);
  int count = 0;
  if (s.present(225) && read_reals(s, 225, base, nl, gar_massflowlinkflowrates, count) != 0) status = 1;
  if (status == 0 && skip_lists(s, 226, 226) != 0) status = 1;
  if (status == 0 && s.present(227) && read_reals(s, 227, base, nl, gar_massflowlinkfittinglosses, count) != 0) {
    status = 1;
  }
  if (status == 0 && s.present(228) && read_texts(s, 228, base, nl, 1, gar_massflowlinkstatuses, count) != 0) {
    status = 1;
  }
  // The number of links checked is clipped to nl - base, the places left in the link arrays.
  if (status == 0 && !link_statuses_known(s, 228, base, std::min(s.lists.mf_link_words / 4, nl - base))) status = 1;
}

void LOADFN(LoadSection& s, int& status) {
  status = 0;
  const int m = s.m, nf_all = flag(32);
  const int base = md_fluidnodebase(m);
  // The fluid node count is recomputed from the bases LOADEF stored, so LOADEF must run first in
  // the same section.
  const int nf = md_fluidnodebase(m + 1) - base;
  if (nf != 0) {
    const NodeList lists[] = {
        {231, &gar_fluidnodevapourqualities},
        {232, nullptr, nullptr, &gar_fluidnodeflowregimes},
        {233, &gar_fluidnodeflowareas},
        {234, &gar_fluidnodevolumes},
        {235, &gar_fluidnoderelhumidities},
        {236, &gar_fluidnodemasssourcespechumidities},
        {237, &gar_fluidnodecompliances},
        {238, &gar_fluidnodevolumechangerates},
        {239, nullptr, nullptr, &gar_fluidnodestatedescriptors},
    };
    for (const auto& l : lists) {
      if (read_node_list(s, l, base, nf_all, nf, "one for each node of list 201") != 0) {
        status = 1;
        return;
      }
    }
  }
  // Lists 240..244 are skipped even when the model has no fluid nodes, so the reader stays aligned
  // for the next section.
  if (skip_lists(s, 240, 244) != 0) status = 1;
}

void LOADC3(LoadSection& s, int& status) {
  status = 0;
  Group g{s, status, 24};
  // Steps follow keys 201..244. LOADFF must precede LOADGF, whose values start at the link base
  // LOADFF sets, and LOADEF must precede LOADFN.
  g.step(LOADEF, "FLUID NODE PROPS") && g.step(LOADFF, "FLUID CONDUCTORS") &&
      g.step(LOADGF, "FLUID INTER-MODEL LINKS") && g.skip(229, 230, "SKIP LISTS 229-230 FLUID") &&
      g.step(LOADFN, "NEW FLUID NODE ENTITIES");
}
