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
  int k[28] = {FLAGS(fw_lenarrayinfolist),
               FLAGS(fw_dystor),
               18,
               FLAGS(fw_lenpcsfluid),
               4 * (FLAGS(fw_numlinearconds) + FLAGS(fw_numfluidicconds) + FLAGS(fw_numradiativeconds)),
               FLAGS(fw_lenpcsthermalold),
               FLAGS(fw_numallarrays),
               FLAGS(fw_numallcontrolconstants),
               FLAGS(fw_numalluserconstants),
               FLAGS(fw_numchararrayelements),
               FLAGS(fw_numcharuserconstants),
               FLAGS(fw_numcharuserelements),
               FLAGS(fw_numfluidicconds),
               FLAGS(fw_numfluidnodes),
               FLAGS(fw_numintegerarrayelements),
               FLAGS(fw_numintegeruserconstants),
               FLAGS(fw_numlinearconds),
               FLAGS(fw_nummassflowlinks),
               FLAGS(fw_numnodealiases),
               FLAGS(fw_numradiativeconds),
               FLAGS(fw_numrealarrayelements),
               FLAGS(fw_numrealuserconstants),
               FLAGS(fw_numsubmodels),
               FLAGS(fw_numthermalnodes),
               SPRSIZ(3),
               SPRSIZ(4),
               SPRSIZ(5),
               FLAGS(fw_numvfacconds)};
  gar_allocate(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9], k[10], k[11], k[12], k[13], k[14], k[15],
               k[16], k[17], k[18], k[19], k[20], k[21], k[22], k[23], k[24], k[25], k[26], k[27]);
}

}  // namespace flagsalloc
