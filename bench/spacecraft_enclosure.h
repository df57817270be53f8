// Seeded generator of a spacecraft-like box with an inner radiative
// enclosure, for the benchmark of the Gear routines, whose Newton corrector
// couples every pair of nodes that a conductor joins, radiative ones
// included.
//
// The box, for a grid side s (s = 15: 2,139 nodes):
//   - six walls and two radiators, each an s x s grid of GL conductors
//     (0.5 to 1.5 W/K); the walls radiate to deep space through their
//     insulation (GR 1 to 2E-4), the radiators freely (GR 3 to 4E-3);
//     each radiator is joined to a wall by four heat pipes (GL 5);
//   - the inner enclosure: an inner skin of 6 x 6 nodes on each wall, each
//     skin node joined (GL 0.2) to the four wall nodes beneath it and
//     radiating to every skin node of the other five walls (GR 0.6 to
//     1.8E-4);
//   - six equipment units, each a 4 x 5 grid (GL 1 to 2) bolted to a wall
//     at its four corners (GL 0.5), whose corner nodes radiate to every
//     skin node (GR 2 to 6E-5); every unit node dissipates 0.5 to 1.5 W;
//   - solar loads (0.5 to 1.5 W) on the first radiator and the first
//     wall, the two nodes that carry the heaters (the first node of the
//     first two units), two tied sensor nodes copying node 1, and deep
//     space, the last node.
// About 26,000 GR and 4,700 GL conductors at s = 15: the enclosure is a
// dense block of 216 skin nodes, the rest is sparse.
//
// Numbering: the walls, the radiators, the skin, the units, the tied nodes,
// deep space. The layout of spacecraft::Network applies (nodes 1 ..
// nsolved carry the conductors).
//
// load_enclosure_model loads the box as the Gear benchmarks run it, on the
// orbit of sun().
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/spacecraft.h"
#include "bench/spacecraft_network.h"
#include "core/global_records.h"
#include "modeldata/global_arrays.h"

namespace spacecraft {

struct Enclosure {
  Network net;
  std::vector<int> units;   // first node of each unit
  std::vector<int> sunlit;  // nodes whose solar load follows the orbit
};

inline Enclosure enclosure(int side, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  constexpr int kWalls = 6, kRadiators = 2, kSkin = 6, kUnits = 6, kUnitRows = 4, kUnitCols = 5;
  const int panel = side * side;
  const int first_skin = (kWalls + kRadiators) * panel + 1;
  const int first_unit = first_skin + kWalls * kSkin * kSkin;
  const int nsolved = first_unit - 1 + kUnits * kUnitRows * kUnitCols;
  Enclosure e;
  Network& net = e.net;
  net.ntied = 2;
  net.nsolved = nsolved;
  net.n = nsolved + net.ntied + 1;
  const int space = net.n;
  auto gl = [&](int a, int b, double g) { net.gl.push_back({std::min(a, b), std::max(a, b), g}); };
  auto gr = [&](int a, int b, double g) { net.gr.push_back({std::min(a, b), std::max(a, b), g}); };
  auto wall_node = [&](int p, int r, int c) { return p * panel + r * side + c + 1; };

  for (int p = 0; p < kWalls + kRadiators; ++p) {
    const bool radiator = p >= kWalls;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        const int node = wall_node(p, r, c);
        if (c + 1 < side) gl(node, node + 1, 0.5 + uni(rng));
        if (r + 1 < side) gl(node, node + side, 0.5 + uni(rng));
        gr(node, space, radiator ? 3e-3 + 1e-3 * uni(rng) : 1e-4 + 1e-4 * uni(rng));
      }
    if (radiator)
      for (int k = 0; k < 4; ++k) {
        const int r = (k + 1) * side / 5;
        gl(wall_node(p, r, 0), wall_node(p - kWalls, r, side - 1), 5.0);
      }
  }
  // The skin: node (w, a, b) over the wall nodes around (a, b) scaled to
  // the wall's grid.
  auto skin_node = [&](int w, int a, int b) { return first_skin + (w * kSkin + a) * kSkin + b; };
  for (int w = 0; w < kWalls; ++w)
    for (int a = 0; a < kSkin; ++a)
      for (int b = 0; b < kSkin; ++b) {
        const int node = skin_node(w, a, b);
        const int r = std::min(side - 2, a * side / kSkin), c = std::min(side - 2, b * side / kSkin);
        for (int dr = 0; dr < 2; ++dr)
          for (int dc = 0; dc < 2; ++dc) gl(node, wall_node(w, r + dr, c + dc), 0.2);
      }
  const int nskin = kWalls * kSkin * kSkin;
  for (int x = 0; x < nskin; ++x)
    for (int y = x + 1; y < nskin; ++y)
      if (x / (kSkin * kSkin) != y / (kSkin * kSkin)) gr(first_skin + x, first_skin + y, 6e-5 + 1.2e-4 * uni(rng));
  // The units.
  net.solar.assign(static_cast<std::size_t>(net.n), 0.0);
  net.internal.assign(static_cast<std::size_t>(net.n), 0.0);
  for (int u = 0; u < kUnits; ++u) {
    const int first = first_unit + u * kUnitRows * kUnitCols;
    e.units.push_back(first);
    for (int r = 0; r < kUnitRows; ++r)
      for (int c = 0; c < kUnitCols; ++c) {
        const int node = first + r * kUnitCols + c;
        if (c + 1 < kUnitCols) gl(node, node + 1, 1.0 + uni(rng));
        if (r + 1 < kUnitRows) gl(node, node + kUnitCols, 1.0 + uni(rng));
        net.internal[static_cast<std::size_t>(node - 1)] = 0.5 + uni(rng);
      }
    const int corners[4] = {first, first + kUnitCols - 1, first + (kUnitRows - 1) * kUnitCols,
                            first + kUnitRows * kUnitCols - 1};
    for (int k = 0; k < 4; ++k) {
      gl(corners[k], wall_node(u, 3 + (k / 2) * 4, 3 + (k % 2) * 5), 0.5);
      for (int x = 0; x < nskin; ++x) gr(corners[k], first_skin + x, 2e-5 + 4e-5 * uni(rng));
    }
  }
  for (int k = 0; k < panel; ++k) {
    for (const int p : {0, kWalls}) {
      const int node = p * panel + k + 1;
      net.solar[static_cast<std::size_t>(node - 1)] = 0.5 + uni(rng);
      e.sunlit.push_back(node);
    }
  }
  return e;
}

