// The matrices of the selected semiring, read from and written back to the
// matrices directory.  A change of semiring writes back the changed
// matrices of the old one, frees them and reads the files of the new one.
// The collection also binds the matrix table to the selected semiring at
// the maximum size (see m_matrix_bind).
//
// Pointers are annotated as in model.matrix.h: (transfer full) the receiver
// owns it, (transfer none) the giver keeps it, (nullable) it may be none.
// Every matrix of the collection is owned by it and valid until it is
// removed, the semiring changes or m_matrices_clean_up.
#pragma once

#include "model.list.h"
#include "quorlane-plugin.h"

void m_matrices_initialize(void);
// Writes back every changed matrix and frees them all.
void m_matrices_clean_up(void);
// Whether a semiring is selected, so that the collection holds its matrices
// (nonzero); without one every call below does nothing or gives none.
int m_matrices_is_selecting_possible(void);
guint m_matrices_length(void);
// Returns: (transfer none) (nullable): the matrix at index; none beyond the
// end.
MMatrix *m_matrices_get(guint index);
// Selects the matrix at index (-1: none); the computation then starts
// afresh from a copy of it.
void m_matrices_select(gint32 index);
// Returns: (transfer none) (nullable): the selected matrix.
MMatrix *m_matrices_get_selected(void);
// The index of the selected matrix; -1 when none is.
gint32 m_matrices_get_selected_index(void);
// Tells every hook that the selected matrix was changed in place (raises
// M_EVENT_ACTIVE_WILL_CHANGE and M_EVENT_ACTIVE_HAS_CHANGED, so that the
// computation copies it again).  Changes nothing itself; the caller has
// changed the matrix.
void m_matrices_announce_selected_changed(void);
// Appends a new matrix of the selected semiring at the maximum size: zeros,
// no name (a matrix without a name is never written).
void m_matrices_add_new_matrix(void);
// Removes the matrix at index from the collection and frees it.  Side
// effect: the file it was read from or last written to is deleted from the
// disk (a failure is reported on standard error); a matrix never written
// has no file, and a file of its name that appeared meanwhile is left.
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
// One of MMatrixNameCheck for name (nullable: as the empty text).  The
// matrices directory is asked too: a file the program did not load
// (unreadable, or made meanwhile) is never replaced by a new matrix.
int m_matrices_check_name(const char *name);

// Lines about the files of the selected semiring that could not be read
// and the cells that did not read whole, from its last loading; English
// text naming each file by its base name.  Owned by the collection, valid
// until the next change of semiring.  Each line was printed on standard
// error too, with the file's full path.
// Returns: (transfer none): the lines (char *); none before
// m_matrices_initialize.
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

// The shipped example that matrix index came from: the file of the same
// name in the program's "examples" directory.
// Returns: (transfer full) (nullable): its path, or none when the matrix
// has no such example.
char *m_matrices_example_path(guint index);

// Makes matrix index what its shipped example holds (cells and size; the
// name stays).  The matrix is written to its file when the collection
// stores it, like any edit.  FALSE, with error (nullable) set, when there
// is no example or it cannot be read; the matrix is then unchanged.
gboolean m_matrices_restore_example(guint index, GError **error);

// What following the matrices directory changed in the collection (flags).
enum {
  M_MATRICES_FOLLOW_ADDED = 1 << 0,      // matrices were appended at the end
  M_MATRICES_FOLLOW_READ_AGAIN = 1 << 1, // matrices took their file's new content
  M_MATRICES_FOLLOW_DROPPED = 1 << 2,    // matrices were removed: indices moved
};

// Brings the collection up to date with the matrices directory, after a
// change made there by another program: a new file of the selected
// semiring is listed at the end; a file changed outside is read again when
// its matrix has no changes that are not written yet (a matrix with such
// changes keeps them, and the file is left for its next store); a matrix
// whose file is gone is dropped unless it has such changes or is the
// selected matrix.  Reads every listed file: for a look at the whole
// directory (when a window opens); a single change is followed with
// m_matrices_follow_file.  Returns the M_MATRICES_FOLLOW_ flags of what
// changed, 0 for nothing.
int m_matrices_follow_directory(void);

// As m_matrices_follow_directory for the one file at path (a full path in
// the matrices directory, as the directory monitor names it) and nothing
// else: only that file is read.  A path of another directory, semiring or
// a temporary file gives 0.
int m_matrices_follow_file(const char *path);
