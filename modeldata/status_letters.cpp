#include "modeldata/status_letters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "modeldata/status_changes.h"
#include "modeldata/submodel_refs.h"
#include "platform/process_state.h"
#include "platform/text.h"

namespace {

// The status generation at which every letter was last found known.
bool g_known = false;
std::uint64_t g_known_generation = 0;

// The copies of the letters the fluid-loop routines read at every pass (all
// but the GV conductors'), as last found known, by kind in the order of
// letter_kinds(); kept once a fluid-loop routine has asked for them
// (`kept`), by every walk that finds the letters known.
struct KeptLetters {
  bool kept = false;
  std::array<std::vector<char>, 7> letters;
};
KeptLetters g_kept;

void reset_known_letters() {
  g_known = false;
  g_known_generation = 0;
  g_kept = KeptLetters{};
}

constexpr std::string_view kFluidLetters = "FJRHUIOQSVK";

std::string_view set_text(LetterKind kind) {
  switch (kind) {
    case LetterKind::kThermalNode:
      return "\"D\" (solved), \"B\" (boundary) or \"X\" (inactive); \"C\" (tied) is the load's, for the nodes "
             "the same-node list ties";
    case LetterKind::kFluidNode:
      return "\"F\", \"J\", \"R\", \"H\", \"U\", \"I\", \"O\", \"Q\", \"S\", \"V\" or \"K\"";
    case LetterKind::kActivity: return "\"A\" (active) or \"I\" (inactive)";
  }
  return "";
}

// "has the status letter "Z"": the letter quoted when printable, a blank
// said in words (a box breaks its lines at blanks), any other by its code.
std::string has_letter(char c, std::string_view word) {
  const auto u = static_cast<unsigned char>(c);
  if (u == ' ') return "has a blank " + std::string(word) + " letter";
  if (u > 0x20 && u < 0x7f) return "has the " + std::string(word) + " letter \"" + std::string(1, c) + "\"";
  return "has the " + std::string(word) + " letter of character code " + std::to_string(u);
}

int count(int word) { return FLAGS(word) > 0 ? FLAGS(word) : 0; }

// The model's letters, kind by kind, as the run-time refusal walks them.
struct Letters {
  LetterKind kind;
  char common;  // the letter most entities of the kind hold, passed at once
  plat::Array1<plat::Text<1>>* letters;
  int count;
  const char* source;
  const char* what;  // the entity a letter belongs to
  int type;          // conductor or link type of CDSSMD; 0 for nodes
};

// The fatal box of letter `k` of `l`, which is outside its set.
void refuse(std::string_view routine, const Letters& l, int k) {
  std::string entity;
  if (l.type == 0) {
    // "Node 7 in main model": the node context MESBLD writes after a blank.
    std::string context(320, ' ');
    const int node = l.kind == LetterKind::kFluidNode ? count(fw_numthermalnodes) + k : k;
    MESBLD(node, plat::TextRef(context));
    const std::size_t first = context.find_first_not_of(' ');
    const std::size_t last = context.find_last_not_of(' ');
    if (first != std::string::npos) entity = context.substr(first, last - first + 1);
  } else {
    entity = conductor_context(k, l.type);
  }
  const bool activity = l.kind == LetterKind::kActivity && l.type != 5;
  std::string msg = std::string(activity ? "Unknown activity letter" : "Unknown status letter") +
                    "@Taking the status and activity letters of the model@" +
                    letter_fault_info(l.kind, entity, l.what, (*l.letters)(k).c[0], l.source);
  SETERX(msg, 4, kUnknownLetterCode, routine);
}

}  // namespace

bool letter_known(LetterKind kind, char c, bool tied) {
  switch (kind) {
    case LetterKind::kThermalNode: return c == 'D' || c == 'B' || c == 'X' || (c == 'C' && tied);
    case LetterKind::kFluidNode: return kFluidLetters.find(c) != std::string_view::npos;
    case LetterKind::kActivity: return c == 'A' || c == 'I';
  }
  return false;
}

std::string letter_fault_info(LetterKind kind, std::string_view entity, std::string_view what, char letter,
                              std::string_view source) {
  // Links carry status letters, conductors activity letters, though both
  // take "A" and "I".
  const bool activity = kind == LetterKind::kActivity && what != "link";
  return std::string(entity) + " " + has_letter(letter, activity ? "activity" : "status") + "; " +
         std::string(source) + " gives each " + std::string(what) + " " + std::string(set_text(kind));
}

