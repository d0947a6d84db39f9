#include "model.matrices.h"

#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "prop.h"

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

// What the collection knows of the file a matrix came from or was last
// written to.  Matrices without an entry have never been on disk.
struct FileRecord {
  char *path;        // written back only to this file
  char *fingerprint; // of the text the matrix had then (m_matrix_fingerprint)
};
GHashTable *_files = nullptr;        // MMatrix* -> FileRecord*
GPtrArray *_loadNotes = nullptr;     // char*, see m_matrices_get_load_notes
GPtrArray *_storeFailures = nullptr; // char*, see m_matrices_take_store_failures
bool _swept = false;                 // leftover temporary files removed this run

void _free_record(gpointer data) {
  auto *record = static_cast<FileRecord *>(data);
  g_free(record->path);
  g_free(record->fingerprint);
  g_free(record);
}

void _remember_file(MMatrix *matrix, const char *path) {
  auto *record = g_new0(FileRecord, 1);
  record->path = g_strdup(path);
  record->fingerprint = m_matrix_fingerprint(matrix);
  g_hash_table_replace(_files, matrix, record);
}

// One line on standard error, as the program's own.
void _report(const char *message) {
  const char *program = g_get_prgname();
  g_printerr("%s: %s\n", program != nullptr ? program : "quorlane", message);
}

// The file of a new matrix: its name, its own semiring's id and ".matrix"
// in the matrices directory.
char *_matrix_file_name(MMatrix *matrix) {
  char *file = g_strconcat(matrix->name, ".", matrix->semiring->id, ".matrix", nullptr);
  char *path = g_build_filename(prop_get_matrices_directory(), file, nullptr);
  g_free(file);
  return path;
}

// Writes a matrix that is new or differs from its file.  A matrix without
// a name has no file and is never written.
void _store_matrix(gpointer item, gpointer) {
  auto *matrix = static_cast<MMatrix *>(item);
  if (matrix->name == nullptr || matrix->name[0] == '\0')
    return;
  auto *record = static_cast<FileRecord *>(g_hash_table_lookup(_files, matrix));
  char *fingerprint = record != nullptr ? m_matrix_fingerprint(matrix) : nullptr;
  const bool same = record != nullptr && strcmp(fingerprint, record->fingerprint) == 0;
  g_free(fingerprint);
  if (same)
    return;
  // A matrix read from a file goes back to that file; a new one to a file
  // that must not exist yet.
  char *path = record != nullptr ? g_strdup(record->path) : _matrix_file_name(matrix);
  GError *error = nullptr;
  if (m_matrix_store_checked(matrix, path, record != nullptr ? 0 : M_MATRIX_STORE_NEW, &error)) {
    _remember_file(matrix, path);
  } else {
    _report(error->message);
    g_ptr_array_add(_storeFailures, g_strconcat(matrix->name, ": ", error->message, nullptr));
    g_error_free(error);
  }
  g_free(path);
}

void _free_matrix(gpointer item, gpointer) {
  m_matrix_free(static_cast<MMatrix *>(item));
}

// Writes every changed matrix and frees it; the list keeps the dangling
// items until the caller clears or frees it.
void _store_and_free_all(void) {
  m_list_foreach(_matrices, _store_matrix, nullptr);
  m_list_foreach(_matrices, _free_matrix, nullptr);
  g_hash_table_remove_all(_files);
}

// A text cut to a length that fits a line.
std::string _shortened(const char *text) {
  constexpr glong shown = 40;
  if (!g_utf8_validate(text, -1, nullptr))
    return "(not UTF-8)";
  if (g_utf8_strlen(text, -1) <= shown)
    return text;
  const char *end = g_utf8_offset_to_pointer(text, shown);
  return std::string(text, end) + "\u2026";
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
    char *where = g_strdup_printf("cell (%u, %u)", cell->row + 1, cell->column + 1);
    const std::string what = std::string(where) + " '" + _shortened(cell->text) +
                             "' did not read whole; read as '" + _shortened(cell->read_as) + "'";
    _note(std::string(base) + ": " + what, std::string("'") + path + "': " + what);
    g_free(where);
  }
  g_free(base);
}

// The matrix name of a file: its base name without the suffix, so that
// two files never give one name.
char *_name_of_file(const char *path, const char *suffix) {
  char *base = g_path_get_basename(path);
  base[strlen(base) - strlen(suffix)] = '\0';
  return base;
}

