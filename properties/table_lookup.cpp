#include "properties/table_lookup.h"

#include "core/diagnostics.h"
#include "modeldata/submodel_refs.h"
#include "platform/process.h"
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

// Writes into sums the integral from a range's first point to each of its n
// points.
void interval_sums(double step, int n, const float* y, std::array<double, prop_data::TemperatureIntegral::kMaxRangePoints>& sums) {
  if (n < 1 || n > prop_data::TemperatureIntegral::kMaxRangePoints)
    plat::consistency_stop("TemperatureIntegral: a range of more points than it holds");
  for (int k = 1; k < n; ++k)
    sums[static_cast<std::size_t>(k)] =
        sums[static_cast<std::size_t>(k - 1)] + step * 0.5 * (static_cast<double>(y[k - 1]) + y[k]);
}

}  // namespace

prop_data::TemperatureIntegral::TemperatureIntegral(const TemperatureTable& tab) : tab_(tab) {
  interval_sums(tab.step1, tab.n1, tab.y1, sums1_);
  interval_sums(tab.step2, tab.n2, tab.y2, sums2_);
}
