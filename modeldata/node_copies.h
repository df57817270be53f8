// The node-copy list of tied nodes, kept in the last words of the linked
// thermal connection list.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/diagnostics.h"
#include "platform/array.h"

// Calls f(source, target) for every target of every group of the node-copy
// list: the last lensn words of list (whose length is len); with b = len -
// lensn, word b + 2 holds the group count and the groups (source, count n,
// n targets) follow from word b + 3. A list of fewer than two words (no
// model loaded) has no group. Its loops stop through ERROR naming
// `routine` after 2,000,000,000 passes.
template <class F>
void ssn_each_copy(int len, int lensn, plat::Vec1<const std::int32_t> list, std::string_view routine, F&& f) {
  if (lensn < 2 || len < lensn || len > list.size()) return;
  const std::int64_t b = static_cast<std::int64_t>(len) - lensn;
  const std::int32_t groups = list(b + 2);
  std::int64_t pos = b + 3;
  LoopGuard outer(routine);
  for (std::int32_t g = 1; g <= groups; ++g) {
    outer.pass();
    const std::int32_t source = list(pos);
    const std::int32_t n = list(pos + 1);
    LoopGuard inner(routine);
    for (std::int32_t k = 1; k <= n; ++k) {
      inner.pass();
      f(source, list(pos + 1 + k));
    }
    pos += n + 2;
  }
}

// Copies the temperature of each group's source node to its targets along
// the node-copy list (ssn_each_copy). nt is not used.
void SSNCNT(int len, int lensn, int nt, plat::Vec1<const std::int32_t> list, plat::Vec1<double> t);
