// Whether an algorithm's result is the closure as far as the diagonal
// decides it, and the warning when it is not.
#include "model.diagonal.h"

#include "model.plugins.h"
#include "prop.h"

guint m_diagonal_cells_without_one(const MMatrix *matrix) {
  g_return_val_if_fail(matrix != nullptr && matrix->semiring != nullptr, 0);
  MSemiring *semiring = matrix->semiring;
  MElement one = semiring->one();
  guint lacking = 0;
  for (guint i = 0; i < matrix->size; i++) {
    if (semiring->equals(matrix->rows[i][i], one) == 0)
      lacking++;
  }
  semiring->release(one);
  return lacking;
}

char *m_diagonal_note(const MAlgorithm *algorithm, const MMatrix *matrix) {
  if (algorithm == nullptr || matrix == nullptr || !m_plugins_needs_one_on_diagonal(algorithm))
    return nullptr;
  const guint lacking = m_diagonal_cells_without_one(matrix);
  if (lacking == 0)
    return nullptr;
  // The count goes in as a number; the translated texts are joined, never
  // used as a format.
  char *count = g_strdup_printf("%u / %u", lacking, matrix->size);
  char *note = g_strconcat(_T("Diagonal cells without the one:"), " ", count, ". ",
                           _T("The result then covers only the paths of one fixed length, "
                              "not every path: it is not the closure."),
                           nullptr);
  g_free(count);
  return note;
}

void m_diagonal_warn(const char *program, const MAlgorithm *algorithm, const MMatrix *matrix) {
  char *note = m_diagonal_note(algorithm, matrix);
  if (note == nullptr)
    return;
  g_printerr("%s: warning: %s\n", program, note);
  g_free(note);
}
