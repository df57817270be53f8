/*
 * Keeps a record of the letters a transient routine solves with, all in one `letters` array
 * indexed by position: node letters first, then GL, GR and GF conductor activities, then watched
 * heaters. Beside it, `nodes` holds each node's class and `conductors` each conductor's activity.
 * `start` must run first: it sizes the node and conductor parts, reads them, and then appends
 * every heater already in the list, so `first_heater` and the heater positions depend on
 * `conductors` being sized. The `differing_*` and `read_heater*` calls then produce position lists
 * from the model. The other calls act only on those positions: `differs_at` checks them, `take`
 * reads them into the record, and `put` writes the record back to the model.
 */
#include "thermal/letter_watch.h"

#include <cstring>
#include <new>

#include "modeldata/global_arrays.h"
#include "thermal/scratch.h"

namespace {

// Only 'D' counts as solved and only 'X' or 'C' as absent; every other letter, including an
// unknown one, is a boundary.
unsigned char node_class(char c) {
  if (c == 'D') return ThLetterWatch::kSolved;
  if (c == 'X' || c == 'C') return ThLetterWatch::kAbsent;
  return ThLetterWatch::kBoundary;
}

// A conductor is active only for 'A'; any other letter reads as 0.
unsigned char activity(char c) { return c == 'A' ? 1 : 0; }

// The letter a heater's rule shows from the record's letter `from` at the
// present temperatures: an on/off thermostat's decision, or a proportional
// heater's regime.
char shown_by(const htr_HeaterRecord& h, char from) {
  // Only the mode-1 rule uses `from`, as its memory; a proportional heater's regime depends on the
  // temperatures alone.
  return static_cast<char>(h.transientMode == 1 ? htr_thermostat_decision(h, from) : htr_proportional_regime(h));
}

// The letter a heater holds: an on/off thermostat's state, or a
// proportional heater's regime at the present temperatures.
char held_by(const htr_HeaterRecord& h) {
  return static_cast<char>(h.transientMode == 1 ? h.thermostatState : htr_proportional_regime(h));
}

// Reads the activity letters of one kind into rec and letters from position
// at; true when one changed.
bool read_kind(std::vector<unsigned char>& rec, std::vector<char>& letters, std::size_t at, std::size_t nt,
               ThCLetters acts, int n) {
  bool moved = false;
  for (int m = 1; m <= n; ++m) {
    const char c = acts(m).c[0];
    const unsigned char a = activity(c);
    unsigned char& r = rec[at + static_cast<std::size_t>(m - 1)];
    // Change is judged by activity, not by the letter: 'X' replaced by 'Y' updates the stored
    // letter but does not set `moved`.
    if (r != a) moved = true;
    r = a;
    // A kind's letters start after the nodes and any earlier kinds: with nt = 10 and ngl = 3, GR
    // conductor 2 goes to rec[4] and letters[14].
    letters[nt + at + static_cast<std::size_t>(m - 1)] = c;
  }
  return moved;
}

// Calls f(k) for each k below n, in ascending order, at which the letters
// live[k] and seen[k] differ, comparing blocks of them at once: the record
// keeps each letter with its class, so a letter as it was read has the
// class the record holds and only the letters that changed need their
// class told.
template <class F>
void each_changed(const plat::Text<1>* live, const char* seen, int n, F&& f) {
  // `live` can only be read as plain chars because each element is one byte.
  static_assert(sizeof(plat::Text<1>) == 1);
  const char* now = reinterpret_cast<const char*>(live);
  constexpr int kBlock = 64;
  for (int k0 = 0; k0 < n; k0 += kBlock) {
    // The last block is shorter: for n = 150, the blocks start at 0, 64 and 128, and the last has
    // len 22.
    const int len = n - k0 < kBlock ? n - k0 : kBlock;
    // A block whose bytes all match is skipped, so a call in which nothing changed costs one
    // memcmp per 64 letters.
    if (std::memcmp(now + k0, seen + k0, static_cast<std::size_t>(len)) == 0) continue;
    for (int k = k0; k < k0 + len; ++k)
      if (now[k] != seen[k]) f(k);
  }
}

// Appends the positions of the conductors of one kind whose activity differs
// from the record.
void differing_kind(const std::vector<unsigned char>& rec, const std::vector<char>& letters, std::size_t at, int nt,
                    ThCLetters acts, int n, std::vector<int>& out) {
  const std::size_t first = static_cast<std::size_t>(nt) + at;
  each_changed(acts.data(), letters.data() + first, n, [&](int k) {
    // A letter that changed without changing activity, such as 'X' to 'Y', is not reported.
    if (activity(acts(k + 1).c[0]) != rec[at + static_cast<std::size_t>(k)]) out.push_back(static_cast<int>(first) + k);
  });
}

}  // namespace

