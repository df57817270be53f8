// The thermal local list of one model (SPCSA): the chained form for models
// whose conductors touch no fluid node (thermal_list_chained.cpp), the
// scanning form for the others, with the complete radiative matrix of a
// model with view factors; and the refusals of node numbers and node pairs
// out of the order the builders follow.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/connection_lists.h"
#include "modeldata/global_arrays.h"
#include "modeldata/list_build.h"
#include "platform/text.h"

using namespace listbuild;

namespace {

// Complete radiative matrix entries: pair j (1..M) stored after the listed
// radiative pairs joins both its nodes with the conductor ngr + j. Adds 5 to
// errors for a pair with exactly one end among the model's nodes.
// Its scan follows each node's run of pairs with a cursor, so the pairs'
// order is checked as they are looked up (pair numbers of list 70).
void matrix_entries(const PairList& pl, int ngr, int mcount, const NodeSlice& th, Buckets& out, int& errors,
                    PairFault& fault) {
  const int ntm = th.n;
  std::vector<int> qa(static_cast<std::size_t>(mcount) + 1), qb(static_cast<std::size_t>(mcount) + 1);
  std::vector<int> head(static_cast<std::size_t>(ntm) + 1, 0), next(static_cast<std::size_t>(mcount) + 1, 0);
  PairOrder order(1);
  for (int j = 1; j <= mcount; ++j) {
    qa[j] = th.find(pl.a(ngr + j));
    qb[j] = th.find(pl.b(ngr + j));
    if ((qa[j] == 0) != (qb[j] == 0)) errors += 5;
    order.see(ngr + j, qa[j], qb[j], fault);
  }
  for (int j = mcount; j >= 1; --j) {
    if (qb[j] == 0 || qa[j] == 0) continue;
    next[j] = head[qb[j]];
    head[qb[j]] = j;
  }
  auto emit = [&](int n, int& cursor, auto&& put) {
    for (int j = head[n]; j != 0; j = next[j])
      if (qa[j] < n) put(qa[j], ngr + j);
    while (cursor <= mcount && qa[cursor] < n) ++cursor;
    while (cursor <= mcount && qa[cursor] == n) {
      const int j = cursor++;
      if (qb[j] != 0) put(qb[j], ngr + j);
    }
  };
  out.init(ntm);
  int cursor = 1;
  for (int n = 1; n <= ntm; ++n) emit(n, cursor, [&](int, int) { out.count(n); });
  out.finish_count();
  cursor = 1;
  for (int n = 1; n <= ntm; ++n) emit(n, cursor, [&](int nb, int c) { out.add(n, nb, c); });
}

// Scanning form, for models whose conductors touch fluid nodes: conductor k
// joins its first node (neighbour = second node, signed by second x s) and
// its second node (neighbour = first node), in index order; a neighbour is a
// thermal node p or a fluid node (ntm + p); a neighbour found in neither adds
// 5 to errors.
// Returns the number of the conductors that touch a fluid node.
int scanning_kind(const PairList& pl, int count, int s, const NodeSlice& th, const NodeSlice& fl, Buckets& out,
                  int& errors) {
  const int ntm = th.n;
  auto locate = [&](int node) {
    const int p = th.find(node);
    if (p) return p;
    const int q = fl.find(node);
    return q ? ntm + q : 0;
  };
  std::vector<int> na(static_cast<std::size_t>(count) + 1), nb(static_cast<std::size_t>(count) + 1);
  int touching = 0;
  for (int k = 1; k <= count; ++k) {
    na[k] = locate(pl.a(k));
    nb[k] = locate(pl.b(k));
    if (na[k] > ntm || nb[k] > ntm) ++touching;
  }
  out.init(ntm);
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 1; k <= count; ++k) {
      const bool a_here = na[k] >= 1 && na[k] <= ntm, b_here = nb[k] >= 1 && nb[k] <= ntm;
      if (a_here) {
        if (pass == 0) {
          if (nb[k] == 0) errors += 5;
          else out.count(na[k]);
        } else if (nb[k] != 0) {
          out.add(na[k], nb[k], k * sgn(static_cast<long long>(pl.b(k)) * s));
        }
      }
      if (b_here && na[k] != nb[k]) {
        if (pass == 0) {
          if (na[k] == 0) errors += 5;
          else out.count(nb[k]);
        } else if (na[k] != 0) {
          out.add(nb[k], na[k], k * sgn(pl.a(k)));
        }
      }
    }
    if (pass == 0) out.finish_count();
  }
  return touching;
}

