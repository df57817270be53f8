// TMD result files through the HDF5 C library.
#include "output/tmd_file.h"
#include "platform/process_state.h"

#include <hdf5.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "modeldata/quiet_hdf5_errors.h"
#include "modeldata/submodel_refs.h"
#include "output/tmd_conductors.h"
#include "output/tmd_selection.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace tmv = TmvThermalModelVariables;

namespace {

// One file slot: the open file, its groups and time-dependent data sets
// (-1 = absent) and the row and column counts fixed when it was populated.
struct TmdSlot {
  hid_t fileid = -1;
  hid_t analysisset1id = -1, datagroup1id = -1;
  hid_t timesdatasetid = -1;
  hid_t thermalnodesrealdatasetid = -1, thermalnodesstringdatasetid = -1, thermalnodesintegerdatasetid = -1;
  hid_t fluidnodesrealdatasetid = -1, fluidnodesstringdatasetid = -1, fluidnodesintegerdatasetid = -1;
  hid_t gl_datasetid = -1, gr_datasetid = -1, gf_datasetid = -1, gv_datasetid = -1, m_datasetid = -1,
        gp_datasetid = -1;
  hid_t muserconstantsrealdatasetid = -1, muserconstantsintdatasetid = -1, muserconstantschardatasetid = -1;
  hid_t mcontrolconstantsrealdatasetid = -1, mcontrolconstantsintdatasetid = -1, mcontrolconstantschardatasetid = -1;
  int numselectedthermalnodes = 0, numselectedfluidnodes = 0;
  int numrealthermalattributes = 0, numstringthermalattributes = 0, numintegerthermalattributes = 0;
  int numrealfluidattributes = 0, numstringfluidattributes = 0, numintegerfluidattributes = 0;
  int countgl = 0, countgr = 0, countgf = 0, countgv = 0, countm_gp = 0;
  // Numbers of user constants of the data sets, to check later requests against.
  int numuserreal = 0, numuserint = 0, numuserchar = 0;
  // The file's name, and whether it is in single-writer mode (its data sets
  // exist), so that its close compacts it. A file whose creation did not
  // come that far is left empty when it is closed (leave_empty).
  std::string name;
  bool swmr = false;
  // An operation on the file failed: it is closed as it stands, never
  // compacted (its caller has reported the failure and the run ends).
  bool failed = false;
  // A slice did not reach the disk (its flush failed, on a full disk): the
  // file is not closed at all (close_slot).
  bool unflushed = false;
  // Whole slices written: the time extent of every time-dependent data set
  // between two writes.
  hsize_t slices = 0;
};

std::array<TmdSlot, tmd_numslots + 1> slots;  // [0] unused

// Set when HDF5 is left holding a file it could not let go of: one it
// failed to close (a TMD file or the copy of its compaction), whose
// half-closed state its own close-down would follow pointers into, or one
// it failed to create (a full disk met by the file's first block), whose
// remains it never frees, so that its close-down gives up on them with
// "infinite loop closing library" on standard error. The run's close-down
// leaves the library alone then (tmd_hdf5_unclosable).
bool hdf5_unclosable = false;

// Working tables of one creation (rows) and one write (slice buffers).
TmdConductorTables info;
std::vector<double> datagl, datagr, datagf, datagv, datam, datagp;

// A file must keep every slice it was given even when the program is
// killed in the middle of the next one, so files are written as HDF5's
// single-writer/multiple-reader mode writes them (latest file format, the
// mode switched on once the data sets exist): the library then writes every
// block before the blocks that point to it and never reuses the space of a
// chunk it has moved, so the file on disk is whole after each write call.
// A kill can still cut one write call short between two memory pages, so
// file space is handed out in pages of the system's page size, so that a
// block smaller than a page lies within one page and is written whole or
// not at all.
//
// The cost is space, and no setting of the library lowers it: each slice
// rewrites, larger and elsewhere, the compressed chunk of ten slices that
// holds it, and in this mode the library never frees the earlier version (a
// reader may still be following an index that points to it). Measured on
// 40 slices of 10,000 nodes: 6.9 times the size of the same slices written
// without the mode, 6.3 times without the pages; the file-space strategy
// and its persistence change nothing. A file that the program closes is
// therefore compacted: a copy of its objects is written beside it and then
// renamed over it, so that a kill during the copy leaves the written file
// as it was (see compact_closed_file).
constexpr hsize_t kFilePage = 4096;
constexpr hsize_t kChunkRows = 1000;
constexpr hsize_t kChunkTimes = 10;
constexpr std::size_t kNameLen = 32;   // attribute names
constexpr std::size_t kCellLen = 24;   // string cells of node data
constexpr std::size_t kTextLen = 132;  // constant texts

// Whether the error HDF5 has just reported (its error stack) comes from an
// allocation of memory that failed ("No space available for allocation",
// of the kind "Resource unavailable").
herr_t note_no_space(unsigned, const H5E_error2_t* e, void* found) {
  if (e->maj_num == H5E_RESOURCE && e->min_num == H5E_NOSPACE) *static_cast<bool*>(found) = true;
  return 0;
}
bool hdf5_short_of_memory() {
  bool found = false;
  H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, note_no_space, &found);
  return found;
}

// Records the first failure: err takes a negative status once, or
// tmd_no_memory when HDF5 failed for want of memory.
bool ok(herr_t status, int& err) {
  if (status < 0 && err == 0) err = hdf5_short_of_memory() ? tmd_no_memory : static_cast<int>(status);
  return status >= 0 && err == 0;
}
bool okid(hid_t id, int& err) {
  if (id < 0 && err == 0) err = hdf5_short_of_memory() ? tmd_no_memory : id < INT32_MIN ? -1 : static_cast<int>(id);
  return id >= 0 && err == 0;
}

void close_id(hid_t& id, herr_t (*closer)(hid_t)) {
  if (id >= 0) closer(id);
  id = -1;
}

// Blank-padded fixed-length string type of n characters.
hid_t string_type(std::size_t n) {
  const hid_t t = H5Tcopy(H5T_C_S1);
  if (t < 0) return t;
  if (H5Tset_size(t, n) < 0 || H5Tset_strpad(t, H5T_STR_SPACEPAD) < 0) {
    H5Tclose(t);
    return -1;
  }
  return t;
}

void put_text(char* dst, std::size_t n, std::string_view s) { plat::assign_text(dst, n, s); }