namespace {

// The model's letters, kind by kind, in the order of the walks.
std::array<Letters, 7> letter_kinds() {
  return {{
      {LetterKind::kThermalNode, 'D', &gar_thermalnodestatuses, count(fw_numthermalnodes), "gar_thermalnodestatuses",
       "thermal node", 0},
      {LetterKind::kActivity, 'A', &gar_linearcondacts, count(fw_numlinearconds), "gar_linearcondacts",
       "GL conductor", 1},
      {LetterKind::kActivity, 'A', &gar_radiativecondacts, count(fw_numradiativeconds), "gar_radiativecondacts",
       "GR conductor", 2},
      {LetterKind::kActivity, 'A', &gar_fluidiccondacts, count(fw_numfluidicconds), "gar_fluidiccondacts",
       "GF conductor", 3},
      {LetterKind::kActivity, 'A', &gar_vfaccondacts, count(fw_numvfacconds), "gar_vfaccondacts", "GV conductor", 4},
      {LetterKind::kFluidNode, 'F', &gar_fluidnodestatuses, count(fw_numfluidnodes), "gar_fluidnodestatuses",
       "fluid node", 0},
      {LetterKind::kActivity, 'A', &gar_massflowlinkstatuses, count(fw_nummassflowlinks), "gar_massflowlinkstatuses",
       "link", 5},
  }};
}
// The kind of the GV conductors' letters in letter_kinds(): no fluid-loop
// routine reads them.
constexpr std::size_t kGvKind = 4;

// Letters of a kind held (an array shorter than its count, a model built by
// hand, holds no more).
int held(const Letters& l) { return l.letters->size() < l.count ? static_cast<int>(l.letters->size()) : l.count; }

// Whether letter k of l is in its set.
bool known_at(const Letters& l, int k) {
  const char c = (*l.letters)(k).c[0];
  // The copy of the loaded statuses is read only for a "C".
  const bool tied = l.kind == LetterKind::kThermalNode && c == 'C' && k <= gar_thermalnodestatusescopy.size() &&
                    gar_thermalnodestatusescopy(k).c[0] == 'C';
  return letter_known(l.kind, c, tied);
}

void keep_letters(const std::array<Letters, 7>& all) {
  static_assert(sizeof(plat::Text<1>) == 1);
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (k == kGvKind) continue;
    const std::size_t n = static_cast<std::size_t>(held(all[k]));
    std::vector<char>& copy = g_kept.letters[k];
    copy.resize(n);
    if (n > 0) std::memcpy(copy.data(), all[k].letters->data(), n);
  }
}

}  // namespace

void require_known_letters(std::string_view routine) {
  const std::array<Letters, 7> all = letter_kinds();
  for (const Letters& l : all) {
    const int n = held(l);
    // Eight letters at a time while they are all the common one (a letter
    // is one character), so that a run through the usual letters costs a
    // comparison per eight.
    const char* bytes = reinterpret_cast<const char*>(l.letters->data());
    const std::uint64_t common = 0x0101010101010101ULL * static_cast<unsigned char>(l.common);
    for (int k = 1; k <= n; ++k) {
      while (k + 7 <= n) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes + (k - 1), sizeof eight);
        if (eight != common) break;
        k += 8;
      }
      if (k > n) break;
      if ((*l.letters)(k).c[0] == l.common) continue;
      if (!known_at(l, k)) {
        refuse(routine, l, k);
        return;
      }
    }
  }
  g_known = true;
  g_known_generation = status_generation();
  if (g_kept.kept) keep_letters(all);
}

void require_known_letters_each_pass(std::string_view routine) {
  const std::array<Letters, 7> all = letter_kinds();
  bool same_sizes = g_kept.kept;
  for (std::size_t k = 0; k < all.size() && same_sizes; ++k)
    same_sizes = k == kGvKind || g_kept.letters[k].size() == static_cast<std::size_t>(held(all[k]));
  if (!g_known || g_known_generation != status_generation() || !same_sizes) {
    g_kept.kept = true;
    require_known_letters(routine);
    return;
  }
  // The letters as they stand against their copies: a comparison of whole
  // words, and a look at a letter only where one differs.
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (k == kGvKind) continue;
    std::vector<char>& copy = g_kept.letters[k];
    const char* now = reinterpret_cast<const char*>(all[k].letters->data());
    const std::size_t n = copy.size();
    if (n == 0 || std::memcmp(now, copy.data(), n) == 0) continue;
    for (std::size_t at = 0; at < n;) {
      const auto diff = std::mismatch(now + at, now + n, copy.data() + at);
      if (diff.first == now + n) break;
      const std::size_t i = static_cast<std::size_t>(diff.first - now);
      if (!known_at(all[k], static_cast<int>(i) + 1)) {
        refuse(routine, all[k], static_cast<int>(i) + 1);
        return;
      }
      copy[i] = now[i];
      at = i + 1;
    }
  }
}

std::string conductor_context(int index, int type) {
  const int m = CDSSMD(index, type);
  static constexpr gar_ModelDirectorySlot kSlots[] = {md_linearcondbase, md_radiativecondbase, md_fluidiccondbase,
                                                      md_vfaccondbase, md_massflowlinkbase};
  static constexpr const char* kNames[] = {"GL conductor ", "GR conductor ", "GF conductor ", "GV conductor ",
                                           "Link "};
  const int t = type >= 1 && type <= 5 ? type - 1 : 4;
  std::string text = kNames[t] + std::to_string(index - kSlots[t](m));
  if (m <= 1) return text + " in main model";
  plat::Text<256> path;
  int len = 0, ierr = 0;
  LSUBMD("ALL", m, len, plat::TextRef(path), ierr);
  return text + " in model " + std::string(gar_modelnames(m).trimmed()) + " (" + std::string(path.trimmed()) + ")";
}

TNA_PROCESS_STATE("modeldata/status_letters", reset_known_letters)
