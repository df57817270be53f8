// The module TmdThermalModelDataFile: writes TMD result files (HDF5).
//
// Layout of a file:
//   /                      attributes "Description" (job name), "FileVersion"
//   /AnalysisSet1          attributes "PAbs", "StefanBoltzmann", "TAbs",
//                          "Description", "Date"; static data sets: "models",
//                          node tables and attribute names, conductor and
//                          link tables, user-constant and control-constant
//                          names
//   /AnalysisSet1/DataGroup1  attributes "Description", "NORVEK_version",
//                          "Time"; time-dependent data sets ("times", node,
//                          conductor and constant data), first dimension
//                          unlimited, one entry per slice
// Every data set is chunked and deflated at level 1.
//
// Files are written in HDF5's single-writer mode (latest file format) once
// their data sets exist, so that a run killed while it writes leaves every
// slice it had written readable. A file left by a kill stays marked as open
// for writing: readers open it with single-writer read access (h5py:
// swmr=True) or after "h5clear -s". Each slice rewrites the chunk that
// holds it elsewhere in the file and the mode never frees the earlier
// version, so such a file is about seven times its compressed data; a file
// that is closed (tmdclosefile, tmd_closeall) is compacted: its objects are
// copied into NAME.tmp, which is then renamed over it, when the copy fits
// (room on the file system, the process's file-size limit) and no operation
// on the file failed; otherwise it stays as written.
//
// Files live in 100 slots: 1..99 for the DMPTMD base names, 100 for the
// parameter-case file. What to write comes from TmvThermalModelVariables,
// which the caller refreshes before tmdcreatedatasets and each tmdwritedata.
// The operations print nothing, HDF5's own error stack included (the
// caller's box reports a failure): each returns the first failing HDF5
// status (negative) in hdferr, tmd_no_memory for want of memory, 0 on
// success.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Number of file slots.
inline constexpr int tmd_numslots = 100;

// The hdferr of an operation that could not have the memory it needs: an
// allocation that failed (the address space limited with `ulimit -v`),
// HDF5's own ("No space available for allocation") or the writer's, or a
// file not begun because HDF5 would not have the room it takes to start
// (HDF5 does not survive an allocation that fails there). The callers'
// boxes then name the memory limit instead of HDF5. A slice is gathered
// whole before any of it is written, so a slice short of memory writes
// nothing and the file keeps its whole slices.
inline constexpr int tmd_no_memory = -1000;

// Creates (truncating) the file `filename` (trailing blanks are not part of
// the name) in slot `fileindex` with the groups "AnalysisSet1" and
// "DataGroup1" and the attributes "PAbs", "StefanBoltzmann", "TAbs". A file
// still open in the slot is closed first. A file that HDF5 began but could
// not create (its first block met a full disk) is left empty (0 bytes).
void tmdcreatefile(std::string_view filename, int fileindex, int& hdferr);

// Writes the attributes and static data sets of the slot's file and creates
// its empty time-dependent data sets (slot TmvThermalModelVariables::fileindex).
void tmdcreatedatasets(int& hdferr);

// Appends one time slice to every time-dependent data set of the slot's file
// and flushes it (the flush runs after a failure too); "times" takes it last,
// after a flush of the others, so that in a file left by a kill "times"
// counts the whole slices and no other data set holds fewer (one may hold
// the slice that was being written). A request whose rows
// or attributes no longer match the file's data sets is refused with -1. A
// slice that fails is taken back: every data set is put back to the last
// whole slice, so that no reader meets a slice of fill values.
void tmdwritedata(int& hdferr);

// Closes the slot's file, compacts it, and frees the slot; a free slot is
// left alone and hdferr keeps the caller's value. hdferr is the status of
// the close: a compaction that fails leaves the file whole as written. A
// file whose last slice did not reach the disk is not closed (hdferr -1): it
// stays as written, with its whole slices, marked as being written. A file
// whose creation failed (tmdcreatefile or tmdcreatedatasets) is left empty
// (0 bytes) once closed: it holds no slice, and what HDF5 had written of it
// opens in no reader.
void tmdclosefile(int fileindex, int& hdferr);

// Closes every open file (the close-down, before it closes HDF5). Returns
// the names of the files whose close failed, except those an earlier
// operation had already failed on (their failure was reported then).
std::vector<std::string> tmd_closeall();

// Whether HDF5 failed to close a file in this run (a TMD file or the copy
// that compacts it), or to create one. The library then still holds the
// half-closed file, which its own close-down (H5close, or the one it runs
// at the exit of the process) would follow pointers into, or what it had
// set up for the file it could not create, on which that close-down stops
// with "infinite loop closing library" on standard error: the run's
// close-down leaves the library to the end of the process instead.
bool tmd_hdf5_unclosable();

// Whether a slot holds an open file.
bool tmd_slotopen(int fileindex);

// Forgets every slot after closing what can be closed (HDF5 may have been
// closed under the slots by a close-down). Only tests call this.
void tmd_file_reset_for_tests();
