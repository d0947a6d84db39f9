// Square matrices of semiring elements and their files.
#pragma once

#include "model.store.h"
#include "quorlane-plugin.h"

#include <glib.h>

#include <memory>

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
  M_MATRIX_ERROR_NODE_NAME,      // a node name the rules below refuse
};
GQuark m_matrix_error_quark(void);
#define M_MATRIX_ERROR (m_matrix_error_quark())

// A cell whose text the semiring did not take whole: 0-based row and
// column, the text as the file holds it and the text of what it became.
// With size set the note is about the file's size attribute instead (row
// and column are then 0): its text is more than a number and blanks, and
// read_as is the size that was used.
struct MMatrixCellNote {
  guint32 row;
  guint32 column;
  char *text;
  char *read_as;
  gboolean size;
  // A node name left out: row is the node, text the name as the file has
  // it and reason why it was refused; column and read_as are unused.
  gboolean name;
  char *reason;
};

// Conventions of this header.  Every pointer a function takes or gives is
// annotated: (transfer full) the receiver owns it and frees it as said,
// (transfer none) the giver keeps it, (nullable) it may be none; a pointer
// without (nullable) must not be none.  A matrix is valid until it is freed
// with m_matrix_free.  Misuse by a caller (a none where none is allowed, a
// size beyond the capacity) is reported with a critical warning and the
// function does nothing.

// A matrix made here keeps, privately beside the record, the number of rows
// and columns it has room for (its capacity), so that freeing and copying it
// never depend on a setting that may have changed since it was made.  Only
// matrices made here may be freed or copied here.

// Returns: (transfer full): a new matrix over semiring (transfer none; it
// must outlive the matrix) with room for capacity rows and columns: size
// capacity, no name, every cell a new zero.  Free with m_matrix_free.
MMatrix *m_matrix_new_for(MSemiring *semiring, guint32 capacity);

// Returns: (transfer full) (nullable): m_matrix_new_for in the window's
// context: the selected semiring at the maximum matrix size; none when no
// semiring is selected.  The core itself calls m_matrix_new_for.
MMatrix *m_matrix_new(void);

// The number of rows and columns matrix has room for: the largest size it
// may take.
guint32 m_matrix_get_capacity(const MMatrix *matrix);

// Releases every cell with the matrix's semiring, the storage, the name and
// the record.  matrix (transfer full) (nullable).  This function can't fail.
void m_matrix_free(MMatrix *matrix);

// destination becomes an independent copy of source: the name, the node
// names, the semiring, the size and the cells of the size; the cells outside it stay
// (zeros of the new semiring when the semiring changes).  source's size
// must fit both capacities.  Both (transfer none).
void m_matrix_copy(MMatrix *destination, MMatrix *source);

// How many matrices made here are not freed yet, in every thread.
glong m_matrix_count_alive(void);

// The one matrix table handed to every algorithm plug-in.  Its matrix_new
// makes a matrix of the context bound in the calling thread (none, with a
// critical warning, when nothing is bound); matrix_copy and matrix_free are
// m_matrix_copy and m_matrix_free.
// Returns: (transfer none): valid for the whole run of the program.
MMatrixFunctions *m_matrix_get_functions(void);

// Binds the matrix table, for the calling thread, to semiring (transfer
// none) (nullable: none unbinds) and capacity, until the next binding.  The
// caller binds before it lets a plug-in run: the computation binds the
// context of the matrix it runs on, the window follows its selection, the
// checker and the tests bind what they try.
void m_matrix_bind(MSemiring *semiring, guint32 capacity);
MSemiring *m_matrix_get_bound_semiring(void);
guint32 m_matrix_get_bound_capacity(void);

// A binding for a scope: binds in the constructor, restores what was bound
// before in the destructor.
class MMatrixBinding {
public:
  MMatrixBinding(MSemiring *semiring, guint32 capacity)
      : semiring_(m_matrix_get_bound_semiring()), capacity_(m_matrix_get_bound_capacity()) {
    m_matrix_bind(semiring, capacity);
  }
  ~MMatrixBinding() { m_matrix_bind(semiring_, capacity_); }
  MMatrixBinding(const MMatrixBinding &) = delete;
  MMatrixBinding &operator=(const MMatrixBinding &) = delete;

private:
  MSemiring *semiring_;
  guint32 capacity_;
};

// A matrix owned by a scope: freed with m_matrix_free when it goes.
struct MMatrixDeleter {
  void operator()(MMatrix *matrix) const { m_matrix_free(matrix); }
};
using MMatrixPointer = std::unique_ptr<MMatrix, MMatrixDeleter>;

