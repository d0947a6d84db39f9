// The description records of the loaded plug-ins: each description file is
// parsed once, at load, into the record every user asks.
#include "model.descriptions.h"

#include <glib.h>

#include <utility>

namespace {

// Indexed by MDescriptionText, so this order must follow that enum.
const char *const _textNames[M_TEXTS] = {"name", "description", "code"};

// A function-local static, made on first use. The map owns each record, so replacing or erasing
// one destroys it and, through its destructor, its tree.
std::map<const void *, std::unique_ptr<MDescription>> &_records(void) {
  static std::map<const void *, std::unique_ptr<MDescription>> records;
  return records;
}

// The plain text is the first element of its name without lang.
void _read_texts(MDescription &d) {
  // Children that m_plugin_texts_is_variant marks are passed over, so the plain text is the first
  // child it does not mark. A name without such an element, or without content, leaves its text
  // empty.
  for (int text = 0; text < M_TEXTS; text++) {
    MXmlNode *child = m_xml_get_next_child(d.tree, _textNames[text], nullptr);
    while (m_plugin_texts_is_variant(child))
      child = m_xml_get_next_child(d.tree, _textNames[text], child);
    const char *content = child != nullptr ? m_xml_get_content(child) : nullptr;
    if (content != nullptr)
      d.texts[text] = content;
  }
  d.variants = m_plugin_texts_variants(d.tree);
}

void _read_algorithm(MDescription &d) {
  // Each <accepts> with a semiring attribute adds that name in file order, duplicates included;
  // one without the attribute is ignored.
  for (MXmlNode *accepts = m_xml_get_next_child(d.tree, "accepts", nullptr); accepts != nullptr;
       accepts = m_xml_get_next_child(d.tree, "accepts", accepts))
    if (const char *semiring = m_xml_get_attribute(accepts, "semiring"))
      d.accepts.push_back(semiring);
  // Only the element's presence counts; its content is not read.
  d.needs_one_on_diagonal =
      m_xml_get_next_child(d.tree, "needs-one-on-diagonal", nullptr) != nullptr;
  d.updates = m_updates_from_tree(d.tree, &d.updates_problem);
  d.steps = m_step_counts_read(d.tree);
}

void _read_semiring(MDescription &d) {
  d.notation = m_notation_from_tree(d.tree, &d.notation_problem);
  MXmlNode *element = m_xml_get_next_child(d.tree, "unclaimed-laws", nullptr);
  const char *content = element != nullptr ? m_xml_get_content(element) : nullptr;
  if (content != nullptr) {
    // Runs of white space and commas leave empty pieces, which are dropped: "a, b" gives "a" and
    // "b".
    char **parts = g_strsplit_set(content, " \t\r\n,", -1);
    for (char **part = parts; *part != nullptr; part++)
      if (**part != '\0')
        d.unclaimed_laws.push_back(*part);
    g_strfreev(parts);
  }
}

} // namespace

// Copying is deleted, so only one record ever frees a given tree.
MDescription::~MDescription() {
  m_xml_free(tree);
}

std::unique_ptr<MDescription> m_descriptions_read(const char *info_path, MXmlNode *tree,
                                                  bool algorithm) {
  auto d = std::make_unique<MDescription>();
  d->path = info_path != nullptr ? info_path : "";
  d->tree = tree;
  // Without a tree the record holds only its path; every text and declaration stays empty.
  if (tree == nullptr)
    return d;
  _read_texts(*d);
  if (algorithm)
    _read_algorithm(*d);
  else {
    _read_semiring(*d);
    // Value declarations are read for semirings only.
    d->values = m_values_from_description(tree, &d->values_problem);
  }
  return d;
}

void m_descriptions_keep(const void *plugin, std::unique_ptr<MDescription> description) {
  // Assignment destroys any record kept before for the same plug-in.
  _records()[plugin] = std::move(description);
}

void m_descriptions_forget(const void *plugin) {
  // Erasing a plug-in with no record changes nothing.
  _records().erase(plugin);
}

const MDescription *m_description_of(const void *plugin) {
  // The pointer stays valid until the record is replaced or forgotten.
  auto found = _records().find(plugin);
  return found != _records().end() ? found->second.get() : nullptr;
}
