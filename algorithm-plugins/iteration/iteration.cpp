// iteration: the (n-1)-th power of a matrix of size n, by n - 1 products
// starting from the identity.  It is the closure when the diagonal holds the
// semiring's one and the addition is idempotent.  A step-wise run takes one
// step per product, and one when there is none (sizes 0 and 1).
#include "product.h"
#include "quorlane-plugin.h"

namespace {

MMatrixFunctions matrixFunctions;

// State of the step-wise run: the current power and the run's copy of the
// input (both none while idle), the size and the products done so far.
MMatrix *D = nullptr;
MMatrix *W = nullptr;
uint32_t n = 0;
uint32_t k = 0;

// The number of products for size m; an empty matrix needs none.
uint32_t product_count(uint32_t m) {
  return m == 0 ? 0 : m - 1;
}

// A new identity matrix of the given size.
MMatrix *new_identity(uint32_t size) {
  MMatrix *m = matrixFunctions.matrix_new();
  MSemiring *s = m->semiring;
  m->size = size;
  for (uint32_t d = 0; d < size; d++) {
    s->release(m->rows[d][d]);
    m->rows[d][d] = s->one();
  }
  return m;
}

void compute(MMatrix *result, MMatrix *x) {
  uint32_t size = x->size;
  MMatrix *p = new_identity(size);
  for (uint32_t t = 0; t < product_count(size); t++)
    product_multiply(matrixFunctions, p, p, x);
  matrixFunctions.matrix_copy(result, p);
  matrixFunctions.matrix_free(p);
}

void prepare(MMatrix *x) {
  n = x->size;
  if (W != nullptr)
    matrixFunctions.matrix_free(W);
  W = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(W, x);
  if (D != nullptr)
    matrixFunctions.matrix_free(D);
  D = new_identity(n);
  k = 0;
}

int compute_next_step(MMatrix *output) {
  // Without a run there is nothing to advance.
  if (D == nullptr)
    return 0;
  if (k < product_count(n)) {
    product_multiply(matrixFunctions, D, D, W);
    k++;
  }
  matrixFunctions.matrix_copy(output, D);
  if (k < product_count(n))
    return 1;
  matrixFunctions.matrix_free(D);
  matrixFunctions.matrix_free(W);
  D = nullptr;
  W = nullptr;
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
