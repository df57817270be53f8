// RELXCA against the length of the steps, as the guide's section "RELXCA
// and short steps" (docs/GENERATED_PROGRAM.md) prints it: each cell of its
// two tables is rerun here from the model the section describes and must
// give the error printed, to the digits printed. SLCRNC on a radiating
// grid against a run of short steps with a tight RELXCA; SLGEAR on two
// nodes against their exact solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "core/control_constants.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"
#include "support/guide_text.h"
#include "support/network_builder.h"
#include "support/solution_test.h"
#include "thermal/crank_nicolson.h"
#include "thermal/gear.h"
#include "transient_fixture.h"

namespace {

constexpr double kStefan = 5.6704e-8;

// The steps of a table's heading ("`DTMAX` 10 s | 1 s | ... | 1 ms"), in s.
std::vector<double> steps_of(const std::string& section, const std::string& first) {
  const std::size_t at = section.find("| " + first + " |");
  if (at == std::string::npos) return {};
  const std::string heading = section.substr(at, section.find('\n', at) - at);
  std::vector<double> out;
  static const std::regex step(R"((\d+(?:\.\d+)?) (ms|s)\b)");
  for (auto it = std::sregex_iterator(heading.begin(), heading.end(), step); it != std::sregex_iterator(); ++it)
    out.push_back(std::stod((*it)[1].str()) * ((*it)[2].str() == "ms" ? 1e-3 : 1.0));
  return out;
}

class ShortSteps : public thermal_test::ListingTest {
 protected:
  ShortSteps() : ListingTest("short_steps", "short_steps_listing") {}
  void SetUp() override {
    section_ = tna_test::guide::section(tna_test::guide::read("GENERATED_PROGRAM.md"), "### RELXCA and short steps");
  }
  // The constants of a run with DTIMEI = DTMAX = dt, DTMIN a tenth of it,
  // DTPMAX and DTROCA off, from 0 s to `end`.
  void constants(double dt, double relxca, double end) {
    reset_run();
    cn_test::transient_constants();
    GLOR.STEFAN = kStefan;
    GLOR.TABS = 273.15;
    GLOR.DTIMEI = dt;
    GLOR.DTMAX = dt;
    GLOR.DTMIN = dt / 10.0;
    GLOR.RELXCA = relxca;
    GLOR.TIMEND = end;
    GLOR.OUTINT = end;
    fresh_listing();
  }
  // The grid of the section: 4 x 4 nodes of 100 J/K from 20 C joined by
  // GL 1 W/K, each radiating through GR 0.05 m2 to node 17 (-270 C), node 1
  // joined to it by GL 1 W/K, 10 W into node 16. The temperatures at 100 s.
  std::vector<double> grid(double dt, double relxca) {
    constants(dt, relxca, 100.0);
    tna_test::Network net;
    std::vector<std::pair<int, double>> caps;
    for (int k = 1; k <= 16; ++k) {
      net.node(k, 'D', 20.0, k == 16 ? 10.0 : 0.0);
      caps.emplace_back(k, 100.0);
    }
    net.node(17, 'B', -270.0);
    net.gl(1, 17, 1.0);
    for (int k = 1; k <= 16; ++k) {
      if (k % 4 != 0) net.gl(k, k + 1, 1.0);
      if (k + 4 <= 16) net.gl(k, k + 4, 1.0);
      net.gr(k, 17, 0.05);
    }
    cn_test::build_with_caps(net, caps);
    cn_test::give_core(4000, 1, 20);
    SLCRNC();
    std::vector<double> t;
    for (int k = 1; k <= 16; ++k) t.push_back(gar_thermalnodetemps(net.index(k)));
    return t;
  }
  // The two nodes of the section (100 J/K from 20 C; node 1 joined by 1 W/K
  // to node 3 at 0 C and to node 2; 10 W into node 2) under SLGEAR; the
  // temperatures at 10 s.
  std::vector<double> pair(double dt, double relxca) {
    constants(dt, relxca, 10.0);
    tna_test::Network net;
    net.node(1, 'D', 20.0).node(2, 'D', 20.0, 10.0).node(3, 'B', 0.0);
    net.gl(1, 2, 1.0);
    net.gl(1, 3, 1.0);
    cn_test::build_with_caps(net, {{1, 100.0}, {2, 100.0}});
    cn_test::give_core(4000, 1, 20);
    SLGEAR();
    return {gar_thermalnodetemps(net.index(1)), gar_thermalnodetemps(net.index(2))};
  }
  // Checks every cell of the table headed `first` against `error(dt, relxca)`.
  template <class Error>
  void check_table(const std::string& first, Error error) {
    const std::vector<double> steps = steps_of(section_, first);
    const auto rows = tna_test::guide::table_rows(section_, first);
    ASSERT_FALSE(steps.empty()) << "the guide has no table headed " << first;
    ASSERT_EQ(rows.size(), 3u) << first;
    for (const auto& [relxca, cells] : rows) {
      ASSERT_EQ(cells.size(), steps.size()) << relxca;
      for (std::size_t c = 0; c < steps.size(); ++c) {
        const auto printed = tna_test::guide::figures(cells[c]);
        ASSERT_EQ(printed.size(), 1u) << cells[c];
        const double got = error(steps[c], std::stod(relxca));
        EXPECT_TRUE(printed[0].matches(got)) << first << ", RELXCA " << relxca << ", DTMAX " << steps[c]
                                             << " s: error " << got << " K, the guide " << cells[c];
      }
    }
    EXPECT_EQ(listing(), "");
  }

  std::string section_;
};

TEST_F(ShortSteps, CrankNicolsonErrorsAreTheGuides) {
  const std::vector<double> reference = grid(1e-3, 1e-13);
  check_table("`RELXCA` (`SLCRNC`)", [&](double dt, double relxca) {
    const std::vector<double> t = grid(dt, relxca);
    double worst = 0.0;
    for (std::size_t k = 0; k < t.size(); ++k) worst = std::max(worst, std::fabs(t[k] - reference[k]));
    return worst;
  });
}

TEST_F(ShortSteps, GearErrorsAreTheGuides) {
  // dT/dt = A T + b with A = [[-2, 1], [1, -1]] / 100, b = (0, 0.1): the
  // steady state (10, 20) and the two modes of the symmetric A.
  const double steady[2] = {10.0, 20.0};
  const double root5 = std::sqrt(5.0);
  const double lambda[2] = {(-3.0 + root5) / 200.0, (-3.0 - root5) / 200.0};
  auto exact = [&](double t) {
    // Eigenvectors (1, 2 + 100 lambda), orthogonal; the start (20, 20).
    double out[2] = {steady[0], steady[1]};
    for (const double l : lambda) {
      const double v[2] = {1.0, 2.0 + 100.0 * l};
      const double norm = v[0] * v[0] + v[1] * v[1];
      const double c = (v[0] * (20.0 - steady[0]) + v[1] * (20.0 - steady[1])) / norm;
      for (int i = 0; i < 2; ++i) out[i] += c * v[i] * std::exp(l * t);
    }
    return std::vector<double>{out[0], out[1]};
  };
  const std::vector<double> at_end = exact(10.0);
  check_table("`RELXCA` (`SLGEAR`)", [&](double dt, double relxca) {
    const std::vector<double> t = pair(dt, relxca);
    return std::max(std::fabs(t[0] - at_end[0]), std::fabs(t[1] - at_end[1]));
  });
}

}  // namespace
