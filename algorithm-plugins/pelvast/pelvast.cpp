// pelvast: the closure of a matrix by pivot elimination that writes the star
// of each pivot cell into that cell and uses it as the middle factor of every
// other cell's update.  No identity is added: the stars put the one on the
// diagonal.  A step-wise run takes one step per pivot, and one for size 0.
#include "pivot.h"
#include "quorlane-plugin.h"

namespace {

// The new pivot cell is m[p][p]*, computed once; every other cell (i, j)
// becomes m[i][j] + (m[i][p] . m[p][p]*) . m[p][j], with the old cells read
// from the matrix as it was before.
constexpr PivotAlgorithm pelvast = {{true, true, pivot_factor_times_star}, PivotIdentity::none};

} // namespace

extern "C" M_PLUGIN_EXPORT void algorithm_initialize(MAlgorithm *record,
                                                     MMatrixFunctions *functions) {
  pivot_initialize(record, functions, pelvast);
}