// Creates and writes one text attribute of `len` characters on `loc`.
void hsrstringattributecreate(hid_t loc, const char* name, std::string_view value, std::size_t len, int& err) {
  if (err != 0) return;
  const hid_t type = string_type(len);
  if (!okid(type, err)) return;
  const hsize_t one = 1;
  const hid_t space = H5Screate_simple(1, &one, nullptr);
  if (okid(space, err)) {
    const hid_t attr = H5Acreate2(loc, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    if (okid(attr, err)) {
      std::string buf(len, ' ');
      put_text(buf.data(), len, value);
      ok(H5Awrite(attr, type, buf.data()), err);
      ok(H5Aclose(attr), err);
    }
    H5Sclose(space);
  }
  H5Tclose(type);
}

void realattributecreate(hid_t loc, hid_t space, const char* name, double value, int& err) {
  if (err != 0) return;
  const hid_t attr = H5Acreate2(loc, name, H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT);
  if (!okid(attr, err)) return;
  ok(H5Awrite(attr, H5T_NATIVE_DOUBLE, &value), err);
  ok(H5Aclose(attr), err);
}

// Creates one chunked data set (deflate level 1, fill at allocation).
void hsrdatasetcreate(hid_t loc, const char* name, hid_t type, int rank, const hsize_t* dims, const hsize_t* maxdims,
                      const hsize_t* chunk, hid_t& id, int& err) {
  id = -1;
  if (err != 0) return;
  const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
  if (!okid(dcpl, err)) return;
  if (ok(H5Pset_chunk(dcpl, rank, chunk), err) && ok(H5Pset_deflate(dcpl, 1), err) &&
      ok(H5Pset_fill_time(dcpl, H5D_FILL_TIME_ALLOC), err)) {
    const hid_t space = H5Screate_simple(rank, dims, maxdims);
    if (okid(space, err)) {
      const hid_t ds = H5Dcreate2(loc, name, type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
      if (okid(ds, err)) id = ds;
      H5Sclose(space);
    }
  }
  H5Pclose(dcpl);
}

// A fixed-size data set written whole from `buf`.
void staticwrite(hid_t loc, const char* name, hid_t filetype, hid_t memtype, int rank, const hsize_t* dims,
                 const hsize_t* chunk, const void* buf, int& err) {
  hid_t ds = -1;
  hsrdatasetcreate(loc, name, filetype, rank, dims, dims, chunk, ds, err);
  if (ds < 0) return;
  ok(H5Dwrite(ds, memtype, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf), err);
  ok(H5Dclose(ds), err);
}

// A one-dimensional data set of fixed-length names.
void nameswrite(hid_t loc, const char* name, const std::vector<std::string>& names, std::size_t len, int& err) {
  if (err != 0 || names.empty()) return;
  std::string buf(names.size() * len, ' ');
  for (std::size_t i = 0; i < names.size(); ++i) put_text(buf.data() + i * len, len, names[i]);
  const hid_t type = string_type(len);
  if (!okid(type, err)) return;
  const hsize_t n = names.size();
  staticwrite(loc, name, type, type, 1, &n, &n, buf.data(), err);
  H5Tclose(type);
}

// A time-dependent data set of `nitems` rows by `nattrs` columns: rank 3
// [0][N][A], or rank 2 [0][N] when the caller asks for it and A is 1.
void datacreate(hid_t loc, const char* name, hid_t type, int nitems, int nattrs, bool twod, hid_t& id, int& err) {
  id = -1;
  if (nitems < 1 || nattrs < 1 || err != 0) return;
  const hsize_t n = static_cast<hsize_t>(nitems), a = static_cast<hsize_t>(nattrs);
  if (twod && nattrs == 1) {
    const hsize_t dims[2] = {0, n}, maxdims[2] = {H5S_UNLIMITED, n},
                  chunk[2] = {kChunkTimes, std::min(n, kChunkRows)};
    hsrdatasetcreate(loc, name, type, 2, dims, maxdims, chunk, id, err);
  } else {
    const hsize_t dims[3] = {0, n, a}, maxdims[3] = {H5S_UNLIMITED, n, a},
                  chunk[3] = {kChunkTimes, std::min(n, kChunkRows), a};
    hsrdatasetcreate(loc, name, type, 3, dims, maxdims, chunk, id, err);
  }
}

// "models": own name, parent and full path of every model.
void modelscreate(hid_t loc, int nm, int& err) {
  if (err != 0) return;
  constexpr std::size_t kRecord = 2502, kPath = 2474;
  const hid_t s24 = string_type(24), spath = string_type(kPath), type = H5Tcreate(H5T_COMPOUND, kRecord);
  if (okid(s24, err) && okid(spath, err) && okid(type, err) && ok(H5Tinsert(type, "modelName", 0, s24), err) &&
      ok(H5Tinsert(type, "parentId", 24, H5T_STD_I32LE), err) && ok(H5Tinsert(type, "modelPath", 28, spath), err)) {
    std::vector<char> buf(kRecord * static_cast<std::size_t>(std::max(nm, 0)), ' ');
    std::string path(kPath, ' ');
    for (int m = 1; m <= nm; ++m) {
      char* rec = buf.data() + kRecord * static_cast<std::size_t>(m - 1);
      int len = 0, ierr = 0;
      LSUBMD("SUBMODEL", m, len, plat::TextRef(path), ierr);
      put_text(rec, 24, std::string_view(path).substr(0, static_cast<std::size_t>(std::clamp<int>(len, 0, kPath))));
      int parent = 0;
      GETPARENTMODELNUMBER(m, parent);
      const std::int32_t p32 = parent;
      std::memcpy(rec + 24, &p32, 4);
      LSUBMD("ALL", m, len, plat::TextRef(path), ierr);
      put_text(rec + 28, kPath,
               std::string_view(path).substr(0, static_cast<std::size_t>(std::clamp<int>(len, 0, kPath))));
    }
    const hsize_t n = static_cast<hsize_t>(nm);
    staticwrite(loc, "models", type, type, 1, &n, &n, buf.data(), err);
  }
  if (type >= 0) H5Tclose(type);
  if (spath >= 0) H5Tclose(spath);
  if (s24 >= 0) H5Tclose(s24);
}

// A user-constant name table: compound "name" (18 characters), "modelId".
void hsr_compounddatasetstringintcreate(hid_t loc, const char* name, const std::vector<plat::Text<18>>& names,
                                        const std::vector<std::int32_t>& models, int& err) {
  if (err != 0 || names.empty()) return;
  constexpr std::size_t kRecord = 22;
  const hid_t s18 = string_type(18), type = H5Tcreate(H5T_COMPOUND, kRecord);
  if (okid(s18, err) && okid(type, err) && ok(H5Tinsert(type, "name", 0, s18), err) &&
      ok(H5Tinsert(type, "modelId", 18, H5T_STD_I32LE), err)) {
    std::vector<char> buf(kRecord * names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::memcpy(buf.data() + kRecord * i, names[i].data(), 18);
      std::memcpy(buf.data() + kRecord * i + 18, &models[i], 4);
    }
    const hsize_t n = names.size();
    staticwrite(loc, name, type, type, 1, &n, &n, buf.data(), err);
  }
  if (type >= 0) H5Tclose(type);
  if (s18 >= 0) H5Tclose(s18);
}

// ---------------------------------------------------------------------------
// Node attributes of the request, in file order, with their value sources.

struct TextSource {
  const char* base;    // value of node index i at base + (i - 1) * stride
  std::size_t stride;  // and `len` characters long
  std::size_t len;
};

struct NodeAttributes {
  std::vector<std::string> realnames, stringnames, integernames;
  std::vector<const double*> realsrc;
  std::vector<TextSource> stringsrc;
  std::vector<const std::int32_t*> integersrc;
};

int flag(int i) { return i >= 1 && i <= tmv::nodeattributeflags.size() ? tmv::nodeattributeflags(i) : 0; }

std::string username(int row, int kind) {
  if (row < 1 || row > tmv::userattributenames.rows() || kind > tmv::userattributenames.cols()) return {};
  return tmv::userattributenames(row, kind).str();
}

template <class T>
const T* column(plat::Array2<T>& a, int j) {
  return j <= a.cols() && a.rows() > 0 ? a.col(j).data() : nullptr;
}

template <std::size_t N>
TextSource text_source(plat::Array1<plat::Text<N>>& a) {
  return {a.size() > 0 ? a(1).data() : nullptr, N, N};
}

NodeAttributes node_attributes(bool fluid) {
  NodeAttributes at;
  const int nreal = tmv::numuserrealattributes, nint = tmv::numuserintegerattributes;
  const int nchar = tmv::numuserstringattributes;
  struct RealAttr {
    int code;
    const char* name;
    plat::Array1<double>* values;
  };
  if (!fluid) {
    const RealAttr reals[] = {
        {2, "Temperature", &gar_thermalnodetemps},
        {3, "Capacitance", &gar_thermalnodecapacitances},
        {4, "Total_Albedo_Heat_Source", &gar_thermalnodeheatsourcesalbedo},
        {5, "Total_Earth_Heat_Source", &gar_thermalnodeheatsourcesplanet},
        {6, "Total_Internal_Heat_Source", &gar_thermalnodeheatsourcesinternal},
        {7, "Total_Rest_Heat_Source", &gar_thermalnodeheatsourcesother},
        {8, "Total_Solar_Heat_Source", &gar_thermalnodeheatsourcessolar},
        {9, "Area", &gar_thermalnodesurfaceareas},
        {10, "Solar_Absorptivity", &gar_thermalnodeabsorptivities},
        {11, "Infra-Red_Emissivity", &gar_thermalnodeemissivities},
        {12, "Incident_Albedo_Heat_Source", &gar_thermalnodeincidentfluxesalbedo},
        {13, "Incident_Earth_Heat_Source", &gar_thermalnodeincidentfluxesplanet},
        {14, "Incident_Solar_Heat_Source", &gar_thermalnodeincidentfluxessolar},
        {25, "X_Coordinate", &gar_thermalnodecoordsx},
        {26, "Y_Coordinate", &gar_thermalnodecoordsy},
        {27, "Z_Coordinate", &gar_thermalnodecoordsz},
    };
    for (const RealAttr& r : reals)
      if (flag(r.code)) at.realnames.emplace_back(r.name), at.realsrc.push_back(r.values->view().data());
  } else {
    const RealAttr reals[] = {
        {2, "Temperature", &gar_fluidnodetemps},
        {9, "Heat_Transfer_Area", &gar_fluidnodeheattransferareas},
        {15, "Equivalent_Diameter", &gar_fluidnodehydraulicdiameters},
        {16, "Length", &gar_fluidnodelengths},
        {17, "Static_Pressure", &gar_fluidnodepressures},
        {18, "Specific_Enthalpy", &gar_fluidnodespecenthalpies},
        {19, "Wall_Surface_Roughness", &gar_fluidnodewallroughnesses},
        {20, "Internal_Heat_Source", &gar_fluidnodeheatsources},
        {21, "Mass_Source", &gar_fluidnodemassflowsources},
        {22, "Specific_Enthalpy_Of_Mass_Source", &gar_fluidnodemasssourcespecenthalpies},
        {23, "Temperature_Of_Mass_Source", &gar_fluidnodemasssourcetemps},
        {25, "X_Coordinate", &gar_fluidnodecoordsx},
        {26, "Y_Coordinate", &gar_fluidnodecoordsy},
        {27, "Z_Coordinate", &gar_fluidnodecoordsz},
        {28, "Vapour_Quality", &gar_fluidnodevapourqualities},
        {30, "Cross-sectional_Flow_Area", &gar_fluidnodeflowareas},
        {31, "Nodal_Volume", &gar_fluidnodevolumes},
        {32, "Relative_Humidity", &gar_fluidnoderelhumidities},
        {33, "Mass_Source_Specific_Humidity", &gar_fluidnodemasssourcespechumidities},
        {34, "Node_Compliance", &gar_fluidnodecompliances},
        {35, "Partial_Derivative_@V/@t", &gar_fluidnodevolumechangerates},
    };
    for (const RealAttr& r : reals)
      if (flag(r.code)) at.realnames.emplace_back(r.name), at.realsrc.push_back(r.values->view().data());
  }
  auto& ureal = fluid ? gar_fluidnodeuserentityvalsreal : gar_thermalnodeuserentityvalsreal;
  for (int j = 1; j <= nreal; ++j)
    if (flag(41 + j)) at.realnames.push_back(username(j, 1)), at.realsrc.push_back(column(ureal, j));

  at.stringnames.emplace_back("Type");
  at.stringsrc.push_back(fluid ? text_source(gar_fluidnodestatuses) : text_source(gar_thermalnodestatuses));
  if (flag(1)) {
    at.stringnames.emplace_back("Label");
    at.stringsrc.push_back(fluid ? text_source(gar_fluidnodelabels) : text_source(gar_thermalnodelabels));
  }
  if (fluid) {
    if (flag(24))
      at.stringnames.emplace_back("Fluid_Type"), at.stringsrc.push_back(text_source(gar_fluidnodefluidtypes));
    if (flag(29))
      at.stringnames.emplace_back("Flow_Regime"), at.stringsrc.push_back(text_source(gar_fluidnodeflowregimes));
    if (flag(36))
      at.stringnames.emplace_back("Fluid_State_Descriptor"),
          at.stringsrc.push_back(text_source(gar_fluidnodestatedescriptors));
  }
  auto& uchar = fluid ? gar_fluidnodeuserentityvalschar : gar_thermalnodeuserentityvalschar;
  for (int j = 1; j <= nchar; ++j) {
    if (!flag(41 + nreal + nint + j)) continue;
    const plat::Text<24>* col = column(uchar, j);
    at.stringnames.push_back(username(j, 3));
    at.stringsrc.push_back({col ? col->data() : nullptr, 24, 24});
  }
  auto& uint = fluid ? gar_fluidnodeuserentityvalsint : gar_thermalnodeuserentityvalsint;
  for (int j = 1; j <= nint; ++j)
    if (flag(41 + nreal + j)) at.integernames.push_back(username(j, 2)), at.integersrc.push_back(column(uint, j));
  return at;
}

// Appends one slice along the time dimension of `ds`: the hyperslab
// [t][0..][0..] of shape [1][n] (rank 2) or [1][n][a] (rank 3), or one value
// (rank 1).
void appendslice(hid_t ds, hid_t memtype, int rank, hsize_t n, hsize_t a, const void* buf, int& err) {
  if (err != 0 || ds < 0) return;
  hsize_t dims[3] = {0, 0, 0};
  hid_t space = H5Dget_space(ds);
  if (!okid(space, err)) return;
  const int r = H5Sget_simple_extent_ndims(space);
  if (r != rank || !ok(H5Sget_simple_extent_dims(space, dims, nullptr), err)) {
    if (r != rank) ok(-1, err);
    H5Sclose(space);
    return;
  }
  H5Sclose(space);
  if ((rank >= 2 && dims[1] != n) || (rank == 3 && dims[2] != a)) {
    ok(-1, err);  // the slice does not match the data set
    return;
  }
  dims[0] += 1;
  if (!ok(H5Dset_extent(ds, dims), err)) return;
  space = H5Dget_space(ds);
  if (!okid(space, err)) return;
  const hsize_t start[3] = {dims[0] - 1, 0, 0};
  const hsize_t count[3] = {1, n, a};
  if (ok(H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr), err)) {
    const hid_t mem = H5Screate_simple(rank, count, nullptr);
    if (okid(mem, err)) {
      ok(H5Dwrite(ds, memtype, mem, space, H5P_DEFAULT, buf), err);
      H5Sclose(mem);
    }
  }
  H5Sclose(space);
}

void realdata3dwrite(hid_t ds, int n, int a, const double* buf, int& err) {
  appendslice(ds, H5T_NATIVE_DOUBLE, 3, static_cast<hsize_t>(n), static_cast<hsize_t>(a), buf, err);
}
void integerdata3dwrite(hid_t ds, int n, int a, const std::int32_t* buf, int& err) {
  appendslice(ds, H5T_NATIVE_INT32, 3, static_cast<hsize_t>(n), static_cast<hsize_t>(a), buf, err);
}
void stringdata3dwrite(hid_t ds, int n, int a, const char* buf, int& err) {
  if (err != 0) return;
  const hid_t type = string_type(kCellLen);
  if (!okid(type, err)) return;
  appendslice(ds, type, 3, static_cast<hsize_t>(n), static_cast<hsize_t>(a), buf, err);
  H5Tclose(type);
}
void conductordatawrite(hid_t ds, int count, const std::vector<double>& buf, int& err) {
  if (count < 1) return;
  appendslice(ds, H5T_NATIVE_DOUBLE, 3, static_cast<hsize_t>(count), 2, buf.data(), err);
}
void integerdata2dwrite(hid_t ds, int n, const std::int32_t* buf, int& err) {
  appendslice(ds, H5T_NATIVE_INT32, 2, static_cast<hsize_t>(n), 1, buf, err);
}
void controlconstantsrealdatawrite(hid_t ds, const double* buf, int& err) {
  appendslice(ds, H5T_NATIVE_DOUBLE, 2, gcc_num_real, 1, buf, err);
}
void controlconstantschardatawrite(hid_t ds, const plat::Text<132>* buf, int& err) {
  if (err != 0) return;
  const hid_t type = string_type(kTextLen);
  if (!okid(type, err)) return;
  appendslice(ds, type, 2, gcc_num_char, 1, buf, err);
  H5Tclose(type);
}

// Rows of one node kind of the current selection: entries first..first+n-1.
void gather_real(const NodeAttributes& at, int first, int n, int offset, std::vector<double>& buf) {
  const std::size_t a = at.realsrc.size();
  buf.assign(static_cast<std::size_t>(n) * a, 0.0);
  for (int k = 0; k < n; ++k) {
    const int idx = tmv::selectednodes(first + k) - offset;
    for (std::size_t c = 0; c < a; ++c)
      if (at.realsrc[c]) buf[static_cast<std::size_t>(k) * a + c] = at.realsrc[c][idx - 1];
  }
}
void gather_string(const NodeAttributes& at, int first, int n, int offset, std::vector<char>& buf) {
  const std::size_t a = at.stringsrc.size();
  buf.assign(static_cast<std::size_t>(n) * a * kCellLen, ' ');
  for (int k = 0; k < n; ++k) {
    const int idx = tmv::selectednodes(first + k) - offset;
    for (std::size_t c = 0; c < a; ++c) {
      const TextSource& s = at.stringsrc[c];
      if (s.base)
        std::memcpy(buf.data() + (static_cast<std::size_t>(k) * a + c) * kCellLen,
                    s.base + static_cast<std::size_t>(idx - 1) * s.stride, std::min(s.len, kCellLen));
    }
  }
}
void gather_integer(const NodeAttributes& at, int first, int n, int offset, std::vector<std::int32_t>& buf) {
  const std::size_t a = at.integersrc.size();
  buf.assign(static_cast<std::size_t>(n) * a, 0);
  for (int k = 0; k < n; ++k) {
    const int idx = tmv::selectednodes(first + k) - offset;
    for (std::size_t c = 0; c < a; ++c)
      if (at.integersrc[c]) buf[static_cast<std::size_t>(k) * a + c] = at.integersrc[c][idx - 1];
  }
}

void fluidnodesrealdatawrite(hid_t ds, int n, int a, const std::vector<double>& buf, int& err) {
  realdata3dwrite(ds, n, a, buf.data(), err);
}

// Writes the real attribute names of fluid nodes; count := their number.
void fluidnodesrealattributescreate(hid_t loc, const NodeAttributes& at, int& count, int& err) {
  count = static_cast<int>(at.realnames.size());
  if (count >= 1) nameswrite(loc, "fluidNodesRealAttributes", at.realnames, kNameLen, err);
}

// Writes the integer attribute names of a node kind; count := their number.
void integerattributescreate(hid_t loc, const char* name, const NodeAttributes& at, int& count, int& err) {
  count = static_cast<int>(at.integernames.size());
  if (count >= 1) nameswrite(loc, name, at.integernames, kNameLen, err);
}

// Writes one conductor or link table ([C][4] INT32) from its working table.
void conductorscreate(hid_t loc, const char* name, const std::vector<std::int32_t>& table, int count, int& err) {
  if (count < 1 || err != 0) return;
  const hsize_t dims[2] = {static_cast<hsize_t>(count), 4}, chunk[2] = {std::min(dims[0], kChunkRows), 4};
  staticwrite(loc, name, H5T_STD_I32LE, H5T_NATIVE_INT32, 2, dims, chunk, table.data(), err);
}

// Creates the data set of one conductor kind ([0][C][2] F64).
void conductordatacreate(hid_t loc, const char* name, int count, hid_t& id, int& err) {
  id = -1;
  if (count < 1 || err != 0) return;
  const hsize_t c = static_cast<hsize_t>(count);
  const hsize_t dims[3] = {0, c, 2}, maxdims[3] = {H5S_UNLIMITED, c, 2},
                chunk[3] = {kChunkTimes, std::min(c, kChunkRows), 2};
  hsrdatasetcreate(loc, name, H5T_IEEE_F64LE, 3, dims, maxdims, chunk, id, err);
}

// Node tables, names and data sets of one node kind.
void nodescreate(TmdSlot& s, bool fluid, int& err) {
  const int nth = tmv::numberofthermalnodes;
  const hid_t g = s.analysisset1id, d = s.datagroup1id;
  int first = 1, n = 0;
  for (int i = 1; i <= tmv::numselectednodes; ++i) {
    const bool thermal = tmv::selectednodes(i) <= nth;
    if (thermal == !fluid) {
      if (n == 0) first = i;
      ++n;
    }
  }
  if (fluid) {
    s.numselectedfluidnodes = n;
  } else {
    s.numselectedthermalnodes = n;
  }
  if (n < 1 || err != 0) return;
  std::vector<std::int32_t> rows(2 * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const int node = tmv::selectednodes(first + k);
    rows[2 * k] = fluid ? gar_fluidnodenums(node - nth) : gar_thermalnodenums(node);
    rows[2 * k + 1] = NDSSMD(node);
  }
  const hsize_t dims[2] = {static_cast<hsize_t>(n), 2}, chunk[2] = {std::min(dims[0], kChunkRows), 2};
  staticwrite(g, fluid ? "fluidNodes" : "thermalNodes", H5T_STD_I32LE, H5T_NATIVE_INT32, 2, dims, chunk, rows.data(),
              err);

  const NodeAttributes at = node_attributes(fluid);
  int& ar = fluid ? s.numrealfluidattributes : s.numrealthermalattributes;
  int& as = fluid ? s.numstringfluidattributes : s.numstringthermalattributes;
  int& ai = fluid ? s.numintegerfluidattributes : s.numintegerthermalattributes;
  if (fluid) {
    fluidnodesrealattributescreate(g, at, ar, err);
  } else {
    ar = static_cast<int>(at.realnames.size());
    if (ar >= 1) nameswrite(g, "thermalNodesRealAttributes", at.realnames, kNameLen, err);
  }
  datacreate(d, fluid ? "fluidNodesRealData" : "thermalNodesRealData", H5T_IEEE_F64LE, n, ar, false,
             fluid ? s.fluidnodesrealdatasetid : s.thermalnodesrealdatasetid, err);
  as = static_cast<int>(at.stringnames.size());
  nameswrite(g, fluid ? "fluidNodesStringAttributes" : "thermalNodesStringAttributes", at.stringnames, kNameLen,
             err);
  if (err == 0) {
    const hid_t s24 = string_type(kCellLen);
    if (okid(s24, err)) {
      datacreate(d, fluid ? "fluidNodesStringData" : "thermalNodesStringData", s24, n, as, false,
                 fluid ? s.fluidnodesstringdatasetid : s.thermalnodesstringdatasetid, err);
      H5Tclose(s24);
    }
  }
  if (tmv::numuserintegerattributes >= 1) {
    integerattributescreate(g, fluid ? "fluidNodesIntegerAttributes" : "thermalNodesIntegerAttributes", at, ai, err);
    datacreate(d, fluid ? "fluidNodesIntegerData" : "thermalNodesIntegerData", H5T_STD_I32LE, n, ai, false,
               fluid ? s.fluidnodesintegerdatasetid : s.thermalnodesintegerdatasetid, err);
  }
}

// Names and owning models of the selected user constants of one kind
// (1 real, 2 integer, 3 character), in model order.
void userconstantnames(int kind, std::vector<plat::Text<18>>& names, std::vector<std::int32_t>& models) {
  names.clear();
  models.clear();
  const int first = tmv::tmv_selectedsubmodelfirstid, last = tmv::tmv_selectedsubmodellastid;
  if (first < 1 || last + 1 > gar_modeldirectory.cols()) return;
  for (int m = first; m <= last; ++m) {
    int lo = 0, hi = 0;
    switch (kind) {
      case 1: lo = md_realnamebase(m), hi = md_intnamebase(m); break;
      case 2: lo = md_intnamebase(m), hi = md_charnamebase(m); break;
      default: lo = md_charnamebase(m), hi = md_realnamebase(m + 1); break;
    }
    for (int i = lo + 1; i <= hi && i <= gar_userconstnames.size(); ++i) {
      names.push_back(gar_userconstnames(i));
      models.push_back(m);
    }
  }
}

void constantscreate(TmdSlot& s, int& err) {
  const hid_t g = s.analysisset1id, d = s.datagroup1id;
  s.numuserreal = tmv::tmv_numselecteduserconstantsreal;
  s.numuserint = tmv::tmv_numselecteduserconstantsint;
  s.numuserchar = tmv::tmv_numselecteduserconstantschar;
  const char* tables[3] = {"userConstantsReal", "userConstantsInteger", "userConstantsString"};
  const char* data[3] = {"userConstantsRealData", "userConstantsIntegerData", "userConstantsStringData"};
  const int counts[3] = {s.numuserreal, s.numuserint, s.numuserchar};
  hid_t* ids[3] = {&s.muserconstantsrealdatasetid, &s.muserconstantsintdatasetid, &s.muserconstantschardatasetid};
  std::vector<plat::Text<18>> names;
  std::vector<std::int32_t> models;
  for (int k = 0; k < 3 && err == 0; ++k) {
    if (counts[k] < 1) continue;
    userconstantnames(k + 1, names, models);
    if (static_cast<int>(names.size()) != counts[k]) {
      ok(-1, err);  // the model directory does not add up
      return;
    }
    hsr_compounddatasetstringintcreate(g, tables[k], names, models, err);
    if (err != 0) return;  // (a type made now would not be closed)
    if (k == 2) {
      const hid_t s132 = string_type(kTextLen);
      if (!okid(s132, err)) return;
      datacreate(d, data[k], s132, counts[k], 1, true, *ids[k], err);
      H5Tclose(s132);
    } else {
      datacreate(d, data[k], k == 0 ? H5T_IEEE_F64LE : H5T_STD_I32LE, counts[k], 1, true, *ids[k], err);
    }
  }
  auto names_of = [](const auto& table) {
    std::vector<std::string> v;
    for (const auto& t : table) v.push_back(t.str());
    return v;
  };
  nameswrite(g, "controlConstantsReal", names_of(gcc_ctrl_const_names_real), 6, err);
  datacreate(d, "controlConstantsRealData", H5T_IEEE_F64LE, gcc_num_real, 1, true, s.mcontrolconstantsrealdatasetid,
             err);
  nameswrite(g, "controlConstantsInteger", names_of(gcc_ctrl_const_names_int), 6, err);
  datacreate(d, "controlConstantsIntegerData", H5T_STD_I32LE, gcc_num_int, 1, true, s.mcontrolconstantsintdatasetid,
             err);
  nameswrite(g, "controlConstantsString", names_of(gcc_ctrl_const_names_char), 6, err);
  if (err == 0) {
    const hid_t s132 = string_type(kTextLen);
    if (!okid(s132, err)) return;
    datacreate(d, "controlConstantsStringData", s132, gcc_num_char, 1, true, s.mcontrolconstantschardatasetid, err);
    H5Tclose(s132);
  }
}

TmdSlot* current_slot(int& err) {
  const int k = tmv::fileindex;
  if (k < 1 || k > tmd_numslots || slots[static_cast<std::size_t>(k)].fileid < 0) {
    ok(-1, err);
    return nullptr;
  }
  return &slots[static_cast<std::size_t>(k)];
}

// One time slice as gathered from the model before any of it is written,
// in buffers kept from slice to slice (their room is taken once).
struct NodeSlice {
  int n = 0;
  NodeAttributes at;
  std::vector<double> real;
  std::vector<char> text;
  std::vector<std::int32_t> integer;
};
struct Slice {
  NodeSlice nodes[2];  // thermal, fluid
  std::vector<std::int32_t> refs;
  std::vector<TmdConductorRow> rows;
  std::vector<plat::Text<132>> texts;
  double reals[gcc_num_real] = {};
  std::int32_t ints[gcc_num_int] = {};
  plat::Text<132> chars[gcc_num_char];
};
Slice slice;

// Gives back the room of the slice buffers.
void release_slice() {
  slice = Slice{};
  for (auto* v : {&datagl, &datagr, &datagf, &datagv, &datam, &datagp}) std::vector<double>().swap(*v);
}

// Gathers the node rows of one kind; the selection must still give the
// file's rows and attributes.
void gather_nodes(const TmdSlot& s, bool fluid, int& err) {
  NodeSlice& ns = slice.nodes[fluid ? 1 : 0];
  ns.n = 0;
  const int nth = tmv::numberofthermalnodes;
  const int n = fluid ? s.numselectedfluidnodes : s.numselectedthermalnodes;
  if (n < 1 || err != 0) return;
  const int first = fluid ? s.numselectedthermalnodes + 1 : 1;
  const int offset = fluid ? nth : 0;
  ns.at = node_attributes(fluid);
  const NodeAttributes& at = ns.at;
  const int ar = fluid ? s.numrealfluidattributes : s.numrealthermalattributes;
  const int as = fluid ? s.numstringfluidattributes : s.numstringthermalattributes;
  const int ai = fluid ? s.numintegerfluidattributes : s.numintegerthermalattributes;
  if (static_cast<int>(at.realsrc.size()) != ar || static_cast<int>(at.stringsrc.size()) != as ||
      (tmv::numuserintegerattributes >= 1 && static_cast<int>(at.integersrc.size()) != ai)) {
    ok(-1, err);
    return;
  }
  ns.n = n;
  if ((fluid ? s.fluidnodesrealdatasetid : s.thermalnodesrealdatasetid) >= 0)
    gather_real(at, first, n, offset, ns.real);
  if ((fluid ? s.fluidnodesstringdatasetid : s.thermalnodesstringdatasetid) >= 0)
    gather_string(at, first, n, offset, ns.text);
  if (tmv::numuserintegerattributes >= 1 &&
      (fluid ? s.fluidnodesintegerdatasetid : s.thermalnodesintegerdatasetid) >= 0)
    gather_integer(at, first, n, offset, ns.integer);
}

// Appends the gathered node rows of one kind.
void nodeslices(const TmdSlot& s, bool fluid, int& err) {
  const NodeSlice& ns = slice.nodes[fluid ? 1 : 0];
  if (ns.n < 1 || err != 0) return;
  const hid_t rid = fluid ? s.fluidnodesrealdatasetid : s.thermalnodesrealdatasetid;
  const int ar = static_cast<int>(ns.at.realsrc.size());
  if (rid >= 0) {
    if (fluid) {
      fluidnodesrealdatawrite(rid, ns.n, ar, ns.real, err);
    } else {
      realdata3dwrite(rid, ns.n, ar, ns.real.data(), err);
    }
  }
  const hid_t sid = fluid ? s.fluidnodesstringdatasetid : s.thermalnodesstringdatasetid;
  if (sid >= 0 && err == 0)
    stringdata3dwrite(sid, ns.n, static_cast<int>(ns.at.stringsrc.size()), ns.text.data(), err);
  const hid_t iid = fluid ? s.fluidnodesintegerdatasetid : s.thermalnodesintegerdatasetid;
  if (tmv::numuserintegerattributes >= 1 && iid >= 0 && err == 0)
    integerdata3dwrite(iid, ns.n, static_cast<int>(ns.at.integersrc.size()), ns.integer.data(), err);
}

double activity(const plat::Text<1>& letter) { return letter == "A" ? 1.0 : -2.0; }

// Gathers the conductor and link values of the slice; every kind with a
// data set must gather exactly the file's rows.
void gather_conductors(const TmdSlot& s, int& err) {
  if (err != 0) return;
  tmd_setupnodeids(s.numselectedthermalnodes, slice.refs);
  tmd_walkconductors(slice.refs, slice.rows);
  datagl.assign(2 * static_cast<std::size_t>(s.countgl), 0.0);
  datagr.assign(2 * static_cast<std::size_t>(s.countgr), 0.0);
  datagf.assign(2 * static_cast<std::size_t>(s.countgf), 0.0);
  datagv.assign(2 * static_cast<std::size_t>(s.countgv), 0.0);
  datam.assign(2 * static_cast<std::size_t>(s.countm_gp), 0.0);
  datagp.assign(2 * static_cast<std::size_t>(s.countm_gp), 0.0);
  std::size_t kgl = 0, kgr = 0, kgf = 0, klink = 0;
  bool fits = true;
  auto put = [&](std::vector<double>& buf, std::size_t& k, double value, double act) {
    if (2 * k + 2 > buf.size()) {
      fits = false;
      return;
    }
    buf[2 * k] = value;
    buf[2 * k + 1] = act;
    ++k;
  };
  for (const TmdConductorRow& r : slice.rows) {
    const int z = r.index < 0 ? -r.index : r.index;
    switch (r.kind) {
      case tmd_kind_gl: put(datagl, kgl, gar_linearconds(z), activity(gar_linearcondacts(z))); break;
      case tmd_kind_gr: put(datagr, kgr, gar_radiativeconds(z), activity(gar_radiativecondacts(z))); break;
      case tmd_kind_gf:
        put(datagf, kgf, r.index < 0 ? -gar_fluidicconds(z) : gar_fluidicconds(z), activity(gar_fluidiccondacts(z)));
        break;
      case tmd_kind_link: {
        const double act = activity(gar_massflowlinkstatuses(z));
        std::size_t k = klink;
        put(datam, k, gar_massflowlinkflowrates(z), act);
        put(datagp, klink, gar_massflowlinkfittinglosses(z), act);
        break;
      }
      default: plat::consistency_stop("Invalid type in GetConductorData");
    }
  }
  auto matches = [&](hid_t id, std::size_t found, int count) {
    return id < 0 || found == static_cast<std::size_t>(count);
  };
  if (!fits || !matches(s.gl_datasetid, kgl, s.countgl) || !matches(s.gr_datasetid, kgr, s.countgr) ||
      !matches(s.gf_datasetid, kgf, s.countgf) || !matches(s.m_datasetid, klink, s.countm_gp) ||
      !matches(s.gp_datasetid, klink, s.countm_gp))
    ok(-1, err);
}

void release_conductor_data() {
  for (auto* v : {&datagl, &datagr, &datagf, &datagv, &datam, &datagp}) std::vector<double>().swap(*v);
}

// Appends the gathered conductor and link values.
void conductorslices(const TmdSlot& s, int& err) {
  if (err == 0) {
    if (s.gl_datasetid >= 0) conductordatawrite(s.gl_datasetid, s.countgl, datagl, err);
    if (s.gr_datasetid >= 0) conductordatawrite(s.gr_datasetid, s.countgr, datagr, err);
    if (s.gf_datasetid >= 0) conductordatawrite(s.gf_datasetid, s.countgf, datagf, err);
    if (s.gv_datasetid >= 0) conductordatawrite(s.gv_datasetid, s.countgv, datagv, err);
    if (s.m_datasetid >= 0) conductordatawrite(s.m_datasetid, s.countm_gp, datam, err);
    if (s.gp_datasetid >= 0) conductordatawrite(s.gp_datasetid, s.countm_gp, datagp, err);
  }
  release_conductor_data();
}

// Gathers the user and control constants of the slice.
void gather_constants(const TmdSlot& s, int& err) {
  if (err != 0) return;
  const int first = tmv::tmv_selectedsubmodelfirstid, last = tmv::tmv_selectedsubmodellastid;
  if (tmv::tmv_numselecteduserconstantsreal != s.numuserreal ||
      tmv::tmv_numselecteduserconstantsint != s.numuserint ||
      tmv::tmv_numselecteduserconstantschar != s.numuserchar) {
    ok(-1, err);
    return;
  }
  if (s.muserconstantsrealdatasetid >= 0) {
    const int base = md_realuserconstbase(first);
    if (base < 0 || base + s.numuserreal > gar_userconstvaluesreal.size()) return void(ok(-1, err));
  }
  if (s.muserconstantsintdatasetid >= 0) {
    const int base = md_intuserconstbase(first);
    if (base < 0 || base + s.numuserint > gar_userconstvaluesint.size()) return void(ok(-1, err));
  }
  slice.texts.clear();
  if (s.muserconstantschardatasetid >= 0) {
    slice.texts.reserve(static_cast<std::size_t>(std::max(s.numuserchar, 0)));
    const int nelem = static_cast<int>(gar_userconstvalueschar.size());
    for (int m = first; m <= last; ++m) {
      for (int i = 1; i <= md_charuserconstbase(m + 1) - md_charuserconstbase(m); ++i) {
        plat::Text<132> cell;
        const int c = md_charuserconstbase(m) + i;
        if (c >= 1 && c <= gar_userconstpointerschar.size()) {
          int len = 0, status = 0;
          DBFZPK(gar_userconstvalueschar.view(), nelem, kPoolElementLength * nelem,
                 kPoolElementLength * md_charelementbase(m) + gar_userconstpointerschar(c), len, cell.ref(), status);
        }
        slice.texts.push_back(cell);
      }
    }
    if (static_cast<int>(slice.texts.size()) != s.numuserchar) return void(ok(-1, err));
  }
  gcc_getvaluesreal(plat::Vec1<double>(slice.reals, gcc_num_real));
  gcc_getvaluesint(plat::Vec1<std::int32_t>(slice.ints, gcc_num_int));
  gcc_getvalueschar(plat::Vec1<plat::Text<132>>(slice.chars, gcc_num_char));
}

// Appends the gathered constants.
void constantslices(const TmdSlot& s, int& err) {
  if (err != 0) return;
  const int first = tmv::tmv_selectedsubmodelfirstid;
  if (s.muserconstantsrealdatasetid >= 0)
    appendslice(s.muserconstantsrealdatasetid, H5T_NATIVE_DOUBLE, 2, static_cast<hsize_t>(s.numuserreal), 1,
                gar_userconstvaluesreal.view().data() + md_realuserconstbase(first), err);
  if (s.muserconstantsintdatasetid >= 0 && err == 0)
    integerdata2dwrite(s.muserconstantsintdatasetid, s.numuserint,
                       gar_userconstvaluesint.view().data() + md_intuserconstbase(first), err);
  if (s.muserconstantschardatasetid >= 0 && err == 0) {
    const hid_t type = string_type(kTextLen);
    if (!okid(type, err)) return;
    appendslice(s.muserconstantschardatasetid, type, 2, static_cast<hsize_t>(s.numuserchar), 1, slice.texts.data(),
                err);
    H5Tclose(type);
  }
  if (err != 0) return;
  if (s.mcontrolconstantsrealdatasetid >= 0)
    controlconstantsrealdatawrite(s.mcontrolconstantsrealdatasetid, slice.reals, err);
  if (s.mcontrolconstantsintdatasetid >= 0)
    integerdata2dwrite(s.mcontrolconstantsintdatasetid, gcc_num_int, slice.ints, err);
  if (s.mcontrolconstantschardatasetid >= 0)
    controlconstantschardatawrite(s.mcontrolconstantschardatasetid, slice.chars, err);
}

// Copies the attributes of `from` to `to` (the root group's: the groups and
// data sets below it carry theirs along when they are copied).
herr_t copy_attribute(hid_t from, const char* name, const H5A_info_t*, void* to) {
  const hid_t a = H5Aopen(from, name, H5P_DEFAULT);
  if (a < 0) return -1;
  const hid_t type = H5Aget_type(a), space = H5Aget_space(a);
  herr_t status = -1;
  // (No exception may leave a callback of HDF5: a copy without the memory
  // for an attribute fails as a copy.)
  std::vector<char> buf;
  try {
    if (type >= 0 && space >= 0)
      buf.resize(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)) * H5Tget_size(type));
  } catch (const std::exception&) {
    if (space >= 0) H5Sclose(space);
    if (type >= 0) H5Tclose(type);
    H5Aclose(a);
    return -1;
  }
  if (type >= 0 && space >= 0) {
    const hid_t b = H5Acreate2(*static_cast<hid_t*>(to), name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    if (b >= 0) {
      if (H5Aread(a, type, buf.data()) >= 0 && H5Awrite(b, type, buf.data()) >= 0) status = 0;
      if (H5Aclose(b) < 0) status = -1;
    }
  }
  if (space >= 0) H5Sclose(space);
  if (type >= 0) H5Tclose(type);
  H5Aclose(a);
  return status;
}

