// The pivot elimination of kelvor, dunmere, pelvast and trisket: the pivot
// loop over a scratch matrix, the identity step and the step-wise run state.
#include "pivot.h"

#include <utility>

namespace {

MMatrixFunctions matrixFunctions;
PivotAlgorithm algorithm;

// State of the step-wise run: the working copy and its scratch (none while
// idle) and the number of steps done so far.
MMatrix *work = nullptr;
MMatrix *workScratch = nullptr; // made with work
uint32_t stepsDone = 0;

// Eliminates pivot of matrix with scratch (from the same matrix_new as
// matrix, its size set to matrix's).  Afterwards matrix holds the new cells
// and scratch the old ones.
void eliminate(MMatrix *matrix, MMatrix *scratch, uint32_t pivot, const PivotRule &rule) {
  MSemiring *semiring = matrix->semiring;
  // Read once: the calls through the record cannot change it.
  auto add = semiring->add;
  auto mult = semiring->mult;
  auto release = semiring->release;
  MElement **cells = matrix->rows;
  MElement **newCells = scratch->rows;
  const uint32_t size = matrix->size;
  MElement star = rule.takesStar ? semiring->star(cells[pivot][pivot]) : nullptr;
  for (uint32_t i = 0; i < size; i++) {
    MElement *row = cells[i];
    MElement *pivotRow = cells[pivot];
    MElement *target = newCells[i];
    MElement factor =
        rule.rowFactor != nullptr ? rule.rowFactor(semiring, row[pivot], star) : row[pivot];
    // The pivot cell of the pivot row may take the star instead.
    const uint32_t skip = rule.starInPivotCell && i == pivot ? pivot : size;
    for (uint32_t j = 0; j < size; j++) {
      if (j == skip)
        continue;
      MElement term = mult(factor, pivotRow[j]);
      MElement value = add(row[j], term);
      release(term);
      release(target[j]);
      target[j] = value;
    }
    if (skip != size) {
      release(target[pivot]);
      target[pivot] = star; // handed over to the cell; still read by later rows
    }
    if (rule.rowFactor != nullptr)
      release(factor);
  }
  if (star != nullptr && !rule.starInPivotCell)
    release(star);
  std::swap(matrix->rows, scratch->rows);
}

// Adds the semiring's one to every diagonal cell of matrix, in place.
void add_identity(MMatrix *matrix) {
  MSemiring *semiring = matrix->semiring;
  MElement one = semiring->one();
  for (uint32_t d = 0; d < matrix->size; d++) {
    MElement old = matrix->rows[d][d];
    matrix->rows[d][d] = semiring->add(old, one);
    semiring->release(old);
  }
  semiring->release(one);
}

// One step per pivot, one for the identity, and at least one.
uint32_t steps_for(uint32_t size) {
  uint32_t steps = size + (algorithm.identity == PivotIdentity::none ? 0 : 1);
  return steps == 0 ? 1 : steps;
}

// Does step (counted from 0) of a run on matrix, with its scratch.  On size
// 0 without an identity step the one step changes nothing.
void do_step(MMatrix *matrix, MMatrix *scratch, uint32_t step) {
  uint32_t pivot = step;
  if (algorithm.identity == PivotIdentity::first) {
    if (step == 0) {
      add_identity(matrix);
      return;
    }
    pivot = step - 1;
  } else if (algorithm.identity == PivotIdentity::last && step == matrix->size) {
    add_identity(matrix);
    return;
  }
  if (pivot < matrix->size)
    eliminate(matrix, scratch, pivot, algorithm.rule);
}

// A copy of source to work on, and its scratch matrix of the same size.
void start(MMatrix *source, MMatrix **copy, MMatrix **copyScratch) {
  *copy = matrixFunctions.matrix_new();
  matrixFunctions.matrix_copy(*copy, source);
  *copyScratch = matrixFunctions.matrix_new();
  (*copyScratch)->size = source->size;
}

void finish(MMatrix *copy, MMatrix *copyScratch) {
  matrixFunctions.matrix_free(copy);
  matrixFunctions.matrix_free(copyScratch);
}

// Runs every step on a copy of source; a step-wise run in progress is left
// alone.
void compute(MMatrix *result, MMatrix *source) {
  MMatrix *matrix = nullptr;
  MMatrix *matrixScratch = nullptr;
  start(source, &matrix, &matrixScratch);
  const uint32_t steps = steps_for(source->size);
  for (uint32_t step = 0; step < steps; step++)
    do_step(matrix, matrixScratch, step);
  matrixFunctions.matrix_copy(result, matrix);
  finish(matrix, matrixScratch);
}

// Starts a run on a copy of source; a run in progress is dropped.
void prepare(MMatrix *source) {
  if (work != nullptr)
    finish(work, workScratch);
  start(source, &work, &workScratch);
  stepsDone = 0;
}

int compute_next_step(MMatrix *output) {
  // Without a run there is nothing to advance.
  if (work == nullptr)
    return 0;
  do_step(work, workScratch, stepsDone);
  stepsDone++;
  matrixFunctions.matrix_copy(output, work);
  if (stepsDone < steps_for(work->size))
    return 1;
  finish(work, workScratch);
  work = nullptr;
  workScratch = nullptr;
  return 0;
}

} // namespace

MElement pivot_factor_times_star(MSemiring *semiring, MElement rowCell, MElement star) {
  return semiring->mult(rowCell, star);
}

void pivot_initialize(MAlgorithm *record, const MMatrixFunctions *functions,
                      const PivotAlgorithm &description) {
  record->compute = compute;
  record->prepare = prepare;
  record->compute_next_step = compute_next_step;
  matrixFunctions = *functions;
  algorithm = description;
}