// The diagnostic of SPCSA for a fault of the lists of model m that the
// builders rely on (fatal unless a severity is given).
void report_list_fault(int m, std::string_view problem, const std::string& info, int code, int severity = 4) {
  SETERX(std::string(problem) + "@Building the connection lists of model " +
             std::string(plat::trimmed(gar_modelnames(m).view())) + " (" + std::to_string(m) + ")@" + info +
             "@Loading the model database",
         severity, code, "SPCSA");
}

// Reports the first fault of a model's node-pair lists (the counts of the
// conductors touching fluid nodes before the order of the pairs); false
// when there is none. A count below the pairs' would leave conductors out
// of the fluid lists and is refused; a count above them only makes the
// scans run to the end of their pair lists, which loses nothing, and gets a
// warning naming the list.
bool report_pair_fault(int m, const PairFault& f, const PairList (&kinds)[3], plat::Vec1<const int> fluidcounts) {
  static constexpr const char* kKind[3] = {"GL", "GR", "GF"};
  auto stored = [&](int k) { return k + 1 <= fluidcounts.size() ? fluidcounts(k + 1) : 0; };
  auto list = [&](int k) { return "List " + std::to_string(69 + k) + " (" + kKind[k] + " node pairs): "; };
  auto pair = [&](int k, int j) {
    return "pair " + std::to_string(j) + " (" + std::to_string(kinds[k].a(j)) + ", " +
           std::to_string(kinds[k].b(j)) + ")";
  };
  auto counts = [&](int k) {
    return std::string(kKind[k]) + " conductors touching fluid nodes: " + std::to_string(stored(k)) +
           " by list 66 item " + std::to_string(70 + k) + ", " + std::to_string(f.fluid[k]) + " in list " +
           std::to_string(69 + k);
  };
  for (int k = 0; k < 3; ++k) {
    if (f.fluid[k] <= stored(k)) continue;
    report_list_fault(m, "Count of conductors touching fluid nodes is wrong", counts(k), 5);
    return true;
  }
  switch (f.what) {
    case PairFault::Unsorted:
      report_list_fault(m, "Conductor node pairs not sorted by first node",
                        list(f.kind) + pair(f.kind, f.pair) + " follows " + pair(f.kind, f.before) +
                            "; a list runs in ascending order of its first nodes",
                        3);
      return true;
    case PairFault::Reversed:
      report_list_fault(m, "Conductor node pair in reverse order",
                        list(f.kind) + pair(f.kind, f.pair) + "; a GL or GR pair names the lower node number first",
                        4);
      return true;
    case PairFault::None: break;
  }
  for (int k = 0; k < 3; ++k) {
    if (f.fluid[k] == stored(k)) continue;
    report_list_fault(m, "Count of conductors touching fluid nodes is too large",
                      counts(k) + "; the lists are scanned to their ends", 7, 2);
  }
  return false;
}

// Reports a slice of node numbers (list 1 thermal, 201 fluid) that does not
// ascend strictly; false when it does, or has no index (outside a load).
bool report_node_order(int m, const NodeSlice& slice, int list) {
  const int p = slice.index ? slice.index->out_of_order() : 0;
  if (p == 0) return false;
  report_list_fault(m, "Node numbers not in ascending order",
                    "List " + std::to_string(list) + (list == 1 ? " (thermal" : " (fluid") +
                        " node numbers): node " + std::to_string(slice.nums(p)) + " at position " +
                        std::to_string(p) + " follows node " + std::to_string(slice.nums(p - 1)) +
                        "; the numbers of a model ascend, each used once",
                    6);
  return true;
}

