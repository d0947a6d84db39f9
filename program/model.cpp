// Start and stop of the core's modules, the program directory, and listing
// and naming plug-in files.
#include "model.h"

#include "model.algorithms.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "model.store.h"

#include <cstring>

namespace {

// Directory part of the program path given to m_initialize_plugins, owned here; null before that
// call and again after m_clean_up frees it.
char *_applicationDirectory = nullptr;

// A suffix longer than text never matches, and the length test comes first so the subtraction
// cannot wrap; an empty suffix matches every text.
bool _has_suffix(const char *text, const char *suffix) {
  size_t length = strlen(text);
  size_t suffix_length = strlen(suffix);
  return length >= suffix_length &&
         memcmp(text + length - suffix_length, suffix, suffix_length) == 0;
}

} // namespace

void m_initialize_plugins(const char *program_path) {
  // A null program_path counts as empty, and g_path_get_dirname then yields ".", so the directory
  // is never null after this.
  _applicationDirectory = g_path_get_dirname(program_path != nullptr ? program_path : "");
  m_store_initialize();
  m_algorithms_initialize();
  m_semirings_initialize();
}

void m_initialize(const char *program_path) {
  m_initialize_plugins(program_path);
  m_matrices_initialize();
  m_computation_initialize();
}

// Stops computation, matrices, semirings and algorithms in the reverse of the order m_initialize
// starts them, so each module goes before those it was started after.
void m_clean_up(void) {
  m_computation_clean_up();
  m_matrices_clean_up();
  m_semirings_clean_up();
  m_algorithms_clean_up();
  g_free(_applicationDirectory);
  _applicationDirectory = nullptr;
}

const char *m_get_application_path(void) {
  return _applicationDirectory;
}

// Builds each path from the UTF-8 form of the entry's name, in the order the directory yields
// them. An unopenable directory gives an empty list, and names that fail conversion are skipped.
// The caller frees the list with m_free_file_list.
MEventList *m_list_file_paths(const char *directory, const char *suffix) {
  g_return_val_if_fail(directory != nullptr && suffix != nullptr, m_list_new());
  MEventList *list = m_list_new();
  GDir *dir = g_dir_open(directory, 0, nullptr);
  if (dir == nullptr)
    return list;
  while (const char *entry = g_dir_read_name(dir)) {
    char *name = g_filename_to_utf8(entry, -1, nullptr, nullptr, nullptr);
    if (name == nullptr)
      continue;
    if (_has_suffix(name, suffix))
      m_list_add(list, g_build_filename(directory, name, nullptr));
    g_free(name);
  }
  g_dir_close(dir);
  return list;
}

// The name ends before the first dot after the component's first character: "/a/b/graph.txt.bak"
// gives "graph", ".hidden.txt" gives ".hidden", and "dir/" gives "".
char *m_extract_name(const char *path) {
  g_return_val_if_fail(path != nullptr, nullptr);
  const char *component = strrchr(path, G_DIR_SEPARATOR);
  component = component != nullptr ? component + 1 : path;
  // A leading dot belongs to the name.
  const char *dot = component[0] != '\0' ? strchr(component + 1, '.') : nullptr;
  return dot != nullptr ? g_strndup(component, dot - component) : g_strdup(component);
}

// Frees every path the list holds before the list itself, matching what m_list_file_paths puts in
// it.
void m_free_file_list(MEventList *list) {
  m_list_foreach(
      list, [](gpointer item, gpointer) { g_free(item); }, nullptr);
  m_list_free(list);
}
