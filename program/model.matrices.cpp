// The matrix collection of the selected semiring: reading the matrices
// directory, writing back changed matrices safely, and following changes
// made to the directory by others.
#include "model.matrices.h"

#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "model.store.h"
#include "model.text.h"
#include "model.xml.h"
#include "prop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <glib/gstdio.h>

namespace {

MEventList *_matrices = nullptr;
int _isSelectingPossible = 0;
// The semiring whose matrices the collection holds (none without one) and
// the room every matrix of it gets: taken from the selection and the
// settings when the semiring changes, and passed on from there.
MSemiring *_semiring = nullptr;
guint32 _capacity = 0;

// What the collection knows of the file a matrix came from or was last
// written to.  Matrices without an entry have never been on disk.
struct FileRecord {
  char *path;        // written back only to this file
  char *fingerprint; // of the text the matrix had then (m_matrix_fingerprint)
  char *file;        // digest of the file's bytes then (_file_digest)
};
GHashTable *_files = nullptr;        // MMatrix* -> FileRecord*
GPtrArray *_loadNotes = nullptr;     // char*, see m_matrices_get_load_notes
GPtrArray *_storeFailures = nullptr; // char*, see m_matrices_take_store_failures
GPtrArray *_unsaved = nullptr;       // MMatrixUnsaved*, see m_matrices_get_unsaved
// MMatrix* -> the fingerprint (owned) of a content the user chose not to
// write; a further edit changes the fingerprint and makes it count again.
GHashTable *_settled = nullptr;
bool _swept = false; // leftover temporary files removed this run

void _free_record(gpointer data) {
  auto *record = static_cast<FileRecord *>(data);
  g_free(record->path);
  g_free(record->fingerprint);
  g_free(record->file);
  g_free(record);
}

void _free_unsaved(gpointer data) {
  auto *unsaved = static_cast<MMatrixUnsaved *>(data);
  g_free(unsaved->path);
  g_free(unsaved->reason);
  g_free(unsaved);
}

// A digest of the bytes a file holds now: "" when there is no such file,
// "?" when it is no regular file or cannot be read.  Bounded like the
// reader, and a pipe put in the file's place never blocks.
std::string _file_digest(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0)
    return errno == ENOENT ? "" : "?";
  if (!S_ISREG(info.st_mode) || static_cast<guint64>(info.st_size) > M_XML_MAX_FILE_BYTES)
    return "?";
  gchar *contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path, &contents, &length, nullptr))
    return "?";
  char *digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                             reinterpret_cast<const guchar *>(contents), length);
  std::string text = digest;
  g_free(digest);
  g_free(contents);
  return text;
}

// Records that the file at path holds the matrix as it is now; file_digest
// is the digest of the file's bytes, or NULL when they are exactly what
// the matrix's store writes.
void _remember_file(MMatrix *matrix, const char *path, const char *file_digest = nullptr) {
  auto *record = g_new0(FileRecord, 1);
  record->path = g_strdup(path);
  record->fingerprint = m_matrix_fingerprint(matrix);
  record->file = g_strdup(file_digest != nullptr ? file_digest : record->fingerprint);
  g_hash_table_replace(_files, matrix, record);
  g_hash_table_remove(_settled, matrix);
}

// One line on standard error, as the program's own.
void _report(const char *message) {
  const char *program = g_get_prgname();
  // Messages quote file names and cell texts; a control character in one
  // must not drive the terminal.
  char *shown = m_text_escape_controls(message);
  g_printerr("%s: %s\n", program != nullptr ? program : "quorlane", shown);
  g_free(shown);
}

// The file of a new matrix: its name, its own semiring's id and ".matrix"
// in the matrices directory.
char *_matrix_file_name(MMatrix *matrix) {
  char *file = m_matrix_file_name(matrix->name, matrix->semiring->id);
  char *path = g_build_filename(prop_get_matrices_directory(), file, nullptr);
  g_free(file);
  return path;
}

void _add_unsaved(MMatrix *matrix, int kind, const char *path, const char *reason) {
  auto *unsaved = g_new0(MMatrixUnsaved, 1);
  unsaved->matrix = matrix;
  unsaved->kind = kind;
  unsaved->path = g_strdup(path);
  unsaved->reason = g_strdup(reason);
  g_ptr_array_add(_unsaved, unsaved);
}

