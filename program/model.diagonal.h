// Whether an algorithm's result is the closure of a matrix, as far as the
// diagonal decides it.  Some algorithms compute a power of the matrix, which
// is the closure only when every diagonal cell holds the semiring's one;
// their description files say so.  The window and the command line both
// tell the user from here.
#pragma once

#include "quorlane-plugin.h"

#include <glib.h>

// The number of diagonal cells of matrix (within its size) whose element the
// semiring's equals does not find equal to its one.  This function can't
// fail.
guint m_diagonal_cells_without_one(const MMatrix *matrix);

// The note about running algorithm on matrix: how many diagonal cells lack
// the one, and what the result then means; translated, one line.
// Returns: (transfer full) (nullable): the note, or none when the algorithm
// does not need the one on the diagonal or every diagonal cell holds it.
char *m_diagonal_note(const MAlgorithm *algorithm, const MMatrix *matrix);

// Prints the note as a warning line on standard error, after the program's
// name, when there is one.  This function can't fail.
void m_diagonal_warn(const char *program, const MAlgorithm *algorithm, const MMatrix *matrix);
