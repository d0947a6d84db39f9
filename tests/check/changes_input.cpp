// An algorithm for the checker's tests: it forms 1 + A, which is the closure
// over the boolean semiring for matrices without a path of two edges, but
// its compute adds the identity to its input in place before copying it.
#include "quorlane-plugin.h"

namespace {

MMatrixFunctions matrixFunctions;
MMatrix *work = nullptr;

void add_identity(MMatrix *x) {
  MSemiring *s = x->semiring;
  for (uint32_t d = 0; d < x->size; d++) {
    MElement one = s->one();
    MElement sum = s->add(x->rows[d][d], one);
    s->release(one);
    s->release(x->rows[d][d]);
    x->rows[d][d] = sum;
  }
}

void compute(MMatrix *result, MMatrix *a) {
  add_identity(a);
  matrixFunctions.matrix_copy(result, a);
}

void prepare(MMatrix *a) {
  if (work != nullptr)
    matrixFunctions.matrix_free(work);
  work = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(work, a);
}

int compute_next_step(MMatrix *output) {
  if (work == nullptr)
    return 0;
  add_identity(work);
  matrixFunctions.matrix_copy(output, work);
  matrixFunctions.matrix_free(work);
  work = nullptr;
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