// Whether the matrix differs from what its file held when it was read or
// written, and from a content the user chose not to write.
bool _changed(MMatrix *matrix, const FileRecord *record) {
  char *fingerprint = m_matrix_fingerprint(matrix);
  const bool same = record != nullptr && strcmp(fingerprint, record->fingerprint) == 0;
  const char *settled = static_cast<const char *>(g_hash_table_lookup(_settled, matrix));
  const bool kept = settled != nullptr && strcmp(fingerprint, settled) == 0;
  g_free(fingerprint);
  return !same && !kept;
}

bool _write(MMatrix *matrix, const char *path, int flags, GError **error) {
  if (!m_matrix_store_checked(matrix, path, flags, error))
    return false;
  _remember_file(matrix, path);
  return true;
}

void _note_failure(MMatrix *matrix, const char *path, const GError *error) {
  _report(error->message);
  g_ptr_array_add(_storeFailures, g_strconcat(matrix->name, ": ", error->message, nullptr));
  _add_unsaved(matrix, M_MATRIX_UNSAVED_FAILED, path, error->message);
}

// The first name NAME_2, NAME_3, ... that a new matrix may have.
char *_free_name(const char *name) {
  for (guint k = 2;; k++) {
    char *candidate = g_strdup_printf("%s_%u", name, k);
    if (m_matrices_check_name(candidate) == M_MATRIX_NAME_ALLOWED)
      return candidate;
    g_free(candidate);
  }
}

// Writes a copy of the matrix as a new matrix NAME_k beside it; the copy
// is returned (owned by the caller), or NULL with error.  new_name
// (nullable) receives its name.
MMatrix *_new_matrix_file(MMatrix *matrix, char **new_name, GError **error) {
  MMatrix *mine = m_matrix_new_for(matrix->semiring, m_matrix_get_capacity(matrix));
  m_matrix_copy(mine, matrix);
  g_free(mine->name);
  mine->name = _free_name(matrix->name);
  char *path = _matrix_file_name(mine);
  const bool ok = m_matrix_store_checked(mine, path, M_MATRIX_STORE_NEW, error);
  if (ok)
    _remember_file(mine, path);
  g_free(path);
  if (!ok) {
    m_matrix_free(mine);
    return nullptr;
  }
  if (new_name != nullptr)
    *new_name = g_strdup(mine->name);
  return mine;
}

// As _new_matrix_file for a collection that is about to be freed: the new
// file is all that is needed.
bool _write_as_new_matrix(MMatrix *matrix, char **new_name, GError **error) {
  MMatrix *mine = _new_matrix_file(matrix, new_name, error);
  if (mine == nullptr)
    return false;
  g_hash_table_remove(_files, mine);
  m_matrix_free(mine);
  return true;
}

// Writes a matrix that is new or differs from its file.  A matrix without
// a name has no file and is never written.  A file that another program
// changed since it was read is not written over: the matrix is listed as
// unsaved for the window to ask, or, when nobody can be asked any more
// (final), written beside it as a new matrix so that both stay.
void _store_matrix(MMatrix *matrix, bool final) {
  if (matrix->name == nullptr || matrix->name[0] == '\0')
    return;
  auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix));
  if (!_changed(matrix, record))
    return;
  GError *error = nullptr;
  if (record == nullptr) {
    // A new matrix goes to a file that must not exist yet.
    char *path = _matrix_file_name(matrix);
    if (!_write(matrix, path, M_MATRIX_STORE_NEW, &error))
      _note_failure(matrix, path, error);
    g_clear_error(&error);
    g_free(path);
    return;
  }
  char *path = g_strdup(record->path);
  const std::string now = _file_digest(path);
  char *fingerprint = m_matrix_fingerprint(matrix);
  if (now == fingerprint) {
    // Someone else wrote exactly this matrix.
    _remember_file(matrix, path);
  } else if (now != record->file) {
    const std::string what = now.empty() ? "was removed" : "was changed";
    const std::string reason =
        "'" + std::string(path) + "' " + what + " by another program since it was read";
    if (!final) {
      _add_unsaved(matrix, M_MATRIX_UNSAVED_CHANGED_OUTSIDE, path, reason.c_str());
    } else {
      char *name = nullptr;
      if (_write_as_new_matrix(matrix, &name, &error)) {
        _report((reason + "; this edit was written as the new matrix " + name).c_str());
      } else {
        _report((reason + "; " + error->message).c_str());
        g_ptr_array_add(_storeFailures, g_strconcat(matrix->name, ": ", error->message, nullptr));
      }
      g_clear_error(&error);
      g_free(name);
    }
  } else if (!_write(matrix, path, 0, &error)) {
    _note_failure(matrix, path, error);
    g_clear_error(&error);
  }
  g_free(fingerprint);
  g_free(path);
}

