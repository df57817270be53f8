// Per-node connection lists: the thermal list (PCS) in its linked and compact
// forms, the fluid list (FPCS), their per-model builders (thermal_list.cpp
// with thermal_list_chained.cpp, fluid_list.cpp) and merge with the
// mass-flow link update (list_merge.cpp), and the compaction
// (list_compaction.cpp). The walks that read the lists are in list_walks.h.
//
// Index conventions of every list: thermal nodes 1..NT
// (FLAGS(fw_numthermalnodes)); fluid nodes 1..NF (FLAGS(fw_numfluidnodes)),
// written NT + fluid index in the thermal list and as the plain fluid index
// in the fluid list; conductors by their global index of their kind;
// mass-flow links 1..NL (FLAGS(fw_nummassflowlinks)). A GF entry is negative
// in the list of the conductor's first node, positive in its second node's;
// GL and GR entries carry the sign of the stored node number.
//
// Linked thermal list, gar_pcsthermalold with gar_pcsptrsthermalold(n) = the
// word at which node n's list starts. A node's list holds three sub-lists (1
// GL, 2 GR, 3 GF) of two-word entries (neighbour > 0, signed conductor), each
// closed by the terminator (-(p+1), 0), p the position of its first word.
// Reading rule: at word p, w > 0 is an entry (continue at p + 2); w < 0
// continues at word -w; w = 0 ends the sub-list and the next sub-list of the
// node starts at p + 1. The last FLAGS(fw_lennodecopylist) words hold the
// node-copy list: L, number of groups, then per group source, count k and k
// targets (global thermal indices).
//
// Compact thermal list, gar_pcsthermal with gar_pcsptrsthermal(2k-1, n) =
// first word and gar_pcsptrsthermal(2k, n) = number of entries of node n's
// sub-list k; entries follow one another with no jumps and no end markers;
// nodes with status "C" have all six words 0.
//
// Fluid list, gar_pcsfluid with gar_pcsptrsfluid(j): four sub-lists,
// 1 mass-flow links (neighbour fluid index, link index) closed by a
// terminator (jump, 0), then 2 GL, 3 GR, 4 GF (neighbour global thermal
// index, signed conductor) each closed by a single 0.
#pragma once

#include "platform/array.h"
#include "platform/text.h"

// The load's record of the lists, as the builders, the mass-flow link
// update and the merge take it for one model, and the steps that insert the
// links between models for them all: the model, the counts of the whole
// model, the directories, the counts the model's section loaders found, the
// node numbers and the link work area; and what they hand on, from model
// to model (the used words of the two list arrays) and from the builders to
// the merge (the local lists' lengths).
struct ModelLists {
  int m = 0;                       // model number, 1 = the main model
  int nm = 0, nt = 0, nf = 0;      // models, thermal and fluid nodes of the whole model
  plat::Mat2<int> directory;       // the model directory (gar_modeldirectory)
  plat::Vec1<const int> listdir;   // the section's list directory: pair k at words 2k - 1, 2k,
                                   // the second non-zero when list k is present
  int pair_words[3] = {0, 0, 0};   // integers of the model's GL, GR, GF node pairs (lists 69..71,
                                   // in gar_linearcondnodepairs, gar_radiativecondnodepairs and
                                   // gar_fluidiccondnodepairs from element 1)
  int fluid_touch[3] = {0, 0, 0};  // the model's GL, GR, GF conductors that touch a fluid node
                                   // (items 70..72 of list 66)
  int mf_link_words = 0;           // integers of the mass-flow link records between models read
                                   // with the model, at word core(9) + core(10)
  plat::Vec1<const int> thermalnums, fluidnums;  // every model's node numbers (gar_thermalnodenums,
                                                 // gar_fluidnodenums), ascending within a model
  plat::Vec1<int> core;  // the integer dynamic core with its load-time header
                         // (9 mass-flow link area start, 10 words in use, 11 area limit)
  int thsize = 0, flsize = 0;  // words of gar_pcsthermalold and gar_pcsfluid the merge may use
  int thfill = 0, flfill = 0;  // used words of gar_pcsthermalold and gar_pcsfluid
  int thlen = 0, fllen = 0;    // the model's local lists: the last thlen / fllen used words (0: none)
  int thwords = 0, flwords = 0;  // the words the model's lists take once merged (set by SPCSA, SFPCSA)
  // The chained local list SPCSA wrote last (its array, the fill position
  // before it and its length), which SLKPCS rebases in place; SPCSA clears
  // it first and SLKPCS when it takes it. Rebasing keeps every word in its
  // place, so the builder has already written the model's node starts into
  // gar_pcsptrsthermalold when `starts` says so.
  struct ChainedNote {
    const int* list = nullptr;
    int fill = 0, len = 0;
    bool starts = false;
  };
  ChainedNote chained;
};

