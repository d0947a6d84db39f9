#include "model.matrix.h"

#include "model.h"
#include "model.semirings.h"
#include "model.xml.h"
#include "prop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the whole matrix text to an open stream; false on any write error.
bool _write_matrix(MMatrix *matrix, FILE *file) {
  bool ok = fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", file) >= 0 &&
            fputs("<!DOCTYPE matrix SYSTEM \"matrix.dtd\">\n", file) >= 0 &&
            fprintf(file, "\n<matrix size=\"%u\">\n", matrix->size) >= 0;
  MSemiring *semiring = matrix->semiring;
  for (guint32 i = 0; ok && i < matrix->size; i++) {
    ok = fputs("<row>\n", file) >= 0;
    for (guint32 j = 0; ok && j < matrix->size; j++) {
      char *text = semiring->to_string(matrix->rows[i][j]);
      ok = fputs("<item>", file) >= 0 && fputs(text, file) >= 0 && fputs("</item>\n", file) >= 0;
      g_free(text);
    }
    ok = ok && fputs("</row>\n", file) >= 0;
  }
  return ok && fputs("</matrix>\n", file) >= 0;
}

// The permissions a newly created file would get: those of the file being
// replaced, or the usual ones under the process's umask.
mode_t _file_mode(const char *path) {
  struct stat info;
  if (g_stat(path, &info) == 0 && S_ISREG(info.st_mode))
    return info.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

} // namespace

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

MMatrix *m_matrix_load(const char *path) {
  MXmlNode *root = m_xml_parse(path);
  if (root == nullptr)
    return nullptr;
  const char *size_text = m_xml_get_attribute(root, "size");
  if (size_text == nullptr) {
    m_xml_free(root);
    return nullptr;
  }
  char *end = nullptr;
  errno = 0;
  unsigned long size = strtoul(size_text, &end, 10);
  // No digits, the overflow value (which a negative number also gives) or
  // more than the maximum: unusable.
  if (end == size_text || errno == ERANGE || size > prop_get_max_matrix_size()) {
    m_xml_free(root);
    return nullptr;
  }
  MMatrix *matrix = m_matrix_new();
  if (matrix == nullptr) {
    m_xml_free(root);
    return nullptr;
  }
  matrix->name = m_extract_name(path);
  matrix->size = static_cast<guint32>(size);
  MSemiring *semiring = matrix->semiring;

  bool ok = true;
  MXmlNode *row = nullptr;
  for (guint32 i = 0; ok && i < matrix->size; i++) {
    row = m_xml_get_next_child(root, "row", row);
    if (row == nullptr) {
      ok = false;
      break;
    }
    MXmlNode *item = nullptr;
    for (guint32 j = 0; j < matrix->size; j++) {
      item = m_xml_get_next_child(row, "item", item);
      MXmlNode *text = item != nullptr ? m_xml_get_child(item, 0) : nullptr;
      if (text == nullptr) {
        ok = false;
        break;
      }
      MElement element = semiring->from_string(m_xml_get_name(text), nullptr);
      semiring->release(matrix->rows[i][j]);
      matrix->rows[i][j] = element;
    }
  }
  m_xml_free(root);
  if (!ok) {
    m_matrix_free(matrix);
    return nullptr;
  }
  return matrix;
}

// The file is written under a temporary name in the same directory and
// renamed over the target only once it is complete, so that a failure
// midway never destroys the previous copy.
void m_matrix_store(MMatrix *matrix, const char *path) {
  char *temporary = g_strconcat(path, ".XXXXXX", nullptr);
  int descriptor = g_mkstemp_full(temporary, O_WRONLY, _file_mode(path));
  if (descriptor < 0) {
    g_free(temporary);
    return;
  }
  FILE *file = fdopen(descriptor, "w");
  if (file == nullptr) {
    close(descriptor);
    g_unlink(temporary);
    g_free(temporary);
    return;
  }
  bool ok = _write_matrix(matrix, file);
  ok = fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = fclose(file) == 0 && ok;
  if (!ok || g_rename(temporary, path) != 0)
    g_unlink(temporary);
  g_free(temporary);
}
