// The stories file, read with the bounded XML reader.
#include "model.story.h"

#include "model.xml.h"

std::vector<MStory> m_story_read_file(const char *path, GError **error) {
  std::vector<MStory> stories;
  MXmlNode *root = m_xml_parse_checked(path, error);
  if (root == nullptr)
    return stories;
  // Passing the previous node walks the root's "story" children in file order, starting from
  // nullptr; a child of any other name is passed over.
  for (MXmlNode *node = m_xml_get_next_child(root, "story", nullptr); node != nullptr;
       node = m_xml_get_next_child(root, "story", node)) {
    const char *title = m_xml_get_attribute(node, "title");
    const char *algorithm = m_xml_get_attribute(node, "algorithm");
    const char *semiring = m_xml_get_attribute(node, "semiring");
    const char *matrix = m_xml_get_attribute(node, "matrix");
    // All four are checked first because an std::string cannot be built from a null pointer.
    if (title != nullptr && algorithm != nullptr && semiring != nullptr && matrix != nullptr)
      stories.push_back({title, algorithm, semiring, matrix});
  }
  // Freeing the tree is safe here: each MStory already holds copies of its attribute texts.
  m_xml_free(root);
  return stories;
}