void _store_each(gpointer item, gpointer final) {
  _store_matrix(static_cast<MMatrix *>(item), final != nullptr);
}

void _free_matrix(gpointer item, gpointer) {
  m_matrix_free(static_cast<MMatrix *>(item));
}

// Writes every changed matrix and frees it; the list keeps the dangling
// items until the caller clears or frees it.
void _store_and_free_all(void) {
  g_ptr_array_set_size(_unsaved, 0);
  // Keeping both can add matrices: each is visited by index.
  for (guint k = 0; k < m_list_length(_matrices); k++)
    _store_matrix(static_cast<MMatrix *>(m_list_get(_matrices, k)), true);
  g_ptr_array_set_size(_unsaved, 0);
  m_list_foreach(_matrices, _free_matrix, nullptr);
  g_hash_table_remove_all(_files);
  g_hash_table_remove_all(_settled);
}

// A text cut to a length that fits a line.
std::string _shortened(const char *text) {
  char *head = m_text_head(text, 40);
  std::string shortened = head;
  g_free(head);
  return shortened;
}

// message with the quoted full path replaced by the file's base name.
std::string _with_base_name(const char *message, const char *path) {
  std::string text = message;
  const std::string quoted = std::string("'") + path + "'";
  char *base = g_path_get_basename(path);
  if (auto at = text.find(quoted); at != std::string::npos)
    text.replace(at, quoted.size(), base);
  g_free(base);
  return text;
}

void _note(const std::string &line, const std::string &full) {
  _report(full.c_str());
  g_ptr_array_add(_loadNotes, g_strdup(line.c_str()));
}

void _note_cells(const char *path, GPtrArray *cells) {
  char *base = g_path_get_basename(path);
  for (guint k = 0; k < cells->len; k++) {
    auto *cell = static_cast<MMatrixCellNote *>(g_ptr_array_index(cells, k));
    char *where = cell->size   ? g_strdup("the size")
                  : cell->name ? g_strdup_printf("node %u", cell->row + 1)
                               : g_strdup_printf("cell (%u, %u)", cell->row + 1, cell->column + 1);
    const std::string what =
        cell->name ? std::string(where) + ": the name '" + _shortened(cell->text) +
                         "' is left out: " + cell->reason
                   : std::string(where) + " '" + _shortened(cell->text) +
                         "' did not read whole; read as '" + _shortened(cell->read_as) + "'";
    _note(std::string(base) + ": " + what, std::string("'") + path + "': " + what);
    g_free(where);
  }
  g_free(base);
}

// Reads one file into the list; false, with a note, if it is not listed.
bool _load_matrix(const char *path) {
  char *name = m_matrix_name_of_file(path);
  const bool named = name[0] != '\0';
  g_free(name);
  if (!named) {
    const std::string what = "no matrix name before the ending; not listed";
    _note(_with_base_name(("'" + std::string(path) + "'").c_str(), path) + ": " + what,
          "'" + std::string(path) + "': " + what);
    return false;
  }
  GPtrArray *cells = nullptr;
  GError *error = nullptr;
  char *copy = nullptr;
  MMatrix *matrix = m_matrix_load_recovering_for(path, _semiring, _capacity, &cells, &copy, &error);
  if (copy != nullptr) {
    const std::string what = std::string("was cut off while being written and is put back from "
                                         "its copy '") +
                             copy + "'";
    char *base = g_path_get_basename(path);
    _note(std::string(base) + " " + what, "'" + std::string(path) + "' " + what);
    g_free(base);
    g_free(copy);
  }
  if (matrix == nullptr) {
    _note(_with_base_name(error->message, path) + "; not listed",
          std::string(error->message) + "; not listed");
    g_error_free(error);
    return false;
  }
  _note_cells(path, cells);
  g_ptr_array_unref(cells);
  _remember_file(matrix, path, _file_digest(path).c_str());
  m_list_add(_matrices, matrix);
  return true;
}

