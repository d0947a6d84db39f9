#include "model.matrix.h"

#include "model.h"
#include "model.semirings.h"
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

// Where the text of a matrix file goes: an open stream, a digest, or only
// the count of bytes.
struct Sink {
  FILE *file = nullptr;
  GChecksum *digest = nullptr;
  guint64 bytes = 0;

  bool put(const char *text) {
    const size_t length = strlen(text);
    bytes += length;
    if (digest != nullptr)
      g_checksum_update(digest, reinterpret_cast<const guchar *>(text),
                        static_cast<gssize>(length));
    return file == nullptr || fwrite(text, 1, length, file) == length;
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

// The file a path finally names: symbolic links followed one by one, a
// relative link taken from the directory of the link.  The last link's
// target need not exist.  NULL, with error, for a loop of links.
char *_follow_links(const char *path, GError **error) {
  char *current = g_strdup(path);
  for (int hops = 0; hops < 40; hops++) {
    struct stat info;
    if (lstat(current, &info) != 0 || !S_ISLNK(info.st_mode))
      return current;
    char *target = g_file_read_link(current, nullptr);
    if (target == nullptr)
      return current;
    if (!g_path_is_absolute(target)) {
      char *directory = g_path_get_dirname(current);
      char *joined = g_build_filename(directory, target, nullptr);
      g_free(directory);
      g_free(target);
      target = joined;
    }
    g_free(current);
    current = target;
  }
  g_free(current);
  g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_WRITE,
              "'%s' not written: too many levels of symbolic links", path);
  return nullptr;
}

// Writes the matrix through an open descriptor and closes it; false, with
// error, when any part failed.
bool _write_descriptor(MMatrix *matrix, int descriptor, const char *path, GError **error) {
  FILE *file = fdopen(descriptor, "w");
  if (file == nullptr) {
    _set_errno_error(error, M_MATRIX_ERROR_WRITE, path, "not written", errno);
    close(descriptor);
    return false;
  }
  Sink sink;
  sink.file = file;
  errno = 0;
  bool ok = _write_matrix(matrix, sink);
  ok = fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  int number = errno;
  ok = fclose(file) == 0 && ok;
  if (!ok)
    _set_errno_error(error, M_MATRIX_ERROR_WRITE, path, "not written",
                     number != 0  ? number
                     : errno != 0 ? errno
                                  : EIO);
  return ok;
}

// A file that does not exist yet: created exclusively, so that a file that
// appeared meanwhile is never replaced; removed again when writing fails.
bool _store_new(MMatrix *matrix, const char *target, GError **error) {
  int descriptor = open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    if (errno == EEXIST)
      g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_EXISTS,
                  "'%s' not written: a file of that name is there already", target);
    else
      _set_errno_error(error, M_MATRIX_ERROR_WRITE, target, "not written", errno);
    return false;
  }
  if (_write_descriptor(matrix, descriptor, target, error))
    return true;
  g_unlink(target);
  return false;
}

bool _store_in_place(MMatrix *matrix, const char *target, GError **error) {
  int descriptor = open(target, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (descriptor < 0) {
    _set_errno_error(error, M_MATRIX_ERROR_WRITE, target, "not written", errno);
    return false;
  }
  return _write_descriptor(matrix, descriptor, target, error);
}

// A temporary file beside target that can stand in for it: same
// permissions, owner and group.  -1 when none can be made; *in_place then
// says whether writing in place is the right answer (the directory takes
// no new file, or the replacement could not keep what the old file has).
int _make_temporary(char *temporary, const struct stat &old, bool *in_place, GError **error) {
  int descriptor = g_mkstemp_full(temporary, O_WRONLY | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    // A directory the user may not write or that is read-only: in place.
    // Anything else (a full disk) would fail in place too, after the old
    // content is gone.
    *in_place = errno == EACCES || errno == EPERM;
    if (!*in_place)
      _set_errno_error(error, M_MATRIX_ERROR_WRITE, temporary, "cannot be made", errno);
    return -1;
  }
  // fchmod is not subject to the umask: the mode is copied exactly.
  bool same = fchmod(descriptor, old.st_mode & 07777) == 0;
  if (same && (old.st_uid != geteuid() || old.st_gid != getegid()))
    same = fchown(descriptor, old.st_uid, old.st_gid) == 0 &&
           fchmod(descriptor, old.st_mode & 07777) == 0; // chown may drop set-id bits
  if (!same) {
    close(descriptor);
    g_unlink(temporary);
    *in_place = true;
    return -1;
  }
  return descriptor;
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
  struct stat old;
  // For a new file any entry of the name counts, a dangling link included.
  if ((flags & M_MATRIX_STORE_NEW) && lstat(path, &old) == 0) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_EXISTS,
                "'%s' not written: a file of that name is there already", path);
    return FALSE;
  }
  char *target = _follow_links(path, error);
  if (target == nullptr)
    return FALSE;
  gboolean ok = FALSE;
  if (lstat(target, &old) != 0) {
    if (errno == ENOENT)
      ok = _store_new(matrix, target, error);
    else
      _set_errno_error(error, M_MATRIX_ERROR_WRITE, target, "not written", errno);
  } else if (flags & M_MATRIX_STORE_NEW) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_EXISTS,
                "'%s' not written: a file of that name is there already", target);
  } else if (!S_ISREG(old.st_mode)) {
    g_set_error(error, M_MATRIX_ERROR, M_MATRIX_ERROR_NOT_A_FILE,
                "'%s' not written: it is not a regular file", target);
  } else if (faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) {
    // Opening it for writing would fail; replacing it would go round that.
    _set_errno_error(error, M_MATRIX_ERROR_NOT_WRITABLE, target, "left as it is", errno);
  } else {
    // Each hard link is a name of the same file: only writing in place
    // keeps them all.
    bool in_place = old.st_nlink > 1;
    int descriptor = -1;
    char *temporary = g_strconcat(target, M_MATRIX_TEMPORARY_INFIX "XXXXXX", nullptr);
    if (!in_place)
      descriptor = _make_temporary(temporary, old, &in_place, error);
    if (descriptor >= 0) {
      ok = _write_descriptor(matrix, descriptor, target, error);
      if (ok && g_rename(temporary, target) != 0) {
        _set_errno_error(error, M_MATRIX_ERROR_WRITE, target, "not written", errno);
        ok = FALSE;
      }
      if (!ok)
        g_unlink(temporary);
    } else if (in_place) {
      ok = _store_in_place(matrix, target, error);
    }
    g_free(temporary);
  }
  g_free(target);
  return ok;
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
