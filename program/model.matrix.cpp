#include "model.matrix.h"

#include "model.h"
#include "model.semirings.h"
#include "model.store.h"
#include "model.xml.h"
#include "prop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the text of a matrix file goes: a string, a digest, or only the
// count of bytes.
struct Sink {
  GString *text = nullptr;
  GChecksum *digest = nullptr;
  guint64 bytes = 0;

  bool put(const char *text) {
    const size_t length = strlen(text);
    bytes += length;
    if (digest != nullptr)
      g_checksum_update(digest, reinterpret_cast<const guchar *>(text),
                        static_cast<gssize>(length));
    if (this->text != nullptr)
      g_string_append_len(this->text, text, static_cast<gssize>(length));
    return true;
  }
};

// Whether the reader gives back this cell text as it is: UTF-8, no markup
// character (texts are written unescaped) and something besides blanks.
bool _reads_back(const char *text) {
  if (!g_utf8_validate(text, -1, nullptr) || strpbrk(text, "<&") != nullptr)
    return false;
  for (const char *c = text; *c != '\0'; c++)
    if (!g_ascii_isspace(*c))
      return true;
  return false;
}

// Writes the whole matrix text to the sink; false on any write error, or,
// when check is set, at the first cell whose text would not read back
// (reported through check).
bool _write_matrix(MMatrix *matrix, Sink &sink, GError **check = nullptr) {
  char *head = g_strdup_printf("\n<matrix size=\"%u\">\n", matrix->size);
  bool ok = sink.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") &&
            sink.put("<!DOCTYPE matrix SYSTEM \"matrix.dtd\">\n") && sink.put(head);
  g_free(head);
  MSemiring *semiring = matrix->semiring;
  for (guint32 i = 0; ok && i < matrix->size; i++) {
    ok = sink.put("<row>\n");
    for (guint32 j = 0; ok && j < matrix->size; j++) {
      char *text = semiring->to_string(matrix->rows[i][j]);
      if (check != nullptr && !_reads_back(text)) {
        g_set_error(check, M_MATRIX_ERROR, M_MATRIX_ERROR_WOULD_NOT_READ,
                    "the text of cell (%u, %u) would not read back", i + 1, j + 1);
        ok = false;
      }
      ok = ok && sink.put("<item>") && sink.put(text) && sink.put("</item>\n");
      g_free(text);
    }
    ok = ok && sink.put("</row>\n");
  }
  return ok && sink.put("</matrix>\n");
}

// Fails when the reader would refuse the file the matrix makes: a cell
// text it would not give back, more bytes or nodes than it accepts.
bool _check_reads_back(MMatrix *matrix, const char *path, GError **error) {
  Sink count;
  GError *problem = nullptr;
  if (!_write_matrix(matrix, count, &problem)) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_WOULD_NOT_READ, "'%s' not written: %s", path,
                problem->message);
    g_error_free(problem);
    return false;
  }
  // The root, the rows, and an item and its text per cell.
  const guint64 n = matrix->size;
  if (count.bytes > M_XML_MAX_FILE_BYTES || 1 + n + 2 * n * n > M_XML_MAX_NODES) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_WOULD_NOT_READ,
                "'%s' not written: the file would be %" G_GUINT64_FORMAT
                " bytes, more than the %u the reader accepts",
                path, count.bytes, static_cast<guint>(M_XML_MAX_FILE_BYTES));
    return false;
  }
  return true;
}

void _set_errno_error(GError **error, int code, const char *path, const char *what, int number) {
  g_set_error(error, M_MATRIX_ERROR, code, "'%s' %s: %s", path, what, g_strerror(number));
}

// The store's reason in this module's terms, with its message.
void _set_store_error(GError **error, const GError *reason) {
  int code = M_MATRIX_ERROR_WRITE;
  if (reason->code == M_STORE_ERROR_EXISTS)
    code = M_MATRIX_ERROR_EXISTS;
  else if (reason->code == M_STORE_ERROR_NOT_A_FILE)
    code = M_MATRIX_ERROR_NOT_A_FILE;
  else if (reason->code == M_STORE_ERROR_NOT_WRITABLE)
    code = M_MATRIX_ERROR_NOT_WRITABLE;
  g_set_error_literal(error, M_MATRIX_ERROR, code, reason->message);
}

} // namespace

