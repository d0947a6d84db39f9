#include "pivot.h"

#include <utility>

void pivot_eliminate(MMatrix *m, MMatrix *t, uint32_t p, const PivotRule &rule) {
  MSemiring *s = m->semiring;
  // Read once: the calls through the record cannot change it.
  auto add = s->add;
  auto mult = s->mult;
  auto release = s->release;
  MElement **c = m->rows;
  MElement **u = t->rows;
  const uint32_t n = m->size;
  MElement star = rule.takesStar ? s->star(c[p][p]) : nullptr;
  for (uint32_t i = 0; i < n; i++) {
    MElement *row = c[i];
    MElement *pivotRow = c[p];
    MElement *target = u[i];
    MElement h = rule.rowFactor != nullptr ? rule.rowFactor(s, row[p], star) : row[p];
    // The pivot cell of the pivot row may take the star instead.
    const uint32_t skip = rule.starInPivotCell && i == p ? p : n;
    for (uint32_t j = 0; j < n; j++) {
      if (j == skip)
        continue;
      MElement term = mult(h, pivotRow[j]);
      MElement value = add(row[j], term);
      release(term);
      release(target[j]);
      target[j] = value;
    }
    if (skip != n) {
      release(target[p]);
      target[p] = star; // handed over to the cell; still read by later rows
    }
    if (rule.rowFactor != nullptr)
      release(h);
  }
  if (star != nullptr && !rule.starInPivotCell)
    release(star);
  std::swap(m->rows, t->rows);
}
