// The algorithm registry: loads the algorithm plug-ins in name order and
// keeps the user's selection among them.
#include "model.algorithms.h"

#include "model.h"
#include "model.matrix.h"
#include "model.plugins.h"

namespace {

// The plug-ins loaded at start-up, before they are put in order.
std::vector<gpointer> _loaded;

MEventList *_algorithms = nullptr;

// Loads one plug-in; takes ownership of path.  A refused plug-in is
// dropped with one line on standard error.
void _load_algorithm(char *path) {
  MAlgorithm *algorithm = m_plugins_load_algorithm(path, m_matrix_get_functions(), nullptr);
  if (algorithm != nullptr)
    _loaded.push_back(algorithm);
  else
    m_plugins_report_refused(path);
  g_free(path);
}

} // namespace

void m_algorithms_initialize(void) {
  _algorithms = m_list_new();
  MEventList *files = m_plugins_find(m_get_application_path(), "algorithms", ".algorithm");
  // Each path is handed over to the loader, which frees it.
  m_list_foreach(
      files, [](gpointer path, gpointer) { _load_algorithm(static_cast<char *>(path)); }, nullptr);
  m_list_free(files);
  // The dialogs and the listings show the names.
  m_plugins_sort_by_name(_loaded, [](gpointer entry) -> const char * {
    auto *algorithm = static_cast<MAlgorithm *>(entry);
    return algorithm->name != nullptr ? algorithm->name : algorithm->id;
  });
  for (gpointer algorithm : _loaded)
    m_list_add(_algorithms, algorithm);
  _loaded.clear();
}

void m_algorithms_clean_up(void) {
  if (_algorithms == nullptr)
    return;
  m_list_foreach(
      _algorithms,
      [](gpointer item, gpointer) { m_plugins_free_algorithm(static_cast<MAlgorithm *>(item)); },
      nullptr);
  m_list_free(_algorithms);
  _algorithms = nullptr;
}

guint m_algorithms_length(void) {
  return m_list_length(_algorithms);
}

MAlgorithm *m_algorithms_get(guint index) {
  return static_cast<MAlgorithm *>(m_list_get(_algorithms, index));
}

void m_algorithms_select(gint32 index) {
  m_list_set_active_item(_algorithms, index);
}

MAlgorithm *m_algorithms_get_selected(void) {
  return static_cast<MAlgorithm *>(m_list_get_active_item(_algorithms));
}

void m_algorithms_add_hook(int event, MHook hook) {
  m_list_add_hook(_algorithms, event, hook);
}
