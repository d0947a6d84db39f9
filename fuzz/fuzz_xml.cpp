// The XML reader on arbitrary bytes: whatever the file holds, parsing either
// fails or yields a tree whose queries agree with each other, and freeing it
// releases everything.
#include "fuzz_common.h"
#include "model.xml.h"

#include <vector>

namespace {

// Checks one node and its children; the children are queued for the caller.
void check_node(MXmlNode *node, std::vector<MXmlNode *> &pending) {
  gint32 type = m_xml_get_type(node);
  FUZZ_CHECK(type == M_XML_ELEMENT || type == M_XML_TEXT);
  const char *name = m_xml_get_name(node);
  FUZZ_CHECK(name != nullptr);
  FUZZ_CHECK(g_utf8_validate(name, -1, nullptr));
  guint count = m_xml_get_number_of_children(node);
  if (type == M_XML_TEXT) {
    // Leading white space is dropped, so a text is never empty or blank.
    FUZZ_CHECK(name[0] != '\0' && !g_ascii_isspace(name[0]));
    FUZZ_CHECK(count == 0);
    FUZZ_CHECK(m_xml_get_child(node, 0) == nullptr);
    FUZZ_CHECK(m_xml_get_attribute(node, "size") == nullptr);
    return;
  }
  guint attributes = m_list_length(node->attributes);
  FUZZ_CHECK(attributes % 2 == 0);
  for (guint i = 0; i < attributes; i += 2) {
    auto *key = static_cast<const char *>(m_list_get(node->attributes, i));
    // The first attribute of a name answers the lookup.
    const char *value = m_xml_get_attribute(node, key);
    FUZZ_CHECK(value != nullptr);
    bool earlier = false;
    for (guint j = 0; j < i; j += 2)
      earlier =
          earlier || strcmp(static_cast<const char *>(m_list_get(node->attributes, j)), key) == 0;
    if (!earlier)
      FUZZ_CHECK(value == m_list_get(node->attributes, i + 1));
  }
  // Walking with no name visits every child in order.
  MXmlNode *previous = nullptr;
  for (guint i = 0; i < count; i++) {
    MXmlNode *child = m_xml_get_child(node, i);
    FUZZ_CHECK(child != nullptr);
    FUZZ_CHECK(m_xml_get_parent(child) == node);
    if (i < 64) { // the walk restarts from the first child each time
      MXmlNode *next = m_xml_get_next_child(node, nullptr, previous);
      FUZZ_CHECK(next == child);
      previous = child;
    }
    pending.push_back(child);
  }
  FUZZ_CHECK(m_xml_get_child(node, count) == nullptr);
  MXmlNode *first = m_xml_get_child(node, 0);
  const char *content = m_xml_get_content(node);
  FUZZ_CHECK(content == (first != nullptr && first->type == M_XML_TEXT ? first->name : nullptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = fuzz::scratch_dir() + "/input.xml";
  fuzz::write_file(path, data, size);
  MXmlNode *root = m_xml_parse(path.c_str());
  if (root == nullptr)
    return 0;
  FUZZ_CHECK(m_xml_get_type(root) == M_XML_ELEMENT);
  FUZZ_CHECK(m_xml_get_parent(root) == nullptr);
  std::vector<MXmlNode *> pending{root};
  while (!pending.empty()) {
    MXmlNode *node = pending.back();
    pending.pop_back();
    check_node(node, pending);
  }
  m_xml_free(root);
  return 0;
}
