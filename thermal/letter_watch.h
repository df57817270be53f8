// The status and activity letters a transient routine set itself up with.
// The status-changed flag says that a letter may have changed; a routine
// whose set-up is costly to redo (the Gear history, the modal
// decomposition) keeps the letters it used and compares them when the flag
// is set, so that it redoes its set-up only for a real change and a flag
// that changed nothing costs nothing.
//
// Positions. A letter is named by one number: node i is position i - 1,
// GL conductor m position nt + m - 1, GR conductor m nt + ngl + m - 1 and
// GF conductor m nt + ngl + ngr + m - 1. A routine that has found which
// letters changed (the differing_* reads, one pass over every letter)
// handles that change through its positions only: it reads them again,
// writes them back or takes them into the record without a pass over the
// other letters.
#pragma once

#include <vector>

#include "thermal/thermal_network.h"

struct ThLetterWatch {
  // Class of a node for the thermal solution: solved ("D"), absent ("X"
  // or "C": no neighbour counts it) or a boundary (any other letter).
  enum : unsigned char { kAbsent = 0, kBoundary = 1, kSolved = 2 };
  std::vector<unsigned char> nodes;       // class of node i at nodes[i - 1]
  std::vector<unsigned char> conductors;  // GL, then GR, then GF: 1 when "A"
  // The letters themselves as last read, by position (nodes, then GL, GR
  // and GF), so that they can be written back as they were.
  std::vector<char> letters;
  int solved = 0;  // solved nodes at the last reading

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

  // Appends to `out` the positions of the nodes (of the conductors) whose
  // class (activity) in the model differs from the record; the record is
  // not changed.
  void differing_nodes(const ThNetwork& net, std::vector<int>& out) const;
  void differing_conductors(const ThNetwork& net, std::vector<int>& out) const;
  // Whether the model's letter at one of the positions differs in class
  // or activity from the record.
  bool differs_at(const ThNetwork& net, const std::vector<int>& at) const;
  // Reads the model's letters at the positions into the record.
  void take(const ThNetwork& net, const std::vector<int>& at);
  // Writes the record's letters at the positions back into the model's
  // status and activity arrays.
  void put(const ThNetwork& net, const std::vector<int>& at) const;
  // The letter the model holds at a position, and a letter written there.
  static char letter_at(const ThNetwork& net, int pos);
  static void put_letter(const ThNetwork& net, int pos, char letter);
};