G_DEFINE_QUARK(m_matrix_error_quark, m_matrix_error)

MMatrix *m_matrix_new(void) {
  MSemiring *semiring = m_semirings_get_selected();
  if (semiring == nullptr)
    return nullptr;
  guint32 max = prop_get_max_matrix_size();
  auto *matrix = g_new0(MMatrix, 1);
  matrix->rows = g_new0(MElement *, max);
  for (guint32 i = 0; i < max; i++) {
    matrix->rows[i] = g_new0(MElement, max);
    for (guint32 j = 0; j < max; j++)
      matrix->rows[i][j] = semiring->zero();
  }
  matrix->size = max;
  matrix->name = nullptr;
  matrix->semiring = semiring;
  return matrix;
}

void m_matrix_free(MMatrix *matrix) {
  if (matrix == nullptr)
    return;
  guint32 max = prop_get_max_matrix_size();
  g_free(matrix->name);
  for (guint32 i = 0; i < max; i++) {
    for (guint32 j = 0; j < max; j++)
      matrix->semiring->release(matrix->rows[i][j]);
    g_free(matrix->rows[i]);
  }
  g_free(matrix->rows);
  g_free(matrix);
}

void m_matrix_copy(MMatrix *destination, MMatrix *source) {
  if (destination == source)
    return;
  char *name = g_strdup(source->name);
  g_free(destination->name);
  destination->name = name;
  // Old cells go back to the semiring that made them.  Both matrices are
  // of the same semiring everywhere in this program.
  MSemiring *old = destination->semiring;
  destination->semiring = source->semiring;
  destination->size = source->size;
  MSemiring *semiring = source->semiring;
  for (guint32 i = 0; i < source->size; i++) {
    for (guint32 j = 0; j < source->size; j++) {
      MElement copy = semiring->copy(source->rows[i][j]);
      old->release(destination->rows[i][j]);
      destination->rows[i][j] = copy;
    }
  }
}

namespace {

void _free_cell_note(gpointer data) {
  auto *note = static_cast<MMatrixCellNote *>(data);
  g_free(note->text);
  g_free(note->read_as);
  g_free(note);
}

// The reader's reason in this module's terms.
void _set_parse_error(GError **error, const char *path, const GError *reason) {
  if (reason == nullptr) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_MALFORMED, "'%s' is not a matrix file", path);
  } else if (reason->domain == M_XML_ERROR && reason->code == M_XML_ERROR_NOT_UTF8) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NOT_UTF8, "'%s' is not UTF-8 text", path);
  } else if (reason->domain == M_XML_ERROR && reason->code == M_XML_ERROR_TOO_LARGE) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_TOO_LARGE,
                "'%s' is larger than the %u bytes a matrix file may have", path,
                static_cast<guint>(M_XML_MAX_FILE_BYTES));
  } else if (reason->domain == M_XML_ERROR || reason->domain == G_MARKUP_ERROR) {
    // The reader's node bound comes back as a markup error too.
    const bool nodes = strstr(reason->message, "too many nodes") != nullptr;
    if (nodes)
      g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_TOO_LARGE,
                  "'%s' has more than the %u elements and texts a matrix file may have", path,
                  M_XML_MAX_NODES);
    else
      g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_MALFORMED, "'%s' is not a matrix file: %s",
                  path, reason->message);
  } else {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_UNREADABLE, "'%s' cannot be read: %s", path,
                reason->message);
  }
}

void _set_structure_error(GError **error, const char *path, const char *what) {
  g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_MALFORMED, "'%s' is not a matrix file: %s",
              path, what);
}

