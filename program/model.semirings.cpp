#include "model.semirings.h"

#include "model.algorithms.h"
#include "model.h"
#include "model.xml.h"

#include <cstring>
#include <gmodule.h>

namespace {

MEventList *_allSemirings = nullptr;
MEventList *_suitableSemirings = nullptr;
int _isSelectingPossible = 0;

void _free_semiring(MSemiring *semiring) {
  if (semiring == nullptr)
    return;
  g_free(semiring->id);
  g_free(semiring->name);
  g_free(semiring->description);
  if (semiring->module != nullptr)
    g_module_close(semiring->module);
  g_free(semiring);
}

bool _load_semiring_info(MSemiring *semiring, MXmlNode *root) {
  if (root == nullptr)
    return false;
  const char *name = m_xml_get_attribute(root, "name");
  if (name == nullptr)
    return false;
  MXmlNode *description = m_xml_get_next_child(root, "description", nullptr);
  const char *content = description != nullptr ? m_xml_get_content(description) : nullptr;
  if (content == nullptr)
    return false;
  semiring->name = g_strdup(name);
  semiring->description = g_strdup(content);
  return true;
}

// A plug-in that left an operation empty would crash the first caller.
bool _has_all_operations(const MSemiring *s) {
  return s->zero && s->one && s->star && s->add && s->mult && s->equals && s->copy &&
         s->from_string && s->to_string && s->release;
}

// Loads one plug-in; takes ownership of path.
void _load_semiring(char *path) {
  auto *semiring = g_new0(MSemiring, 1);
  semiring->module = g_module_open(path, G_MODULE_BIND_LAZY);
  gpointer entry = nullptr;
  if (semiring->module == nullptr ||
      !g_module_symbol(semiring->module, M_SEMIRING_ENTRY_POINT, &entry) || entry == nullptr) {
    _free_semiring(semiring);
    g_free(path);
    return;
  }
  reinterpret_cast<MSemiringInitialize>(entry)(semiring);
  semiring->id = m_extract_name(path);

  char *info_path = g_strconcat(path, ".info", nullptr);
  MXmlNode *root = m_xml_parse(info_path);
  g_free(info_path);
  g_free(path);
  bool complete = _load_semiring_info(semiring, root) && _has_all_operations(semiring);
  m_xml_free(root);
  if (complete)
    m_list_add(_allSemirings, semiring);
  else
    _free_semiring(semiring);
}

bool _filter_semiring(MSemiring *semiring, MAlgorithm *algorithm) {
  if (algorithm->accepts == nullptr || algorithm->accepts[0] == nullptr)
    return true;
  for (char **accepted = algorithm->accepts; *accepted != nullptr; accepted++) {
    if (strcmp(*accepted, semiring->id) == 0)
      return true;
  }
  return false;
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
  char *directory = g_build_filename(m_get_application_path(), "semirings", nullptr);
  MEventList *files = m_load_file_list(directory, ".semiring");
  g_free(directory);
  m_list_foreach(
      files, [](gpointer path, gpointer) { _load_semiring(static_cast<char *>(path)); }, nullptr);
  m_list_free(files);
  m_algorithms_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_active_algorithm_has_changed);
}

void m_semirings_clean_up(void) {
  if (_allSemirings == nullptr)
    return;
  m_list_foreach(
      _allSemirings,
      [](gpointer item, gpointer) { _free_semiring(static_cast<MSemiring *>(item)); }, nullptr);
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

guint m_semirings_all_length(void) { return m_list_length(_allSemirings); }

MSemiring *m_semirings_all_get(guint index) {
  return static_cast<MSemiring *>(m_list_get(_allSemirings, index));
}
