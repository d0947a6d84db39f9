// dunmere: the closure of a matrix by pivot elimination with the star of the
// pivot cell, adding the identity after the last pivot.  A step-wise run takes
// n + 1 steps for a matrix of size n: one per pivot, then the identity.
#include "pivot.h"
#include "quorlane-plugin.h"

namespace {

// Every cell (i, j) of the new matrix, pivot row and column included, is
// m[i][j] + (m[i][p] . m[p][p]*) . m[p][j], all read from the matrix as it
// was before.
constexpr PivotAlgorithm dunmere = {{true, false, pivot_factor_times_star}, PivotIdentity::last};

} // namespace

extern "C" M_PLUGIN_EXPORT void algorithm_initialize(MAlgorithm *record,
                                                     MMatrixFunctions *functions) {
  pivot_initialize(record, functions, dunmere);
}
