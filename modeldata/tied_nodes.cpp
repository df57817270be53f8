// Tied nodes: the node-copy list from the database's tied-node list, the
// splicing of each group's targets into its source's connection lists and
// the order of the groups.
#include "modeldata/intermodel_links.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/search_sort.h"
#include "modeldata/global_arrays.h"
#include "modeldata/node_index.h"

void PNDPOS(plat::Vec1<const int> array, int start, int count, int key, int& position, int& status) {
  position = 0;
  status = 0;
  if (count < 1 || start < 1 || start > array.size()) {
    status = 1;
    return;
  }
  const int n = static_cast<int>(std::min<std::int64_t>(count, array.size() - start + 1));
  int st = 0, found = 0, pos = 0;
  SRFNDI(array.from(start, n), n, key, st, found, pos);
  if (st != 0 || !found) {
    status = 1;
    return;
  }
  position = start + pos - 1;
}

void SREDSP(plat::Mat2<int> directory, plat::Vec1<const int> tiedlist, int l, plat::Vec1<int> out, int& status,
            plat::Vec1<const int> thermalnums) {
  status = 0;
  const int nm = static_cast<int>(directory.cols()) - 1;
  if (l < 2 || tiedlist.size() < 2LL * l || out.size() < l) {
    status = 1;
    return;
  }
  auto rec = [&](int i, int word) { return tiedlist(2LL * (i - 1) + word); };
  // Global thermal index of (model, node number); 0 when the model has no such node.
  auto global = [&](int model, int node) {
    if (model < 1 || model > nm) return 0;
    const int tb = directory(md_thermalnodebase, model);
    const int ntm = directory(md_thermalnodebase, model + 1) - tb;
    if (ntm >= 1 && tb >= 0 && tb < thermalnums.size()) {
      const int n = static_cast<int>(std::min<std::int64_t>(ntm, thermalnums.size() - tb));
      if (const NodeIndex* index = load_node_index(thermalnums.from(tb + 1, n), n)) {
        const int p = index->first(node);
        return p ? tb + p : 0;
      }
    }
    int pos = 0, st = 0;
    PNDPOS(thermalnums, tb + 1, ntm, node, pos, st);
    return st == 0 ? pos : 0;
  };
  const int groups = rec(2, 1);
  out(1) = l;
  out(2) = groups;
  // source_of(g): the source a target copies (0 for a node that is no
  // target). A node copied twice, or a ring of groups that copies a node from
  // itself, would make the splicing count a list twice or chain it into a
  // loop that no reader leaves.
  std::vector<int> source_of(static_cast<std::size_t>(thermalnums.size()) + 1, 0);
  int i = 3, seen = 0;
  LoopGuard guard("SREDSP");
  while (i <= l) {
    guard.pass();
    // Source record: both values negated, the node number below 0.
    if (rec(i, 2) >= 0) {
      status = 1;
      return;
    }
    const int s = global(-rec(i, 1) + 1, -rec(i, 2));
    if (s == 0) {
      status = 1;
      return;
    }
    out(i++) = s;
    if (i > l) {
      status = 1;
      return;
    }
    const int k = rec(i, 1);
    if (k < 0 || k > l - i) {
      status = 1;
      return;
    }
    out(i++) = k;
    for (int t = 1; t <= k; ++t, ++i) {
      guard.pass();
      const int g = rec(i, 2) < 0 ? 0 : global(rec(i, 1) + 1, rec(i, 2));
      if (g == 0 || source_of[static_cast<std::size_t>(g)] != 0) {
        status = 1;
        return;
      }
      source_of[static_cast<std::size_t>(g)] = s;
      out(i) = g;
      gar_thermalnodestatuses(g) = "C";
    }
    ++seen;
  }
  // The group count of the header is what every reader of the list goes by.
  if (seen != groups) {
    status = 1;
    return;
  }
  // Every chain of copies must end at a node that is no target: walk each
  // chain once (state 1 on the walk in progress, 2 once known to end).
  std::vector<unsigned char> state(source_of.size(), 0);
  for (std::size_t g = 1; g < source_of.size(); ++g) {
    std::size_t x = g;
    while (source_of[x] != 0 && state[x] == 0) {
      guard.pass();
      state[x] = 1;
      x = static_cast<std::size_t>(source_of[x]);
    }
    if (source_of[x] != 0 && state[x] == 1) {
      status = 1;
      return;
    }
    for (x = g; source_of[x] != 0 && state[x] == 1; x = static_cast<std::size_t>(source_of[x])) state[x] = 2;
  }
}