// Copies one object below the root (with everything under it) to `to`.
herr_t copy_object(hid_t from, const char* name, const H5L_info_t*, void* to) {
  return H5Ocopy(from, name, *static_cast<hid_t*>(to), name, H5P_DEFAULT, H5P_DEFAULT);
}

// After HDF5 failed to create the file `name`: whether it got as far as
// the file (a regular file of that name exists: it was created or
// truncated). Such a failure met the file's first block (a full disk), and
// HDF5 keeps what it had set up for the file, on which its own close-down
// stops; one that stopped before (no folder, a folder of that name) leaves
// nothing behind.
bool reached_file(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file whose creation failed holds no slice, and whatever HDF5 had
// written of it opens in no reader: it is left empty (0 bytes), a plain mark
// of a creation that failed. Cutting a file needs no room, so this holds on
// a full disk too. Only a regular file is cut.
void leave_empty(const std::string& name) {
  if (reached_file(name)) ::truncate(name.c_str(), 0);
}

// Whether a copy of the closed file `name` fits beside it. The copy holds
// the same objects without the earlier versions of their chunks, so it is
// never larger than the file: the file system must have room for the
// file's size and four of its blocks (for its own), and the process may
// write a file that large. HDF5 does not survive a copy that runs out of
// room (it crashes in the copy or in its close-down), so a copy is only
// begun when it fits, and when HDF5 has the address space it takes for the
// two files.
bool copy_fits(const std::string& name) {
  if (!plat::address_space_free(2 * plat::kHdf5Room)) return false;
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return false;
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return false;
  const unsigned long long size = static_cast<unsigned long long>(st.st_size);
  if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < size + 4ULL * fs.f_frsize) return false;
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || size <= limit.rlim_cur;
}

