// The pivot loop shared by the elimination algorithms (kelvor, dunmere,
// pelvast, trisket).  It is compiled into each of them as a static library
// with hidden visibility and, like the plug-ins, uses nothing but the plug-in
// records and the standard runtime.
//
// Every new cell is computed from the matrix as it was before the pivot, so
// the new cells are built in a scratch matrix of the same allocated size and
// the two then trade their cells: the old cells wait in the scratch matrix to
// be released when the next pivot overwrites them.
#ifndef QUORLANE_PIVOT_H
#define QUORLANE_PIVOT_H

#include "quorlane-plugin.h"

// The factor h of row i in the update of its cells, computed once per row
// from ip, the old cell of the row in the pivot column, and star, the star of
// the old pivot cell.  Returns a new element.
using PivotRowFactor = MElement (*)(MSemiring *s, MElement ip, MElement star);

// Every cell (i, j) becomes m[i][j] + h . m[p][j], sum and product in this
// order and every operand read from the matrix as it was before the pivot.
struct PivotRule {
  bool takesStar;           // the pivot cell's star is computed, once per pivot
  bool starInPivotCell;     // the new pivot cell is that star instead
  PivotRowFactor rowFactor; // none: h is m[i][p] itself
};

// Eliminates pivot p of m with scratch t (from the same matrix_new as m, its
// size set to m's).  Afterwards m holds the new cells; t holds the old ones.
void pivot_eliminate(MMatrix *m, MMatrix *t, uint32_t p, const PivotRule &rule);

#endif // QUORLANE_PIVOT_H
