// The pivot elimination shared by kelvor, dunmere, pelvast and trisket: the
// pivot loop, the identity step and the step-wise run.  Each of those
// plug-ins describes itself by its pivot rule and by where the identity is
// added, and hands the description to pivot_initialize.
//
// The helper is compiled into each of them as a static library with hidden
// visibility, so every plug-in holds its own copy of the run state below and
// exports nothing but its entry point.  Like the plug-ins it uses nothing
// but the plug-in records and the standard runtime.
//
// Every new cell is computed from the matrix as it was before the pivot, so
// the new cells are built in a scratch matrix of the same allocated size and
// the two then trade their cells: the old cells wait in the scratch matrix to
// be released when the next pivot overwrites them.
#ifndef QUORLANE_PIVOT_H
#define QUORLANE_PIVOT_H

#include "quorlane-plugin.h"

// The factor of row i in the update of its cells, computed once per row from
// rowCell, the old cell (i, p) in the pivot column, and star, the star of the
// old pivot cell (none when the rule takes no star).  Returns a new element.
using PivotRowFactor = MElement (*)(MSemiring *semiring, MElement rowCell, MElement star);

// m[i][p] . m[p][p]*: the factor of the rules that take the star.
MElement pivot_factor_times_star(MSemiring *semiring, MElement rowCell, MElement star);

// Every cell (i, j) becomes m[i][j] + h . m[p][j], sum and product in this
// order and every operand read from the matrix as it was before the pivot.
struct PivotRule {
  bool takesStar;           // the pivot cell's star is computed, once per pivot
  bool starInPivotCell;     // the new pivot cell is that star instead
  PivotRowFactor rowFactor; // none: h is m[i][p] itself
};

// Where a run adds the semiring's one to every diagonal cell.
enum class PivotIdentity {
  none,  // never: one step per pivot
  first, // as the first step, before the pivots
  last,  // as the last step, after the pivots
};

// What tells one pivot plug-in from another.
struct PivotAlgorithm {
  PivotRule rule;
  PivotIdentity identity;
};

// Fills the record's compute, prepare and compute_next_step with the pivot
// elimination that description gives, keeping copies of description and of
// functions (the matrices they make).  A step-wise run takes one step per
// pivot plus one for the identity, and at least one step: a run on size 0
// shows the empty matrix once.
void pivot_initialize(MAlgorithm *record, const MMatrixFunctions *functions,
                      const PivotAlgorithm &description);

#endif // QUORLANE_PIVOT_H
