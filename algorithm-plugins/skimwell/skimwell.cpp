// skimwell: a power of a matrix of size n by repeated squaring, X, X^2, X^4,
// ..., up to the first exponent that is at least n - 1.  It is the closure
// when the diagonal holds the semiring's one and the addition is idempotent.
// A step-wise run takes one step per squaring, and one when there is none
// (sizes 0 to 2).
#include "quorlane-plugin.h"

namespace {

MMatrixFunctions matrixFunctions;

// State of the step-wise run: the current power (none while idle), the size
// and the exponent of the current power.
MMatrix *D = nullptr;
uint32_t n = 0;
uint32_t k = 0;

// The exponent to reach for size m; an empty matrix needs no product.
uint32_t target_exponent(uint32_t m) {
  return m == 0 ? 0 : m - 1;
}

// destination = l . y.  Each cell sums its terms newest first:
// add(l[i][x] . y[x][j], running sum).  The product is built in a matrix of
// its own, so the destination, l and y may all be the same matrix.
void multiply(MMatrix *destination, MMatrix *l, MMatrix *y) {
  MSemiring *s = l->semiring;
  uint32_t m = l->size;
  MMatrix *p = matrixFunctions.matrix_new();
  p->size = m;
  for (uint32_t i = 0; i < m; i++) {
    for (uint32_t j = 0; j < m; j++) {
      for (uint32_t x = 0; x < m; x++) {
        MElement a = s->mult(l->rows[i][x], y->rows[x][j]);
        MElement b = s->add(a, p->rows[i][j]);
        s->release(p->rows[i][j]);
        p->rows[i][j] = b;
        s->release(a);
      }
    }
  }
  matrixFunctions.matrix_copy(destination, p);
  matrixFunctions.matrix_free(p);
}

void compute(MMatrix *result, MMatrix *x) {
  uint32_t size = x->size;
  MMatrix *p = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(p, x);
  for (uint32_t e = 1; e < target_exponent(size); e *= 2)
    multiply(p, p, p);
  matrixFunctions.matrix_copy(result, p);
  matrixFunctions.matrix_free(p);
}

void prepare(MMatrix *x) {
  n = x->size;
  if (D != nullptr)
    matrixFunctions.matrix_free(D);
  D = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(D, x);
  k = 1;
}

int compute_next_step(MMatrix *output) {
  // Without a run there is nothing to advance.
  if (D == nullptr)
    return 0;
  if (k < target_exponent(n)) {
    multiply(D, D, D);
    k *= 2;
  }
  matrixFunctions.matrix_copy(output, D);
  if (k < target_exponent(n))
    return 1;
  matrixFunctions.matrix_free(D);
  D = nullptr;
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
