#include "model.matrices.h"

#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "prop.h"

#include <cstdio>

namespace {

MEventList *_matrices = nullptr;
int _isSelectingPossible = 0;

// The matrix's file: its name, its own semiring's id and ".matrix" in the
// matrices directory.
char *_matrix_file_name(MMatrix *matrix) {
  char *file = g_strconcat(matrix->name != nullptr ? matrix->name : "", ".", matrix->semiring->id,
                           ".matrix", nullptr);
  char *path = g_build_filename(prop_get_matrices_directory(), file, nullptr);
  g_free(file);
  return path;
}

void _store_matrix(gpointer item, gpointer) {
  auto *matrix = static_cast<MMatrix *>(item);
  char *path = _matrix_file_name(matrix);
  m_matrix_store(matrix, path);
  g_free(path);
}

void _free_matrix(gpointer item, gpointer) {
  m_matrix_free(static_cast<MMatrix *>(item));
}

// Writes every matrix to its file and frees it; the list keeps the dangling
// items until the caller clears or frees it.
void _store_and_free_all(void) {
  m_list_foreach(_matrices, _store_matrix, nullptr);
  m_list_foreach(_matrices, _free_matrix, nullptr);
}

void _set_selecting_possible(int value) {
  if (value == _isSelectingPossible)
    return;
  _isSelectingPossible = value;
  m_list_trigger(_matrices, M_EVENT_SELECTING_POSSIBLE_CHANGED);
}

void _load_matrix(gpointer item, gpointer) {
  auto *path = static_cast<char *>(item);
  if (MMatrix *matrix = m_matrix_load(path))
    m_list_add(_matrices, matrix);
  g_free(path);
}

void _on_semirings_selecting_possible_changed(void) {
  if (!m_semirings_is_selecting_possible())
    _set_selecting_possible(0);
}

void _on_active_semiring_will_change(void) {
  _store_and_free_all();
  m_list_clear(_matrices);
}

void _on_active_semiring_has_changed(void) {
  MSemiring *semiring = m_semirings_get_selected();
  if (semiring == nullptr) {
    _set_selecting_possible(0);
    return;
  }
  char *suffix = g_strconcat(".", semiring->id, ".matrix", nullptr);
  MEventList *files = m_load_file_list(prop_get_matrices_directory(), suffix);
  g_free(suffix);
  m_list_foreach(files, _load_matrix, nullptr);
  m_list_free(files);
  _set_selecting_possible(1);
}

} // namespace

void m_matrices_initialize(void) {
  _isSelectingPossible = 0;
  _matrices = m_list_new();
  m_semirings_add_hook(M_EVENT_SELECTING_POSSIBLE_CHANGED,
                       _on_semirings_selecting_possible_changed);
  m_semirings_add_hook(M_EVENT_ACTIVE_WILL_CHANGE, _on_active_semiring_will_change);
  m_semirings_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_active_semiring_has_changed);
}

void m_matrices_clean_up(void) {
  if (_matrices == nullptr)
    return;
  _store_and_free_all();
  m_list_free(_matrices);
  _matrices = nullptr;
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

void m_matrices_selected_modified(void) {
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
  char *path = _matrix_file_name(matrix);
  remove(path); // a file never written yet is no error
  g_free(path);
  m_matrix_free(matrix);
  m_list_remove(_matrices, index);
}

void m_matrices_add_hook(int event, MHook hook) {
  m_list_add_hook(_matrices, event, hook);
}