// Reads the matrix file at path as a matrix over semiring (transfer none)
// with room for capacity rows and columns; a file of a larger size is
// refused (M_MATRIX_ERROR_SIZE).  The name is taken from the file name.
// On failure error (nullable) receives the reason.  On success, when cells
// (nullable) is given, it receives a new array (transfer full; free with
// g_ptr_array_unref) of MMatrixCellNote: first one for a size attribute
// that did not read whole, then one per cell whose text did not read
// whole, in row order, then one per node name the file gives that was left
// out (the name rule refuses it, or an earlier node has it); an empty array
// when all read.
// Returns: (transfer full) (nullable): the matrix, or none when the file is
// unusable.
MMatrix *m_matrix_load_for(const char *path, MSemiring *semiring, guint32 capacity,
                           GPtrArray **cells, GError **error);

// As m_matrix_load_for in the window's context, without the reasons: the
// selected semiring at the maximum matrix size.  The core itself calls the
// _for forms.
// Returns: (transfer full) (nullable): none also without a selected
// semiring.
MMatrix *m_matrix_load(const char *path);

// As m_matrix_load_for, and a file that does not read while the recovery
// copy of a cut-off write waits for it (see model.store.h) is put back from
// the copy and read again.  restored_from (nullable) then receives the
// copy's former path (transfer full), otherwise NULL.  When the copy could
// not be put back, error says so and names it.
// Returns: (transfer full) (nullable).
MMatrix *m_matrix_load_recovering_for(const char *path, MSemiring *semiring, guint32 capacity,
                                      GPtrArray **cells, char **restored_from, GError **error);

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

// Matrix files are named NAME.SEMIRING.matrix: the matrix's name, the id of
// its semiring and the ending.  A name may itself hold points, so the
// semiring is the last part before ".matrix" and the name all before it:
// "Roads.backup.frimmel.matrix" is the matrix "Roads.backup" of "frimmel".

// Returns: (transfer full): the file name (no directory) of the matrix name
// (may be "", which gives the bare ending ".SEMIRING.matrix") of semiring_id.
char *m_matrix_file_name(const char *name, const char *semiring_id);

// Returns: (transfer full): the name of the matrix the file at path holds:
// its base name without ".SEMIRING.matrix"; a base name that ends in
// ".matrix" alone loses that, one that does not end in ".matrix" its last
// ending (if any).  "" when nothing comes before the ending.
char *m_matrix_name_of_file(const char *path);

// Returns: (transfer full) (nullable): the SEMIRING of a base name
// NAME.SEMIRING.matrix (NAME not empty), or NULL when path is not named so.
char *m_matrix_semiring_of_file(const char *path);

// Whether cell (i, j) of matrix holds another element than the same cell of
// previous: the cells the grids, the drawings, the explanations and the
// outputs mark as changed.  A cell that previous lacks (beyond its size) is
// new and counts as changed; FALSE without previous.  This function can't
// fail.
gboolean m_matrix_cell_changed(const MMatrix *matrix, const MMatrix *previous, guint32 i,
                               guint32 j);

// Makes destination's cells, size and node names those of source, over the
// whole capacity both have (the cells outside the size too); the name stays.
// Both are of one semiring.  This function can't fail.
void m_matrix_copy_all_cells(MMatrix *destination, const MMatrix *source);

// --- Node names -----------------------------------------------------------
// A matrix may carry a name for each of its nodes (a town of a road map),
// kept privately beside the record like the capacity, so the plug-ins never
// see them.  A node without a name is shown by its number (1-based).  Names
// are kept for every node the matrix has room for, so a size that shrinks
// and grows again brings them back, as it does the cells.  The matrix file
// keeps the names of the nodes within the size in an optional element
//   <names><name>Aston</name><name/>...</names>
// that readers without names skip; a file without names reads as before.

// The most characters (not bytes) a node name may have.
#define M_MATRIX_NODE_NAME_MAX 32

// Whether name (transfer none) is a text a node may be named: UTF-8, at most
// M_MATRIX_NODE_NAME_MAX characters, no control character or line break,
// no blank at either end.  "" passes (it means no name).  Otherwise FALSE
// with error (nullable) set (M_MATRIX_ERROR_NODE_NAME, an English line).
gboolean m_matrix_check_node_name(const char *name, GError **error);

// Returns: (transfer none) (nullable): the name of node (0-based), valid
// until the name changes or the matrix is freed; none when it has none.
const char *m_matrix_get_node_name(const MMatrix *matrix, guint32 node);

// Whether some node within the size has a name.
gboolean m_matrix_has_node_names(const MMatrix *matrix);

// Names node (0-based, below the capacity) name (transfer none) (nullable:
// none or "" takes the name away).  Refuses, with error (nullable) set and
// nothing changed, a name m_matrix_check_node_name refuses, one another
// node of the matrix has, or the number another node within the size shows
// for want of a name ("3" while node 3 has none).
gboolean m_matrix_set_node_name(MMatrix *matrix, guint32 node, const char *name, GError **error);

// destination takes the node names of source for every node both have room
// for (none when source has none).  Step matrices take the initial matrix's.
void m_matrix_copy_node_names(MMatrix *destination, const MMatrix *source);

// Returns: (transfer full): the name of node, or its number (1-based) when
// it has none: the text every view and output labels the node with.
char *m_matrix_node_label(const MMatrix *matrix, guint32 node);