// Gives the closed file `name` back the space that the earlier versions of
// its chunks hold: its objects are copied into a new file NAME.tmp (chunks
// are copied as they are stored, neither inflated nor deflated again, in the
// same latest format), which then replaces it by a rename. Until the rename
// the written file is untouched, so a kill during the copy loses nothing
// (NAME.tmp, an incomplete copy, is then left beside it; the next
// compaction of that name overwrites it). A copy that does not fit
// (copy_fits) is not begun, and one that fails is removed: the file stays
// as written, whole but larger. That is no failure of the file, and the
// library's error report is kept quiet for it. A file whose close failed,
// or one an operation failed on, is never compacted (close_slot).
void compact_closed_file(const std::string& name) {
  if (!copy_fits(name)) return;
  const std::string tmp = name + ".tmp";
  const QuietHdf5Errors quiet;
  const hid_t from = H5Fopen(name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (from < 0) return;
  bool made = false, copied = false;
  const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  if (fapl >= 0 && H5Pset_libver_bounds(fapl, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST) >= 0) {
    hid_t to = H5Fcreate(tmp.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl);
    made = to >= 0;
    if (!made && reached_file(tmp)) hdf5_unclosable = true;
    if (made) {
      hsize_t at = 0;
      copied = H5Aiterate2(from, H5_INDEX_NAME, H5_ITER_INC, &at, copy_attribute, &to) >= 0 &&
               H5Literate(from, H5_INDEX_NAME, H5_ITER_INC, nullptr, copy_object, &to) >= 0;
      if (H5Fclose(to) < 0) copied = false, hdf5_unclosable = true;
    }
  }
  if (fapl >= 0) H5Pclose(fapl);
  if (H5Fclose(from) < 0) copied = false, hdf5_unclosable = true;
  if (made && (!copied || std::rename(tmp.c_str(), name.c_str()) != 0)) std::remove(tmp.c_str());
}

// Calls f(id) for the identifier of each time-dependent data set of a slot
// (-1 for one the file does not have).
template <class F>
void for_each_data_set(TmdSlot& s, F f) {
  for (hid_t* id : {&s.timesdatasetid, &s.thermalnodesrealdatasetid, &s.thermalnodesstringdatasetid,
                    &s.thermalnodesintegerdatasetid, &s.fluidnodesrealdatasetid, &s.fluidnodesstringdatasetid,
                    &s.fluidnodesintegerdatasetid, &s.gl_datasetid, &s.gr_datasetid, &s.gf_datasetid,
                    &s.gv_datasetid, &s.m_datasetid, &s.gp_datasetid, &s.muserconstantsrealdatasetid,
                    &s.muserconstantsintdatasetid, &s.muserconstantschardatasetid, &s.mcontrolconstantsrealdatasetid,
                    &s.mcontrolconstantsintdatasetid, &s.mcontrolconstantschardatasetid})
    f(*id);
}

void close_slot(TmdSlot& s, int& hdferr) {
  const QuietHdf5Errors quiet;
  if (s.unflushed) {
    // The file on disk holds its whole slices, still marked as being
    // written (read with single-writer read access, as after a kill). A
    // close would mark it closed and then fail to write the space HDF5 had
    // set aside beyond what reached the disk, leaving a file that no longer
    // opens: it is left to the end of the process instead.
    hdferr = -1;
    hdf5_unclosable = true;
    s = TmdSlot{};
    return;
  }
  for_each_data_set(s, [](hid_t& id) { close_id(id, H5Dclose); });
  close_id(s.datagroup1id, H5Gclose);
  close_id(s.analysisset1id, H5Gclose);
  const herr_t status = H5Fclose(s.fileid);
  hdferr = status < 0 ? static_cast<int>(status) : 0;
  if (status < 0) hdf5_unclosable = true;
  // (What HDF5 still holds of a file it failed to close is never written
  // again: the run leaves the library to the end of the process then.)
  if (!s.swmr) leave_empty(s.name);
  else if (status >= 0 && !s.failed) compact_closed_file(s.name);
  s = TmdSlot{};
}

}  // namespace

