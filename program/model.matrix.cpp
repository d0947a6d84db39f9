// Matrices made with their room beside the record, the matrix table handed
// to the plug-ins, the matrix file format (reading with notes, conservative
// writing) and node names.
#include "model.matrix.h"

#include "model.h"
#include "model.semirings.h"
#include "model.text.h"
#include "model.store.h"
#include "model.xml.h"
#include "prop.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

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

// Writes the whole matrix text to the sink; false on any write error, at the
// first cell whose semiring gives no text, or, when check is set, at the
// first cell whose text would not read back (both reported through check).
bool _write_matrix(MMatrix *matrix, Sink &sink, GError **check = nullptr) {
  char *head = g_strdup_printf("\n<matrix size=\"%u\">\n", matrix->size);
  bool ok = sink.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") &&
            sink.put("<!DOCTYPE matrix SYSTEM \"matrix.dtd\">\n") && sink.put(head);
  g_free(head);
  if (ok && m_matrix_has_node_names(matrix)) {
    ok = sink.put("<names>\n");
    for (guint32 i = 0; ok && i < matrix->size; i++) {
      const char *name = m_matrix_get_node_name(matrix, i);
      if (name == nullptr) {
        ok = sink.put("<name/>\n");
        continue;
      }
      char *escaped = g_markup_escape_text(name, -1);
      ok = sink.put("<name>") && sink.put(escaped) && sink.put("</name>\n");
      g_free(escaped);
    }
    ok = ok && sink.put("</names>\n");
  }
  MSemiring *semiring = matrix->semiring;
  for (guint32 i = 0; ok && i < matrix->size; i++) {
    ok = sink.put("<row>\n");
    for (guint32 j = 0; ok && j < matrix->size; j++) {
      gboolean valid = TRUE;
      char *text = m_text_of_element(semiring, matrix->rows[i][j], &valid);
      if (!valid) {
        // The marked text stands in the digest; the file is never written.
        g_set_error(check, M_MATRIX_ERROR, M_MATRIX_ERROR_WOULD_NOT_READ,
                    "the semiring gives no text for cell (%u, %u)", i + 1, j + 1);
        sink.put(text);
        ok = false;
      } else if (check != nullptr && !_reads_back(text)) {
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
  // The root, the rows, and an item and its text per cell; with names their
  // element and a name and its text per node.
  const guint64 n = matrix->size;
  const guint64 names = m_matrix_has_node_names(matrix) ? 1 + 2 * n : 0;
  if (count.bytes > M_XML_MAX_FILE_BYTES || 1 + n + 2 * n * n + names > M_XML_MAX_NODES) {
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

namespace {

// The record of a matrix made here, with what it keeps privately in front
// of it: the capacity, and a mark that tells a matrix made here from any
// other pointer.
struct Block {
  guint32 capacity;
  guint32 mark;
  // The node names: none until a name is given, then capacity entries, each
  // a name or none.
  char **names;
  MMatrix matrix;
};
constexpr guint32 _blockMark = 0x4d61744bu;
constexpr guint32 _freedMark = 0x46726565u;

std::atomic<glong> _alive{0};

// The context the plug-ins' matrix_new makes matrices of, per thread.
thread_local MSemiring *_boundSemiring = nullptr;
thread_local guint32 _boundCapacity = 0;

Block *_block_of(const MMatrix *matrix) {
  return reinterpret_cast<Block *>(reinterpret_cast<char *>(const_cast<MMatrix *>(matrix)) -
                                   offsetof(Block, matrix));
}

bool _is_ours(const MMatrix *matrix) {
  return matrix != nullptr && _block_of(matrix)->mark == _blockMark;
}

MMatrix *_new_bound(void) {
  g_return_val_if_fail(_boundSemiring != nullptr, nullptr);
  return m_matrix_new_for(_boundSemiring, _boundCapacity);
}

MMatrixFunctions _functions = {_new_bound, m_matrix_copy, m_matrix_free};

void _free_names(Block *block) {
  if (block->names == nullptr)
    return;
  for (guint32 i = 0; i < block->capacity; i++)
    g_free(block->names[i]);
  g_free(block->names);
  block->names = nullptr;
}

// Gives destination the names of source for every node both have room for;
// the nodes beyond source's capacity lose theirs.
void _copy_names(Block *destination, const Block *source) {
  if (destination == source)
    return;
  _free_names(destination);
  if (source->names == nullptr)
    return;
  destination->names = g_new0(char *, destination->capacity);
  const guint32 shared = MIN(destination->capacity, source->capacity);
  for (guint32 i = 0; i < shared; i++)
    destination->names[i] = g_strdup(source->names[i]);
}

} // namespace

MMatrix *m_matrix_new_for(MSemiring *semiring, guint32 capacity) {
  g_return_val_if_fail(semiring != nullptr, nullptr);
  auto *block = g_new0(Block, 1);
  block->capacity = capacity;
  block->mark = _blockMark;
  MMatrix *matrix = &block->matrix;
  matrix->rows = g_new0(MElement *, capacity);
  for (guint32 i = 0; i < capacity; i++) {
    matrix->rows[i] = g_new0(MElement, capacity);
    for (guint32 j = 0; j < capacity; j++)
      matrix->rows[i][j] = semiring->zero();
  }
  matrix->size = capacity;
  matrix->name = nullptr;
  matrix->semiring = semiring;
  _alive++;
  return matrix;
}

MMatrix *m_matrix_new(void) {
  MSemiring *semiring = m_semirings_get_selected();
  if (semiring == nullptr)
    return nullptr;
  return m_matrix_new_for(semiring, prop_get_max_matrix_size());
}

guint32 m_matrix_get_capacity(const MMatrix *matrix) {
  g_return_val_if_fail(_is_ours(matrix), 0);
  return _block_of(matrix)->capacity;
}

void m_matrix_free(MMatrix *matrix) {
  if (matrix == nullptr)
    return;
  g_return_if_fail(_is_ours(matrix));
  Block *block = _block_of(matrix);
  const guint32 capacity = block->capacity;
  g_free(matrix->name);
  _free_names(block);
  for (guint32 i = 0; i < capacity; i++) {
    for (guint32 j = 0; j < capacity; j++)
      matrix->semiring->release(matrix->rows[i][j]);
    g_free(matrix->rows[i]);
  }
  g_free(matrix->rows);
  block->mark = _freedMark;
  g_free(block);
  _alive--;
}

void m_matrix_copy(MMatrix *destination, MMatrix *source) {
  g_return_if_fail(_is_ours(destination) && _is_ours(source));
  if (destination == source)
    return;
  g_return_if_fail(source->size <= m_matrix_get_capacity(source));
  g_return_if_fail(source->size <= m_matrix_get_capacity(destination));
  char *name = g_strdup(source->name);
  g_free(destination->name);
  destination->name = name;
  _copy_names(_block_of(destination), _block_of(source));
  MSemiring *semiring = source->semiring;
  // Every cell belongs to the destination's semiring: cells of another one
  // go back to the semiring that made them and become zeros of the new one.
  if (destination->semiring != semiring) {
    const guint32 capacity = m_matrix_get_capacity(destination);
    for (guint32 i = 0; i < capacity; i++)
      for (guint32 j = 0; j < capacity; j++) {
        destination->semiring->release(destination->rows[i][j]);
        destination->rows[i][j] = semiring->zero();
      }
    destination->semiring = semiring;
  }
  destination->size = source->size;
  for (guint32 i = 0; i < source->size; i++) {
    for (guint32 j = 0; j < source->size; j++) {
      MElement copy = semiring->copy(source->rows[i][j]);
      semiring->release(destination->rows[i][j]);
      destination->rows[i][j] = copy;
    }
  }
}

glong m_matrix_count_alive(void) {
  return _alive.load();
}

MMatrixFunctions *m_matrix_get_functions(void) {
  return &_functions;
}

void m_matrix_bind(MSemiring *semiring, guint32 capacity) {
  _boundSemiring = semiring;
  _boundCapacity = semiring != nullptr ? capacity : 0;
}

MSemiring *m_matrix_get_bound_semiring(void) {
  return _boundSemiring;
}

guint32 m_matrix_get_bound_capacity(void) {
  return _boundCapacity;
}

namespace {

void _free_cell_note(gpointer data) {
  auto *note = static_cast<MMatrixCellNote *>(data);
  g_free(note->text);
  g_free(note->read_as);
  g_free(note->reason);
  g_free(note);
}

// The reader's reason in this module's terms.
void _set_parse_error(GError **error, const char *path, const GError *reason) {
  if (reason == nullptr) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_MALFORMED, "'%s' is not a matrix file", path);
  } else if (reason->domain == M_XML_ERROR && reason->code == M_XML_ERROR_NOT_UTF8) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NOT_UTF8, "'%s' is not UTF-8 text", path);
  } else if (reason->domain == M_XML_ERROR && reason->code == M_XML_ERROR_NUL_BYTES) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NOT_UTF8,
                "'%s' holds NUL bytes (%s), which no text file has", path, reason->message);
  } else if (reason->domain == M_XML_ERROR && reason->code == M_XML_ERROR_NOT_A_FILE) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NOT_A_FILE, "'%s' is %s", path,
                reason->message);
  } else if (reason->domain == M_XML_ERROR && reason->code == M_XML_ERROR_TOO_LARGE) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_TOO_LARGE,
                "'%s' is larger than the %u bytes a matrix file may have", path,
                static_cast<guint>(M_XML_MAX_FILE_BYTES));
  } else if (reason->domain == M_XML_ERROR && reason->code == M_XML_ERROR_TOO_MANY_NODES) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_TOO_LARGE,
                "'%s' has more than the %u elements and texts a matrix file may have", path,
                M_XML_MAX_NODES);
  } else if (reason->domain == M_XML_ERROR || reason->domain == G_MARKUP_ERROR) {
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
      gboolean whole = FALSE;
      MElement element = m_semiring_read_text(semiring, cell, &whole);
      if (notes != nullptr && !whole) {
        auto *note = g_new0(MMatrixCellNote, 1);
        note->row = i;
        note->column = j;
        note->text = g_strdup(cell);
        note->read_as = m_text_of_element(semiring, element, nullptr);
        g_ptr_array_add(notes, note);
      }
      semiring->release(matrix->rows[i][j]);
      matrix->rows[i][j] = element;
    }
  }
  return true;
}

