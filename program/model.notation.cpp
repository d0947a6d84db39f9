// The notation of a semiring's operations and its declared selectivity, as
// its description file writes them.
#include "model.notation.h"

#include "model.descriptions.h"

#include <glib.h>

#include <utility>

namespace {

// The position of the letter as an operand: not next to another letter or
// digit; npos when there is not exactly one.
size_t _placeholder(const std::string &text, char letter) {
  // Scans the whole text and keeps the first standalone letter: in "max(a, b)" the a inside "max"
  // sits between m and x and is passed over, so the result for 'a' is 4.
  size_t found = std::string::npos;
  for (size_t k = 0; k < text.size(); k++) {
    if (text[k] != letter)
      continue;
    bool before = k > 0 && g_ascii_isalnum(text[k - 1]);
    bool after = k + 1 < text.size() && g_ascii_isalnum(text[k + 1]);
    if (before || after)
      continue;
    // A second standalone occurrence makes the operand ambiguous, so "a + a" gives npos for 'a'.
    if (found != std::string::npos)
      return std::string::npos;
    found = k;
  }
  return found;
}

} // namespace

bool m_notation_split(const std::string &text, MNotationTemplate *result) {
  // For "min(a, b)", a is 4 and b is 7, giving prefix "min(", infix ", " (the 2 characters from 5)
  // and suffix ")"; "b + a" fails on b < a.
  size_t a = _placeholder(text, 'a'), b = _placeholder(text, 'b');
  if (a == std::string::npos || b == std::string::npos || b < a)
    return false;
  *result = {text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)};
  return true;
}

bool m_notation_split_star(const std::string &text, std::string *before, std::string *after) {
  const size_t a = _placeholder(text, 'a');
  if (a == std::string::npos)
    return false;
  *before = text.substr(0, a);
  *after = text.substr(a + 1);
  return true;
}

MNotationTemplate m_notation_template(const std::string &text, const char *fallback) {
  MNotationTemplate t;
  // When fallback does not split either, t keeps its three empty strings.
  if (!m_notation_split(text, &t))
    m_notation_split(fallback, &t);
  return t;
}

MNotation m_notation_from_tree(MXmlNode *root, std::string *problem) {
  MNotation notation;
  if (root == nullptr)
    return notation;
  // Only the first <notation> child is read.
  if (MXmlNode *element = m_xml_get_next_child(root, "notation", nullptr)) {
    MNotationTemplate t;
    for (auto [name, target] :
         {std::pair{"add", &notation.add}, std::pair{"mult", &notation.mult}}) {
      const char *text = m_xml_get_attribute(element, name);
      if (text == nullptr)
        continue;
      // The attribute is kept whole, not as its split; a text that does not split leaves the
      // default in place, and a later problem overwrites an earlier one.
      if (m_notation_split(text, &t))
        *target = text;
      else if (problem != nullptr)
        *problem = std::string("the notation '") + text + "' of " + name +
                   " does not hold a and b, each standing alone, in this order";
    }
    if (const char *star = m_xml_get_attribute(element, "star")) {
      std::string before, after;
      // before and after serve only as a check here; notation.star keeps the full text.
      if (m_notation_split_star(star, &before, &after))
        notation.star = star;
      else if (problem != nullptr)
        *problem =
            std::string("the notation '") + star + "' of star does not hold a once, standing alone";
    }
  }
  // The element's presence alone declares selectivity; prefers is optional.
  if (MXmlNode *element = m_xml_get_next_child(root, "selective", nullptr)) {
    notation.selective = true;
    if (const char *prefers = m_xml_get_attribute(element, "prefers"))
      notation.prefers = prefers;
  }
  return notation;
}

MNotation m_notation_read(const char *info_path, std::string *problem) {
  MXmlNode *root = m_xml_parse(info_path);
  MNotation notation = m_notation_from_tree(root, problem);
  m_xml_free(root);
  return notation;
}

MNotation m_notation_for_semiring(const MSemiring *semiring) {
  const MDescription *description = m_description_of(semiring);
  // A semiring without a kept description gets the defaults.
  return description != nullptr ? description->notation : MNotation();
}
