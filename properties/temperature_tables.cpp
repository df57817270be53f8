// Conductivity, specific heat and viscosity tables of the saturated liquid and
// vapour (PCNDnn, PCPnn, PVSCnn): one reading of the generated table, and the
// family's range warning with the routine's own name.
#include "properties/data/tables.h"
#include "properties/library.h"
#include "properties/table_lookup.h"

namespace {

// The same texts serve every routine below: all conductivity tables take kConductivityText, while
// the viscosity tables alternate, odd numbers taking the liquid text and even numbers the vapour
// text.
constexpr std::string_view kConductivityText = "Temperature out of range for conductivity function@";
constexpr std::string_view kLiquidViscosityText = "Temperature out of range for liquid viscosity function@";
constexpr std::string_view kVapourViscosityText = "Temperature out of range for vapour viscosity function@";

}  // namespace

// Defines double name(node, t, tabs), which passes table_routine_value a record holding the
// generated table found by pasting k onto the name (PCND03 reads prop_data::kPCND03), the routine
// name reported in its range warning, and the warning text. The specific-heat macro below instead
// passes a whole record named by pasting Routine onto the name, so PCP05 uses kPCP05Routine.
#define TNA_TEMPERATURE_TABLE(name, routine, text) \
  double name(int node, double t, double tabs) {   \
    return table_routine_value({prop_data::k##name, routine, text}, node, t, tabs); \
  }
// The specific heats read their records (library.h).
#define TNA_SPECIFIC_HEAT_TABLE(name) \
  double name(int node, double t, double tabs) { return table_routine_value(k##name##Routine, node, t, tabs); }

// Each routine name string matches its function name. Those names are already six characters long,
// so none needs padding. The specific-heat set below has only eleven entries: 04, 06, 10, 12 and
// 14 are not defined here.
TNA_TEMPERATURE_TABLE(PCND01, "PCND01", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND02, "PCND02", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND03, "PCND03", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND04, "PCND04", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND05, "PCND05", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND06, "PCND06", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND07, "PCND07", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND08, "PCND08", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND09, "PCND09", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND10, "PCND10", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND11, "PCND11", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND12, "PCND12", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND13, "PCND13", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND14, "PCND14", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND15, "PCND15", kConductivityText)
TNA_TEMPERATURE_TABLE(PCND16, "PCND16", kConductivityText)

// Routine names are blank-padded to six characters (those of the specific
// heats in their records).
TNA_SPECIFIC_HEAT_TABLE(PCP01)
TNA_SPECIFIC_HEAT_TABLE(PCP02)
TNA_SPECIFIC_HEAT_TABLE(PCP03)
TNA_SPECIFIC_HEAT_TABLE(PCP05)
TNA_SPECIFIC_HEAT_TABLE(PCP07)
TNA_SPECIFIC_HEAT_TABLE(PCP08)
TNA_SPECIFIC_HEAT_TABLE(PCP09)
TNA_SPECIFIC_HEAT_TABLE(PCP11)
TNA_SPECIFIC_HEAT_TABLE(PCP13)
TNA_SPECIFIC_HEAT_TABLE(PCP15)
TNA_SPECIFIC_HEAT_TABLE(PCP16)

TNA_TEMPERATURE_TABLE(PVSC01, "PVSC01", kLiquidViscosityText)
TNA_TEMPERATURE_TABLE(PVSC02, "PVSC02", kVapourViscosityText)
TNA_TEMPERATURE_TABLE(PVSC03, "PVSC03", kLiquidViscosityText)
TNA_TEMPERATURE_TABLE(PVSC04, "PVSC04", kVapourViscosityText)
TNA_TEMPERATURE_TABLE(PVSC05, "PVSC05", kLiquidViscosityText)
TNA_TEMPERATURE_TABLE(PVSC06, "PVSC06", kVapourViscosityText)
TNA_TEMPERATURE_TABLE(PVSC07, "PVSC07", kLiquidViscosityText)
TNA_TEMPERATURE_TABLE(PVSC08, "PVSC08", kVapourViscosityText)
TNA_TEMPERATURE_TABLE(PVSC09, "PVSC09", kLiquidViscosityText)
TNA_TEMPERATURE_TABLE(PVSC10, "PVSC10", kVapourViscosityText)
TNA_TEMPERATURE_TABLE(PVSC11, "PVSC11", kLiquidViscosityText)
TNA_TEMPERATURE_TABLE(PVSC12, "PVSC12", kVapourViscosityText)
TNA_TEMPERATURE_TABLE(PVSC13, "PVSC13", kLiquidViscosityText)
TNA_TEMPERATURE_TABLE(PVSC14, "PVSC14", kVapourViscosityText)
TNA_TEMPERATURE_TABLE(PVSC15, "PVSC15", kLiquidViscosityText)
TNA_TEMPERATURE_TABLE(PVSC16, "PVSC16", kVapourViscosityText)

#undef TNA_TEMPERATURE_TABLE
#undef TNA_SPECIFIC_HEAT_TABLE
