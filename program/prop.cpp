// The settings (settings.xml, the user's settings file and overrides), the
// language table behind _T, and the preparation of the matrices directory.
#include "prop.h"

#include "model.h"
#include "model.store.h"
#include "model.xml.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <glib/gstdio.h>
#include <string>

namespace {

MXmlNode *prop[2] = {nullptr, nullptr};
// The user's own settings file, named by the installed "user_settings" item;
// its items come before those of the installed settings.xml.
MXmlNode *_userSettings = nullptr;
char *_matrices_directory = nullptr;
// The program directory the settings were read from, from which the
// matrices directory is prepared: at prop_initialize, or when it is first
// asked for after prop_defer_matrices_directory.
char *_programDirectory = nullptr;
bool _deferMatricesDirectory = false;
const char *_matrix_highlight_color = PROP_DEFAULT_HIGHLIGHT_COLOR;
GHashTable *_overrides = nullptr; // key -> value, both owned
// The user setting of the grids' row and column headers.
const char *const _gridHeadersKey = "grid_headers";
const char *const _decimalsKey = "decimals";
char *_settingsProblem = nullptr; // why an existing settings.xml was not read
// Values written to the user's settings file while the program runs: key
// (owned) -> value (held in _writtenValues, so that a value once handed
// out stays valid until prop_clean_up even when the key is written again).
GHashTable *_written = nullptr;
GPtrArray *_writtenValues = nullptr;
// Trees of the user's settings file replaced by a newer reading; kept
// until prop_clean_up for the same reason.
GPtrArray *_retiredTrees = nullptr;

// A maximum size as read from its text, and how.
struct SizeReading {
  guint32 size = 0;
  bool fellBack = false; // the text is no plain unsigned number
  bool lowered = false;  // the number was above the limit
};

// A decimal unsigned number that fills the whole text; the fallback for
// anything else.  No text at all gives 0.
//
// Every matrix is allocated at the maximum size in both dimensions, the
// window shows two grids of that size side by side, and the texts of some
// semirings grow about fourfold with every pivot, so the value is bounded:
// a value above the limit, or one too large to convert, becomes the limit;
// a negative value, which the unsigned conversion would wrap to a huge
// number, is no size and gets the fallback.
SizeReading _read_size(const char *text, guint32 fallback) {
  if (text == nullptr)
    return {};
  const char *digits = text;
  while (g_ascii_isspace(*digits))
    digits++;
  char *end = nullptr;
  errno = 0;
  unsigned long value = strtoul(text, &end, 10);
  if (end == text || *end != '\0' || *digits == '-')
    return {fallback, true, false};
  if (errno == ERANGE || value > PROP_MAX_MATRIX_SIZE_LIMIT)
    return {PROP_MAX_MATRIX_SIZE_LIMIT, false, true};
  return {static_cast<guint32>(value), false, false};
}

SizeReading _maxMatrixSize; // from "max_matrix_size"

// The value of the first item with the key that has a text, or NULL.
const char *_lookup(MXmlNode *root, const char *key) {
  if (root == nullptr)
    return nullptr;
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

// The user's settings file that the installed settings name (transfer
// full), or NULL when they name none.
char *_user_settings_path(void) {
  const char *name = _lookup(prop[PROP_SETTINGS], "user_settings");
  return name != nullptr ? g_build_filename(g_get_user_config_dir(), name, nullptr) : nullptr;
}

// Reads the user's settings file when the installed settings name one.  The
// build directory's settings.xml names none, so neither the tests nor a
// developer's build ever see the developer's own settings.  A file cut off
// while it was written is put back from its recovery copy first; a file that
// is there but cannot be read leaves the installed settings in force.
void _read_user_settings(void) {
  char *path = _user_settings_path();
  if (path != nullptr && g_file_test(path, G_FILE_TEST_EXISTS)) {
    GError *error = nullptr;
    _userSettings = m_xml_parse_checked(path, &error);
    char *copy = nullptr;
    if (_userSettings != nullptr) {
      m_store_forget_recovery(path);
    } else if (m_store_recover(path, &copy, nullptr) == M_STORE_RECOVERY_RESTORED) {
      g_printerr("quorlane: the settings file %s was cut off while being written; it was put "
                 "back from its copy %s\n",
                 path, copy);
      g_clear_error(&error);
      _userSettings = m_xml_parse_checked(path, &error);
    }
    g_free(copy);
    if (_userSettings == nullptr)
      g_printerr("quorlane: cannot read the settings file %s (%s); the installed settings apply\n",
                 path, error->message);
    g_clear_error(&error);
  }
  g_free(path);
}

// Where an item of the settings file's text lies.  The text is scanned as
// XML only as far as needed to find the root's items: comments, processing
// instructions, CDATA sections and elements of other names are passed over
// and kept byte for byte.
struct SettingsLayout {
  size_t valueFrom = std::string::npos; // the item's content, or the whole empty element
  size_t valueTo = 0;
  bool emptyElement = false;          // the item is written <item .../>
  size_t rootEnd = std::string::npos; // the root's end tag, or its "/>" when it is empty
  bool rootEmpty = false;
};

// The text of an attribute value with the five named references and the
// numeric ones replaced by their characters.
std::string _unescaped(const std::string &value) {
  std::string out;
  for (size_t k = 0; k < value.size(); k++) {
    const size_t end = value[k] == '&' ? value.find(';', k) : std::string::npos;
    if (end == std::string::npos) {
      out += value[k];
      continue;
    }
    const std::string name = value.substr(k + 1, end - k - 1);
    static const std::pair<const char *, const char *> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    bool known = false;
    for (const auto &[entity, text] : named)
      if (name == entity) {
        out += text;
        known = true;
      }
    if (!known && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const gunichar c =
          static_cast<gunichar>(strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10));
      char utf8[6];
      out.append(utf8, static_cast<size_t>(g_unichar_to_utf8(c, utf8)));
      known = true;
    }
    if (!known)
      out += value.substr(k, end - k + 1);
    k = end;
  }
  return out;
}

// The value of the attribute "key" in the start tag tag ("<item ...>").
std::string _key_of(const std::string &tag) {
  size_t k = tag.find_first_of(" \t\r\n/>");
  while (k < tag.size()) {
    k = tag.find_first_not_of(" \t\r\n", k);
    if (k == std::string::npos || tag[k] == '/' || tag[k] == '>')
      break;
    const size_t equals = tag.find('=', k);
    if (equals == std::string::npos)
      break;
    std::string name = tag.substr(k, equals - k);
    name.erase(name.find_last_not_of(" \t\r\n") + 1);
    const size_t open = tag.find_first_of("\"'", equals);
    const size_t close = open != std::string::npos ? tag.find(tag[open], open + 1) : open;
    if (close == std::string::npos)
      break;
    if (name == "key")
      return _unescaped(tag.substr(open + 1, close - open - 1));
    k = close + 1;
  }
  return {};
}

// The end of the markup that starts at from (the index after it), skipping
// the kind of markup it is; npos when it is not closed.
size_t _markup_end(const std::string &text, size_t from) {
  if (text.compare(from, 4, "<!--") == 0) {
    const size_t end = text.find("-->", from + 4);
    return end != std::string::npos ? end + 3 : end;
  }
  if (text.compare(from, 9, "<![CDATA[") == 0) {
    const size_t end = text.find("]]>", from + 9);
    return end != std::string::npos ? end + 3 : end;
  }
  if (text.compare(from, 2, "<?") == 0) {
    const size_t end = text.find("?>", from + 2);
    return end != std::string::npos ? end + 2 : end;
  }
  // A tag: the first '>' outside a quoted attribute value.
  char quote = 0;
  for (size_t k = from + 1; k < text.size(); k++) {
    if (quote != 0) {
      if (text[k] == quote)
        quote = 0;
    } else if (text[k] == '"' || text[k] == '\'') {
      quote = text[k];
    } else if (text[k] == '>') {
      return k + 1;
    }
  }
  return std::string::npos;
}

// Finds the first item of the root with the key, and the root's end.  The
// text has been read as XML already, so it is well-formed.
SettingsLayout _find_item(const std::string &text, const char *key) {
  SettingsLayout layout;
  int depth = 0;
  bool inTarget = false;
  size_t at = text.find('<');
  while (at != std::string::npos && at < text.size()) {
    const size_t end = _markup_end(text, at);
    if (end == std::string::npos)
      break;
    const bool plain = text[at + 1] != '!' && text[at + 1] != '?';
    if (plain && text[at + 1] == '/') {
      depth--;
      if (inTarget && depth == 1) {
        layout.valueTo = at;
        inTarget = false;
      }
      if (depth == 0) {
        layout.rootEnd = at;
        break;
      }
    } else if (plain) {
      const std::string tag = text.substr(at, end - at);
      const bool empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
      const size_t nameEnd = tag.find_first_of(" \t\r\n/>", 1);
      const std::string name = tag.substr(1, nameEnd - 1);
      if (depth == 0 && empty) {
        layout.rootEnd = end - 2;
        layout.rootEmpty = true;
        break;
      }
      if (depth == 1 && name == "item" && layout.valueFrom == std::string::npos &&
          _key_of(tag) == key) {
        layout.valueFrom = empty ? at : end;
        layout.valueTo = end;
        layout.emptyElement = empty;
        inTarget = !empty;
      }
      if (!empty)
        depth++;
    }
    at = text.find('<', end);
  }
  return layout;
}

// One item as the program writes it.
std::string _item_text(const char *key, const char *value) {
  char *line = g_markup_printf_escaped("<item key=\"%s\">%s</item>", key, value);
  std::string text = line;
  g_free(line);
  return text;
}

// text with the first item of the key given value, or a new item added at
// the end of the root; every other byte stays.
void _set_item(std::string &text, const char *key, const char *value) {
  const SettingsLayout layout = _find_item(text, key);
  if (layout.valueFrom != std::string::npos) {
    char *escaped = g_markup_escape_text(value, -1);
    text.replace(layout.valueFrom, layout.valueTo - layout.valueFrom,
                 layout.emptyElement ? _item_text(key, value) : std::string(escaped));
    g_free(escaped);
  } else if (layout.rootEmpty) {
    // <settings/>: the root gets a body.
    text.replace(layout.rootEnd, 2, ">\n  " + _item_text(key, value) + "\n</settings>");
  } else if (layout.rootEnd != std::string::npos) {
    // Indented like the program's own lines when the end tag starts a line.
    const bool ownLine = layout.rootEnd > 0 && text[layout.rootEnd - 1] == '\n';
    text.insert(layout.rootEnd,
                (ownLine ? "  " : "") + _item_text(key, value) + (ownLine ? "\n" : ""));
  }
}

// The text of the user's settings file with key set to value: the file's
// bytes as they are now with only that item's value changed (or the item
// added), or a new file.  Keys written earlier in this run that did not
// reach the file are added too.  FALSE, with the file left alone, when the
// file is there but does not read.
bool _user_settings_text(const char *path, const char *key, const char *value, std::string *text,
                         GError **error) {
  gchar *contents = nullptr;
  gsize length = 0;
  if (!g_file_test(path, G_FILE_TEST_EXISTS)) {
    *text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n</settings>\n";
  } else if (MXmlNode *tree = m_xml_parse_checked(path, error);
             tree != nullptr && g_file_get_contents(path, &contents, &length, error)) {
    m_xml_free(tree);
    text->assign(contents, length);
    g_free(contents);
  } else {
    if (tree != nullptr)
      m_xml_free(tree);
    return false;
  }
  if (_written != nullptr) {
    GHashTableIter iter;
    gpointer item_key, item_value;
    g_hash_table_iter_init(&iter, _written);
    while (g_hash_table_iter_next(&iter, &item_key, &item_value)) {
      const auto *written_key = static_cast<const char *>(item_key);
      if (strcmp(written_key, key) != 0 &&
          _find_item(*text, written_key).valueFrom == std::string::npos)
        _set_item(*text, written_key, static_cast<const char *>(item_value));
    }
  }
  _set_item(*text, key, value);
  return true;
}

// Copies every example matrix that the program ships in its "examples"
// directory into a matrices directory that has just been made.
void _copy_examples(const char *program_directory, const char *matrices) {
  char *examples = g_build_filename(program_directory, "examples", nullptr);
  MEventList *files = m_list_file_paths(examples, ".matrix");
  for (guint i = 0; i < m_list_length(files); i++) {
    const char *source = static_cast<const char *>(m_list_get(files, i));
    char *content = nullptr;
    gsize length = 0;
    if (!g_file_test(source, G_FILE_TEST_IS_REGULAR) ||
        !g_file_get_contents(source, &content, &length, nullptr))
      continue;
    char *name = g_path_get_basename(source);
    char *target = g_build_filename(matrices, name, nullptr);
    g_file_set_contents(target, content, static_cast<gssize>(length), nullptr);
    g_free(target);
    g_free(name);
    g_free(content);
  }
  m_free_file_list(files);
  g_free(examples);
}

// The matrices directory that the "matrices_directory" value names, made
// ready for use.  "$rest" is the program directory joined with rest, "~/rest"
// the home directory joined with rest, anything else is used unchanged.
//
// A directory in the home directory is the user's own: its missing parents
// are made too (private to the user, as for every per-user data directory),
// and a new one receives the example matrices.  Elsewhere only the last
// component is made, and failures are left to show when files are listed or
// stored.
char *_prepare_matrices_directory(const char *directory, const char *value) {
  if (value != nullptr && g_str_has_prefix(value, "~/")) {
    const char *home = g_getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
      char *matrices = g_build_filename(home, value + 2, nullptr);
      bool existed = g_file_test(matrices, G_FILE_TEST_EXISTS);
      if (g_mkdir_with_parents(matrices, 0700) == 0 && !existed)
        _copy_examples(directory, matrices);
      return matrices;
    }
    g_printerr("quorlane: HOME is not set; the matrices are kept in the program directory\n");
    value = nullptr;
  }
  char *matrices;
  if (value == nullptr) // beside the program, where a build keeps them too
    matrices = g_build_filename(directory, "matrices", nullptr);
  else if (value[0] == '$')
    matrices = g_build_filename(directory, value + 1, nullptr);
  else
    matrices = g_strdup(value);
  g_mkdir(matrices, 0755); // only the last component; failures ignored
  return matrices;
}

} // namespace

