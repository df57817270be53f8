// Speed of the model database load against reading the file's bytes.
//
// For each size (10,000, 100,000 and 300,000 nodes, or the sizes given on
// the command line after an optional layout, "one" or "sub") the spacecraft-like network of bench/spacecraft.h is
// written as a model database in two layouts:
//   - one model: every node and conductor in the main model, node numbers
//     ascending with gaps (10 x index) and the deep-space node numbered
//     999,999,999;
//   - submodels: each panel a submodel numbered from 1; the main model holds
//     the tied nodes and the deep-space node, and every conductor between
//     panels or to deep space as an inter-model link.
// The tied nodes copy node 1 through the same-node list in both layouts.
// For each file it prints the best of 15 timings of reading the whole
// file into memory, of the allocation of the global arrays from the
// model's sizes (as the run driver makes it before the load) and of the
// load (SCOMLD: reading, connection lists, links, node-copy list, compact
// lists), the best of the allocation and the load together, and the
// load's ratio to the read, and checks the compact lists. Large arrays
// that start as zeros are not written at allocation: their pages are
// first touched, and so paid for, inside the load that fills them. The
// load's time therefore includes that first touch, which an allocation
// that wrote every array used to pay instead; the allocation and the two
// together are printed beside it so that the start-up as a whole is seen.
// The last line gives the load's ratio to the read at the largest size and
// the growth exponent of the load time between the two largest sizes (load
// time ~ N^exponent), each the larger of the two layouts and naming it
// ("one model" or "submodels"), with the other layout's load ratio, the
// ratio of the allocation and load together and the growth of the file
// read of the layout whose growth is given beside them.
//
// This program is its own model program: it supplies the five blocks.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/spacecraft.h"
#include "bench/spacecraft_mdb.h"
#include "bench/support/clock.h"
#include "bench/support/scratch_folder.h"
#include "core/control_constants.h"
#include "core/diagnostics.h"
#include "core/global_records.h"
#include "model/generated_program.h"
#include "modeldata/acda_arrays_load.h"
#include "modeldata/global_arrays.h"
#include "modeldata/mdb_load.h"
#include "platform/process.h"
#include "platform/units.h"
#include "tools/acd_writer.h"
#include "tools/mdb_writer.h"

using spacecraft::Case;
using spacecraft::kModel;

