// dunmere: the closure of a matrix by pivot elimination with the star of the
// pivot cell, adding the identity after the last pivot.  A step-wise run takes
// n + 1 steps for a matrix of size n: one per pivot, then the identity.
#include "pivot.h"
#include "quorlane-plugin.h"

namespace {

MMatrixFunctions matrixFunctions;

// State of the step-wise run: the working copy and its scratch (none while
// idle), its size and the number of steps done so far.
MMatrix *A = nullptr;
MMatrix *T = nullptr; // A's scratch matrix, made with it
uint32_t n = 0;
uint32_t k = 0;

// m[i][p] . m[p][p]*, the same for every cell of row i.
MElement row_factor(MSemiring *s, MElement ip, MElement star) {
  return s->mult(ip, star);
}

// Every cell (i, j) of the new matrix, pivot row and column included, is
// m[i][j] + (m[i][p] . m[p][p]*) . m[p][j], all read from the matrix as it
// was before.
constexpr PivotRule rule = {true, false, row_factor};

// Adds the semiring's one to every diagonal cell of m, in place.
void add_identity(MMatrix *m) {
  MSemiring *s = m->semiring;
  MElement e = s->one();
  for (uint32_t d = 0; d < m->size; d++) {
    MElement b = m->rows[d][d];
    m->rows[d][d] = s->add(b, e);
    s->release(b);
  }
  s->release(e);
}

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
  add_identity(m);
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
  } else if (k == n) {
    add_identity(A);
    k = n + 1;
  }
  matrixFunctions.matrix_copy(output, A);
  if (k < n + 1)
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
