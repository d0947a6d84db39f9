/* squaring: the closure by repeated squaring.  X starts as 1 + A, which
 * holds the walks of length 0 and 1; the square X . X then holds the walks
 * of up to twice the length.  After k squarings with 2^k >= n - 1 every path
 * that visits no node twice is covered.  That is the closure in every
 * semiring whose addition is idempotent and whose star is one, where going
 * round a cycle never improves a path.
 *
 * A step-wise run takes one step for 1 + A and one per squaring.
 */
#include <quorlane-plugin.h>

#include <stddef.h>

static MMatrixFunctions matrices;

/* The step-wise run: the current X (none while idle), whether 1 + A has been
 * formed, and the squarings still to do. */
static MMatrix *work = NULL;
static int started = 0;
static unsigned squarings_left = 0;

/* The number of squarings for a matrix of the given size. */
static unsigned squarings_for(uint32_t size) {
  unsigned count = 0;
  while (size > 2 && (1u << count) < size - 1)
    count++;
  return count;
}

static void add_identity(MMatrix *x) {
  MSemiring *s = x->semiring;
  for (uint32_t d = 0; d < x->size; d++) {
    MElement one = s->one();
    MElement sum = s->add(x->rows[d][d], one);
    s->release(one);
    s->release(x->rows[d][d]);
    x->rows[d][d] = sum;
  }
}

/* x becomes x . x; the product is built in a matrix of its own. */
static void square(MMatrix *x) {
  MSemiring *s = x->semiring;
  MMatrix *product = matrices.matrix_new();
  product->size = x->size;
  for (uint32_t i = 0; i < x->size; i++) {
    for (uint32_t j = 0; j < x->size; j++) {
      MElement sum = s->zero();
      for (uint32_t k = 0; k < x->size; k++) {
        MElement term = s->mult(x->rows[i][k], x->rows[k][j]);
        MElement next = s->add(sum, term);
        s->release(term);
        s->release(sum);
        sum = next;
      }
      s->release(product->rows[i][j]);
      product->rows[i][j] = sum;
    }
  }
  matrices.matrix_copy(x, product);
  matrices.matrix_free(product);
}

static void compute(MMatrix *result, MMatrix *a) {
  matrices.matrix_copy(result, a);
  add_identity(result);
  for (unsigned k = squarings_for(a->size); k > 0; k--)
    square(result);
}

static void prepare(MMatrix *a) {
  if (work != NULL)
    matrices.matrix_free(work);
  work = matrices.matrix_new();
  matrices.matrix_copy(work, a);
  started = 0;
  squarings_left = squarings_for(a->size);
}

static int compute_next_step(MMatrix *output) {
  if (work == NULL)
    return 0;
  if (!started) {
    add_identity(work);
    started = 1;
  } else {
    square(work);
    squarings_left--;
  }
  matrices.matrix_copy(output, work);
  if (squarings_left > 0)
    return 1;
  matrices.matrix_free(work);
  work = NULL;
  return 0;
}

M_PLUGIN_EXPORT void algorithm_initialize(MAlgorithm *record, MMatrixFunctions *functions) {
  record->compute = compute;
  record->prepare = prepare;
  record->compute_next_step = compute_next_step;
  matrices = *functions;
}
