#include "modeldata/list_build.h"

#include <algorithm>
#include <string>

#include "core/diagnostics.h"
#include "core/search_sort.h"
#include "modeldata/global_arrays.h"
#include "platform/process_state.h"
#include "platform/text.h"

namespace listbuild {

int find_node(plat::Vec1<const int> nodes, int n, int key) {
  if (n < 1) return 0;
  int st = 0, found = 0, pos = 0;
  SOFNDI(nodes, n, key, st, found, pos);
  return (st == 0 && found) ? pos : 0;
}

NodeSlice thermal_slice(plat::Mat2<int> dir, int m) {
  const int base = dir(md_thermalnodebase, m);
  const int n = dir(md_thermalnodebase, m + 1) - base;
  if (n <= 0 || base < 0 || base + n > gar_thermalnodenums.size()) return {};
  return {plat::Vec1<const int>(gar_thermalnodenums.data() + base, n), n};
}

NodeSlice fluid_slice(plat::Mat2<int> dir, int m) {
  const int base = dir(md_fluidnodebase, m);
  const int n = dir(md_fluidnodebase, m + 1) - base;
  if (n <= 0 || base < 0 || base + n > gar_fluidnodenums.size()) return {};
  return {plat::Vec1<const int>(gar_fluidnodenums.data() + base, n), n};
}

bool store_local_list(const std::vector<int>& loc, int bound, plat::Vec1<int> array, int& fill, int& present,
                      int& locallen) {
  const std::int64_t len = std::min<std::int64_t>(bound, array.size());
  if (fill < 0 || fill + static_cast<std::int64_t>(loc.size()) > len) return false;
  std::copy(loc.begin(), loc.end(), array.data() + fill);
  locallen = static_cast<int>(loc.size());
  fill += locallen;
  present = locallen > 0 ? 1 : 0;
  return true;
}

bool pair_list(plat::Array1<std::int32_t>& arr, int words, PairList& pl) {
  if (words < 0 || words % 2 != 0 || words > arr.size()) return false;
  pl.p = plat::Vec1<const int>(arr.data(), words);
  pl.n = words / 2;
  return true;
}

void report_build_failure(std::string_view text, int m, std::string_view routine) {
  const std::string msg = std::string(text) + plat::int_field(m, 3);
  SETERX(msg, 4, 2, routine);
}

ChainedNote chained_note;

}  // namespace listbuild

namespace {
void reset_chained_note() { listbuild::chained_note = {}; }
}  // namespace
TNA_PROCESS_STATE("modeldata/list_build", reset_chained_note)