void prop_initialize(void) {
  const char *directory = m_get_application_path();
  char *path = g_build_filename(directory, "settings.xml", nullptr);
  GError *error = nullptr;
  prop[PROP_SETTINGS] = m_xml_parse_checked(path, &error);
  if (error != nullptr && !g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT))
    _settingsProblem = g_strdup(error->message);
  g_clear_error(&error);
  g_free(path);
  _read_user_settings();

  // Without a language file the joined path is the program directory, which
  // is no readable file: every text stays English.
  const char *language = prop_get(PROP_SETTINGS, "language_file");
  path = g_build_filename(directory, language, nullptr);
  prop[PROP_LANGUAGE] = m_xml_parse(path);
  g_free(path);

  _programDirectory = g_strdup(directory);
  if (!_deferMatricesDirectory)
    prop_get_matrices_directory();

  _maxMatrixSize =
      _read_size(prop_get(PROP_SETTINGS, "max_matrix_size"), PROP_MAX_MATRIX_SIZE_FALLBACK);

  const char *color = prop_get(PROP_SETTINGS, "matrix_highlight_color");
  _matrix_highlight_color = color != nullptr ? color : PROP_DEFAULT_HIGHLIGHT_COLOR;
}

void prop_defer_matrices_directory(void) {
  _deferMatricesDirectory = true;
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
  if (_retiredTrees != nullptr) {
    for (guint k = 0; k < _retiredTrees->len; k++)
      m_xml_free(static_cast<MXmlNode *>(g_ptr_array_index(_retiredTrees, k)));
    g_ptr_array_unref(_retiredTrees);
    _retiredTrees = nullptr;
  }
  if (_written != nullptr) {
    g_hash_table_destroy(_written);
    _written = nullptr;
    g_ptr_array_unref(_writtenValues);
    _writtenValues = nullptr;
  }
  if (_overrides != nullptr) {
    g_hash_table_destroy(_overrides);
    _overrides = nullptr;
  }
  for (auto &tree : prop) {
    m_xml_free(tree);
    tree = nullptr;
  }
  m_xml_free(_userSettings);
  _userSettings = nullptr;
  g_free(_matrices_directory);
  _matrices_directory = nullptr;
  g_free(_programDirectory);
  _programDirectory = nullptr;
  _deferMatricesDirectory = false;
  g_free(_settingsProblem);
  _settingsProblem = nullptr;
  _matrix_highlight_color = PROP_DEFAULT_HIGHLIGHT_COLOR;
  _maxMatrixSize = {};
}

