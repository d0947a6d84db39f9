// The matrices of the selected semiring, read from and written back to the
// matrices directory.
#pragma once

#include "model.list.h"
#include "quorlane-plugin.h"

void m_matrices_initialize(void);
void m_matrices_clean_up(void);
int m_matrices_is_selecting_possible(void);
guint m_matrices_length(void);
MMatrix *m_matrices_get(guint index);
void m_matrices_select(gint32 index);
MMatrix *m_matrices_get_selected(void);
gint32 m_matrices_get_selected_index(void);
void m_matrices_announce_selected_changed(void);
void m_matrices_add_new_matrix(void);
void m_matrices_remove_matrix(guint index);
void m_matrices_add_hook(int event, MHook hook);

// Whether name may name a new matrix of the selected semiring.
enum MMatrixNameCheck {
  M_MATRIX_NAME_ALLOWED = 0,
  M_MATRIX_NAME_EMPTY,         // the empty text
  M_MATRIX_NAME_BAD_CHARACTER, // a byte other than an ASCII letter, digit or '_'
  M_MATRIX_NAME_TAKEN,         // a matrix of the collection has it (case-sensitive)
  M_MATRIX_NAME_FILE_EXISTS,   // its file is in the matrices directory already
};
// One of MMatrixNameCheck.  The matrices directory is asked too: a file the
// program did not load (unreadable, or made meanwhile) is never replaced by
// a new matrix.
int m_matrices_check_name(const char *name);

// Lines about the files of the selected semiring that could not be read
// and the cells that did not read whole, from its last loading; English
// text naming each file by its base name.  Owned by the collection, valid
// until the next change of semiring.  Each line was printed on standard
// error too, with the file's full path.
const GPtrArray *m_matrices_get_load_notes(void);

// Writes every matrix created or changed since it was loaded, as a change
// of semiring does; the matrices stay.  Matrices without a name and
// matrices equal to their file are not written.
void m_matrices_store_changed(void);

// The matrices that could not be written since the last call, one line
// each (name and reason), as a new NULL-terminated array; NULL when every
// store succeeded.  Free with g_strfreev.
char **m_matrices_take_store_failures(void);
