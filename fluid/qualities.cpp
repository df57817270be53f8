/*
 * Gives a fluid's vapour quality at a node. XGXPT gives 0 or 1 from the saturation temperature.
 * fl_quality_by_calls interpolates enthalpy between the saturated liquid and vapour enthalpies,
 * and records in s whether each property call stayed quiet.
 */
#include "fluid/fluid_state.h"
#include "properties/properties.h"
#include "properties/reuse.h"

double XGXPT(double p, double t, int ifluid, int node) {
  const double ts = XTEMPS(p, ifluid, node);
  return ts >= t ? 0.0 : 1.0;
}

double fl_quality_by_calls(double p, double h, int ifluid, int node, FlSaturation& s) {
  const PropQuiet ts_call;
  s.ts = XTEMPS(p, ifluid, node);
  s.ts_held = ts_call.quiet();
  const PropQuiet hl_call;
  s.hl = XENTHS(p, s.ts, 0.0, ifluid, node);
  s.hl_held = hl_call.quiet();
  s.hv_held = false;
  // At or below liquid saturation the vapour enthalpy is never evaluated, so hv_held stays false
  // and hv keeps whatever it held.
  if (h <= s.hl) return 0.0;
  const PropQuiet hv_call;
  s.hv = XENTHS(p, s.ts, 1.0, ifluid, node);
  s.hv_held = hv_call.quiet();
  if (h >= s.hv) return 1.0;
  return (h - s.hl) / (s.hv - s.hl);
}

double XGXPH(double p, double h, int ifluid, int node) {
  FlSaturation s;
  return fl_quality(p, h, ifluid, node, s);
}