const char *prop_get(int table, const char *key) {
  if (table < 0 || table > 1 || key == nullptr)
    return nullptr;
  if (table == PROP_SETTINGS && _overrides != nullptr) {
    if (auto *value = static_cast<const char *>(g_hash_table_lookup(_overrides, key)))
      return value;
  }
  if (table == PROP_SETTINGS && _written != nullptr) {
    if (auto *value = static_cast<const char *>(g_hash_table_lookup(_written, key)))
      return value;
  }
  if (table == PROP_SETTINGS) {
    if (const char *value = _lookup(_userSettings, key))
      return value;
  }
  return _lookup(prop[table], key);
}

const char *_T(const char *text) {
  g_return_val_if_fail(text != nullptr, "");
  const char *translation = prop_get(PROP_LANGUAGE, text);
  return translation != nullptr ? translation : text;
}

void prop_set_max_matrix_size(guint32 size) {
  _maxMatrixSize = {size, false, false};
}

const char *prop_get_language(void) {
  if (prop[PROP_LANGUAGE] == nullptr)
    return nullptr;
  const char *language = m_xml_get_attribute(prop[PROP_LANGUAGE], "lang");
  return language != nullptr && *language != '\0' ? language : nullptr;
}

const char *prop_get_matrices_directory(void) {
  if (_matrices_directory == nullptr && _programDirectory != nullptr)
    _matrices_directory = _prepare_matrices_directory(
        _programDirectory, prop_get(PROP_SETTINGS, "matrices_directory"));
  return _matrices_directory;
}

