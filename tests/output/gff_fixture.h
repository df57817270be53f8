// A small model for the GFF tests, filled straight into the global arrays:
// MAIN (model 1) with two submodels PANEL and LOOP (both level 1). The same
// values are written by tools/golden/gff_file.f90, which produced the golden
// file tests/data/gff/two_submodels.GFF.
//
//   thermal  model  number  status  label          fluid  model  number  status
//   1        MAIN   10      D       "BASE PLATE"   1      LOOP   100     F
//   2        MAIN   20      B       (blank)        2      LOOP   200     J
//   3        PANEL  1       D       " PANEL  A"
//   4        PANEL  2       C       "EDGE"
//   5        LOOP   5       X       "RADIATOR"
//
// Conductors: GL1 10.0 and GL2 0.125 (inactive) between nodes 1 and 2, GL3
// between 3 and 1 (PANEL), GL4 between node 5 and fluid node 1, GL5 between
// 4 (status C) and 5 (both LOOP's); GR1 between 1 and 3; GF1 0.75 from 3 to
// 5 (PANEL); GV1 between 2 and 5 (inactive); mass-flow link 1 from fluid 1
// to fluid 2 (flow 0.05, fitting loss 2.5). User entities: real FLUX,
// integer COUNT, character TAG. User constants: MAIN real GAIN 1.5, integer
// NCYCLE 3, character MODE "FAST"; PANEL real EPSP (undefined); LOOP integer
// NPUMP -2, character TAG "  hot  loop ".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/char_pool.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "modeldata/submodel_refs.h"
#include "output/gff.h"
#include "platform/process.h"
#include "platform/units.h"
#include "support/listing.h"
#include "support/small_model.h"
#include "support/state_test.h"
#include "support/test_env.h"