void tmdcreatefile(std::string_view filename, int fileindex, int& hdferr) {
  hdferr = 0;
  if (fileindex < 1 || fileindex > tmd_numslots) {
    hdferr = -1;
    return;
  }
  TmdSlot& s = slots[static_cast<std::size_t>(fileindex)];
  if (s.fileid >= 0) {
    int ignored = 0;
    close_slot(s, ignored);
  }
  s = TmdSlot{};
  // HDF5 does not survive an allocation that fails: without the room it
  // takes, the file is not begun (a failed creation).
  if (!plat::address_space_free(plat::kHdf5Room)) {
    hdferr = tmd_no_memory;
    return;
  }
  if (!ok(H5open(), hdferr)) return;
  const QuietHdf5Errors quiet;

  const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  if (!okid(fapl, hdferr)) return;
  int mdc_nelmts = 0;
  size_t rdcc_nslots = 0, rdcc_nbytes = 0;
  double rdcc_w0 = 0.0;
  if (ok(H5Pget_cache(fapl, &mdc_nelmts, &rdcc_nslots, &rdcc_nbytes, &rdcc_w0), hdferr) &&
      ok(H5Pset_cache(fapl, mdc_nelmts, rdcc_nslots, 134217728, 1.0), hdferr) &&
      ok(H5Pset_libver_bounds(fapl, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST), hdferr)) {
    const std::string name(plat::trimmed(filename));
    const hid_t fcpl = H5Pcreate(H5P_FILE_CREATE);
    if (okid(fcpl, hdferr) && ok(H5Pset_file_space_strategy(fcpl, H5F_FSPACE_STRATEGY_PAGE, 0, 1), hdferr) &&
        ok(H5Pset_file_space_page_size(fcpl, kFilePage), hdferr)) {
      const hid_t f = H5Fcreate(name.c_str(), H5F_ACC_TRUNC, fcpl, fapl);
      if (okid(f, hdferr)) {
        s.fileid = f;
        s.name = name;
      } else if (reached_file(name)) {
        // The failure ends the run, which leaves the library to the end of
        // the process.
        hdf5_unclosable = true;
        leave_empty(name);
      }
    }
    if (fcpl >= 0) H5Pclose(fcpl);
  }
  H5Pclose(fapl);
  if (hdferr != 0) return;

  const hid_t g = H5Gcreate2(s.fileid, "AnalysisSet1", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  if (!okid(g, hdferr)) return;
  s.analysisset1id = g;
  const hid_t scalar = H5Screate(H5S_SCALAR);
  if (!okid(scalar, hdferr)) return;
  realattributecreate(g, scalar, "PAbs", gcc_getpabs(), hdferr);
  realattributecreate(g, scalar, "StefanBoltzmann", gcc_getstefan(), hdferr);
  realattributecreate(g, scalar, "TAbs", gcc_gettabs(), hdferr);
  H5Sclose(scalar);
  if (hdferr != 0) return;
  const hid_t d = H5Gcreate2(g, "DataGroup1", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  if (okid(d, hdferr)) s.datagroup1id = d;
}

namespace {

void create_datasets(TmdSlot& s, int& hdferr) {
  const hid_t root = s.fileid, g = s.analysisset1id, d = s.datagroup1id;

  hsrstringattributecreate(root, "Description", tmv::thejobname.view(), 24, hdferr);
  hsrstringattributecreate(root, "FileVersion", "01.00", 5, hdferr);
  hsrstringattributecreate(g, "Description", tmv::thejobname.view(), 24, hdferr);
  hsrstringattributecreate(g, "Date", tmv::thejobdate.view(), 17, hdferr);
  hsrstringattributecreate(d, "Description", tmv::description.view(), 100, hdferr);
  hsrstringattributecreate(d, "NORVEK_version", "2020", 20, hdferr);
  hsrstringattributecreate(d, "Time", tmv::thejobtime.view(), 8, hdferr);

  modelscreate(g, tmv::numberofsubmodels, hdferr);

  if (hdferr == 0) {
    const hsize_t dims = 0, maxdims = H5S_UNLIMITED, chunk = kChunkTimes;
    hsrdatasetcreate(d, "times", H5T_IEEE_F64LE, 1, &dims, &maxdims, &chunk, s.timesdatasetid, hdferr);
  }

  if (tmv::wantnodesflag != 0) {
    if (tmv::numberofthermalnodes >= 1) nodescreate(s, false, hdferr);
    if (tmv::numberoffluidnodes >= 1) nodescreate(s, true, hdferr);
  }

  if (tmv::wantconductorsflag != 0 && hdferr == 0) {
    getconductorinfo(s.numselectedthermalnodes, info, s.countgl, s.countgr, s.countgf, s.countgv, s.countm_gp);
    const int* f = tmv::conductortypeflags;
    struct Kind {
      int flag;
      const char* table;
      const char* data;
      std::vector<std::int32_t>* rows;
      int count;
      hid_t* id;
    };
    const Kind kinds[4] = {
        {f[0], "conductorsGL", "conductorDataGL", &info.infogl, s.countgl, &s.gl_datasetid},
        {f[1], "conductorsGR", "conductorDataGR", &info.infogr, s.countgr, &s.gr_datasetid},
        {f[2], "conductorsGF", "conductorDataGF", &info.infogf, s.countgf, &s.gf_datasetid},
        {f[3], "conductorsGV", "conductorDataGV", &info.infogv, s.countgv, &s.gv_datasetid},
    };
    for (const Kind& k : kinds) {
      if (k.flag == 0 || k.count < 1 || hdferr != 0) continue;
      conductorscreate(g, k.table, *k.rows, k.count, hdferr);
      std::vector<std::int32_t>().swap(*k.rows);
      conductordatacreate(d, k.data, k.count, *k.id, hdferr);
    }
    if ((f[4] != 0 || f[5] != 0) && s.countm_gp >= 1 && hdferr == 0) {
      conductorscreate(g, "conductorsM_GP", info.infom_gp, s.countm_gp, hdferr);
      std::vector<std::int32_t>().swap(info.infom_gp);
      if (f[4] != 0) conductordatacreate(d, "conductorDataM", s.countm_gp, s.m_datasetid, hdferr);
      if (f[5] != 0) conductordatacreate(d, "conductorDataGP", s.countm_gp, s.gp_datasetid, hdferr);
    }
    info = TmdConductorTables{};
  }

  if (tmv::wantconstantsflag != 0 && hdferr == 0) constantscreate(s, hdferr);

  // Every object exists: from here on the file only grows by slices, which
  // the single-writer mode appends so that the file is whole at every write.
  if (hdferr == 0 && ok(H5Fstart_swmr_write(s.fileid), hdferr)) s.swmr = true;
}

}  // namespace

void tmdcreatedatasets(int& hdferr) {
  hdferr = 0;
  TmdSlot* sp = current_slot(hdferr);
  if (!sp) return;
  TmdSlot& s = *sp;
  const QuietHdf5Errors quiet;
  try {
    create_datasets(s, hdferr);
  } catch (const std::bad_alloc&) {
    hdferr = tmd_no_memory;
  } catch (const std::length_error&) {
    hdferr = tmd_no_memory;
  }
  if (hdferr == tmd_no_memory && !s.swmr) {
    // An allocation of the creation itself that failed may have left HDF5
    // objects of the file open: the file is a creation that failed (left
    // empty at its close), and the close-down leaves the library alone.
    hdf5_unclosable = true;
  }
  if (hdferr != 0) s.failed = true;
}

// Puts every time-dependent data set of the slot back to its last whole
// slice: a slice extends each data set before it writes its part, so a
// slice that failed part-way would leave its fill values (zeros, empty
// texts) where a reader takes them for data.
void drop_partial_slice(TmdSlot& s) {
  for_each_data_set(s, [&](hid_t ds) {
    if (ds < 0) return;
    const hid_t space = H5Dget_space(ds);
    if (space < 0) return;
    hsize_t dims[3] = {0, 0, 0};
    const bool read = H5Sget_simple_extent_ndims(space) <= 3 && H5Sget_simple_extent_dims(space, dims, nullptr) >= 1;
    H5Sclose(space);
    if (read && dims[0] > s.slices) {
      dims[0] = s.slices;
      H5Dset_extent(ds, dims);
    }
  });
}

void tmdwritedata(int& hdferr) {
  hdferr = 0;
  TmdSlot* sp = current_slot(hdferr);
  if (!sp) return;
  TmdSlot& s = *sp;
  const QuietHdf5Errors quiet;

  // The slice is gathered whole before any of it is written, so that a
  // slice without the memory it needs writes nothing: the file keeps its
  // whole slices, and HDF5 is not called with the memory short.
  const bool nodes = tmv::wantnodesflag != 0 && (s.numselectedthermalnodes >= 1 || s.numselectedfluidnodes >= 1);
  try {
    if (nodes) {
      // The selection must still split into the file's thermal and fluid rows.
      int nts = 0;
      while (nts < tmv::numselectednodes && tmv::selectednodes(nts + 1) <= tmv::numberofthermalnodes) ++nts;
      if (nts != s.numselectedthermalnodes || tmv::numselectednodes - nts != s.numselectedfluidnodes) {
        ok(-1, hdferr);
      } else {
        gather_nodes(s, false, hdferr);
        gather_nodes(s, true, hdferr);
      }
    }
    if (tmv::wantconductorsflag != 0) gather_conductors(s, hdferr);
    if (tmv::wantconstantsflag != 0) gather_constants(s, hdferr);
  } catch (const std::bad_alloc&) {
    hdferr = tmd_no_memory;
  } catch (const std::length_error&) {
    hdferr = tmd_no_memory;
  }
  if (hdferr == tmd_no_memory) {
    release_slice();
    s.failed = true;
    return;
  }
  if (nodes) {
    nodeslices(s, false, hdferr);
    nodeslices(s, true, hdferr);
  }
  if (tmv::wantconductorsflag != 0) conductorslices(s, hdferr);
  if (tmv::wantconstantsflag != 0) constantslices(s, hdferr);

  // "times" takes the slice last, once the rest of it is in the file: the
  // two flushes order the writes, so that the length of "times" is the
  // number of whole slices at every moment of a write a kill may cut, and a
  // reader cuts every other data set to it (one of them may hold the slice
  // being written).
  if (hdferr != 0) drop_partial_slice(s);
  herr_t status = H5Fflush(s.fileid, H5F_SCOPE_LOCAL);
  ok(status, hdferr);
  if (hdferr == 0 && s.timesdatasetid >= 0) {
    const double t = tmv::currenttime;
    appendslice(s.timesdatasetid, H5T_NATIVE_DOUBLE, 1, 1, 1, &t, hdferr);
    if (hdferr != 0) drop_partial_slice(s);
    status = H5Fflush(s.fileid, H5F_SCOPE_LOCAL);
    ok(status, hdferr);
  }
  if (hdferr != 0) {
    // A slice that did not reach the file whole is taken back as well (its
    // data sets may have reached the file in part).
    if (status < 0) {
      drop_partial_slice(s);
      H5Fflush(s.fileid, H5F_SCOPE_LOCAL);
      s.unflushed = true;
    }
    s.failed = true;
    return;
  }
  ++s.slices;
}

void tmdclosefile(int fileindex, int& hdferr) {
  if (fileindex < 1 || fileindex > tmd_numslots) return;
  TmdSlot& s = slots[static_cast<std::size_t>(fileindex)];
  if (s.fileid < 0) return;
  close_slot(s, hdferr);
}

bool tmd_slotopen(int fileindex) {
  return fileindex >= 1 && fileindex <= tmd_numslots && slots[static_cast<std::size_t>(fileindex)].fileid >= 0;
}

std::vector<std::string> tmd_closeall() {
  std::vector<std::string> unclosed;
  for (int k = 1; k <= tmd_numslots; ++k) {
    TmdSlot& s = slots[static_cast<std::size_t>(k)];
    if (s.fileid < 0 || H5Iis_valid(s.fileid) <= 0) continue;
    const bool reported = s.failed;
    const std::string name = s.name;
    int hdferr = 0;
    close_slot(s, hdferr);
    if (hdferr != 0 && !reported) unclosed.push_back(name);
  }
  return unclosed;
}

bool tmd_hdf5_unclosable() { return hdf5_unclosable; }

void tmd_file_reset_for_tests() {
  for (TmdSlot& s : slots) {
    if (s.fileid >= 0 && H5Iis_valid(s.fileid) > 0) {
      int ignored = 0;
      close_slot(s, ignored);
    }
    s = TmdSlot{};
  }
}

namespace {
void reset_tmd_file() {
  tmd_file_reset_for_tests();
  hdf5_unclosable = false;
  info = TmdConductorTables{};
  release_slice();
}
}  // namespace
TNA_PROCESS_STATE("output/tmd_file", reset_tmd_file)
