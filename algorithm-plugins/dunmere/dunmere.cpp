// dunmere: the closure of a matrix by pivot elimination with the star of the
// pivot cell, adding the identity after the last pivot.  A step-wise run takes
// n + 1 steps for a matrix of size n: one per pivot, then the identity.
#include "quorlane-plugin.h"

namespace {

MMatrixFunctions matrixFunctions;

// State of the step-wise run: the working copy (none while idle), its size and
// the number of steps done so far.
MMatrix *A = nullptr;
uint32_t n = 0;
uint32_t k = 0;

// Eliminates pivot p: every cell (i, j) of the new matrix, pivot row and
// column included, is m[i][j] + (m[i][p] . m[p][p]*) . m[p][j], all read from
// the matrix as it was before.  The new cells are built in the scratch matrix
// t, whose size is m's, and then copied back.
void eliminate(MMatrix *m, MMatrix *t, uint32_t p) {
  MSemiring *s = m->semiring;
  MElement **c = m->rows;
  for (uint32_t i = 0; i < m->size; i++) {
    for (uint32_t j = 0; j < m->size; j++) {
      MElement star = s->star(c[p][p]);
      MElement h = s->mult(c[i][p], star);
      MElement term = s->mult(h, c[p][j]);
      MElement u = s->add(c[i][j], term);
      s->release(t->rows[i][j]);
      t->rows[i][j] = u;
      s->release(term);
      s->release(h);
      s->release(star);
    }
  }
  matrixFunctions.matrix_copy(m, t);
}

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
    eliminate(m, t, p);
  add_identity(m);
  matrixFunctions.matrix_copy(result, m);
  matrixFunctions.matrix_free(m);
  matrixFunctions.matrix_free(t);
}

void prepare(MMatrix *x) {
  n = x->size;
  if (A != nullptr)
    matrixFunctions.matrix_free(A);
  A = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(A, x);
  k = 0;
}

int compute_next_step(MMatrix *output) {
  // Without a run there is nothing to advance.
  if (A == nullptr)
    return 0;
  if (k < n) {
    MMatrix *t = new_scratch(n);
    eliminate(A, t, k);
    matrixFunctions.matrix_free(t);
    k++;
  } else if (k == n) {
    add_identity(A);
    k = n + 1;
  }
  matrixFunctions.matrix_copy(output, A);
  if (k < n + 1)
    return 1;
  matrixFunctions.matrix_free(A);
  A = nullptr;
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
