// The oracle of the view-factor searches: what the two-key bisection
// (SOFNDM) of each pair (x, y) of A x B, in that order, finds among the
// pairs first..last of a table (pair i at pairs[2i - 2], pairs[2i - 1]):
// from the first of the equal pairs where the search ends, the whole group
// (seq 0) or the seq-th pair from there when it is the same pair; and the
// search record the searches take for the same A, B, seq, first and last.
#pragma once

#include <utility>
#include <vector>

#include "core/search_sort.h"
#include "parameters/case_refs.h"
#include "platform/array.h"

namespace params_test {

// The search of the items first..last between the node lists a and b.
inline ParCondSearch search_of(const std::vector<int>& a, const std::vector<int>& b, int seq, int first, int last) {
  return {.a = plat::Vec1<const int>(a.data(), static_cast<int>(a.size())),
          .na = static_cast<int>(a.size()),
          .b = plat::Vec1<const int>(b.data(), static_cast<int>(b.size())),
          .nb = static_cast<int>(b.size()),
          .seq = seq,
          .first = first,
          .last = last};
}

// (item, its sequence number) of each view factor found, in order.
inline std::vector<std::pair<int, int>> gv_by_bisection(const std::vector<int>& pairs, const std::vector<int>& a,
                                                        const std::vector<int>& b, int seq, int first, int last) {
  std::vector<std::pair<int, int>> found;
  const plat::Vec1<const int> range(pairs.data() + 2 * (first - 1), 2 * (last - first + 1));
  for (int x : a) {
    for (int y : b) {
      const int key[2] = {x, y};
      int st = 0, hit = 0, pos = 0;
      SOFNDM(range, 2, last - first + 1, plat::Vec1<const int>(key, 2), st, hit, pos);
      if (hit != 1) continue;
      auto same = [&](int item) { return item <= last && pairs[2 * item - 2] == x && pairs[2 * item - 1] == y; };
      const int at = first + pos - 1;
      if (seq == 0) {
        for (int item = at; same(item); ++item) found.emplace_back(item, item - at + 1);
      } else if (same(at + seq - 1)) {
        found.emplace_back(at + seq - 1, seq);
      }
    }
  }
  return found;
}

}  // namespace params_test
