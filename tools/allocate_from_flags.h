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
  gar_allocate({.larrinfo = FLAGS(fw_lenarrayinfolist),
                .dystor = FLAGS(fw_dystor),
                .mdrows = md_numslots,
                .lpcsfluid = FLAGS(fw_lenpcsfluid),
                .lpcsth = 4 * (FLAGS(fw_numlinearconds) + FLAGS(fw_numfluidicconds) + FLAGS(fw_numradiativeconds)),
                .lpcsold = FLAGS(fw_lenpcsthermalold),
                .narrays = FLAGS(fw_numallarrays),
                .ncc = FLAGS(fw_numallcontrolconstants),
                .nucn = FLAGS(fw_numalluserconstants),
                .ncharel = FLAGS(fw_numchararrayelements),
                .ncharuc = FLAGS(fw_numcharuserconstants),
                .ncharpool = FLAGS(fw_numcharuserelements),
                .ngf = FLAGS(fw_numfluidicconds),
                .nf = FLAGS(fw_numfluidnodes),
                .nintel = FLAGS(fw_numintegerarrayelements),
                .nintuc = FLAGS(fw_numintegeruserconstants),
                .ngl = FLAGS(fw_numlinearconds),
                .nl = FLAGS(fw_nummassflowlinks),
                .nalias = FLAGS(fw_numnodealiases),
                .ngr = FLAGS(fw_numradiativeconds),
                .nrealel = FLAGS(fw_numrealarrayelements),
                .nrealuc = FLAGS(fw_numrealuserconstants),
                .nm = FLAGS(fw_numsubmodels),
                .nt = FLAGS(fw_numthermalnodes),
                .nchent = SPRSIZ(3),
                .nintent = SPRSIZ(4),
                .nrealent = SPRSIZ(5),
                .ngv = FLAGS(fw_numvfacconds)});
}

}  // namespace flagsalloc
