// The status and activity letters a transient routine set itself up with.
// The status-changed flag says that a letter may have changed; a routine
// whose set-up is costly to redo (the Gear history, the modal
// decomposition) keeps the letters it used and compares them when the flag
// is set, so that it redoes its set-up only for a real change and a flag
// that changed nothing costs nothing.
//
// The thermostat of an on/off heater (transient mode 1 of the heater
// manager) is a letter of the record too: its state switches a heat source
// as an activity letter switches a conductor, and the state is the rule's
// memory as a band thermostat's letter is. The heaters so watched are those
// defined when the record starts, in list order.
//
// Positions. A letter is named by one number: node i is position i - 1,
// GL conductor m position nt + m - 1, GR conductor m nt + ngl + m - 1, GF
// conductor m nt + ngl + ngr + m - 1 and watched heater k (from 0)
// nt + ngl + ngr + ngf + k. A routine that has found which letters changed
// (the differing_* reads, one pass over every letter of a kind) handles
// that change through its positions only: it reads them again, writes them
// back or takes them into the record without a pass over the other
// letters.
#pragma once

#include <vector>

#include "casedata/heaters.h"
#include "thermal/thermal_network.h"

struct ThLetterWatch {
  // Class of a node for the thermal solution: solved ("D"), absent ("X"
  // or "C": no neighbour counts it) or a boundary (any other letter).
  enum : unsigned char { kAbsent = 0, kBoundary = 1, kSolved = 2 };
  std::vector<unsigned char> nodes;       // class of node i at nodes[i - 1]
  std::vector<unsigned char> conductors;  // GL, then GR, then GF: 1 when "A"
  // The letters themselves as last read, by position (nodes, then GL, GR
  // and GF, then the heaters' thermostat states as 0 and 1), so that they
  // can be written back as they were.
  std::vector<char> letters;
  // The watched heaters, by position from the first heater position; a
  // heater is identified by its record, which lives until the process ends.
  std::vector<htr_HeaterRecord*> heaters;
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

  // Appends to `out` the positions of the nodes (of the conductors, of the
  // heaters) whose class (activity, thermostat state) in the model differs
  // from the record; the record is not changed.
  void differing_nodes(const ThNetwork& net, std::vector<int>& out) const;
  void differing_conductors(const ThNetwork& net, std::vector<int>& out) const;
  void differing_heaters(const ThNetwork& net, std::vector<int>& out) const;
  // Whether the model's letter at one of the positions differs in class
  // or activity from the record.
  bool differs_at(const ThNetwork& net, const std::vector<int>& at) const;
  // Reads the model's letters at the positions into the record.
  void take(const ThNetwork& net, const std::vector<int>& at);
  // Writes the record's letters at the positions back into the model's
  // status and activity arrays.
  void put(const ThNetwork& net, const std::vector<int>& at) const;
  // The letter the model holds at a position, and a letter written there.
  char letter_at(const ThNetwork& net, int pos) const;
  void put_letter(const ThNetwork& net, int pos, char letter) const;

  // The watched heater at a position (null for a node or a conductor).
  htr_HeaterRecord* heater_at(const ThNetwork& net, int pos) const;
  // Holds the watched heaters' thermostats (htr_update), or lets them go.
  void hold_heaters(bool held) const;
  // Adds to the heat sources what the switches of the watched heaters at
  // the positions change, from the record's states to the model's.
  void switch_heater_power(const ThNetwork& net, const std::vector<int>& at) const;
  // Writes the record's thermostat states back into every watched heater.
  void put_heaters() const;
};
