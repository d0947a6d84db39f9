// The bounded XML reader: a whole file into a tree of elements and text
// nodes, within bounds on its bytes and nodes.
#include "model.xml.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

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

void _set_too_large(GError **error) {
  g_set_error(error, M_XML_ERROR, M_XML_ERROR_TOO_LARGE, "longer than %u bytes",
              static_cast<guint>(M_XML_MAX_FILE_BYTES));
}

// Opens path for reading when it names a regular file.  The open itself
// does not wait: a pipe without a writer would block it forever, and a
// device such as /dev/zero never ends.  Returns -1 with error otherwise.
int _open_regular(const char *path, GError **error) {
  int descriptor = g_open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (descriptor < 0) {
    int number = errno;
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(number), "cannot open: %s",
                g_strerror(number));
    return -1;
  }
  struct stat info = {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool directory = S_ISDIR(info.st_mode);
    close(descriptor);
    g_set_error_literal(error, M_XML_ERROR, M_XML_ERROR_NOT_A_FILE,
                        directory ? "a directory" : "not a regular file");
    return -1;
  }
  if (static_cast<guint64>(info.st_size) > M_XML_MAX_FILE_BYTES) {
    close(descriptor);
    _set_too_large(error);
    return -1;
  }
  // Reads of a regular file wait for the disk as usual.
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

// Every byte of the open file, at most one byte beyond M_XML_MAX_FILE_BYTES
// (the file may grow while it is read).  NULL with error when a read fails.
GString *_read_bytes(int descriptor, GError **error) {
  GString *content = g_string_new(nullptr);
  gchar chunk[64 * 1024];
  while (content->len <= M_XML_MAX_FILE_BYTES) {
    ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      int number = errno;
      g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(number), "cannot read: %s",
                  g_strerror(number));
      g_string_free(content, TRUE);
      return nullptr;
    }
    if (got == 0)
      break;
    g_string_append_len(content, chunk, got);
  }
  return content;
}

// The whole file as UTF-8 text, or none when it is no regular file, cannot
// be read, holds a NUL byte, is not UTF-8 or is longer than
// M_XML_MAX_FILE_BYTES.  The reason goes to error.
GString *_read_file(const char *path, GError **error) {
  int descriptor = _open_regular(path, error);
  if (descriptor < 0)
    return nullptr;
  GString *content = _read_bytes(descriptor, error);
  close(descriptor);
  if (content == nullptr)
    return nullptr;
  if (content->len > M_XML_MAX_FILE_BYTES) {
    _set_too_large(error);
  } else if (const void *nul = memchr(content->str, '\0', content->len)) {
    const gsize offset = static_cast<const char *>(nul) - content->str;
    g_set_error(error, M_XML_ERROR, M_XML_ERROR_NUL_BYTES, "a NUL byte at byte %" G_GSIZE_FORMAT,
                offset + 1);
  } else if (!g_utf8_validate(content->str, static_cast<gssize>(content->len), nullptr)) {
    g_set_error_literal(error, M_XML_ERROR, M_XML_ERROR_NOT_UTF8, "not UTF-8 text");
  } else {
    return content;
  }
  g_string_free(content, TRUE);
  return nullptr;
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
