// pelvast: the closure of a matrix by pivot elimination that writes the star
// of each pivot cell into that cell and uses it as the middle factor of every
// other cell's update.  No identity is added: the stars put the one on the
// diagonal.  A step-wise run takes one step per pivot, and one for size 0.
#include "quorlane-plugin.h"

namespace {

MMatrixFunctions matrixFunctions;

// State of the step-wise run: the working copy (none while idle), its size and
// the number of pivots done so far.
MMatrix *A = nullptr;
uint32_t n = 0;
uint32_t k = 0;

// Eliminates pivot p.  The new pivot cell is m[p][p]*, computed once; every
// other cell (i, j) becomes m[i][j] + (m[i][p] . m[p][p]*) . m[p][j], with the
// old cells read from the matrix as it was before.  The new cells are built in
// the scratch matrix t, whose size is m's, and then copied back.
void eliminate(MMatrix *m, MMatrix *t, uint32_t p) {
  MSemiring *s = m->semiring;
  MElement **c = m->rows;
  s->release(t->rows[p][p]);
  t->rows[p][p] = s->star(c[p][p]);
  MElement star = t->rows[p][p];
  for (uint32_t i = 0; i < m->size; i++) {
    for (uint32_t j = 0; j < m->size; j++) {
      if (i == p && j == p)
        continue;
      MElement h = s->mult(c[i][p], star);
      MElement term = s->mult(h, c[p][j]);
      MElement u = s->add(c[i][j], term);
      s->release(t->rows[i][j]);
      t->rows[i][j] = u;
      s->release(term);
      s->release(h);
    }
  }
  matrixFunctions.matrix_copy(m, t);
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
  }
  matrixFunctions.matrix_copy(output, A);
  if (k < n)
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
