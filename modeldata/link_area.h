// The link work area of the load (the integer dynamic core while the load
// runs) as the inter-model link routines read it: the records of each kind
// and the head columns of their chains (intermodel_links.h states the
// layout).
#pragma once

#include <cstdint>

#include "platform/array.h"

namespace linkarea {

// Words of a link record in memory.
inline constexpr int kRec = 5;

// Records of link kind t (1 GL, 2 GR, 3 GF) in the work area; false when the
// area words are out of range.
inline bool kind_records(plat::Vec1<int> work, int worklen, int t, plat::Vec1<int>& recs, int& nrec) {
  nrec = 0;
  recs = {};
  const std::int64_t start = work(2 * t - 1), len = work(2 * t);
  if (len == 0) return true;
  if (start < 1 || len < 0 || len % kRec != 0 || start + len - 1 > worklen) return false;
  recs = work.from(start, len);
  nrec = static_cast<int>(len / kRec);
  return true;
}

// Head column c (1..6) of the work area.
inline plat::Vec1<int> head_column(plat::Vec1<int> work, int worklen, int nnodes, int c) {
  const std::int64_t base = static_cast<std::int64_t>(worklen) - 6LL * nnodes;
  return work.from(base + static_cast<std::int64_t>(c - 1) * nnodes + 1, nnodes);
}

inline bool heads_fit(int worklen, int nnodes) { return nnodes >= 0 && 6LL * nnodes <= worklen; }

}  // namespace linkarea
