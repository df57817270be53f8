/*
 * Wraps the shared section readers and turns their failures into the text kept in the section's
 * info. read_ints, read_reals and skip_lists pass the section's unit and list directory to the
 * readers and return their status. checked and count_fault compare the count a list gave with the
 * count expected and record the first mismatch. list_fault_info describes the reader's last
 * recorded fault, either a key or type mismatch (status 1) or a list too long for its room (status
 * 2), and uses room_of to name the FLAGS word that sized the array.
 */
#include "modeldata/entity_loading.h"

#include <algorithm>

namespace entload {

namespace {

// The FLAGS word that sizes the array a list is read into (0: several,
// named by `words`) and the places one unit of it gives.
struct Room {
  int word;
  int per = 1;
  const char* words = nullptr;
};
// Gives the FLAGS word that sizes a key's target array and how many places one unit gives. For
// example, key 69 gives two places per linear conductor. Any key not matched above falls to the
// default, which is one place per mass-flow link.
Room room_of(int key) {
  if (key <= 13 || (key >= 72 && key <= 74) || (key >= 96 && key <= 98)) return {fw_numthermalnodes};
  if ((key >= 201 && key <= 218) || (key >= 231 && key <= 239)) return {fw_numfluidnodes};
  if ((key >= 52 && key <= 54) || (key >= 56 && key <= 58) || key == 64 || key == 65) return {fw_numallarrays};
  // clang-format off
  switch (key) {
    case 14: case 18: case 22: case 26: return {fw_numlinearconds};
    case 15: case 19: case 23: case 27: return {fw_numradiativeconds};
    case 16: case 20: case 24: case 28: return {fw_numfluidicconds};
    case 17: case 21: return {fw_numvfacconds};
    case 69: return {fw_numlinearconds, 2};
    case 70: return {fw_numradiativeconds, 2};
    case 71: return {fw_numfluidicconds, 2};
    case 34: return {fw_numvfacconds, 2};
    case 45: case 47: case 49: return {0, 1, "words 6, 7 and 9"};
    case 46: return {fw_numintegeruserconstants};
    case 48: return {fw_numrealuserconstants};
    case 50: return {fw_numcharuserconstants};
    case 51: return {fw_numcharuserelements};
    case 55: return {fw_lenarrayinfolist};
    case 59: return {fw_numintegerarrayelements};
    case 60: return {fw_numrealarrayelements};
    case 61: return {fw_numchararrayelements};
    case 68: return {0, 1, "words 10, 11, 13 and 14"};
    case 107: case 108: return {fw_numnodealiases};
    case 219: return {fw_nummassflowlinks, 2};
    case 224: return {fw_nummassflowlinks, 5};
    default: return {fw_nummassflowlinks};  // 220 .. 228: one place per link
  }
  // clang-format on
}

}  // namespace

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
int skip_lists(const LoadSection& s, int first, int last) {
  int st = 0;
  SCOMSK(s.directory_view(), 2, kListKeys, first, last, s.unit, st);
  return st;
}

// For example, items(1, "item") gives "1 item" and items(3, "item") gives "3 items".
std::string items(std::int64_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

// Says "holds" when the list gave items or its directory word is set, else "is missing". For
// example, key 14 absent with 5 expected gives "List 14 is missing, 5 expected: ...". Only the
// first info of a section is kept, and the result is always status 1.
int count_fault(LoadSection& s, int key, std::int64_t count, std::int64_t expected, std::string_view why) {
  const std::string list = "List " + std::to_string(key);
  s.set_info((count != 0 || s.present(key) ? list + " holds " + items(count) + ", " : list + " is missing, ") +
             std::to_string(expected) + " expected: " + std::string(why));
  return 1;
}

// A failed read's status wins; the count is compared only after a clean read.
int checked(LoadSection& s, int st, int key, int count, int expected, std::string_view why) {
  if (st != 0) return st;
  return count != expected ? count_fault(s, key, count, expected, why) : 0;
}

std::string list_fault_info() {
  const mdbr::ListFault& f = mdbr::last_list_fault();
  const std::string list = "List " + std::to_string(f.list);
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
  // Gives the places from first to limit inclusive, or 0 when first is below 1 or limit is below
  // first. For example, first 11 and limit 40 give 30.
  const std::int64_t first = f.first, places = first < 1 ? 0 : std::max<std::int64_t>(0, f.limit - first + 1);
  std::string text = list + (f.list == 35 ? " (the same-node list, read with the main model)" : "") + " holds " +
                     items(f.items) + ", room for " + std::to_string(places);
  if (f.list == 35 || f.list == 66) {
    // Read into the load's work space in the integer dynamic core.
    if (f.list == 35)
      text +=
          ": 2 for each word of the node-copy list, FLAGS word 25 = " + std::to_string(FLAGS(fw_lennodecopylist));
    // The work-space note is added only when the room falls short of the items. For list 35 it is
    // also added when the room is under twice the node-copy length.
    if (places < f.items && (f.list == 66 || places < 2LL * FLAGS(fw_lennodecopylist)))
      text += "; the load's work space in the dynamic core (FLAGS word 28 = " + std::to_string(FLAGS(fw_dystor)) +
              ") is too small for the counts of FLAGS words 1 to 4, 25, 32 and 33";
    return text;
  }
  // A first above 1 means the earlier models already fill first-1 places. For example, first 11
  // adds "after the 10 of the models before".
  if (first > 1 && !f.chunk) text += " after the " + std::to_string(first - 1) + " of the models before";
  const Room room = room_of(f.list);
  if (room.word == 0) return text + " (FLAGS " + room.words + ")";
  text += " (FLAGS word " + std::to_string(room.word) + " = " + std::to_string(FLAGS(room.word));
  // Lists with several places per unit say how many. List 224 also names the one extra place.
  if (room.per > 1) text += ", " + std::to_string(room.per) + " places each" + (f.list == 224 ? ", and 1" : "");
  return text + ")";
}

// Picks the reader by the first target set, in the order reals, 24-, 4- and 1-character texts, and
// then requires exactly n items.
int read_node_list(LoadSection& s, const NodeList& l, int base, int cap, int n, std::string_view why) {
  int count = 0, st = 0;
  if (l.reals) st = read_reals(s, l.key, base, cap, *l.reals, count);
  else if (l.t24) st = read_texts(s, l.key, base, cap, 24, *l.t24, count);
  else if (l.t4) st = read_texts(s, l.key, base, cap, 4, *l.t4, count);
  else st = read_texts(s, l.key, base, cap, 1, *l.t1, count);
  return checked(s, st, l.key, count, n, why);
}

// Returns an empty view when first lies outside 1..dystor() or room is below 1. Otherwise it clips
// room to the end of the core: with dystor() 100, first 91 and room 20, the view has 10 words.
plat::Vec1<int> core_from(std::int64_t first, std::int64_t room) {
  if (first < 1 || first > dystor() || room < 1) return {};
  return core().from(first, std::min<std::int64_t>(room, dystor() - first + 1));
}

}  // namespace entload
