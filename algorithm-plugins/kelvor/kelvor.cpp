// kelvor: the closure of a matrix by pivot elimination with the star of the
// pivot cell, after the identity has been added.  A step-wise run takes n + 1
// steps for a matrix of size n: the identity first, then one per pivot.
#include "pivot.h"
#include "quorlane-plugin.h"

namespace {

// Every cell (i, j) of the new matrix, pivot row and column included, is
// m[i][j] + (m[i][p] . m[p][p]*) . m[p][j], all read from the matrix as it
// was before.
constexpr PivotAlgorithm kelvor = {{true, false, pivot_factor_times_star}, PivotIdentity::first};

} // namespace

extern "C" M_PLUGIN_EXPORT void algorithm_initialize(MAlgorithm *record,
                                                     MMatrixFunctions *functions) {
  pivot_initialize(record, functions, kelvor);
}
