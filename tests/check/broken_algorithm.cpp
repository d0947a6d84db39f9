// Algorithms for the checker's tests.  Without a definition this one forms
// 1 + A in two steps: the first shows A, the second 1 + A.  Each definition
// breaks one thing:
//   CHANGES_INPUT      compute adds the identity to its input in place;
//   PREPARE_KEEPS_RUN  a prepare during a run keeps the old run;
//   LAST_STEP_OFF      from size 2 on, the last step turns the cell in the
//                      first row, last column to one if it is zero and to
//                      zero otherwise, so it differs from compute there;
//   SIZE_1000          compute gives its result the size 1000, far beyond
//                      the rows of any matrix.
#include "quorlane-plugin.h"

namespace {

MMatrixFunctions matrixFunctions;
MMatrix *work = nullptr;
int stepsDone = 0;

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
#ifdef CHANGES_INPUT
  add_identity(a);
  matrixFunctions.matrix_copy(result, a);
#else
  matrixFunctions.matrix_copy(result, a);
  add_identity(result);
#endif
#ifdef SIZE_1000
  result->size = 1000;
#endif
}

void prepare(MMatrix *a) {
#ifdef PREPARE_KEEPS_RUN
  if (work != nullptr)
    return;
#endif
  if (work != nullptr)
    matrixFunctions.matrix_free(work);
  work = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(work, a);
  stepsDone = 0;
}

int compute_next_step(MMatrix *output) {
  if (work == nullptr)
    return 0;
  if (stepsDone++ == 1)
    add_identity(work);
  matrixFunctions.matrix_copy(output, work);
  if (stepsDone < 2)
    return 1;
#ifdef LAST_STEP_OFF
  if (output->size >= 2) {
    MSemiring *s = output->semiring;
    MElement &corner = output->rows[0][output->size - 1];
    MElement zero = s->zero();
    MElement other = s->equals(corner, zero) != 0 ? s->one() : s->copy(zero);
    s->release(zero);
    s->release(corner);
    corner = other;
  }
#endif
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
