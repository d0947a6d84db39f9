// Square matrices of semiring elements and their files.
#pragma once

#include "model.store.h"
#include "quorlane-plugin.h"

#include <glib.h>

// Why a matrix file could not be read or written (domain M_MATRIX_ERROR).
// Each message is one English line that names the file.
enum MMatrixError {
  M_MATRIX_ERROR_MISSING = 0,    // no such file
  M_MATRIX_ERROR_NOT_A_FILE,     // a directory or another non-file
  M_MATRIX_ERROR_UNREADABLE,     // the system refused to open or read it
  M_MATRIX_ERROR_NOT_UTF8,       // the text is not UTF-8
  M_MATRIX_ERROR_TOO_LARGE,      // beyond the XML reader's bounds
  M_MATRIX_ERROR_MALFORMED,      // not a matrix file (XML or structure)
  M_MATRIX_ERROR_SIZE,           // a size above the maximum matrix size
  M_MATRIX_ERROR_NO_SEMIRING,    // no semiring selected to read it with
  M_MATRIX_ERROR_NOT_WRITABLE,   // exists and the user may not write it
  M_MATRIX_ERROR_EXISTS,         // a new matrix's file is there already
  M_MATRIX_ERROR_WOULD_NOT_READ, // what would be written could not be read back
  M_MATRIX_ERROR_WRITE,          // writing failed; the old file stays when it could
};
GQuark m_matrix_error_quark(void);
#define M_MATRIX_ERROR (m_matrix_error_quark())

// A cell whose text the semiring did not take whole: 0-based row and
// column, the text as the file holds it and the text of what it became.
struct MMatrixCellNote {
  guint32 row;
  guint32 column;
  char *text;
  char *read_as;
};

MMatrix *m_matrix_new(void);
void m_matrix_free(MMatrix *matrix);
void m_matrix_copy(MMatrix *destination, MMatrix *source);

// Reads a matrix file; NULL when it is unusable.
MMatrix *m_matrix_load(const char *path);

// As m_matrix_load.  On failure error (nullable) receives the reason.  On
// success, when cells is given, it receives a new array (free with
// g_ptr_array_unref) of MMatrixCellNote, one per cell whose text did not
// read whole, in row order; an empty array when all did.
MMatrix *m_matrix_load_checked(const char *path, GPtrArray **cells, GError **error);

// As m_matrix_load_checked, and a file that does not read while the
// recovery copy of a cut-off write waits for it (see model.store.h) is put
// back from the copy and read again.  restored_from (nullable) then receives
// the copy's former path (transfer full), otherwise NULL.  When the copy
// could not be put back, error says so and names it.
MMatrix *m_matrix_load_recovering(const char *path, GPtrArray **cells, char **restored_from,
                                  GError **error);

// Writes the matrix file at path; FALSE when it was not written (see
// m_matrix_store_checked).
gboolean m_matrix_store(MMatrix *matrix, const char *path);

enum {
  // The file must not exist yet: a file that is there is never replaced.
  M_MATRIX_STORE_NEW = 1 << 0,
};

// Writes the matrix file at path, conservatively:
// - a symbolic link is followed: its final target is written, the link stays;
// - the file is written under a temporary name beside the target and renamed
//   over it when complete, except where the replacement could not keep what
//   the old file has (more than one hard link; an owner or group the process
//   cannot give) or no temporary file can be made in the directory: then the
//   file is written in place behind a recovery copy (m_store_write);
// - a file that exists and may not be written by the user is left alone;
// - the permissions of a replaced file are kept exactly; a new file gets
//   0666 under the process's umask;
// - a matrix whose file the reader would refuse (beyond its bounds, or a
//   cell text that would not read back) is not written at all.
// Returns FALSE with error (nullable) set when nothing, or not all, was
// written.
gboolean m_matrix_store_checked(MMatrix *matrix, const char *path, int flags, GError **error);

// A digest of exactly the text that m_matrix_store would write: equal
// digests mean equal files.  A new string; the caller frees it.
char *m_matrix_fingerprint(MMatrix *matrix);

// The ending of temporary files made by m_matrix_store: the target's name,
// this text and six characters.
#define M_MATRIX_TEMPORARY_INFIX M_STORE_TEMPORARY_INFIX

// Whether a file name is one of the temporary names m_matrix_store makes.
gboolean m_matrix_is_temporary_name(const char *name);
