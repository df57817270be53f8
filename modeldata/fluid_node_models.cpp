// The fluid-node model map: the model that owns each fluid node.
#include <algorithm>
#include <cstdint>

#include "modeldata/global_arrays.h"
#include "modeldata/intermodel_links.h"

void SETFNM(plat::Mat2<int> directory, int nm, int nf, plat::Vec1<int> fluidmodelnums) {
  const std::int64_t n = std::min<std::int64_t>(nf, fluidmodelnums.size());
  for (int m = 1; m <= nm; ++m) {
    const std::int64_t lo = std::max(directory(md_fluidnodebase, m), 0) + 1;
    const std::int64_t hi = std::min<std::int64_t>(directory(md_fluidnodebase, m + 1), n);
    for (std::int64_t j = lo; j <= hi; ++j) fluidmodelnums(j) = m;
  }
}
