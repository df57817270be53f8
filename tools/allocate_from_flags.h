// The allocation of the global arrays that a model program's run driver
// makes from FLAGS and SPRSIZ (with the .acd file's array values already
// counted in), for the programs that load a model database without the run
// driver: the load benchmarks, the load fuzz target and the tests that replay
// it.
#pragma once

#include "core/global_records.h"
#include "modeldata/global_arrays.h"

namespace flagsalloc {

// Allocates every global array with the extents the FLAGS words and SPRSIZ
// give, once: gar_deallocate_all frees them for another model.
inline void allocate_from_flags() {
  gar_allocate(
      gar_sizes_of_model(4 * (FLAGS(fw_numlinearconds) + FLAGS(fw_numfluidicconds) + FLAGS(fw_numradiativeconds))));
}

}  // namespace flagsalloc
