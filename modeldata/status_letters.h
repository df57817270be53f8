// The letters the model data keeps for what each node, conductor and link
// is to the solutions, and the refusal of a letter outside its set.
//
//   thermal nodes (gar_thermalnodestatuses): "D" solved, "B" boundary, "X"
//     inactive, and "C" on a node the load ties to another (a target of a
//     group of the same-node list; gar_thermalnodestatusescopy keeps it);
//   fluid nodes (gar_fluidnodestatuses): "F" "J" "R" "H" "U" "I" "O" "Q"
//     "S" "V" "K";
//   conductors (gar_linearcondacts, gar_radiativecondacts,
//     gar_fluidiccondacts, gar_vfaccondacts) and mass-flow links
//     (gar_massflowlinkstatuses): "A" active, "I" inactive.
//
// Each routine reads the letters its own way (a mask of 1 and 0, a test of
// one letter), so a letter of no set would be read differently by each: a
// boundary to one, absent to another, a free node to a third. A letter
// outside its set is therefore refused where it enters: the load ends at the
// list that holds it, and a solution routine ends the run at the first
// rebuild of its masks that meets it, each with a box that names the
// entity, its model, the list or array and the letter:
//
//   <entity> has the status letter "Z"; list 13 gives each thermal node
//   "D" (solved), "B" (boundary) or "X" (inactive); "C" (tied) is the
//   load's, for the nodes the same-node list ties
//
// (at load the entity is "Node 7 of the model", the box the load's own;
// while a routine runs it is "Node 7 in main model", the array
// gar_thermalnodestatuses stands for the list, and the box is the fatal
// "Unknown status letter" of the routine, code kUnknownLetterCode, the same
// text whichever routine meets it).
#pragma once

#include <string>
#include <string_view>

// Code of the run-time refusal in every routine's Reference row.
inline constexpr int kUnknownLetterCode = 40;

// The kinds of letter, each with its set.
enum class LetterKind { kThermalNode, kFluidNode, kActivity };

// Whether c belongs to the set of `kind`; "C" counts for a thermal node
// only when `tied` (the load tied the node to another).
bool letter_known(LetterKind kind, char c, bool tied = false);

// The info of a refused letter: "<entity> has the status letter "Z";
// <source> gives each <what> <the set>" ("activity letter" for conductors,
// whose `what` is "GL conductor" and the like). A blank is said in words
// ("has a blank status letter"), a letter that is no printable character
// is named by its code.
std::string letter_fault_info(LetterKind kind, std::string_view entity, std::string_view what, char letter,
                              std::string_view source);

// Every status and activity letter of the model as it stands (thermal
// nodes, GL, GR, GF and GV conductors, fluid nodes, mass-flow links, in
// this order): the first outside its set ends the run with the fatal box
// "Unknown status letter" (or "Unknown activity letter") naming `routine`
// in its Reference row. A routine calls it where it derives its masks from
// the letters: when it starts, and each time the status-changed flag says
// that a statement has changed a letter.
void require_known_letters(std::string_view routine);

// The same for a routine whose kernels read the letters at every pass (the
// fluid-loop routines, after each VARIABLES1): a letter a statement wrote
// without the status-changed flag is refused too, before the pass reads
// it. The cost is that of a comparison, not of a walk: when the status
// generation has moved since the letters were last found known (a
// statement set the flag, a parameter case or a snapshot restore changed
// statuses) every letter is walked as above; otherwise the letters are
// compared, whole words at a time, with a copy kept of them as they were
// last found known, and only a letter that differs is looked at (and taken
// into the copy). The GV conductors' letters, which no fluid-loop routine
// reads, are left to the walks.
void require_known_letters_each_pass(std::string_view routine);

// "GL conductor 3 in main model", "Link 2 in model SUB (MAIN:SUB)": the
// number of conductor or link `index` within its model, and the model.
// `type` as CDSSMD: 1 GL, 2 GR, 3 GF, 4 GV, 5 mass-flow link.
std::string conductor_context(int index, int type);