bool _is_shown_number(const MMatrix *matrix, guint32 node, const char *name, GError **error);
gboolean _set_node_name(MMatrix *matrix, guint32 node, const char *name, bool shown_numbers,
                        GError **error);

// Notes in notes (nullable) that the name text (transfer full) of node was
// left out, for the reason refused gives.
void _note_name(GPtrArray *notes, guint32 node, char *text, const GError *refused) {
  if (notes == nullptr) {
    g_free(text);
    return;
  }
  auto *note = g_new0(MMatrixCellNote, 1);
  note->name = TRUE;
  note->row = node;
  note->text = text;
  note->reason = g_strdup(refused->message);
  g_ptr_array_add(notes, note);
}

// The node names of the names element of root, if it has one: a name per
// node in order.  A name the rules refuse (or one an earlier node has) is
// left out, so the node shows its number, and noted in notes (nullable):
// names are a help to the reader, and a file whose cells read is never
// refused for them.
void _read_names(MMatrix *matrix, MXmlNode *root, GPtrArray *notes) {
  MXmlNode *names = m_xml_get_next_child(root, "names", nullptr);
  if (names == nullptr)
    return;
  MXmlNode *name = nullptr;
  for (guint32 i = 0; i < matrix->size; i++) {
    name = m_xml_get_next_child(names, "name", name);
    if (name == nullptr)
      return;
    MXmlNode *text = m_xml_get_child(name, 0);
    if (text == nullptr || m_xml_get_type(text) != M_XML_TEXT)
      continue;
    // The reader drops the blanks in front of a text; those behind go here.
    char *chomped = g_strchomp(g_strdup(m_xml_get_name(text)));
    GError *refused = nullptr;
    if (!_set_node_name(matrix, i, chomped, false, &refused))
      _note_name(notes, i, chomped, refused);
    else
      g_free(chomped);
    g_clear_error(&refused);
  }
  // With every name read, a name that is the number a node without a name
  // shows is left out too; that node then shows its own number, which may
  // be another's name in turn.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (guint32 i = 0; i < matrix->size; i++) {
      const char *given = m_matrix_get_node_name(matrix, i);
      GError *refused = nullptr;
      if (given != nullptr && _is_shown_number(matrix, i, given, &refused)) {
        _note_name(notes, i, g_strdup(given), refused);
        _set_node_name(matrix, i, nullptr, false, nullptr);
        dropped = true;
      }
      g_clear_error(&refused);
    }
  }
}

