// Sample elements: reading texts and matrix files, and the pool that grows
// from them.
#include "check.internal.h"

#include "check.isolate.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "model.text.h"
#include "model.xml.h"

#include <cstring>

namespace check {

namespace {

// Reads a text as every reader of cell texts does.  Returns false (and releases the
// element) unless the whole text forms it.
bool read_whole(MSemiring *s, const std::string &text, MElement *element) {
  gboolean whole = FALSE;
  MElement e = m_semiring_read_text(s, text.c_str(), &whole);
  if (!whole) {
    s->release(e);
    return false;
  }
  *element = e;
  return true;
}

// The texts in the cells of a matrix file, or none when it is unreadable.
bool matrix_cells(const std::string &path, std::vector<std::string> *cells) {
  MXmlNode *root = m_xml_parse(path.c_str());
  if (root == nullptr)
    return false;
  for (MXmlNode *row = m_xml_get_next_child(root, "row", nullptr); row != nullptr;
       row = m_xml_get_next_child(root, "row", row)) {
    for (MXmlNode *item = m_xml_get_next_child(row, "item", nullptr); item != nullptr;
         item = m_xml_get_next_child(row, "item", item)) {
      MXmlNode *text = m_xml_get_child(item, 0);
      if (text != nullptr && m_xml_get_type(text) == M_XML_TEXT)
        cells->push_back(m_xml_get_name(text));
    }
  }
  m_xml_free(root);
  return true;
}

} // namespace

std::string quoted(const std::string &text) {
  std::string result = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      result += '\\';
    if (c == '\n') {
      result += "\\n";
      continue;
    }
    result += c;
  }
  return result + "\"";
}

std::string text_of(MSemiring *s, MElement e) {
  char *text = m_text_of_element(s, e, nullptr);
  std::string result = text;
  g_free(text);
  return result;
}

// Fills a pool with zero, one and the samples of the options that the
// semiring reads whole: every --samples text, and the cells of every
// --matrix file that serves the semiring.  Texts that are not read whole
// go to rejected when it is given.
void fill_pool(Pool &pool, MSemiring *s, const Options &options,
               std::vector<std::string> *rejected) {
  note_context("while zero and one were made");
  pool.offer(s->zero(), 0);
  pool.offer(s->one(), 0);
  std::vector<std::string> texts = options.samples;
  for (const std::string &path : options.matrices) {
    // NAME.ID.matrix belongs to the semiring ID; other names to every one.
    char *named = m_matrix_semiring_of_file(path.c_str());
    const bool serves = named == nullptr || strcmp(named, s->id) == 0;
    g_free(named);
    if (serves)
      matrix_cells(path, &texts);
  }
  for (const std::string &text : texts) {
    note_context("while the sample " + quoted(text) + " was read");
    MElement e = nullptr;
    if (read_whole(s, text, &e))
      pool.offer(e, 0);
    else if (rejected != nullptr)
      rejected->push_back(text);
  }
}

} // namespace check
