// Feedback on a wrong answer in the window's practice.
#include "view.feedback.h"

#include "model.algorithms.h"
#include "model.computation.h"
#include "model.mistakes.h"

#include <vector>

std::string v_feedback_mistake(guint position, guint row, guint column, const char *typed) {
  // Position 0 is the initial matrix, which no step made; past the list's end, or with only the
  // result computed, there are no steps to search.
  if (position == 0 || position >= m_computation_length() ||
      m_computation_get_last() != M_COMPUTATION_ALL_STEPS)
    return "";
  std::vector<MMatrix *> steps;
  // Collects the initial matrix (k = 0) through position, so position 3 gives four matrices and
  // steps.back() is the step answered.
  for (guint k = 0; k <= position; k++)
    steps.push_back(m_computation_get(k));
  MMatrix *step = steps.back();
  if (step == nullptr || row >= step->size || column >= step->size)
    return "";
  auto updates = m_updates_for_algorithm(m_algorithms_get_selected(), nullptr);
  return MMistakes(updates.get(), step->semiring, steps).named(position, row, column, typed);
}