// The size attribute of root; false, with error, when it is missing, no
// number or above capacity.  A size whose digits are followed by more than
// blanks ("0x5", "5 apples") is read as its leading number and, when notes
// is given, noted there like a cell that did not read whole.
bool _read_size(MXmlNode *root, const char *path, guint32 capacity, guint32 *size, GPtrArray *notes,
                GError **error) {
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
  if (value > capacity) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_SIZE,
                "'%s' holds a matrix of size %lu, above the maximum size %u", path, value,
                capacity);
    return false;
  }
  while (g_ascii_isspace(*end))
    end++;
  if (*end != '\0' && notes != nullptr) {
    auto *note = g_new0(MMatrixCellNote, 1);
    note->size = TRUE;
    note->text = g_strdup(size_text);
    note->read_as = g_strdup_printf("%lu", value);
    g_ptr_array_add(notes, note);
  }
  *size = static_cast<guint32>(value);
  return true;
}

} // namespace

MMatrix *m_matrix_load(const char *path) {
  g_return_val_if_fail(path != nullptr, nullptr);
  MSemiring *semiring = m_semirings_get_selected();
  if (semiring == nullptr)
    return nullptr;
  return m_matrix_load_for(path, semiring, prop_get_max_matrix_size(), nullptr, nullptr);
}

