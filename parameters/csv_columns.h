// Column names and values of node, constant and array items of a CSV table,
// and the field writers every value writer uses.
//
// Field encodings: an integer ",%10d"; a real "," + 1PE13.6; an undefined
// integer or real ",U"; a character value "," + '"' + the text without its
// trailing blanks + '"'. All pieces go through WRITEH.
#pragma once

#include <string_view>
#include <vector>

#include "core/char_pool.h"
#include "core/file_services.h"
#include "platform/array.h"

namespace csv {
// The columns a table's heading gave an item that selects by a reference (a
// node or conductor item): the node or conductor numbers, in column order.
// Every row of the table writes these columns and no others, whatever the
// reference selects by then (a case may rename a node chosen by its label,
// or change a character constant that holds a node set).
struct ItemColumns {
  std::vector<int> keys;    // column order
  std::vector<int> sorted;  // the same numbers, ascending
  bool warned = false;      // a row has reported selections without a column
};
}  // namespace csv

// Header writers. PRHNOD adds the node of each column it writes to
// `columns` when one is given.
void PRHNOD(std::string_view name, std::string_view noderef, int model, int unit, int& ierr,
            std::vector<int>* columns = nullptr);
void ENTNTP(std::string_view name, int& thermal, int& fluid, int& ierr);
void PRHCST(std::string_view item, int model, int unit, int& ierr);
void PRHCCT(std::string_view name, int model, int& found);
void PRHARR(std::string_view item, int model, int unit, int& ierr);

// Value writers. Given the heading's columns, PRCNOD writes the value of
// each column whose node the reference still selects and ",U" for every
// other column (see csv::write_columns).
void PRCNOD(int code, std::string_view noderef, std::string_view item, int model, int unit, int& ierr,
            csv::ItemColumns* columns = nullptr);
void PRCUDE(int code, plat::Vec1<const int> list, int n, int unit, int& ierr);
void PRCCST(std::string_view item, int model, int unit, int& ierr);
void PRCCCT(std::string_view name, int model, int unit, int& ierr);
void PRCARR(std::string_view item, int model, int unit, int& ierr);

// Field writers. Node lists hold internal node numbers (thermal 1..NT first);
// the thermal writers stop at the first fluid node, the fluid writers skip
// thermal nodes and index their values by node - NT.
void PRCCCR(double value, int unit, int& ierr);
void PRCCCI(int value, int unit, int& ierr);
void PRCCCZ(std::string_view text, int unit, int& ierr, int len);
void PRCWNR(plat::Vec1<const int> list, int n, int nt, plat::Vec1<const double> values, int unit, int& ierr);
void PRCWFR(plat::Vec1<const int> list, int n, int nf, int nt, plat::Vec1<const double> values, int unit, int& ierr);
void PRCWNI(plat::Vec1<const int> list, int n, int nt, plat::Vec1<const int> values, int unit, int& ierr);
void PRCWFI(plat::Vec1<const int> list, int n, int nf, int nt, plat::Vec1<const int> values, int unit, int& ierr);
void PRCWNZ(plat::Vec1<const int> list, int n, int nt, CTextVec1 values, int unit, int& ierr, int len);
void PRCWFZ(plat::Vec1<const int> list, int n, int nf, int nt, CTextVec1 values, int unit, int& ierr, int len);
// Real values(index) for the conductor or link indices list(1..n).
void PRCWTR(plat::Vec1<const int> list, int n, plat::Vec1<const double> values, int unit, int& ierr);
// Every element inside ranges (first and last index of dimension d at 2d - 1
// and 2d) of an array of extents e1 x e2 x e3 whose values start at
// values(1), first index fastest. A failed element does not stop the others.
void PRCRAR(int e1, int e2, int e3, plat::Vec1<const int> ranges, plat::Vec1<const double> values, int unit,
            int& ierr);
void PRCIAR(int e1, int e2, int e3, plat::Vec1<const int> ranges, plat::Vec1<const int> values, int unit, int& ierr);
// The index-th field of a character array that starts at pool position start.
void PRCZA1(int index, int start, int nelem, PoolView pool, int unit, int& ierr);
// Every element inside ranges of a character array starting at pool position start.
void PRCZA2(int e1, int e2, int e3, plat::Vec1<const int> ranges, int start, int nelem, PoolView pool, int unit,
            int& ierr);

namespace csv {
// "Error writing to csv file@Fortran I/O error code" + ios in 10 + " returned",
// and the long form that names the likely causes; each with the table's
// file in its Info part ("@File name = \"NAME\""), when the unit has one.
std::string short_write_message(int ios, int unit);
std::string long_write_message(int ios, int unit);

// Whether key is among list(1..n), which is ascending.
bool selected(plat::Vec1<const int> list, int n, int key);
// Appends ",U" to the row; a failed write sets ierr 1 with the long write
// message under `routine`.
void write_no_value(int unit, std::string_view routine, int& ierr);
// The warning (severity 2, once per item and heading) that the item's
// reference now selects entities that have no column in the table.
void warn_no_column(std::string_view item, std::string_view routine);

// One row's values of an item over the columns its heading gave it.
// current(1..n), ascending, is what the item's reference selects now. Each
// run of columns whose number is selected now is written by
// write_run(list, count, status) over that run of column numbers; every other
// column gets ",U". A selected number with no column, for which
// applies(number) holds, is not written: the first row that meets one warns.
// ierr 1 when a write failed (reported by its writer); the row's later
// columns of the item are then not written.
template <class Applies, class WriteRun>
void write_columns(ItemColumns& columns, plat::Vec1<const int> current, int n, Applies applies, WriteRun write_run,
                   std::string_view item, std::string_view routine, int unit, int& ierr) {
  ierr = 0;
  const int ncol = static_cast<int>(columns.keys.size());
  const int* const keys = columns.keys.data();
  for (int i = 0; i < ncol;) {
    int j = i;
    while (j < ncol && selected(current, n, keys[j])) ++j;
    int st = 0;
    if (j > i) {
      write_run(plat::Vec1<const int>(keys + i, j - i), j - i, st);
      i = j;
    } else {
      write_no_value(unit, routine, st);
      ++i;
    }
    if (st != 0) {
      ierr = 1;
      return;
    }
  }
  if (columns.warned) return;
  const plat::Vec1<const int> sorted(columns.sorted.data(), static_cast<std::int64_t>(columns.sorted.size()));
  for (int i = 1; i <= n; ++i) {
    const int key = current(i);
    if (applies(key) && !selected(sorted, ncol, key)) {
      columns.warned = true;
      warn_no_column(item, routine);
      return;
    }
  }
}
}  // namespace csv
