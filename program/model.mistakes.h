// Named mistakes: what a cell would hold had its declared update been
// applied with one of the slips students make, evaluated with the
// semiring's own operations, so that a wrong answer can be answered with
// the slip that explains it ("This is what you get when the star of (3,3)
// is left out.").
//
// The catalogue works on the parsed update of a cell, not on any one
// algorithm: an algorithm that declares its updates gets every mistake
// that applies to them.  A mistake applies to a cell when it changes the
// formula of that cell (a rule without a star has no star to leave out);
// it gives a value when its evaluation succeeds.  The slips:
//   StarLeftOut            star(x) taken as x
//   OldValueDropped        in "old + added", where old reads the cell
//                          itself, only the added part is kept
//   OperationsExchanged    every addition a multiplication and back
//   OrdinaryAddition       the semiring's addition done as ordinary +
//   OrdinaryMultiplication the semiring's multiplication done as ordinary ·
//                          (both only where values are declared numbers,
//                          and only where no special text such as oo
//                          enters; the semiring's zero written as an empty
//                          sum is left out rather than added)
//   FromThisStep           the cells the update reads from the step before
//                          read from the step being computed instead
//   FromStepBeforeThat     the same cells read from the step before the
//                          step before, a table too far back
//   PivotBefore/PivotAfter the pivot one lower or higher (within the
//                          matrix), with the rule that pivot picks
//   RowColumnSwapped       every cell the update reads taken with its row
//                          and column exchanged
// Pointers are annotated as in model.matrix.h.
#pragma once

#include "model.explain.h"
#include "quorlane-plugin.h"

#include <cstdint>
#include <string>
#include <vector>

enum class MMistake {
  StarLeftOut,
  OldValueDropped,
  OperationsExchanged,
  OrdinaryAddition,
  OrdinaryMultiplication,
  FromThisStep,
  FromStepBeforeThat,
  PivotBefore,
  PivotAfter,
  RowColumnSwapped,
};
constexpr int M_MISTAKE_COUNT = 10;

// A short English name of a mistake ("star left out"), for lists and
// the tests' reports.  This function can't fail.
const char *m_mistake_id(MMistake mistake);

// What one mistake gives for one cell.
struct MMistakeValue {
  MMistake mistake;
  MElement value = nullptr; // owned by the list that holds it
  // The texts that fill the sentence's %1 and %2: a cell "(3,3)" or a
  // pivot's number; empty where the sentence has none.
  std::string first, second;

  // The sentence in English, and in the language of the loaded language
  // file.
  std::string sentence() const;
  std::string sentence_translated() const;
};

// The values of the mistakes for one cell; releases them when destroyed.
class MMistakeValues {
public:
  explicit MMistakeValues(MSemiring *semiring) : s(semiring) {}
  ~MMistakeValues();
  MMistakeValues(MMistakeValues &&other) noexcept : s(other.s), all(std::move(other.all)) {
    other.all.clear();
  }
  MMistakeValues(const MMistakeValues &) = delete;
  MMistakeValues &operator=(const MMistakeValues &) = delete;
  MMistakeValues &operator=(MMistakeValues &&) = delete;

  MSemiring *s;
  std::vector<MMistakeValue> all;
};

// The mistakes of one computation.  steps[0] is the initial matrix and
// steps[k] the matrix of step k, all of one semiring and size, borrowed
// for the catalogue's life, as are updates (nullable: no cell then has a
// mistake) and semiring.
class MMistakes {
public:
  MMistakes(const MUpdates *updates, MSemiring *semiring, const std::vector<MMatrix *> &steps);

  // Returns: the value of every mistake that applies to cell (row, column)
  // of step (counted from 1) and evaluates there, in the catalogue's order;
  // a value may equal the right one.  Empty for a cell out of range, a step
  // without a declared rule, or an update too large to evaluate.
  MMistakeValues values(size_t step, uint32_t row, uint32_t column) const;

  // The mistakes of values whose value no other mistake of the cell gives
  // and that differs from the cell's right value: the only ones an answer
  // can be named by.  The list keeps the order of the catalogue.
  MMistakeValues telling(size_t step, uint32_t row, uint32_t column) const;

  // Returns: (nullable): the mistake that typed (nullable: the empty text)
  // names for the cell: typed is judged wrong for the cell, and exactly
  // one mistake gives a value it is judged right for (by the one judge,
  // m_practice_judge_answer).  The pointer is into found, which receives
  // the cell's values; none when no single mistake explains typed.
  const MMistakeValue *name(size_t step, uint32_t row, uint32_t column, const char *typed,
                            MMistakeValues &found) const;

  // The sentence naming the mistake behind typed in the language of the
  // loaded language file, or "" when none does.
  std::string named(size_t step, uint32_t row, uint32_t column, const char *typed) const;

private:
  const MUpdates *updates_;
  MSemiring *s_;
  std::vector<MMatrix *> steps_;
};

// The lesson page's data of the mistakes of step (counted from 1): per
// cell, row by row, the list of the telling mistakes as
// [value text, template, first, second], template an index into
// m_mistakes_page_templates.  A cell whose right value is longer than
// limit characters (the page does not ask it) gets none, and neither does
// a value longer than that.  This function can't fail.
std::string m_mistakes_page_json(const MMistakes &mistakes, const MMatrix *matrix, size_t step,
                                 long limit);
// The page's sentences of the mistakes in the language of the loaded
// language file, as a JSON list: first the catalogue's in its order, then
// the star left out without a cell.
std::string m_mistakes_page_templates(void);