MMatrix *m_matrix_load_for(const char *path, MSemiring *semiring, guint32 capacity,
                           GPtrArray **cells, GError **error) {
  g_return_val_if_fail(path != nullptr && semiring != nullptr, nullptr);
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
  GPtrArray *notes = cells != nullptr ? g_ptr_array_new_with_free_func(_free_cell_note) : nullptr;
  guint32 size = 0;
  if (!_read_size(root, path, capacity, &size, notes, error)) {
    m_xml_free(root);
    if (notes != nullptr)
      g_ptr_array_unref(notes);
    return nullptr;
  }
  MMatrix *matrix = m_matrix_new_for(semiring, capacity);
  matrix->name = m_matrix_name_of_file(path);
  matrix->size = size;
  bool ok = _read_cells(matrix, root, path, notes, error);
  if (ok)
    _read_names(matrix, root, notes);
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

MMatrix *m_matrix_load_recovering_for(const char *path, MSemiring *semiring, guint32 capacity,
                                      GPtrArray **cells, char **restored_from, GError **error) {
  if (restored_from != nullptr)
    *restored_from = nullptr;
  GError *first = nullptr;
  MMatrix *matrix = m_matrix_load_for(path, semiring, capacity, cells, &first);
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
    matrix = m_matrix_load_for(path, semiring, capacity, cells, error);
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

char *m_matrix_file_name(const char *name, const char *semiring_id) {
  return g_strconcat(name, ".", semiring_id, ".matrix", nullptr);
}

namespace {

// The base name of path split at its endings: the name, and the semiring
// (empty when the base name has none), for NAME.SEMIRING.matrix.
std::pair<std::string, std::string> _split_file_name(const char *path) {
  char *base_text = g_path_get_basename(path);
  std::string base = base_text;
  g_free(base_text);
  constexpr std::string_view ending = ".matrix";
  if (!base.ends_with(ending)) {
    const size_t dot = base.rfind('.');
    return {dot != std::string::npos && dot > 0 ? base.substr(0, dot) : base, ""};
  }
  base.resize(base.size() - ending.size());
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos)
    return {base, ""};
  return {base.substr(0, dot), base.substr(dot + 1)};
}

} // namespace

char *m_matrix_name_of_file(const char *path) {
  return g_strdup(_split_file_name(path).first.c_str());
}

char *m_matrix_semiring_of_file(const char *path) {
  const auto [name, semiring] = _split_file_name(path);
  return name.empty() || semiring.empty() ? nullptr : g_strdup(semiring.c_str());
}

gboolean m_matrix_cell_changed(const MMatrix *matrix, const MMatrix *previous, guint32 i,
                               guint32 j) {
  if (previous == nullptr)
    return FALSE;
  // A cell the previous matrix lacks is new, and so changed.
  if (i >= previous->size || j >= previous->size)
    return TRUE;
  return matrix->semiring->equals(matrix->rows[i][j], previous->rows[i][j]) == 0;
}

void m_matrix_copy_all_cells(MMatrix *destination, const MMatrix *source) {
  g_return_if_fail(destination != nullptr && source != nullptr);
  if (destination == source)
    return;
  // Both capacities bound the cells copied: neither matrix has more rows.
  const guint32 max = MIN(m_matrix_get_capacity(destination), m_matrix_get_capacity(source));
  MSemiring *semiring = source->semiring;
  for (guint32 i = 0; i < max; i++) {
    for (guint32 j = 0; j < max; j++) {
      MElement copy = semiring->copy(source->rows[i][j]);
      destination->semiring->release(destination->rows[i][j]);
      destination->rows[i][j] = copy;
    }
  }
  destination->semiring = semiring;
  destination->size = source->size;
  _copy_names(_block_of(destination), _block_of(source));
}

gboolean m_matrix_check_node_name(const char *name, GError **error) {
  g_return_val_if_fail(name != nullptr, FALSE);
  if (!g_utf8_validate(name, -1, nullptr)) {
    g_set_error_literal(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NODE_NAME,
                        _T("a node name must be UTF-8 text"));
    return FALSE;
  }
  for (const char *c = name; *c != '\0'; c = g_utf8_next_char(c)) {
    const gunichar character = g_utf8_get_char(c);
    if (g_unichar_iscntrl(character) || character == 0x2028 || character == 0x2029) {
      g_set_error_literal(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NODE_NAME,
                          _T("a node name may not hold control characters or line breaks"));
      return FALSE;
    }
  }
  if (name[0] != '\0' && (g_ascii_isspace(name[0]) || g_ascii_isspace(name[strlen(name) - 1]))) {
    g_set_error_literal(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NODE_NAME,
                        _T("a node name may not begin or end with a blank"));
    return FALSE;
  }
  // The bound stands in the text, which is translated whole.
  static_assert(M_MATRIX_NODE_NAME_MAX == 32);
  if (g_utf8_strlen(name, -1) > M_MATRIX_NODE_NAME_MAX) {
    g_set_error_literal(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NODE_NAME,
                        _T("a node name has at most 32 characters"));
    return FALSE;
  }
  return TRUE;
}

const char *m_matrix_get_node_name(const MMatrix *matrix, guint32 node) {
  g_return_val_if_fail(_is_ours(matrix), nullptr);
  const Block *block = _block_of(matrix);
  if (block->names == nullptr || node >= block->capacity)
    return nullptr;
  return block->names[node];
}

gboolean m_matrix_has_node_names(const MMatrix *matrix) {
  g_return_val_if_fail(_is_ours(matrix), FALSE);
  for (guint32 i = 0; i < matrix->size; i++)
    if (m_matrix_get_node_name(matrix, i) != nullptr)
      return TRUE;
  return FALSE;
}

namespace {

// Whether name is the number that another node within the size shows for
// want of a name; error (nullable) says which then.  A node without a name
// shows its number: a name that is that number would make two nodes read
// alike, and paths read wrong.
bool _is_shown_number(const MMatrix *matrix, guint32 node, const char *name, GError **error) {
  for (guint32 i = 0; i < matrix->size; i++) {
    if (i != node && m_matrix_get_node_name(matrix, i) == nullptr &&
        std::to_string(i + 1) == name) {
      const std::string message = "'" + std::string(name) + "' " +
                                  _T("is the number shown for node") + " " + std::to_string(i + 1);
      g_set_error_literal(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NODE_NAME, message.c_str());
      return true;
    }
  }
  return false;
}

} // namespace

gboolean m_matrix_set_node_name(MMatrix *matrix, guint32 node, const char *name, GError **error) {
  g_return_val_if_fail(_is_ours(matrix), FALSE);
  return _set_node_name(matrix, node, name, true, error);
}

namespace {

// m_matrix_set_node_name, with the rule of shown numbers left to the
// caller when shown_numbers is false: a file read name by name may name
// node 1 "2" before it names node 2 "1".
gboolean _set_node_name(MMatrix *matrix, guint32 node, const char *name, bool shown_numbers,
                        GError **error) {
  Block *block = _block_of(matrix);
  g_return_val_if_fail(node < block->capacity, FALSE);
  if (name != nullptr && name[0] == '\0')
    name = nullptr;
  if (name != nullptr) {
    if (!m_matrix_check_node_name(name, error))
      return FALSE;
    for (guint32 i = 0; i < block->capacity; i++) {
      if (i != node && g_strcmp0(m_matrix_get_node_name(matrix, i), name) == 0) {
        // The translated words are joined with the name, never used as a
        // format.
        const std::string message =
            "'" + std::string(name) + "' " + _T("is already the name of node") + " " +
            std::to_string(i + 1) +
            (i < matrix->size ? "" : std::string(" (") + _T("beyond the size") + ")");
        g_set_error_literal(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NODE_NAME, message.c_str());
        return FALSE;
      }
    }
    if (shown_numbers && _is_shown_number(matrix, node, name, error))
      return FALSE;
  }
  if (block->names == nullptr) {
    if (name == nullptr)
      return TRUE;
    block->names = g_new0(char *, block->capacity);
  }
  char *copy = g_strdup(name);
  g_free(block->names[node]);
  block->names[node] = copy;
  return TRUE;
}

} // namespace

void m_matrix_copy_node_names(MMatrix *destination, const MMatrix *source) {
  g_return_if_fail(_is_ours(destination) && _is_ours(source));
  _copy_names(_block_of(destination), _block_of(source));
}

char *m_matrix_node_label(const MMatrix *matrix, guint32 node) {
  const char *name = m_matrix_get_node_name(matrix, node);
  return name != nullptr ? g_strdup(name) : g_strdup_printf("%u", node + 1);
}