// For each directory entry, the index of the entry its file is read under.
// Two entries name the same file when a symbolic link points at another
// matrix file or the file has a second hard link; listing it twice would
// let two edits of it overwrite each other.  An entry that is not a link
// is preferred, so that the real file's name is shown; among equals the
// name that sorts first, so that the choice does not depend on the order in
// which the directory happens to list them.  Entries that are no regular
// file are their own: the loader notes why they are not listed.
std::vector<guint> _file_owners(MEventList *files) {
  using FileId = std::pair<dev_t, ino_t>;
  struct Entry {
    bool regular;
    bool link;
    FileId id;
  };
  const guint count = m_list_length(files);
  std::vector<Entry> entries(count);
  std::map<FileId, guint> chosen;
  for (guint k = 0; k < count; k++) {
    const char *path = static_cast<const char *>(m_list_get(files, k));
    struct stat info, own;
    Entry &entry = entries[k];
    entry.regular = stat(path, &info) == 0 && S_ISREG(info.st_mode);
    if (!entry.regular)
      continue;
    entry.link = lstat(path, &own) == 0 && S_ISLNK(own.st_mode);
    entry.id = {info.st_dev, info.st_ino};
    auto [at, first] = chosen.try_emplace(entry.id, k);
    const Entry &held = entries[at->second];
    const bool sortsFirst =
        strcmp(path, static_cast<const char *>(m_list_get(files, at->second))) < 0;
    if (!first && (held.link != entry.link ? !entry.link : sortsFirst))
      at->second = k;
  }
  std::vector<guint> owners(count);
  for (guint k = 0; k < count; k++)
    owners[k] = entries[k].regular ? chosen[entries[k].id] : k;
  return owners;
}

void _note_same_file(const char *path, const char *listed) {
  char *base = g_path_get_basename(path);
  char *listed_base = g_path_get_basename(listed);
  char *name = m_matrix_name_of_file(listed);
  const std::string how = std::string("; listed once, as ") + name;
  _note(std::string(base) + " is the same file as " + listed_base + how,
        "'" + std::string(path) + "' is the same file as '" + listed + "'" + how);
  g_free(name);
  g_free(listed_base);
  g_free(base);
}

// The entries' indices in the order users expect a list of names in: by
// name, with numbers compared by value (M2 before M10) and case set aside,
// whatever order the directory happens to give.
std::vector<guint> _natural_order(MEventList *files) {
  const guint count = m_list_length(files);
  std::vector<std::pair<std::string, guint>> keys;
  for (guint k = 0; k < count; k++) {
    char *base = g_path_get_basename(static_cast<const char *>(m_list_get(files, k)));
    keys.emplace_back(m_text_natural_key(base), k);
    g_free(base);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<guint> order;
  for (const auto &entry : keys)
    order.push_back(entry.second);
  return order;
}

// Reads the listed files in natural order of their names, each file once.
// An entry whose file another entry names waits until that one is read; if
// that one was not listed, the waiting entry is read in its own right.
void _load_matrices(MEventList *files) {
  const std::vector<guint> owners = _file_owners(files);
  const std::vector<guint> order = _natural_order(files);
  std::vector<gint64> listedAs(owners.size(), -1); // per owner: the entry read
  for (guint k : order)
    if (owners[k] == k && _load_matrix(static_cast<const char *>(m_list_get(files, k))))
      listedAs[k] = k;
  for (guint k : order) {
    if (owners[k] == k)
      continue;
    const auto *path = static_cast<const char *>(m_list_get(files, k));
    const gint64 listed = listedAs[owners[k]];
    if (listed >= 0)
      _note_same_file(path,
                      static_cast<const char *>(m_list_get(files, static_cast<guint>(listed))));
    else if (_load_matrix(path))
      listedAs[owners[k]] = k;
  }
}

// Removes the temporary files that a killed store left in the matrices
// directory and beside the recovery copies; once per run, before the first
// listing.  A file changed within the last minute may belong to a store
// that runs now in another process, and stays.
void _sweep_temporary_files(void) {
  if (_swept)
    return;
  _swept = true;
  const gint64 before = g_get_real_time() / G_USEC_PER_SEC - 60;
  if (const char *directory = prop_get_matrices_directory())
    m_store_sweep_temporaries(directory, before);
  char *recovery = m_store_recovery_directory();
  m_store_sweep_temporaries(recovery, before);
  g_free(recovery);
}

void _set_selecting_possible(int value) {
  if (value == _isSelectingPossible)
    return;
  _isSelectingPossible = value;
  m_list_trigger(_matrices, M_EVENT_SELECTING_POSSIBLE_CHANGED);
}

void _on_semirings_selecting_possible_changed(void) {
  if (!m_semirings_is_selecting_possible())
    _set_selecting_possible(0);
}

void _on_active_semiring_will_change(void) {
  m_matrix_bind(nullptr, 0);
  _store_and_free_all();
  _semiring = nullptr;
  m_list_clear(_matrices);
  g_ptr_array_set_size(_loadNotes, 0);
}

void _on_active_semiring_has_changed(void) {
  MSemiring *semiring = m_semirings_get_selected();
  _semiring = semiring;
  if (semiring == nullptr) {
    _set_selecting_possible(0);
    return;
  }
  _capacity = prop_get_max_matrix_size();
  // Plug-ins called outside a computation make matrices of the selection.
  m_matrix_bind(_semiring, _capacity);
  _sweep_temporary_files();
  g_ptr_array_set_size(_loadNotes, 0);
  char *suffix = m_matrix_file_name("", semiring->id);
  MEventList *files = m_list_file_paths(prop_get_matrices_directory(), suffix);
  _load_matrices(files);
  g_free(suffix);
  m_free_file_list(files);
  _set_selecting_possible(1);
}

} // namespace