// Whether the semiring took the whole text; blanks at its end, which the
// reader keeps, need not be taken.
bool _read_whole(const char *text, int32_t used) {
  size_t length = strlen(text);
  while (length > 0 && g_ascii_isspace(text[length - 1]))
    length--;
  return used > 0 && static_cast<size_t>(used) >= length;
}

// Reads rows and items of root into matrix; false, with error, when the
// file has too few of them or an empty item.
bool _read_cells(MMatrix *matrix, MXmlNode *root, const char *path, GPtrArray *notes,
                 GError **error) {
  MSemiring *semiring = matrix->semiring;
  MXmlNode *row = nullptr;
  for (guint32 i = 0; i < matrix->size; i++) {
    row = m_xml_get_next_child(root, "row", row);
    if (row == nullptr) {
      char *what = g_strdup_printf("row %u of %u is missing", i + 1, matrix->size);
      _set_structure_error(error, path, what);
      g_free(what);
      return false;
    }
    MXmlNode *item = nullptr;
    for (guint32 j = 0; j < matrix->size; j++) {
      item = m_xml_get_next_child(row, "item", item);
      MXmlNode *text = item != nullptr ? m_xml_get_child(item, 0) : nullptr;
      if (text == nullptr) {
        char *what = g_strdup_printf(item == nullptr ? "row %u has no item %u"
                                                     : "the item of cell (%u, %u) is empty",
                                     i + 1, j + 1);
        _set_structure_error(error, path, what);
        g_free(what);
        return false;
      }
      const char *cell = m_xml_get_name(text);
      int32_t used = 0;
      MElement element = semiring->from_string(cell, &used);
      if (notes != nullptr && !_read_whole(cell, used)) {
        auto *note = g_new0(MMatrixCellNote, 1);
        note->row = i;
        note->column = j;
        note->text = g_strdup(cell);
        note->read_as = semiring->to_string(element);
        g_ptr_array_add(notes, note);
      }
      semiring->release(matrix->rows[i][j]);
      matrix->rows[i][j] = element;
    }
  }
  return true;
}

// The size attribute of root; false, with error, when it is missing, no
// number or above the maximum.
bool _read_size(MXmlNode *root, const char *path, guint32 *size, GError **error) {
  const char *size_text = m_xml_get_attribute(root, "size");
  if (size_text == nullptr) {
    _set_structure_error(error, path, "the root element has no size");
    return false;
  }
  char *end = nullptr;
  errno = 0;
  unsigned long value = strtoul(size_text, &end, 10);
  // No digits, or the overflow value (which a negative number also gives).
  if (end == size_text || errno == ERANGE || value > G_MAXUINT32 - 1) {
    char *what = g_strdup_printf("the size '%s' is not a number", size_text);
    _set_structure_error(error, path, what);
    g_free(what);
    return false;
  }
  if (value > prop_get_max_matrix_size()) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_SIZE,
                "'%s' holds a matrix of size %lu, above the maximum size %u", path, value,
                prop_get_max_matrix_size());
    return false;
  }
  *size = static_cast<guint32>(value);
  return true;
}

} // namespace

MMatrix *m_matrix_load(const char *path) {
  return m_matrix_load_checked(path, nullptr, nullptr);
}

MMatrix *m_matrix_load_checked(const char *path, GPtrArray **cells, GError **error) {
  // Only a regular file (a link to one included): a pipe would block the
  // program at the open, a directory is no matrix.
  struct stat info;
  if (g_stat(path, &info) != 0) {
    if (errno == ENOENT)
      g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_MISSING, "'%s': no such file", path);
    else
      _set_errno_error(error, M_MATRIX_ERROR_UNREADABLE, path, "cannot be read", errno);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NOT_A_FILE,
                S_ISDIR(info.st_mode) ? "'%s' is a directory" : "'%s' is not a regular file", path);
    return nullptr;
  }
  GError *reason = nullptr;
  MXmlNode *root = m_xml_parse_checked(path, &reason);
  if (root == nullptr) {
    _set_parse_error(error, path, reason);
    g_clear_error(&reason);
    return nullptr;
  }
  guint32 size = 0;
  if (!_read_size(root, path, &size, error)) {
    m_xml_free(root);
    return nullptr;
  }
  MMatrix *matrix = m_matrix_new();
  if (matrix == nullptr) {
    m_xml_free(root);
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NO_SEMIRING,
                "'%s' not read: no semiring is selected", path);
    return nullptr;
  }
  matrix->name = m_extract_name(path);
  matrix->size = size;
  GPtrArray *notes = cells != nullptr ? g_ptr_array_new_with_free_func(_free_cell_note) : nullptr;
  bool ok = _read_cells(matrix, root, path, notes, error);
  m_xml_free(root);
  if (!ok) {
    m_matrix_free(matrix);
    if (notes != nullptr)
      g_ptr_array_unref(notes);
    return nullptr;
  }
  if (cells != nullptr)
    *cells = notes;
  return matrix;
}

