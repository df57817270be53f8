/*
 * Shared helpers for the per-model list builders. They look up node numbers by binary search, cut
 * a model's thermal or fluid node numbers out of the global arrays using its directory slots, and
 * copy a finished local list into the list array within its bound. They also view a conductor pair
 * array as pairs, format the fatal build diagnostic, and fill a ModelLists record from FLAGS and
 * the global arrays. That record is what thermal_slice and fluid_slice read.
 */
#include "modeldata/list_build.h"

#include <algorithm>
#include <string>

#include "core/diagnostics.h"
#include "core/search_sort.h"
#include "modeldata/global_arrays.h"
#include "platform/text.h"

namespace listbuild {

int find_node(plat::Vec1<const int> nodes, int n, int key) {
  if (n < 1) return 0;
  int st = 0, found = 0, pos = 0;
  // A position is returned only when SOFNDI reports status 0 and a match; every other outcome
  // gives 0.
  SOFNDI(nodes, n, key, st, found, pos);
  return (st == 0 && found) ? pos : 0;
}

namespace {
NodeSlice node_slice(plat::Mat2<int> dir, const gar_ModelDirectorySlot& slot, int m, plat::Vec1<const int> nums) {
  // A model's numbers run from its own base to the next model's base. For example, bases 10 and 25
  // give 15 numbers starting at zero-based offset 10 of nums.
  const int base = dir(slot, m);
  const int n = dir(slot, m + 1) - base;
  // An empty or negative span, or one outside nums, yields the empty slice.
  if (n <= 0 || base < 0 || base + n > nums.size()) return {};
  return {plat::Vec1<const int>(nums.data() + base, n), n};
}
}  // namespace

NodeSlice thermal_slice(const ModelLists& l) {
  return node_slice(l.directory, md_thermalnodebase, l.m, l.thermalnums);
}

NodeSlice fluid_slice(const ModelLists& l) { return node_slice(l.directory, md_fluidnodebase, l.m, l.fluidnums); }

bool store_local_list(const std::vector<int>& loc, int bound, plat::Vec1<int> array, int& fill, int& locallen) {
  // fill is a zero-based offset. With bound 100 and fill 90, a 12-word list needs 102 words, so
  // the call returns false and leaves fill and locallen unchanged.
  const std::int64_t len = std::min<std::int64_t>(bound, array.size());
  if (fill < 0 || fill + static_cast<std::int64_t>(loc.size()) > len) return false;
  std::copy(loc.begin(), loc.end(), array.data() + fill);
  locallen = static_cast<int>(loc.size());
  fill += locallen;
  return true;
}

bool pair_list(plat::Array1<std::int32_t>& arr, int words, PairList& pl) {
  // The pair count is words / 2, so an odd word count is rejected.
  if (words < 0 || words % 2 != 0 || words > arr.size()) return false;
  pl.p = plat::Vec1<const int>(arr.data(), words);
  pl.n = words / 2;
  return true;
}

void report_build_failure(std::string_view text, int m, std::string_view routine, const std::string& info) {
  SETERX(std::string(text) + plat::int_field(m, 3) + "@Building the connection lists of model " +
             std::string(plat::trimmed(gar_modelnames(m).view())) + " (" + std::to_string(m) + ")@" + info +
             "@Loading the model database",
         4, 2, routine);
}

std::string list_room_info(const char* kind, int word, std::int64_t fill, std::int64_t words, int nodes,
                           int per_node, std::int64_t bound) {
  // The needed total is fill + words, and the word "node" is singular only when nodes is 1.
  return "The " + std::string(kind) + " connection lists take " + std::to_string(fill) +
         " words for the models before and " + std::to_string(words) + " for this one (" +
         std::to_string(per_node) + " for each of its " + std::to_string(nodes) + " " + kind +
         (nodes == 1 ? " node" : " nodes") + ", 2 for each entry on them): FLAGS word " + std::to_string(word) + " = " + std::to_string(bound) +
         ", at least " + std::to_string(fill + words) + " needed";
}

}  // namespace listbuild

ModelLists global_model_lists(int m, plat::Vec1<const int> listdir) {
  ModelLists l;
  l.m = m;
  l.nm = FLAGS(fw_numsubmodels);
  l.nt = FLAGS(fw_numthermalnodes);
  l.nf = FLAGS(fw_numfluidnodes);
  l.directory = gar_modeldirectory.view();
  l.listdir = listdir;
  l.thermalnums = gar_thermalnodenums.view();
  l.fluidnums = gar_fluidnodenums.view();
  l.core = gar_dynamiccoreint.view();
  // Both sizes are narrowed to int.
  l.thsize = static_cast<int>(gar_pcsthermalold.size());
  l.flsize = static_cast<int>(gar_pcsfluid.size());
  return l;
}