void m_matrices_initialize(void) {
  _isSelectingPossible = 0;
  _matrices = m_list_new();
  _files = g_hash_table_new_full(g_direct_hash, g_direct_equal, nullptr, _free_record);
  _loadNotes = g_ptr_array_new_with_free_func(g_free);
  _storeFailures = g_ptr_array_new_with_free_func(g_free);
  _unsaved = g_ptr_array_new_with_free_func(_free_unsaved);
  _settled = g_hash_table_new_full(g_direct_hash, g_direct_equal, nullptr, g_free);
  _swept = false;
  m_semirings_add_hook(M_EVENT_SELECTING_POSSIBLE_CHANGED,
                       _on_semirings_selecting_possible_changed);
  m_semirings_add_hook(M_EVENT_ACTIVE_WILL_CHANGE, _on_active_semiring_will_change);
  m_semirings_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_active_semiring_has_changed);
}

void m_matrices_clean_up(void) {
  if (_matrices == nullptr)
    return;
  m_matrix_bind(nullptr, 0);
  _store_and_free_all();
  m_list_free(_matrices);
  _matrices = nullptr;
  g_hash_table_destroy(_files);
  _files = nullptr;
  g_ptr_array_unref(_loadNotes);
  _loadNotes = nullptr;
  g_ptr_array_unref(_storeFailures);
  _storeFailures = nullptr;
  _semiring = nullptr;
  g_ptr_array_unref(_unsaved);
  _unsaved = nullptr;
  g_hash_table_destroy(_settled);
  _settled = nullptr;
  _isSelectingPossible = 0;
}

int m_matrices_is_selecting_possible(void) {
  return _isSelectingPossible;
}

guint m_matrices_length(void) {
  return m_list_length(_matrices);
}

MMatrix *m_matrices_get(guint index) {
  return static_cast<MMatrix *>(m_list_get(_matrices, index));
}

void m_matrices_select(gint32 index) {
  if (_isSelectingPossible)
    m_list_set_active_item(_matrices, index);
}

MMatrix *m_matrices_get_selected(void) {
  if (!_isSelectingPossible)
    return nullptr;
  return static_cast<MMatrix *>(m_list_get_active_item(_matrices));
}

gint32 m_matrices_get_selected_index(void) {
  if (m_matrices_get_selected() == nullptr)
    return -1;
  return m_list_get_active_index(_matrices);
}

void m_matrices_announce_selected_changed(void) {
  if (!_isSelectingPossible)
    return;
  m_list_trigger(_matrices, M_EVENT_ACTIVE_WILL_CHANGE);
  m_list_trigger(_matrices, M_EVENT_ACTIVE_HAS_CHANGED);
}

void m_matrices_add_new_matrix(void) {
  if (!_isSelectingPossible)
    return;
  if (_semiring != nullptr)
    m_list_add(_matrices, m_matrix_new_for(_semiring, _capacity));
}

void m_matrices_remove_matrix(guint index) {
  if (!_isSelectingPossible)
    return;
  MMatrix *matrix = m_matrices_get(index);
  if (matrix == nullptr)
    return;
  // Only a file the matrix came from or was written to is removed: a new
  // matrix never written has none, and a file of its name that appeared
  // meanwhile is not its own.
  if (auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix))) {
    if (remove(record->path) != 0 && errno != ENOENT) {
      char *message = g_strdup_printf("'%s' not removed: %s", record->path, g_strerror(errno));
      _report(message);
      g_free(message);
    }
    g_hash_table_remove(_files, matrix);
  }
  g_hash_table_remove(_settled, matrix);
  m_matrix_free(matrix);
  m_list_remove(_matrices, index);
}

