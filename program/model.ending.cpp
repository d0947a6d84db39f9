// Storing what Quit would store when the session ends or the display goes.
#include "model.ending.h"

#include "model.matrices.h"
#include "model.matrix.h"
#include "model.store.h"
#include "model.text.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include <glib/gstdio.h>

namespace {

// The note file beside the directory of kept edits.
char *_note_path(void) {
  char *directory = m_ending_kept_directory();
  char *note = g_strconcat(directory, ".note", nullptr);
  g_free(directory);
  return note;
}

void _report(const std::string &message) {
  const char *program = g_get_prgname();
  char *shown = m_text_escape_controls(message.c_str());
  g_printerr("%s: %s\n", program != nullptr ? program : "quorlane", shown);
  g_free(shown);
}

// Writes the matrix into the kept directory under its file's base name, or
// the first free BASE.2, BASE.3, ... when an earlier copy holds the name.
// The copy's path (transfer full), or NULL with error.
char *_write_copy(MMatrix *matrix, const char *file, GError **error) {
  char *directory = m_ending_kept_directory();
  char *copy = nullptr;
  if (g_mkdir_with_parents(directory, 0700) != 0) {
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(errno), "'%s' cannot be made: %s",
                directory, g_strerror(errno));
    g_free(directory);
    return nullptr;
  }
  char *base = g_path_get_basename(file);
  for (guint k = 1; copy == nullptr; k++) {
    char *name = k == 1 ? g_strdup(base) : g_strdup_printf("%s.%u", base, k);
    char *candidate = g_build_filename(directory, name, nullptr);
    g_free(name);
    GError *failure = nullptr;
    if (m_matrix_store_checked(matrix, candidate, M_MATRIX_STORE_NEW, &failure)) {
      copy = candidate;
      break;
    }
    g_free(candidate);
    const bool taken = g_error_matches(failure, M_MATRIX_ERROR, M_MATRIX_ERROR_EXISTS);
    if (!taken || k >= 1000) {
      g_propagate_error(error, failure);
      break;
    }
    g_error_free(failure);
  }
  g_free(base);
  g_free(directory);
  return copy;
}

// Appends one line to the note for the next start; the note is written
// whole each time, so a kill between two matrices keeps the earlier lines.
void _add_to_note(const std::string &line) {
  char *note = _note_path();
  gchar *old = nullptr;
  gsize length = 0;
  std::string text;
  if (g_file_get_contents(note, &old, &length, nullptr))
    text.assign(old, length);
  g_free(old);
  text += line + "\n";
  GError *error = nullptr;
  if (!m_store_write(note, text.data(), text.size(), 0, &error)) {
    _report(error->message);
    g_error_free(error);
  }
  g_free(note);
}

// Keeps the edit of one matrix that Quit would have asked about.
bool _keep(const MMatrixUnsaved *unsaved) {
  GError *error = nullptr;
  char *copy = _write_copy(unsaved->matrix, unsaved->path, &error);
  if (copy == nullptr) {
    _report(std::string(unsaved->matrix->name) + ": the edit is lost: " + error->message);
    g_error_free(error);
    return false;
  }
  _report(std::string(unsaved->reason) + "; the edit was kept in '" + copy + "'");
  _add_to_note(std::string(unsaved->matrix->name) + ": '" + copy + "' (" + unsaved->reason + ")");
  m_matrices_discard_changes(unsaved->matrix);
  g_free(copy);
  return true;
}

} // namespace

guint m_ending_store_unattended(void) {
  m_matrices_store_changed();
  // The failures were reported on standard error as they happened; the
  // copies below take the place of the questions.
  g_strfreev(m_matrices_take_store_failures());
  const GPtrArray *unsaved = m_matrices_get_unsaved();
  guint kept = 0;
  for (guint k = 0; unsaved != nullptr && k < unsaved->len; k++)
    if (_keep(static_cast<const MMatrixUnsaved *>(g_ptr_array_index(unsaved, k))))
      kept++;
  return kept;
}

char *m_ending_kept_directory(void) {
  char *recovery = m_store_recovery_directory();
  char *state = g_path_get_dirname(recovery);
  char *kept = g_build_filename(state, "unsaved", nullptr);
  g_free(state);
  g_free(recovery);
  return kept;
}

char *m_ending_take_note(void) {
  char *note = _note_path();
  gchar *text = nullptr;
  struct stat info;
  // Bounded: a note holds a line per matrix of one collection.
  if (stat(note, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < 1 << 20 &&
      g_file_get_contents(note, &text, nullptr, nullptr)) {
    g_unlink(note);
    g_strchomp(text);
    if (text[0] == '\0')
      g_clear_pointer(&text, g_free);
  }
  g_free(note);
  return text;
}
