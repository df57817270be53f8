// The status and activity letters a transient routine set itself up with.
// The status-changed flag says that a letter may have changed; a routine
// whose set-up is costly to redo (the Gear history, the modal
// decomposition) keeps the letters it used and compares them when the flag
// is set, so that it redoes its set-up only for a real change and a flag
// that changed nothing costs nothing.
#pragma once

#include <vector>

#include "thermal/thermal_network.h"

struct ThLetterWatch {
  // Class of a node for the thermal solution: solved ("D"), absent ("X"
  // or "C": no neighbour counts it) or a boundary (any other letter).
  enum : unsigned char { kAbsent = 0, kBoundary = 1, kSolved = 2 };
  std::vector<unsigned char> nodes;       // class of node i at nodes[i - 1]
  std::vector<unsigned char> conductors;  // GL, then GR, then GF: 1 when "A"
  int solved = 0;                         // solved nodes at the last reading

  // Sizes the records (once per call: a new start of the same network
  // keeps the storage) and reads every letter.
  void start(const ThNetwork& net);
  // Reads the node letters again; true when the class of a node changed.
  bool read_nodes(const ThNetwork& net);
  // Reads the activity letters again; true when one changed.
  bool read_conductors(const ThNetwork& net);

  // Whether both records hold the same classes and activities.
  bool same(const ThLetterWatch& o) const { return nodes == o.nodes && conductors == o.conductors; }

  bool is_solved(int i) const { return nodes[static_cast<std::size_t>(i - 1)] == kSolved; }
};