void m_matrices_add_hook(int event, MHook hook) {
  m_list_add_hook(_matrices, event, hook);
}

int m_matrices_check_name(const char *name) {
  if (name == nullptr || *name == '\0')
    return M_MATRIX_NAME_EMPTY;
  for (const char *c = name; *c != '\0'; c++)
    if (!g_ascii_isalnum(*c) && *c != '_')
      return M_MATRIX_NAME_BAD_CHARACTER;
  const guint length = m_matrices_length();
  for (guint k = 0; k < length; k++)
    if (g_strcmp0(m_matrices_get(k)->name, name) == 0)
      return M_MATRIX_NAME_TAKEN;
  MSemiring *semiring = _semiring;
  if (semiring == nullptr || prop_get_matrices_directory() == nullptr)
    return M_MATRIX_NAME_ALLOWED;
  // Any entry counts, a dangling symbolic link included.
  char *file = m_matrix_file_name(name, semiring->id);
  char *path = g_build_filename(prop_get_matrices_directory(), file, nullptr);
  struct stat info;
  const bool exists = lstat(path, &info) == 0;
  g_free(path);
  g_free(file);
  return exists ? M_MATRIX_NAME_FILE_EXISTS : M_MATRIX_NAME_ALLOWED;
}

const GPtrArray *m_matrices_get_load_notes(void) {
  return _loadNotes;
}

void m_matrices_store_changed(void) {
  if (_matrices == nullptr)
    return;
  g_ptr_array_set_size(_unsaved, 0);
  m_list_foreach(_matrices, _store_each, nullptr);
}

const GPtrArray *m_matrices_get_unsaved(void) {
  return _unsaved;
}

gboolean m_matrices_keep_mine(MMatrix *matrix, GError **error) {
  auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix));
  g_return_val_if_fail(record != nullptr, FALSE);
  char *path = g_strdup(record->path);
  const gboolean ok = _write(matrix, path, 0, error);
  g_free(path);
  return ok;
}

gboolean m_matrices_keep_theirs(MMatrix *matrix, GError **error) {
  auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix));
  g_return_val_if_fail(record != nullptr, FALSE);
  char *path = g_strdup(record->path);
  const std::string digest = _file_digest(path);
  MMatrix *theirs = m_matrix_load_recovering_for(
      path, matrix->semiring, m_matrix_get_capacity(matrix), nullptr, nullptr, error);
  gboolean ok = theirs != nullptr;
  if (ok) {
    char *name = g_strdup(matrix->name);
    m_matrix_copy(matrix, theirs);
    g_free(matrix->name);
    matrix->name = name;
    m_matrix_free(theirs);
    _remember_file(matrix, path, digest.c_str());
    if (matrix == m_matrices_get_selected())
      m_matrices_announce_selected_changed();
  }
  g_free(path);
  return ok;
}

gboolean m_matrices_keep_both(MMatrix *matrix, char **new_name, GError **error) {
  if (new_name != nullptr)
    *new_name = nullptr;
  MMatrix *mine = _new_matrix_file(matrix, new_name, error);
  if (mine == nullptr)
    return FALSE;
  m_list_add(_matrices, mine);
  // The file is theirs now; a file that no longer reads or was removed
  // leaves the matrix as it is, not to be written over it.
  GError *ignored = nullptr;
  if (!m_matrices_keep_theirs(matrix, &ignored))
    m_matrices_discard_changes(matrix);
  g_clear_error(&ignored);
  return TRUE;
}

gboolean m_matrices_save_as(MMatrix *matrix, const char *path, GError **error) {
  if (!m_matrix_store_checked(matrix, path, M_MATRIX_STORE_NEW, error))
    return FALSE;
  _remember_file(matrix, path);
  return TRUE;
}

void m_matrices_discard_changes(MMatrix *matrix) {
  g_hash_table_replace(_settled, matrix, m_matrix_fingerprint(matrix));
}

