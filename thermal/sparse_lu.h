// LU factorisation without pivoting of a sparse matrix whose pattern is
// symmetric (the values need not be), for the Newton corrector of the Gear
// solution: the Jacobian of a thermal network has an entry (i, j) exactly
// when a conductor joins nodes i and j, whatever its kind.
//
// Analysis, once for a pattern: the vertices are renumbered by minimum
// degree (the vertex with the fewest neighbours in the elimination graph is
// eliminated next; ties go to the lowest vertex number), and the pattern of
// the factors comes out of the same elimination: the neighbours a vertex
// has when it is eliminated are the rows of its column of L and the columns
// of its row of U. Numeric factorisation, in every pass: A = L U with L unit
// lower and U upper triangular in the new numbering, column by column
// (left-looking), pivots on the diagonal as they come; the work is that of
// the factors' pattern, not of the matrix's order.
//
// Values. The caller holds the values in one array of entries() doubles,
// indexed from 0: the diagonal by position (0 .. n - 1), then the strictly
// lower entries of L column by column, then the strictly upper entries of
// U row by row; row p of U holds the same columns as column p of L holds
// rows, at the same place. slot() tells where entry (i, j) of the matrix,
// in the caller's vertex numbers, is kept. The caller writes the matrix
// into that array, factor() overwrites it with the factors and solve()
// reads them.
//
// Work space. The analysis allocates everything (the pattern and the
// scratch of factor() and solve()); factor() and solve() allocate nothing.
#pragma once

#include <cstdint>
#include <vector>

struct ThSparseLu {
  int n = 0;                        // order of the matrix
  std::vector<int> order;           // order[p]: vertex at position p
  std::vector<int> where;           // where[v]: position of vertex v
  std::vector<std::int64_t> start;  // column p of L (and row p of U): [start[p], start[p + 1])
  std::vector<int> rows;            // positions in ascending order within each column
  std::int64_t lower = 0;           // entries of L below the diagonal (= rows.size())
  std::vector<unsigned char> run;   // run[p]: the rows of column p are consecutive (so is each tail of them)

  // Scratch of factor() and solve().
  std::vector<double> x, y;
  std::vector<std::int64_t> next;
  std::vector<int> head, link;

  // Length of the caller's value array: the diagonal and both triangles.
  std::int64_t entries() const { return n + 2 * lower; }
};

// Analyses the pattern of an n x n matrix given as an undirected graph in
// compressed rows: the neighbours of vertex v (0-based) are
// adj[adjstart[v] .. adjstart[v + 1] - 1]. Each edge is given in both
// directions; repeated edges and self-loops are allowed and ignored. The
// diagonal is always in the pattern. Running out of memory ends the run
// with the consistency stop of the solution routines' scratch.
void th_lu_analyse(ThSparseLu& lu, int n, const std::vector<std::int64_t>& adjstart, const std::vector<int>& adj);

// Index in the value array of entry (row i, column j), vertex numbers; -1
// when it lies outside the pattern (which cannot happen for an edge the
// analysis was given, nor for i = j).
std::int64_t th_lu_slot(const ThSparseLu& lu, int i, int j);

// Factorises in place the matrix held in v (entries() values). Returns 0,
// or the first position (counted from 1) whose pivot is zero or not finite;
// the factorisation goes on, so that a solve then gives values that are
// not finite rather than a silent answer.
int th_lu_factor(ThSparseLu& lu, double* v);

// Solves A x = b with the factors in v; b, indexed by vertex, is replaced
// by x.
void th_lu_solve(ThSparseLu& lu, const double* v, double* b);