namespace {

// Start word of sub-list `kind` of the list starting at p (reading rule),
// 0 when the walk leaves the list.
std::int64_t sublist_start(plat::Vec1<const int> list, std::int64_t p, int kind, LoopGuard& guard) {
  const std::int64_t len = list.size();
  for (int sub = 1; sub < kind;) {
    guard.pass();
    if (p < 1 || p > len) return 0;
    const int v = list(p);
    if (v > 0) p += 2;
    else if (v < 0) p = -static_cast<std::int64_t>(v);
    else {
      ++sub;
      ++p;
    }
  }
  return p;
}

void replace_neighbour(int neighbour, int target, int source, plat::Vec1<const int> ptrs, int sublist,
                       plat::Vec1<int> list, std::string_view routine) {
  if (neighbour < 1 || neighbour > ptrs.size()) return;
  LoopGuard guard(routine);
  std::int64_t p = sublist_start(list, ptrs(neighbour), sublist, guard);
  const std::int64_t len = list.size();
  for (;;) {
    guard.pass();
    if (p < 1 || p > len) return;
    const int v = list(p);
    if (v == 0) return;
    if (v < 0) {
      p = -static_cast<std::int64_t>(v);
      continue;
    }
    if (v == target) {
      list(p) = source;
      return;
    }
    p += 2;
  }
}

// Walks one sub-list from word p, following its jumps, to its end marker
// (0): on_entry(v) is called with each entry's neighbour word v (> 0) as it
// is reached; `last` is left at the last jump word passed (untouched when
// there is none), `end` at the end marker and p after it. false when the
// walk leaves the list.
template <class OnEntry>
bool walk_sublist(plat::Vec1<int> list, std::int64_t& p, LoopGuard& guard, std::int64_t& last, std::int64_t& end,
                  OnEntry on_entry) {
  const std::int64_t len = list.size();
  for (;;) {
    guard.pass();
    if (p < 1 || p > len) return false;
    const int v = list(p);
    if (v > 0) {
      on_entry(v);
      p += 2;
    } else if (v < 0) {
      last = p;
      p = -static_cast<std::int64_t>(v);
    } else {
      end = p;
      ++p;
      return true;
    }
  }
}

}  // namespace

void SCNPCS(int neighbour, int target, int source, plat::Vec1<const int> ptrs, int kind, plat::Vec1<int> list) {
  replace_neighbour(neighbour, target, source, ptrs, kind, list, "SCNPCS");
}

void SCFPCS(int neighbour, int target, int source, plat::Vec1<const int> ptrs, int kind, plat::Vec1<int> list) {
  replace_neighbour(neighbour, target, source, ptrs, kind + 1, list, "SCFPCS");
}

void LINCSP(int lenpcsfluid, int lenpcsold, int nt, plat::Vec1<const int> ptrsold, plat::Vec1<const int> groups,
            int ngroupwords, plat::Vec1<int> pcsold, int& status, plat::Vec1<const int> ptrsfluid,
            plat::Vec1<int> pcsfluid) {
  status = 0;
  const std::int64_t len = std::min<std::int64_t>(lenpcsold, pcsold.size());
  plat::Vec1<int> list = pcsold.from(1, len);
  plat::Vec1<int> flist = pcsfluid.from(1, std::min<std::int64_t>(lenpcsfluid, pcsfluid.size()));
  if (ngroupwords < 2 || groups.size() < ngroupwords) {
    status = 1;
    return;
  }
  const int ngroups = groups(2);
  LoopGuard guard("LINCSP");
  int idx = 3;
  for (int g = 1; g <= ngroups; ++g) {
    if (idx + 1 > ngroupwords) {
      status = 1;
      return;
    }
    const int s = groups(idx), k = groups(idx + 1);
    idx += 2;
    if (s < 1 || s > nt || s > ptrsold.size() || k < 0 || idx + k - 1 > ngroupwords) {
      status = 1;
      return;
    }
    // The source: per sub-list its end marker and its last jump word.
    std::int64_t endw[3] = {0, 0, 0}, jump[3] = {0, 0, 0};
    std::int64_t p = ptrsold(s);
    for (int sub = 0; sub < 3; ++sub) {
      if (!walk_sublist(list, p, guard, jump[sub], endw[sub], [](int) {}) || jump[sub] == 0) {
        status = 1;
        return;
      }
    }
    // Each target's sub-lists are chained after the source's (and the
    // previous target's) and end at the source's end marker.
    for (int i = 0; i < k; ++i) {
      const int t = groups(idx + i);
      if (t < 1 || t > nt || t > ptrsold.size()) {
        status = 1;
        return;
      }
      p = ptrsold(t);
      for (int sub = 0; sub < 3; ++sub) {
        if (p < 1 || p > len) {
          status = 1;
          return;
        }
        list(jump[sub]) = -static_cast<int>(p);
        std::int64_t last = 0, end = 0;
        const bool walked = walk_sublist(list, p, guard, last, end, [&](int v) {
          if (v <= nt) SCNPCS(v, t, s, ptrsold, sub + 1, list);
          else SCFPCS(v - nt, t, s, ptrsfluid, sub + 1, flist);
        });
        if (!walked || last == 0) {
          status = 1;
          return;
        }
        list(last) = -static_cast<int>(endw[sub]);
        jump[sub] = last;
      }
    }
    idx += k;
  }
}

void SUPINV(int l, plat::Vec1<int> list, plat::Vec1<int> scratch) {
  if (l <= 2 || list.size() < l) return;
  std::vector<int> own;
  int* tmp = scratch.data();
  if (scratch.size() < l) {
    own.resize(static_cast<std::size_t>(l));
    tmp = own.data();
  }
  // Group boundaries, then the groups written back last first.
  std::vector<std::pair<int, int>> spans;
  LoopGuard guard("SUPINV");
  int i = 3;
  while (i + 1 <= l) {
    guard.pass();
    const int k = list(i + 1);
    if (k < 0 || i + 1 + k > l) break;
    spans.emplace_back(i, k + 2);
    i += k + 2;
  }
  int o = 0;
  for (auto it = spans.rbegin(); it != spans.rend(); ++it)
    for (int w = 0; w < it->second; ++w) tmp[o++] = list(it->first + w);
  for (int w = 0; w < o; ++w) list(3 + w) = tmp[w];
}
