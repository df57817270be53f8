// TMD output requests: the user routine DMPTMD (one time slice per call to
// the file of a base name) and the parameter-case TMD output PARTMD (one file
// per parameter case). Both decode the entity list, fill the request module
// TmvThermalModelVariables and drive the TMD file writer.
//
// File slots: 1..99 belong to the DMPTMD base names in order of first use,
// slot 100 to the parameter-case file. A file is replaced by the next
// numbered file of the same stream ("NAME.TMD", "NAME.TMD2", "NAME.TMD3", ...)
// whenever the time of a request does not come after the last time written
// to it, as when a new solution starts again in time.
#pragma once

#include <string_view>

// The run's values of a request (output/tmd_selection.h).
struct TmdRun;

// Appends one time slice (at TIMEN) to the TMD file of BASENAME (blank: the
// running submodel's own name). ZLABEL node group specification, ZENTS entity
// list ("NODES, CONDUCTORS, CONSTANTS" and their bracketed forms), MODREF
// submodel reference (negative: that submodel alone). Failures to close,
// create or write a file are fatal diagnostics; a 100th base name is refused
// with a severity-3 diagnostic, and so is a request whose node list or
// reference the node selection refuses (its box): a refused request writes
// nothing, creates or replaces no file and registers no base name.
void DMPTMD(std::string_view zlabel, std::string_view zents, int modref, std::string_view basename);

// Worker of DMPTMD, with the run's values that DMPTMD gathers passed in
// (the routine "DMPTMD").
void DMPTMDREAL(std::string_view zlabel, std::string_view zents, int modref, std::string_view basename,
                const TmdRun& run);

// Parameter-case TMD output: one time slice (at TIMEN) to the file of the
// case, STEM + ".TMD" (then ".TMD2", ... when time restarts within the case).
// ENTLIST the parameter-case TMD entity list, STEM the case's file stem,
// CASENO the case number (0 for the base case). Failures are fatal
// diagnostics.
void PARTMD(std::string_view entlist, std::string_view stem, int caseno);

// Worker of PARTMD, with PARNAM and the run's values as for DMPTMDREAL (the
// routine "ParTmd").
void PARTMDBASE(std::string_view entlist, std::string_view stem, int caseno, std::string_view parnam,
                const TmdRun& run);

// Closes every TMD file and forgets the base names and the parameter-case
// state. Only tests call this; a run keeps its streams until HDF5 is closed.
void tmd_requests_reset_for_tests();
