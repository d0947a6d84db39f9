#include "model.xml.h"

#include <cstring>
#include <sys/stat.h>

namespace {

struct ParseState {
  MXmlNode *current = nullptr;
  MXmlNode *root = nullptr;
  guint nodes = 0; // made so far
};

// Counts one more node; false, with the parse failing, beyond the bound.
bool _count_node(ParseState *state, GError **error) {
  if (++state->nodes <= M_XML_MAX_NODES)
    return true;
  g_set_error_literal(error, M_XML_ERROR, M_XML_ERROR_TOO_MANY_NODES, "too many nodes");
  return false;
}

MXmlNode *_new_element(const char *name, MXmlNode *parent) {
  auto *node = g_new0(MXmlNode, 1);
  node->type = M_XML_ELEMENT;
  node->name = g_strdup(name);
  node->parent = parent;
  node->children = m_list_new();
  node->attributes = m_list_new();
  return node;
}

void _start(GMarkupParseContext *, const gchar *element_name, const gchar **attribute_names,
            const gchar **attribute_values, gpointer user_data, GError **error) {
  auto *state = static_cast<ParseState *>(user_data);
  if (!_count_node(state, error))
    return;
  MXmlNode *node = _new_element(element_name, state->current);
  for (int i = 0; attribute_names[i] != nullptr && attribute_values[i] != nullptr; i++) {
    m_list_add(node->attributes, g_strdup(attribute_names[i]));
    m_list_add(node->attributes, g_strdup(attribute_values[i]));
  }
  if (state->current != nullptr)
    m_list_add(state->current->children, node);
  else
    state->root = node;
  state->current = node;
}

void _end(GMarkupParseContext *, const gchar *, gpointer user_data, GError **) {
  auto *state = static_cast<ParseState *>(user_data);
  // The current node never moves above the root.
  if (state->current != nullptr && state->current->parent != nullptr)
    state->current = state->current->parent;
}

void _text(GMarkupParseContext *, const gchar *text, gsize length, gpointer user_data,
           GError **error) {
  auto *state = static_cast<ParseState *>(user_data);
  gsize start = 0;
  while (start < length && g_ascii_isspace(text[start]))
    start++;
  if (start == length || state->current == nullptr)
    return;
  if (!_count_node(state, error))
    return;
  auto *node = g_new0(MXmlNode, 1);
  node->type = M_XML_TEXT;
  node->name = g_strndup(text + start, length - start);
  node->parent = state->current;
  m_list_add(state->current->children, node);
}

constexpr GMarkupParser _parser = {_start, _end, _text, nullptr, nullptr};

// The whole file as UTF-8 text, or none when it cannot be read, is not
// UTF-8 or is longer than M_XML_MAX_FILE_BYTES.  A regular file that is too
// long is refused before reading; the read itself stops at the bound too,
// since the file may grow meanwhile or be a pipe.  The reason goes to error.
GString *_read_file(const char *path, GError **error) {
  GIOChannel *channel = g_io_channel_new_file(path, "r", error);
  if (channel == nullptr)
    return nullptr;
  struct stat info;
  if (fstat(g_io_channel_unix_get_fd(channel), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<guint64>(info.st_size) > M_XML_MAX_FILE_BYTES) {
    g_io_channel_unref(channel);
    g_set_error(error, M_XML_ERROR, M_XML_ERROR_TOO_LARGE, "longer than %u bytes",
                static_cast<guint>(M_XML_MAX_FILE_BYTES));
    return nullptr;
  }
  GString *content = g_string_new(nullptr);
  gchar chunk[64 * 1024];
  GIOStatus status;
  GError *read_error = nullptr;
  do {
    gsize got = 0;
    // The channel's encoding is UTF-8: text that is not makes this fail.
    status = g_io_channel_read_chars(channel, chunk, sizeof chunk, &got, &read_error);
    g_string_append_len(content, chunk, static_cast<gssize>(got));
  } while (status == G_IO_STATUS_NORMAL && content->len <= M_XML_MAX_FILE_BYTES);
  g_io_channel_unref(channel);
  if (status != G_IO_STATUS_EOF || content->len > M_XML_MAX_FILE_BYTES) {
    if (read_error != nullptr && read_error->domain == G_CONVERT_ERROR)
      g_set_error_literal(error, M_XML_ERROR, M_XML_ERROR_NOT_UTF8, "not UTF-8 text");
    else if (read_error != nullptr)
      g_propagate_error(error, g_steal_pointer(&read_error));
    else
      g_set_error(error, M_XML_ERROR, M_XML_ERROR_TOO_LARGE, "longer than %u bytes",
                  static_cast<guint>(M_XML_MAX_FILE_BYTES));
    g_clear_error(&read_error);
    g_string_free(content, TRUE);
    return nullptr;
  }
  return content;
}

} // namespace

G_DEFINE_QUARK(m_xml_error_quark, m_xml_error)

MXmlNode *m_xml_parse(const char *path) {
  return m_xml_parse_checked(path, nullptr);
}

MXmlNode *m_xml_parse_checked(const char *path, GError **error) {
  GString *content = _read_file(path, error);
  if (content == nullptr)
    return nullptr;
  gchar *buffer = content->str;
  gsize length = content->len;
  // Editors on some systems begin a UTF-8 file with a byte order mark; it is
  // no part of the document.
  if (length >= 3 && memcmp(buffer, "\xEF\xBB\xBF", 3) == 0) {
    buffer += 3;
    length -= 3;
  }
  ParseState state;
  GMarkupParseContext *context =
      g_markup_parse_context_new(&_parser, static_cast<GMarkupParseFlags>(0), &state, nullptr);
  // The end of the input is signalled too, so that a document that stops
  // while elements are still open is rejected instead of yielding a part.
  gboolean ok = g_markup_parse_context_parse(context, buffer, static_cast<gssize>(length), error) &&
                g_markup_parse_context_end_parse(context, error);
  g_markup_parse_context_free(context);
  g_string_free(content, TRUE);
  if (!ok) {
    m_xml_free(state.root);
    return nullptr;
  }
  return state.root;
}

void m_xml_free(MXmlNode *node) {
  if (node == nullptr)
    return;
  // Iterative, so that deeply nested documents cannot exhaust the stack.
  GPtrArray *pending = g_ptr_array_new();
  g_ptr_array_add(pending, node);
  while (pending->len > 0) {
    auto *current = static_cast<MXmlNode *>(g_ptr_array_steal_index(pending, pending->len - 1));
    g_free(current->name);
    if (current->attributes != nullptr) {
      m_list_foreach(
          current->attributes, [](gpointer item, gpointer) { g_free(item); }, nullptr);
      m_list_free(current->attributes);
    }
    if (current->children != nullptr) {
      m_list_foreach(
          current->children,
          [](gpointer item, gpointer all) { g_ptr_array_add(static_cast<GPtrArray *>(all), item); },
          pending);
      m_list_free(current->children);
    }
    g_free(current);
  }
  g_ptr_array_free(pending, TRUE);
}

gint32 m_xml_get_type(MXmlNode *node) {
  return node->type;
}

const char *m_xml_get_name(MXmlNode *node) {
  return node->name;
}

const char *m_xml_get_attribute(MXmlNode *node, const char *name) {
  if (node->attributes == nullptr)
    return nullptr;
  guint length = m_list_length(node->attributes);
  for (guint i = 0; i + 1 < length; i += 2) {
    if (strcmp(static_cast<const char *>(m_list_get(node->attributes, i)), name) == 0)
      return static_cast<const char *>(m_list_get(node->attributes, i + 1));
  }
  return nullptr;
}

MXmlNode *m_xml_get_parent(MXmlNode *node) {
  return node->parent;
}

guint m_xml_get_number_of_children(MXmlNode *node) {
  return node->children != nullptr ? m_list_length(node->children) : 0;
}

MXmlNode *m_xml_get_child(MXmlNode *node, guint index) {
  if (node->children == nullptr)
    return nullptr;
  return static_cast<MXmlNode *>(m_list_get(node->children, index));
}

MXmlNode *m_xml_get_next_child(MXmlNode *node, const char *name, MXmlNode *after) {
  guint count = m_xml_get_number_of_children(node);
  for (guint i = 0; i < count; i++) {
    MXmlNode *child = m_xml_get_child(node, i);
    if (name != nullptr && g_ascii_strcasecmp(child->name, name) != 0)
      continue;
    if (after == nullptr)
      return child;
    if (child == after)
      after = nullptr;
  }
  return nullptr;
}

const char *m_xml_get_content(MXmlNode *node) {
  MXmlNode *first = m_xml_get_child(node, 0);
  return first != nullptr && first->type == M_XML_TEXT ? first->name : nullptr;
}
