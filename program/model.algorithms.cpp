#include "model.algorithms.h"

#include "model.h"
#include "model.matrix.h"
#include "model.xml.h"

#include <gmodule.h>

namespace {

MEventList *_algorithms = nullptr;
MMatrixFunctions _matrixFunctions = {nullptr, nullptr, nullptr};

void _free_algorithm(MAlgorithm *algorithm) {
  if (algorithm == nullptr)
    return;
  g_free(algorithm->id);
  g_free(algorithm->name);
  g_free(algorithm->description);
  g_free(algorithm->code);
  g_strfreev(algorithm->accepts);
  if (algorithm->module != nullptr)
    g_module_close(algorithm->module);
  g_free(algorithm);
}

// Fills the descriptive fields from the description file; false at the
// first missing piece.  What was stored before a failure is freed with the
// record.
bool _load_algorithm_info(MAlgorithm *algorithm, MXmlNode *root) {
  if (root == nullptr)
    return false;
  const char *name = m_xml_get_attribute(root, "name");
  if (name == nullptr)
    return false;
  algorithm->name = g_strdup(name);

  MXmlNode *description = m_xml_get_next_child(root, "description", nullptr);
  const char *content = description != nullptr ? m_xml_get_content(description) : nullptr;
  if (content == nullptr)
    return false;
  algorithm->description = g_strdup(content);

  algorithm->accepts = g_new0(char *, m_xml_get_number_of_children(root) + 1);
  guint count = 0;
  for (MXmlNode *accepts = m_xml_get_next_child(root, "accepts", nullptr); accepts != nullptr;
       accepts = m_xml_get_next_child(root, "accepts", accepts)) {
    const char *semiring = m_xml_get_attribute(accepts, "semiring");
    if (semiring == nullptr)
      return false;
    algorithm->accepts[count++] = g_strdup(semiring);
  }

  MXmlNode *code = m_xml_get_next_child(root, "code", nullptr);
  content = code != nullptr ? m_xml_get_content(code) : nullptr;
  if (content == nullptr)
    return false;
  algorithm->code = g_strdup(content);
  return true;
}

// Loads one plug-in; takes ownership of path.
void _load_algorithm(char *path) {
  auto *algorithm = g_new0(MAlgorithm, 1);
  algorithm->module = g_module_open(path, G_MODULE_BIND_LAZY);
  gpointer entry = nullptr;
  if (algorithm->module == nullptr ||
      !g_module_symbol(algorithm->module, M_ALGORITHM_ENTRY_POINT, &entry) || entry == nullptr) {
    _free_algorithm(algorithm);
    g_free(path);
    return;
  }
  reinterpret_cast<MAlgorithmInitialize>(entry)(algorithm, &_matrixFunctions);
  algorithm->id = m_extract_name(path);

  char *info_path = g_strconcat(path, ".info", nullptr);
  MXmlNode *root = m_xml_parse(info_path);
  g_free(info_path);
  g_free(path);
  // A plug-in must also have filled in all three entries to be usable.
  bool complete = _load_algorithm_info(algorithm, root) && algorithm->compute != nullptr &&
                  algorithm->prepare != nullptr && algorithm->compute_next_step != nullptr;
  m_xml_free(root);
  if (complete)
    m_list_add(_algorithms, algorithm);
  else
    _free_algorithm(algorithm);
}

} // namespace

void m_algorithms_initialize(void) {
  _algorithms = m_list_new();
  _matrixFunctions.matrix_new = m_matrix_new;
  _matrixFunctions.matrix_copy = m_matrix_copy;
  _matrixFunctions.matrix_free = m_matrix_free;
  char *directory = g_build_filename(m_get_application_path(), "algorithms", nullptr);
  MEventList *files = m_load_file_list(directory, ".algorithm");
  g_free(directory);
  // Each path is handed over to the loader, which frees it.
  m_list_foreach(
      files, [](gpointer path, gpointer) { _load_algorithm(static_cast<char *>(path)); }, nullptr);
  m_list_free(files);
}

void m_algorithms_clean_up(void) {
  if (_algorithms == nullptr)
    return;
  m_list_foreach(
      _algorithms,
      [](gpointer item, gpointer) { _free_algorithm(static_cast<MAlgorithm *>(item)); }, nullptr);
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
