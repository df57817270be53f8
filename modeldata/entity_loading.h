// What the section loaders of the model database share: the integer core
// and its load-time header, the list readers with their refusals of a
// list's count, the per-node lists after a node-number list and the runner
// of a group's steps that writes a failure's context and info.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/global_records.h"
#include "modeldata/entity_loaders.h"
#include "modeldata/global_arrays.h"
#include "modeldata/mdb_readers.h"
#include "modeldata/status_letters.h"
#include "platform/array.h"
#include "platform/text.h"

namespace entload {

inline int flag(int word) { return FLAGS(word); }

// The integer dynamic core and its load-time header words.
inline plat::Vec1<int> core() { return gar_dynamiccoreint.view(); }
inline int dystor() { return static_cast<int>(gar_dynamiccoreint.size()); }
inline int& hw(int word) { return gar_dynamiccoreint(word); }

// One list of each kind at `base` with capacity `cap`; status of the reader.
int read_ints(const LoadSection& s, int key, int base, int cap, plat::Vec1<int> a, int& count);
int read_reals(const LoadSection& s, int key, int base, int cap, plat::Array1<double>& a, int& count);

template <std::size_t L>
inline int read_texts(const LoadSection& s, int key, int base, int cap, int item_len, plat::Array1<plat::Text<L>>& a,
                      int& count) {
  int st = 0;
  SCOMZZ(base, cap, key, s.unit, item_len, TextVec1(a), count, st);
  return st;
}
// Skips the lists first..last that the list directory marks present.
int skip_lists(const LoadSection& s, int first, int last);

// "n noun", the noun with an s unless n is 1.
std::string items(std::int64_t n, std::string_view noun = "item");

// Status 1 of a list whose count differs from the count it must have, with
// the info that names both: "List 3 holds 1 item, 2 expected: one for each
// node of list 1" ("is missing" for a list the section does not hold).
int count_fault(LoadSection& s, int key, std::int64_t count, std::int64_t expected, std::string_view why);

// A list that must hold `expected` items: the reader's status, or 1 on a
// count mismatch (with its info).
int checked(LoadSection& s, int st, int key, int count, int expected, std::string_view why);

// The info of the last list read that failed in the reader: the key or
// type it met, or the places its items would take beyond the room.
std::string list_fault_info();

// The per-node lists that follow a leading node-number list: each at `base`
// with capacity `cap`, each holding exactly n items.
struct NodeList {
  int key;
  plat::Array1<double>* reals = nullptr;
  plat::Array1<plat::Text<24>>* t24 = nullptr;
  plat::Array1<plat::Text<4>>* t4 = nullptr;
  plat::Array1<plat::Text<1>>* t1 = nullptr;
};

// `why` says what the count n is ("one for each node of list 1").
int read_node_list(LoadSection& s, const NodeList& l, int base, int cap, int n, std::string_view why);

// Status 1, with the info that names the entity, the list and the letter,
// at the first of the n letters a(base + 1 .. base + n) of list `key`
// outside the set of `kind` (`what` the kind of entity, "thermal node");
// entity(k) names item k ("Node 7 of the model"). A thermal node's "C" is
// taken here: whether the load ties the node is known only after the last
// model (the check of the tied nodes in LOADB).
template <class Entity>
int letters_known(LoadSection& s, int key, LetterKind kind, std::string_view what,
                  const plat::Array1<plat::Text<1>>& a, int base, int n, Entity entity) {
  for (int k = 1; k <= n; ++k) {
    const char c = a(base + k).c[0];
    if (letter_known(kind, c, true)) continue;
    s.set_info(letter_fault_info(kind, entity(k), what, c, "list " + std::to_string(key)));
    return 1;
  }
  return 0;
}

// A view of `room` words of the integer core from word `first`, cut at the
// core's end; empty when `first` lies outside the core.
plat::Vec1<int> core_from(std::int64_t first, std::int64_t room);

// Runs the steps of a group in order; the first failure writes its context,
// and its info when the step has not: what the list reader met.
struct Group {
  LoadSection& s;
  int& status;
  std::size_t width;
  bool step(void (*loader)(LoadSection&, int&), std::string_view context) {
    if (status != 0) return false;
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

}  // namespace entload