void ThLetterWatch::start(const ThNetwork& net) {
  th_take_scratch(nodes, net.nt);
  const std::int64_t nc = static_cast<std::int64_t>(net.ngl) + net.ngr + net.ngf;
  th_take_scratch(conductors, nc);
  heaters.clear();
  shown.clear();
  // With `last_seen` null, `watch_new_heaters` walks the whole list from `mfirstheater` again.
  last_seen = nullptr;
  th_take_scratch(letters, net.nt + nc);
  read_nodes(net);
  read_conductors(net);
  std::vector<int> none;
  // Positions of the heaters found at start are not wanted, so they go into a discarded vector.
  watch_new_heaters(net, none);
}

bool ThLetterWatch::read_nodes(const ThNetwork& net) {
  bool moved = false;
  int count = 0;
  for (int i = 1; i <= net.nt; ++i) {
    const char l = net.tstat(i).c[0];
    const unsigned char c = node_class(l);
    unsigned char& r = nodes[static_cast<std::size_t>(i - 1)];
    // Nodes are compared by class, so 'X' to 'C' stores the new letter but reports no move.
    if (r != c) moved = true;
    r = c;
    letters[static_cast<std::size_t>(i - 1)] = l;
    if (c == kSolved) ++count;
  }
  // `solved` is recounted from scratch here; `take` keeps it up to date after that.
  solved = count;
  return moved;
}

bool ThLetterWatch::read_conductors(const ThNetwork& net) {
  const std::size_t nt = static_cast<std::size_t>(net.nt);
  // Each kind is read on its own line, so all three are updated even after an earlier one reports
  // a change.
  bool moved = read_kind(conductors, letters, 0, nt, net.glacts, net.ngl);
  if (read_kind(conductors, letters, static_cast<std::size_t>(net.ngl), nt, net.gracts, net.ngr)) moved = true;
  if (read_kind(conductors, letters, static_cast<std::size_t>(net.ngl) + net.ngr, nt, net.gfacts, net.ngf))
    moved = true;
  return moved;
}

void ThLetterWatch::differing_nodes(const ThNetwork& net, std::vector<int>& out) const {
  each_changed(net.tstat.data(), letters.data(), net.nt, [&](int k) {
    // Class is checked only where the letter changed; this relies on `letters` and `nodes`
    // agreeing at every node.
    if (node_class(net.tstat(k + 1).c[0]) != nodes[static_cast<std::size_t>(k)]) out.push_back(k);
  });
}

void ThLetterWatch::differing_conductors(const ThNetwork& net, std::vector<int>& out) const {
  differing_kind(conductors, letters, 0, net.nt, net.glacts, net.ngl, out);
  differing_kind(conductors, letters, static_cast<std::size_t>(net.ngl), net.nt, net.gracts, net.ngr, out);
  differing_kind(conductors, letters, static_cast<std::size_t>(net.ngl) + net.ngr, net.nt, net.gfacts, net.ngf, out);
}

void ThLetterWatch::read_heaters(const ThNetwork& net, std::vector<int>& out) {
  const std::size_t first = static_cast<std::size_t>(first_heater(net));
  for (std::size_t k = 0; k < heaters.size(); ++k) {
    const char from = letters[first + k];
    shown[k] = shown_by(*heaters[k], from);
    // Only `shown` is updated; the record letter stays until `take` or `put_heaters`.
    if (shown[k] != from) out.push_back(static_cast<int>(first + k));
  }
}

void ThLetterWatch::read_heater_states(const ThNetwork& net, std::vector<int>& out) {
  const std::size_t first = static_cast<std::size_t>(first_heater(net));
  for (std::size_t k = 0; k < heaters.size(); ++k) {
    shown[k] = held_by(*heaters[k]);
    if (shown[k] != letters[first + k]) out.push_back(static_cast<int>(first + k));
  }
}

void ThLetterWatch::watch_new_heaters(const ThNetwork& net, std::vector<int>& out) {
  // The walk resumes after the last heater seen, so a heater already looked at, watched or
  // skipped, is not visited again.
  htr_HeaterRecord* h = last_seen != nullptr ? last_seen->nextHeater : mfirstheater;
  try {
    for (; h != nullptr; h = h->nextHeater) {
      // `last_seen` advances past every heater, including those of other modes, which are skipped
      // below.
      last_seen = h;
      if (h->transientMode != 1 && h->transientMode != 2) continue;
      // The position is computed before `push_back`, so it is the index the new heater gets.
      out.push_back(first_heater(net) + static_cast<int>(heaters.size()));
      heaters.push_back(h);
      const char held = held_by(*h);
      shown.push_back(held);
      letters.push_back(held);
    }
  } catch (const std::bad_alloc&) {
    th_allocation_failed();
  }
}

