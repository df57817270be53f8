#include "properties/table_lookup.h"

#include "core/diagnostics.h"
#include "modeldata/submodel_refs.h"
#include "platform/text.h"
#include "properties/library_constants.h"

void prop_range_warning(int node, std::string_view text, std::string_view routine, const OutOfRange& range) {
  // A warning repeated at every pass is counted without its message.
  if (seterx_without_box(2, 1, routine, node, &range)) return;
  plat::Text<prop_const::kTableMessageLength> msg(text);
  MESBLD(node, msg);
  SETERX(msg.view(), 2, 1, routine, node, &range);
}

namespace {

// The integral from a range's first point to each of its n points.
std::vector<double> interval_sums(double step, int n, const float* y) {
  std::vector<double> sums(static_cast<std::size_t>(n), 0.0);
  for (int k = 1; k < n; ++k)
    sums[static_cast<std::size_t>(k)] =
        sums[static_cast<std::size_t>(k - 1)] + step * 0.5 * (static_cast<double>(y[k - 1]) + y[k]);
  return sums;
}

}  // namespace

prop_data::TemperatureIntegral::TemperatureIntegral(const TemperatureTable& tab)
    : tab_(tab),
      sums1_(interval_sums(tab.step1, tab.n1, tab.y1)),
      sums2_(interval_sums(tab.step2, tab.n2, tab.y2)) {}
