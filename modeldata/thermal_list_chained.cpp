// The chained form of a model's thermal local list, for models whose
// conductors touch no fluid node: built straight into its place when every
// node of every pair is one of the model's thermal nodes and the list fits
// (the direct build), else stepwise through buckets per node. The two give
// the same words and node starts.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "modeldata/connection_lists.h"
#include "modeldata/list_build.h"
#include "modeldata/load_work.h"
#include "platform/process_state.h"

namespace {
// Set by pcs_stepwise_builds_only: every chained list built stepwise.
bool stepwise_only = false;
void reset_stepwise_only() { stepwise_only = false; }
}  // namespace

namespace listbuild {
namespace {

// The chained form of a model's thermal local list, written straight into
// out[0 .. cap): for each node n, its GL, GR and GF sub-lists, the GR one
// followed by the node's complete-matrix entries, each closed by (jump, 0)
// with the jump to the local position of the 0. One sub-list of kind k
// holds, in this order:
//   a. the conductors whose second node is n and whose first node lies
//      before it, ascending (n's chain);
//   b. the run of conductors, from a cursor that only moves forward, whose
//      first node is n;
//   c. for GF only, the rest of n's chain: conductors whose first node lies
//      after n.
// Entries whose neighbour is not a thermal node of the model are left out.
// The chains are kept as buckets by second node (a counting pass, then a
// fill in conductor order), so each node reads its own conductors in one
// run. Scratch, borrowed from the load's work space: per conductor its
// first node's position signed as the stored number and its second node's
// position (0 for a number that is not one of the model's nodes), the
// buckets' conductors with that signed position, and per node and kind the
// end of its bucket (counted a byte per node while the pairs are read).
// Each node's first word is written to starts[n - 1] as start_base + its
// local position + 1 (its place in the global list), when starts is given.
// Returns the length, or -1 when it does not fit.
std::int64_t chained_list_stepwise(const PairList (&kinds)[3], const int (&counts)[3], const NodeSlice& th,
                                   const NodeSlice& fl, const Buckets& matrix, int* out, std::int64_t cap,
                                   PairFault& fault, int* starts, int start_base) {
  const int ntm = th.n;
  std::int64_t total = 0;
  for (int k = 0; k < 3; ++k) total += counts[k];
  LoadWords end_words(LoadArea::Pointers, 3 * (static_cast<std::int64_t>(ntm) + 1));
  LoadWords conductor_words(LoadArea::Compact, 4 * total, LoadFill::Any);
  int* ends[3];    // ends[k][n]: end of node n's bucket, ends[k][n - 1] its start (ends[k][0] = 0)
  int* pos[3];     // pos[k][2(j-1)], [2(j-1) + 1]: signed first-node and second-node positions of conductor j
  int* bucket[3];  // bucket[k][2i], [2i + 1]: conductor and its signed first-node position
  {
    std::int64_t at = 0;
    for (int k = 0; k < 3; ++k) {
      ends[k] = end_words.data() + static_cast<std::int64_t>(k) * (ntm + 1);
      pos[k] = conductor_words.data() + 2 * at;
      bucket[k] = conductor_words.data() + 2 * total + 2 * at;
      at += counts[k];
    }
  }
  for (int k = 0; k < 3; ++k) {
    const PairList& pl = kinds[k];
    int* e = ends[k];
    int* p = pos[k];
    // Pairs come in order of first node: a number usually repeats. The
    // order the node loop below relies on is checked on the way, and a
    // node that is not thermal is looked for among the fluid nodes: such a
    // conductor needs the scanning form.
    int last_a = 0, last_pa = th.find(0);
    PairOrder order(k);
    // The counts by second node land all over the model: they are kept a
    // byte each in the kind's bucket words (filled only later), where a
    // large model's counts take a quarter of the cache that words would;
    // each wrap of a byte adds 256 to the node's word.
    const bool narrow = 8 * static_cast<std::int64_t>(counts[k]) >= static_cast<std::int64_t>(ntm) + 1;
    auto* const low = reinterpret_cast<unsigned char*>(bucket[k]);
    if (narrow) std::memset(low, 0, static_cast<std::size_t>(ntm) + 1);
    for (int j = 1; j <= counts[k]; ++j) {
      const int a = pl.a(j);
      if (a != last_a) {
        last_a = a;
        last_pa = th.find(a);
      }
      const int pa = last_pa, pb = th.find(pl.b(j));
      p[2 * j - 2] = a < 0 ? -pa : pa;
      p[2 * j - 1] = pb;
      if (pb != 0) {
        if (!narrow) ++e[pb];
        else if (++low[pb] == 0) e[pb] += 256;
      }
      if ((pa == 0 || pb == 0) && fl.n > 0 && (fl.find(a) != 0 || fl.find(pl.b(j)) != 0)) ++fault.fluid[k];
      order.see(j, pa, pb, fault);
    }
    // Bucket starts, then the fill moves each to its bucket's end.
    int run = 0;
    for (int n = 1; n <= ntm; ++n) {
      const int c = narrow ? e[n] + low[n] : e[n];
      e[n] = run;
      run += c;
    }
    int* bk = bucket[k];
    for (int j = 1; j <= counts[k]; ++j) {
      const int pb = p[2 * j - 1];
      if (pb == 0) continue;
      const int i = e[pb]++;
      bk[2 * i] = j;
      bk[2 * i + 1] = p[2 * j - 2];
    }
  }
  if (fault.any()) return -1;
  int cursor[3] = {1, 1, 1};
  std::int64_t w = 0;
  auto put = [&](int neighbour, int cond) {
    if (w + 2 > cap) return false;
    out[w] = neighbour;
    out[w + 1] = cond;
    w += 2;
    return true;
  };
  for (int n = 1; n <= ntm; ++n) {
    if (starts) starts[n - 1] = start_base + static_cast<int>(w) + 1;
    for (int k = 0; k < 3; ++k) {
      const PairList& pl = kinds[k];
      const int* p = pos[k];
      const int* bk = bucket[k];
      const int count = counts[k];
      const int b0 = ends[k][n - 1], b1 = ends[k][n];
      for (int i = b0; i < b1; ++i) {
        const int j = bk[2 * i], spa = bk[2 * i + 1], pa = spa < 0 ? -spa : spa;
        if (pa != 0 && pa < n && !put(pa, spa < 0 ? -j : j)) return -1;
      }
      int& cur = cursor[k];
      auto first_node = [&](int j) { return p[2 * j - 2] < 0 ? -p[2 * j - 2] : p[2 * j - 2]; };
      while (cur <= count && first_node(cur) < n) ++cur;
      while (cur <= count && first_node(cur) == n) {
        const int j = cur++;
        const int pb = p[2 * j - 1];
        if (pb != 0 && !put(pb, j * sgn(static_cast<long long>(pl.b(j)) * kSign[k]))) return -1;
      }
      if (kSign[k] < 0) {
        for (int i = b0; i < b1; ++i) {
          const int j = bk[2 * i], spa = bk[2 * i + 1], pa = spa < 0 ? -spa : spa;
          if (pa > n && !put(pa, spa < 0 ? -j : j)) return -1;
        }
      }
      if (k == 1) {
        bool fits = true;
        matrix.each(n, [&](int nb, int cd) { fits = fits && put(nb, cd); });
        if (!fits) return -1;
      }
      if (w + 2 > cap) return -1;
      out[w] = -static_cast<int>(w + 2);
      out[w + 1] = 0;
      w += 2;
    }
  }
  return w;
}

// The list of chained_list_stepwise, built in place when every node of
// every pair is one of the model's thermal nodes and the whole list fits:
// then parts a, b and c of a node's sub-list of kind k are, in conductor
// order, the conductors with second node n and first node before it, those
// with first node n, and those with second node n and first node after it.
// As the pairs ascend by first node, a pass in conductor order meets them in
// just that order, so one write position per node and kind takes both ends
// of each conductor to their final place. The pass over the pairs counts the
// entries per node and kind (a byte per node, as the stepwise builder does)
// and checks the pairs as that builder does; the node loop lays out each
// node's sub-lists, writing its start, the complete-matrix entries and the
// terminators; the last pass per kind puts the conductors in.
// Returns the length, -1 for a fault of the pairs (nothing written), or -2
// when the list is not of that case (nothing written either).
std::int64_t chained_list_direct(const PairList (&kinds)[3], const int (&counts)[3], const NodeSlice& th,
                                 const NodeSlice& fl, const Buckets& matrix, int* out, std::int64_t cap,
                                 PairFault& fault, int* starts, int start_base) {
  const int ntm = th.n;
  std::int64_t total = 0;
  for (int k = 0; k < 3; ++k) total += counts[k];
  const std::int64_t byte_words = (static_cast<std::int64_t>(ntm) + 4) / 4;
  LoadWords end_words(LoadArea::Pointers, 3 * (static_cast<std::int64_t>(ntm) + 1));
  LoadWords conductor_words(LoadArea::Compact, 2 * total + 3 * byte_words, LoadFill::Any);
  int* at[3];             // at[k][n]: entries of node n, then its write position
  int* pos[3];            // pos[k][2(j-1)], [2(j-1) + 1]: signed first-node and second-node positions
  unsigned char* low[3];  // low[k][n]: the low byte of node n's count
  {
    std::int64_t done = 0;
    for (int k = 0; k < 3; ++k) {
      at[k] = end_words.data() + static_cast<std::int64_t>(k) * (ntm + 1);
      pos[k] = conductor_words.data() + 2 * done;
      low[k] = reinterpret_cast<unsigned char*>(conductor_words.data() + 2 * total + k * byte_words);
      done += counts[k];
    }
  }
  bool whole = true;  // every node of every pair found
  std::int64_t entries = 0;
  for (int k = 0; k < 3; ++k) {
    const PairList& pl = kinds[k];
    int* e = at[k];
    int* p = pos[k];
    unsigned char* const lo = low[k];
    int last_a = 0, last_pa = th.find(0);
    PairOrder order(k);
    std::memset(lo, 0, static_cast<std::size_t>(ntm) + 1);
    // A count that wraps its byte adds 256 to the node's word.
    auto count = [&](int n) {
      if (++lo[n] == 0) e[n] += 256;
    };
    for (int j = 1; j <= counts[k]; ++j) {
      const int a = pl.a(j), b = pl.b(j);
      // Second nodes are scattered over the model: their table words are
      // fetched some pairs ahead.
      if (j + 16 <= counts[k]) th.prefetch(pl.b(j + 16));
      if (a != last_a) {
        last_a = a;
        last_pa = th.find(a);
      }
      const int pa = last_pa, pb = th.find(b);
      p[2 * j - 2] = a < 0 ? -pa : pa;
      p[2 * j - 1] = sgn(static_cast<long long>(b) * kSign[k]) < 0 ? -pb : pb;
      if (pa == 0 || pb == 0) {
        whole = false;
        if (fl.n > 0 && (fl.find(a) != 0 || fl.find(b) != 0)) ++fault.fluid[k];
      } else {
        count(pa);
        ++entries;
        if (pa != pb) {
          count(pb);
          ++entries;
        }
      }
      order.see(j, pa, pb, fault);
    }
  }
  if (fault.any()) return -1;
  const std::int64_t matrix_entries =
      matrix.start.empty() ? 0 : matrix.start[static_cast<std::size_t>(ntm) + 1] - matrix.start[1];
  const std::int64_t length = 2 * (entries + matrix_entries) + 6 * static_cast<std::int64_t>(ntm);
  if (!whole || length > cap) return -2;
  std::int64_t w = 0;
  for (int n = 1; n <= ntm; ++n) {
    if (starts) starts[n - 1] = start_base + static_cast<int>(w) + 1;
    for (int k = 0; k < 3; ++k) {
      const int c = at[k][n] + low[k][n];
      at[k][n] = static_cast<int>(w);
      w += 2 * static_cast<std::int64_t>(c);
      if (k == 1) {
        matrix.each(n, [&](int nb, int cd) {
          out[w] = nb;
          out[w + 1] = cd;
          w += 2;
        });
      }
      out[w] = -static_cast<int>(w + 2);
      out[w + 1] = 0;
      w += 2;
    }
  }
  // The kinds take turns by blocks of first nodes, so that the sub-lists
  // of a block's nodes are written while their words are in the cache.
  constexpr int kBlock = 1024;
  int next[3] = {1, 1, 1};
  for (int n0 = 1; n0 <= ntm; n0 += kBlock) {
    const int n1 = ntm - n0 < kBlock ? ntm + 1 : n0 + kBlock;
    for (int k = 0; k < 3; ++k) {
      int* const e = at[k];
      const int* const p = pos[k];
      const int count = counts[k];
      int j = next[k];
      for (; j <= count; ++j) {
        const int spa = p[2 * j - 2], spb = p[2 * j - 1];
        const int pa = spa < 0 ? -spa : spa, pb = spb < 0 ? -spb : spb;
        if (pa >= n1) break;
        // A conductor's second end lands anywhere in the list: its write
        // position is fetched 48 pairs ahead, the word it points to 24.
        if (j + 48 <= count) {
          const int sf = p[2 * (j + 48) - 1];
          __builtin_prefetch(e + (sf < 0 ? -sf : sf));
        }
        if (j + 24 <= count) {
          const int sf = p[2 * (j + 24) - 1];
          __builtin_prefetch(out + e[sf < 0 ? -sf : sf], 1);
        }
        int* to = out + e[pa];
        to[0] = pb;
        to[1] = spb < 0 ? -j : j;
        e[pa] += 2;
        if (pa != pb) {
          to = out + e[pb];
          to[0] = pa;
          to[1] = spa < 0 ? -j : j;
          e[pb] += 2;
        }
      }
      next[k] = j;
    }
  }
  return w;
}

}  // namespace

// The chained form of a model's thermal local list (see
// chained_list_stepwise), by the direct build where the list is of its case.
std::int64_t chained_list(const PairList (&kinds)[3], const int (&counts)[3], const NodeSlice& th,
                          const NodeSlice& fl, const Buckets& matrix, int* out, std::int64_t cap, PairFault& fault,
                          int* starts, int start_base) {
  if (!stepwise_only) {
    const std::int64_t w = chained_list_direct(kinds, counts, th, fl, matrix, out, cap, fault, starts, start_base);
    if (w != -2) return w;
  }
  return chained_list_stepwise(kinds, counts, th, fl, matrix, out, cap, fault, starts, start_base);
}

}  // namespace listbuild

void pcs_stepwise_builds_only(bool on) { stepwise_only = on; }

TNA_PROCESS_STATE("modeldata/thermal_list_chained", reset_stepwise_only)