char **m_matrices_take_store_failures(void) {
  if (_storeFailures == nullptr || _storeFailures->len == 0)
    return nullptr;
  auto **lines = g_new0(char *, _storeFailures->len + 1);
  for (guint k = 0; k < _storeFailures->len; k++)
    lines[k] = g_strdup(static_cast<const char *>(g_ptr_array_index(_storeFailures, k)));
  g_ptr_array_set_size(_storeFailures, 0);
  return lines;
}

namespace {

// The file name of matrix: the base name of the file it came from or was
// written to, or the one a new matrix gets.  none for a matrix without a
// name and without a file.
char *_file_base_name(MMatrix *matrix) {
  auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix));
  if (record != nullptr)
    return g_path_get_basename(record->path);
  if (matrix->name == nullptr || matrix->name[0] == '\0')
    return nullptr;
  return m_matrix_file_name(matrix->name, matrix->semiring->id);
}

// Whether matrix differs from the file it came from or was last written
// to; a matrix that has never been on disk counts as changed.
bool _has_unwritten_changes(MMatrix *matrix) {
  auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix));
  if (record == nullptr)
    return true;
  char *fingerprint = m_matrix_fingerprint(matrix);
  const bool changed = strcmp(fingerprint, record->fingerprint) != 0;
  g_free(fingerprint);
  return changed;
}

// Reads the file of matrix again when it changed outside and the matrix
// has nothing unwritten.  Returns whether the matrix was replaced.
bool _reload_if_changed_outside(MMatrix *matrix) {
  auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix));
  if (record == nullptr || !g_file_test(record->path, G_FILE_TEST_IS_REGULAR))
    return false;
  MMatrix *loaded = m_matrix_load_for(record->path, matrix->semiring, m_matrix_get_capacity(matrix),
                                      nullptr, nullptr);
  if (loaded == nullptr)
    return false;
  char *on_disk = m_matrix_fingerprint(loaded);
  bool replaced = false;
  if (strcmp(on_disk, record->fingerprint) != 0) {
    if (!_has_unwritten_changes(matrix)) {
      m_matrix_copy_all_cells(matrix, loaded);
      g_free(record->fingerprint);
      record->fingerprint = g_strdup(on_disk);
      replaced = true;
    } else {
      char *message = g_strdup_printf(
          "'%s' changed outside; the matrix %s keeps its edits that are not written yet",
          record->path, matrix->name != nullptr ? matrix->name : "");
      _report(message);
      g_free(message);
    }
  }
  g_free(on_disk);
  m_matrix_free(loaded);
  return replaced;
}

// Whether a matrix of the collection came from path or bears the name
// that a file at path gives.
bool _is_listed(const char *path, const char *name) {
  for (guint k = 0; k < m_matrices_length(); k++) {
    MMatrix *matrix = m_matrices_get(k);
    auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix));
    if (record != nullptr && strcmp(record->path, path) == 0)
      return true;
    if (g_strcmp0(matrix->name, name) == 0)
      return true;
  }
  return false;
}

// Drops the matrix at index when its file is gone and nothing would be
// lost: it has no edits that are not written and it is not the selected
// matrix (the computation starts from it).  Returns whether it was dropped.
bool _drop_if_file_gone(guint index) {
  MMatrix *matrix = m_matrices_get(index);
  auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix));
  struct stat info;
  if (record == nullptr || lstat(record->path, &info) == 0 || errno != ENOENT ||
      matrix == m_matrices_get_selected() || _changed(matrix, record))
    return false;
  for (guint k = _unsaved->len; k > 0; k--)
    if (static_cast<MMatrixUnsaved *>(g_ptr_array_index(_unsaved, k - 1))->matrix == matrix)
      g_ptr_array_remove_index(_unsaved, k - 1);
  g_hash_table_remove(_files, matrix);
  g_hash_table_remove(_settled, matrix);
  m_matrix_free(matrix);
  m_list_remove(_matrices, index);
  return true;
}

// A file that could not be read is tried again only once it changed, so
// that its note is not repeated on every change in the directory: path ->
// its modification time when it was refused.
std::map<std::string, gint64> _refused;

// Lists the file at path when no matrix came from it or has its name and it
// was not refused as it is now.  Returns whether a matrix was added.
bool _follow_new_file(const char *path) {
  char *name = m_matrix_name_of_file(path);
  struct stat info;
  const gint64 stamp = stat(path, &info) == 0 ? static_cast<gint64>(info.st_mtime) : -1;
  auto seen = _refused.find(path);
  bool added = false;
  if (!_is_listed(path, name) && (seen == _refused.end() || seen->second != stamp)) {
    if (_load_matrix(path))
      added = true;
    else
      _refused[path] = stamp;
  }
  g_free(name);
  return added;
}

