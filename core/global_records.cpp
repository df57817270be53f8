// Process-wide records of model sizes and run identity, and the module
// gfl_GlobalFlags_m.
#include "core/global_records.h"
#include "platform/process_state.h"

#include <cstdio>

#include "platform/process.h"

// Every record below starts at zero, blank or empty until the generated program's MAIN__ fills
// FLAGS and SPRSIZ.
FlagsRecord FLAGS;
SprsizRecord SPRSIZ;
PrtinfRecord PRTINF;
EbuffiRecord EBUFFI;
PpllotRecord PPLLOT;
EbuffcRecord EBUFFC;
SprnodRecord SPRNOD;
JobinfRecord JOBINF;
plat::Array2<std::int32_t> LOCI;
plat::Array2<double> LOCR;
plat::Array1<plat::Text<6>> LOCC;

namespace {

// The model name; blank until the generated program sets it.
plat::Text<24> mmodelname;

}  // namespace

// Kinds are stored one after another, SPRSIZ(1) rows each. With SPRSIZ(1) = 1, as in BATTERY and
// LOOP, SPRNOD(1, 3) is element (3 - 1) * 1 + 1 = 3. SPRSIZ(1) must be set before the first call,
// or every kind falls on the same rows.
plat::Text<18>& SprnodRecord::operator()(int row, int kind) { return (*this)((kind - 1) * SPRSIZ(1) + row); }

std::string ZDAYDT() {
  static constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
  const plat::DateTime t = plat::now();
  // A month outside 1..12 is printed as January rather than indexing past kMonths.
  const int m = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
  char buf[32];
  // Day modulo 100 and year modulo 10000 keep the fields to their widths, and %-9s pads the month
  // to nine columns: 2 + 1 + 9 + 1 + 4 gives 17 characters.
  std::snprintf(buf, sizeof buf, "%02d %-9s %04d", t.day % 100, kMonths[m], t.year % 10000);
  return std::string(buf, 17);
}

std::string ZDAYTM() {
  const plat::DateTime t = plat::now();
  char buf[16];
  // Each field is reduced modulo 100 so the result is always 2 + 1 + 2 + 1 + 2 = 8 characters.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return std::string(buf, 8);
}

// The date and the time each read the clock through their own call to plat::now.
void SLDINA(std::string_view jobname) {
  JOBINF.jobname = jobname;
  JOBINF.date = ZDAYDT();
  JOBINF.time = ZDAYTM();
}

void gfl_setmodelname(std::string_view name) { mmodelname = name; }
plat::Text<24> gfl_getmodelname() { return mmodelname; }
// Keeps the first eight characters of the stored 24-character name.
plat::Text<8> gfl_gettruncatedmodelname() { return plat::Text<8>(mmodelname.view().substr(0, 8)); }

// These two are the only FLAGS words gfl_GlobalFlags_m writes; the rest are set by the generated
// program.
void gfl_setnumrealarrayelements(int n) { FLAGS(fw_numrealarrayelements) = n; }
void gfl_setnumintegerarrayelements(int n) { FLAGS(fw_numintegerarrayelements) = n; }

// Not kept in FLAGS: four entries per GL, GF and GR conductor.
int gfl_getlenpcsthermal() {
  // LOOP has 4 GL, 0 GF and 4 GR conductors, so this gives 4 * (4 + 0 + 4) = 32; BATTERY's 1 GL
  // and 1 GR give 8. The words are read raw, without the clamping of flag_count.
  return 4 * (FLAGS(fw_numlinearconds) + FLAGS(fw_numfluidicconds) + FLAGS(fw_numradiativeconds));
}
// The number of nodal entity codes, the same for every model.
int gfl_getnumnodalentities() { return 41; }

int gfl_getnumthermalnodes() { return FLAGS(fw_numthermalnodes); }
int gfl_getnumlinearconds() { return FLAGS(fw_numlinearconds); }
int gfl_getnumfluidicconds() { return FLAGS(fw_numfluidicconds); }
int gfl_getnumradiativeconds() { return FLAGS(fw_numradiativeconds); }
int gfl_getnumvfacconds() { return FLAGS(fw_numvfacconds); }
int gfl_getnumrealuserconstants() { return FLAGS(fw_numrealuserconstants); }
int gfl_getnumintegeruserconstants() { return FLAGS(fw_numintegeruserconstants); }
int gfl_getnumcharuserelements() { return FLAGS(fw_numcharuserelements); }
int gfl_getnumcharuserconstants() { return FLAGS(fw_numcharuserconstants); }
int gfl_getnumcclocalreal() { return FLAGS(fw_numcclocalreal); }
int gfl_getnumcclocalint() { return FLAGS(fw_numcclocalint); }
int gfl_getnumccglobalreal() { return FLAGS(fw_numccglobalreal); }
int gfl_getnumccglobalint() { return FLAGS(fw_numccglobalint); }
int gfl_getnumalluserconstants() { return FLAGS(fw_numalluserconstants); }
int gfl_getnumallcontrolconstants() { return FLAGS(fw_numallcontrolconstants); }
int gfl_getlenarrayinfolist() { return FLAGS(fw_lenarrayinfolist); }
int gfl_getnumallarrays() { return FLAGS(fw_numallarrays); }
int gfl_getnumrealarrayelements() { return FLAGS(fw_numrealarrayelements); }
int gfl_getnumintegerarrayelements() { return FLAGS(fw_numintegerarrayelements); }
int gfl_getnumchararrayelements() { return FLAGS(fw_numchararrayelements); }
int gfl_getlenpcsthermalold() { return FLAGS(fw_lenpcsthermalold); }
int gfl_getnumsubmodels() { return FLAGS(fw_numsubmodels); }
// Word 28, DYSTOR: 1000 in BATTERY, 100000 in LOOP.
int gfl_getlendynamiccore() { return FLAGS(fw_dystor); }
int gfl_getnumfluidnodes() { return FLAGS(fw_numfluidnodes); }
int gfl_getnummassflowlinks() { return FLAGS(fw_nummassflowlinks); }
int gfl_getlenpcsfluid() { return FLAGS(fw_lenpcsfluid); }
int gfl_getnumnodealiases() { return FLAGS(fw_numnodealiases); }

namespace {
// Returns each global of this file, the model name included, to its startup state. A global added
// above needs its line here, or a later run inherits the earlier run's value.
void reset_global_records() {
  FLAGS = FlagsRecord{};
  SPRSIZ = SprsizRecord{};
  PRTINF = PrtinfRecord{};
  EBUFFI = EbuffiRecord{};
  PPLLOT = PpllotRecord{};
  EBUFFC = EbuffcRecord{};
  SPRNOD = SprnodRecord{};
  JOBINF = JobinfRecord{};
  LOCI = plat::Array2<std::int32_t>{};
  LOCR = plat::Array2<double>{};
  LOCC = plat::Array1<plat::Text<6>>{};
  mmodelname = plat::Text<24>{};
}
}  // namespace
TNA_PROCESS_STATE("core/global_records", reset_global_records)
