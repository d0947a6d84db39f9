// trisket: the transitive closure of a matrix, pivot by pivot, with neither
// the star nor the identity: every cell (i, j) gains m[i][p] . m[p][j].  A
// step-wise run takes one step per pivot, and one for size 0.
#include "pivot.h"
#include "quorlane-plugin.h"

namespace {

// Every cell (i, j) of the new matrix, pivot row and column included, is
// m[i][j] + m[i][p] . m[p][j], all read from the matrix as it was before.
constexpr PivotAlgorithm trisket = {{false, false, nullptr}, PivotIdentity::none};

} // namespace

extern "C" M_PLUGIN_EXPORT void algorithm_initialize(MAlgorithm *record,
                                                     MMatrixFunctions *functions) {
  pivot_initialize(record, functions, trisket);
}