int kind_range(plat::Mat2<int> dir, int kind, int m) {
  const int slot = kind == 1 ? md_linearcondbase : kind == 2 ? md_radiativecondbase : md_fluidiccondbase;
  return dir(slot, m + 1) - dir(slot, m);
}

// The words of a chained list: 6 for each node and 2 for each end of a
// conductor at one of the model's nodes (a conductor from a node to itself
// is entered once), the complete radiative matrix included.
std::int64_t chained_words(const PairList (&kinds)[3], const int (&counts)[3], int mcount, const NodeSlice& th) {
  std::int64_t words = 6LL * th.n;
  for (int k = 0; k < 3; ++k) {
    const int n = k == 1 ? counts[k] + mcount : counts[k];
    for (int j = 1; j <= n; ++j) {
      const int a = th.find(kinds[k].a(j)), b = th.find(kinds[k].b(j));
      if (a != 0 && b != 0) words += a == b ? 2 : 4;
    }
  }
  return words;
}

}  // namespace

void SPCSA(ModelLists& l, int& status) {
  const int m = l.m;
  int& fill = l.thfill;
  int& locallen = l.thlen;
  const plat::Vec1<const int> fluidcounts(l.fluid_touch, 3);
  status = 0;
  locallen = 0;
  l.chained = {};
  const NodeSlice th = thermal_slice(l);
  const NodeSlice fl = fluid_slice(l);
  // Every look-up of a node bisects the model's node numbers.
  if (report_node_order(m, th, 1) || report_node_order(m, fl, 201)) {
    status = 4;
    return;
  }
  const int ntm = th.n;
  l.thwords = 6 * std::max(ntm, 0);  // a node without entries: its three terminators
  PairList kinds[3];
  plat::Array1<std::int32_t>* pair_arrays[3] = {&gar_linearcondnodepairs, &gar_radiativecondnodepairs,
                                                &gar_fluidiccondnodepairs};
  int bad_pairs = -1;  // the first kind whose pair list is no list of pairs
  for (int k = 0; k < 3 && bad_pairs < 0; ++k)
    if (!pair_list(*pair_arrays[k], l.pair_words[k], kinds[k])) bad_pairs = k;
  const bool pairs_ok = bad_pairs < 0;
  // The counts of the conductors that touch fluid nodes choose the builder
  // here and bound the fluid list's scan: they must be those of the pairs.
  PairFault fault;
  auto refused = [&] {
    if (!report_pair_fault(m, fault, kinds, fluidcounts)) return false;
    status = 4;
    return true;
  };
  if (ntm <= 0) {
    // No thermal list; the counts still decide the fluid list.
    if (pairs_ok && fl.n > 0) {
      Buckets none;
      int errors = 0;
      for (int k = 0; k < 3; ++k)
        fault.fluid[k] = scanning_kind(kinds[k], kinds[k].n, kSign[k], th, fl, none, errors);
      refused();
    }
    return;
  }

  auto fail = [&](const std::string& info) {
    report_build_failure("Failed to create PCS for model ", m, "SPCSA", info);
    status = 4;
  };
  static constexpr const char* kKind[3] = {"GL", "GR", "GF"};
  auto pairs_of = [&](int k) { return "List " + std::to_string(69 + k) + " (" + kKind[k] + " node pairs) holds "; };
  if (!pairs_ok) {
    fail(pairs_of(bad_pairs) + std::to_string(l.pair_words[bad_pairs]) +
         " integers: 2 for each conductor, within the " + std::to_string(pair_arrays[bad_pairs]->size()) +
         " its array holds");
    return;
  }
  // The complete radiative matrix of a model with view factors: its
  // NTm (NTm - 1) / 2 conductors end the model's own GR range, so every
  // local index, listed or matrix, stays within the range.
  const std::int64_t mfull = list_present(l.listdir, 2, 34) ? static_cast<std::int64_t>(ntm) * (ntm - 1) / 2 : 0;
  if (mfull > kinds[1].n) {
    fail(pairs_of(1) + std::to_string(kinds[1].n) + " pairs, fewer than the " + std::to_string(mfull) +
         " of the complete radiative matrix of the model's " + std::to_string(ntm) +
         " thermal nodes, which its GV conductors (list 34) ask for");
    return;
  }
  const int mcount = static_cast<int>(mfull);
  const int counts[3] = {kinds[0].n, kinds[1].n - mcount, kinds[2].n};
  for (int k = 0; k < 3; ++k) {
    const int range = kind_range(l.directory, k + 1, m);
    if (kinds[k].n > range) {
      fail(pairs_of(k) + std::to_string(kinds[k].n) + " pairs, more than the " + std::to_string(range) + " " +
           kKind[k] + " conductors of the model (lists " + std::to_string(14 + k) + " and " +
           std::to_string(22 + k) + ")");
      return;
    }
  }
  if (counts[0] == 0 && counts[1] == 0 && counts[2] == 0 && mcount == 0) {
    refused();
    return;
  }

  long long touching = 0;
  for (int k = 1; k <= 3 && k <= fluidcounts.size(); ++k) touching += fluidcounts(k);
  const bool chained = touching == 0;

  int errors = 0;
  Buckets sub[3], matrix;
  if (!chained)
    for (int k = 0; k < 3; ++k)
      fault.fluid[k] = scanning_kind(kinds[k], counts[k], kSign[k], th, fl, sub[k], errors);
  if (mcount > 0) matrix_entries(kinds[1], counts[1], mcount, th, matrix, errors, fault);
  if (errors > 10) {
    fail(std::to_string(errors / 5) +
         " node pairs of lists 69 to 71 join a node of the model to a node it does not hold; more than 2 are "
         "refused");
    return;
  }
  if (!chained && refused()) return;

  if (chained) {
    // Straight into the list array, at fill + 1 and within its first
    // FLAGS(fw_lenpcsthermalold) words.
    const std::int64_t len = std::min<std::int64_t>(FLAGS(fw_lenpcsthermalold), gar_pcsthermalold.size());
    const int tbase = l.directory(md_thermalnodebase, m);
    int* starts = tbase >= 0 && tbase + std::int64_t{ntm} <= gar_pcsptrsthermalold.size()
                      ? gar_pcsptrsthermalold.data() + tbase
                      : nullptr;
    const std::int64_t w = fill < 0 || fill > len
                               ? -1
                               : chained_list(kinds, counts, th, fl, matrix, gar_pcsthermalold.data() + fill,
                                              len - fill, fault, starts, fill);
    if (refused()) return;
    if (w < 0) {
      const std::int64_t words = chained_words(kinds, counts, mcount, th);
      fail(fill >= 0 && fill + words > len
               ? list_room_info("thermal", 24, fill, words, ntm, 6, len)
               : "The node pairs of lists 69 to 71 do not give the model's list");
      return;
    }
    l.thwords = static_cast<int>(w);
    if (w > 0) l.chained = {gar_pcsthermalold.data(), fill, static_cast<int>(w), starts != nullptr};
    locallen = static_cast<int>(w);
    fill += locallen;
    return;
  }

  // The scanning form of the local list: per node three sub-lists, each
  // closed by a single 0.
  std::vector<int> loc;
  std::size_t total = 0;
  for (int k = 0; k < 3; ++k) total += sub[k].data.size();
  total += matrix.data.size() + static_cast<std::size_t>(ntm) * 3;
  loc.reserve(total);
  for (int n = 1; n <= ntm; ++n) {
    for (int k = 0; k < 3; ++k) {
      sub[k].append(n, loc);
      if (k == 1) matrix.append(n, loc);
      loc.push_back(0);
    }
  }
  // Merged, each single-word terminator takes two words.
  const std::int64_t words = static_cast<std::int64_t>(loc.size()) + 3LL * ntm;
  const std::int64_t bound = std::min<std::int64_t>(FLAGS(fw_lenpcsthermalold), gar_pcsthermalold.size());
  if (!store_local_list(loc, FLAGS(fw_lenpcsthermalold), gar_pcsthermalold.view(), fill, locallen)) {
    fail(list_room_info("thermal", 24, fill, words, ntm, 6, bound));
    return;
  }
  l.thwords = static_cast<int>(words);
}
