// The language variants of the plug-ins' names, descriptions and code, and
// the switch between them.
#include "model.plugin_texts.h"

#include "model.algorithms.h"
#include "model.semirings.h"

#include <glib.h>

#include <array>
#include <map>

namespace {

// The texts a description file can have variants of, in the order of the
// records' fields.
enum Text { NAME, DESCRIPTION, CODE, TEXTS };
const char *const _textNames[TEXTS] = {"name", "description", "code"};

// language (lower case) -> the variants of the three texts, empty where
// there is none.
using Texts = std::array<std::string, TEXTS>;
using Variants = std::map<std::string, Texts>;

std::map<const void *, Variants> &_kept(void) {
  static std::map<const void *, Variants> kept;
  return kept;
}

std::string _lower(const char *text) {
  char *lower = g_ascii_strdown(text, -1);
  std::string result = lower;
  g_free(lower);
  return result;
}

// Every variant among root's children, by language.  A variant without
// text counts as missing; of two for the same language and text the first
// holds.
Variants _variants_of(MXmlNode *root) {
  Variants variants;
  for (int text = 0; text < TEXTS; text++) {
    for (MXmlNode *child = m_xml_get_next_child(root, _textNames[text], nullptr); child != nullptr;
         child = m_xml_get_next_child(root, _textNames[text], child)) {
      const char *language = m_xml_get_attribute(child, "lang");
      if (language == nullptr || *language == '\0')
        continue;
      std::string &slot = variants[_lower(language)][text];
      const char *content = m_xml_get_content(child);
      if (slot.empty() && content != nullptr)
        slot = content;
    }
  }
  return variants;
}

// Puts the variant into field when there is one.
void _replace(char **field, const std::string &variant) {
  if (variant.empty())
    return;
  g_free(*field);
  *field = g_strdup(variant.c_str());
}

const Texts *_variants_for(const void *record, const std::string &language) {
  auto found = _kept().find(record);
  if (found == _kept().end())
    return nullptr;
  auto texts = found->second.find(language);
  return texts != found->second.end() ? &texts->second : nullptr;
}

} // namespace

bool m_plugin_texts_is_variant(MXmlNode *node) {
  return node != nullptr && m_xml_get_attribute(node, "lang") != nullptr;
}

void m_plugin_texts_read(const void *record, MXmlNode *root) {
  if (root == nullptr)
    return;
  Variants variants = _variants_of(root);
  if (variants.empty())
    _kept().erase(record);
  else
    _kept()[record] = std::move(variants);
}

void m_plugin_texts_forget(const void *record) {
  _kept().erase(record);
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
    for (guint i = 0; i < m_semirings_all_length(); i++) {
      MSemiring *semiring = m_semirings_all_get(i);
      if (const Texts *texts = _variants_for(semiring, wanted)) {
        _replace(&semiring->name, (*texts)[NAME]);
        _replace(&semiring->description, (*texts)[DESCRIPTION]);
      }
    }
  }
  _kept().clear();
}

std::vector<std::string> m_plugin_texts_missing(MXmlNode *root, bool with_code) {
  std::vector<std::string> missing;
  if (root == nullptr)
    return missing;
  const int texts = with_code ? TEXTS : CODE;
  for (const auto &[language, variants] : _variants_of(root)) {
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
