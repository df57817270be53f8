// Column names and values of conductor and mass-flow link items of a CSV
// table: GL, GR, GF, GV, M, GP (entity codes 42..47) with a conductor
// reference. One column per conductor or link joining a node of the first
// node list to a node of the second, named "<prefix>(<node1>,<node2>[,<seq>])".
#pragma once

#include <string_view>
#include <vector>

#include "core/file_services.h"
#include "parameters/case_refs.h"
#include "parameters/csv_columns.h"
#include "platform/array.h"

// Header writer. head: the item's text before its first bracket.
// ierr 1 not a conductor kind; 2 no column written (both reported); else the
// status of an enumeration. Each writer below adds the conductor or link of
// every column it writes to `columns` when one is given.
void PRHCND(int code, std::string_view condref, std::string_view head, int model, int unit, int& ierr,
            std::vector<int>* columns = nullptr);

// Thermal enumeration over the nodes of the search's list A up to the first
// fluid node, sub-list part (1 GL, 3 GR, 5 GF) of the compact lists
// (owning model of a conductor from directory slot `slot`); found := 1 when
// a column was written. ierr 1 model path not found, 2 write failed.
void PRHGNP(const ParCondSearch& search, plat::Vec1<const int> pcs, plat::Mat2<const int> pcsptrs, int slot,
            std::string_view mnem, int nf, int nt, int part, int unit, int& ierr, int& found,
            std::vector<int>* columns = nullptr);

// Fluid enumeration over the fluid nodes of A, entries of kind `kind` (1
// links from the node, 2 GL, 3 GR, 4 GF) of the fluid lists.
void PRHGFP(const ParCondSearch& search, plat::Vec1<const int> linkpairs, plat::Vec1<const int> pcsf,
            plat::Vec1<const int> pcsptrsf, int kind, int slot, std::string_view mnem, int nf, int nt,
            plat::Vec1<const plat::Text<1>> statuses, int unit, int& ierr, int& found,
            std::vector<int>* columns = nullptr);

// View-factor enumeration: the pairs (a, b), a of A, b of B, among the GV
// node pairs of the search; names from head, nodes relative to model1's
// path. ierr 4 path not found, 3 a pair search failed, 2 or 1 a write failed.
void PRHGGV(const ParCondSearch& search, plat::Vec1<const int> pairs, int model1, std::string_view head, int unit,
            int& ierr, int& found, std::vector<int>* columns = nullptr);

// Value writer: the values of the same matches in the same order. ierr 1 not
// a conductor kind, 2 work space short, 3 nothing matched, or the status of
// the reference or of the field writer. Given the heading's columns, it
// writes the value of each column whose conductor or link the reference
// still selects and ",U" for every other column (csv::write_columns); that
// nothing is selected any more is then no failure.
void PRCCND(int code, std::string_view condref, std::string_view item, int model, int unit, int& ierr,
            csv::ItemColumns* columns = nullptr);
