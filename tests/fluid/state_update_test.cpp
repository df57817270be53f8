// State update of the two-phase pass (FGUPDT, XDRHO), the quality of a
// pressure-enthalpy pair (XGXPH, XGXPT) and SMODND, with WATER from the
// property functions: two-phase states, the derivatives of single-phase
// states near saturation, and the slope of the saturated vapour's enthalpy
// with pressure (LDHSDP).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fgenfi_pass.h"
#include "fluid/fluid_state.h"
#include "fluid/momentum.h"
#include "fluid/state_update.h"
#include "fluid_fixture.h"
#include "properties/properties.h"

namespace fluid_test {
namespace {

constexpr int kWater = 2;

class StateUpdateTest : public FluidTest {
 protected:
  // Density of water at pressure p and enthalpy h in the two-phase region.
  static double rho_ph(double p, double h) {
    const double ts = XTEMPS(p, kWater, 0);
    const double x = XGXPH(p, h, kWater, 0);
    return XRHO(p, ts, x, kWater, 0);
  }
  static double hl(double p) { return XENTHS(p, XTEMPS(p, kWater, 0), 0.0, kWater, 0); }
  static double hv(double p) { return XENTHS(p, XTEMPS(p, kWater, 0), 1.0, kWater, 0); }
};

TEST_F(StateUpdateTest, QualityOfPressureAndEnthalpy) {
  const double p = 2.0e5, l = hl(p), v = hv(p);
  EXPECT_EQ(XGXPH(p, l, kWater, 0), 0.0);
  EXPECT_EQ(XGXPH(p, l - 1.0, kWater, 0), 0.0);
  EXPECT_EQ(XGXPH(p, v, kWater, 0), 1.0);
  EXPECT_EQ(XGXPH(p, v + 1.0e5, kWater, 0), 1.0);
  EXPECT_DOUBLE_EQ(XGXPH(p, l + 0.25 * (v - l), kWater, 0), 0.25);
  const double ts = XTEMPS(p, kWater, 0);
  EXPECT_EQ(XGXPT(p, ts, kWater, 0), 0.0);  // at saturation: liquid
  EXPECT_EQ(XGXPT(p, ts + 0.01, kWater, 0), 1.0);
  EXPECT_EQ(XGXPT(p, 20.0, kWater, 0), 0.0);
}

struct TwoPhaseCase {
  double p, x;
  double drdp_tol = 0.01;  // drdp against the central difference, relative
};

class TwoPhaseDerivatives : public StateUpdateTest, public ::testing::WithParamInterface<TwoPhaseCase> {};

TEST_P(TwoPhaseDerivatives, AgreeWithDifferencesOfThePropertyFunctions) {
  const auto c = GetParam();
  const double p = c.p, ts = XTEMPS(p, kWater, 0);
  const double h = hl(p) + c.x * (hv(p) - hl(p));
  double drdh = 0.0, drdp = 0.0, rho = 0.0;
  XDRHO(h, kWater, 0, GLOR.PABS, p, c.x, GLOR.TABS, ts, drdh, drdp, rho);
  EXPECT_EQ(rho, XRHO(p, ts, c.x, kWater, 0));
  EXPECT_NEAR(rho, rho_ph(p, h), 1e-12 * rho);
  // At constant pressure the homogeneous density is 1 / (a + b h): a central
  // difference agrees closely (its step well inside the quality's distance
  // from 0, where 1 / (a + b h) bends most).
  const double dh = 1.0e-6 * (hv(p) - hl(p));
  const double fd_h = (rho_ph(p, h + dh) - rho_ph(p, h - dh)) / (2.0 * dh);
  EXPECT_NEAR(drdh / fd_h, 1.0, 1e-6);
  // At constant enthalpy: exactly the one-sided step of 0.1 % of the absolute
  // pressure, downwards below a quality of 0.5, upwards from it on ...
  const double step = 0.001 * (GLOR.PABS + p) * (c.x < 0.5 ? -1.0 : 1.0);
  EXPECT_DOUBLE_EQ(drdp, (rho_ph(p + step, h) - rho) / step);
  EXPECT_NE(drdp, (rho_ph(p - step, h) - rho) / -step);
  // ... close to the derivative itself. Just above X = 0 the step moves the
  // quality by a share of itself (at X 0.001 and 2 bar from 0.001 to
  // 0.00107), and the secant of the steep 1 / (vl + X vlv) falls short of
  // the slope by a few per cent.
  const double dp = 1.0e-6 * p;
  const double fd_p = (rho_ph(p + dp, h) - rho_ph(p - dp, h)) / (2.0 * dp);
  EXPECT_NEAR(drdp / fd_p, 1.0, c.drdp_tol);
  EXPECT_GT(drdp, 0.0);  // a mixture is compressed by pressure
  EXPECT_LT(drdh, 0.0);  // and thinned by heat
}

INSTANTIATE_TEST_SUITE_P(Water, TwoPhaseDerivatives,
                         // The last four: the pressures of a boiling loop near both ends of the
                         // mixture, where the density changes fastest with enthalpy (X 0.001) or
                         // leaves for the vapour's (X 0.999).
                         ::testing::Values(TwoPhaseCase{1.0e5, 0.1}, TwoPhaseCase{2.0e5, 0.3},
                                           TwoPhaseCase{2.0e5, 0.5}, TwoPhaseCase{5.0e5, 0.7},
                                           TwoPhaseCase{1.0e6, 0.95}, TwoPhaseCase{2.0e5, 0.001, 0.04},
                                           TwoPhaseCase{2.5e5, 0.001, 0.04}, TwoPhaseCase{2.0e5, 0.999},
                                           TwoPhaseCase{2.5e5, 0.999}),
                         [](const auto& info) {
                           return "P" + std::to_string(static_cast<int>(info.param.p / 1000.0)) + "kPa_X" +
                                  std::to_string(static_cast<int>(info.param.x * 1000.0 + 0.5)) + "permille";
                         });

// Single-phase water near saturation at the pressures of a boiling loop:
// the derivatives the pass linearises with against central differences of
// the functions they stand for. The density of a state, rho(p, h) =
// XRHO(p, XTEMP(p, h, X), X), has the slope drdh at constant pressure;
// the specific heat is the slope of XENTH in temperature; the
// compressibility and the Joule-Thomson coefficient are those of XRHO.
// drdp of the vapour is the slope of rho(p, h) too. That of the liquid is
// not (it is 0.65 to 0.8 of it from 1 to 2.5 bar): it takes the Joule-Thomson
// coefficient of the density, about -1.8E-7 K/Pa as for real water, while
// the enthalpy of the property functions (the saturated table plus the
// integral of cp from the saturation temperature) changes its temperature
// with pressure at constant enthalpy by about -6E-7 K/Pa. That is the
// property functions' own inconsistency, not a fault of the derivative;
// liquid nodes' drdp only scales the small compressibility of the pressure
// equation.
TEST_F(StateUpdateTest, SinglePhaseDerivativesAgreeWithTheirFunctions) {
  struct Side {
    double x, dt;  // X and the temperature above (below) saturation
  };
  for (double p : {1.0e5, 2.0e5, 2.5e5}) {
    const double ts = XTEMPS(p, kWater, 0);
    for (const Side s : {Side{0.0, -2.0}, Side{0.0, -0.2}, Side{1.0, 0.5}, Side{1.0, 20.0}}) {
      SCOPED_TRACE(std::to_string(p) + " Pa, " + std::to_string(s.dt) + " K");
      const double h = XENTH(p, ts + s.dt, s.x, kWater, 0);
      const double t = XTEMP(p, h, s.x, kWater, 0);
      double drdh = 0.0, drdp = 0.0, rho = 0.0;
      XDRHO(h, kWater, 0, GLOR.PABS, p, s.x, GLOR.TABS, t, drdh, drdp, rho);
      auto rho_ph = [&](double pp, double hh) { return XRHO(pp, XTEMP(pp, hh, s.x, kWater, 0), s.x, kWater, 0); };
      const double dh = 40.0, dp = 20.0, dt = 0.01;
      EXPECT_NEAR(drdh / ((rho_ph(p, h + dh) - rho_ph(p, h - dh)) / (2.0 * dh)), 1.0, 1e-3);
      const double cp = XCP(p, t, s.x, kWater, 0);
      EXPECT_NEAR(cp / ((XENTH(p, t + dt, s.x, kWater, 0) - XENTH(p, t - dt, s.x, kWater, 0)) / (2.0 * dt)), 1.0,
                  1e-3);
      const double kt = XKT(p, t, s.x, kWater, 0);
      EXPECT_NEAR(kt * rho / ((XRHO(p + dp, t, s.x, kWater, 0) - XRHO(p - dp, t, s.x, kWater, 0)) / (2.0 * dp)), 1.0,
                  1e-3);
      const double drdt = (XRHO(p, t + dt, s.x, kWater, 0) - XRHO(p, t - dt, s.x, kWater, 0)) / (2.0 * dt);
      const double jt = -(1.0 + (t + GLOR.TABS) * drdt / rho) / (rho * cp);
      EXPECT_NEAR(XJT(p, t, s.x, kWater, 0) / jt, 1.0, 0.02);
      const double fd_p = (rho_ph(p + dp, h) - rho_ph(p - dp, h)) / (2.0 * dp);
      if (s.x == 1.0) {
        EXPECT_NEAR(drdp / fd_p, 1.0, 0.01);
      } else {
        EXPECT_GT(drdp / fd_p, 0.6);
        EXPECT_LT(drdp / fd_p, 0.85);
      }
    }
  }
}

// The slope of the saturated vapour's enthalpy with pressure that an
// evaporative link linearises with (LDHSDP) against a central difference of
// that enthalpy along the saturation line, hv(p) = XENTHS(p, XTEMPS(p), 1).
// LDHSDP is cs (dTs/dp - mu_s): its Clausius-Clapeyron slope, from the
// saturated densities and enthalpies, agrees with the slope of XTEMPS to a
// few parts in 1,000 at every pressure; the Joule-Thomson coefficient is
// that of the vapour density, not of the pressure dependence of the
// enthalpy tables, which differs most at 1 bar (about a fifth there). So
// LDHSDP agrees with hv(p) to about 1 % at the pressures of a boiling loop,
// 3 % at 10 bar and 7 % at 1 bar.
TEST_F(StateUpdateTest, SaturatedVapourEnthalpySlopeAgreesWithItsFunction) {
  struct Row {
    double p, tol;  // Pa; relative tolerance of LDHSDP against the difference
  };
  for (const Row r : {Row{1.0e5, 0.08}, Row{2.0e5, 0.01}, Row{2.5e5, 0.01}, Row{5.0e5, 0.015}, Row{1.0e6, 0.04}}) {
    SCOPED_TRACE(std::to_string(r.p) + " Pa");
    const double p = r.p, dp = 1.0e-4 * p, ts = XTEMPS(p, kWater, 0);
    const double fd_hv = (hv(p + dp) - hv(p - dp)) / (2.0 * dp);
    const double slope = LDHSDP(kWater, 0, p, 1.0);
    EXPECT_GT(slope, 0.0);
    EXPECT_NEAR(slope / fd_hv, 1.0, r.tol);
    const double rl = XRHOS(p, ts, 0.0, kWater, 0), rv = XRHOS(p, ts, 1.0, kWater, 0);
    const double clapeyron = (ts + GLOR.TABS) * (rl - rv) / (rv * rl * (hv(p) - hl(p)));
    const double fd_ts = (XTEMPS(p + dp, kWater, 0) - XTEMPS(p - dp, kWater, 0)) / (2.0 * dp);
    EXPECT_NEAR(clapeyron / fd_ts, 1.0, 0.005);
  }
}

class FgupdtTest : public StateUpdateTest {
 protected:
  void setup(int n) {
    tna_test::FluidModel f = tna_test::chain(n);
    build(f);
    store = std::make_unique<PassStore>(net);
    GLOR.DAMPM = 0.5;
    GLOR.FRLXCA = 1.0e-4;
    GLOR.RELXMA = 1.0e-6;
    GLOR.RELXMC = 0.0;
  }
  std::unique_ptr<PassStore> store;
};

TEST_F(FgupdtTest, TwoPhaseNodesAndTheLargestChange) {
  setup(3);
  FgPass& w = store->w;
  const double ps[] = {1.0e5, 2.0e5, 5.0e5}, xs[] = {0.2, 0.6, 0.9};
  // Enthalpy changes chosen so that nodes 2 and 3 tie for the largest change
  // expressed as a temperature: |dh| / (DAMPM cp).
  double cp[3];
  for (int i = 1; i <= 3; ++i) {
    const double p = ps[i - 1];
    w.pnew(i) = p;
    w.hnew(i) = hl(p) + xs[i - 1] * (hv(p) - hl(p));
    cp[i - 1] = XCP(p, XTEMPS(p, kWater, 0), XGXPH(p, w.hnew(i), kWater, 0), kWater, 0);
  }
  net.fe(1) = w.hnew(1) - 0.5 * cp[0] * 1.0;  // 1 K
  net.fe(2) = w.hnew(2) + 0.5 * cp[1] * 2.0;  // 2 K
  net.fe(3) = w.hnew(3) - 0.5 * cp[2] * 2.0;  // 2 K, a tie
  int converged = -1;
  FGUPDT(net, w, converged);
  for (int i = 1; i <= 3; ++i) {
    const double p = ps[i - 1], ts = XTEMPS(p, kWater, 0);
    EXPECT_DOUBLE_EQ(net.vq(i), XGXPH(p, w.hnew(i), kWater, 0)) << i;
    EXPECT_NEAR(net.vq(i), xs[i - 1], 1e-12) << i;
    EXPECT_EQ(net.tf(i), ts) << i;
    EXPECT_EQ(net.frg(i), "HEM") << i;
    double drdh, drdp, rho;
    XDRHO(w.hnew(i), kWater, net.global(i), 0.0, p, net.vq(i), GLOR.TABS, ts, drdh, drdp, rho);
    EXPECT_EQ(w.rho(i), rho) << i;
    EXPECT_EQ(w.drdh(i), drdh) << i;
    EXPECT_EQ(w.drdp(i), drdp) << i;
    // The pressure and the previous enthalpy are left alone.
    EXPECT_EQ(net.p(i), 2.0e5) << i;
  }
  EXPECT_NEAR(GLOR.FRLXCC, 2.0, 1e-9);
  EXPECT_EQ(GLOI.NFRLXC, 2);  // the first of the tie
  EXPECT_EQ(converged, 0);
}

TEST_F(FgupdtTest, ConvergedNeedsBothCriteria) {
  setup(1);
  FgPass& w = store->w;
  w.pnew(1) = 2.0e5;
  w.hnew(1) = hl(2.0e5) + 0.5 * (hv(2.0e5) - hl(2.0e5));
  net.fe(1) = w.hnew(1);  // no change
  struct Row {
    double relxmc, frlxca;
    int expect;
  };
  const Row rows[] = {{0.0, 1.0e-4, 1}, {1.0e-6, 1.0e-4, 0}, {2.0e-6, 1.0e-4, 0}, {0.0, 0.0, 0}};
  for (const Row& r : rows) {
    GLOR.RELXMC = r.relxmc;
    GLOR.FRLXCA = r.frlxca;
    int converged = -1;
    FGUPDT(net, w, converged);
    EXPECT_EQ(GLOR.FRLXCC, 0.0);
    EXPECT_EQ(GLOI.NFRLXC, 0);
    EXPECT_EQ(converged, r.expect) << r.relxmc << " " << r.frlxca;
  }
  // Without fluid nodes only the two criteria decide.
  gar_deallocate_all();
  tna_test::FluidModel empty;
  empty.thermal(1, 'D', 20.0);
  build(empty);
  PassStore none(net);
  GLOR.RELXMC = 0.0;
  GLOR.FRLXCA = 1.0e-4;
  int converged = -1;
  FGUPDT(net, none.w, converged);
  EXPECT_EQ(converged, 1);
  GLOR.FRLXCA = 0.0;
  FGUPDT(net, none.w, converged);
  EXPECT_EQ(converged, 0);
}

TEST_F(FgupdtTest, StateThatIsNotANumberNeverConverges) {
  // A non-number compares false with the tolerance: it must still count as
  // a change without bound. Node 2 of two, so that the node is named; the
  // pressure, the new or the previous enthalpy not a number.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* what;
    double p, h, fe;
  };
  const double h0 = hl(2.0e5) + 0.5 * (hv(2.0e5) - hl(2.0e5));
  const Row rows[] = {{"new enthalpy", 2.0e5, nan, h0}, {"previous enthalpy", 2.0e5, h0, nan}, {"pressure", nan, h0, h0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    gar_deallocate_all();
    setup(2);
    FgPass& w = store->w;
    for (int i = 1; i <= 2; ++i) {
      w.pnew(i) = 2.0e5;
      w.hnew(i) = h0;
      net.fe(i) = h0;
    }
    w.pnew(2) = r.p;
    w.hnew(2) = r.h;
    net.fe(2) = r.fe;
    int converged = -1;
    FGUPDT(net, w, converged);
    EXPECT_EQ(converged, 0);
    EXPECT_EQ(GLOR.FRLXCC, std::numeric_limits<double>::infinity());
    EXPECT_EQ(GLOI.NFRLXC, 2);
  }
}

TEST_F(FgupdtTest, SubmodelOfAFluidNode) {
  tna_test::FluidModel f;
  const int sub = f.submodel("PUMP");
  f.fluid(1);
  f.fluid(2, sub);
  f.fluid(3);
  build(f);
  EXPECT_EQ(SMODND(f.findex(1)), 1);
  EXPECT_EQ(SMODND(f.findex(2)), sub);
  EXPECT_EQ(SMODND(f.findex(3)), 1);
}

}  // namespace
}  // namespace fluid_test
