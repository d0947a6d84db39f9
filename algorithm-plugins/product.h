// The matrix product shared by iteration and skimwell, the two algorithms
// that form powers of a matrix.
//
// Like the pivot helper it is compiled into each of them as a static library
// with hidden visibility and uses nothing but the plug-in records and the
// standard runtime.
#ifndef QUORLANE_PRODUCT_H
#define QUORLANE_PRODUCT_H

#include "quorlane-plugin.h"

// destination = l . y over l's semiring and size, with matrices made and
// freed through functions.  Each cell sums its terms newest first:
// add(l[i][x] . y[x][j], running sum), so the order of the operands is the
// one the step tables of both algorithms record.  The product is built in a
// matrix of its own and then copied, so destination, l and y may be the
// same matrix.  Every element made is released or stored once.
void product_multiply(const MMatrixFunctions &functions, MMatrix *destination, MMatrix *l,
                      MMatrix *y);

#endif // QUORLANE_PRODUCT_H
