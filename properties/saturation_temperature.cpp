// Saturation temperature (PTSnn): the generated tables of degrees Celsius over
// absolute pressure, returned on the model's relative scale.
#include "properties/data/tables.h"
#include "properties/library.h"
#include "properties/library_constants.h"
#include "properties/table_lookup.h"

namespace {

// The same text serves every saturation temperature table.
constexpr std::string_view kText = "Pressure out of range for saturation temperature function@";

inline double read(const prop_data::PressureTable& tab, int node, double pabs, double p, double tabs,
                   std::string_view routine) {
  bool outside;
  // The table is read at the absolute pressure p + pabs. Outside its range the nearest end value
  // is still used after the warning.
  const double v = prop_data::pressure_reading(tab, p + pabs, outside);
  if (outside) {
    prop_range_warning(node, kText, routine,
                       prop_pressure_range(p + pabs, tab.ranges[0].lower, tab.ranges[tab.count - 1].upper));
  }
  // The table value is in degrees Celsius; prop_saturation_temperature turns it, with tabs, into
  // the model's relative temperature.
  return prop_saturation_temperature(v, tabs);
}

}  // namespace

// Routine names are blank-padded to six characters.
double PTS02(int node, double pabs, double p, double tabs) {
  // Only the even routines 02 to 16 exist, each reading its prop_data::kPTSnn table with the same
  // text.
  return read(prop_data::kPTS02, node, pabs, p, tabs, "PTS02 ");
}
double PTS04(int node, double pabs, double p, double tabs) {
  return read(prop_data::kPTS04, node, pabs, p, tabs, "PTS04 ");
}
double PTS06(int node, double pabs, double p, double tabs) {
  return read(prop_data::kPTS06, node, pabs, p, tabs, "PTS06 ");
}
double PTS08(int node, double pabs, double p, double tabs) {
  return read(prop_data::kPTS08, node, pabs, p, tabs, "PTS08 ");
}
double PTS10(int node, double pabs, double p, double tabs) {
  return read(prop_data::kPTS10, node, pabs, p, tabs, "PTS10 ");
}
double PTS12(int node, double pabs, double p, double tabs) {
  return read(prop_data::kPTS12, node, pabs, p, tabs, "PTS12 ");
}
double PTS14(int node, double pabs, double p, double tabs) {
  return read(prop_data::kPTS14, node, pabs, p, tabs, "PTS14 ");
}
double PTS16(int node, double pabs, double p, double tabs) {
  return read(prop_data::kPTS16, node, pabs, p, tabs, "PTS16 ");
}
