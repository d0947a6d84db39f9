// The semiring registry: every loaded semiring, the suitable ones of the
// selected algorithm with the selection among them, and the one rule for
// reading a cell text.
#include "model.semirings.h"

#include "model.algorithms.h"
#include "model.h"
#include "model.plugins.h"

#include <cstring>

namespace {

// The plug-ins loaded at start-up, before they are put in order.
std::vector<gpointer> _loaded;

MEventList *_allSemirings = nullptr;
MEventList *_suitableSemirings = nullptr;
int _isSelectingPossible = 0;

// Loads one plug-in; takes ownership of path.  A refused plug-in is
// dropped with one line on standard error.
void _load_semiring(char *path) {
  MSemiring *semiring = m_plugins_load_semiring(path, nullptr);
  if (semiring != nullptr)
    _loaded.push_back(semiring);
  else
    m_plugins_report_refused(path);
  g_free(path);
}

bool _filter_semiring(MSemiring *semiring, MAlgorithm *algorithm) {
  return m_plugins_accepts(algorithm, semiring->id);
}

void _set_selecting_possible(int value) {
  if (value == _isSelectingPossible)
    return;
  _isSelectingPossible = value;
  m_list_trigger(_suitableSemirings, M_EVENT_SELECTING_POSSIBLE_CHANGED);
}

void _on_active_algorithm_has_changed(void) {
  MAlgorithm *algorithm = m_algorithms_get_selected();
  m_list_clear(_suitableSemirings);
  if (algorithm == nullptr) {
    _set_selecting_possible(0);
    return;
  }
  guint count = m_list_length(_allSemirings);
  for (guint i = 0; i < count; i++) {
    auto *semiring = static_cast<MSemiring *>(m_list_get(_allSemirings, i));
    if (_filter_semiring(semiring, algorithm))
      m_list_add(_suitableSemirings, semiring);
  }
  _set_selecting_possible(1);
}

} // namespace

void m_semirings_initialize(void) {
  _isSelectingPossible = 0;
  _allSemirings = m_list_new();
  _suitableSemirings = m_list_new();
  MEventList *files = m_plugins_find(m_get_application_path(), "semirings", ".semiring");
  m_list_foreach(
      files, [](gpointer path, gpointer) { _load_semiring(static_cast<char *>(path)); }, nullptr);
  m_list_free(files);
  // The dialogs and the listings show the names.
  m_plugins_sort_by_name(_loaded, [](gpointer entry) -> const char * {
    auto *semiring = static_cast<MSemiring *>(entry);
    return semiring->name != nullptr ? semiring->name : semiring->id;
  });
  for (gpointer semiring : _loaded)
    m_list_add(_allSemirings, semiring);
  _loaded.clear();
  m_algorithms_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_active_algorithm_has_changed);
}

void m_semirings_clean_up(void) {
  if (_allSemirings == nullptr)
    return;
  m_list_foreach(
      _allSemirings,
      [](gpointer item, gpointer) { m_plugins_free_semiring(static_cast<MSemiring *>(item)); },
      nullptr);
  m_list_free(_allSemirings);
  m_list_free(_suitableSemirings);
  _allSemirings = nullptr;
  _suitableSemirings = nullptr;
  _isSelectingPossible = 0;
}

int m_semirings_is_selecting_possible(void) {
  return _isSelectingPossible;
}

guint m_semirings_length(void) {
  return m_list_length(_suitableSemirings);
}

MSemiring *m_semirings_get(guint index) {
  return static_cast<MSemiring *>(m_list_get(_suitableSemirings, index));
}

void m_semirings_select(gint32 index) {
  if (_isSelectingPossible)
    m_list_set_active_item(_suitableSemirings, index);
}

MSemiring *m_semirings_get_selected(void) {
  if (!_isSelectingPossible)
    return nullptr;
  return static_cast<MSemiring *>(m_list_get_active_item(_suitableSemirings));
}

gint32 m_semirings_get_selected_index(void) {
  if (!_isSelectingPossible || m_semirings_get_selected() == nullptr)
    return -1;
  return m_list_get_active_index(_suitableSemirings);
}

void m_semirings_add_hook(int event, MHook hook) {
  m_list_add_hook(_suitableSemirings, event, hook);
}

guint m_semirings_all_length(void) {
  return m_list_length(_allSemirings);
}

MSemiring *m_semirings_all_get(guint index) {
  return static_cast<MSemiring *>(m_list_get(_allSemirings, index));
}

MElement m_semiring_read_text(MSemiring *semiring, const char *text, gboolean *whole) {
  size_t length = strlen(text);
  while (length > 0 && g_ascii_isspace(text[length - 1]))
    length--;
  // The semiring sees the text without its trailing blanks, so that a text
  // it takes only whole (an "oo" of its own) is not refused for them.
  char *trimmed = text[length] != '\0' ? g_strndup(text, length) : nullptr;
  int32_t used = 0;
  MElement element = semiring->from_string(trimmed != nullptr ? trimmed : text, &used);
  g_free(trimmed);
  if (whole != nullptr)
    *whole = used > 0 && static_cast<size_t>(used) == length;
  return element;
}
