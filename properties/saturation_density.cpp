// Saturation density (PRHOnn): the generated tables of kg/m3 over absolute
// temperature (liquids, ammonia vapour) or pressure (the other vapours).
#include <string>

#include "core/diagnostics.h"
#include "modeldata/submodel_refs.h"
#include "platform/format.h"
#include "platform/text.h"
#include "properties/data/tables.h"
#include "properties/library.h"
#include "properties/library_constants.h"
#include "properties/table_lookup.h"

namespace {

// The text before "@" is the problem part of the warning; prop_range_warning puts it into the
// table-length message with the node context and reports it with severity 2, code 1.
constexpr std::string_view kLiquidText = "Temperature out of range for liquid density function@";
constexpr std::string_view kVapourText = "Pressure out of range for saturated vapour density function@";

// x is an absolute temperature or pressure, as `range` says.
inline double read(const prop_data::DensityTable& tab, int node, double x, std::string_view text,
                   std::string_view routine, OutOfRange (*range)(double, double, double)) {
  int side;
  // Outside the valid range density_reading still returns the nearest end value, so the routine
  // always returns a density and the warning is only added. side is -1 below the table and +1 at
  // or above its top, NaN included.
  const double v = prop_data::density_reading(tab, x, side);
  // The summary range runs from the first range's x0 to the last range's x1, with the absolute
  // argument x.
  if (side != 0) prop_range_warning(node, text, routine, range(x, tab.ranges[0].x0, tab.ranges[tab.count - 1].x1));
  return v;
}

// The ammonia vapour's warning: its own text with the relative temperature
// as F10.2, node context, code 1 below the table and 2 above it.
[[gnu::cold]] void ammonia_vapour_warning(int node, int side, double t, double tabs) {
  // The number in the text is the relative temperature t, while the range for the summary is t +
  // tabs, in K.
  plat::Text<10> number;
  plat::write_internal(number, "(F10.2)", t);
  std::string text(side < 0 ? "Temperature too low for saturated vapour density of ammonia@Temperature ="
                            : "Temperature too high for saturated vapour density of ammonia@Temperature =");
  text.append(" ").append(number.view());
  plat::Text<prop_const::kTableMessageLength> msg(text);
  MESBLD(node, msg);
  const prop_data::DensityTable& tab = prop_data::kPRHO16;
  const OutOfRange range = prop_temperature_range(t + tabs, tab.ranges[0].x0, tab.ranges[tab.count - 1].x1);
  // Severity 2 as for the other tables, but the code tells the side: 1 below the table, 2 above
  // it.
  SETERX(msg.view(), 2, side < 0 ? 1 : 2, "PRHO16", node, &range);
}

}  // namespace

// For example, TNA_LIQUID_DENSITY(PRHO01) defines PRHO01(node, t, tabs), which reads
// prop_data::kPRHO01 at the absolute temperature t + tabs. Its name goes into the warning as the
// routine.
#define TNA_LIQUID_DENSITY(name) \
  double name(int node, double t, double tabs) { \
    return read(prop_data::k##name, node, t + tabs, kLiquidText, #name, prop_temperature_range); \
  }
// Vapour routines take (node, pabs, p) and read at the absolute pressure p + pabs. Their summary
// range is in Pa.
#define TNA_VAPOUR_DENSITY(name) \
  double name(int node, double pabs, double p) { \
    return read(prop_data::k##name, node, p + pabs, kVapourText, #name, prop_pressure_range); \
  }

// Odd numbers are liquids, even numbers vapours. PRHO16 is written out because its warning
// differs.
TNA_LIQUID_DENSITY(PRHO01)
TNA_VAPOUR_DENSITY(PRHO02)
TNA_LIQUID_DENSITY(PRHO03)
TNA_VAPOUR_DENSITY(PRHO04)
TNA_LIQUID_DENSITY(PRHO05)
TNA_VAPOUR_DENSITY(PRHO06)
TNA_LIQUID_DENSITY(PRHO07)
TNA_VAPOUR_DENSITY(PRHO08)
TNA_LIQUID_DENSITY(PRHO09)
TNA_VAPOUR_DENSITY(PRHO10)
TNA_LIQUID_DENSITY(PRHO11)
TNA_VAPOUR_DENSITY(PRHO12)
TNA_LIQUID_DENSITY(PRHO13)
TNA_VAPOUR_DENSITY(PRHO14)
TNA_LIQUID_DENSITY(PRHO15)

#undef TNA_LIQUID_DENSITY
#undef TNA_VAPOUR_DENSITY

double PRHO16(int node, double t, double tabs) {
  int side;
  const double v = prop_data::density_reading(prop_data::kPRHO16, t + tabs, side);
  // side chooses the ammonia warning's text and code.
  if (side != 0) ammonia_vapour_warning(node, side, t, tabs);
  return v;
}