namespace gff_test {

inline constexpr int kNT = 5, kNF = 2, kNM = 3, kDystor = 100;

using tna_test::undefined_real;

inline void build_model() {
  tna_test::SmallModel m;
  m.models = {{"MAIN", 0}, {"PANEL", 1}, {"LOOP", 1}};
  m.thermal = {{1, 10, "BASE PLATE", "D"},
               {1, 20, "", "B"},
               {2, 1, " PANEL  A", "D"},
               {2, 2, "EDGE", "C"},
               {3, 5, "RADIATOR", "X"}};
  m.fluid = {{3, 100, "INLET", "F"}, {3, 200, "OUTLET", "J"}};
  m.gl = {{1, 10.0, "A"}, {1, 0.125, "I"}, {2, 3.3e-4, "A"}, {3, 45.0, "A"}, {3, 1.0, "A"}};
  m.gr = {{1, 1.0e-3, "A"}};
  m.gf = {{2, 0.75, "A"}};
  m.gv = {{1, 0.3333, "I", 2, 5}};
  m.links = {{3, 1, 2, 0.05, 2.5, "A"}};
  const double u = undefined_real();
  m.reals = {{1, "GAIN", 1.5}, {2, "EPSP", u}};
  m.ints = {{1, "NCYCLE", 0.0, 3}, {3, "NPUMP", 0.0, -2}};
  m.texts = {{1, "MODE", 0.0, 0, "FAST"}, {3, "TAG", 0.0, 0, "  hot  loop "}};
  m.real_entities = {"FLUX"};
  m.int_entities = {"COUNT"};
  m.char_entities = {"TAG"};
  m.dystor = kDystor;
  // Linked thermal list. Node 1's GL sub-list jumps to its continuation at
  // the end of the list.
  std::vector<int>& th = m.linked;
  std::vector<int>& ptr = m.linked_starts;
  ptr.push_back(1);
  th.insert(th.end(), {2, 1, 0});  // the last word becomes the jump
  const std::size_t jump = th.size() - 1;
  ptr.push_back(static_cast<int>(th.size()) + 1);
  th.insert(th.end(), {1, 1, 1, 2, 0, 0, 0});
  ptr.push_back(static_cast<int>(th.size()) + 1);
  th.insert(th.end(), {1, 3, 0, 1, 1, 0, 5, -1, 0});
  ptr.push_back(static_cast<int>(th.size()) + 1);
  th.insert(th.end(), {5, 5, 0, 0, 0});
  ptr.push_back(static_cast<int>(th.size()) + 1);
  th.insert(th.end(), {4, 5, kNT + 1, 4, 0, 0, 3, 1, 0});
  th[jump] = -(static_cast<int>(th.size()) + 1);
  th.insert(th.end(), {2, 2, 3, 3, 0, 3, 1, 0, 0});
  // Fluid list: links (fluid index, link), then GL, GR, GF (internal index,
  // conductor). Fluid node 1's link sub-list ends with a terminator jump.
  std::vector<int>& fl = m.fluid_list;
  m.fluid_starts.push_back(1);
  fl.insert(fl.end(), {2, 1});
  fl.push_back(-(static_cast<int>(fl.size()) + 2));
  fl.insert(fl.end(), {0, 5, 4, 0, 0, 0});
  m.fluid_starts.push_back(static_cast<int>(fl.size()) + 1);
  fl.insert(fl.end(), {1, 1, 0, 0, 0, 0});
  m.lay();

  const char* ttag[kNT] = {"hot", "", " a b ", "edge", "R"};
  const double tflux[kNT] = {1.0e-7, 123456789.0, 0.1, 0.0, -0.000123};
  const int tcount[kNT] = {3, -1, 0, 4, 2147483646};
  // T C QA QE QI QS QR A ALP EPS QAI QEI QSI X Y Z
  // clang-format off
  const double tr[kNT][16] = {
      {20.5, 1500.0, 0.0, 0.0, 12.75, 0.0, 0.0, 0.25, 0.3, 0.85, 0.0, 0.0, 1366.1, 0.0, 0.1, -0.05},
      {-270.0, u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {99999.95, 0.001, 0.5, -0.5, -3.333333333, 7.0, 1.0e20, 1.0, 0.9, 0.1, 1.5, 2.5, 3.5, 1.0e-20, -1.0, 1.0},
      {1.0, 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-40.0, 2500.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.2, 0.9, 0.0, 0.0, 0.0, 0.5, 0.5, 0.5}};
  plat::Array1<double>* tarr[16] = {
      &gar_thermalnodetemps,                &gar_thermalnodecapacitances,         &gar_thermalnodeheatsourcesalbedo,
      &gar_thermalnodeheatsourcesplanet,    &gar_thermalnodeheatsourcesinternal,  &gar_thermalnodeheatsourcessolar,
      &gar_thermalnodeheatsourcesother,     &gar_thermalnodesurfaceareas,         &gar_thermalnodeabsorptivities,
      &gar_thermalnodeemissivities,         &gar_thermalnodeincidentfluxesalbedo, &gar_thermalnodeincidentfluxesplanet,
      &gar_thermalnodeincidentfluxessolar,  &gar_thermalnodecoordsx,              &gar_thermalnodecoordsy,
      &gar_thermalnodecoordsz};
  for (int i = 1; i <= kNT; ++i) {
    for (int k = 0; k < 16; ++k) (*tarr[k])(i) = tr[i - 1][k];
    gar_thermalnodeuserentityvalsreal(i, 1) = tflux[i - 1];
    gar_thermalnodeuserentityvalsint(i, 1) = tcount[i - 1];
    gar_thermalnodeuserentityvalschar(i, 1) = ttag[i - 1];
  }
  // clang-format on

  // T HTA D L P H RUF Q MS MSH MST X Y Z VQ FA VOL RH MSSH CMP VDT
  // clang-format off
  const double fr[kNF][21] = {
      {15.0, 0.5, 0.01, 2.0, 101325.0, 63000.0, 1.0e-5, 0, 0, 0, 0, 0, 0, 0, 0, 7.85398e-5, 1.5708e-4, 0, 0, 0, 0},
      {-33.34, 0.0, 0.02, 0.0, -1.0e5, 1.3e6, 0.0, -250.0, 0.001, 2.0e5, 25.0, 1.0, 2.0, 3.0, 0.999999, 0.0, u, 0.5,
       0.0075, 1.0e-9, -1.0e-12}};
  plat::Array1<double>* farr[21] = {&gar_fluidnodetemps,
                                    &gar_fluidnodeheattransferareas,
                                    &gar_fluidnodehydraulicdiameters,
                                    &gar_fluidnodelengths,
                                    &gar_fluidnodepressures,
                                    &gar_fluidnodespecenthalpies,
                                    &gar_fluidnodewallroughnesses,
                                    &gar_fluidnodeheatsources,
                                    &gar_fluidnodemassflowsources,
                                    &gar_fluidnodemasssourcespecenthalpies,
                                    &gar_fluidnodemasssourcetemps,
                                    &gar_fluidnodecoordsx,
                                    &gar_fluidnodecoordsy,
                                    &gar_fluidnodecoordsz,
                                    &gar_fluidnodevapourqualities,
                                    &gar_fluidnodeflowareas,
                                    &gar_fluidnodevolumes,
                                    &gar_fluidnoderelhumidities,
                                    &gar_fluidnodemasssourcespechumidities,
                                    &gar_fluidnodecompliances,
                                    &gar_fluidnodevolumechangerates};
  const char* ftyp[kNF] = {"WATER", "AMMONIA"};
  const char* freg[kNF] = {"LAM", "TURB"};
  const char* fdesc[kNF] = {"L", "V"};
  const char* ftag[kNF] = {"in", ""};
  const double fflux[kNF] = {2.0, 0.0};
  const int fcount[kNF] = {7, -7};
  for (int j = 1; j <= kNF; ++j) {
    gar_fluidnodefluidtypes(j) = ftyp[j - 1];
    gar_fluidnodeflowregimes(j) = freg[j - 1];
    gar_fluidnodestatedescriptors(j) = fdesc[j - 1];
    for (int k = 0; k < 21; ++k) (*farr[k])(j) = fr[j - 1][k];
    gar_fluidnodeuserentityvalsreal(j, 1) = fflux[j - 1];
    gar_fluidnodeuserentityvalsint(j, 1) = fcount[j - 1];
    gar_fluidnodeuserentityvalschar(j, 1) = ftag[j - 1];
  }
  // clang-format on
}

// Each test: the model above, the listing on a scratch file, the default
// character constants (FORMAT "*", PARNAM "ORIGINAL"), a fresh GFF state and
// process ends turned into exceptions.
class GffTest : public tna_test::StateTest {
 protected:
  void SetUp() override {
    plat::set_exit_throws(true);
    GLOI = GloiRecord{};
    GLOR = GlorRecord{};
    SLDINC();
    tna_test::set_print_job("GFFTEST");
    ASSERT_EQ(plat::io::open_unit(6, "listing.txt", plat::io::Form::Formatted, "UNKNOWN"), 0);
    build_model();
    gff_reset_for_tests();
    reset_message_counters();
  }
  void TearDown() override {
    plat::io::close_unit(14);
    plat::io::close_unit(6);
    FLAGS = FlagsRecord{};
    SPRSIZ = SprsizRecord{};
    SPRNOD = SprnodRecord{};
    GLOI = GloiRecord{};
    GLOR = GlorRecord{};
    SLDINC();
    plat::set_exit_throws(false);
  }

  // Lines of a file the writer made (unit 14 closed first, so that all is on disk).
  std::vector<std::string> file_lines(const std::string& name) {
    plat::io::close_unit(14);
    return dir_.exists(name) ? tna_test::split_lines(dir_.read(name)) : std::vector<std::string>{};
  }
  // Lines written to the listing since the last call.
  std::vector<std::string> listing() { return tna_test::split_lines(tna_test::take_listing(dir_)); }
  // Runs f, which must end the run with status 1; returns the listing it printed.
  template <class F>
  std::vector<std::string> fatal(F&& f) {
    int status = -1;
    const std::string printed = tna_test::printed(dir_, [&] {
      try {
        f();
      } catch (const plat::ProcessExit& e) {
        status = e.status;
      }
    });
    EXPECT_EQ(status, 1);
    return tna_test::split_lines(printed);
  }
  // The listing of the fatal box of this message as the first message of a run.
  std::vector<std::string> box(const std::string& message, int code, const std::string& routine) {
    return fatal([&] { SETERX(message, 4, code, routine); });
  }

  tna_test::ScratchDir dir_{"gff"};
};

}  // namespace gff_test
