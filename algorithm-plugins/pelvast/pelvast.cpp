// pelvast: the closure of a matrix by pivot elimination that writes the star
// of each pivot cell into that cell and uses it as the middle factor of every
// other cell's update.  No identity is added: the stars put the one on the
// diagonal.  A step-wise run takes one step per pivot, and one for size 0.
#include "pivot.h"
#include "quorlane-plugin.h"

namespace {

MMatrixFunctions matrixFunctions;

// State of the step-wise run: the working copy and its scratch (none while
// idle), its size and the number of pivots done so far.
MMatrix *A = nullptr;
MMatrix *T = nullptr; // A's scratch matrix, made with it
uint32_t n = 0;
uint32_t k = 0;

// m[i][p] . m[p][p]*, the same for every cell of row i.
MElement row_factor(MSemiring *s, MElement ip, MElement star) {
  return s->mult(ip, star);
}

// The new pivot cell is m[p][p]*, computed once; every other cell (i, j)
// becomes m[i][j] + (m[i][p] . m[p][p]*) . m[p][j], with the old cells read
// from the matrix as it was before.
constexpr PivotRule rule = {true, true, row_factor};

MMatrix *new_scratch(uint32_t size) {
  MMatrix *t = matrixFunctions.matrix_new();
  t->size = size;
  return t;
}

void compute(MMatrix *result, MMatrix *x) {
  uint32_t size = x->size;
  MMatrix *m = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(m, x);
  MMatrix *t = new_scratch(size);
  for (uint32_t p = 0; p < size; p++)
    pivot_eliminate(m, t, p, rule);
  matrixFunctions.matrix_copy(result, m);
  matrixFunctions.matrix_free(m);
  matrixFunctions.matrix_free(t);
}

void prepare(MMatrix *x) {
  n = x->size;
  if (A != nullptr) {
    matrixFunctions.matrix_free(A);
    matrixFunctions.matrix_free(T);
  }
  A = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(A, x);
  T = new_scratch(n);
  k = 0;
}

int compute_next_step(MMatrix *output) {
  // Without a run there is nothing to advance.
  if (A == nullptr)
    return 0;
  if (k < n) {
    pivot_eliminate(A, T, k, rule);
    k++;
  }
  matrixFunctions.matrix_copy(output, A);
  if (k < n)
    return 1;
  matrixFunctions.matrix_free(A);
  matrixFunctions.matrix_free(T);
  A = nullptr;
  T = nullptr;
  return 0;
}

} // namespace

extern "C" M_PLUGIN_EXPORT void algorithm_initialize(MAlgorithm *record,
                                                     MMatrixFunctions *functions) {
  record->compute = compute;
  record->prepare = prepare;
  record->compute_next_step = compute_next_step;
  matrixFunctions = *functions;
}
