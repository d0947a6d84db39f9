// The matrix product of the power algorithms (see product.h).
#include "product.h"

void product_multiply(const MMatrixFunctions &functions, MMatrix *destination, MMatrix *l,
                      MMatrix *y) {
  MSemiring *s = l->semiring;
  const uint32_t m = l->size;
  MMatrix *p = functions.matrix_new();
  // The scratch product takes l's size, so y is read over the same m by m cells; with m of 0 no
  // term is formed and destination gets an empty matrix.
  p->size = m;
  for (uint32_t i = 0; i < m; i++) {
    for (uint32_t j = 0; j < m; j++) {
      for (uint32_t x = 0; x < m; x++) {
        MElement term = s->mult(l->rows[i][x], y->rows[x][j]);
        MElement sum = s->add(term, p->rows[i][j]);
        // The previous running sum is released only after add has read it.
        s->release(p->rows[i][j]);
        p->rows[i][j] = sum;
        s->release(term);
      }
    }
  }
  functions.matrix_copy(destination, p);
  functions.matrix_free(p);
}