guint32 prop_get_max_matrix_size(void) {
  return _maxMatrixSize.size;
}

int prop_max_matrix_size_fell_back(void) {
  return _maxMatrixSize.fellBack;
}

int prop_max_matrix_size_was_lowered(void) {
  return _maxMatrixSize.lowered;
}

const char *prop_get_matrix_highlight_color(void) {
  return _matrix_highlight_color;
}

int prop_settings_were_read(void) {
  return prop[PROP_SETTINGS] != nullptr;
}

const char *prop_get_settings_problem(void) {
  return _settingsProblem;
}

gboolean prop_set_user_setting(const char *key, const char *value, GError **error) {
  g_return_val_if_fail(key != nullptr && value != nullptr, FALSE);
  char *path = _user_settings_path();
  if (path == nullptr) {
    g_set_error_literal(error, M_STORE_ERROR, M_STORE_ERROR_WRITE,
                        "no user settings file is named in settings.xml; the setting is kept "
                        "for this run only");
  }
  gboolean ok = FALSE;
  if (path != nullptr && _userSettings == nullptr && g_file_test(path, G_FILE_TEST_EXISTS)) {
    // What the file holds could not be read, so it cannot be kept: the file
    // is left as it is.
    g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_WRITE,
                "'%s' could not be read and is left as it is; the setting is kept for this run "
                "only",
                path);
  } else if (path != nullptr) {
    char *directory = g_path_get_dirname(path);
    g_mkdir_with_parents(directory, 0700); // a failure shows in the write
    g_free(directory);
    std::string text;
    GError *unread = nullptr;
    if (_user_settings_text(path, key, value, &text, &unread)) {
      ok = m_store_write(path, text.data(), text.size(), 0, error);
    } else {
      g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_WRITE,
                  "'%s' could not be read (%s) and is left as it is; the setting is kept for "
                  "this run only",
                  path, unread->message);
      g_error_free(unread);
    }
    // The file's items, in its order, for the next write.
    if (MXmlNode *tree = ok ? m_xml_parse(path) : nullptr) {
      if (_retiredTrees == nullptr)
        _retiredTrees = g_ptr_array_new();
      if (_userSettings != nullptr)
        g_ptr_array_add(_retiredTrees, _userSettings);
      _userSettings = tree;
    }
  }
  // The value holds for this run whether or not it reached the file.
  if (_written == nullptr) {
    _written = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, nullptr);
    _writtenValues = g_ptr_array_new_with_free_func(g_free);
  }
  char *kept = g_strdup(value);
  g_ptr_array_add(_writtenValues, kept);
  g_hash_table_replace(_written, g_strdup(key), kept);
  g_free(path);
  return ok;
}

gboolean prop_get_show_grid_headers(void) {
  return g_strcmp0(prop_get(PROP_SETTINGS, _gridHeadersKey), "true") == 0 ? TRUE : FALSE;
}

gboolean prop_set_show_grid_headers(gboolean shown, GError **error) {
  return prop_set_user_setting(_gridHeadersKey, shown ? "true" : "false", error);
}

gboolean prop_get_decimals(void) {
  return g_strcmp0(prop_get(PROP_SETTINGS, _decimalsKey), "true") == 0 ? TRUE : FALSE;
}

gboolean prop_set_decimals(gboolean decimals, GError **error) {
  return prop_set_user_setting(_decimalsKey, decimals ? "true" : "false", error);
}
