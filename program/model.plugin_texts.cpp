// The language variants of plug-in texts: read from a description file,
// and put in place of the plain texts for the chosen language.
#include "model.plugin_texts.h"

#include "model.algorithms.h"
#include "model.descriptions.h"
#include "model.semirings.h"

#include <glib.h>

#include <array>
#include <map>

namespace {

// The texts a description file can have variants of, in the order of the
// records' fields.
enum Text { NAME, DESCRIPTION, CODE, TEXTS };
// Indexed by Text, so this order must match NAME, DESCRIPTION, CODE and the three slots of
// MTextVariants.
const char *const _textNames[TEXTS] = {"name", "description", "code"};

using Texts = std::array<std::string, TEXTS>;

// Lower-cases ASCII letters only, so "DE" and "de" share one key; the copy g_ascii_strdown returns
// is freed once taken into the string.
std::string _lower(const char *text) {
  char *lower = g_ascii_strdown(text, -1);
  std::string result = lower;
  g_free(lower);
  return result;
}

} // namespace

MTextVariants m_plugin_texts_variants(MXmlNode *root) {
  MTextVariants variants;
  if (root == nullptr)
    return variants;
  for (int text = 0; text < TEXTS; text++) {
    for (MXmlNode *child = m_xml_get_next_child(root, _textNames[text], nullptr); child != nullptr;
         child = m_xml_get_next_child(root, _textNames[text], child)) {
      const char *language = m_xml_get_attribute(child, "lang");
      // Elements without lang, or with an empty one, are plain texts, not variants, and are
      // skipped.
      if (language == nullptr || *language == '\0')
        continue;
      // operator[] creates the language's entry even when content is none, so a variant without
      // text still lists its language with an empty slot, which m_plugin_texts_missing reports.
      std::string &slot = variants[_lower(language)][text];
      const char *content = m_xml_get_content(child);
      // Only an empty slot is filled, so the first variant with text holds: <name
      // lang="de">A</name> then <name lang="DE">B</name> gives "A".
      if (slot.empty() && content != nullptr)
        slot = content;
    }
  }
  return variants;
}

namespace {

// Puts the variant into field when there is one.
void _replace(char **field, const std::string &variant) {
  // An empty variant means there is none, and the plain text stays.
  if (variant.empty())
    return;
  // The record owns *field; the old string is freed before the copy replaces it.
  g_free(*field);
  *field = g_strdup(variant.c_str());
}

// The variants of the plug-in record's description for language, or none.
const Texts *_variants_for(const void *record, const std::string &language) {
  const MDescription *description = m_description_of(record);
  if (description == nullptr)
    return nullptr;
  // language must already be lower case, as the keys are.
  auto texts = description->variants.find(language);
  return texts != description->variants.end() ? &texts->second : nullptr;
}

} // namespace

bool m_plugin_texts_is_variant(MXmlNode *node) {
  return node != nullptr && m_xml_get_attribute(node, "lang") != nullptr;
}

void m_plugin_texts_use_language(const char *language) {
  if (language != nullptr) {
    const std::string wanted = _lower(language);
    for (guint i = 0; i < m_algorithms_length(); i++) {
      MAlgorithm *algorithm = m_algorithms_get(i);
      if (const Texts *texts = _variants_for(algorithm, wanted)) {
        _replace(&algorithm->name, (*texts)[NAME]);
        _replace(&algorithm->description, (*texts)[DESCRIPTION]);
        _replace(&algorithm->code, (*texts)[CODE]);
      }
    }
    // Semirings have no code, so only their name and description are replaced.
    for (guint i = 0; i < m_semirings_all_length(); i++) {
      MSemiring *semiring = m_semirings_all_get(i);
      if (const Texts *texts = _variants_for(semiring, wanted)) {
        _replace(&semiring->name, (*texts)[NAME]);
        _replace(&semiring->description, (*texts)[DESCRIPTION]);
      }
    }
  }
}

std::vector<std::string> m_plugin_texts_missing(MXmlNode *root, bool with_code) {
  std::vector<std::string> missing;
  if (root == nullptr)
    return missing;
  // CODE is 2, so without code only the name and the description are checked.
  const int texts = with_code ? TEXTS : CODE;
  // A file with only <name lang="fr"> and with_code true gives two sentences for fr, one for the
  // description and one for the code.
  for (const auto &[language, variants] : m_plugin_texts_variants(root)) {
    for (int text = 0; text < texts; text++) {
      if (variants[text].empty())
        missing.push_back("the description file has texts in language '" + language +
                          "' but no element '" + _textNames[text] + "' with lang=\"" + language +
                          "\" that starts with text; the plain " + _textNames[text] +
                          " is shown instead");
    }
  }
  return missing;
}
