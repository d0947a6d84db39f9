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
void m_matrices_selected_modified(void);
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
// of semiring does; the matrices stay.  Matrices without a name, matrices
// equal to their file and matrices whose changes were discarded are not
// written.  A file that another program or window changed or removed since
// it was read is never written over here: its matrix is listed by
// m_matrices_get_unsaved for the caller to decide.  (When the semiring
// changes or the collection stops, such a matrix is written beside the
// file as a new matrix instead, see m_matrices_keep_both.)
void m_matrices_store_changed(void);

// Why the changes of a matrix are not in its file.
enum MMatrixUnsavedKind {
  M_MATRIX_UNSAVED_FAILED = 0,          // the write failed (reason says why)
  M_MATRIX_UNSAVED_CHANGED_OUTSIDE = 1, // its file changed since it was read
};
struct MMatrixUnsaved {
  MMatrix *matrix; // a matrix of the collection
  int kind;        // MMatrixUnsavedKind
  char *path;      // the file it was to be written to
  char *reason;    // one English line naming the file
};

// The matrices that the last m_matrices_store_changed left unwritten, in
// the collection's order: an array of MMatrixUnsaved owned by the
// collection, valid until the next store or change of semiring.
const GPtrArray *m_matrices_get_unsaved(void);

// For a matrix whose file changed outside: writes the matrix over it.
// FALSE with error when the write failed.
gboolean m_matrices_keep_mine(MMatrix *matrix, GError **error);

// For a matrix whose file changed outside: the matrix takes the file's
// content (its name stays) and its edit is dropped.  FALSE with error,
// the matrix unchanged, when the file does not read.
gboolean m_matrices_keep_theirs(MMatrix *matrix, GError **error);

// For a matrix whose file changed outside: the edit becomes a new matrix
// NAME_2 (or the first free NAME_k) of the collection, written to its own
// new file, and the matrix takes the file's content.  new_name (nullable)
// receives the new matrix's name (transfer full).  FALSE with error, and
// nothing changed, when the new file could not be written.
gboolean m_matrices_keep_both(MMatrix *matrix, char **new_name, GError **error);

// Writes the matrix to path, which must not exist yet, and writes it back
// there from now on.  FALSE with error when it was not written.
gboolean m_matrices_save_as(MMatrix *matrix, const char *path, GError **error);

// The matrix's content as it is now is not to be written; a later edit is.
void m_matrices_discard_changes(MMatrix *matrix);

// The matrices that could not be written since the last call, one line
// each (name and reason), as a new NULL-terminated array; NULL when every
// store succeeded.  Free with g_strfreev.
char **m_matrices_take_store_failures(void);
