// A small algorithm plug-in used only by the tests: it takes one step per
// diagonal cell, adding the semiring's one to that cell.  Built twice more
// as a misbehaving plug-in: with ENDLESS_STEPS its step-wise run never
// says it is done (except on the empty matrix); with OVERSIZE every result and step it gives claims
// the size 1000, far beyond the room of any matrix.  With SLOW_STEPS each
// step of a matrix that is not empty takes a tenth of a second (or the
// milliseconds in QUORLANE_FIXTURE_STEP_MS), as a long computation does,
// while compute stays fast.
#include "quorlane-plugin.h"

#ifdef SLOW_STEPS
#include <chrono>
#include <cstdlib>
#include <thread>
#endif

namespace {

MMatrixFunctions matrixFunctions;
MMatrix *A = nullptr;
uint32_t n = 0;
uint32_t k = 0;

void add_one(MMatrix *m, uint32_t d) {
  MSemiring *s = m->semiring;
  MElement e = s->one();
  MElement sum = s->add(m->rows[d][d], e);
  s->release(m->rows[d][d]);
  m->rows[d][d] = sum;
  s->release(e);
}

void compute(MMatrix *result, MMatrix *x) {
  MMatrix *m = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(m, x);
  for (uint32_t d = 0; d < m->size; d++)
    add_one(m, d);
  matrixFunctions.matrix_copy(result, m);
  matrixFunctions.matrix_free(m);
#ifdef OVERSIZE
  result->size = 1000;
#endif
}

void prepare(MMatrix *x) {
  if (A != nullptr)
    matrixFunctions.matrix_free(A);
  A = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(A, x);
  n = x->size;
  k = 0;
}

int compute_next_step(MMatrix *output) {
#ifdef SLOW_STEPS
  if (n > 0) {
    const char *ms = std::getenv("QUORLANE_FIXTURE_STEP_MS");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms != nullptr ? std::atoi(ms) : 100));
  }
#endif
  if (k < n)
    add_one(A, k++);
  matrixFunctions.matrix_copy(output, A);
#ifdef OVERSIZE
  output->size = 1000;
#endif
#ifdef ENDLESS_STEPS
  // Only a run on the empty matrix ends, so that a run can be reset.
  if (n > 0)
    return 1;
#endif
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