// The record over the global arrays and the counts of FLAGS, for model m
// with list directory listdir; the fills start at 0.
ModelLists global_model_lists(int m, plat::Vec1<const int> listdir);

// Builds the thermal local list of model m at word thfill + 1 of
// gar_pcsthermalold (within its first FLAGS(fw_lenpcsthermalold) words) and
// advances thfill by its length thlen. With list 34 present the radiative
// pairs end with the NTm (NTm - 1) / 2 pairs of the complete radiative
// matrix, which belong to the model's own GR range. On failure the fatal
// diagnostic "Failed to create PCS for model" + model number is reported and
// status := 4.
void SPCSA(ModelLists& lists, int& status);

// A model whose conductors touch no fluid node gets the chained form of the
// thermal list, built by one of two builders that give the same words and
// node starts: straight into its place when every node of every pair is one
// of the model's thermal nodes and the list fits, else stepwise through
// buckets per node. With on, every chained list is built stepwise, so that
// tests can hold the two to each other on one database; the reset of the
// process state turns it off again.
void pcs_stepwise_builds_only(bool on);

// The same for the fluid local list of model m in gar_pcsfluid (within its
// first FLAGS(fw_lenpcsfluid) words; its mass-flow links from
// gar_massflowlinkcondnodepairs, still as node numbers), with flfill and
// fllen. Failure: "Failed to create FPCS for model " + model number,
// status := 4.
void SFPCSA(ModelLists& lists, int& status);

// Converts model m's mass-flow link node pairs to fluid indices and takes in
// the mf_link_words integers of mass-flow link records between models read
// with it. Those links get the indices after the model's own links and
// md_massflowlinkbase(m + 1) grows by their number. status 1 on failure.
void LOADUP(ModelLists& lists, int& status);

// Merges model m's local lists into global form: SLKPCS, then (when it
// succeeds) SFLPCS.
void SIMPCS(ModelLists& lists, int& status);
// The thermal side of the merge: the local list (thlen words) into
// gar_pcsthermalold with the node starts in gar_pcsptrsthermalold, nodes,
// conductors and fluid neighbours rebased to their global indices; a node
// without a local list gets three bare terminators. status: that of the
// block move (-1, 1), or 1 when the list does not fit.
void SLKPCS(ModelLists& lists, int& status);
// The fluid side: the local list (fllen words) into gar_pcsfluid with the
// node starts in gar_pcsptrsfluid. The mass-flow link records between
// models waiting in core (see LOADUP) are entered and consumed as their
// nodes are written. status as SLKPCS.
void SFLPCS(ModelLists& lists, int& status);

// Builds the compact form from the linked form for nodes 1..nt (status "C"
// nodes get zero pointers). A linked list that would overflow pcs ends the
// run with a fatal diagnostic.
void LPCSCN(int lenpcsold, int nt, plat::Vec1<const plat::Text<1>> statuses, plat::Vec1<const int> pcsold,
            plat::Vec1<const int> ptrsold, plat::Vec1<int> pcs, plat::Mat2<int> ptrs);

// b(1..n) := a(1..n) in ascending order; status 1 (nothing copied) when n < 1.
void SCOPYD(plat::Vec1<const double> a, int n, int& status, plat::Vec1<double> b);

// Replaces each of words(1..nwords) by (position of that node number among
// nodenums(1..nnodes), ascending) + base; status 1 for a node not found,
// whose word (1..nwords; the words before it are replaced) goes to *missing
// when missing is given.
void SGVNOD(plat::Vec1<int> words, int nwords, plat::Vec1<const int> nodenums, int nnodes, int base, int& status,
            int* missing = nullptr);
