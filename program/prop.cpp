#include "prop.h"

#include "model.h"
#include "model.xml.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <glib/gstdio.h>

namespace {

MXmlNode *prop[2] = {nullptr, nullptr};
char *_matrices_directory = nullptr;
guint32 _max_matrix_size = 0;
const char *_matrix_highlight_color = PROP_DEFAULT_HIGHLIGHT_COLOR;
GHashTable *_overrides = nullptr; // key -> value, both owned

// A decimal unsigned number that fills the whole text; the fallback for
// anything else.  No text at all gives 0.
//
// Every matrix is allocated at the maximum size in both dimensions, the
// window shows two grids of that size side by side, and the texts of some
// semirings grow about fourfold with every pivot, so the value is bounded:
// a value above the limit, or one too large to convert, becomes the limit;
// a negative value, which the unsigned conversion would wrap to a huge
// number, is no size and gets the fallback.
guint32 _string_to_uint(const char *text, guint32 fallback) {
  if (text == nullptr)
    return 0;
  const char *digits = text;
  while (g_ascii_isspace(*digits))
    digits++;
  char *end = nullptr;
  errno = 0;
  unsigned long value = strtoul(text, &end, 10);
  if (end == text || *end != '\0')
    return fallback;
  if (*digits == '-')
    return fallback;
  if (errno == ERANGE || value > PROP_MAX_MATRIX_SIZE_LIMIT)
    return PROP_MAX_MATRIX_SIZE_LIMIT;
  return static_cast<guint32>(value);
}

} // namespace

void prop_initialize(void) {
  const char *directory = m_get_application_path();
  char *path = g_build_filename(directory, "settings.xml", nullptr);
  prop[PROP_SETTINGS] = m_xml_parse(path);
  g_free(path);

  // Without a language file the joined path is the program directory, which
  // is no readable file: every text stays English.
  const char *language = prop_get(PROP_SETTINGS, "language_file");
  path = g_build_filename(directory, language, nullptr);
  prop[PROP_LANGUAGE] = m_xml_parse(path);
  g_free(path);

  // A missing setting puts the matrices beside the program, as the shipped
  // settings do.
  const char *matrices = prop_get(PROP_SETTINGS, "matrices_directory");
  if (matrices == nullptr)
    _matrices_directory = g_build_filename(directory, "matrices", nullptr);
  else if (matrices[0] == '$')
    _matrices_directory = g_build_filename(directory, matrices + 1, nullptr);
  else
    _matrices_directory = g_strdup(matrices);
  g_mkdir(_matrices_directory, 0755); // only the last component; failures ignored

  _max_matrix_size =
      _string_to_uint(prop_get(PROP_SETTINGS, "max_matrix_size"), PROP_MAX_MATRIX_SIZE_FALLBACK);

  const char *color = prop_get(PROP_SETTINGS, "matrix_highlight_color");
  _matrix_highlight_color = color != nullptr ? color : PROP_DEFAULT_HIGHLIGHT_COLOR;
}

void prop_set_override(const char *key, const char *value) {
  if (_overrides == nullptr)
    _overrides = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  if (value != nullptr)
    g_hash_table_replace(_overrides, g_strdup(key), g_strdup(value));
  else
    g_hash_table_remove(_overrides, key);
}

void prop_clean_up(void) {
  if (_overrides != nullptr) {
    g_hash_table_destroy(_overrides);
    _overrides = nullptr;
  }
  for (auto &tree : prop) {
    m_xml_free(tree);
    tree = nullptr;
  }
  g_free(_matrices_directory);
  _matrices_directory = nullptr;
  _matrix_highlight_color = PROP_DEFAULT_HIGHLIGHT_COLOR;
}

const char *prop_get(int table, const char *key) {
  if (table < 0 || table > 1 || key == nullptr)
    return nullptr;
  if (table == PROP_SETTINGS && _overrides != nullptr) {
    if (auto *value = static_cast<const char *>(g_hash_table_lookup(_overrides, key)))
      return value;
  }
  if (prop[table] == nullptr)
    return nullptr;
  MXmlNode *root = prop[table];
  for (MXmlNode *item = m_xml_get_next_child(root, "item", nullptr); item != nullptr;
       item = m_xml_get_next_child(root, "item", item)) {
    const char *item_key = m_xml_get_attribute(item, "key");
    if (item_key == nullptr || strcmp(item_key, key) != 0)
      continue;
    MXmlNode *value = m_xml_get_child(item, 0);
    if (value != nullptr)
      return m_xml_get_name(value);
  }
  return nullptr;
}

const char *_T(const char *text) {
  const char *translation = prop_get(PROP_LANGUAGE, text);
  return translation != nullptr ? translation : text;
}

void prop_set_max_matrix_size(guint32 size) {
  _max_matrix_size = size;
}

const char *prop_get_matrices_directory(void) {
  return _matrices_directory;
}

guint32 prop_get_max_matrix_size(void) {
  return _max_matrix_size;
}

const char *prop_get_matrix_highlight_color(void) {
  return _matrix_highlight_color;
}