// Reads the file of the matrix at index again when it changed outside (see
// _reload_if_changed_outside); the computation then starts again from it.
bool _follow_listed(guint index) {
  MMatrix *matrix = m_matrices_get(index);
  if (!_reload_if_changed_outside(matrix))
    return false;
  if (matrix == m_matrices_get_selected())
    m_matrices_announce_selected_changed();
  return true;
}

} // namespace

char *m_matrices_example_path(guint index) {
  MMatrix *matrix = m_matrices_get(index);
  if (matrix == nullptr || m_get_application_path() == nullptr)
    return nullptr;
  char *base = _file_base_name(matrix);
  if (base == nullptr)
    return nullptr;
  char *path = g_build_filename(m_get_application_path(), "examples", base, nullptr);
  g_free(base);
  if (g_file_test(path, G_FILE_TEST_IS_REGULAR))
    return path;
  g_free(path);
  return nullptr;
}

gboolean m_matrices_restore_example(guint index, GError **error) {
  MMatrix *matrix = m_matrices_get(index);
  char *path = m_matrices_example_path(index);
  if (matrix == nullptr || path == nullptr) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_MISSING, "no shipped example");
    g_free(path);
    return FALSE;
  }
  MMatrix *example =
      m_matrix_load_for(path, matrix->semiring, m_matrix_get_capacity(matrix), nullptr, error);
  g_free(path);
  if (example == nullptr)
    return FALSE;
  m_matrix_copy_all_cells(matrix, example);
  m_matrix_free(example);
  return TRUE;
}

int m_matrices_follow_directory(void) {
  MSemiring *semiring = _semiring;
  if (!_isSelectingPossible || semiring == nullptr)
    return 0;
  int changed = 0;
  for (guint k = m_matrices_length(); k > 0; k--) {
    if (_drop_if_file_gone(k - 1))
      changed |= M_MATRICES_FOLLOW_DROPPED;
    else if (_follow_listed(k - 1))
      changed |= M_MATRICES_FOLLOW_READ_AGAIN;
  }
  char *suffix = m_matrix_file_name("", semiring->id);
  MEventList *files = m_list_file_paths(prop_get_matrices_directory(), suffix);
  for (guint k = 0; k < m_list_length(files); k++)
    if (_follow_new_file(static_cast<const char *>(m_list_get(files, k))))
      changed |= M_MATRICES_FOLLOW_ADDED;
  m_free_file_list(files);
  g_free(suffix);
  return changed;
}

int m_matrices_follow_file(const char *path) {
  g_return_val_if_fail(path != nullptr, 0);
  MSemiring *semiring = m_semirings_get_selected();
  const char *directory = prop_get_matrices_directory();
  if (!_isSelectingPossible || semiring == nullptr || directory == nullptr)
    return 0;
  // Only a file of the selected semiring in the directory itself counts.
  char *parent = g_path_get_dirname(path);
  char *suffix = m_matrix_file_name("", semiring->id);
  char *base = g_path_get_basename(path);
  // The same directory however it is written (a trailing slash, a link).
  struct stat in, matrices;
  const bool ours = stat(parent, &in) == 0 && stat(directory, &matrices) == 0 &&
                    in.st_dev == matrices.st_dev && in.st_ino == matrices.st_ino &&
                    g_str_has_suffix(base, suffix) && !m_store_is_temporary_name(base);
  g_free(suffix);
  g_free(parent);
  // As the listing names it, so that the matrix read from it is found.
  char *listed = ours ? g_build_filename(directory, base, nullptr) : nullptr;
  g_free(base);
  if (listed == nullptr)
    return 0;
  int changed = -1;
  for (guint k = 0; k < m_matrices_length() && changed < 0; k++) {
    auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, m_matrices_get(k)));
    if (record == nullptr || strcmp(record->path, listed) != 0)
      continue;
    changed = _drop_if_file_gone(k) ? M_MATRICES_FOLLOW_DROPPED
              : _follow_listed(k)   ? M_MATRICES_FOLLOW_READ_AGAIN
                                    : 0;
  }
  struct stat info;
  if (changed < 0)
    changed = lstat(listed, &info) == 0 && _follow_new_file(listed) ? M_MATRICES_FOLLOW_ADDED : 0;
  g_free(listed);
  return changed;
}
