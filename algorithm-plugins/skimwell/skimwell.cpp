// skimwell: a power of a matrix of size n by repeated squaring, X, X^2, X^4,
// ..., up to the first exponent that is at least n - 1.  It is the closure
// when the diagonal holds the semiring's one and the addition is idempotent.
// A step-wise run takes one step per squaring, and one when there is none
// (sizes 0 to 2).
#include "product.h"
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

void compute(MMatrix *result, MMatrix *x) {
  uint32_t size = x->size;
  MMatrix *p = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(p, x);
  for (uint32_t e = 1; e < target_exponent(size); e *= 2)
    product_multiply(matrixFunctions, p, p, p);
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
    product_multiply(matrixFunctions, D, D, D);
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
