// Insertion of the inter-model links into the finished thermal and fluid
// connection lists.
//
// Insertion rewrites each connection-list array inside itself. The thermal
// list, when its link runs can be built, is rewritten in place from its last
// node back (lists only grow). Otherwise, and for the fluid list, the used
// part is first moved to the tail, then read from the tail while the new
// lists are written from the front. The chains give each node its link
// records directly.
#include "modeldata/intermodel_links.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "core/diagnostics.h"
#include "modeldata/global_arrays.h"
#include "modeldata/link_area.h"
#include "modeldata/load_work.h"
#include "modeldata/mdb_readers.h"

using namespace linkarea;

namespace {

// The start both insertions share. Bounds the work area (worklen) and the
// list array, moves the array's used part to its tail, where the pass reads
// it, and finds the link records of each kind. False when the sizes, the
// used count or the records do not fit.
struct Insertion {
  plat::Vec1<int> list;
  int len = 0, tail = 0;
  plat::Vec1<int> recs[3];
  int nrec[3] = {0, 0, 0};
};

bool begin_insertion(int& worklen, plat::Vec1<int> work, int lenarray, plat::Vec1<int> array, int used, int nnodes,
                     bool ptrs_fit, Insertion& ins) {
  worklen = static_cast<int>(std::min<std::int64_t>(worklen, work.size()));
  const int len = static_cast<int>(std::min<std::int64_t>(lenarray, array.size()));
  if (used < 0 || used > len || !heads_fit(worklen, nnodes) || !ptrs_fit) return false;
  ins.list = array.from(1, len);
  ins.len = len;
  ins.tail = len - used + 1;
  for (int t = 1; t <= 3; ++t) {
    if (!kind_records(work, worklen, t, ins.recs[t - 1], ins.nrec[t - 1])) return false;
    // A link is inserted at each end that is a node, naming the other end
    // as the neighbour: an end that is no node (a model word outside the
    // models left it unresolved) would become a neighbour that the list
    // reads as a jump or a node that does not exist.
    const plat::Vec1<const int> recs = ins.recs[t - 1];
    for (std::int64_t o = 0, end = std::int64_t{kRec} * ins.nrec[t - 1]; o < end; o += kRec) {
      const bool a = recs(o + 2) >= 1 && recs(o + 2) <= nnodes, b = recs(o + 4) >= 1 && recs(o + 4) <= nnodes;
      if (a != b) return false;
    }
  }
  return true;
}

// The frame both insertions share, for the `count` nodes of the list's kind
// (ptrs their list pointers): nothing to do without such nodes; status 11
// when the start refuses or insert(ins) finds the list malformed (false).
// worklen is bounded by the start before insert runs.
template <class Insert>
void run_insertion(int& worklen, plat::Vec1<int> work, int lenarray, plat::Vec1<int> array, int& used, int count,
                   int nnodes, plat::Vec1<int> ptrs, int& status, Insert insert) {
  status = 0;
  if (count <= 0) return;
  Insertion ins;
  if (!begin_insertion(worklen, work, lenarray, array, used, nnodes, ptrs.size() >= count, ins) || !insert(ins))
    status = 11;
}

// The end of a forward rewrite that stopped at word w: the words after the
// new lists are cleared and the used count is theirs.
void end_insertion(const Insertion& ins, int w, int& used) {
  std::fill(ins.list.data() + (w - 1), ins.list.data() + ins.len, 0);
  used = w - 1;
}

// Moves the used words 1..used of the list to its tail (from ins.tail), where
// the forward rewrite reads them.
bool move_to_tail(const Insertion& ins, int used) {
  if (used > 0 && ins.tail > 1) {
    int st = 0;
    DBCOPI(ins.len, used, 1, ins.tail, ins.list, st);
    if (st != 0) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Insertion into the thermal lists.
// ---------------------------------------------------------------------------

void SLKADD(plat::Vec1<const int> records, int kind, int end, int rec, int reclen, plat::Vec1<int> list, int& w,
            int& shift) {
  const std::int64_t o = static_cast<std::int64_t>(reclen) * (rec - 1);
  int cond = records(o + 5);
  if (end == 1 && kind == 5) cond = -cond;
  list(w) = end == 1 ? records(o + 4) : records(o + 2);
  list(w + 1) = cond;
  w += 2;
  shift += 2;
}

namespace {

// Appends the link entries of global node `node` for both ends; false when
// the write position would reach the unread words at r.
bool add_links(plat::Vec1<const int> records, plat::Vec1<const int> head1, plat::Vec1<const int> head2, int kind,
               int node, int nnodes, int reclen, int nrec, plat::Vec1<int> list, int& w, int r, int& shift,
               std::string_view routine) {
  if (nrec <= 0 || node < 1 || node > nnodes) return true;
  LoopGuard guard(routine);
  for (int e = 1; e <= 2; ++e) {
    int rec = (e == 1 ? head1 : head2)(node);
    while (rec >= 1 && rec <= nrec) {
      guard.pass();
      if (w + 1 >= r) return false;
      SLKADD(records, kind, e, rec, reclen, list, w, shift);
      rec = records(static_cast<std::int64_t>(reclen) * (rec - 1) + (e == 1 ? 1 : 3));
    }
  }
  return true;
}

// The link entries of every kind as the insertion takes them: by node in
// ascending order and, within a node, end 1's before end 2's, each in
// record order, which is the order of the node's chains. Built with a
// counting sort over the records once it is checked that the chains (heads
// and next words) are exactly those SLKNDS builds from the records' end
// nodes, so that reading the runs gives what walking the chains gives;
// otherwise the insertion walks the chains. A kind keeps its entries as
// (neighbour, conductor) pairs and, per node, where the node's entries end,
// so a node's entries are one block found without a search.
class LinkRuns {
 public:
  // Runs of the nodes lo..hi (nnodes = NT + NF); false when some chain is
  // not the one SLKNDS builds.
  bool build(const Insertion& ins, plat::Vec1<int> work, int worklen, int nnodes, int lo, int hi) {
    lo_ = lo;
    hi_ = hi;
    for (int t = 1; t <= 3; ++t)
      if (!build_kind(ins.recs[t - 1], ins.nrec[t - 1], head_column(work, worklen, nnodes, 2 * t - 1),
                      head_column(work, worklen, nnodes, 2 * t), t))
        return false;
    return true;
  }

  // Entries of every kind (the words the insertion adds are twice as many).
  std::int64_t total() const { return kinds_[0].n + kinds_[1].n + kinds_[2].n; }

  // The entries of kind t at `node` (lo..hi): their number and the first
  // of their (neighbour, conductor) pairs.
  std::int64_t count(int t, int node) const {
    const Kind& k = kinds_[t - 1];
    if (k.n == 0) return 0;
    return k.ends[node - lo_] - first_of(k, node);
  }
  const int* pairs(int t, int node) const {
    const Kind& k = kinds_[t - 1];
    return k.pairs + 2 * first_of(k, node);
  }

  // add_links from the runs.
  bool add(int t, int node, plat::Vec1<int> list, int& w, int r, int& shift, std::string_view routine) {
    if (node < lo_ || node > hi_) return true;
    const std::int64_t c = count(t, node);
    if (c == 0) return true;
    LoopGuard guard(routine);
    const int* x = pairs(t, node);
    for (std::int64_t k = 0; k < c; ++k, x += 2) {
      guard.pass();
      if (w + 1 >= r) return false;
      list(w) = x[0];
      list(w + 1) = x[1];
      w += 2;
      shift += 2;
    }
    return true;
  }

 private:
  struct Kind {
    std::optional<LoadWords> end_words, pair_words;  // taken in this order, given back in the reverse
    const int* ends = nullptr;                       // ends[v - lo]: one past node v's last entry
    const int* pairs = nullptr;                      // (neighbour, conductor) per entry
    std::int64_t n = 0;
  };

  std::int64_t first_of(const Kind& k, int node) const { return node > lo_ ? k.ends[node - 1 - lo_] : 0; }

  // Records a node word is fetched ahead of its use.
  static constexpr int kAhead = 32;
  static void fetch_node_word(const int* s, int v, int lo, int hi) {
    if (v >= lo && v <= hi) __builtin_prefetch(s + 2 * std::int64_t{v});
  }

  bool build_kind(plat::Vec1<const int> recs, int nrec, plat::Vec1<const int> head1, plat::Vec1<const int> head2,
                  int t) {
    Kind& kind = kinds_[t - 1];
    const int lo = lo_, hi = hi_;
    if (nrec <= 0 || hi < lo) return true;
    const std::int64_t span = std::int64_t{hi} - lo + 1;
    // Per end and node v = lo..hi, two words: while the records are checked,
    // the chain's first record so far and the node's record count; then
    // where the node's next entry of that end goes.
    LoadWords scratch(LoadArea::Pointers, 4 * span);
    int* node_words[2] = {scratch.data() - 2 * std::int64_t{lo}, scratch.data() + 2 * (span - lo)};
    for (int e = 1; e <= 2; ++e) {
      int* s = node_words[e - 1];
      const std::int64_t node_word = 2 * e, next_word = e == 1 ? 1 : 3;
      for (int rec = nrec; rec >= 1; --rec) {
        const std::int64_t o = kRec * (rec - 1LL);
        // The node words lie all over the model: each is fetched some
        // records ahead.
        if (rec > kAhead) fetch_node_word(s, recs(o - kRec * kAhead + node_word), lo, hi);
        const int v = recs(o + node_word);
        if (v < lo || v > hi) continue;
        const int next = recs(o + next_word);
        int* x = s + 2 * std::int64_t{v};
        if (x[0] != 0 ? next != x[0] : (next >= 1 && next <= nrec)) return false;
        x[0] = rec;
        ++x[1];
      }
    }
    // The heads, and each node's block: end 1's entries, then end 2's.
    kind.end_words.emplace(LoadArea::Compact, span, LoadFill::Any);
    int* ends = kind.end_words->data() - lo;
    int* s1 = node_words[0];
    int* s2 = node_words[1];
    int at = 0;
    for (int v = lo; v <= hi; ++v) {
      int* x1 = s1 + 2 * std::int64_t{v};
      int* x2 = s2 + 2 * std::int64_t{v};
      const int h1 = head1(v), h2 = head2(v);
      if (x1[0] != 0 ? h1 != x1[0] : (h1 >= 1 && h1 <= nrec)) return false;
      if (x2[0] != 0 ? h2 != x2[0] : (h2 >= 1 && h2 <= nrec)) return false;
      x1[0] = at;
      x2[0] = at + x1[1];
      at += x1[1] + x2[1];
      ends[v] = at;
    }
    kind.pair_words.emplace(LoadArea::Compact, 2LL * at, LoadFill::Any);
    int* out = kind.pair_words->data();
    for (int e = 1; e <= 2; ++e) {
      int* s = node_words[e - 1];
      const std::int64_t node_word = 2 * e, other_word = e == 1 ? 4 : 2;
      const bool negate = e == 1 && t == 3;
      for (int rec = 1; rec <= nrec; ++rec) {
        const std::int64_t o = kRec * (rec - 1LL);
        // The entry's place, too, is fetched ahead, from its node word.
        if (rec + kAhead <= nrec) fetch_node_word(s, recs(o + kRec * kAhead + node_word), lo, hi);
        if (rec + kAhead / 2 <= nrec) {
          const int u = recs(o + kRec * (kAhead / 2) + node_word);
          if (u >= lo && u <= hi) __builtin_prefetch(out + 2 * static_cast<std::int64_t>(s[2 * std::int64_t{u}]), 1);
        }
        const int v = recs(o + node_word);
        if (v < lo || v > hi) continue;
        const int cond = recs(o + 5);
        int* x = out + 2 * static_cast<std::int64_t>(s[2 * std::int64_t{v}]++);
        x[0] = recs(o + other_word);
        x[1] = negate ? -cond : cond;
      }
    }
    kind.ends = kind.end_words->data();
    kind.pairs = out;
    kind.n = at;
    return true;
  }

  Kind kinds_[3];
  int lo_ = 1, hi_ = 0;
};

// Moves the (node, conductor) pairs of a sub-list from word r down to word w
// up to its terminator pair (first word not positive), which is read and
// passed over but not written; v and c are the terminator's words. false
// when a pair would lie outside the list or the writing would catch up with
// the reading.
bool move_pairs(plat::Vec1<int> list, int& w, int& r, LoopGuard& guard, int& v, int& c) {
  const std::int64_t len = list.size();
  int* a = list.data();  // list(i) at a[i - 1]
  for (;;) {
    guard.pass();
    if (r < 1 || r + 1 > len) return false;
    // A run of whole entries moves as one block: the writing keeps the same
    // distance behind the reading for all of them, so one check serves.
    std::int64_t q = r;
    while (q + 1 <= len && a[q - 1] > 0) q += 2;
    if (q > r) {
      if (w < 1 || w + 1 >= r + 2) return false;
      std::memmove(a + (w - 1), a + (r - 1), static_cast<std::size_t>(q - r) * sizeof(int));
      w += static_cast<int>(q - r);
      r = static_cast<int>(q);
      continue;
    }
    v = list(r);
    c = list(r + 1);
    r += 2;
    if (w + 1 >= r) return false;
    if (v <= 0) return true;
    list(w) = v;
    list(w + 1) = c;
    w += 2;
  }
}

}  // namespace

namespace {

// SLKTRF, with the link entries from the runs when given.
void slktrf(plat::Vec1<const int> records, plat::Vec1<const int> head1, plat::Vec1<const int> head2, int kind,
            int node, int nnodes, int reclen, int nrec, plat::Vec1<int> list, int& w, int& r, int& nextstart,
            int& shift, int& status, LinkRuns* runs) {
  status = 0;
  const bool added =
      runs ? runs->add((kind + 1) / 2, node, list, w, r, shift, "SLKTRF")
           : add_links(records, head1, head2, kind, node, nnodes, reclen, nrec, list, w, r, shift, "SLKTRF");
  if (!added) {
    status = 11;
    return;
  }
  LoopGuard guard("SLKTRF");
  int v = 0, c = 0;
  if (!move_pairs(list, w, r, guard, v, c)) {
    status = 11;
    return;
  }
  // The terminator (jump, 0): the jump moves with the inserted words.
  if (v == 0 || c != 0 || v - shift != -(w + 1)) {
    status = 11;
    return;
  }
  list(w) = v - shift;
  list(w + 1) = 0;
  w += 2;
  if (kind == 5) nextstart = w;
}

}  // namespace

namespace {

// Positions of the first `need` terminators of the list a[0..used) into
// term[0..need): the nodes' lists follow one another from word 1, each
// sub-list a run of entries (first word positive) closed by its terminator
// (-(p + 1), 0) at its position p. false when a pair would pass `used`
// before the last of them is found or one of them is not such a
// terminator. The list is taken in blocks of pairs: every pair's position
// is written at the next free place of term, which only a terminator takes
// up, so finding them does not branch on where the sub-lists end; the
// block's terminators are checked after it. A block has no more pairs than
// terminators still wanted, so term is never written past need.
bool find_terminators(const int* a, std::int64_t used, std::int64_t need, int* term) {
  std::int64_t k = 0, p = 1;
  while (k < need) {
    if (p + 1 > used) return false;
    const std::int64_t pairs = std::min({(used - p + 1) / 2, need - k, std::int64_t{256}});
    const std::int64_t k0 = k, stop = p + 2 * pairs;
    for (; p + 6 < stop; p += 8) {
      const int v0 = a[p - 1], v1 = a[p + 1], v2 = a[p + 3], v3 = a[p + 5];
      term[k] = static_cast<int>(p);
      k += v0 <= 0;
      term[k] = static_cast<int>(p + 2);
      k += v1 <= 0;
      term[k] = static_cast<int>(p + 4);
      k += v2 <= 0;
      term[k] = static_cast<int>(p + 6);
      k += v3 <= 0;
    }
    for (; p < stop; p += 2) {
      term[k] = static_cast<int>(p);
      k += a[p - 1] <= 0;
    }
    bool bad = false;
    for (std::int64_t i = k0; i < k; ++i) {
      const std::int64_t q = term[i];
      bad |= ((a[q - 1] + q + 1) | a[q]) != 0;
    }
    if (bad) return false;
  }
  return true;
}

// Moves the words from..to - 1 (list(i) at a[i - 1]) up by `shift` words
// and gives the terminators among them, term[kfirst..klast], the jumps of
// their new positions.
void move_up(int* a, std::int64_t from, std::int64_t to, std::int64_t shift, const int* term, std::int64_t kfirst,
             std::int64_t klast) {
  if (shift == 0 || to <= from) return;
  std::memmove(a + (from + shift - 1), a + (from - 1), static_cast<std::size_t>(to - from) * sizeof(int));
  for (std::int64_t k = kfirst; k <= klast; ++k) {
    const std::int64_t q = term[k] + shift;
    a[q - 1] = static_cast<int>(-(q + 1));
  }
}

// The insertion of SLKCTR when the link entries come from the runs, done in
// place: as the lists only grow, the words are moved up by the words
// inserted before them, from the last node back, and each sub-list's link
// entries written in front of its own; the words between two sub-lists
// that receive links move as one block, no word is moved twice and nothing
// is moved to the tail first. The nodes' lists must follow one another from
// word 1, each sub-list closed by its terminator (-(p + 1), 0) at its
// position p; the words after node nt's list are dropped. The result is
// word for word that of the forward rewrite (SLKTRF per node and kind), the
// free words after the used part cleared as there. false when a list is
// malformed or the array is too short for the inserted entries.
bool rewrite_from_the_back(plat::Vec1<int> list, int len, int& used, int nt, plat::Vec1<int> ptrsold,
                           LinkRuns& runs) {
  int* a = list.data();  // list(i) at a[i - 1]
  // Sub-list k = 3 (n - 1) + t - 1 (node n, kind t) ends at its terminator
  // term[k] and starts after the previous one (node 1's first at word 1).
  const std::int64_t need = 3LL * nt;
  LoadWords term_words(LoadArea::Pointers, need, LoadFill::Any);
  int* term = term_words.data();
  if (!find_terminators(a, used, need, term)) return false;
  auto first = [&](std::int64_t k) -> std::int64_t { return k > 0 ? term[k - 1] + 2 : 1; };
  const std::int64_t end = term[need - 1] + 2;  // first word after node nt's list
  const std::int64_t inserted = 2 * runs.total();
  if (end - 1 + inserted > len) return false;
  // shift: the words inserted before the words still to move, which are
  // those up to `to` (exclusive), the terminators among them up to klast.
  std::int64_t shift = inserted, to = end, klast = need - 1;
  for (int n = nt; n >= 1; --n) {
    for (int t = 3; t >= 1; --t) {
      const std::int64_t c = runs.count(t, n);
      if (c == 0) continue;
      const std::int64_t k = 3LL * (n - 1) + t - 1, from = first(k);
      move_up(a, from, to, shift, term, k, klast);
      shift -= 2 * c;
      std::memcpy(a + (from + shift - 1), runs.pairs(t, n), static_cast<std::size_t>(2 * c) * sizeof(int));
      to = from;
      klast = k - 1;
    }
    ptrsold(n) = static_cast<int>(first(3LL * (n - 1)) + shift);
  }
  if (shift != 0) return false;
  const std::int64_t now_used = end - 1 + inserted;
  std::fill(a + now_used, a + len, 0);
  used = static_cast<int>(now_used);
  return true;
}

}  // namespace

void SLKTRF(plat::Vec1<const int> records, plat::Vec1<const int> head1, plat::Vec1<const int> head2, int kind,
            int node, int nnodes, int reclen, int nrec, plat::Vec1<int> list, int& w, int& r, int& nextstart,
            int& shift, int& status) {
  slktrf(records, head1, head2, kind, node, nnodes, reclen, nrec, list, w, r, nextstart, shift, status, nullptr);
}

void SLKCTR(ModelLists& lists, int& status) {
  const plat::Vec1<int> work = lists.core, pcsold = gar_pcsthermalold.view(), ptrsold = gar_pcsptrsthermalold.view();
  int worklen = static_cast<int>(work.size()), &used = lists.thfill;
  const int lenpcsold = lists.thsize, nt = lists.nt, nn = lists.nt + lists.nf;
  run_insertion(worklen, work, lenpcsold, pcsold, used, nt, nn, ptrsold, status, [&](const Insertion& ins) {
    LinkRuns runs;
    LinkRuns* by_runs = runs.build(ins, work, worklen, nn, 1, nt) ? &runs : nullptr;
    if (by_runs) return rewrite_from_the_back(ins.list, ins.len, used, nt, ptrsold, runs);
    if (!move_to_tail(ins, used)) return false;
    // shift counts the words inserted so far: a word's new position is its
    // old position plus the shift, and so is a jump's target.
    int shift = 0, st = 0;
    int r = ins.tail, w = 1, nextstart = 1;
    for (int n = 1; n <= nt; ++n) {
      ptrsold(n) = w;
      for (int t = 1; t <= 3; ++t) {
        const int kind = 2 * t - 1;
        slktrf(ins.recs[t - 1], head_column(work, worklen, nn, 2 * t - 1), head_column(work, worklen, nn, 2 * t),
               kind, n, nn, kRec, ins.nrec[t - 1], ins.list, w, r, nextstart, shift, st, by_runs);
        if (st != 0) return false;
      }
    }
    end_insertion(ins, w, used);
    return true;
  });
}

// ---------------------------------------------------------------------------
// Insertion into the fluid lists.
// ---------------------------------------------------------------------------

void SFLUPD(plat::Vec1<int> list, int& w, int& r, int& status) {
  status = 0;
  LoopGuard guard("SFLUPD");
  int v = 0, c = 0;
  if (!move_pairs(list, w, r, guard, v, c)) {
    status = 11;
    return;
  }
  // Terminator of sub-list 1: a jump to the very next word, which holds 0.
  if (v == 0 || c != 0) {
    status = 11;
    return;
  }
  list(w) = -(w + 1);
  list(w + 1) = 0;
  w += 2;
}

namespace {

// SFLTRF, with the link entries from the runs when given.
void sfltrf(plat::Vec1<const int> records, plat::Vec1<const int> head1, plat::Vec1<const int> head2, int kind,
            int node, int nnodes, int reclen, int nrec, plat::Vec1<int> list, int& w, int& r, int& shift,
            int& status, LinkRuns* runs) {
  status = 0;
  const std::int64_t len = list.size();
  LoopGuard guard("SFLTRF");
  for (;;) {
    guard.pass();
    if (r < 1 || r > len) {
      status = 11;
      return;
    }
    const int v = list(r);
    if (v == 0) {
      ++r;
      break;
    }
    if (v < 0 || r + 1 > len) {
      status = 11;
      return;
    }
    const int c = list(r + 1);
    r += 2;
    if (w + 1 >= r) {
      status = 11;
      return;
    }
    list(w) = v;
    list(w + 1) = c;
    w += 2;
  }
  const bool added =
      runs ? runs->add((kind + 1) / 2, node, list, w, r, shift, "SFLTRF")
           : add_links(records, head1, head2, kind, node, nnodes, reclen, nrec, list, w, r, shift, "SFLTRF");
  if (!added || w >= r) {
    status = 11;
    return;
  }
  list(w) = 0;
  ++w;
}

}  // namespace

void SFLTRF(plat::Vec1<const int> records, plat::Vec1<const int> head1, plat::Vec1<const int> head2, int kind,
            int node, int nnodes, int reclen, int nrec, plat::Vec1<int> list, int& w, int& r, int& shift,
            int& status) {
  sfltrf(records, head1, head2, kind, node, nnodes, reclen, nrec, list, w, r, shift, status, nullptr);
}

void SFLCTR(ModelLists& lists, int& status) {
  const plat::Vec1<int> work = lists.core, pcsfluid = gar_pcsfluid.view(), ptrsfluid = gar_pcsptrsfluid.view();
  int worklen = static_cast<int>(work.size()), &used = lists.flfill;
  const int lenpcsfluid = lists.flsize, nt = lists.nt, nf = lists.nf, nn = lists.nt + lists.nf;
  run_insertion(worklen, work, lenpcsfluid, pcsfluid, used, nf, nn, ptrsfluid, status, [&](const Insertion& ins) {
    if (!move_to_tail(ins, used)) return false;
    LinkRuns runs;
    LinkRuns* by_runs = runs.build(ins, work, worklen, nn, nt + 1, nt + nf) ? &runs : nullptr;
    int shift = 0, st = 0, r = ins.tail, w = 1;
    for (int j = 1; j <= nf; ++j) {
      ptrsfluid(j) = w;
      SFLUPD(ins.list, w, r, st);
      for (int t = 1; t <= 3 && st == 0; ++t) {
        sfltrf(ins.recs[t - 1], head_column(work, worklen, nn, 2 * t - 1), head_column(work, worklen, nn, 2 * t),
               2 * t - 1, nt + j, nn, kRec, ins.nrec[t - 1], ins.list, w, r, shift, st, by_runs);
      }
      if (st != 0) return false;
    }
    end_insertion(ins, w, used);
    return true;
  });
}