// Reads one file into the list; false, with a note, if it is not listed.
bool _load_matrix(const char *path, const char *suffix) {
  char *name = _name_of_file(path, suffix);
  if (name[0] == '\0') {
    const std::string what = "no matrix name before the ending; not listed";
    _note(_with_base_name(("'" + std::string(path) + "'").c_str(), path) + ": " + what,
          "'" + std::string(path) + "': " + what);
    g_free(name);
    return false;
  }
  GPtrArray *cells = nullptr;
  GError *error = nullptr;
  MMatrix *matrix = m_matrix_load_checked(path, &cells, &error);
  if (matrix == nullptr) {
    _note(_with_base_name(error->message, path) + "; not listed",
          std::string(error->message) + "; not listed");
    g_error_free(error);
    g_free(name);
    return false;
  }
  g_free(matrix->name);
  matrix->name = name;
  _note_cells(path, cells);
  g_ptr_array_unref(cells);
  _remember_file(matrix, path);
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

void _note_same_file(const char *path, const char *listed, const char *suffix) {
  char *base = g_path_get_basename(path);
  char *listed_base = g_path_get_basename(listed);
  char *name = _name_of_file(listed, suffix);
  const std::string how = std::string("; listed once, as ") + name;
  _note(std::string(base) + " is the same file as " + listed_base + how,
        "'" + std::string(path) + "' is the same file as '" + listed + "'" + how);
  g_free(name);
  g_free(listed_base);
  g_free(base);
}

// Reads the listed files in their order, each file once.  An entry whose
// file another entry names waits until that one is read; if that one was
// not listed, the waiting entry is read in its own right.
void _load_matrices(MEventList *files, const char *suffix) {
  const std::vector<guint> owners = _file_owners(files);
  std::vector<gint64> listedAs(owners.size(), -1); // per owner: the entry read
  for (guint k = 0; k < owners.size(); k++)
    if (owners[k] == k && _load_matrix(static_cast<const char *>(m_list_get(files, k)), suffix))
      listedAs[k] = k;
  for (guint k = 0; k < owners.size(); k++) {
    if (owners[k] == k)
      continue;
    const auto *path = static_cast<const char *>(m_list_get(files, k));
    const gint64 listed = listedAs[owners[k]];
    if (listed >= 0)
      _note_same_file(
          path, static_cast<const char *>(m_list_get(files, static_cast<guint>(listed))), suffix);
    else if (_load_matrix(path, suffix))
      listedAs[owners[k]] = k;
  }
}

// Removes the temporary files that an interrupted store left in the
// matrices directory; once per run, before the first listing.
void _sweep_temporary_files(void) {
  if (_swept)
    return;
  _swept = true;
  const char *directory = prop_get_matrices_directory();
  GDir *dir = directory != nullptr ? g_dir_open(directory, 0, nullptr) : nullptr;
  if (dir == nullptr)
    return;
  while (const char *entry = g_dir_read_name(dir)) {
    if (!m_matrix_is_temporary_name(entry))
      continue;
    char *path = g_build_filename(directory, entry, nullptr);
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode))
      g_unlink(path);
    g_free(path);
  }
  g_dir_close(dir);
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
  m_list_clear(_matrices);
  g_ptr_array_set_size(_loadNotes, 0);
}

void _on_active_semiring_has_changed(void) {
  MSemiring *semiring = m_semirings_get_selected();
  if (semiring == nullptr) {
    _set_selecting_possible(0);
    return;
  }
  // Plug-ins called outside a computation make matrices of the selection.
  m_matrix_bind(semiring, prop_get_max_matrix_size());
  _sweep_temporary_files();
  g_ptr_array_set_size(_loadNotes, 0);
  char *suffix = g_strconcat(".", semiring->id, ".matrix", nullptr);
  MEventList *files = m_list_file_paths(prop_get_matrices_directory(), suffix);
  _load_matrices(files, suffix);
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
  if (MMatrix *matrix = m_matrix_new())
    m_list_add(_matrices, matrix);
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
  MSemiring *semiring = m_semirings_get_selected();
  if (semiring == nullptr || prop_get_matrices_directory() == nullptr)
    return M_MATRIX_NAME_ALLOWED;
  // Any entry counts, a dangling symbolic link included.
  char *file = g_strconcat(name, ".", semiring->id, ".matrix", nullptr);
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
  if (_matrices != nullptr)
    m_list_foreach(_matrices, _store_matrix, nullptr);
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