htr_HeaterRecord* ThLetterWatch::heater_at(const ThNetwork& net, int pos) const {
  // Example: with nt = 10 and five conductors, position 17 gives k = 2; a node or conductor
  // position gives a negative k.
  const int k = pos - net.nt - static_cast<int>(conductors.size());
  return k >= 0 ? heaters[static_cast<std::size_t>(k)] : nullptr;
}

char ThLetterWatch::letter_at(const ThNetwork& net, int pos) const {
  if (pos < net.nt) return net.tstat(pos + 1).c[0];
  // A heater's letter is the one last read into `shown`, not a fresh evaluation of its rule.
  if (pos >= first_heater(net)) return shown[static_cast<std::size_t>(pos - first_heater(net))];
  // Example: with nt = 10, ngl = 3 and ngr = 2, position 15 gives m = 6, then 3 after subtracting
  // ngl, which is past ngr, so it is GF conductor 1.
  int m = pos - net.nt + 1;
  if (m <= net.ngl) return net.glacts(m).c[0];
  m -= net.ngl;
  if (m <= net.ngr) return net.gracts(m).c[0];
  return net.gfacts(m - net.ngr).c[0];
}

bool ThLetterWatch::differs(const ThNetwork& net, int pos, char l) const {
  const std::size_t nt = static_cast<std::size_t>(net.nt), heater0 = nt + conductors.size();
  const std::size_t p = static_cast<std::size_t>(pos);
  // Nodes are compared by class, conductors by activity, and heaters by the letter itself.
  return p < nt ? node_class(l) != nodes[p] : p < heater0 ? activity(l) != conductors[p - nt] : l != letters[p];
}

bool ThLetterWatch::differs_at(const ThNetwork& net, const std::vector<int>& at) const {
  for (const int pos : at)
    if (differs(net, pos, letter_at(net, pos))) return true;
  return false;
}

void ThLetterWatch::take(const ThNetwork& net, const std::vector<int>& at) {
  const std::size_t nt = static_cast<std::size_t>(net.nt), heater0 = nt + conductors.size();
  for (const int pos : at) {
    const char l = letter_at(net, pos);
    const std::size_t p = static_cast<std::size_t>(pos);
    letters[p] = l;
    if (p < nt) {
      const unsigned char c = node_class(l);
      // Adjusting by old and new class keeps the count right: D to X lowers it by one, and D to D
      // leaves it unchanged.
      if (nodes[p] == kSolved) --solved;
      if (c == kSolved) ++solved;
      nodes[p] = c;
    } else if (p < heater0) {
      conductors[p - nt] = activity(l);
    } else if (heaters[p - heater0]->transientMode == 1) {
      // A mode-1 heater then holds the taken state; a proportional heater's record changes only in
      // `letters`.
      heaters[p - heater0]->thermostatState = l;
    }
  }
}

void ThLetterWatch::put_letter(const ThNetwork& net, int pos, char letter) {
  if (htr_HeaterRecord* h = pos >= net.nt ? heater_at(net, pos) : nullptr) {
    if (h->transientMode == 1) h->thermostatState = letter;
    shown[static_cast<std::size_t>(pos - first_heater(net))] = letter;
    return;
  }
  int m = pos - net.nt + 1;
  // m below 1 means the position is a node.
  if (m < 1) {
    gar_thermalnodestatuses(pos + 1).c[0] = letter;
  } else if (m <= net.ngl) {
    gar_linearcondacts(m).c[0] = letter;
  } else if ((m -= net.ngl) <= net.ngr) {
    gar_radiativecondacts(m).c[0] = letter;
  } else {
    gar_fluidiccondacts(m - net.ngr).c[0] = letter;
  }
}

void ThLetterWatch::switch_heater_power(const ThNetwork& net, const std::vector<int>& at) const {
  for (const int pos : at)
    if (const htr_HeaterRecord* h = pos >= net.nt ? heater_at(net, pos) : nullptr)
      if (h->transientMode == 1) htr_switch_power(*h, letters[static_cast<std::size_t>(pos)], letter_at(net, pos));
}

void ThLetterWatch::put_heaters() {
  // Heater letters are the tail of `letters`, so this equals `first_heater` without needing the
  // network.
  const std::size_t first = letters.size() - heaters.size();
  for (std::size_t k = 0; k < heaters.size(); ++k) {
    if (heaters[k]->transientMode == 1) heaters[k]->thermostatState = letters[first + k];
    shown[k] = letters[first + k];
  }
}

void ThLetterWatch::count_regimes() const {
  const std::size_t first = letters.size() - heaters.size();
  for (std::size_t k = 0; k < heaters.size(); ++k)
    if (heaters[k]->transientMode == 2) htr_count_regime(*heaters[k], letters[first + k]);
}

void ThLetterWatch::put(const ThNetwork& net, const std::vector<int>& at) {
  // For a heater position, `put_letter` also resets `shown` to the record's letter.
  for (const int pos : at) put_letter(net, pos, letters[static_cast<std::size_t>(pos)]);
}
