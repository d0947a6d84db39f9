/* SPDX-License-Identifier: MIT */
/* fixpoint: the closure as the solution of X = 1 + A . X, found by trying.
 * X starts as the identity, the walks of no edge; each round replaces X by
 * 1 + A . X, which adds the walks of one more edge.  The first round that
 * changes nothing has found a solution of the equation.  In a semiring whose
 * addition is idempotent and whose star is one, a walk longer than n - 1
 * edges repeats a cycle and adds nothing, so that happens after at most n
 * rounds; elsewhere the run stops after n + 1 rounds with the walks of up to
 * n + 1 edges.
 *
 * A step-wise run takes one step per round.
 */
#include <quorlane-plugin.h>

#include <stddef.h>

static MMatrixFunctions matrices;

/* The step-wise run: its copy of A and the current X (both none while
 * idle), and the rounds it may still take. */
static MMatrix *input = NULL;
static MMatrix *work = NULL;
static uint32_t rounds_left = 0;

/* x becomes the identity of the size of a. */
static void set_identity(MMatrix *x, MMatrix *a) {
  MSemiring *s = a->semiring;
  x->size = a->size;
  for (uint32_t i = 0; i < x->size; i++) {
    for (uint32_t j = 0; j < x->size; j++) {
      s->release(x->rows[i][j]);
      x->rows[i][j] = i == j ? s->one() : s->zero();
    }
  }
}

/* One round: x becomes 1 + a . x.  Returns whether any cell changed. */
static int round_changes(MMatrix *x, MMatrix *a) {
  MSemiring *s = a->semiring;
  MMatrix *next = matrices.matrix_new();
  next->size = x->size;
  int changed = 0;
  for (uint32_t i = 0; i < x->size; i++) {
    for (uint32_t j = 0; j < x->size; j++) {
      MElement sum = i == j ? s->one() : s->zero();
      for (uint32_t k = 0; k < x->size; k++) {
        MElement term = s->mult(a->rows[i][k], x->rows[k][j]);
        MElement total = s->add(sum, term);
        s->release(term);
        s->release(sum);
        sum = total;
      }
      changed = changed || !s->equals(sum, x->rows[i][j]);
      s->release(next->rows[i][j]);
      next->rows[i][j] = sum;
    }
  }
  matrices.matrix_copy(x, next);
  matrices.matrix_free(next);
  return changed;
}

static void compute(MMatrix *result, MMatrix *a) {
  set_identity(result, a);
  for (uint32_t rounds = a->size + 1; rounds > 0; rounds--)
    if (!round_changes(result, a))
      break;
}

static void finish(void) {
  if (input != NULL)
    matrices.matrix_free(input);
  if (work != NULL)
    matrices.matrix_free(work);
  input = NULL;
  work = NULL;
}

static void prepare(MMatrix *a) {
  finish();
  input = matrices.matrix_new();
  matrices.matrix_copy(input, a);
  work = matrices.matrix_new();
  set_identity(work, a);
  rounds_left = a->size + 1;
}

static int compute_next_step(MMatrix *output) {
  if (work == NULL)
    return 0;
  int changed = round_changes(work, input);
  rounds_left--;
  matrices.matrix_copy(output, work);
  if (changed && rounds_left > 0)
    return 1;
  finish();
  return 0;
}

M_PLUGIN_EXPORT void algorithm_initialize(MAlgorithm *record, MMatrixFunctions *functions) {
  record->compute = compute;
  record->prepare = prepare;
  record->compute_next_step = compute_next_step;
  matrices = *functions;
}
