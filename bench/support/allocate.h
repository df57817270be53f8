// The allocation of the global arrays that the run driver makes from FLAGS
// and SPRSIZ, for the benchmarks that load a model database.
#pragma once

#include "modeldata/global_arrays.h"
#include "tools/allocate_from_flags.h"

namespace bench {

// Frees the arrays of a previous model first.
inline void allocate_from_flags() {
  gar_deallocate_all();
  flagsalloc::allocate_from_flags();
}

}  // namespace bench