gboolean m_matrix_store(MMatrix *matrix, const char *path) {
  return m_matrix_store_checked(matrix, path, 0, nullptr);
}

gboolean m_matrix_store_checked(MMatrix *matrix, const char *path, int flags, GError **error) {
  if (!_check_reads_back(matrix, path, error))
    return FALSE;
  Sink sink;
  sink.text = g_string_new(nullptr);
  _write_matrix(matrix, sink);
  GError *reason = nullptr;
  const gboolean ok = m_store_write(path, sink.text->str, sink.text->len,
                                    (flags & M_MATRIX_STORE_NEW) ? M_STORE_NEW : 0, &reason);
  g_string_free(sink.text, TRUE);
  if (!ok) {
    _set_store_error(error, reason);
    g_error_free(reason);
  }
  return ok;
}

MMatrix *m_matrix_load_recovering(const char *path, GPtrArray **cells, char **restored_from,
                                  GError **error) {
  if (restored_from != nullptr)
    *restored_from = nullptr;
  GError *first = nullptr;
  MMatrix *matrix = m_matrix_load_checked(path, cells, &first);
  if (matrix != nullptr) {
    // A copy beside a file that reads belongs to a write that completed.
    m_store_forget_recovery(path);
    return matrix;
  }
  // A missing file or a directory was never written in place.
  if (first->code == M_MATRIX_ERROR_MISSING || first->code == M_MATRIX_ERROR_NOT_A_FILE) {
    g_propagate_error(error, first);
    return nullptr;
  }
  char *copy = nullptr;
  GError *recovery = nullptr;
  switch (m_store_recover(path, &copy, &recovery)) {
  case M_STORE_RECOVERY_RESTORED:
    g_clear_error(&first);
    matrix = m_matrix_load_checked(path, cells, error);
    if (restored_from != nullptr)
      *restored_from = copy;
    else
      g_free(copy);
    return matrix;
  case M_STORE_RECOVERY_FAILED:
    g_set_error(error, M_MATRIX_ERROR, first->code, "%s; %s", first->message, recovery->message);
    g_error_free(recovery);
    g_error_free(first);
    g_free(copy);
    return nullptr;
  default:
    g_propagate_error(error, first);
    return nullptr;
  }
}

char *m_matrix_fingerprint(MMatrix *matrix) {
  Sink sink;
  sink.digest = g_checksum_new(G_CHECKSUM_SHA256);
  _write_matrix(matrix, sink);
  char *text = g_strdup(g_checksum_get_string(sink.digest));
  g_checksum_free(sink.digest);
  return text;
}

gboolean m_matrix_is_temporary_name(const char *name) {
  const char *infix = g_strrstr(name, M_MATRIX_TEMPORARY_INFIX);
  if (infix == nullptr || infix == name)
    return FALSE;
  const char *random = infix + strlen(M_MATRIX_TEMPORARY_INFIX);
  if (strlen(random) != 6)
    return FALSE;
  for (const char *c = random; *c != '\0'; c++)
    if (!g_ascii_isalnum(*c))
      return FALSE;
  char *target = g_strndup(name, infix - name);
  gboolean matrix = g_str_has_suffix(target, ".matrix");
  g_free(target);
  return matrix;
}
