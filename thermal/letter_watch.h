// The letters a transient routine solves its steps with: the class of each
// node (solved, boundary, absent), the activity of each conductor and the
// state of each on/off heater's thermostat. The Gear routines keep this
// record for the step they solve, compare the model with it after each
// VARIABLES1 and place a switch where one shows (thermal/gear_switch.h), so
// that a status-changed flag that changed nothing costs nothing.
//
// The thermostat of an on/off heater (transient mode 1 of the heater
// manager) is a letter of the record too: its state switches a heat source
// as an activity letter switches a conductor, and the state is the rule's
// memory as a band thermostat's letter is. While the routine holds the
// thermostats (htr_hold_on_off) each heater heats by the state the record
// gives it, and the letter the model shows for it is the state its rule
// decides from there at the temperatures as the user's statements left
// them (read_heaters), or, between steps, the state a definition gave it
// (read_heater_states). A proportional heater (transient mode 2) is a
// letter of the record too, its regime: where its measured temperature
// lies against its band (htr_proportional_regime). Its power follows the
// temperature without a jump, but the rate of change of its nodes has a
// kink where the measured temperature enters or leaves the band, and its
// on-state ends where it reaches the off temperature: the record holds the
// regime the step is solved in, and the model shows the regime at the
// temperatures as the statements left them; nothing holds its power.
// Every heater of the list is watched: those defined when the record
// starts, in list order, and those defined during the call, appended as
// they appear (watch_new_heaters).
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
  // can be written back as they were; a node's or a conductor's class
  // here is always that of its letter here, so that only a letter that
  // differs from its record can differ in class.
  std::vector<char> letters;
  // The watched heaters, by position from the first heater position; a
  // heater is identified by its record, which lives until the process ends
  // (or until a trial VARIABLES1 that defined it is put back). The states
  // the model shows for them, as last read.
  std::vector<htr_HeaterRecord*> heaters;
  std::vector<char> shown;
  // The last heater of the list when the watch last looked (null: none).
  htr_HeaterRecord* last_seen = nullptr;
  int solved = 0;  // solved nodes at the last reading

  // Sizes the records (once per call: a new start of the same network
  // keeps the storage) and reads every letter.
  void start(const ThNetwork& net);
  // Reads the node letters again; true when the class of a node changed.
  bool read_nodes(const ThNetwork& net);
  // Reads the activity letters again; true when one changed.
  bool read_conductors(const ThNetwork& net);

  bool is_solved(int i) const { return nodes[static_cast<std::size_t>(i - 1)] == kSolved; }
  int first_heater(const ThNetwork& net) const { return net.nt + static_cast<int>(conductors.size()); }

  // Appends to `out` the positions of the nodes (of the conductors) whose
  // class (activity) in the model differs from the record; the record is
  // not changed.
  void differing_nodes(const ThNetwork& net, std::vector<int>& out) const;
  void differing_conductors(const ThNetwork& net, std::vector<int>& out) const;
  // Reads the state each watched heater's rule decides from the record's
  // state at the present temperatures (read_heaters), or the state each
  // holds (read_heater_states), and appends the positions where it differs
  // from the record.
  void read_heaters(const ThNetwork& net, std::vector<int>& out);
  void read_heater_states(const ThNetwork& net, std::vector<int>& out);
  // Watches the on/off heaters defined since the watch last looked, each
  // with the state it holds as its letter, and appends their positions.
  void watch_new_heaters(const ThNetwork& net, std::vector<int>& out);
  // Whether the model's letter at one of the positions differs in class
  // or activity from the record (a heater's as last read).
  bool differs_at(const ThNetwork& net, const std::vector<int>& at) const;
  // Whether `letter` at a position would differ in class or activity from
  // the record.
  bool differs(const ThNetwork& net, int pos, char letter) const;
  // Reads the model's letters at the positions into the record (a
  // heater's as last read, which it then holds).
  void take(const ThNetwork& net, const std::vector<int>& at);
  // Writes the record's letters at the positions back into the model's
  // status and activity arrays and the heaters.
  void put(const ThNetwork& net, const std::vector<int>& at);
  // The letter the model holds at a position (a heater's as last read),
  // and a letter written there.
  char letter_at(const ThNetwork& net, int pos) const;
  void put_letter(const ThNetwork& net, int pos, char letter);

  // The watched heater at a position (null for a node or a conductor).
  htr_HeaterRecord* heater_at(const ThNetwork& net, int pos) const;
  // Adds to the heat sources what the switches of the watched heaters at
  // the positions change, from the record's states to those last read.
  void switch_heater_power(const ThNetwork& net, const std::vector<int>& at) const;
  // Writes the record's thermostat states back into every watched heater.
  void put_heaters();
  // Each watched proportional heater counted by the regime of the record
  // (htr_count_regime), for the VARIABLES2 of an accepted step.
  void count_regimes() const;
};