namespace {

// Elapsed time; the best of several runs, so that time the machine gives
// to other programs counts as little as it can.
using bench::Clock;
using bench::seconds_since;

// Reads the whole file into memory.
double time_read(const std::string& path, std::vector<unsigned char>& buf) {
  const auto t0 = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  const std::size_t got = std::fread(buf.data(), 1, buf.size(), f);
  std::fclose(f);
  const double t = seconds_since(t0);
  return got == buf.size() ? t : -1;
}

// One allocation and load; false when the load did not end with status 0
// and the expected lists.
bool time_load(const Case& c, double& allocation, double& load) {
  const auto t0 = Clock::now();
  spacecraft::prepare_load(c);
  allocation = seconds_since(t0);
  int status = 0;
  const auto t1 = Clock::now();
  try {
    SCOMLD(10, status);
  } catch (const plat::ProcessExit&) {
    return false;
  }
  load = seconds_since(t1);
  if (status != 0) return false;
  long long entries = 0;
  for (int i = 1; i <= FLAGS(fw_numthermalnodes); ++i)
    for (int k = 2; k <= 6; k += 2) entries += gar_pcsptrsthermal(k, i);
  const int tied = FLAGS(fw_lennodecopylist) > 4
                       ? gar_pcsthermalold(FLAGS(fw_lenpcsthermalold) - FLAGS(fw_lennodecopylist) + 4)
                       : 0;
  return entries == c.entries && tied > 0;
}

// Best times: the read, the allocation, the load, and the allocation and
// load of one run together.
struct Result {
  double read = 0, allocation = 0, load = 0, start = 0;
};

Result measure(const char* layout, int n, const Case& c) {
  const std::string path = std::string(kModel) + ".MDB";
  c.db.write(path);
  const std::vector<unsigned char> bytes = c.db.bytes();
  std::vector<unsigned char> buf(bytes.size());
  // As many runs at every size: the best of fewer runs at the large sizes
  // would come out slower by chance alone and inflate the growth exponent.
  const int reps = 15;
  Result r{1e30, 1e30, 1e30, 1e30};
  for (int k = 0; k < reps; ++k) r.read = std::min(r.read, time_read(path, buf));
  for (int k = 0; k < reps; ++k) {
    double allocation = 0, load = 0;
    if (!time_load(c, allocation, load)) {
      std::printf("%-10s %8d nodes: the load failed\n", layout, n);
      std::exit(1);
    }
    r.allocation = std::min(r.allocation, allocation);
    r.load = std::min(r.load, load);
    r.start = std::min(r.start, allocation + load);
  }
  std::printf(
      "%-10s %8d nodes  %4d models  file %7.1f MB  read %8.3f ms  alloc %7.3f ms  load %9.3f ms  alloc+load %9.3f "
      "ms  load/read %6.2f\n",
      layout, n, c.flags[fw_numsubmodels - 1], static_cast<double>(bytes.size()) / 1e6, 1e3 * r.read,
      1e3 * r.allocation, 1e3 * r.load, 1e3 * r.start, r.load / r.read);
  std::fflush(stdout);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {10000, 100000, 300000};
  bool with_one = true, with_sub = true;
  int first = 1;
  if (argc > 1 && (std::string(argv[1]) == "one" || std::string(argv[1]) == "sub")) {
    with_one = std::string(argv[1]) == "one";
    with_sub = !with_one;
    first = 2;
  }
  if (argc > first) {
    sizes.clear();
    for (int i = first; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [](int n) { return n < 100; }), sizes.end());
  if (sizes.empty()) return 1;
  std::sort(sizes.begin(), sizes.end());
  // The model databases and the analysis-case file go to a folder of this
  // run's own, removed at the end.
  const bench::ScratchFolder scratch("load");
  spacecraft::prepare_loads();
  std::printf("alloc: the global arrays from the model's sizes; load: SCOMLD, which includes the first touch of the\n"
              "pages of the large arrays it fills (arrays that start as zeros are not written at allocation)\n");
  std::vector<Result> one, sub;
  for (int n : sizes) {
    const spacecraft::Network net = spacecraft::generate(n, 12345u + static_cast<unsigned>(n));
    if (with_one) one.push_back(measure("one model", n, spacecraft::one_model(net)));
    if (with_sub) sub.push_back(measure("submodels", n, spacecraft::submodels(net)));
  }
  // The growth of the read over the same sizes goes beside the load's: on a
  // machine whose caches hold the smaller file but not the larger, even
  // reading the bytes grows faster than N. Each figure names the layout it
  // comes from (the larger of the two); the load ratio of the other layout
  // goes beside it.
  struct Figure {
    double value = 0;
    const char* layout = "";
  };
  Figure ratio, start_ratio, growth, other;
  double read_growth = 0;
  const struct {
    const char* name;
    const std::vector<Result>* rs;
  } layouts[] = {{"one model", &one}, {"submodels", &sub}};
  for (const auto& l : layouts) {
    const std::vector<Result>& rs = *l.rs;
    if (rs.empty()) continue;
    const double r = rs.back().load / rs.back().read;
    if (ratio.layout[0] == '\0' || r > ratio.value) {
      other = ratio;
      ratio = {r, l.name};
    } else {
      other = {r, l.name};
    }
    if (start_ratio.layout[0] == '\0' || rs.back().start / rs.back().read > start_ratio.value)
      start_ratio = {rs.back().start / rs.back().read, l.name};
    if (sizes.size() >= 2) {
      const double nn = std::log(static_cast<double>(sizes.back()) / sizes[sizes.size() - 2]);
      const Result& a = rs[rs.size() - 2];
      const Result& b = rs.back();
      const double g = std::log(b.load / a.load) / nn;
      if (growth.layout[0] == '\0' || g > growth.value) {
        growth = {g, l.name};
        read_growth = std::log(b.read / a.read) / nn;
      }
    }
  }
  char beside[64] = "", growing[160] = "";
  if (other.layout[0] != '\0') std::snprintf(beside, sizeof beside, "; %s %.2f", other.layout, other.value);
  if (growth.layout[0] != '\0')
    std::snprintf(growing, sizeof growing, ", load time growth N^%.2f (%s; its file read N^%.2f) from %d to %d nodes",
                  growth.value, growth.layout, read_growth, sizes[sizes.size() - 2], sizes.back());
  std::printf("load/read at %d nodes %.2f (%s%s), alloc+load/read %.2f (%s)%s\n", sizes.back(), ratio.value,
              ratio.layout, beside, start_ratio.value, start_ratio.layout, growing);
  return 0;
}