// The orbit of the Gear benchmarks, s, and the share of the solar loads at
// time t: the sunlit half of the orbit.
constexpr double kOrbit = 5400.0;
inline double sun(double t) { return std::max(0.0, std::cos(2.0 * 3.141592653589793 * t / kOrbit)); }

// The enclosure of grid side `side` (seed 4242) loaded for the Gear
// benchmarks: every solved node given a capacitance of 200 to 1,000 J/K
// (seed 778), and a dynamic core for SLGEAR's work space with a dense
// corrector (13 NT + NT (NT - 1) words) and SLCRNC's integer words (NT and
// one per conductor). With the box: the start temperatures, by node index
// from 0, and the solar loads that sun() scales, by node index from 1.
struct LoadedEnclosure {
  Enclosure box;
  std::vector<double> t0, solar;
};

inline LoadedEnclosure load_enclosure_model(int side) {
  LoadedEnclosure m{enclosure(side, 4242u), {}, {}};
  fill_model(m.box.net);
  const int nt = FLAGS(fw_numthermalnodes);
  std::mt19937_64 rng(778u);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  for (int i = 1; i <= nt; ++i)
    if (gar_thermalnodestatuses(i).c[0] == 'D') gar_thermalnodecapacitances(i) = 200.0 + 800.0 * uni(rng);
  const long long words = 13LL * nt + static_cast<long long>(nt) * nt + 64;
  const int iwords = nt + FLAGS(fw_numlinearconds) + FLAGS(fw_numradiativeconds) + 64;
  gar_dynamiccorereal.allocate(words);
  gar_dynamiccoreint.allocate(iwords);
  FLAGS(fw_dystor) = static_cast<int>(std::max<long long>(words, iwords));
  m.t0.resize(static_cast<std::size_t>(nt));
  m.solar.assign(static_cast<std::size_t>(nt) + 1, 0.0);
  for (int i = 1; i <= nt; ++i) {
    m.t0[static_cast<std::size_t>(i - 1)] = gar_thermalnodetemps(i);
    m.solar[static_cast<std::size_t>(i)] = gar_thermalnodeheatsourcessolar(i);
  }
  return m;
}

}  // namespace spacecraft
